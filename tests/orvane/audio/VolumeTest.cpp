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
#include "base/lifetime/Exceptions.h"
#include "base/ComPtr.h"
#include "testing/Instrumentation.h"
#include "system/sound/ManualClock.h"
#include "system/sound/OutputSettings.h"

namespace Orvane {
namespace {

class VolumeTest : public testing::Test {
 protected:
  void SetUp() override {
    System::Sound::OutputSettings::Choose(
        System::Sound::OutputChoice::Manual(std::make_shared<System::Sound::ManualClock>()));
    ASSERT_EQ(CoCreateInstance(CLSID_DirectSound, nullptr, CLSCTX_INPROC, IID_IDirectSound, ds_.putVoid()), S_OK);
    ASSERT_EQ(ds_->Initialize(nullptr), DS_OK);
    ASSERT_EQ(ds_->SetCooperativeLevel(nullptr, DSSCL_PRIORITY), DS_OK);
    WAVEFORMATEX format{WAVE_FORMAT_PCM, 2, 44100, 176400, 4, 16, 0};
    DSBUFFERDESC desc{36, DSBCAPS_CTRLVOLUME | DSBCAPS_GETCURRENTPOSITION2, 4410, 0, &format, GUID_NULL};
    ASSERT_EQ(ds_->CreateSoundBuffer(&desc, buffer_.put(), nullptr), DS_OK);
  }
  void TearDown() override {
    buffer_.Reset();
    ds_.Reset();
    EXPECT_EQ(System::Com::Ledger::LiveCount(), 0u);
  }
  LONG Raw() {
    LONG v = 1;
    EXPECT_EQ(buffer_->GetVolume(&v), DS_OK);
    return v;
  }

  ComPtr<IDirectSound> ds_;
  ComPtr<IDirectSoundBuffer> buffer_;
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
    SetDirectSoundBufferVolume(buffer_.Get(), c.value);
    EXPECT_EQ(Raw(), c.volume) << c.value;
    const float read = GetDirectSoundBufferVolume(buffer_.Get());
    EXPECT_EQ(std::bit_cast<std::uint32_t>(read), std::bit_cast<std::uint32_t>(c.reading)) << c.value;
  }
}

// Steps of 0.0001 across the scale, worked out by hand from the definition:
// the float nearest the step, times 10000 exactly, truncated, less 10000;
// read back as float(volume + 10000) times the float nearest 0.0001. Where
// the float lies below its step a hundredth is lost ("below"); a float
// product would differ where noted, and so would a division by 10000 in the
// reading ("/").
TEST_F(VolumeTest, StepsAcrossTheScaleMatchTheWorkedOutTable) {
  struct Case {
    float value;
    LONG volume;
    float reading;
  };
  const Case cases[] = {
      {0.0001f, -10000, 0.0f},           // below; float product -9999
      {0.0003f, -9997, 0.00029999999f},  // /
      {0.0004f, -9997, 0.00029999999f},  // below, /; float product -9996
      {0.0007f, -9994, 0.00059999997f},  // below, /
      {0.001f, -9990, 0.0009999999f},    // /
      {0.01f, -9901, 0.0099f},           // below; float product -9900
      {0.0999f, -9002, 0.0998f},         // below; float product -9001
      {0.1234f, -8766, 0.123399995f},    // /
      {0.3333f, -6668, 0.33319998f},     // below, /; float product -6667
      {0.4999f, -5001, 0.49989998f},     // /
      {0.5001f, -4999, 0.5001f},
      {0.6667f, -3333, 0.6667f},
      {0.7777f, -2223, 0.7777f},
      {0.8191f, -1809, 0.81909996f},     // /
      {0.8999f, -1001, 0.89989996f},     // /
      {0.9001f, -1000, 0.9f},            // below; float product -999
      {0.9999f, -2, 0.99979997f},        // below, /; float product -1
  };
  for (const Case& c : cases) {
    SetDirectSoundBufferVolume(buffer_.Get(), c.value);
    EXPECT_EQ(Raw(), c.volume) << c.value;
    const float read = GetDirectSoundBufferVolume(buffer_.Get());
    EXPECT_EQ(std::bit_cast<std::uint32_t>(read), std::bit_cast<std::uint32_t>(c.reading))
        << c.value << " read back as " << read;
  }
  // Every other step: its own hundredth of a decibel, or one below where the
  // float lies under the step, and never lower than the step before.
  LONG previous = -10000;
  for (int i = 0; i <= 10000; ++i) {
    const float value = static_cast<float>(i) / 10000.0f;
    SetDirectSoundBufferVolume(buffer_.Get(), value);
    const LONG volume = Raw();
    ASSERT_TRUE(volume == i - 10000 || volume == i - 10001) << value << " gave " << volume;
    ASSERT_GE(volume, previous) << value;
    previous = volume;
  }
}

TEST_F(VolumeTest, OutOfRangeValuesAreRefusedAndLeaveTheBufferAlone) {
  SetDirectSoundBufferVolume(buffer_.Get(), 0.5f);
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
      SetDirectSoundBufferVolume(buffer_.Get(), value);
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
    SetDirectSoundBufferVolume(buffer_.Get(), 0.5f);
    ADD_FAILURE() << "no exception";
  } catch (const StatusException& e) {
    EXPECT_EQ(e.ErrorCode(), DSERR_CONTROLUNAVAIL);
  }
  System::Com::FaultPlan::Fail("IDirectSoundBuffer::GetVolume", 1, DSERR_BUFFERLOST);
  EXPECT_THROW(GetDirectSoundBufferVolume(buffer_.Get()), StatusException);
  EXPECT_THROW(SetDirectSoundBufferVolume(nullptr, 0.5f), ArgumentNullException);
  EXPECT_THROW(GetDirectSoundBufferVolume(nullptr), ArgumentNullException);
}

}  // namespace
}  // namespace Orvane
