#pragma once
// Base of every library object that holds platform resources.
//
// The resources are released once: by an explicit Dispose(), or, for an
// object the game drops without disposing, at the end of its life. C++ runs
// no derived override from a base destructor, so every concrete class calls
// EndOfLife() first thing in its own destructor; the disposed flag makes the
// calls of its bases' destructors no-ops.
#include <utility>

#include "base/Export.h"

namespace Orvane {

class ORVANE_API DisposableObject {
 public:
  DisposableObject(const DisposableObject&) = delete;
  DisposableObject& operator=(const DisposableObject&) = delete;
  virtual ~DisposableObject() = default;

  bool IsDisposed() const noexcept { return disposed_; }

  // Releases the object's resources; a second call does nothing.
  void Dispose() { Dispose(true); }

 protected:
  DisposableObject() = default;

  // true: explicit release, which may call into other library objects held.
  // false: end of life, which releases only the object's own references.
  virtual void Dispose(bool disposing);

  // Overrides release their own class's references, then call the base last;
  // the base marks the object disposed.
  virtual void DisposeImpl(bool disposing);

  // The end-of-life entry.
  virtual void Finalize();

  void ThrowIfDisposed() const;

  // Runs the end-of-life release if the object was never disposed. Called by
  // the most-derived destructor; never throws.
  void EndOfLife() noexcept;

  // Runs a constructor body; if it raises, disposes the half-built object and
  // lets the same exception continue.
  template <class Body>
  void Guarded(Body&& body) {
    try {
      std::forward<Body>(body)();
    } catch (...) {
      Dispose(true);
      throw;
    }
  }

 private:
  bool disposed_ = false;
};

}  // namespace Orvane
