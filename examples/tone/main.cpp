// Plays a 440 Hz tone for one second through DirectSound on the default
// sound device. Without a sound device, or with --wav PATH, what it played
// is written to a WAV file instead (tone.wav by default).
//
//   example_tone [--wav PATH]
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <numbers>
#include <string>
#include <thread>

#include "orvane/audio/platform/DirectSound.h"
#include "orvane/platform/ComPtr.h"
#include "system/sound/OutputSettings.h"

namespace {

constexpr DWORD kRate = 44100;
constexpr double kFrequency = 440.0;
constexpr double kAmplitude = 12000.0;
constexpr double kFadeSeconds = 0.005;  // no click at either end

bool Succeeded(HRESULT hr, const char* what) {
  if (SUCCEEDED(hr)) return true;
  std::fprintf(stderr, "%s failed: 0x%08X\n", what, static_cast<unsigned>(hr));
  return false;
}

void FillTone(std::int16_t* samples, DWORD count) {
  const double fade = kFadeSeconds * kRate;
  for (DWORD i = 0; i < count; ++i) {
    const double envelope = std::min({1.0, i / fade, (count - 1 - i) / fade});
    samples[i] = static_cast<std::int16_t>(
        std::lround(kAmplitude * envelope * std::sin(2 * std::numbers::pi * kFrequency * i / kRate)));
  }
}

int Play() {
  ComPtr<IDirectSound> ds;
  if (!Succeeded(CoCreateInstance(CLSID_DirectSound, nullptr, CLSCTX_INPROC, IID_IDirectSound, ds.putVoid()),
                 "CoCreateInstance") ||
      !Succeeded(ds->Initialize(nullptr), "IDirectSound::Initialize") ||
      !Succeeded(ds->SetCooperativeLevel(nullptr, DSSCL_PRIORITY), "IDirectSound::SetCooperativeLevel"))
    return 1;

  DSBUFFERDESC primaryDesc{36, DSBCAPS_PRIMARYBUFFER | DSBCAPS_CTRLVOLUME, 0, 0, nullptr, GUID_NULL};
  ComPtr<IDirectSoundBuffer> primary;
  WAVEFORMATEX mixFormat{WAVE_FORMAT_PCM, 2, kRate, kRate * 4, 4, 16, 0};
  if (!Succeeded(ds->CreateSoundBuffer(&primaryDesc, primary.put(), nullptr), "primary buffer") ||
      !Succeeded(primary->SetFormat(&mixFormat), "IDirectSoundBuffer::SetFormat"))
    return 1;

  WAVEFORMATEX toneFormat{WAVE_FORMAT_PCM, 1, kRate, kRate * 2, 2, 16, 0};
  DSBUFFERDESC toneDesc{36, DSBCAPS_CTRLVOLUME | DSBCAPS_GETCURRENTPOSITION2, kRate * 2, 0, &toneFormat, GUID_NULL};
  ComPtr<IDirectSoundBuffer> tone;
  if (!Succeeded(ds->CreateSoundBuffer(&toneDesc, tone.put(), nullptr), "tone buffer")) return 1;
  void* samples = nullptr;
  DWORD bytes = 0;
  if (!Succeeded(tone->Lock(0, 0, &samples, &bytes, nullptr, nullptr, DSBLOCK_ENTIREBUFFER), "Lock")) return 1;
  FillTone(static_cast<std::int16_t*>(samples), bytes / 2);
  if (!Succeeded(tone->Unlock(samples, bytes, nullptr, 0), "Unlock")) return 1;

  if (!Succeeded(tone->Play(0, 0, 0), "Play")) return 1;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  DWORD status = DSBSTATUS_PLAYING;
  while ((status & DSBSTATUS_PLAYING) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (!Succeeded(tone->GetStatus(&status), "GetStatus")) return 1;
  }
  if (status & DSBSTATUS_PLAYING) {
    std::fprintf(stderr, "the tone did not finish\n");
    return 1;
  }
  // Let the sound card play out what it has already been given.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  using Orvane::System::Sound::OutputChoice;
  using Orvane::System::Sound::OutputSettings;
  std::string wavPath;
  if (argc == 3 && std::strcmp(argv[1], "--wav") == 0) {
    wavPath = argv[2];
    OutputSettings::Choose(OutputChoice::Capture(nullptr, wavPath));
  } else if (argc == 1) {
    wavPath = "tone.wav";
    OutputChoice choice;  // the sound card, else a capture into the file
    choice.wavPath = wavPath;
    OutputSettings::Choose(choice);
  } else {
    std::fprintf(stderr, "usage: %s [--wav PATH]\n", argv[0]);
    return 2;
  }
  const int result = Play();
  if (result == 0) {
    const std::string device = OutputSettings::LastOpened();
    if (device == "capture")
      std::printf("played 1 s of %.0f Hz into %s\n", kFrequency, wavPath.c_str());
    else
      std::printf("played 1 s of %.0f Hz on the sound device (%s)\n", kFrequency, device.c_str());
  }
  return result;
}
