/*
 * Plays a MIDI file as an endlessly looping DirectMusic segment. Construction runs Load, which
 * takes hold of the device's performance and music buffer, converts the three positions, has the
 * loader make the segment and then prepares it for that performance. Play and Stop go through the
 * performance and volume through the buffer, after a check that the object is not disposed.
 * DisposeImpl stops and unloads the segment before letting go of the performance.
 */
#include "orvane/audio/MIDIObject.h"

#include <algorithm>

#include "base/text/Transcode.h"
#include "orvane/audio/AudioDevice.h"
#include "orvane/audio/DirectSoundVolume.h"
#include "orvane/audio/WidePath.h"
#include "base/lifetime/Exceptions.h"
#include "orvane/audio/platform/DirectMusic.h"
#include "orvane/audio/platform/DirectSound.h"

namespace Orvane {

namespace {

constexpr DWORD kObjectDescSize = 848;
constexpr DWORD kAllTrackGroups = 0xFFFFFFFF;

}  // namespace

MIDIObject::MIDIObject(AudioDevice& dev, const std::string& filePath, TimeSpan startPos, TimeSpan loopStart,
                       TimeSpan loopEnd) {
  Guarded([&] { Load(dev, filePath, startPos, loopStart, loopEnd); });
}

MIDIObject::~MIDIObject() { EndOfLife(); }

void MIDIObject::Load(AudioDevice& dev, const std::string& filePath, TimeSpan startPos, TimeSpan loopStart,
                      TimeSpan loopEnd) {
  // A disposed device has nothing left to play on.
  IDirectMusicLoader* loader = dev.GetDirectMusicLoader();
  if (!dev.GetDirectMusicPerformance() || !dev.GetDirectMusicSoundBuffer() || !loader)
    throw ObjectDisposedException();
  // Kept as a member because disposal needs this same performance to stop and unload the segment.
  dmPerformance_ = ComPtr<IDirectMusicPerformance>::Share(dev.GetDirectMusicPerformance());
  dmSoundBuffer_ = ComPtr<IDirectSoundBuffer>::Share(dev.GetDirectMusicSoundBuffer());

  MUSIC_TIME start = 0;
  MUSIC_TIME loopFrom = 0;
  MUSIC_TIME loopTo = 0;
  // Ticks are passed as 100 ns reference time: 8 s is 80,000,000 ticks, or 12288 in music time at
  // 1536 a second.
  ThrowExceptionForHR(dmPerformance_->ReferenceToMusicTime(startPos.Ticks(), &start));
  ThrowExceptionForHR(dmPerformance_->ReferenceToMusicTime(loopStart.Ticks(), &loopFrom));
  ThrowExceptionForHR(dmPerformance_->ReferenceToMusicTime(loopEnd.Ticks(), &loopTo));

  DMUS_OBJECTDESC desc{};
  desc.dwSize = kObjectDescSize;
  desc.guidClass = CLSID_DirectMusicSegment;
  desc.dwValidData = DMUS_OBJ_CLASS | DMUS_OBJ_FILENAME;
  // The temporary UTF-16 copy lives until the end of this function.
  std::optional<std::u16string> path = WidePath(filePath);
  if (!path) throw ArgumentException("Illegal characters in path.", "filePath");
  // At most 259 units and the terminator, never half a surrogate pair.
  const std::size_t units = Text::WholeCharacterLength(*path, DMUS_MAX_FILENAME - 1);
  std::copy_n(path->begin(), units, desc.wszFileName);
  desc.wszFileName[units] = u'\0';

  ComPtr<IDirectMusicSegment2> segment;
  ThrowExceptionForHR(loader->GetObject(&desc, IID_IDirectMusicSegment2, segment.putVoid()));
  // Stored before the steps below, so that a DisposeImpl after one of them fails finds the segment
  // to unload.
  dmSegment_ = std::move(segment);

  // The MIDI mark has to precede the download, which sends the segment's instruments to the
  // performance's ports.
  ThrowExceptionForHR(dmSegment_->SetParam(GUID_StandardMIDIFile, kAllTrackGroups, 0, 0, nullptr));
  ThrowExceptionForHR(dmSegment_->SetParam(GUID_Download, kAllTrackGroups, 0, 0, dmPerformance_.Get()));
  ThrowExceptionForHR(dmSegment_->SetParam(GUID_StandardMIDIFile, kAllTrackGroups, 0, 0, nullptr));
  ThrowExceptionForHR(dmSegment_->SetStartPoint(start));
  // Zero for both loop positions gives (0, 0), which loops the whole segment.
  ThrowExceptionForHR(dmSegment_->SetLoopPoints(loopFrom, loopTo));
  ThrowExceptionForHR(dmSegment_->SetRepeats(DMUS_SEG_REPEAT_INFINITE));
}

void MIDIObject::Play() {
  ThrowIfDisposed();
  ThrowExceptionForHR(dmPerformance_->PlaySegment(dmSegment_.Get(), 0, 0, nullptr));
}

void MIDIObject::Stop() {
  ThrowIfDisposed();
  // Play keeps no segment state, so this names the segment and ends every playing of it.
  ThrowExceptionForHR(dmPerformance_->Stop(dmSegment_.Get(), nullptr, 0, 0));
}

float MIDIObject::GetVolume() {
  ThrowIfDisposed();
  return GetDirectSoundBufferVolume(dmSoundBuffer_.Get());
}

void MIDIObject::SetVolume(float value) {
  ThrowIfDisposed();
  SetDirectSoundBufferVolume(dmSoundBuffer_.Get(), value);
}

// Copes with a partly loaded object, whose pointers may be empty. Results of the calls are ignored
// so that the releases and the base class's cleanup still run.
void MIDIObject::DisposeImpl(bool disposing) {
  if (dmSegment_) {
    // A segment left playing would loop on with nothing left to stop it.
    if (dmPerformance_) dmPerformance_->Stop(dmSegment_.Get(), nullptr, 0, 0);
    dmSegment_->SetParam(GUID_Unload, kAllTrackGroups, 0, 0, dmPerformance_.Get());
    dmSegment_.Reset();
  }
  dmSoundBuffer_.Reset();
  dmPerformance_.Reset();
  AudioObject::DisposeImpl(disposing);
}

}  // namespace Orvane
