/*
 * Answers questions about one playing by asking the sequencer to describe it at each call, so the
 * playback is not read directly here. The shared playback pointer keeps the record available after
 * the music has ended.
 */
#include "system/music/SegmentState.h"

namespace Orvane::System::Music {

SegmentState::SegmentState(ComPtr<IDirectMusicSegment> segment, std::shared_ptr<Sequencer> sequencer,
                           std::shared_ptr<SegmentPlayback> playback)
    : ComObject("SegmentState"),
      segment_(std::move(segment)),
      sequencer_(std::move(sequencer)),
      playback_(std::move(playback)) {}

HRESULT SegmentState::GetRepeats(DWORD* repeats) {
  return Entry("IDirectMusicSegmentState::GetRepeats", [&] {
    if (!repeats) Com::Fail(E_POINTER);
    *repeats = sequencer_->Describe(*playback_).repeats;
    return S_OK;
  });
}

HRESULT SegmentState::GetSegment(IDirectMusicSegment** segment) {
  return Entry("IDirectMusicSegmentState::GetSegment", [&] {
    if (!segment) Com::Fail(E_POINTER);
    *segment = ref(segment_.Get());
    return S_OK;
  });
}

HRESULT SegmentState::GetStartTime(MUSIC_TIME* start) {
  return Entry("IDirectMusicSegmentState::GetStartTime", [&] {
    if (!start) Com::Fail(E_POINTER);
    *start = TempoClock::SaturateToMusicTime(sequencer_->Describe(*playback_).startMusic);
    return S_OK;
  });
}

HRESULT SegmentState::GetSeek(MUSIC_TIME* seek) {
  return Entry("IDirectMusicSegmentState::GetSeek", [&] {
    if (!seek) Com::Fail(E_POINTER);
    *seek = sequencer_->Describe(*playback_).seek;
    return S_OK;
  });
}

HRESULT SegmentState::GetStartPoint(MUSIC_TIME* start) {
  return Entry("IDirectMusicSegmentState::GetStartPoint", [&] {
    if (!start) Com::Fail(E_POINTER);
    *start = sequencer_->Describe(*playback_).startPoint;
    return S_OK;
  });
}

// Only the segment is given up here; the sequencer and playback stay until the object itself is
// destroyed, so calls that use them still find valid pointers.
void SegmentState::ReleaseResources() noexcept { segment_.Reset(); }

}  // namespace Orvane::System::Music
