#pragma once
// The performance's engine: it keeps the time, plays segments (start point,
// loop points, repeats, tempo changes) and turns their events into
// synthesizer messages, block by block, for the port that drives it.
//
// The clock is the rendering port: the first port connected that renders
// asks for its blocks, and the frames it renders are the time. Until a port
// renders, time stands still. Messages on PChannels that are assigned to
// another port or to none are not played.
//
// Thread-safe: the host calls in from its thread, the port's render thread
// calls Render.
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "system/music/SegmentPlayback.h"
#include "system/music/SynthBlock.h"
#include "system/music/TempoClock.h"

namespace Orvane::System::Music {

class Sequencer {
 public:
  using PortId = const void*;
  static constexpr std::uint32_t kDefaultSampleRate = 44100;

  struct StartTime {
    std::int64_t value = 0;  // 0: now
    bool reference = false;  // value is reference time rather than music time
  };

  struct PlaybackInfo {
    std::uint32_t repeats = 0;
    std::int64_t startMusic = 0;
    std::int32_t seek = 0;
    std::int32_t startPoint = 0;
  };

  // Ports.
  void Connect(PortId port, std::uint32_t sampleRate);
  void Disconnect(PortId port);
  void AssignBlock(std::uint32_t block, PortId port, std::uint32_t group);

  // Playing.
  std::shared_ptr<SegmentPlayback> Play(std::shared_ptr<const MidiSequence> sequence, PlaybackSettings settings,
                                        bool secondary, StartTime start);
  // Stops the playings of `segment`, or `playback`, or (both null) all, at
  // music time `at` (now when it has passed).
  void Stop(const MidiSequence* segment, const SegmentPlayback* playback, std::int64_t at);
  void StopAll();
  bool IsPlaying(const MidiSequence* segment, const SegmentPlayback* playback) const;
  std::shared_ptr<SegmentPlayback> PrimaryAt(std::int64_t music) const;
  PlaybackInfo Describe(const SegmentPlayback& playback) const;

  // Time.
  std::int64_t ReferenceNow() const;
  std::int64_t MusicNow() const;
  std::int64_t ReferenceToMusic(std::int64_t referenceTime) const;

  // Hundredths of a decibel, applied by the port to what it renders.
  void SetMasterVolume(std::int32_t volume) noexcept { masterVolume_.store(volume, std::memory_order_relaxed); }
  std::int32_t MasterVolume() const noexcept { return masterVolume_.load(std::memory_order_relaxed); }

  // The next `frames` frames of messages for `port`, which advances the time
  // if it is the clock; any other port gets none.
  void Render(PortId port, std::uint32_t frames, SynthBlock& out);

 private:
  struct Assignment {
    PortId port = nullptr;
    std::uint32_t group = 1;
  };
  using Playbacks = std::vector<std::shared_ptr<SegmentPlayback>>;

  std::int64_t ReferenceNowLocked() const;
  std::int64_t FrameAt(std::int64_t music) const;
  std::int64_t NextTime(const SegmentPlayback& playback) const;
  void Step(SegmentPlayback& playback, std::int64_t time, std::uint32_t frame, SynthBlock& out);
  void Start(SegmentPlayback& playback, std::uint32_t frame, SynthBlock& out);
  void Chase(SegmentPlayback& playback, std::int32_t target, std::int64_t music, std::uint32_t frame,
             SynthBlock& out);
  void Finish(SegmentPlayback& playback, std::uint32_t frame, std::vector<SynthMessage>& out);
  void Silence(SegmentPlayback& playback, std::uint32_t frame, std::vector<SynthMessage>& out);
  const Assignment* SegmentChannels() const;
  void Emit(std::uint32_t frame, std::uint8_t status, std::uint8_t data1, std::uint8_t data2,
            std::vector<SynthMessage>& out) const;
  void EmitEvent(SegmentPlayback& playback, const MidiEvent& event, std::uint32_t frame, SynthBlock& out);
  Playbacks TakeFinished();

  mutable std::mutex mutex_;
  PortId clock_ = nullptr;
  std::map<std::uint32_t, Assignment> blocks_;
  std::uint32_t sampleRate_ = kDefaultSampleRate;
  std::int64_t referenceOrigin_ = 0;  // reference time at frame 0
  std::int64_t frames_ = 0;           // frames the clock port has rendered
  TempoClock tempo_;
  Playbacks playbacks_;
  std::vector<SynthMessage> pending_;  // played at the start of the next block
  std::atomic<std::int32_t> masterVolume_{0};
};

}  // namespace Orvane::System::Music
