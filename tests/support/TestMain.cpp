// The test programs' main: instrumentation on, and reset around every test,
// so each test starts from the simulated hardware's defaults with an empty
// ledger, trace and fault plan.
#include <gtest/gtest.h>

#include "system/com/Instrumentation.h"

namespace {
class InstrumentationReset : public testing::EmptyTestEventListener {
  void OnTestStart(const testing::TestInfo&) override { Orvane::System::Com::Instrumentation::Reset(); }
  void OnTestEnd(const testing::TestInfo&) override { Orvane::System::Com::Instrumentation::Reset(); }
};
}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  Orvane::System::Com::Instrumentation::Enable(true);
  testing::UnitTest::GetInstance()->listeners().Append(new InstrumentationReset);
  return RUN_ALL_TESTS();
}
