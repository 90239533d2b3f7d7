// Runs the tone example headless and checks the WAV file it writes: one
// second of a 440 Hz tone, 44.1 kHz 16-bit stereo.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/ScratchDirectory.h"

namespace {

struct Wav {
  std::uint16_t channels = 0;
  std::uint32_t rate = 0;
  std::uint16_t bits = 0;
  std::vector<std::int16_t> samples;
};

std::uint32_t Le(const std::vector<unsigned char>& b, std::size_t at, int bytes) {
  std::uint32_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = v << 8 | b.at(at + i);
  return v;
}

Wav ReadWav(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  const std::vector<unsigned char> b((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  Wav wav;
  if (b.size() < 12 || std::memcmp(b.data(), "RIFF", 4) != 0 || std::memcmp(b.data() + 8, "WAVE", 4) != 0)
    return wav;
  for (std::size_t at = 12; at + 8 <= b.size();) {
    const std::uint32_t size = Le(b, at + 4, 4);
    if (std::memcmp(b.data() + at, "fmt ", 4) == 0) {
      wav.channels = static_cast<std::uint16_t>(Le(b, at + 10, 2));
      wav.rate = Le(b, at + 12, 4);
      wav.bits = static_cast<std::uint16_t>(Le(b, at + 22, 2));
    } else if (std::memcmp(b.data() + at, "data", 4) == 0 && at + 8 + size <= b.size()) {
      wav.samples.resize(size / 2);
      std::memcpy(wav.samples.data(), b.data() + at + 8, wav.samples.size() * 2);
    }
    at += 8 + size + (size & 1);
  }
  return wav;
}

TEST(ToneExample, WritesOneSecondOf440HzWhenHeadless) {
  // A folder of its own: another run of the same test (a sanitizer build,
  // another checkout) may be writing its file at the same time.
  const Orvane::Testing::ScratchDirectory scratch;
  const auto path = scratch / "tone.wav";
  const std::string command = std::string("'") + ORVANE_EXAMPLE_TONE + "' --wav '" + path.string() + "' > /dev/null";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;

  const Wav wav = ReadWav(path);
  ASSERT_EQ(wav.channels, 2);
  ASSERT_EQ(wav.rate, 44100u);
  ASSERT_EQ(wav.bits, 16);
  const std::size_t frames = wav.samples.size() / 2;
  ASSERT_GT(frames, 44100u);

  // The sounding span: from the first to the last sample above a small threshold.
  std::size_t first = frames, last = 0;
  for (std::size_t j = 0; j < frames; ++j)
    if (std::abs(wav.samples[2 * j]) > 200) {
      first = std::min(first, j);
      last = j;
    }
  ASSERT_LT(first, last);
  const double seconds = static_cast<double>(last - first + 1) / 44100.0;
  EXPECT_NEAR(seconds, 1.0, 0.01);

  // Both channels carry the tone; its pitch from the rising zero crossings
  // across the span, and its strength from the power.
  std::size_t crossings = 0;
  double power = 0;
  for (std::size_t j = first; j < last; ++j) {
    EXPECT_EQ(wav.samples[2 * j], wav.samples[2 * j + 1]);
    crossings += wav.samples[2 * j] < 0 && wav.samples[2 * (j + 1)] >= 0;
    power += static_cast<double>(wav.samples[2 * j]) * wav.samples[2 * j];
  }
  EXPECT_NEAR(crossings / seconds, 440.0, 2.0);
  const double rms = std::sqrt(power / static_cast<double>(last - first));
  EXPECT_GT(rms, 5000.0);
}

}  // namespace
