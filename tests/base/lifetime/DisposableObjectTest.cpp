/*
 * Checks how disposable objects give up their references, and how status codes turn into
 * exceptions. The holder classes own counted test tokens and write each release to one log, so a
 * test can compare the order of releases, while the ledger shows whether a token is still alive.
 * Release is reached by an explicit Dispose, by the destructor or by a constructor that raises,
 * and all three should leave nothing live. The later tests need no holders: they look at the sign
 * rule for status codes, the contents of each exception and the text built from the last failing
 * call.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "orvane/audio/platform/DirectSound.h"
#include "orvane/audio/platform/WMSyncReader.h"
#include "orvane/graphics/platform/DirectDraw7.h"
#include "base/lifetime/DisposableObject.h"
#include "base/lifetime/Exceptions.h"
#include "base/ErrorInfo.h"
#include "base/ComPtr.h"
#include "testing/Instrumentation.h"
#include "tests/support/TestObjects.h"

using namespace Orvane;
using System::Com::FaultPlan;
using System::Com::Ledger;
using Testing::ITestToken;
using Testing::TestToken;

namespace {

// Lives outside the objects so that entries written by their destructors can still be read
// afterwards.
std::vector<std::string> releaseLog;

// A two-level hierarchy shaped like the library's classes: each level owns
// one counted reference and releases it in its DisposeImpl, the derived one
// first. The constructor acquires step by step under the guard; `failAt`
// makes one step raise.
class Holder : public DisposableObject {
 public:
  // Steps count from 1, so the default of 0 matches none and every acquisition succeeds.
  explicit Holder(int failAt = 0) {
    Guarded([&] {
      Acquire(baseToken_, 1, failAt);
    });
  }
  // Each level's destructor makes this call itself, because a virtual call made from here no
  // longer reaches the overrides of a derived class.
  ~Holder() override { EndOfLife(); }
  void Use() { ThrowIfDisposed(); }
  ITestToken* BaseToken() const { return baseToken_.Get(); }

 protected:
  // The failure comes before the field is set, so a failing step leaves its field null.
  // Subtracting the step gives each one its own code: from 0x8007000E, step 1 raises 0x8007000D
  // and step 3 raises 0x8007000B.
  static void Acquire(ComPtr<ITestToken>& field, int step, int failAt) {
    if (step == failAt) ThrowExceptionForHR(E_OUTOFMEMORY - step);
    field = ComPtr<ITestToken>::Attach(new TestToken);
  }
  void DisposeImpl(bool disposing) override {
    // The null check keeps the log exact: a reference that was never acquired, or is already
    // released, adds no entry.
    if (baseToken_) {
      releaseLog.push_back(disposing ? "base:explicit" : "base:end-of-life");
      baseToken_.Reset();
    }
    DisposableObject::DisposeImpl(disposing);
  }

 private:
  ComPtr<ITestToken> baseToken_;
};

class DerivedHolder final : public Holder {
 public:
  // Step 1 belongs to the base, so only that value is passed down. Steps 2 and 3 fail when the
  // base is already complete, so its destructor runs although this class's own does not.
  explicit DerivedHolder(int failAt = 0) : Holder(failAt == 1 ? 1 : 0) {
    Guarded([&] {
      Acquire(first_, 2, failAt);
      Acquire(second_, 3, failAt);
    });
  }
  ~DerivedHolder() override { EndOfLife(); }
  ITestToken* First() const { return first_.Get(); }
  ITestToken* Second() const { return second_.Get(); }

 protected:
  void DisposeImpl(bool disposing) override {
    // References go in the reverse order of their acquisition, and the base's comes last through
    // the chained call below.
    if (second_) {
      releaseLog.push_back("second");
      second_.Reset();
    }
    if (first_) {
      releaseLog.push_back("first");
      first_.Reset();
    }
    Holder::DisposeImpl(disposing);
  }

 private:
  ComPtr<ITestToken> first_;
  ComPtr<ITestToken> second_;
};

class DisposableObjectTest : public testing::Test {
 protected:
  void SetUp() override { releaseLog.clear(); }
};

TEST_F(DisposableObjectTest, SecondDisposeDoesNothing) {
  DerivedHolder h;
  h.Dispose();
  EXPECT_TRUE(h.IsDisposed());
  EXPECT_NO_THROW(h.Dispose());
  // Still three entries after two calls. The object is alive here, so its destructor has had no
  // part in them.
  EXPECT_EQ(releaseLog, (std::vector<std::string>{"second", "first", "base:explicit"}));
}

TEST_F(DisposableObjectTest, GuardedOperationsRaiseAfterDisposeWhilePlainReadsAnswer) {
  DerivedHolder h;
  EXPECT_NO_THROW(h.Use());
  EXPECT_FALSE(h.IsDisposed());
  h.Dispose();
  EXPECT_THROW(h.Use(), ObjectDisposedException);
  try {
    h.Use();
  } catch (const ObjectDisposedException& e) {
    // The guard gives no object name. Should Use return instead, this check would be skipped, but
    // the expectation above already covers that.
    EXPECT_TRUE(e.ObjectName().empty());
  }
  EXPECT_TRUE(h.IsDisposed());
}

TEST_F(DisposableObjectTest, EndOfLifeRunsTheMostDerivedReleaseFirst) {
  { DerivedHolder h; }
  EXPECT_EQ(releaseLog, (std::vector<std::string>{"second", "first", "base:end-of-life"}));
}

enum class Path { Explicit, EndOfLife, ExplicitThenEndOfLife };

class ReleasePaths : public DisposableObjectTest, public testing::WithParamInterface<Path> {};

TEST_P(ReleasePaths, EachReferenceIsReleasedExactlyOnce) {
  // The optional lets the test choose the moment of destruction and check the results after it.
  std::optional<DerivedHolder> h(std::in_place);
  // Taken before any release, since the getters return null once the fields are reset.
  ITestToken* tokens[] = {h->BaseToken(), h->First(), h->Second()};
  // The two conditions overlap: the combined path takes both, while the explicit path leaves the
  // object alive during the checks below.
  if (GetParam() != Path::EndOfLife) h->Dispose();
  if (GetParam() != Path::Explicit) h.reset();
  for (ITestToken* t : tokens) EXPECT_TRUE(Ledger::IsReleased(t));
  EXPECT_EQ(Ledger::LiveCount(), 0u);
  EXPECT_TRUE(Ledger::Problems().empty());
  EXPECT_EQ(releaseLog.size(), 3u);
}

INSTANTIATE_TEST_SUITE_P(AllPaths, ReleasePaths,
                         testing::Values(Path::Explicit, Path::EndOfLife, Path::ExplicitThenEndOfLife));

TEST_F(DisposableObjectTest, FailingConstructorHandsBackThatStepsErrorAndReleasesTheRest) {
  for (int failAt = 1; failAt <= 3; ++failAt) {
    SCOPED_TRACE(failAt);
    // SetUp runs once for the whole test, so each round must empty the log itself.
    releaseLog.clear();
    try {
      DerivedHolder h(failAt);
      FAIL() << "constructor should raise";
    } catch (const StatusException& e) {
      EXPECT_EQ(e.ErrorCode(), E_OUTOFMEMORY - failAt);
    }
    EXPECT_EQ(Ledger::LiveCount(), 0u);
    EXPECT_TRUE(Ledger::Problems().empty());
    // Only the steps before the failing one acquired anything: failing at 1 logs nothing, at 2 the
    // base, at 3 the first token and the base.
    EXPECT_EQ(releaseLog.size(), static_cast<std::size_t>(failAt - 1));
  }
}

// An object whose release raises the first time it runs: the object stays
// live, so its end of life tries once more, and nothing escapes the
// destructor.
class FlakyRelease final : public DisposableObject {
 public:
  // The counter belongs to the caller, so it outlives the object and can be preset to choose
  // whether the next release raises.
  explicit FlakyRelease(int& runs) : runs_(runs) {}
  ~FlakyRelease() override { EndOfLife(); }

 protected:
  void DisposeImpl(bool disposing) override {
    // Raises before the log entry and the base call, so a failed run counts but leaves no trace in
    // the log.
    if (++runs_ == 1) throw IOException();
    releaseLog.push_back(disposing ? "explicit" : "end-of-life");
    DisposableObject::DisposeImpl(disposing);
  }

 private:
  int& runs_;
};

TEST_F(DisposableObjectTest, AReleaseThatRaisesLeavesTheObjectLiveForItsEndOfLife) {
  int runs = 0;
  {
    FlakyRelease object(runs);
    EXPECT_THROW(object.Dispose(), IOException);
    EXPECT_FALSE(object.IsDisposed());
  }
  // Run 1 was the Dispose that raised and run 2 the destructor, which alone reached the log.
  EXPECT_EQ(runs, 2);
  EXPECT_EQ(releaseLog, std::vector<std::string>{"end-of-life"});

  runs = 1;  // the next release succeeds
  releaseLog.clear();
  {
    FlakyRelease object(runs);
    object.Dispose();
    EXPECT_TRUE(object.IsDisposed());
  }
  EXPECT_EQ(runs, 2) << "the end of life of a disposed object releases nothing";
  EXPECT_EQ(releaseLog, std::vector<std::string>{"explicit"});

  runs = 0;  // raising at the end of life is swallowed there
  { FlakyRelease object(runs); }
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(releaseLog, std::vector<std::string>{"explicit"}) << "nothing more released";
}

TEST(ThrowExceptionForHR, SuccessCodesReturnAndFailuresCarryTheirCode) {
  // The sign decides: 0x7FFFFFFF, the largest non-negative value, returns, while its neighbour
  // 0x80000000 below raises.
  for (HRESULT code : {S_OK, S_FALSE, DD_FALSE, HRESULT{0x7FFFFFFF}}) EXPECT_NO_THROW(ThrowExceptionForHR(code)) << code;
  // Failures with their 32-bit patterns as signed values; the platform's
  // codes as its headers declare them.
  const std::pair<HRESULT, std::int32_t> failures[] = {
      {-1, -1},
      {MakeHResult(0x80000000u), -2147483647 - 1},
      {DDERR_WASSTILLDRAWING, -2005532132},  // 0x8876021C
      {DSERR_BUFFERLOST, -2005401450},       // 0x88780096
      {NS_E_NO_MORE_SAMPLES, -1072886833},   // 0xC00D0BCF
  };
  // The expected values are the same 32 bits read as signed: 0x8876021C is 2289435164, and less
  // 4294967296 that is -2005532132.
  for (const auto& [code, pattern] : failures) {
    try {
      ThrowExceptionForHR(code);
      ADD_FAILURE() << pattern << " returned";
    } catch (const StatusException& e) {
      EXPECT_EQ(e.ErrorCode(), pattern);
    }
  }
}

TEST(Exceptions, KindsAreDistinguishableAndCarryTheirContents) {
  ArgumentOutOfRangeException range("value", 1.5f, "Volume can be 0 to 1.");
  EXPECT_STREQ(range.what(), "Volume can be 0 to 1.");
  EXPECT_EQ(range.ParamName(), "value");
  // The cast needs the exact stored type, so this also shows that the float was not widened to
  // double.
  EXPECT_EQ(std::any_cast<float>(range.ActualValue()), 1.5f);
  const ArgumentException& asArgument = range;
  EXPECT_EQ(asArgument.ParamName(), "value");

  // A handler for the base type must catch the derived one, so these three lines check the
  // inheritance between the kinds.
  EXPECT_THROW(throw FileNotFoundException("a.wav"), IOException);
  EXPECT_THROW(throw ObjectDisposedException(), InvalidOperationException);
  EXPECT_THROW(throw InvalidOperationException("Another source still used."), Exception);
  EXPECT_STREQ(InvalidOperationException("Another source still used.").what(), "Another source still used.");
  EXPECT_EQ(ArgumentNullException("source").ParamName(), "source");
  EXPECT_EQ(FileNotFoundException("a.wav").FileName(), "a.wav");
  EXPECT_STREQ(FileNotFoundException("a.wav").what(), "Could not find file 'a.wav'.");
  EXPECT_STREQ(FileNotFoundException().what(), "Unable to find the specified file.");
  EXPECT_EQ(IOException("Cannot read 'b.mid'.", "b.mid").FileName(), "b.mid");
}

// A status message names the status and the call that answered it, when
// the platform knows them.
TEST(ThrowExceptionForHR, TheMessageNamesTheStatusAndTheFailingCall) {
  const ComPtr<ITestToken> token = ComPtr<ITestToken>::Attach(new TestToken);
  struct Case {
    std::int32_t code;
    std::string message;
  } cases[] = {
      {static_cast<std::int32_t>(0x8876021Cu), "DDERR_WASSTILLDRAWING (0x8876021C) from ITestToken::Poke"},
      // A code several families share takes the general name from an
      // interface of no family.
      {static_cast<std::int32_t>(0x80070057u), "E_INVALIDARG (0x80070057) from ITestToken::Poke"},
      {static_cast<std::int32_t>(0x80001234u), "Status 0x80001234 from ITestToken::Poke"},
  };
  for (const Case& c : cases) {
    // Only the status is passed to ThrowExceptionForHR, so the interface and method in the message
    // must come from a call that really answered it. The fault makes Poke do so with this round's
    // code.
    FaultPlan::Fail("ITestToken::Poke", 1, c.code);
    try {
      ThrowExceptionForHR(token->Poke(1));
      FAIL() << c.message;
    } catch (const StatusException& e) {
      EXPECT_EQ(e.what(), c.message);
    }
  }
  // A status that no call answered last on this thread is only named.
  try {
    // The last call answered 0x80001234, a different code, so the message must not blame Poke for
    // this one.
    ThrowExceptionForHR(static_cast<std::int32_t>(0x88780096u));
    FAIL();
  } catch (const StatusException& e) {
    EXPECT_STREQ(e.what(), "DSERR_BUFFERLOST (0x88780096)");
  }
  // One code has several names, and the interface before the colons picks among them: 0x80070057
  // was E_INVALIDARG for the token above, and is a DSERR name for a sound buffer and a DDERR name
  // for a surface.
  EXPECT_STREQ(GetErrorName(static_cast<std::int32_t>(0x80070057u), "IDirectSoundBuffer::Lock"),
               "DSERR_INVALIDPARAM");
  EXPECT_STREQ(GetErrorName(static_cast<std::int32_t>(0x80070057u), "IDirectDrawSurface7::Lock"),
               "DDERR_INVALIDPARAMS");
}

}  // namespace
