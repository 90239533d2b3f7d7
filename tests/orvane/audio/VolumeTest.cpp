// The library's volume scale on real DirectSound buffers: the mapping both
// ways, bit for bit, and the values it refuses.
#include <gtest/gtest.h>

#include <any>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>

#include "orvane/audio/DirectSoundVolume.h"
#include "orvane/audio/platform/DirectSound.h"
#include "orvane/lifetime/Exceptions.h"
#include "base/ComPtr.h"
#include "testing/Instrumentation.h"
#include "system/sound/ManualClock.h"
#include "system/sound/OutputSettings.h"

namespace Orvane {
namespace {

// The mapping computed here from its definition: trunc(double(v) * 10000)
// - 10000 one way, float(volume + 10000) * 0.0001f the other.
LONG ExpectedVolume(float v) { return static_cast<LONG>(std::trunc(static_cast<double>(v) * 10000.0)) - 10000; }
float ExpectedReading(LONG volume) { return static_cast<float>(volume + 10000) * 0.0001f; }

class VolumeTest : public testing::Test {
 protected:
  void SetUp() override {
    System::Sound::OutputSettings::Choose(
        System::Sound::OutputChoice::Manual(std::make_shared<System::Sound::ManualClock>()));
    ASSERT_EQ(CoCreateInstance(CLSID_DirectSound, nullptr, CLSCTX_INPROC, IID_IDirectSound, ds.putVoid()), S_OK);
    ASSERT_EQ(ds->Initialize(nullptr), DS_OK);
    ASSERT_EQ(ds->SetCooperativeLevel(nullptr, DSSCL_PRIORITY), DS_OK);
    WAVEFORMATEX format{WAVE_FORMAT_PCM, 2, 44100, 176400, 4, 16, 0};
    DSBUFFERDESC desc{36, DSBCAPS_CTRLVOLUME | DSBCAPS_GETCURRENTPOSITION2, 4410, 0, &format, GUID_NULL};
    ASSERT_EQ(ds->CreateSoundBuffer(&desc, buffer.put(), nullptr), DS_OK);
  }
  void TearDown() override {
    buffer.Reset();
    ds.Reset();
    EXPECT_EQ(System::Com::Ledger::LiveCount(), 0u);
  }
  LONG Raw() {
    LONG v = 1;
    EXPECT_EQ(buffer->GetVolume(&v), DS_OK);
    return v;
  }

  ComPtr<IDirectSound> ds;
  ComPtr<IDirectSoundBuffer> buffer;
};

TEST_F(VolumeTest, TheTableMapsBothWaysBitForBit) {
  struct Case {
    float value;
    LONG volume;     // as the definition gives it, worked out by hand
    float reading;   // what GetVolume then returns
  };
  const Case cases[] = {
      {1.0f, 0, 1.0f},
      {0.0f, -10000, 0.0f},
      {-0.0f, -10000, 0.0f},
      {0.5f, -5000, 0.5f},
      {0.25f, -7500, 0.25f},
      {0.75f, -2500, 0.75f},
      {0.9f, -1001, 0.89989996f},
      {0.0001f, -10000, 0.0f},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(ExpectedVolume(c.value), c.volume) << c.value;
    SetDirectSoundBufferVolume(buffer.Get(), c.value);
    EXPECT_EQ(Raw(), c.volume) << c.value;
    const float read = GetDirectSoundBufferVolume(buffer.Get());
    EXPECT_EQ(std::bit_cast<std::uint32_t>(read), std::bit_cast<std::uint32_t>(c.reading)) << c.value;
    EXPECT_EQ(std::bit_cast<std::uint32_t>(read), std::bit_cast<std::uint32_t>(ExpectedReading(c.volume)));
  }
  // A float product instead of the double one would give -1000 for 0.9.
  EXPECT_EQ(static_cast<LONG>(std::trunc(0.9f * 10000.0f)) - 10000, -1000);
}

TEST_F(VolumeTest, EveryStepOfTheScaleMatchesTheDefinition) {
  for (int i = 0; i <= 10000; ++i) {
    const float value = static_cast<float>(i) / 10000.0f;
    SetDirectSoundBufferVolume(buffer.Get(), value);
    const LONG expected = ExpectedVolume(value);
    ASSERT_EQ(Raw(), expected) << value;
    ASSERT_EQ(std::bit_cast<std::uint32_t>(GetDirectSoundBufferVolume(buffer.Get())),
              std::bit_cast<std::uint32_t>(ExpectedReading(expected)))
        << value;
  }
}

TEST_F(VolumeTest, OutOfRangeValuesAreRefusedAndLeaveTheBufferAlone) {
  SetDirectSoundBufferVolume(buffer.Get(), 0.5f);
  const float rejected[] = {-0.01f,
                            1.01f,
                            std::nextafter(1.0f, 2.0f),
                            -std::numeric_limits<float>::denorm_min(),
                            std::numeric_limits<float>::quiet_NaN(),
                            -std::numeric_limits<float>::quiet_NaN(),
                            std::numeric_limits<float>::infinity(),
                            -std::numeric_limits<float>::infinity()};
  for (float value : rejected) {
    try {
      SetDirectSoundBufferVolume(buffer.Get(), value);
      ADD_FAILURE() << value << " was accepted";
    } catch (const ArgumentOutOfRangeException& e) {
      EXPECT_EQ(e.ParamName(), "value");
      EXPECT_STREQ(e.what(), "Volume can be 0 to 1.");
      const float actual = std::any_cast<float>(e.ActualValue());
      EXPECT_EQ(std::bit_cast<std::uint32_t>(actual), std::bit_cast<std::uint32_t>(value));
    }
    EXPECT_EQ(Raw(), -5000) << value;
  }
}

TEST_F(VolumeTest, ABufferThatRefusesRaisesItsStatus) {
  System::Com::FaultPlan::Fail("IDirectSoundBuffer::SetVolume", 1, DSERR_CONTROLUNAVAIL);
  try {
    SetDirectSoundBufferVolume(buffer.Get(), 0.5f);
    ADD_FAILURE() << "no exception";
  } catch (const StatusException& e) {
    EXPECT_EQ(e.ErrorCode(), DSERR_CONTROLUNAVAIL);
  }
  System::Com::FaultPlan::Fail("IDirectSoundBuffer::GetVolume", 1, DSERR_BUFFERLOST);
  EXPECT_THROW(GetDirectSoundBufferVolume(buffer.Get()), StatusException);
  EXPECT_THROW(SetDirectSoundBufferVolume(nullptr, 0.5f), ArgumentNullException);
  EXPECT_THROW(GetDirectSoundBufferVolume(nullptr), ArgumentNullException);
}

}  // namespace
}  // namespace Orvane
