/*
 * Turns queued playings into time-ordered synthesizer messages, one block per Render call. Render
 * repeatedly picks the playing with the smallest NextTime, converts that music time to a frame and
 * lets Step perform one action: stop, start, event, loop jump or end. Rendered frames give
 * reference time and the tempo clock maps that to music time, so time advances only in Render.
 * Public methods hold mutex_ while they touch this state, and the private helpers rely on it being
 * held. Messages made between blocks wait in pending_.
 */
#include "system/music/Sequencer.h"

#include <algorithm>
#include <array>
#include <limits>

namespace Orvane::System::Music {

namespace {

constexpr std::int64_t kNever = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kTicksPerSecond = 10'000'000;
// Steps one Render call may take; a pathological file (a loop one pulse long
// at an absurd tempo) continues in the next block instead of stalling.
constexpr int kStepBudget = 100'000;

constexpr std::uint8_t kControlChange = 0xB0;
constexpr std::uint8_t kNoteOff = 0x80;
constexpr std::uint8_t kNoteOn = 0x90;
constexpr std::uint8_t kProgramChange = 0xC0;
constexpr std::uint8_t kChannelPressure = 0xD0;
constexpr std::uint8_t kPitchBend = 0xE0;
constexpr std::uint8_t kSustainPedal = 64;
// Controllers 120 to 127 are channel-mode messages, not state to restore.
constexpr std::uint8_t kFirstModeMessage = 120;

// Index of the first event at or after `time`, or events.size() when there is none. The binary
// search needs the events sorted by time; among simultaneous events it lands on the first, so none
// is skipped.
std::size_t FirstEventAt(const MidiSequence& sequence, std::int32_t time) {
  auto it = std::lower_bound(sequence.events.begin(), sequence.events.end(), time,
                             [](const MidiEvent& e, std::int32_t t) { return e.time < t; });
  return static_cast<std::size_t>(it - sequence.events.begin());
}

// A given playback takes precedence over the segment; with both null everything matches.
bool Matches(const SegmentPlayback& p, const MidiSequence* segment, const SegmentPlayback* playback) {
  if (playback) return &p == playback;
  return !segment || p.sequence.get() == segment;
}

}  // namespace

void Sequencer::Connect(PortId port, std::uint32_t sampleRate) {
  std::lock_guard lock(mutex_);
  if (clock_ || sampleRate == 0) return;
  // Taken before frames_ and sampleRate_ change, because the current time is computed from both.
  // Folding the elapsed time into the origin keeps reference time continuous when the new port
  // runs at another rate.
  referenceOrigin_ = ReferenceNowLocked();
  frames_ = 0;
  sampleRate_ = sampleRate;
  clock_ = port;
}

void Sequencer::Disconnect(PortId port) {
  std::lock_guard lock(mutex_);
  // Assignments go even when the port is not the clock, so no block keeps pointing at a port that
  // has left.
  std::erase_if(blocks_, [&](const auto& entry) { return entry.second.port == port; });
  if (clock_ != port) return;
  referenceOrigin_ = ReferenceNowLocked();
  frames_ = 0;
  clock_ = nullptr;
  pending_.clear();
}

void Sequencer::AssignBlock(std::uint32_t block, PortId port, std::uint32_t group) {
  std::lock_guard lock(mutex_);
  blocks_[block] = {port, group};
}

std::shared_ptr<SegmentPlayback> Sequencer::Play(std::shared_ptr<const MidiSequence> sequence,
                                                 PlaybackSettings settings, bool secondary, StartTime start) {
  std::lock_guard lock(mutex_);
  std::int64_t now = tempo_.MusicAt(ReferenceNowLocked());
  std::int64_t at = start.reference ? tempo_.MusicAt(start.value) : start.value;
  // Zero is tested on the raw value, before any conversion, since it means "now" in either time
  // base. Times already past are also moved up to now.
  if (start.value == 0 || at < now) at = now;
  auto playback = std::make_shared<SegmentPlayback>(std::move(sequence), settings, secondary, at);
  playbacks_.push_back(playback);
  return playback;
}

// An immediate stop has no block to write to, so its note-offs go to pending_ at frame 0 and open
// the next rendered block. A later stop only records stopAt, which Render acts on when it gets
// there.
void Sequencer::Stop(const MidiSequence* segment, const SegmentPlayback* playback, std::int64_t at) {
  Playbacks finished;  // let go of after the lock
  {
    std::lock_guard lock(mutex_);
    bool now = at <= tempo_.MusicAt(ReferenceNowLocked());
    for (auto& p : playbacks_) {
      if (p->finished || !Matches(*p, segment, playback)) continue;
      if (now)
        Finish(*p, 0, pending_);
      else
        p->stopAt = at;
    }
    finished = TakeFinished();
  }
}

// The smallest possible time has always passed, so this takes the immediate path.
void Sequencer::StopAll() { Stop(nullptr, nullptr, std::numeric_limits<std::int64_t>::min()); }

bool Sequencer::IsPlaying(const MidiSequence* segment, const SegmentPlayback* playback) const {
  std::lock_guard lock(mutex_);
  return std::any_of(playbacks_.begin(), playbacks_.end(),
                     [&](const auto& p) { return !p->finished && Matches(*p, segment, playback); });
}

std::shared_ptr<SegmentPlayback> Sequencer::PrimaryAt(std::int64_t music) const {
  std::lock_guard lock(mutex_);
  std::shared_ptr<SegmentPlayback> found;
  // The latest start at or before `music` wins. On equal starts >= picks the one queued later,
  // which relies on playbacks_ staying in queue order.
  for (const auto& p : playbacks_)
    if (!p->finished && !p->secondary && p->startMusic <= music && (!found || p->startMusic >= found->startMusic))
      found = p;
  return found;
}

Sequencer::PlaybackInfo Sequencer::Describe(const SegmentPlayback& playback) const {
  // The render thread moves `started` and `cursor` under this lock, so they are read together
  // here.
  std::lock_guard lock(mutex_);
  return {playback.settings.repeats, playback.startMusic,
          playback.started ? playback.cursor : playback.settings.startPoint, playback.settings.startPoint};
}

std::int64_t Sequencer::ReferenceNow() const {
  std::lock_guard lock(mutex_);
  return ReferenceNowLocked();
}

std::int64_t Sequencer::MusicNow() const {
  std::lock_guard lock(mutex_);
  return tempo_.MusicAt(ReferenceNowLocked());
}

std::int64_t Sequencer::ReferenceToMusic(std::int64_t referenceTime) const {
  std::lock_guard lock(mutex_);
  return tempo_.MusicAt(referenceTime);
}

void Sequencer::Render(PortId port, std::uint32_t frames, SynthBlock& out) {
  out.Clear();
  // Declared before the lock guard, so it is destroyed after it: dropping a last reference then
  // never happens with the mutex held.
  Playbacks finished;  // let go of after the lock
  std::lock_guard lock(mutex_);
  if (!port || port != clock_) return;
  out.messages = std::move(pending_);
  pending_.clear();
  const std::int64_t blockStart = frames_;
  const std::int64_t blockEnd = frames_ + frames;
  // Each pass performs one action and then searches again, because a step can change the tempo,
  // finish other playings or move a loop, all of which alter the next times. The strict comparison
  // gives ties to the playing queued first.
  for (int budget = kStepBudget; budget > 0; --budget) {
    SegmentPlayback* earliest = nullptr;
    std::int64_t time = kNever;
    for (auto& p : playbacks_) {
      std::int64_t t = NextTime(*p);
      if (t < time) {
        time = t;
        earliest = p.get();
      }
    }
    if (!earliest) break;
    std::int64_t frame = FrameAt(time);
    if (frame >= blockEnd) break;
    // Anything overdue, such as work left when the budget ran out, is placed at the start of this
    // block, since offsets cannot be negative.
    Step(*earliest, time, static_cast<std::uint32_t>(std::max(frame, blockStart) - blockStart), out);
  }
  frames_ = blockEnd;
  finished = TakeFinished();
}

std::int64_t Sequencer::ReferenceNowLocked() const {
  // At 44100 frames a second, 22050 frames add 5,000,000 ticks, half a second.
  return referenceOrigin_ + frames_ * kTicksPerSecond / sampleRate_;
}

// Inverse of ReferenceNowLocked through the tempo map. A time too distant to compute becomes the
// lowest value or kNever, depending on its side of the origin, so Render treats it as overdue or
// as beyond the block.
std::int64_t Sequencer::FrameAt(std::int64_t music) const {
  std::int64_t reference = tempo_.ReferenceAt(music);
  std::int64_t fromOrigin, scaled;
  if (__builtin_sub_overflow(reference, referenceOrigin_, &fromOrigin) ||
      __builtin_mul_overflow(fromOrigin, std::int64_t{sampleRate_}, &scaled))
    return reference < referenceOrigin_ ? std::numeric_limits<std::int64_t>::min() : kNever;
  // Rounded up: the first frame at or after the time.
  std::int64_t frame = scaled / kTicksPerSecond;
  // With 44100 frames a second, 1000 ticks scale to 4.41 frames and give 5. Negative values need
  // no adjustment, because integer division already truncates them upward.
  if (scaled % kTicksPerSecond > 0) ++frame;
  return frame;
}

// Music time of the playing's next action. Events past the boundary are ignored in favour of the
// boundary itself, and a stop cuts in ahead of whatever comes later.
std::int64_t Sequencer::NextTime(const SegmentPlayback& p) const {
  if (p.finished) return kNever;
  if (!p.started) return std::min(p.startMusic, p.stopAt);
  const auto& events = p.sequence->events;
  std::int64_t segmentTime = p.Boundary();
  if (p.next < events.size() && events[p.next].time <= segmentTime) segmentTime = events[p.next].time;
  return std::min(p.offset + segmentTime, p.stopAt);
}

void Sequencer::Step(SegmentPlayback& p, std::int64_t time, std::uint32_t frame, SynthBlock& out) {
  // Checked first, so an event due exactly at the stop time is not played, and a playing stopped
  // at or before its start never begins.
  if (time >= p.stopAt) {
    Finish(p, frame, out.messages);
    return;
  }
  if (!p.started) {
    Start(p, frame, out);
    return;
  }
  const auto& events = p.sequence->events;
  const std::int32_t boundary = p.Boundary();
  // At a loop's end the jump comes first; at the segment's end its last
  // events still play.
  bool eventDue = p.next < events.size() && (events[p.next].time < boundary ||
                                             (events[p.next].time == boundary && !p.LoopsAhead()));
  if (eventDue) {
    const MidiEvent& event = events[p.next++];
    p.cursor = event.time;
    EmitEvent(p, event, frame, out);
    return;
  }
  if (p.LoopsAhead()) {
    Silence(p, frame, out.messages);
    // Moving the offset by the loop's length keeps music time unbroken. With a loop from 768 to
    // 3072 and offset 0, the offset becomes 2304, and segment time 768 falls on music time 3072,
    // just where the jump happened.
    p.offset += p.LoopEnd() - p.LoopStart();
    p.cursor = p.LoopStart();
    p.next = FirstEventAt(*p.sequence, p.cursor);
    if (p.repeatsLeft != SegmentPlayback::kInfinite) --p.repeatsLeft;
    // Must follow Silence, which releases the sustain pedal; the chase may press it again if it
    // was down at the loop start.
    Chase(p, p.cursor, p.offset + p.cursor, frame, out);
    return;
  }
  p.cursor = boundary;
  Finish(p, frame, out.messages);
}

void Sequencer::Start(SegmentPlayback& p, std::uint32_t frame, SynthBlock& out) {
  // A starting primary replaces the primaries already sounding. Those still waiting for their
  // start time are left queued.
  if (!p.secondary)
    for (auto& other : playbacks_)
      if (other.get() != &p && !other->secondary && other->started && !other->finished)
        Finish(*other, frame, out.messages);
  p.started = true;
  p.cursor = std::clamp(p.settings.startPoint, 0, p.settings.length);
  // Maps segment time to music time: starting at point 768 at music time 5000 gives offset 4232,
  // so an event at 1536 plays at 5768.
  p.offset = p.startMusic - p.cursor;
  p.next = FirstEventAt(*p.sequence, p.cursor);
  p.repeatsLeft = p.settings.repeats;
  Chase(p, p.cursor, p.startMusic, frame, out);
}

// Brings the channels to the state they would have at `target` had the
// segment played from its beginning: sysex, controllers, programs, pitch bend,
// pressure, and (for a primary segment) the tempo.
void Sequencer::Chase(SegmentPlayback& p, std::int32_t target, std::int64_t music, std::uint32_t frame,
                      SynthBlock& out) {
  // -1 marks a value that no event has set, so only state the segment really touched is sent.
  struct ChannelState {
    std::array<std::int16_t, kFirstModeMessage> controllers;
    std::int16_t program = -1;
    std::int16_t pressure = -1;
    std::int32_t bend = -1;
  };
  std::array<ChannelState, 16> channels;
  for (auto& c : channels) c.controllers.fill(-1);
  std::uint32_t tempo = 0;
  const auto& events = p.sequence->events;
  // Events exactly at `target` are excluded, because p.next already points at them and they play
  // normally. Notes are passed over, and only the last value of each setting survives.
  for (std::size_t i = 0; i < events.size() && events[i].time < target; ++i) {
    const MidiEvent& e = events[i];
    if (e.status == MidiEvent::kSysex) {
      EmitEvent(p, e, frame, out);
      continue;
    }
    if (e.status == MidiEvent::kTempo) {
      tempo = e.value;
      continue;
    }
    ChannelState& c = channels[e.Channel()];
    switch (e.Command()) {
      case kControlChange:
        if (e.data1 < kFirstModeMessage) c.controllers[e.data1] = e.data2;
        break;
      case kProgramChange: c.program = e.data1; break;
      case kChannelPressure: c.pressure = e.data1; break;
      // Joins two 7-bit halves, low part first: data 0x00 and 0x40 give 8192, and are split the
      // same way when sent.
      case kPitchBend: c.bend = e.data1 | (e.data2 << 7); break;
      default: break;
    }
  }
  for (std::uint8_t ch = 0; ch < 16; ++ch) {
    const ChannelState& c = channels[ch];
    auto status = [ch](std::uint8_t command) { return static_cast<std::uint8_t>(command | ch); };
    // Controllers go out before the program change, because a bank select only affects the program
    // change that follows it.
    for (std::uint8_t cc = 0; cc < kFirstModeMessage; ++cc)
      if (c.controllers[cc] >= 0) Emit(frame, status(kControlChange), cc, static_cast<std::uint8_t>(c.controllers[cc]), out.messages);
    if (c.program >= 0) Emit(frame, status(kProgramChange), static_cast<std::uint8_t>(c.program), 0, out.messages);
    if (c.bend >= 0)
      Emit(frame, status(kPitchBend), static_cast<std::uint8_t>(c.bend & 0x7F), static_cast<std::uint8_t>(c.bend >> 7),
           out.messages);
    if (c.pressure >= 0) Emit(frame, status(kChannelPressure), static_cast<std::uint8_t>(c.pressure), 0, out.messages);
  }
  if (tempo && !p.secondary) tempo_.ChangeTempo(music, tempo);
}

void Sequencer::Finish(SegmentPlayback& p, std::uint32_t frame, std::vector<SynthMessage>& out) {
  Silence(p, frame, out);
  p.finished = true;
}

// Ends every note the playing has sounding, and its sustain.
void Sequencer::Silence(SegmentPlayback& p, std::uint32_t frame, std::vector<SynthMessage>& out) {
  for (std::uint8_t ch = 0; ch < 16; ++ch) {
    auto& notes = p.notesOn[ch];
    if (notes.none()) continue;
    for (std::uint8_t key = 0; key < 128; ++key)
      if (notes.test(key)) Emit(frame, static_cast<std::uint8_t>(kNoteOff | ch), key, 0, out);
    Emit(frame, static_cast<std::uint8_t>(kControlChange | ch), kSustainPedal, 0, out);
    // Cleared even if Emit dropped the messages, so a later Silence does not release the same
    // notes again.
    notes.reset();
  }
}

// Segments play on PChannels 0 to 15, block 0; played only when that block
// is on the clock port.
const Sequencer::Assignment* Sequencer::SegmentChannels() const {
  auto it = blocks_.find(0);
  if (!clock_ || it == blocks_.end() || it->second.port != clock_) return nullptr;
  return &it->second;
}

void Sequencer::Emit(std::uint32_t frame, std::uint8_t status, std::uint8_t data1, std::uint8_t data2,
                     std::vector<SynthMessage>& out) const {
  const Assignment* channels = SegmentChannels();
  if (!channels) return;
  // Groups count from 1: group 2 with status 0x93 gives channel 19 and command 0x90.
  std::uint32_t channel = (channels->group - 1) * 16 + (status & 0x0F);
  out.push_back({frame, channel, static_cast<std::uint8_t>(status & 0xF0), data1, data2, 0, 0});
}

void Sequencer::EmitEvent(SegmentPlayback& p, const MidiEvent& event, std::uint32_t frame, SynthBlock& out) {
  if (event.status == MidiEvent::kTempo) {
    if (!p.secondary) tempo_.ChangeTempo(p.offset + event.time, event.value);
    return;
  }
  if (event.status == MidiEvent::kSysex) {
    if (!SegmentChannels()) return;
    const auto& body = p.sequence->sysex[event.value];
    // The offset is the buffer's size before the body is appended, so this must come before the
    // insert.
    SynthMessage message{frame, 0, MidiEvent::kSysex, 0, 0, static_cast<std::uint32_t>(out.sysex.size()),
                         static_cast<std::uint32_t>(body.size())};
    out.sysex.insert(out.sysex.end(), body.begin(), body.end());
    out.messages.push_back(message);
    return;
  }
  // Tracked whether or not the message reaches a port. A set bit is what Silence later turns into
  // a note-off; the file parser has already made zero-velocity note-ons into note-offs.
  auto& notes = p.notesOn[event.Channel()];
  if (event.Command() == kNoteOn) notes.set(event.data1);
  if (event.Command() == kNoteOff) notes.reset(event.data1);
  Emit(frame, event.status, event.data1, event.data2, out.messages);
}

Sequencer::Playbacks Sequencer::TakeFinished() {
  Playbacks finished;
  // Stable, because queue order decides ties in Render and PrimaryAt. The finished playings are
  // handed back so the caller can release them after unlocking.
  auto split = std::stable_partition(playbacks_.begin(), playbacks_.end(), [](const auto& p) { return !p->finished; });
  std::move(split, playbacks_.end(), std::back_inserter(finished));
  playbacks_.erase(split, playbacks_.end());
  return finished;
}

}  // namespace Orvane::System::Music
