#pragma once
// The synchronous media reader: one file's first audio stream, decoded on
// the caller's thread, handed out as 16-bit PCM samples in a time range.
// Output 0 is that stream; its stream number is 1. Each GetNextSample does
// a bounded amount of decoding: when that gives no sound yet (frames before a
// range's start, data that decodes to nothing), the sample is empty, and the
// caller asks again. Calls may come from several threads; they are served one
// at a time.
#include <cstdint>
#include <memory>
#include <mutex>

#include "orvane/audio/platform/WMSyncReader.h"
#include "system/com/ObjectBase.h"
#include "system/media/AudioDecoder.h"

namespace Orvane::System::Media {

class SyncReader final : public Com::ComObject<IWMSyncReader> {
 public:
  SyncReader();

  HRESULT Open(const WCHAR* pwszFilename) override;
  HRESULT Close() override;
  HRESULT SetRange(QWORD cnsStartTime, LONGLONG cnsDuration) override;
  HRESULT GetNextSample(WORD wStreamNum, INSSBuffer** ppSample, QWORD* pcnsSampleTime, QWORD* pcnsDuration,
                        DWORD* pdwFlags, DWORD* pdwOutputNum, WORD* pwStreamNum) override;
  HRESULT GetOutputCount(DWORD* pcOutputs) override;
  HRESULT GetOutputProps(DWORD dwOutputNum, IWMOutputMediaProps** ppOutput) override;
  HRESULT SetOutputProps(DWORD dwOutputNum, IWMOutputMediaProps* pOutput) override;
  HRESULT GetOutputNumberForStream(WORD wStreamNum, DWORD* pdwOutputNum) override;
  HRESULT GetStreamNumberForOutput(DWORD dwOutputNum, WORD* pwStreamNum) override;

 protected:
  void ReleaseResources() noexcept override;

 private:
  AudioDecoder& Decoder();
  // Frames of the current output rate, rounded up: the first frame at or
  // after `ticks`.
  std::int64_t FrameAt(std::uint64_t ticks) const;
  std::uint64_t TicksAt(std::int64_t frame) const;
  void Position(std::uint64_t startTicks);

  std::mutex mutex_;
  std::unique_ptr<AudioDecoder> decoder_;
  // The range: from startTicks_, up to endTicks_ (exclusive) unless open-ended.
  std::uint64_t startTicks_ = 0;
  std::uint64_t endTicks_ = 0;
  bool openEnded_ = true;
  std::int64_t next_ = 0;  // the next frame to hand out
  std::int64_t end_ = 0;   // the first frame past the range
  bool exhausted_ = false;
};

}  // namespace Orvane::System::Media
