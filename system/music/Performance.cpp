/*
 * Plays segments by handing their sequences and settings to one sequencer, which the added ports
 * and the segment states share. Init supplies the DirectMusic object and must precede playing,
 * stopping and port calls; AddPort then connects a port's synthesizer link, and block assignments
 * route PChannels to it. The list of started playings ties each one back to its COM segment, which
 * the sequencer does not know, and is pruned on later calls. Closing stops the music, disconnects
 * the links and returns to the state before Init.
 */
#include "system/music/Performance.h"

#include <algorithm>
#include <limits>

#include "system/music/DirectMusicDevice.h"
#include "system/music/Segment.h"
#include "system/music/SegmentState.h"

namespace Orvane::System::Music {

namespace {

// PChannel blocks a performance accepts: PChannels up to 2^16.
constexpr DWORD kMaxPChannelBlocks = 4096;

// The tempo of a performance before any segment sets one: 120 per minute.
constexpr TempoClock kBaseTempo{};

// Playing needs the sequence and settings, which the COM interface does not offer, so another
// implementation of it is refused with E_INVALIDARG.
Segment& OurSegment(IDirectMusicSegment* segment) {
  if (!segment) Com::Fail(E_POINTER);
  auto* ours = dynamic_cast<Segment*>(segment);
  if (!ours) Com::Fail(E_INVALIDARG);
  return *ours;
}

// Null passes through because Stop and IsPlaying take the state as optional. The result is
// borrowed and lives as long as the caller's state object does.
const SegmentPlayback* PlaybackOf(IDirectMusicSegmentState* state) {
  if (!state) return nullptr;
  auto* ours = dynamic_cast<SegmentState*>(state);
  if (!ours) Com::Fail(E_INVALIDARG);
  return ours->Playback();
}

}  // namespace

// The sequencer exists before Init and stays the same one through CloseDown and a second Init, so
// the clock and master volume can be used at any time.
Performance::Performance() : ComObject("Performance"), sequencer_(std::make_shared<Sequencer>()) {}

// The first argument has three forms: null makes a private DirectMusic object, a pointer to null
// makes one and hands it back, and a pointer to an object shares that one. Members are set only at
// the end, so a failed Init can be tried again.
HRESULT Performance::Init(IDirectMusic** directMusic, IDirectSound* directSound, HWND window) {
  return Entry("IDirectMusicPerformance::Init", [&] {
    if (initialized_) Com::Fail(DMUS_E_ALREADY_INITED);
    ComPtr<IDirectMusic> music;
    if (directMusic && *directMusic)
      music = ComPtr<IDirectMusic>::Share(*directMusic);
    else
      Com::Check(Com::CreateAndQuery<DirectMusicDevice>(IID_IDirectMusic, music.putVoid()));
    if (directSound) Com::Check(music->SetDirectSound(directSound, window));
    // Done after SetDirectSound has succeeded, so a failure leaves the caller's pointer null, and
    // before the move below empties music.
    if (directMusic && !*directMusic) *directMusic = ref(music.Get());
    directMusic_ = std::move(music);
    initialized_ = true;
    return S_OK;
  });
}

HRESULT Performance::PlaySegment(IDirectMusicSegment* segment, DWORD flags, LONGLONG startTime,
                                 IDirectMusicSegmentState** state) {
  return Entry("IDirectMusicPerformance::PlaySegment", [&] {
    if (state) *state = nullptr;
    RequireInit();
    Segment& ours = OurSegment(segment);
    ForgetFinished();
    // Settings are passed by value: changing the segment's repeats or loop points later does not
    // affect this playing.
    auto playback = sequencer_->Play(ours.Sequence(), ours.Settings(), (flags & DMUS_SEGF_SECONDARY) != 0,
                                     {startTime, (flags & DMUS_SEGF_REFTIME) != 0});
    // The playback is held weakly, so this list does not prolong it; the segment is held strongly
    // until ForgetFinished drops the entry.
    started_.push_back({playback, ComPtr<IDirectMusicSegment>::Share(segment)});
    if (state) *state = new SegmentState(ComPtr<IDirectMusicSegment>::Share(segment), sequencer_, playback);
    return S_OK;
  });
}

HRESULT Performance::Stop(IDirectMusicSegment* segment, IDirectMusicSegmentState* state, MUSIC_TIME at, DWORD) {
  return Entry("IDirectMusicPerformance::Stop", [&] {
    RequireInit();
    // A segment is identified by its sequence object, so the sequencer can match playings without
    // knowing COM segments. The flags have no effect.
    const MidiSequence* sequence = segment ? OurSegment(segment).Sequence().get() : nullptr;
    const SegmentPlayback* playback = PlaybackOf(state);
    // Music time 0 is "now", like any time already past.
    sequencer_->Stop(sequence, playback, at == 0 ? std::numeric_limits<std::int64_t>::min() : at);
    ForgetFinished();
    return S_OK;
  });
}

HRESULT Performance::GetSegmentState(IDirectMusicSegmentState** state, MUSIC_TIME at) {
  return Entry("IDirectMusicPerformance::GetSegmentState", [&] {
    if (!state) Com::Fail(E_POINTER);
    *state = nullptr;
    RequireInit();
    ForgetFinished();
    auto playback = sequencer_->PrimaryAt(at);
    // The null check matters: an expired entry also locks to null and would otherwise match when
    // no primary was found. A match gets a new state object on each call, so two pointers to the
    // same playing differ.
    auto it = std::find_if(started_.begin(), started_.end(),
                           [&](const Started& s) { return playback && s.playback.lock() == playback; });
    if (it == started_.end()) Com::Fail(DMUS_E_NOT_FOUND);
    *state = new SegmentState(it->segment, sequencer_, playback);
    return S_OK;
  });
}

HRESULT Performance::GetTime(REFERENCE_TIME* referenceNow, MUSIC_TIME* musicNow) {
  return Entry("IDirectMusicPerformance::GetTime", [&] {
    if (!referenceNow && !musicNow) Com::Fail(E_POINTER);
    // The clock is read once and both results derive from that reading, so the pair describes the
    // same instant.
    std::int64_t reference = sequencer_->ReferenceNow();
    if (referenceNow) *referenceNow = reference;
    if (musicNow) *musicNow = TempoClock::SaturateToMusicTime(sequencer_->ReferenceToMusic(reference));
    return S_OK;
  });
}

HRESULT Performance::AddPort(IDirectMusicPort* port) {
  return Entry("IDirectMusicPerformance::AddPort", [&] {
    RequireInit();
    if (!port) {
      AddDefaultPort();
      return S_OK;
    }
    // A port may be listed only once, since RemovePort erases a single entry.
    if (Find(port)) Com::Fail(E_INVALIDARG);
    Add(ComPtr<IDirectMusicPort>::Share(port));
    return S_OK;
  });
}

HRESULT Performance::RemovePort(IDirectMusicPort* port) {
  return Entry("IDirectMusicPerformance::RemovePort", [&] {
    RequireInit();
    if (!port) Com::Fail(E_POINTER);
    AddedPort* added = Find(port);
    if (!added) Com::Fail(E_INVALIDARG);
    // Disconnected before the erase, which gives up our reference and may destroy the port.
    if (added->link) added->link->Connect(nullptr);
    ports_.erase(ports_.begin() + (added - ports_.data()));
    return S_OK;
  });
}

HRESULT Performance::AssignPChannelBlock(DWORD block, IDirectMusicPort* port, DWORD group) {
  return Entry(
      "IDirectMusicPerformance::AssignPChannelBlock",
      [&] { return std::to_string(block) + ", " + std::to_string(group); },
      [&] {
        RequireInit();
        if (!port) Com::Fail(E_POINTER);
        if (!Find(port) || block >= kMaxPChannelBlocks) Com::Fail(E_INVALIDARG);
        DWORD groups = 0;
        Com::Check(port->GetNumChannelGroups(&groups));
        // Groups count from 1. On a port with 4 groups, 1 to 4 pass while 0 and 5 are refused.
        if (group == 0 || group > groups) Com::Fail(E_INVALIDARG);
        sequencer_->AssignBlock(block, port, group);
        return S_OK;
      });
}

HRESULT Performance::GetGlobalParam(REFGUID type, void* param, DWORD size) {
  return Entry("IDirectMusicPerformance::GetGlobalParam", [&] {
    if (!param) Com::Fail(E_POINTER);
    if (type != GUID_PerfMasterVolume || size != sizeof(LONG)) Com::Fail(E_INVALIDARG);
    *static_cast<LONG*>(param) = sequencer_->MasterVolume();
    return S_OK;
  });
}

HRESULT Performance::SetGlobalParam(REFGUID type, void* param, DWORD size) {
  return Entry("IDirectMusicPerformance::SetGlobalParam", [&] {
    if (!param) Com::Fail(E_POINTER);
    if (type != GUID_PerfMasterVolume || size != sizeof(LONG)) Com::Fail(E_INVALIDARG);
    // A volume out of range is moved to the nearest limit and the call still succeeds.
    sequencer_->SetMasterVolume(std::clamp(*static_cast<const LONG*>(param), DMUS_VOLUME_MIN, DMUS_VOLUME_MAX));
    return S_OK;
  });
}

HRESULT Performance::CloseDown() {
  return Entry("IDirectMusicPerformance::CloseDown", [&] {
    Close();
    return S_OK;
  });
}

HRESULT Performance::IsPlaying(IDirectMusicSegment* segment, IDirectMusicSegmentState* state) {
  return Entry("IDirectMusicPerformance::IsPlaying", [&] {
    if (!segment && !state) Com::Fail(E_POINTER);
    RequireInit();
    const MidiSequence* sequence = segment ? OurSegment(segment).Sequence().get() : nullptr;
    // S_FALSE is a success code too, so callers must compare with S_OK; SUCCEEDED is true either
    // way.
    return sequencer_->IsPlaying(sequence, PlaybackOf(state)) ? S_OK : S_FALSE;
  });
}

HRESULT Performance::ReferenceToMusicTime(REFERENCE_TIME referenceTime, MUSIC_TIME* musicTime) {
  return Entry(
      "IDirectMusicPerformance::ReferenceToMusicTime", [&] { return std::to_string(referenceTime); },
      [&] {
        // At the base tempo a quarter note is 500,000 microseconds, or 5,000,000 reference units
        // of 100 ns. One second, 10,000,000 units, is therefore two quarters: music time 1536.
        // Results too large for 32 bits are saturated.
        if (!musicTime) Com::Fail(E_POINTER);
        *musicTime = TempoClock::SaturateToMusicTime(kBaseTempo.MusicAt(referenceTime));
        return S_OK;
      });
}

HRESULT Performance::MusicToReferenceTime(MUSIC_TIME musicTime, REFERENCE_TIME* referenceTime) {
  return Entry("IDirectMusicPerformance::MusicToReferenceTime", [&] {
    // Needs no saturation: the largest 32-bit music time is about 2.8 million quarters, or 1.4e13
    // reference units, well within 64 bits.
    if (!referenceTime) Com::Fail(E_POINTER);
    *referenceTime = kBaseTempo.ReferenceAt(musicTime);
    return S_OK;
  });
}

std::shared_ptr<Sequencer> Performance::ActiveSequencer() { return initialized_ ? sequencer_ : nullptr; }

HRESULT Performance::DownloadInstruments() {
  if (!initialized_) return DMUS_E_NOT_INIT;
  // This start value is what a performance without any synthesizer link returns; the first linked
  // port overwrites it.
  HRESULT result = DMUS_S_PARTIALDOWNLOAD;
  bool partial = false;
  for (auto& p : ports_) {
    if (!p.link) continue;
    result = p.link->DownloadInstruments();
    if (FAILED(result)) return result;
    // Remembered separately because the next port overwrites result: a partial download followed
    // by S_OK must still report partial. A failure ends the loop, so later ports are not asked.
    partial = partial || result == DMUS_S_PARTIALDOWNLOAD;
  }
  return partial ? DMUS_S_PARTIALDOWNLOAD : result;
}

HRESULT Performance::QueryOther(REFIID riid, void** ppv) {
  if (riid != IID_IDirectMusicPerformance) return E_NOINTERFACE;
  *ppv = static_cast<IDirectMusicPerformance*>(static_cast<IDirectMusicPerformance2*>(this));
  AddRef();
  return S_OK;
}

void Performance::RequireInit() const {
  if (!initialized_) Com::Fail(DMUS_E_NOT_INIT);
}

// Compares interface pointers, not COM identity. The result points into ports_ and is invalid once
// a port is added or removed.
Performance::AddedPort* Performance::Find(IDirectMusicPort* port) {
  auto it = std::find_if(ports_.begin(), ports_.end(), [&](const AddedPort& p) { return p.port.Get() == port; });
  return it == ports_.end() ? nullptr : &*it;
}

void Performance::Add(ComPtr<IDirectMusicPort> port) {
  AddedPort added{std::move(port), {}};
  added.port.As(added.link);
  // Stored before connecting, so if the vector cannot grow, no port is left connected without an
  // entry to disconnect it by.
  ports_.push_back(added);
  if (added.link) added.link->Connect(sequencer_);
}

// A null port asks for the default port, active, with PChannels 0 to 15 on
// its channel group 1.
void Performance::AddDefaultPort() {
  DMUS_PORTPARAMS params{};
  params.dwSize = sizeof params;
  ComPtr<IDirectMusicPort> port;
  Com::Check(directMusic_->CreatePort(GUID_NULL, &params, port.put(), nullptr));
  // Activated before it is added, so a failure here leaves the port list and the block assignments
  // untouched.
  Com::Check(port->Activate(TRUE));
  Add(port);
  sequencer_->AssignBlock(0, port.Get(), 1);
}

void Performance::ForgetFinished() {
  // A playback can outlive its music while a segment state holds it, so an expired pointer is not
  // the only sign of the end; the sequencer is asked as well. Erasing an entry releases its
  // segment.
  std::erase_if(started_, [&](const Started& s) {
    auto playback = s.playback.lock();
    return !playback || !sequencer_->IsPlaying(nullptr, playback.get());
  });
}

void Performance::Close() noexcept {
  // Playings are stopped while the links are still connected. The links are then cut explicitly,
  // because the application may hold its own references to the ports and keep them alive. Without
  // a prior Init the lists are empty, so this can run at any time, even twice.
  sequencer_->StopAll();
  for (auto& p : ports_)
    if (p.link) p.link->Connect(nullptr);
  ports_.clear();
  started_.clear();
  directMusic_.Reset();
  initialized_ = false;
}

void Performance::ReleaseResources() noexcept { Close(); }

}  // namespace Orvane::System::Music
