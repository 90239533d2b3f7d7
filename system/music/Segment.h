#pragma once
// A segment made by the loader from a MIDI file: the parsed sequence, shared
// with whatever plays it, and the settings for the next playing (start
// point, loop points, repeats).
#include <memory>

#include "orvane/audio/platform/DirectMusic.h"
#include "system/com/ObjectBase.h"
#include "system/music/MidiSequence.h"
#include "system/music/SegmentPlayback.h"

namespace Orvane::System::Music {

class Segment final : public Com::ComObject<IDirectMusicSegment2, IDirectMusicObject> {
 public:
  Segment(std::shared_ptr<const MidiSequence> sequence, const DMUS_OBJECTDESC& descriptor);

  HRESULT GetLength(MUSIC_TIME* pmtLength) override;
  HRESULT SetRepeats(DWORD dwRepeats) override;
  HRESULT GetRepeats(DWORD* pdwRepeats) override;
  HRESULT SetParam(REFGUID rguidType, DWORD dwGroupBits, DWORD dwIndex, MUSIC_TIME mtTime, void* pParam) override;
  HRESULT SetStartPoint(MUSIC_TIME mtStart) override;
  HRESULT GetStartPoint(MUSIC_TIME* pmtStart) override;
  HRESULT SetLoopPoints(MUSIC_TIME mtStart, MUSIC_TIME mtEnd) override;
  HRESULT GetLoopPoints(MUSIC_TIME* pmtStart, MUSIC_TIME* pmtEnd) override;

  HRESULT GetDescriptor(DMUS_OBJECTDESC* pDesc) override;

  const std::shared_ptr<const MidiSequence>& Sequence() const noexcept { return sequence_; }
  PlaybackSettings Settings() const noexcept { return settings_; }

 protected:
  HRESULT QueryOther(REFIID riid, void** ppv) override;

 private:
  const std::shared_ptr<const MidiSequence> sequence_;
  const DMUS_OBJECTDESC descriptor_;
  PlaybackSettings settings_;
};

}  // namespace Orvane::System::Music
