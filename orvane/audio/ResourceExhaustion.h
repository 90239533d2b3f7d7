#pragma once
// Running out of memory or threads inside the library is reported as the
// status exception E_OUTOFMEMORY (0x8007000E), the same kind a platform call
// that runs out raises, rather than as std::bad_alloc or std::system_error.
// For the library's own use.
#include <new>
#include <system_error>
#include <utility>

#include "base/lifetime/Exceptions.h"
#include "base/WinTypes.h"

namespace Orvane {

template <class Body>
decltype(auto) MapResourceExhaustion(Body&& body) {
  try {
    return std::forward<Body>(body)();
  } catch (const std::bad_alloc&) {
    throw StatusException(E_OUTOFMEMORY);
  } catch (const std::system_error&) {
    // What std::thread raises when no thread can be started.
    throw StatusException(E_OUTOFMEMORY);
  }
}

}  // namespace Orvane
