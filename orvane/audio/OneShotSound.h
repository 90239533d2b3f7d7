#pragma once
// A sound effect. The whole WAV file is loaded at construction into one
// DirectSound buffer, and `multiplex` - 1 duplicates share its samples; each
// Play starts the next buffer in turn, once, so that up to `multiplex` plays
// of the effect sound at the same time.
//
//   auto hit = std::make_shared<OneShotSound>(*device, "hit.wav", 4);
//   hit->Play();
#include <cstdint>
#include <string>
#include <vector>

#include "base/Export.h"
#include "orvane/audio/AudioObject.h"
#include "base/ComPtr.h"

namespace Orvane {

struct IDirectSoundBuffer;

class AudioDevice;

class ORVANE_API OneShotSound : public AudioObject {
 public:
  // The most plays of one effect that can sound at once.
  static constexpr std::int32_t MaxMultiplex = 256;  // NOLINT(readability-identifier-naming): published

  // Loads `filePath` (UTF-8), a RIFF WAVE file, through `dev`'s DirectSound
  // object; `dev` is not used afterwards. `multiplex`, the number of
  // buffers, must be 1 to MaxMultiplex (ArgumentOutOfRangeException before
  // the file is opened); a disposed `dev` raises ObjectDisposedException,
  // also before the file is opened. A file that cannot be opened raises
  // FileNotFoundException; one that is not a WAVE file with a format chunk
  // and a complete data chunk after it raises IOException. PCM in the
  // extensible format record loads as plain PCM; a data chunk shorter than
  // DirectSound's smallest buffer is followed by silence.
  OneShotSound(const AudioDevice& dev, const std::string& filePath, std::int32_t multiplex);
  ~OneShotSound() override;

  // Starts the next buffer, once, from where it stands. A buffer still
  // playing goes on; one stopped part-way resumes.
  void Play() override;
  // Stops every buffer where it is.
  void Stop() override;
  // The volume of the first buffer.
  float GetVolume() override;
  // Sets the volume of every buffer.
  void SetVolume(float value) override;

 protected:
  void DisposeImpl(bool disposing) override;

 private:
  void Load(const AudioDevice& dev, const std::string& filePath);

  std::int32_t index_ = 0;
  std::vector<ComPtr<IDirectSoundBuffer>> soundBuffers_;
};

}  // namespace Orvane
