/*
 * Hands out a file's audio as timed samples, translating between the callers' ticks of 100
 * nanoseconds and the decoder's frames at the current output rate. Open creates the decoder, and
 * the calls that need one fail before that and after Close. SetRange and SetOutputProps go through
 * Position, which sets the cursor next_ and the bound end_; GetNextSample moves the cursor on and
 * sets exhausted_ when the data or the range runs out. mutex_ guards this state, and Decoder,
 * FrameAt, TicksAt and Position expect their caller to hold it.
 */
#include "system/media/SyncReader.h"

#include <limits>

#include "system/media/OutputMediaProps.h"
#include "system/media/SampleBuffer.h"
#include "base/text/FileName.h"

namespace Orvane::System::Media {

namespace {

constexpr std::uint64_t kTicksPerSecond = 10'000'000;
// Starts beyond this many frames (days of audio) lie past any file's end.
constexpr std::int64_t kFrameLimit = std::int64_t{1} << 50;

}  // namespace

SyncReader::SyncReader() : ComObject("SyncReader") {}

void SyncReader::ReleaseResources() noexcept {
  std::lock_guard lock(mutex_);
  decoder_.reset();
}

AudioDecoder& SyncReader::Decoder() {
  if (!decoder_) Com::Fail(NS_E_INVALID_REQUEST);
  return *decoder_;
}

std::int64_t SyncReader::FrameAt(std::uint64_t ticks) const {
  // Split so that no product leaves 64 bits: rates are at most a few hundred thousand.
  const auto rate = static_cast<std::uint64_t>(decoder_->Output().rate);
  // At 44100 Hz, 15000000 ticks (1.5 seconds) give frame 66150, and one tick more gives 66151,
  // because the part below a second is rounded up.
  const std::uint64_t seconds = ticks / kTicksPerSecond;
  const std::uint64_t rest = ticks % kTicksPerSecond;
  const std::uint64_t frames = seconds * rate + (rest * rate + kTicksPerSecond - 1) / kTicksPerSecond;
  return frames >= static_cast<std::uint64_t>(kFrameLimit) ? kFrameLimit : static_cast<std::int64_t>(frames);
}

// Rounds down, where FrameAt rounds up. The loss is under one tick, which is less than a frame, so
// FrameAt(TicksAt(frame)) gives the same frame back: at 44100 Hz, frame 1 becomes tick 226 and
// then frame 1 again.
std::uint64_t SyncReader::TicksAt(std::int64_t frame) const {
  const auto rate = static_cast<std::uint64_t>(decoder_->Output().rate);
  const auto frames = static_cast<std::uint64_t>(frame);
  return frames / rate * kTicksPerSecond + frames % rate * kTicksPerSecond / rate;
}

void SyncReader::Position(std::uint64_t startTicks) {
  // Both ends are computed afresh from ticks, since frame numbers mean nothing once the rate has
  // changed. A start at the frame limit counts as the end of the data, and the decoder is not
  // asked to seek there.
  next_ = FrameAt(startTicks);
  end_ = openEnded_ ? std::numeric_limits<std::int64_t>::max() : FrameAt(endTicks_);
  exhausted_ = next_ >= kFrameLimit;
  if (!exhausted_) decoder_->SeekTo(next_);
}

HRESULT SyncReader::Open(const WCHAR* pwszFilename) {
  return Entry("IWMSyncReader::Open", [&] {
    if (!pwszFilename) return E_POINTER;
    std::lock_guard lock(mutex_);
    if (decoder_) return NS_E_INVALID_REQUEST;
    std::optional<std::string> path = Text::Utf8FileName(pwszFilename);
    if (!path) return NS_E_FILE_NOT_FOUND;
    // If the constructor throws, decoder_ stays empty and Open can be tried again. endTicks_ needs
    // no reset, as it is not read while openEnded_ is set.
    decoder_ = std::make_unique<AudioDecoder>(*path);
    startTicks_ = 0;
    openEnded_ = true;
    next_ = 0;
    end_ = std::numeric_limits<std::int64_t>::max();
    exhausted_ = false;
    return S_OK;
  });
}

HRESULT SyncReader::Close() {
  return Entry("IWMSyncReader::Close", [&] {
    std::lock_guard lock(mutex_);
    if (!decoder_) return NS_E_INVALID_REQUEST;
    decoder_.reset();
    return S_OK;
  });
}

HRESULT SyncReader::SetRange(QWORD cnsStartTime, LONGLONG cnsDuration) {
  return Entry("IWMSyncReader::SetRange", [&] {
    std::lock_guard lock(mutex_);
    Decoder();
    if (cnsDuration < 0) return E_INVALIDARG;
    startTicks_ = cnsStartTime;
    // A duration of zero means up to the end of the stream, not an empty range.
    openEnded_ = cnsDuration == 0;
    const auto duration = static_cast<QWORD>(cnsDuration);
    // A sum that would wrap around is held at the largest value, so a huge duration cannot put the
    // end before the start.
    endTicks_ = cnsStartTime > std::numeric_limits<QWORD>::max() - duration ? std::numeric_limits<QWORD>::max()
                                                                             : cnsStartTime + duration;
    Position(startTicks_);
    return S_OK;
  });
}

HRESULT SyncReader::GetNextSample(WORD wStreamNum, INSSBuffer** ppSample, QWORD* pcnsSampleTime,
                                  QWORD* pcnsDuration, DWORD* pdwFlags, DWORD* pdwOutputNum, WORD* pwStreamNum) {
  return Entry("IWMSyncReader::GetNextSample", [&] {
    if (!ppSample) return E_POINTER;
    *ppSample = nullptr;
    std::lock_guard lock(mutex_);
    AudioDecoder& decoder = Decoder();
    // Stream 0 is accepted as well as 1, and both read the one stream.
    if (wStreamNum > 1) return E_INVALIDARG;
    if (exhausted_ || next_ >= end_) return NS_E_NO_MORE_SAMPLES;
    PcmBlock block;
    // The block may start later than next_, where the stream has a gap, so its own first frame is
    // tested against the end of the range.
    if (!decoder.Next(block) || block.firstFrame >= end_) {
      exhausted_ = true;
      return NS_E_NO_MORE_SAMPLES;
    }
    if (block.bytes.empty()) {
      // The decoder worked without output yet: an empty sample hands control back.
      *ppSample = new SampleBuffer({});
      // next_ does not move, so the empty sample carries the time at which reading will go on.
      if (pcnsSampleTime) *pcnsSampleTime = TicksAt(next_);
      if (pcnsDuration) *pcnsDuration = 0;
      if (pdwFlags) *pdwFlags = 0;
      if (pdwOutputNum) *pdwOutputNum = 0;
      if (pwStreamNum) *pwStreamNum = 1;
      return S_OK;
    }
    const auto bytesPerFrame = static_cast<std::size_t>(decoder.Output().BytesPerFrame());
    auto frames = static_cast<std::int64_t>(block.bytes.size() / bytesPerFrame);
    // Cuts the block at the range's end: with end_ at 10000, a block of 8192 frames from frame
    // 8192 keeps 1808, and next_ then equals end_, which ends the reading at the next call.
    frames = std::min(frames, end_ - block.firstFrame);
    block.bytes.resize(static_cast<std::size_t>(frames) * bytesPerFrame);
    next_ = block.firstFrame + frames;

    const QWORD time = TicksAt(block.firstFrame);
    // The difference of two rounded times, not a rounded length, so that each sample ends where a
    // directly following one starts. At 44100 Hz, blocks of 8192 frames from frame 0 last 1857596,
    // 1857596 and 1857597 ticks.
    const QWORD duration = TicksAt(next_) - time;
    *ppSample = new SampleBuffer(std::move(block.bytes));
    if (pcnsSampleTime) *pcnsSampleTime = time;
    if (pcnsDuration) *pcnsDuration = duration;
    if (pdwFlags) *pdwFlags = WM_SF_CLEANPOINT;
    if (pdwOutputNum) *pdwOutputNum = 0;
    if (pwStreamNum) *pwStreamNum = 1;
    return S_OK;
  });
}

HRESULT SyncReader::GetOutputCount(DWORD* pcOutputs) {
  return Entry("IWMSyncReader::GetOutputCount", [&] {
    if (!pcOutputs) return E_POINTER;
    std::lock_guard lock(mutex_);
    Decoder();
    *pcOutputs = 1;
    return S_OK;
  });
}

// The new object gets a copy of the format, so changing it has no effect on reading until it comes
// back through SetOutputProps.
HRESULT SyncReader::GetOutputProps(DWORD dwOutputNum, IWMOutputMediaProps** ppOutput) {
  return Entry("IWMSyncReader::GetOutputProps", [&] {
    if (!ppOutput) return E_POINTER;
    *ppOutput = nullptr;
    std::lock_guard lock(mutex_);
    AudioDecoder& decoder = Decoder();
    if (dwOutputNum != 0) return E_INVALIDARG;
    *ppOutput = new OutputMediaProps(decoder.Output());
    return S_OK;
  });
}

HRESULT SyncReader::SetOutputProps(DWORD dwOutputNum, IWMOutputMediaProps* pOutput) {
  return Entry("IWMSyncReader::SetOutputProps", [&] {
    if (!pOutput) return E_POINTER;
    std::lock_guard lock(mutex_);
    AudioDecoder& decoder = Decoder();
    if (dwOutputNum != 0) return E_INVALIDARG;
    std::optional<PcmOutput> format = OutputMediaProps::DeliverableFormat(pOutput);
    if (!format) return NS_E_INVALID_OUTPUT_FORMAT;
    // Reading goes on from the same time, counted in frames of the new rate.
    const QWORD resume = TicksAt(next_);
    // The resume time has to be taken before this call, because TicksAt uses the decoder's current
    // rate. Frame 44100 at 44100 Hz is 10000000 ticks, which Position turns into frame 48000 at
    // 48000 Hz.
    decoder.SetOutput(*format);
    // Once the data has run out, a new format does not start the reading again; SetRange does.
    if (!exhausted_) Position(resume);
    return S_OK;
  });
}

// Decoder() is called here only for its check that a file is open. Unlike GetNextSample, this
// refuses stream 0.
HRESULT SyncReader::GetOutputNumberForStream(WORD wStreamNum, DWORD* pdwOutputNum) {
  return Entry("IWMSyncReader::GetOutputNumberForStream", [&] {
    if (!pdwOutputNum) return E_POINTER;
    std::lock_guard lock(mutex_);
    Decoder();
    if (wStreamNum != 1) return E_INVALIDARG;
    *pdwOutputNum = 0;
    return S_OK;
  });
}

HRESULT SyncReader::GetStreamNumberForOutput(DWORD dwOutputNum, WORD* pwStreamNum) {
  return Entry("IWMSyncReader::GetStreamNumberForOutput", [&] {
    if (!pwStreamNum) return E_POINTER;
    std::lock_guard lock(mutex_);
    Decoder();
    if (dwOutputNum != 0) return E_INVALIDARG;
    *pwStreamNum = 1;
    return S_OK;
  });
}

}  // namespace Orvane::System::Media
