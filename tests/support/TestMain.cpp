// The test programs' main: instrumentation on, and reset around every test,
// so each test starts from the simulated hardware's defaults with an empty
// ledger, trace and fault plan.
#include <gtest/gtest.h>

#include "testing/Instrumentation.h"

namespace {
class InstrumentationReset : public testing::EmptyTestEventListener {
  void OnTestStart(const testing::TestInfo&) override { Orvane::System::Com::Instrumentation::Reset(); }
  void OnTestEnd(const testing::TestInfo&) override { Orvane::System::Com::Instrumentation::Reset(); }
};
}  // namespace

// Leaks of system libraries that a test cannot avoid, read by LeakSanitizer:
// D-Bus, which SDL's X11 video driver starts, keeps a buffer until exit;
// fontconfig stores the pointers inside its patterns as offsets, so the font
// caches that Pango keeps for the whole process look unreferenced at exit.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\nleak:libfontconfig.so\n"; }

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  Orvane::System::Com::Instrumentation::Enable(true);
  testing::UnitTest::GetInstance()->listeners().Append(new InstrumentationReset);
  return RUN_ALL_TESTS();
}
