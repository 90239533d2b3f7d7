#include "system/sound/VoiceMixing.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace Orvane::System::Sound {

static_assert(std::endian::native == std::endian::little, "samples are stored little-endian");

namespace {

// Sample readers: frame i, channel c, on the 16-bit scale.
struct Signed16 {
  const std::int16_t* words;
  float operator()(std::size_t index) const noexcept { return static_cast<float>(words[index]); }
};
struct Unsigned8 {
  const unsigned char* bytes;
  float operator()(std::size_t index) const noexcept {
    return static_cast<float>((static_cast<int>(bytes[index]) - 128) * 256);
  }
};

// The fraction of a 32.32 position as a float in [0, 1), exact to 2^-24.
inline float FractionOf(std::uint64_t position) noexcept {
  return static_cast<float>(static_cast<std::int32_t>((position >> 8) & 0xFFFFFF)) * 0x1p-24f;
}

// Output frames, from `position` on, whose two source frames both lie
// below `lastFrame` + 1, i.e. that need no wrap or end handling.
inline std::size_t FramesInside(std::uint64_t position, std::uint64_t step, std::uint32_t lastFrame,
                                std::size_t wanted) noexcept {
  const std::uint64_t limit = std::uint64_t{lastFrame} << 32;
  if (position >= limit) return 0;
  return static_cast<std::size_t>(std::min<std::uint64_t>(wanted, (limit - position - 1) / step + 1));
}

template <int Channels, class Read>
void MixInside(Read read, std::uint64_t& position, std::uint64_t step, float gainLeft, float gainRight,
               float* mix, std::size_t count) noexcept {
  std::uint64_t pos = position;
  if (step == kFrameOne && (pos & (kFrameOne - 1)) == 0) {
    // Same rate, on a frame: a plain scaled copy.
    const std::size_t first = static_cast<std::size_t>(pos >> 32) * Channels;
    for (std::size_t j = 0; j < count; ++j) {
      const float left = read(first + j * Channels);
      const float right = Channels == 2 ? read(first + j * Channels + 1) : left;
      mix[2 * j] += left * gainLeft;
      mix[2 * j + 1] += right * gainRight;
    }
    position = pos + count * step;
    return;
  }
  for (std::size_t j = 0; j < count; ++j, pos += step) {
    const std::size_t at = static_cast<std::size_t>(pos >> 32) * Channels;
    const float t = FractionOf(pos);
    const float a = read(at);
    const float left = a + (read(at + Channels) - a) * t;
    float right = left;
    if constexpr (Channels == 2) {
      const float b = read(at + 1);
      right = b + (read(at + 3) - b) * t;
    }
    mix[2 * j] += left * gainLeft;
    mix[2 * j + 1] += right * gainRight;
  }
  position = pos;
}

// One output frame between the last source frame and what follows it.
template <int Channels, class Read>
void MixLastFrame(Read read, const Voice& voice, float* mix) noexcept {
  const std::size_t at = static_cast<std::size_t>(voice.frames - 1) * Channels;
  const float t = FractionOf(voice.position);
  for (int c = 0; c < 2; ++c) {
    const int channel = Channels == 2 ? c : 0;
    const float a = read(at + channel);
    const float next = voice.looping ? read(static_cast<std::size_t>(channel)) : 0.0f;
    mix[c] += (a + (next - a) * t) * (c == 0 ? voice.gainLeft : voice.gainRight);
  }
}

template <int Channels, class Read>
void Mix(Read read, Voice& voice, float* mix, std::size_t count) noexcept {
  const std::uint64_t end = std::uint64_t{voice.frames} << 32;
  std::size_t done = 0;
  while (done < count) {
    if (voice.position >= end) {
      if (!voice.looping) {
        voice.playing = false;
        voice.position = 0;
        return;
      }
      voice.position %= end;
    }
    const std::size_t inside = FramesInside(voice.position, voice.step, voice.frames - 1, count - done);
    if (inside > 0) {
      MixInside<Channels>(read, voice.position, voice.step, voice.gainLeft, voice.gainRight, mix + 2 * done,
                          inside);
      done += inside;
    } else {
      MixLastFrame<Channels>(read, voice, mix + 2 * done);
      voice.position += voice.step;
      ++done;
    }
  }
  if (voice.position >= end) {
    if (voice.looping) {
      voice.position %= end;
    } else {
      voice.playing = false;
      voice.position = 0;
    }
  }
}

}  // namespace

float GainOf(LONG hundredthsOfDecibel) noexcept {
  return static_cast<float>(std::pow(10.0, static_cast<double>(hundredthsOfDecibel) / 2000.0));
}

void UpdateGains(Voice& voice) noexcept {
  voice.gainLeft = GainOf(voice.volume - std::max<LONG>(voice.pan, 0));
  voice.gainRight = GainOf(voice.volume + std::min<LONG>(voice.pan, 0));
}

std::uint64_t StepFor(DWORD sourceRate, DWORD outputRate) noexcept {
  return (std::uint64_t{sourceRate} << 32) / outputRate;
}

void MixVoice(Voice& voice, float* mix, std::size_t count) noexcept {
  if (voice.frames == 0 || voice.step == 0) return;
  const bool stereo = voice.format.channels == 2;
  if (voice.format.bitsPerSample == 16) {
    const Signed16 read{voice.memory->Words()};
    stereo ? Mix<2>(read, voice, mix, count) : Mix<1>(read, voice, mix, count);
  } else {
    const Unsigned8 read{voice.memory->Bytes()};
    stereo ? Mix<2>(read, voice, mix, count) : Mix<1>(read, voice, mix, count);
  }
}

}  // namespace Orvane::System::Sound
