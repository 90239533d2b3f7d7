/*
 * Opens an output device by looking its name up in a table of factory functions. A factory that
 * cannot deliver returns null, which lets the default choice try SDL first and move on to a device
 * without a sound card. A device named explicitly gets no such second try: its null goes straight
 * to the caller.
 */
#include "system/sound/OutputDevices.h"

#include <stdexcept>
#include <string_view>

#include "system/sound/ManualOutput.h"
#include "system/sound/Mixer.h"
#include "system/sound/RealTimeOutput.h"
#include "system/sound/SdlOutput.h"
#include "system/sound/WavWriter.h"

namespace Orvane::System::Sound {

namespace {

using Factory = std::unique_ptr<OutputDevice> (*)(const std::shared_ptr<Mixer>&, const OutputChoice&);

std::unique_ptr<OutputDevice> OpenSdl(const std::shared_ptr<Mixer>& mixer, const OutputChoice&) {
  return SdlOutput::Open(mixer);
}
std::unique_ptr<OutputDevice> OpenNull(const std::shared_ptr<Mixer>& mixer, const OutputChoice&) {
  return std::make_unique<RealTimeOutput>(mixer);
}
std::unique_ptr<OutputDevice> OpenCapture(const std::shared_ptr<Mixer>& mixer, const OutputChoice& choice) {
  std::unique_ptr<WavWriter> wav;
  // A path that cannot be created fails the whole open, even when a recording was also given,
  // rather than dropping the file capture unnoticed.
  if (!choice.wavPath.empty()) {
    try {
      wav = std::make_unique<WavWriter>(choice.wavPath, 2, Mixer::kRate);
    } catch (const std::runtime_error&) {
      return nullptr;
    }
  }
  auto recording = choice.recording;
  // RealTimeOutput counts as a capture only if it has a recording or a WAV writer. With neither,
  // it would call itself "null" and skip time after a stall, so a recording is made here.
  if (!recording && !wav) recording = std::make_shared<Recording>();
  return std::make_unique<RealTimeOutput>(mixer, std::move(recording), std::move(wav));
}
std::unique_ptr<OutputDevice> OpenManual(const std::shared_ptr<Mixer>& mixer, const OutputChoice& choice) {
  if (!choice.clock) return nullptr;
  // Attach throws std::logic_error when the clock already drives a device; that becomes the same
  // null as a missing clock.
  try {
    return std::make_unique<ManualOutput>(mixer, choice.clock);
  } catch (const std::logic_error&) {
    return nullptr;
  }
}

struct Entry {
  std::string_view name;
  Factory open;
};
constexpr Entry kDevices[] = {
    {"sdl", &OpenSdl},
    {"null", &OpenNull},
    {"capture", &OpenCapture},
    {"manual", &OpenManual},
};

std::unique_ptr<OutputDevice> OpenNamed(std::string_view name, const std::shared_ptr<Mixer>& mixer,
                                        const OutputChoice& choice) {
  for (const Entry& entry : kDevices)
    if (entry.name == name) return entry.open(mixer, choice);
  return nullptr;
}

}  // namespace

std::unique_ptr<OutputDevice> OutputDevices::Open(const std::shared_ptr<Mixer>& mixer, const OutputChoice& choice) {
  if (!choice.device.empty() && choice.device != "default") return OpenNamed(choice.device, mixer, choice);
  if (auto sdl = OpenNamed("sdl", mixer, choice)) return sdl;
  // Reached only when SDL gave no device. A wavPath of "mix.wav" then leads to a capture into that
  // file, and an empty one to the null device.
  return OpenNamed(choice.wavPath.empty() ? "null" : "capture", mixer, choice);
}

}  // namespace Orvane::System::Sound
