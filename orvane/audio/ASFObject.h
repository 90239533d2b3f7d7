#pragma once
// Background music streamed from a compressed file (Windows Media audio in
// ASF, and whatever else the media reader decodes). A player thread decodes
// the file into a looping sound buffer a tenth of a second long, refilling
// one half while the other plays: first from `startPos`, then round the
// section that starts at `loopStart` and lasts `loopEnd`, without end.
//
//   auto music = std::make_shared<ASFObject>(*audio, "theme.wma", TimeSpan::Zero,
//                                            TimeSpan::FromSeconds(8), TimeSpan::FromSeconds(32));
//   music->Play();
//
// Dropping a playing object stops its thread and waits for it.
#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <thread>

#include "base/Export.h"
#include "host/TimeSpan.h"
#include "orvane/audio/AudioObject.h"
#include "base/ComPtr.h"

namespace Orvane {

struct IDirectSoundBuffer;
struct IWMSyncReader;

class AudioDevice;
class AutoResetEvent;

class ORVANE_API ASFObject : public AudioObject {
 public:
  // Opens `filePath` (UTF-8) and makes the stopped, silent buffer through
  // `dev`'s DirectSound object; `dev` is not used afterwards. `loopEnd` is
  // the length of every pass (0: to the end of the file), not an end time.
  // Raises the status exception of the first platform call that fails.
  ASFObject(const AudioDevice& dev, const std::string& filePath, TimeSpan startPos, TimeSpan loopStart,
            TimeSpan loopEnd);
  ~ASFObject() override;

  // Whether the media reader handles files with this name's extension.
  static bool CheckExtension(const std::string& filePath);

  // Starts the player thread, which goes on from where the reader stands; a
  // thread still running from an earlier Play is stopped first. A player
  // thread that ended by itself halted the buffer; if it ended in a failure,
  // this Play raises that failure instead of starting.
  void Play() override;
  // Ends the player thread, waits for it and halts the buffer where it is;
  // then raises the failure that ended the thread, if one did.
  void Stop() override;
  float GetVolume() override;
  void SetVolume(float value) override;

 protected:
  void DisposeImpl(bool disposing) override;

 private:
  struct HeldSample;
  // How a refill, or the whole play, ended.
  enum class Fill { Full, EndOfMusic, StopRequested };

  void Load(const AudioDevice& dev, const std::string& filePath, TimeSpan startPos);
  std::exception_ptr EndPlay() noexcept;
  void EndPlayerThread() noexcept;
  void PlayerThreadProc(const std::shared_ptr<AutoResetEvent>& stop) noexcept;
  Fill Stream(AutoResetEvent& stop);
  template <class Filler>
  Fill RefillHalf(std::uint32_t half, std::uint32_t halfBytes, Filler&& fill);
  static Fill FillSilence(std::uint8_t* region, std::uint32_t room);
  Fill FillRegion(std::uint8_t* region, std::uint32_t room, HeldSample& sample, AutoResetEvent& stop);

  ComPtr<IWMSyncReader> wmSyncReader_;
  ComPtr<IDirectSoundBuffer> soundBuffer_;
  std::thread playerThread_;
  std::shared_ptr<AutoResetEvent> endOfPlay_;
  // What ended the player thread, when a failure did; written by the thread,
  // read after the join.
  std::exception_ptr playerFailure_;
  std::int32_t soundBufferBytes_ = 0;
  TimeSpan loopStart_;
  TimeSpan loopEnd_;
};

}  // namespace Orvane
