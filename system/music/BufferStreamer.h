#pragma once
// Keeps a looping DirectSound buffer filled a little ahead of its play
// cursor from a render thread, through the buffer's public interface only
// (GetCurrentPosition, Lock, Unlock). What has been played is cleared
// behind the cursor, so a stalled renderer plays silence rather than old
// music. Assumes 16-bit stereo frames.
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

#include "orvane/audio/platform/DirectSound.h"
#include "base/ComPtr.h"

namespace Orvane::System::Music {

class BufferStreamer {
 public:
  // Fills `frames` frames of interleaved 16-bit stereo. Runs on the render thread.
  using Producer = std::function<void(std::int16_t* out, std::uint32_t frames)>;

  // How far ahead of the play cursor the buffer is kept filled.
  static constexpr std::uint32_t kLeadMilliseconds = 100;

  // Clears the buffer, starts it playing looped and starts the thread.
  // Throws Com::StatusError when the buffer refuses.
  BufferStreamer(ComPtr<IDirectSoundBuffer> buffer, std::uint32_t bufferBytes, std::uint32_t sampleRate,
                 Producer producer);
  // Stops the thread and the buffer.
  ~BufferStreamer();
  BufferStreamer(const BufferStreamer&) = delete;
  BufferStreamer& operator=(const BufferStreamer&) = delete;

  // Waits until every running streamer has completed two more fill passes,
  // so that what it produces is in its buffer before the play cursor gets
  // there. A manual clock calls it before each mix.
  static void WaitForAll();

 private:
  void Run();
  // Whether WaitForAll waits for more passes of this streamer.
  bool Wanted();
  void Fill();
  void Write(std::uint32_t offset, std::uint32_t bytes, bool render);

  ComPtr<IDirectSoundBuffer> buffer_;
  const std::uint32_t bufferBytes_;
  const std::uint32_t leadBytes_;
  Producer producer_;

  // Render thread only.
  std::uint32_t writeOffset_ = 0;
  std::uint32_t lastPlay_ = 0;
  std::uint64_t played_ = 0;
  std::uint64_t written_ = 0;

  std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace Orvane::System::Music
