#include "base/lifetime/DisposableObject.h"

#include "base/lifetime/Exceptions.h"

namespace Orvane {

void DisposableObject::Dispose(bool disposing) {
  if (disposed) return;
  DisposeImpl(disposing);
}

void DisposableObject::DisposeImpl(bool /*disposing*/) { disposed = true; }

void DisposableObject::Finalize() { Dispose(false); }

void DisposableObject::ThrowIfDisposed() const {
  if (disposed) throw ObjectDisposedException();
}

void DisposableObject::EndOfLife() noexcept {
  try {
    Finalize();
  } catch (...) {
    // A release at the end of life has no one to report to.
  }
}

}  // namespace Orvane
