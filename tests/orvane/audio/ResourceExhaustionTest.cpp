#include <gtest/gtest.h>

#include <new>
#include <system_error>

#include "orvane/audio/ResourceExhaustion.h"

using namespace Orvane;

namespace {

// What runs out inside the sound classes leaves them as the status exception
// for E_OUTOFMEMORY; everything else passes through unchanged.
TEST(ResourceExhaustionTest, AllocationAndThreadFailuresBecomeOutOfMemoryStatus) {
  auto statusOf = [](auto&& body) {
    try {
      MapResourceExhaustion(body);
    } catch (const StatusException& e) {
      return e.ErrorCode();
    }
    return S_OK;
  };
  EXPECT_EQ(statusOf([] { throw std::bad_alloc(); }), E_OUTOFMEMORY);
  EXPECT_EQ(statusOf([] { throw std::bad_array_new_length(); }), E_OUTOFMEMORY);
  EXPECT_EQ(statusOf([] { throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again)); }),
            E_OUTOFMEMORY);
  EXPECT_THROW(MapResourceExhaustion([] { throw IOException(); }), IOException);
  EXPECT_EQ(MapResourceExhaustion([] { return 7; }), 7);
}

}  // namespace
