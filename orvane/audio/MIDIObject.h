#pragma once
// Music from a MIDI file, played by the audio device's DirectMusic
// performance: from a start position, then round a loop section without
// end. Its volume is the music volume, shared by every MIDIObject of the
// device.
//
//   auto theme = std::make_shared<MIDIObject>(*audio, "theme.mid", TimeSpan::Zero,
//                                             TimeSpan::FromSeconds(8), TimeSpan::FromSeconds(40));
//   theme->Play();
#include <string>

#include "base/Export.h"
#include "host/TimeSpan.h"
#include "orvane/audio/AudioObject.h"
#include "base/ComPtr.h"

namespace Orvane {

struct IDirectMusicPerformance;
struct IDirectMusicSegment;
struct IDirectSoundBuffer;

class AudioDevice;

class ORVANE_API MIDIObject : public AudioObject {
 public:
  // Loads `filePath` (UTF-8; the loader gets at most its first 259 UTF-16
  // units) through `dev`'s loader. The positions are offsets into the
  // piece, converted to music time once, at 120 per minute (1536 a second),
  // whatever has played before; its own tempo changes then apply as it plays.
  MIDIObject(AudioDevice& dev, const std::string& filePath, TimeSpan startPos, TimeSpan loopStart,
             TimeSpan loopEnd);
  ~MIDIObject() override;

  // Starts the segment anew from its start point, as the primary segment.
  // Disposing the object (or dropping its last reference) stops it.
  void Play() override;
  void Stop() override;
  // The music volume (the device's music buffer).
  float GetVolume() override;
  void SetVolume(float value) override;

 protected:
  void DisposeImpl(bool disposing) override;

 private:
  void Load(AudioDevice& dev, const std::string& filePath, TimeSpan startPos, TimeSpan loopStart,
            TimeSpan loopEnd);

  ComPtr<IDirectMusicPerformance> dmPerformance_;
  ComPtr<IDirectMusicSegment> dmSegment_;
  ComPtr<IDirectSoundBuffer> dmSoundBuffer_;
};

}  // namespace Orvane
