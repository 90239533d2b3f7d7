// The mix read back from the manual clock against samples computed here:
// known buffers at known volumes, resampled, looped, duplicated, stopped and
// resumed, with the primary volume, saturated; 8-bit unsigned and 16-bit,
// mono and stereo.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>

#include "tests/system/sound/SoundFixture.h"

namespace Orvane::Testing {
namespace {

// Source positions step by rate / kOutputRate, so a 44100 Hz source lands on whole frames and
// needs no interpolation.
constexpr double kOutputRate = 44100.0;

// A buffer's content and settings, and what it should sound like.
struct Source {
  WORD channels;
  WORD bits;
  DWORD rate;
  std::vector<std::uint8_t> bytes;
  LONG volume = 0;
  bool looping = false;

  // A stereo 16-bit frame takes 2 * 16 / 8 = 4 bytes; the division drops an incomplete last frame.
  std::size_t Frames() const { return bytes.size() / (channels * bits / 8); }

  // Channel c of source frame i on the 16-bit scale.
  double Sample(std::size_t i, int c) const {
    // A mono source answers for both output channels with its single one.
    const int channel = channels == 2 ? c : 0;
    // Unsigned 8-bit samples have their silence at 128: 0 becomes -32768, 128 becomes 0 and 255
    // becomes 32512.
    if (bits == 8) return (static_cast<int>(bytes[i * channels + channel]) - 128) * 256.0;
    std::int16_t s;
    // Copied rather than read through a cast pointer, because the byte vector does not hold
    // int16_t objects.
    std::memcpy(&s, &bytes[(i * channels + channel) * 2], 2);
    return s;
  }

  // Output frame j, channel c, before the gain: linear interpolation at
  // source position j * rate / 44100; past the end, the loop's start or
  // silence.
  double At(std::size_t j, int c) const {
    // At 22050 Hz, output frame 3 is at position 1.5: index 1 and t 0.5, the mean of source frames
    // 1 and 2.
    const double position = static_cast<double>(j) * rate / kOutputRate;
    std::size_t index = static_cast<std::size_t>(position);
    const double t = position - static_cast<double>(index);
    const std::size_t frames = Frames();
    // This has to come before the modulo, which would otherwise bring a finished one-shot source
    // back to its start. A looping source needs at least one frame, since the modulo divides by
    // the frame count.
    if (!looping && index >= frames) return 0.0;
    index %= frames;
    const double a = Sample(index, c);
    // The last frame has no successor: a loop interpolates towards frame 0, a one-shot source
    // fades towards silence.
    const double b = index + 1 < frames ? Sample(index + 1, c) : (looping ? Sample(0, c) : 0.0);
    return a + (b - a) * t;
  }

  // The volume is in hundredths of a decibel: 0 gives 1.0, -600 about 0.501 and -2000 gives 0.1.
  double Gain() const { return std::pow(10.0, volume / 2000.0); }
};

// The same seed gives the same bytes on every run, so a failure can be repeated. Volume and
// looping keep their defaults until the test sets them.
Source Noise(WORD channels, WORD bits, DWORD rate, std::size_t frames, unsigned seed) {
  std::mt19937 random(seed);
  Source s{channels, bits, rate, std::vector<std::uint8_t>(frames * channels * bits / 8)};
  for (auto& b : s.bytes) b = static_cast<std::uint8_t>(random());
  return s;
}

// Clamping comes first so that the rounded value fits 16 bits: 40000 gives 32767 instead of
// wrapping. Halves round away from zero.
std::int16_t Saturate(double v) { return static_cast<std::int16_t>(std::lround(std::clamp(v, -32768.0, 32767.0))); }

class MixerTest : public SoundFixture {
 protected:
  // Applies the content and the volume but not `looping`, which each test has to pass to Play
  // itself to match what At computes.
  ComPtr<IDirectSoundBuffer> Load(const Source& s) {
    auto buffer = MakeBuffer(s.channels, s.bits, s.rate, static_cast<DWORD>(s.bytes.size()));
    Write(buffer.Get(), 0, s.bytes);
    EXPECT_EQ(buffer->SetVolume(s.volume), DS_OK);
    return buffer;
  }

  // Output frames [from, from + count) of the sources started together.
  static std::vector<std::int16_t> Expected(const std::vector<const Source*>& sources, std::size_t from,
                                            std::size_t count, double master = 1.0) {
    std::vector<std::int16_t> out;
    for (std::size_t j = from; j < from + count; ++j)
      for (int c = 0; c < 2; ++c) {
        // The voices are summed unclamped, and the master gain is applied before the one
        // saturation. Clamping each voice first would give another result where two loud voices
        // partly cancel.
        double sum = 0;
        for (const Source* s : sources) sum += s->At(j, c) * s->Gain();
        out.push_back(Saturate(sum * master));
      }
    return out;
  }

  static void ExpectNear(const std::vector<std::int16_t>& actual, const std::vector<std::int16_t>& expected,
                         int tolerance, const std::string& what) {
    // The sizes have to match before the loop indexes both vectors. A failure here leaves only
    // this helper, and the calling test runs on.
    ASSERT_EQ(actual.size(), expected.size()) << what;
    int worst = 0;
    std::size_t where = 0;
    for (std::size_t i = 0; i < actual.size(); ++i) {
      // The operands are promoted to int, so even the largest difference, 65535, does not
      // overflow.
      const int d = std::abs(actual[i] - expected[i]);
      if (d > worst) worst = d, where = i;
    }
    EXPECT_LE(worst, tolerance) << what << ": sample " << where << " is " << actual[where] << ", expected "
                                << expected[where];
  }
};

TEST_F(MixerTest, EachFormatIsResampledAndScaled) {
  struct Case {
    WORD channels, bits;
    DWORD rate;
    LONG volume;
    bool looping;
    int tolerance;  // 0 where no interpolation rounds
  };
  // With full volume and steps of 1, 1/2 or 1/4 the result is exact. A 16-bit mean at 22050 Hz can
  // end in .5, so tolerance 0 also requires the mixer to round halves as Saturate does.
  const Case cases[] = {
      {2, 16, 44100, 0, false, 0},     {1, 16, 44100, 0, true, 0},      {2, 8, 44100, 0, true, 0},
      {1, 8, 44100, -600, false, 1},   {1, 16, 22050, 0, true, 0},      {2, 16, 22050, -1000, false, 1},
      {1, 8, 11025, 0, true, 0},       {2, 8, 8000, -300, true, 1},     {1, 16, 48000, 0, false, 1},
      {2, 16, DSBFREQUENCY_MAX, 0, true, 1}, {1, 16, DSBFREQUENCY_MIN, -5000, true, 1},
  };
  unsigned seed = 1;
  for (const Case& c : cases) {
    Source s = Noise(c.channels, c.bits, c.rate, 700, seed++);
    s.volume = c.volume;
    s.looping = c.looping;
    auto buffer = Load(s);
    ASSERT_EQ(buffer->Play(0, 0, c.looping ? DSBPLAY_LOOPING : 0), DS_OK);
    // Long enough to wrap or end, in uneven pieces.
    const std::size_t total = static_cast<std::size_t>(1.8 * 700 * kOutputRate / c.rate) + 50;
    std::vector<std::int16_t> out;
    for (std::size_t done = 0; done < total;) {
      // At 44100 Hz the total is 1310 frames, taken as three pieces of 333 and one of 311. The
      // mixer has to carry its source position across the calls to match an expectation computed
      // in one run.
      const std::size_t n = std::min<std::size_t>(total - done, 333);
      auto piece = clock_->Advance(n);
      out.insert(out.end(), piece.begin(), piece.end());
      done += n;
    }
    ExpectNear(out, Expected({&s}, 0, total), c.tolerance,
               std::to_string(c.channels) + "ch " + std::to_string(c.bits) + "bit " + std::to_string(c.rate));
    buffer.Reset();
  }
}

TEST_F(MixerTest, VoicesAreSummedAndThePrimaryVolumeScalesTheMix) {
  Source a = Noise(2, 16, 44100, 3000, 11);
  Source b = Noise(1, 8, 22050, 1500, 12);
  Source c = Noise(1, 16, 11025, 800, 13);
  for (Source* s : {&a, &b, &c}) {
    // Odd bytes are the high halves of little-endian samples. Dividing them as signed values keeps
    // the sign and limits samples to -4096..4095.
    for (std::size_t i = 0; i < s->bytes.size(); ++i)  // quiet enough not to saturate
      if (s->bits == 16 && i % 2 == 1) s->bytes[i] = static_cast<std::uint8_t>(static_cast<std::int8_t>(s->bytes[i]) / 8);
    // Scales around the midpoint 128, leaving bytes 112 to 143, or -4096 to 3840 on the 16-bit
    // scale. Three such voices stay far below saturation.
    if (s->bits == 8)
      for (auto& v : s->bytes) v = static_cast<std::uint8_t>(128 + (static_cast<int>(v) - 128) / 8);
  }
  a.volume = -300;
  b.volume = -1200;
  c.volume = 0;
  // The 3500 frames cover every ending: a and b run out at output frame 3000, and c wraps at 800 *
  // 4 = 3200.
  c.looping = true;
  auto primary = MakePrimary();
  ASSERT_EQ(primary->SetVolume(-450), DS_OK);
  auto ba = Load(a), bb = Load(b), bc = Load(c);
  for (auto* buffer : {ba.Get(), bb.Get()}) ASSERT_EQ(buffer->Play(0, 0, 0), DS_OK);
  ASSERT_EQ(bc->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
  auto out = clock_->Advance(3500);
  // The primary's -450 is a master gain of about 0.596 on the whole sum.
  ExpectNear(out, Expected({&a, &b, &c}, 0, 3500, std::pow(10.0, -450 / 2000.0)), 1, "three voices");
}

TEST_F(MixerTest, TheSumSaturatesAtTheSixteenBitLimits) {
  Source loud{2, 16, 44100, BytesOf(std::vector<std::int16_t>(2000, 0))};
  std::vector<std::int16_t> samples(2000);
  // Even samples are left and odd ones right, so the two voices add up to 60000 on the left and
  // -60000 on the right, beyond both limits.
  for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = i % 2 ? -30000 : 30000;
  loud.bytes = BytesOf(samples);
  auto first = Load(loud), second = Load(loud);
  ASSERT_EQ(first->Play(0, 0, 0), DS_OK);
  ASSERT_EQ(second->Play(0, 0, 0), DS_OK);
  auto out = clock_->Advance(100);
  for (std::size_t i = 0; i < out.size(); i += 2) {
    ASSERT_EQ(out[i], 32767);
    ASSERT_EQ(out[i + 1], -32768);
  }
}

TEST_F(MixerTest, PanAttenuatesTheFarSide) {
  Source s{1, 16, 44100, BytesOf(std::vector<std::int16_t>(1000, 20000))};
  // Made directly rather than through Load, since SetPan needs the pan control flag.
  auto buffer = MakeBuffer(1, 16, 44100, 2000, kStreamFlags | DSBCAPS_CTRLPAN);
  Write(buffer.Get(), 0, s.bytes);
  ASSERT_EQ(buffer->SetPan(-2000), DS_OK);  // to the left: the right 20 dB down
  ASSERT_EQ(buffer->Play(0, 0, 0), DS_OK);
  auto out = clock_->Advance(4);
  EXPECT_EQ(out[0], 20000);
  // 20 dB down is a factor of 0.1, so 20000 becomes 2000 while the left side keeps its level.
  EXPECT_EQ(out[1], 2000);
}

TEST_F(MixerTest, StoppedAndResumedVoicesContinueWhereTheyWere) {
  Source s = Noise(1, 16, 22050, 2000, 21);
  auto buffer = Load(s);
  ASSERT_EQ(buffer->Play(0, 0, 0), DS_OK);
  auto first = clock_->Advance(1000);
  ASSERT_EQ(buffer->Stop(), DS_OK);
  // These 500 frames pass while the voice is stopped, and their output is dropped. The source
  // position has to stay at 500, where the first 1000 output frames left it.
  clock_->Advance(500);
  ASSERT_EQ(buffer->Play(0, 0, 0), DS_OK);
  auto second = clock_->Advance(1000);
  first.insert(first.end(), second.begin(), second.end());
  // The joined pieces must equal one unbroken run. It uses 1000 of the 2000 source frames, so the
  // end is not reached.
  ExpectNear(first, Expected({&s}, 0, 2000), 0, "resumed");
}

TEST_F(MixerTest, DuplicatesStartedApartSoundTheSameSamplesOffset) {
  Source s = Noise(2, 8, 44100, 1000, 31);
  auto original = Load(s);
  ComPtr<IDirectSoundBuffer> copy;
  // Nothing is written to the copy, so its sound has to come from the original's samples.
  ASSERT_EQ(ds_->DuplicateSoundBuffer(original.Get(), copy.put()), DS_OK);
  ASSERT_EQ(original->Play(0, 0, 0), DS_OK);
  clock_->Advance(300);
  ASSERT_EQ(copy->Play(0, 0, 0), DS_OK);
  auto out = clock_->Advance(500);
  std::vector<std::int16_t> expected;
  // The original is 300 frames ahead and reaches at most frame 799 of 1000, so both voices sound
  // throughout. Full-scale noise can exceed 16 bits when summed, hence Saturate.
  for (std::size_t j = 0; j < 500; ++j)
    for (int c = 0; c < 2; ++c) expected.push_back(Saturate(s.At(j + 300, c) + s.At(j, c)));
  ExpectNear(out, expected, 0, "duplicate");
}

// Linear interpolation of a 1 kHz sine from 22050 Hz to 44100 Hz: every
// second output sample is a source sample, the others the mean of two, about
// 4% low at this frequency. The error is about 31 dB below the signal, most
// of it in the image at 21.05 kHz.
TEST_F(MixerTest, OneKilohertzAtHalfRateKeepsTheInterpolationQuality) {
  constexpr double kAmplitude = 16000;
  // One second holds exactly 1000 periods, so the loop joins without a jump.
  const std::size_t frames = 22050;
  std::vector<std::int16_t> sine(frames);
  for (std::size_t i = 0; i < frames; ++i)
    sine[i] = static_cast<std::int16_t>(std::lround(kAmplitude * std::sin(2 * std::numbers::pi * 1000 * i / 22050.0)));
  auto buffer = MakeBuffer(1, 16, 22050, static_cast<DWORD>(frames * 2));
  Write(buffer.Get(), 0, BytesOf(sine));
  ASSERT_EQ(buffer->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
  auto out = clock_->Advance(44100);
  double signal = 0, noise = 0;
  for (std::size_t j = 0; j < 44100; ++j) {
    const double ideal = kAmplitude * std::sin(2 * std::numbers::pi * 1000 * j / 44100.0);
    signal += ideal * ideal;
    // Only the left channel is measured; the mono source gives both sides the same signal.
    noise += (out[2 * j] - ideal) * (out[2 * j] - ideal);
  }
  // Both sums are energies, so the factor is 10 rather than 20.
  const double snr = 10 * std::log10(signal / noise);
  RecordProperty("snr_db", std::to_string(snr));
  EXPECT_GT(snr, 30.0);
}

}  // namespace
}  // namespace Orvane::Testing
