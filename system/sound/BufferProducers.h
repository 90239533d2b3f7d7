#pragma once
// The threads that fill sound buffers ahead of the play cursor on their own
// (the synthesizer's streamer). A real-time output leaves them to keep
// ahead by themselves; a manual clock, which moves time in jumps, first has
// them catch up, so that what it mixes is the same on every run.
namespace Orvane::System::Sound {

class BufferProducers {
 public:
  // `catchUp` waits until every producer of its kind has filled its buffer
  // up to the play cursor and beyond. Registering twice is harmless.
  using CatchUp = void (*)();
  static void Register(CatchUp catchUp);
  static void CatchUpAll();
};

}  // namespace Orvane::System::Sound
