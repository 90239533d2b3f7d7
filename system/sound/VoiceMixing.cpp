/*
 * Resamples voices to the output rate, adds them into a stereo float mix and turns the finished
 * mix into 16-bit samples. Highway compiles the upper part once for each CPU target; the part
 * under HWY_ONCE is compiled once and picks a version at run time. MixVoice works out how many
 * frames sound, GatherSource unpacks the source frames they need into scratch, and Accumulate
 * interpolates and adds them with the voice's gains. Mixing moves the voice's position, so the
 * caller must hold the mixer's lock.
 */
#include "system/sound/VoiceMixing.h"

#undef HWY_TARGET_INCLUDE
// foreach_target.h includes this file again by this path for each further target, so it must match
// the file's place.
#define HWY_TARGET_INCLUDE "system/sound/VoiceMixing.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include <algorithm>
#include <bit>
#include <cmath>

HWY_BEFORE_NAMESPACE();
namespace Orvane::System::Sound::HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

using Floats = hn::ScalableTag<float>;
using Ints = hn::RebindToSigned<Floats>;
using Unsigneds = hn::RebindToUnsigned<Floats>;

// Frames [0, frames) of 16-bit samples to planar floats; `right` is null
// for mono.
void ConvertSigned16(const std::int16_t* src, std::size_t frames, float* left, float* right) {
  const Floats df;
  const Ints di;
  const hn::Rebind<std::int16_t, Floats> d16;
  const std::size_t n = hn::Lanes(df);
  std::size_t i = 0;
  // Samples keep their integer range, up to 32767, rather than being scaled to 1; Store clamps to
  // the same range. Full vectors go first and single frames finish: with 8 lanes, 20 frames are
  // two vectors and 4 singles.
  if (!right) {
    for (; i + n <= frames; i += n) hn::StoreU(hn::ConvertTo(df, hn::PromoteTo(di, hn::LoadU(d16, src + i))), df, left + i);
    for (; i < frames; ++i) left[i] = src[i];
    return;
  }
  for (; i + n <= frames; i += n) {
    hn::Vec<decltype(d16)> l, r;
    hn::LoadInterleaved2(d16, src + 2 * i, l, r);
    hn::StoreU(hn::ConvertTo(df, hn::PromoteTo(di, l)), df, left + i);
    hn::StoreU(hn::ConvertTo(df, hn::PromoteTo(di, r)), df, right + i);
  }
  for (; i < frames; ++i) {
    left[i] = src[2 * i];
    right[i] = src[2 * i + 1];
  }
}

// The same for unsigned 8-bit samples, centred on 128 and scaled by 256.
void ConvertUnsigned8(const unsigned char* src, std::size_t frames, float* left, float* right) {
  const Floats df;
  const Ints di;
  const hn::Rebind<std::uint8_t, Floats> d8;
  const std::size_t n = hn::Lanes(df);
  const auto centre = hn::Set(di, 128);
  const auto scale = hn::Set(df, 256.0f);
  auto convert = [&](hn::Vec<decltype(d8)> v) {
    return hn::Mul(hn::ConvertTo(df, hn::Sub(hn::PromoteTo(di, v), centre)), scale);
  };
  // Same formula as the vector form, so the tail matches: 128 gives 0, 0 gives -32768 and 255
  // gives 32512.
  auto scalar = [](unsigned char v) { return static_cast<float>((static_cast<int>(v) - 128) * 256); };
  std::size_t i = 0;
  if (!right) {
    for (; i + n <= frames; i += n) hn::StoreU(convert(hn::LoadU(d8, src + i)), df, left + i);
    for (; i < frames; ++i) left[i] = scalar(src[i]);
    return;
  }
  for (; i + n <= frames; i += n) {
    hn::Vec<decltype(d8)> l, r;
    hn::LoadInterleaved2(d8, src + 2 * i, l, r);
    hn::StoreU(convert(l), df, left + i);
    hn::StoreU(convert(r), df, right + i);
  }
  for (; i < frames; ++i) {
    left[i] = scalar(src[2 * i]);
    right[i] = scalar(src[2 * i + 1]);
  }
}

// Adds `frames` output frames taken from the planar source at relative
// positions start + j*step (32.32, start below 1 frame) into the interleaved
// mix. A mono source (`right` null) goes to both sides.
void Accumulate(const float* left, const float* right, std::uint64_t start, std::uint64_t step, std::size_t frames,
                float gainLeft, float gainRight, float* mix) {
  const Floats df;
  const Ints di;
  const Unsigneds du;
  const std::size_t n = hn::Lanes(df);
  const auto gl = hn::Set(df, gainLeft);
  const auto gr = hn::Set(df, gainRight);
  const bool stereo = right != nullptr;
  // Adds to what is there, so mix must already hold the earlier voices or zeros.
  auto add = [&](std::size_t j, hn::Vec<Floats> l, hn::Vec<Floats> r) {
    hn::Vec<Floats> ml, mr;
    hn::LoadInterleaved2(df, mix + 2 * j, ml, mr);
    hn::StoreInterleaved2(hn::Add(ml, hn::Mul(l, gl)), hn::Add(mr, hn::Mul(r, gr)), df, mix + 2 * j);
  };
  std::size_t j = 0;
  if (step == (std::uint64_t{1} << 32) && start == 0) {
    // Same rate, on a frame: no interpolation.
    for (; j + n <= frames; j += n) {
      const auto l = hn::LoadU(df, left + j);
      add(j, l, stereo ? hn::LoadU(df, right + j) : l);
    }
    for (; j < frames; ++j) {
      mix[2 * j] += left[j] * gainLeft;
      mix[2 * j + 1] += (stereo ? right[j] : left[j]) * gainRight;
    }
    return;
  }
  // Lanes work in 9.23 fixed point relative to the source span (which is
  // under 512 frames); each vector restarts from the exact 32.32 position.
  const auto laneSteps = hn::Mul(hn::Iota(du, 0), hn::Set(du, static_cast<std::uint32_t>(step >> 9)));
  // The low 23 bits are the fraction. A step of half a frame is 0x400000 here, so from start 0
  // lane 3 stands at 0xC00000: source frame 1, halfway to frame 2.
  const auto fractionMask = hn::Set(du, 0x7FFFFFu);
  const auto fractionScale = hn::Set(df, 0x1p-23f);
  auto lerp = [](hn::Vec<Floats> a, hn::Vec<Floats> b, hn::Vec<Floats> t) { return hn::Add(a, hn::Mul(hn::Sub(b, a), t)); };
  // Up to the output rate, the frames one vector of output needs lie within
  // one vector of source from the first lane's frame: a lane permutation
  // picks them, much cheaper than a gather.
  const bool withinVector = step <= (std::uint64_t{1} << 32);
  for (; j + n <= frames; j += n) {
    const auto first = static_cast<std::uint32_t>((start + j * step) >> 9);
    const auto position = hn::Add(hn::Set(du, first), laneSteps);
    const auto index = hn::BitCast(di, hn::ShiftRight<23>(position));
    const auto t = hn::Mul(hn::ConvertTo(df, hn::BitCast(di, hn::And(position, fractionMask))), fractionScale);
    if (withinVector) {
      // The loads below read whole vectors, up to frame base + n, even if the lanes use fewer.
      // With 8 lanes at half a frame a step, the lanes need base + 5 at most but base + 8 is read,
      // so the source arrays need room beyond the gathered frames.
      const std::size_t base = first >> 23;
      const auto lanes = hn::IndicesFromVec(df, hn::Sub(index, hn::Set(di, static_cast<std::int32_t>(base))));
      const auto l = lerp(hn::TableLookupLanes(hn::LoadU(df, left + base), lanes),
                          hn::TableLookupLanes(hn::LoadU(df, left + base + 1), lanes), t);
      add(j, l,
          stereo ? lerp(hn::TableLookupLanes(hn::LoadU(df, right + base), lanes),
                        hn::TableLookupLanes(hn::LoadU(df, right + base + 1), lanes), t)
                 : l);
    } else {
      // Above the output rate the lanes can spread past one vector: at 2 frames a step, lane 7 is
      // 14 frames on.
      const auto l = lerp(hn::GatherIndex(df, left, index), hn::GatherIndex(df, left + 1, index), t);
      add(j, l, stereo ? lerp(hn::GatherIndex(df, right, index), hn::GatherIndex(df, right + 1, index), t) : l);
    }
  }
  for (; j < frames; ++j) {
    const std::uint64_t position = start + j * step;
    const std::size_t index = static_cast<std::size_t>(position >> 32);
    const float t = static_cast<float>(static_cast<std::int32_t>((position >> 8) & 0xFFFFFF)) * 0x1p-24f;
    const float l = left[index] + (left[index + 1] - left[index]) * t;
    const float r = stereo ? right[index] + (right[index + 1] - right[index]) * t : l;
    mix[2 * j] += l * gainLeft;
    mix[2 * j + 1] += r * gainRight;
  }
}

void Store(const float* mix, float gain, std::int16_t* out, std::size_t samples) {
  const Floats df;
  const Ints di;
  const hn::Rebind<std::int16_t, Floats> d16;
  const std::size_t n = hn::Lanes(df);
  const auto g = hn::Set(df, gain);
  const auto low = hn::Set(df, -32768.0f);
  const auto high = hn::Set(df, 32767.0f);
  const auto half = hn::Set(df, 0.5f);
  std::size_t i = 0;
  for (; i + n <= samples; i += n) {
    const auto v = hn::Min(hn::Max(hn::Mul(hn::LoadU(df, mix + i), g), low), high);
    const auto rounded = hn::ConvertTo(di, hn::Add(v, hn::CopySign(half, v)));
    hn::StoreU(hn::DemoteTo(d16, rounded), d16, out + i);
  }
  for (; i < samples; ++i) {
    const float v = std::clamp(mix[i] * gain, -32768.0f, 32767.0f);
    out[i] = static_cast<std::int16_t>(v + (v >= 0.0f ? 0.5f : -0.5f));
  }
}

}  // namespace Orvane::System::Sound::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace Orvane::System::Sound {

HWY_EXPORT(ConvertSigned16);
HWY_EXPORT(ConvertUnsigned8);
HWY_EXPORT(Accumulate);
HWY_EXPORT(Store);

static_assert(std::endian::native == std::endian::little, "samples are stored little-endian");

namespace {

// Source frames [first, first + count) of the voice as planar floats: past
// the end, a looping voice starts over and a one-shot one is silent.
void GatherSource(const Voice& voice, std::uint64_t first, std::size_t count, float* left, float* right) {
  const std::size_t channels = voice.format.channels;
  std::size_t done = 0;
  std::uint64_t frame = first;
  while (done < count) {
    // voice.frames must be nonzero, being a divisor; MixVoice sees to that. In a looping voice of
    // 100 frames, 5 frames from 98 come as a run of 2, then 3 from frame 0. A buffer shorter than
    // the request goes round several times.
    if (frame >= voice.frames) {
      if (!voice.looping) {
        std::fill(left + done, left + count, 0.0f);
        if (right) std::fill(right + done, right + count, 0.0f);
        return;
      }
      frame %= voice.frames;
    }
    const std::size_t run = static_cast<std::size_t>(std::min<std::uint64_t>(count - done, voice.frames - frame));
    float* r = right ? right + done : nullptr;
    if (voice.format.bitsPerSample == 16)
      HWY_DYNAMIC_DISPATCH(ConvertSigned16)(voice.memory->Words() + frame * channels, run, left + done, r);
    else
      HWY_DYNAMIC_DISPATCH(ConvertUnsigned8)(voice.memory->Bytes() + frame * channels, run, left + done, r);
    done += run;
    frame += run;
  }
}

}  // namespace

// Dividing by 100 gives decibels and by 20 the power of ten of the amplitude, hence 2000: -2000
// gives 0.1. Even DSBVOLUME_MIN, -10000, is 0.00001 rather than 0.
float GainOf(LONG hundredthsOfDecibel) noexcept {
  return static_cast<float>(std::pow(10.0, static_cast<double>(hundredthsOfDecibel) / 2000.0));
}

void UpdateGains(Voice& voice) noexcept {
  // Pan only turns down the far side: volume -600 with pan 1000 gives -1600 on the left and -600
  // on the right.
  voice.gainLeft = GainOf(voice.volume - std::max<LONG>(voice.pan, 0));
  voice.gainRight = GainOf(voice.volume + std::min<LONG>(voice.pan, 0));
}

std::uint64_t StepFor(DWORD sourceRate, DWORD outputRate) noexcept {
  // A 22050 Hz source at 44100 Hz output gives 0x80000000, half a frame. The rate is widened first
  // so that the shift keeps its bits; outputRate must not be 0.
  return (std::uint64_t{sourceRate} << 32) / outputRate;
}

void MixVoice(Voice& voice, float* mix, std::size_t count, float* scratch) noexcept {
  if (voice.frames == 0 || voice.step == 0 || count == 0) return;
  const std::uint64_t end = std::uint64_t{voice.frames} << 32;
  const std::uint64_t step = voice.step;
  // A one-shot voice sounds only while its position is inside the buffer.
  std::size_t frames = count;
  // Needs the position below end, or the subtraction wraps. The -1 keeps out a step landing
  // exactly on the end: with 10 frames, position 8 and step 1, frames 8 and 9 sound, so the count
  // is 2.
  if (!voice.looping)
    frames = static_cast<std::size_t>(std::min<std::uint64_t>(count, (end - voice.position - 1) / step + 1));

  const std::uint64_t first = voice.position >> 32;
  const std::uint64_t start = voice.position & 0xFFFFFFFFu;
  // The last position's whole part, plus 1 to make a count and 1 for the interpolation partner:
  // from 0.5, 4 frames at step 1 reach 3.5, so 5 are gathered.
  const std::size_t sourceFrames = static_cast<std::size_t>(((start + (frames - 1) * step) >> 32) + 2);
  float* left = scratch;
  float* right = voice.format.channels == 2 ? scratch + kSourceScratchFrames : nullptr;
  GatherSource(voice, first, sourceFrames, left, right);
  HWY_DYNAMIC_DISPATCH(Accumulate)(left, right, start, step, frames, voice.gainLeft, voice.gainRight, mix);

  voice.position += frames * step;
  // Looping keeps the fraction across the seam: with 10 frames, 10.5 becomes 0.5. A one-shot voice
  // rewinds, so the next Play starts from the beginning.
  if (voice.position >= end) {
    if (voice.looping) {
      voice.position %= end;
    } else {
      voice.playing = false;
      voice.position = 0;
    }
  }
}

void PrefetchSource(const Voice& voice, std::size_t count) noexcept {
  if (!voice.playing || voice.frames == 0 || !voice.memory) return;
  constexpr std::size_t kLine = 64;
  const std::uint64_t first = voice.position >> 32;
  const std::uint64_t last = std::min<std::uint64_t>(voice.frames - 1, ((voice.position + count * voice.step) >> 32) + 1);
  const unsigned char* bytes = voice.memory->Bytes();
  const std::size_t from = static_cast<std::size_t>(first) * voice.format.blockAlign;
  const std::size_t to = static_cast<std::size_t>(last + 1) * voice.format.blockAlign;
  // Starts at the line holding the first byte: bytes 100 to 199 touch offsets 64, 128 and 192.
  for (std::size_t offset = from & ~(kLine - 1); offset < to; offset += kLine) __builtin_prefetch(bytes + offset);
}

void StoreMix(const float* mix, float gain, std::int16_t* out, std::size_t samples) noexcept {
  HWY_DYNAMIC_DISPATCH(Store)(mix, gain, out, samples);
}

}  // namespace Orvane::System::Sound
#endif  // HWY_ONCE
