// The cost of mixing 1, 8 and 32 playing buffers, as a multiple of real
// time, beside SDL2 mixing the same streams in the same run; and the cost
// of one stream among 32, 64, 128 and 256.
//
// Half the buffers are 22050 Hz mono 16-bit (resampled to the mix rate),
// half 44100 Hz stereo 16-bit, each at its own volume, all looping. Ours:
// the sound system's Mixer rendering 44.1 kHz stereo. SDL2: each 22050 Hz
// stream converted by an SDL_AudioStream to 44.1 kHz stereo S16 (the
// 44100 Hz stereo ones need no conversion), then every stream added with
// SDL_MixAudioFormat at its volume. Both produce the same number of output
// frames per iteration. For reference, mix/sdl2_mix_only: the streams
// converted once beforehand, so that only SDL_MixAudioFormat runs. Also
// reported: the resampler's signal-to-noise ratio for a 1 kHz sine taken
// from 22050 Hz to 44100 Hz.
#include <SDL.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "bench/Harness.h"
#include "system/sound/Mixer.h"
#include "system/sound/VoiceMixing.h"

using namespace Orvane;

namespace {

using Orvane::System::Sound::Mixer;
using Orvane::System::Sound::PcmFormat;
using Orvane::System::Sound::SampleMemory;
using Orvane::System::Sound::Voice;

constexpr std::size_t kBlockFrames = 1024;  // output frames per iteration
constexpr std::size_t kSourceSeconds = 2;

struct Stream {
  PcmFormat format;
  std::vector<std::int16_t> samples;  // kSourceSeconds of noise-like tone
  int volume;                         // hundredths of a decibel
};

std::vector<Stream> MakeStreams(int count) {
  std::vector<Stream> streams;
  for (int i = 0; i < count; ++i) {
    Stream s;
    const bool mono = i % 2 == 0;
    s.format.channels = mono ? 1 : 2;
    s.format.bitsPerSample = 16;
    s.format.samplesPerSec = mono ? 22050 : 44100;
    s.format.blockAlign = static_cast<std::uint16_t>(2 * s.format.channels);
    const std::size_t n = kSourceSeconds * s.format.samplesPerSec * s.format.channels;
    s.samples.resize(n);
    for (std::size_t k = 0; k < n; ++k)
      s.samples[k] = static_cast<std::int16_t>(2000 * std::sin(0.01 * (i + 1) * static_cast<double>(k)));
    s.volume = -100 * (i % 7);
    streams.push_back(std::move(s));
  }
  return streams;
}

class OrvaneMix {
 public:
  explicit OrvaneMix(const std::vector<Stream>& streams) : voices_(streams.size()) {
    for (std::size_t i = 0; i < streams.size(); ++i) {
      const Stream& s = streams[i];
      Voice& v = voices_[i];
      const std::size_t bytes = s.samples.size() * 2;
      v.memory = std::make_shared<SampleMemory>(bytes, 0);
      std::memcpy(v.memory->Bytes(), s.samples.data(), bytes);
      v.format = s.format;
      v.frames = static_cast<std::uint32_t>(bytes / s.format.blockAlign);
      v.frequency = s.format.samplesPerSec;
      v.step = Orvane::System::Sound::StepFor(v.frequency, Mixer::kRate);
      v.volume = s.volume;
      Orvane::System::Sound::UpdateGains(v);
      v.playing = true;
      v.looping = true;
      mixer_.Add(&v);
    }
  }
  ~OrvaneMix() {
    for (Voice& v : voices_) mixer_.Remove(&v);
  }
  void Render(std::int16_t* out, std::size_t frames) { mixer_.Render(out, frames); }

 private:
  Mixer mixer_;
  std::vector<Voice> voices_;
};

// Streams converted by SDL (when they need it) as they are mixed, or all
// converted beforehand when `Preconverted`.
template <bool Preconverted>
class SdlMix {
 public:
  explicit SdlMix(const std::vector<Stream>& streams) {
    if (Preconverted) {
      converted_ = streams;
      for (Stream& s : converted_) Preconvert(s);
    }
    for (const Stream& s : Preconverted ? converted_ : streams) {
      Source src{&s, nullptr, 0, std::vector<std::int16_t>(2 * kBlockFrames)};
      if (s.format.samplesPerSec != Mixer::kRate || s.format.channels != 2)
        src.stream = SDL_NewAudioStream(AUDIO_S16SYS, static_cast<Uint8>(s.format.channels),
                                        static_cast<int>(s.format.samplesPerSec), AUDIO_S16SYS, 2,
                                        static_cast<int>(Mixer::kRate));
      src.volume = static_cast<int>(std::lround(SDL_MIX_MAXVOLUME * std::pow(10.0, s.volume / 2000.0)));
      sources_.push_back(std::move(src));
    }
  }
  SdlMix(const SdlMix&) = delete;
  SdlMix& operator=(const SdlMix&) = delete;
  ~SdlMix() {
    for (Source& s : sources_)
      if (s.stream) SDL_FreeAudioStream(s.stream);
  }
  void Render(std::int16_t* out, std::size_t frames) {
    std::memset(out, 0, frames * 4);
    const int bytes = static_cast<int>(frames * 4);
    for (Source& s : sources_) {
      const Stream& st = *s.stream_source;
      const std::size_t total = st.samples.size();
      if (s.stream) {
        // Feed source frames until the converter has a block ready.
        const std::size_t feed = (frames * st.format.samplesPerSec / Mixer::kRate + 16) * st.format.channels;
        while (SDL_AudioStreamAvailable(s.stream) < bytes) {
          const std::size_t n = std::min(feed, total - s.cursor);
          SDL_AudioStreamPut(s.stream, st.samples.data() + s.cursor, static_cast<int>(n * 2));
          s.cursor = (s.cursor + n) % total;
        }
        SDL_AudioStreamGet(s.stream, s.block.data(), bytes);
        SDL_MixAudioFormat(reinterpret_cast<Uint8*>(out), reinterpret_cast<const Uint8*>(s.block.data()),
                           AUDIO_S16SYS, static_cast<Uint32>(bytes), s.volume);
        continue;
      }
      // Already in the mix format: mixed straight from the samples, in at
      // most two runs where the loop wraps.
      for (std::size_t done = 0; done < 2 * frames;) {
        const std::size_t n = std::min(2 * frames - done, total - s.cursor);
        SDL_MixAudioFormat(reinterpret_cast<Uint8*>(out + done),
                           reinterpret_cast<const Uint8*>(st.samples.data() + s.cursor), AUDIO_S16SYS,
                           static_cast<Uint32>(n * 2), s.volume);
        s.cursor = (s.cursor + n) % total;
        done += n;
      }
    }
  }

 private:
  struct Source {
    const Stream* stream_source;
    SDL_AudioStream* stream;
    std::size_t cursor;
    std::vector<std::int16_t> block;
    int volume = SDL_MIX_MAXVOLUME;
  };
  // To the mix format, through an SDL_AudioStream.
  static void Preconvert(Stream& s) {
    if (s.format.samplesPerSec == Mixer::kRate && s.format.channels == 2) return;
    SDL_AudioStream* stream = SDL_NewAudioStream(AUDIO_S16SYS, static_cast<Uint8>(s.format.channels),
                                                 static_cast<int>(s.format.samplesPerSec), AUDIO_S16SYS, 2,
                                                 static_cast<int>(Mixer::kRate));
    SDL_AudioStreamPut(stream, s.samples.data(), static_cast<int>(s.samples.size() * 2));
    SDL_AudioStreamFlush(stream);
    std::vector<std::int16_t> out(static_cast<std::size_t>(SDL_AudioStreamAvailable(stream)) / 2);
    SDL_AudioStreamGet(stream, out.data(), static_cast<int>(out.size() * 2));
    SDL_FreeAudioStream(stream);
    s.samples = std::move(out);
    s.format = {2, 16, Mixer::kRate, 4};
  }

  std::vector<Stream> converted_;
  std::vector<Source> sources_;
};

double ResamplerSnr() {
  constexpr double kAmplitude = 16000;
  std::vector<Stream> streams(1);
  Stream& s = streams[0];
  s.format = {1, 16, 22050, 2};
  s.volume = 0;
  s.samples.resize(22050);
  for (std::size_t i = 0; i < s.samples.size(); ++i)
    s.samples[i] = static_cast<std::int16_t>(
        std::lround(kAmplitude * std::sin(2 * std::numbers::pi * 1000 * static_cast<double>(i) / 22050.0)));
  OrvaneMix mix(streams);
  std::vector<std::int16_t> out(2 * 44100);
  mix.Render(out.data(), 44100);
  double signal = 0, noise = 0;
  for (std::size_t j = 0; j < 44100; ++j) {
    const double ideal = kAmplitude * std::sin(2 * std::numbers::pi * 1000 * static_cast<double>(j) / 44100.0);
    signal += ideal * ideal;
    noise += (out[2 * j] - ideal) * (out[2 * j] - ideal);
  }
  return 10 * std::log10(signal / noise);
}

// Renders one block per run.
template <class Mix>
struct Renderer {
  explicit Renderer(int streams) : sources(MakeStreams(streams)), mix(sources), out(2 * kBlockFrames) {}
  void operator()() {
    mix.Render(out.data(), kBlockFrames);
    asm volatile("" : : "r"(out.data()) : "memory");
  }
  std::vector<Stream> sources;
  Mix mix;
  std::vector<std::int16_t> out;
};

}  // namespace

int main() {
  const double blockSeconds = double(kBlockFrames) / Mixer::kRate;
  for (const int n : {1, 8, 32}) {
    Renderer<OrvaneMix> ours(n);
    Renderer<SdlMix<false>> sdl(n);
    Renderer<SdlMix<true>> sdlMixOnly(n);
    const auto t = Bench::Interleave(
        {{"orvane", [&] { ours(); }}, {"sdl2", [&] { sdl(); }}, {"sdl2_mix_only", [&] { sdlMixOnly(); }}});
    Bench::PrintRates("mix." + std::to_string(n), t, blockSeconds, "x_realtime");
  }
  // The cost of one stream as the streams grow in number.
  const int counts[] = {32, 64, 128, 256};
  std::vector<std::unique_ptr<Renderer<OrvaneMix>>> mixes;
  std::vector<Bench::Contender> contenders;
  for (const int n : counts) {
    mixes.push_back(std::make_unique<Renderer<OrvaneMix>>(n));
    contenders.push_back({"streams" + std::to_string(n), [m = mixes.back().get()] { (*m)(); }});
  }
  const auto t = Bench::Interleave(contenders);
  std::vector<std::vector<double>> perStream(std::size(counts));
  for (std::size_t i = 0; i < std::size(counts); ++i) {
    for (double s : t[i].wall) perStream[i].push_back(s / counts[i] / double(kBlockFrames) * 1e9);
    Bench::PrintValue("mix.per_stream." + t[i].name, perStream[i], "ns/frame", "%.2f");
  }
  for (std::size_t i = 1; i < std::size(counts); ++i) {
    std::vector<double> growth;
    for (std::size_t r = 0; r < perStream[i].size(); ++r) growth.push_back(perStream[i][r] / perStream[0][r]);
    const std::string name = "mix.per_stream." + t[i].name + "_vs_streams32";
    Bench::PrintValue(name, growth, "x", "%.2f");
    if (counts[i] >= 128) Bench::Goal(name, Bench::Median(growth), 1.2, true);
  }
  std::printf("resample.snr_1k_22050_to_44100 %.1f dB\n", ResamplerSnr());
  return 0;
}
