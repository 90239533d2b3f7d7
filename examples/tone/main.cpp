// Plays a 440 Hz tone for one second, a sound loaded from a WAV file the
// example writes, on the default sound device. Without a sound device, or with --wav PATH, what it played
// is written to a WAV file instead (tone.wav by default).
//
//   example_tone [--wav PATH]
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <numbers>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "host/AudioOutput.h"
#include "host/Form.h"
#include "orvane/audio/AudioDevice.h"
#include "orvane/audio/OneShotSound.h"

using namespace Orvane;

namespace {

constexpr std::uint32_t kRate = 44100;
constexpr double kFrequency = 440.0;
constexpr double kAmplitude = 12000.0;
constexpr double kFadeSeconds = 0.005;  // no click at either end

std::vector<std::int16_t> Tone(std::uint32_t count) {
  std::vector<std::int16_t> samples(count);
  const double fade = kFadeSeconds * kRate;
  for (std::uint32_t i = 0; i < count; ++i) {
    const double envelope = std::min({1.0, i / fade, (count - 1 - i) / fade});
    samples[i] = static_cast<std::int16_t>(
        std::lround(kAmplitude * envelope * std::sin(2 * std::numbers::pi * kFrequency * i / kRate)));
  }
  return samples;
}

void PutLittleEndian(std::ofstream& out, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.put(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// One second of the tone as a mono 16-bit WAV file, for the sound to load.
void WriteToneFile(const std::filesystem::path& path) {
  const std::vector<std::int16_t> samples = Tone(kRate);
  const auto dataBytes = static_cast<std::uint32_t>(samples.size() * 2);
  std::ofstream out(path, std::ios::binary);
  out.write("RIFF", 4);
  PutLittleEndian(out, 36 + dataBytes, 4);
  out.write("WAVEfmt ", 8);
  PutLittleEndian(out, 16, 4);
  PutLittleEndian(out, 1, 2);  // PCM
  PutLittleEndian(out, 1, 2);  // mono
  PutLittleEndian(out, kRate, 4);
  PutLittleEndian(out, kRate * 2, 4);
  PutLittleEndian(out, 2, 2);
  PutLittleEndian(out, 16, 2);
  out.write("data", 4);
  PutLittleEndian(out, dataBytes, 4);
  for (std::int16_t s : samples) PutLittleEndian(out, static_cast<std::uint16_t>(s), 2);
}

int Play() {
  const std::filesystem::path tone =
      std::filesystem::temp_directory_path() / ("orvane-tone-" + std::to_string(getpid()) + ".wav");
  WriteToneFile(tone);
  try {
    Form form("Orvane tone", Size{160, 120});
    auto audio = std::make_shared<AudioDevice>(form);
    auto sound = std::make_shared<OneShotSound>(*audio, tone.string(), 1);
    sound->Play();
    // The tone lasts a second; the device's output plays out what it has.
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    sound->Dispose();
    audio->Dispose();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "playing the tone failed: %s\n", e.what());
    std::filesystem::remove(tone);
    return 1;
  }
  std::filesystem::remove(tone);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::string wavPath;
  try {
    if (argc == 3 && std::strcmp(argv[1], "--wav") == 0) {
      wavPath = argv[2];
      AudioOutput::CaptureToWav(wavPath);
    } else if (argc == 1) {
      wavPath = "tone.wav";
      AudioOutput::UseSoundDevice(wavPath);  // the sound card, else a capture into the file
    } else {
      std::fprintf(stderr, "usage: %s [--wav PATH]\n", argv[0]);
      return 2;
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  const int result = Play();
  if (result == 0) {
    const std::string device = AudioOutput::OpenedDevice();
    if (device == "capture")
      std::printf("played 1 s of %.0f Hz into %s\n", kFrequency, wavPath.c_str());
    else
      std::printf("played 1 s of %.0f Hz on the sound device (%s)\n", kFrequency, device.c_str());
  }
  return result;
}
