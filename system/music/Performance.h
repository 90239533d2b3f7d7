#pragma once
// The performance (CLSID_DirectMusicPerformance): plays segments on the
// ports added to it, through its Sequencer. Answers IDirectMusicPerformance
// and IDirectMusicPerformance2, which have the same methods here. Used by
// one thread at a time; only the sequencer is shared with the render thread.
//
// ReferenceToMusicTime and MusicToReferenceTime convert the positions a
// player hands in (a segment's start and loop points, offsets into the
// segment) at the base tempo, 120 per minute: zero is a segment's start and
// a position converts the same whatever has played and wherever the tempo
// of the music now playing stands. GetTime and start times in reference
// time follow the tempo the segments set.
#include <memory>
#include <vector>

#include "orvane/audio/platform/DirectMusic.h"
#include "base/ComPtr.h"
#include "system/com/ObjectBase.h"
#include "system/music/Sequencer.h"
#include "system/music/SynthesizerLink.h"

namespace Orvane::System::Music {

class Performance final : public Com::ComObject<IDirectMusicPerformance2> {
 public:
  Performance();

  HRESULT Init(IDirectMusic** ppDirectMusic, IDirectSound* pDirectSound, HWND hWnd) override;
  HRESULT PlaySegment(IDirectMusicSegment* pSegment, DWORD dwFlags, LONGLONG i64StartTime,
                      IDirectMusicSegmentState** ppSegmentState) override;
  HRESULT Stop(IDirectMusicSegment* pSegment, IDirectMusicSegmentState* pSegmentState, MUSIC_TIME mtTime,
               DWORD dwFlags) override;
  HRESULT GetSegmentState(IDirectMusicSegmentState** ppSegmentState, MUSIC_TIME mtTime) override;
  HRESULT GetTime(REFERENCE_TIME* prtNow, MUSIC_TIME* pmtNow) override;
  HRESULT AddPort(IDirectMusicPort* pPort) override;
  HRESULT RemovePort(IDirectMusicPort* pPort) override;
  HRESULT AssignPChannelBlock(DWORD dwBlockNum, IDirectMusicPort* pPort, DWORD dwGroup) override;
  HRESULT GetGlobalParam(REFGUID rguidType, void* pParam, DWORD dwSize) override;
  HRESULT SetGlobalParam(REFGUID rguidType, void* pParam, DWORD dwSize) override;
  HRESULT CloseDown() override;
  HRESULT IsPlaying(IDirectMusicSegment* pSegment, IDirectMusicSegmentState* pSegState) override;
  HRESULT ReferenceToMusicTime(REFERENCE_TIME rtTime, MUSIC_TIME* pmtTime) override;
  HRESULT MusicToReferenceTime(MUSIC_TIME mtTime, REFERENCE_TIME* prtTime) override;

  // Null before Init and after CloseDown.
  std::shared_ptr<Sequencer> ActiveSequencer();
  // A segment's download: every synthesizer port added makes its
  // instruments ready. S_OK, DMUS_S_PARTIALDOWNLOAD when some port (or
  // every port) has none, or the first failure.
  HRESULT DownloadInstruments();

 protected:
  HRESULT QueryOther(REFIID riid, void** ppv) override;

 private:
  struct AddedPort {
    ComPtr<IDirectMusicPort> port;
    ComPtr<ISynthesizerLink> link;  // null: a port we do not render on
  };
  // A segment started here, kept while it plays.
  struct Started {
    std::weak_ptr<SegmentPlayback> playback;
    ComPtr<IDirectMusicSegment> segment;
  };

  void RequireInit() const;
  AddedPort* Find(IDirectMusicPort* port);
  void Add(ComPtr<IDirectMusicPort> port);
  void AddDefaultPort();
  void ForgetFinished();
  void Close() noexcept;
  void ReleaseResources() noexcept override;

  bool initialized_ = false;
  ComPtr<IDirectMusic> directMusic_;
  std::vector<AddedPort> ports_;
  std::vector<Started> started_;
  const std::shared_ptr<Sequencer> sequencer_;
};

}  // namespace Orvane::System::Music
