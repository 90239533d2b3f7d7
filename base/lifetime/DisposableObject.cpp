#include "base/lifetime/DisposableObject.h"

#include "base/lifetime/Exceptions.h"

namespace Orvane {

void DisposableObject::Dispose(bool disposing) {
  if (disposed_) return;
  DisposeImpl(disposing);
}

void DisposableObject::DisposeImpl(bool /*disposing*/) { disposed_ = true; }

void DisposableObject::Finalize() { Dispose(false); }

void DisposableObject::ThrowIfDisposed() const {
  if (disposed_) throw ObjectDisposedException();
}

void DisposableObject::EndOfLife() noexcept {
  try {
    Finalize();
  } catch (...) {
    // A release at the end of life has no one to report to.
  }
}

}  // namespace Orvane
