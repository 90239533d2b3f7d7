// Placeholder until the demo game lands: proves the library links and its
// status check works.
#include <cstdio>

#include "orvane/lifetime/Exceptions.h"

int main() {
  try {
    Orvane::ThrowExceptionForHR(static_cast<std::int32_t>(0x8876021Cu));
  } catch (const Orvane::StatusException& e) {
    std::printf("Orvane is built: %s\n", e.what());
  }
  return 0;
}
