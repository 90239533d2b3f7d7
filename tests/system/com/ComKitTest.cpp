/*
 * Checks the COM kit's reference counts, its ledger of objects, call trace, fault plan and class
 * table, mostly through a small token object. Tokens are made directly or through a one-entry
 * class table, then used through ComPtr or raw pointers, and the ledger is asked what happened to
 * them. That ledger, the trace and the plan are shared by the whole process, so exact counts hold
 * only because the test program's listener resets them around every test.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "base/ComPtr.h"
#include "system/com/ClassTable.h"
#include "testing/Instrumentation.h"
#include "tests/support/TestObjects.h"

using namespace Orvane;
using namespace Orvane::System::Com;
using Orvane::Testing::ITestToken;
using Orvane::Testing::TestToken;

namespace {

inline constexpr CLSID CLSID_TestToken{0x7e57c0de, 0x0002, 0x4000, {0x80, 0, 0, 0, 0, 0, 0, 2}};
const ClassEntry kTestClasses[] = {
    {CLSID_TestToken, [](REFIID riid, void** ppv) { return CreateAndQuery<TestToken>(riid, ppv); }},
};

HRESULT CreateFromTable(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID riid, void** ppv) {
  return CreateInstance(kTestClasses, clsid, outer, context, riid, ppv);
}

// Attach takes over the count a new object starts with, so the token comes back with a count of 1.
ComPtr<ITestToken> MakeToken() { return ComPtr<ITestToken>::Attach(new TestToken); }

// A class whose constructor fails after the kit's part of it exists.
class FailingToken final : public ComObject<ITestToken> {
 public:
  // Throws from the constructor's body, when the base is already built: only the base's destructor
  // then runs, and it has to clear the ledger's entry.
  FailingToken() : ComObject("FailingToken") { Fail(E_OUTOFMEMORY); }
  HRESULT Poke(int) override { return S_OK; }
};

TEST(ComKit, CountsAndQueryInterface) {
  auto token = MakeToken();
  EXPECT_EQ(Ledger::RefCount(token.Get()), 1u);
  ComPtr<IUnknown> unknown;
  ASSERT_EQ(token.As(unknown), S_OK);
  EXPECT_EQ(Ledger::RefCount(token.Get()), 2u);
  ComPtr<ITestToken> again;
  ASSERT_EQ(unknown.As(again), S_OK);
  EXPECT_EQ(again.Get(), token.Get());
  EXPECT_EQ(Ledger::RefCount(token.Get()), 3u);

  // Starts non-null to prove that a refused query writes null.
  void* nothing = reinterpret_cast<void*>(1);
  EXPECT_EQ(token->QueryInterface(IID{1, 2, 3, {4}}, &nothing), E_NOINTERFACE);
  EXPECT_EQ(nothing, nullptr);
  EXPECT_EQ(token->QueryInterface(IID_IUnknown, nullptr), E_POINTER);
}

TEST(ComKit, PutReleasesWhatWasHeld) {
  auto first = MakeToken();
  ITestToken* firstRaw = first.Get();
  ComPtr<ITestToken> holder = first;
  // Leaves holder as the only owner, so the put() below has to make the final release itself.
  first.Reset();
  ASSERT_EQ(Ledger::RefCount(firstRaw), 1u);
  *holder.put() = new TestToken;
  EXPECT_TRUE(Ledger::IsReleased(firstRaw));
  EXPECT_EQ(Ledger::LiveCount("TestToken"), 1u);
}

TEST(ComKit, RefAddsACountForOutParameters) {
  auto token = MakeToken();
  // The added count belongs to whoever receives the pointer, hence the explicit Release below.
  ITestToken* out = ref(token.Get());
  EXPECT_EQ(out, token.Get());
  EXPECT_EQ(Ledger::RefCount(token.Get()), 2u);
  out->Release();
  EXPECT_EQ(ref<ITestToken>(nullptr), nullptr);
}

TEST(ComKit, ExtraReleaseIsReportedNotUndefined) {
  ITestToken* raw = new TestToken;
  EXPECT_EQ(raw->Release(), 0u);
  EXPECT_TRUE(Ledger::IsReleased(raw));
  // The object is already finally released, yet with instrumentation on it can still be called.
  // This Release, the AddRef and the Poke each add one problem, in that order; the first Release
  // adds none.
  EXPECT_EQ(raw->Release(), 0u);
  EXPECT_EQ(raw->AddRef(), 0u);
  EXPECT_EQ(raw->Poke(3), E_UNEXPECTED);
  auto problems = Ledger::Problems();
  ASSERT_EQ(problems.size(), 3u);
  EXPECT_EQ(problems[0], "extra Release: TestToken");
  EXPECT_EQ(problems[1], "AddRef after final Release: TestToken");
  EXPECT_EQ(problems[2], "call after final Release: ITestToken::Poke");
}

TEST(ComKit, EntryTurnsExceptionsIntoStatusAndTraces) {
  auto token = MakeToken();
  EXPECT_EQ(token->Poke(7), S_OK);
  EXPECT_EQ(token->Poke(-1), E_INVALIDARG);
  auto calls = Trace::Calls();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].method, "ITestToken::Poke");
  EXPECT_EQ(calls[0].result, S_OK);
  EXPECT_EQ(calls[1].result, E_INVALIDARG);
}

TEST(ComKit, FaultPlanFiresOnTheNthCallOnly) {
  auto token = MakeToken();
  EXPECT_EQ(token->Poke(1), S_OK);  // counted before the plan: the plan counts from now
  // Fails the second call from here: Poke(2) is the first and passes, Poke(3) fails, and Poke(4)
  // passes because the plan fires once.
  FaultPlan::Fail("ITestToken::Poke", 2, E_OUTOFMEMORY);
  EXPECT_EQ(token->Poke(2), S_OK);
  EXPECT_EQ(token->Poke(3), E_OUTOFMEMORY);
  EXPECT_EQ(token->Poke(4), S_OK);
  EXPECT_EQ(static_cast<TestToken*>(token.Get())->lastValue, 4);  // the failed call did not run
  // The call before the plan and the failed call both count.
  EXPECT_EQ(FaultPlan::CallCount("ITestToken::Poke"), 4u);
}

TEST(ComKit, ClassTableMakesItsClassesOnly) {
  ComPtr<ITestToken> token;
  EXPECT_EQ(CreateFromTable(CLSID_TestToken, nullptr, CLSCTX_INPROC, ITestToken::Iid, token.putVoid()), S_OK);
  ASSERT_TRUE(token);
  EXPECT_EQ(Ledger::RefCount(token.Get()), 1u);

  struct Case {
    CLSID clsid;
    IUnknown* outer;
    DWORD context;
    HRESULT expected;
  } cases[] = {
      {CLSID{9, 9, 9, {9}}, nullptr, CLSCTX_INPROC, REGDB_E_CLASSNOTREG},
      {CLSID_TestToken, token.Get(), CLSCTX_INPROC, CLASS_E_NOAGGREGATION},
      {CLSID_TestToken, nullptr, 0x4 /* local server */, REGDB_E_CLASSNOTREG},
  };
  for (const auto& c : cases) {
    // Every refusal must overwrite this with null.
    void* out = reinterpret_cast<void*>(1);
    EXPECT_EQ(CreateFromTable(c.clsid, c.outer, c.context, ITestToken::Iid, &out), c.expected);
    EXPECT_EQ(out, nullptr);
  }
  // Only the token made at the top is alive; the refused calls left no object behind.
  EXPECT_EQ(Ledger::LiveCount("TestToken"), 1u);
}

TEST(ComKit, ResetRunsHooksAndForgetsEverything) {
  static int hookRuns = 0;
  Instrumentation::OnReset([] { ++hookRuns; });
  // Read after the hook is registered, so that just the explicit Reset below is measured.
  int before = hookRuns;
  ITestToken* raw = new TestToken;
  raw->Release();
  // One Release too many, to give Reset a problem to forget; the fault planned next must be
  // forgotten too, or the last Poke would fail.
  raw->Release();
  FaultPlan::Fail("ITestToken::Poke", 1, E_FAIL);
  Instrumentation::Reset();
  EXPECT_EQ(hookRuns, before + 1);
  EXPECT_TRUE(Ledger::Problems().empty());
  EXPECT_TRUE(Ledger::Objects().empty());
  auto token = MakeToken();
  EXPECT_EQ(token->Poke(1), S_OK);
}

// The ledger must never keep an object that is gone: one whose constructor
// failed, or one released for good while instrumentation was off.
TEST(ComKit, TheLedgerForgetsObjectsThatAreGone) {
  void* out = reinterpret_cast<void*>(1);
  EXPECT_EQ(CreateAndQuery<FailingToken>(ITestToken::Iid, &out), E_OUTOFMEMORY);
  EXPECT_EQ(out, nullptr);
  EXPECT_TRUE(Ledger::Objects().empty());

  ITestToken* raw = new TestToken;
  Instrumentation::Enable(false);
  raw->Release();
  // The switch is global, so it goes back on before the checks and the tests that follow.
  Instrumentation::Enable(true);
  EXPECT_TRUE(Ledger::Objects().empty());
  EXPECT_EQ(Ledger::LiveCount(), 0u);
}

// Objects alive at a reset keep working, drop out of the ledger, and are
// freed by their own last Release (LeakSanitizer sees one that is not).
TEST(ComKit, ObjectsAliveAtAResetLiveOnUntilTheirLastRelease) {
  auto token = MakeToken();
  ComPtr<ITestToken> second = token;
  // Happens while two pointers hold the token; their later releases must not be reported as extra
  // ones.
  Instrumentation::Reset();
  EXPECT_TRUE(Ledger::Objects().empty());
  EXPECT_EQ(token->Poke(5), S_OK);
  EXPECT_EQ(static_cast<TestToken*>(token.Get())->lastValue, 5);
  second.Reset();
  token.Reset();
  EXPECT_TRUE(Ledger::Problems().empty());
  EXPECT_TRUE(Ledger::Objects().empty());
}

// Counts, the ledger, the trace and the fault plan used from several threads
// at once (as the mixer and the player threads do), with resets in between:
// every count stays exact and each object is freed once.
TEST(ComKit, ThreadsShareObjectsAndTheLedgerWhileResetsHappen) {
  auto shared = MakeToken();
  // Holds the threads back until all four exist, so their work overlaps with the resets.
  std::atomic<bool> go{false};
  std::vector<std::thread> threads;
  constexpr int kRounds = 2000;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&] {
      while (!go) std::this_thread::yield();
      for (int i = 0; i < kRounds; ++i) {
        // Paired with the Release at the end of the round: 4 threads of 2000 rounds add and drop
        // 8000 counts, which leaves the original 1.
        shared->AddRef();
        auto own = MakeToken();
        own->Poke(i);
        ComPtr<ITestToken> copy = own;
        shared->Release();
      }
    });
  go = true;
  for (int i = 0; i < 200; ++i) {
    Instrumentation::Reset();
    // The results change from moment to moment and are ignored; the calls are there to read the
    // shared tables while other threads write them.
    Ledger::LiveCount();
    FaultPlan::CallCount("ITestToken::Poke");
  }
  for (auto& t : threads) t.join();
  // The resets dropped this object from the ledger, but its count can still be read.
  EXPECT_EQ(Ledger::RefCount(shared.Get()), 1u);
  EXPECT_TRUE(Ledger::Problems().empty());
}

}  // namespace
