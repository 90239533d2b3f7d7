/*
 * Ties a playing to its segment and sequencer, so that its repeats, start and position can be
 * asked for and the performance can find it again.
 */
#pragma once
// The handle PlaySegment gives out for one playing of a segment.
#include <memory>

#include "orvane/audio/platform/DirectMusic.h"
#include "base/ComPtr.h"
#include "system/com/ObjectBase.h"
#include "system/music/Sequencer.h"

namespace Orvane::System::Music {

class SegmentState final : public Com::ComObject<IDirectMusicSegmentState> {
 public:
  SegmentState(ComPtr<IDirectMusicSegment> segment, std::shared_ptr<Sequencer> sequencer,
               std::shared_ptr<SegmentPlayback> playback);

  HRESULT GetRepeats(DWORD* pdwRepeats) override;
  HRESULT GetSegment(IDirectMusicSegment** ppSegment) override;
  HRESULT GetStartTime(MUSIC_TIME* pmtStart) override;
  HRESULT GetSeek(MUSIC_TIME* pmtSeek) override;
  HRESULT GetStartPoint(MUSIC_TIME* pmtStart) override;

  // Borrowed, for the performance to identify the playing in Stop and IsPlaying; its fields belong
  // under the sequencer's lock.
  const SegmentPlayback* Playback() const noexcept { return playback_.get(); }

 private:
  void ReleaseResources() noexcept override;

  ComPtr<IDirectMusicSegment> segment_;
  // Shared, so the handle still works after the performance is gone.
  std::shared_ptr<Sequencer> sequencer_;
  std::shared_ptr<SegmentPlayback> playback_;
};

}  // namespace Orvane::System::Music
