#include "orvane/audio/ASFObject.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

#include "orvane/audio/AudioDevice.h"
#include "orvane/audio/AutoResetEvent.h"
#include "orvane/audio/DirectSoundVolume.h"
#include "orvane/audio/ResourceExhaustion.h"
#include "orvane/audio/WidePath.h"
#include "base/lifetime/Exceptions.h"
#include "orvane/audio/platform/DirectSound.h"
#include "orvane/audio/platform/WMSyncReader.h"

namespace Orvane {

namespace {

constexpr std::chrono::milliseconds kPollInterval{10};
constexpr WORD kStreamNumber = 1;

}  // namespace

// The decoded sample being copied, and how much of it is copied already.
struct ASFObject::HeldSample {
  ComPtr<INSSBuffer> buffer;
  BYTE* data = nullptr;
  DWORD length = 0;
  DWORD offset = 0;
};

ASFObject::ASFObject(const AudioDevice& dev, const std::string& filePath, TimeSpan startPos, TimeSpan loopStart,
                     TimeSpan loopEnd) {
  this->loopStart_ = loopStart;
  this->loopEnd_ = loopEnd;
  Guarded([&] { MapResourceExhaustion([&] { Load(dev, filePath, startPos); }); });
}

ASFObject::~ASFObject() {
  EndPlayerThread();
  EndOfLife();
}

void ASFObject::Load(const AudioDevice& dev, const std::string& filePath, TimeSpan startPos) {
  // A disposed device has nothing to make the buffer with; that is said
  // before the file is looked at.
  IDirectSound* directSound = dev.GetDirectSound();
  if (!directSound) throw ObjectDisposedException();
  ThrowExceptionForHR(WMCreateSyncReader(nullptr, 0, wmSyncReader_.put()));
  std::optional<std::u16string> path = WidePath(filePath);
  if (!path) throw ArgumentException("Illegal characters in path.", "filePath");
  ThrowExceptionForHR(wmSyncReader_->Open(path->c_str()));
  ThrowExceptionForHR(wmSyncReader_->SetRange(static_cast<QWORD>(startPos.Ticks()), loopEnd_.Ticks()));

  ComPtr<IWMOutputMediaProps> properties;
  ThrowExceptionForHR(wmSyncReader_->GetOutputProps(0, properties.put()));
  DWORD typeBytes = 0;
  ThrowExceptionForHR(properties->GetMediaType(nullptr, &typeBytes));
  // Zeroed and never smaller than the record, so that a reader that writes
  // less leaves a null format behind rather than bytes outside the block.
  std::vector<std::max_align_t> block(
      (std::max<std::size_t>(typeBytes, sizeof(WM_MEDIA_TYPE)) + sizeof(std::max_align_t) - 1) /
      sizeof(std::max_align_t));
  auto* mediaType = reinterpret_cast<WM_MEDIA_TYPE*>(block.data());
  ThrowExceptionForHR(properties->GetMediaType(mediaType, &typeBytes));
  if (!mediaType->pbFormat) ThrowExceptionForHR(E_POINTER);
  WAVEFORMATEX format{};
  std::memcpy(&format, mediaType->pbFormat, std::min<std::size_t>(mediaType->cbFormat, sizeof format));

  DSBUFFERDESC desc{};
  desc.dwSize = 36;
  desc.dwFlags = DSBCAPS_GETCURRENTPOSITION2 | DSBCAPS_CTRLVOLUME | DSBCAPS_LOCSOFTWARE;
  // Each half holds whole frames, so that every refill starts on a frame.
  const DWORD twoFrames = 2u * format.nBlockAlign;
  desc.dwBufferBytes = format.nAvgBytesPerSec / 10;
  if (twoFrames) desc.dwBufferBytes -= desc.dwBufferBytes % twoFrames;
  desc.dwReserved = 0;
  desc.lpwfxFormat = &format;
  desc.guid3DAlgorithm = GUID_NULL;
  ThrowExceptionForHR(directSound->CreateSoundBuffer(&desc, soundBuffer_.put(), nullptr));

  LPVOID samples = nullptr;
  DWORD lockedBytes = 0;
  ThrowExceptionForHR(soundBuffer_->Lock(0, 0, &samples, &lockedBytes, nullptr, nullptr, DSBLOCK_ENTIREBUFFER));
  soundBufferBytes_ = static_cast<std::int32_t>(std::min<DWORD>(lockedBytes, INT32_MAX));
  if (samples) std::memset(samples, 0, lockedBytes);
  ThrowExceptionForHR(soundBuffer_->Unlock(samples, lockedBytes, nullptr, 0));
}

bool ASFObject::CheckExtension(const std::string& filePath) {
  std::optional<std::u16string> path = WidePath(filePath);
  return path && WMCheckURLExtension(path->c_str()) == S_OK;
}

void ASFObject::Play() {
  ThrowIfDisposed();
  // One thread feeds the buffer and the reader at a time. A thread that
  // failed reports its failure here, and nothing starts.
  if (playerThread_.joinable()) Stop();
  MapResourceExhaustion([&] {
    endOfPlay_ = std::make_shared<AutoResetEvent>();
    try {
      playerThread_ = std::thread([this, stop = endOfPlay_] { PlayerThreadProc(stop); });
    } catch (...) {
      endOfPlay_.reset();
      throw;
    }
  });
}

void ASFObject::Stop() {
  ThrowIfDisposed();
  if (std::exception_ptr failure = EndPlay()) std::rethrow_exception(failure);
}

// Stop's work: the thread ended and joined, the buffer halted where it is.
// Hands back what made the thread fail, if it did.
std::exception_ptr ASFObject::EndPlay() noexcept {
  if (!playerThread_.joinable()) return nullptr;
  EndPlayerThread();
  soundBuffer_->Stop();
  return std::exchange(playerFailure_, nullptr);
}

float ASFObject::GetVolume() {
  ThrowIfDisposed();
  return GetDirectSoundBufferVolume(soundBuffer_.Get());
}

void ASFObject::SetVolume(float value) {
  ThrowIfDisposed();
  SetDirectSoundBufferVolume(soundBuffer_.Get(), value);
}

void ASFObject::DisposeImpl(bool disposing) {
  // Stopped as Stop does; a failure of the player thread has no one left to
  // be reported to.
  if (disposing) EndPlay();
  wmSyncReader_.Reset();
  soundBuffer_.Reset();
  AudioObject::DisposeImpl(disposing);
}

// End of life of an object still playing: the thread uses the reader and the
// buffer, so it ends before they are released.
void ASFObject::EndPlayerThread() noexcept {
  if (!playerThread_.joinable()) return;
  // The thread holds no reference to its object, so only a caller on another
  // thread ends the object's life; a thread cannot wait for itself.
  if (playerThread_.get_id() == std::this_thread::get_id()) {
    playerThread_.detach();
    return;
  }
  try {
    endOfPlay_->Set();
    playerThread_.join();
  } catch (...) {
    playerThread_.detach();
  }
  endOfPlay_.reset();
}

void ASFObject::PlayerThreadProc(const std::shared_ptr<AutoResetEvent>& stop) noexcept {
  try {
    if (Stream(*stop) == Fill::StopRequested) return;
  } catch (...) {
    // Kept for the host: the next Play or Stop raises it.
    playerFailure_ = std::current_exception();
  }
  // Ended by itself: nothing more is written, so nothing more may play.
  soundBuffer_->Stop();
}

// Plays until a stop request (StopRequested) or the end of the music
// (EndOfMusic), which returns once the last half holding music has played.
ASFObject::Fill ASFObject::Stream(AutoResetEvent& stop) {
  HeldSample sample;
  const DWORD halfBytes = static_cast<DWORD>(soundBufferBytes_) / 2;
  DWORD nextHalf = 1;
  // After the music's last byte: the other half is written silent, and once
  // the cursor reaches that half, the music has played out.
  bool musicEnded = false;
  bool silenceWritten = false;
  ThrowExceptionForHR(soundBuffer_->Play(0, 0, DSBPLAY_LOOPING));
  for (;;) {
    if (stop.Wait(std::chrono::milliseconds::zero())) return Fill::StopRequested;
    DWORD play = 0;
    DWORD write = 0;
    ThrowExceptionForHR(soundBuffer_->GetCurrentPosition(&play, &write));
    const bool due = nextHalf == 1 ? play < halfBytes : play > halfBytes;
    if (!due) {
      // The poll's sleep, cut short by a stop request.
      if (stop.Wait(kPollInterval)) return Fill::StopRequested;
      continue;
    }
    if (silenceWritten) return Fill::EndOfMusic;
    const Fill filled = RefillHalf(nextHalf, halfBytes, [&](BYTE* region, DWORD room) {
      return musicEnded ? FillSilence(region, room) : FillRegion(region, room, sample, stop);
    });
    if (filled == Fill::StopRequested) return filled;
    silenceWritten = musicEnded;
    musicEnded = musicEnded || filled == Fill::EndOfMusic;
    nextHalf ^= 1;
  }
}

template <class Filler>
ASFObject::Fill ASFObject::RefillHalf(DWORD half, DWORD halfBytes, Filler&& fill) {
  LPVOID region = nullptr;
  DWORD lockedBytes = 0;
  ThrowExceptionForHR(soundBuffer_->Lock(half * halfBytes, halfBytes, &region, &lockedBytes, nullptr, nullptr, 0));
  Fill filled;
  try {
    // Never more than the lock gave.
    filled = fill(static_cast<BYTE*>(region), region ? std::min(halfBytes, lockedBytes) : 0);
  } catch (...) {
    // The unlock runs on failure too; its own failure takes the place of the first.
    ThrowExceptionForHR(soundBuffer_->Unlock(region, lockedBytes, nullptr, 0));
    throw;
  }
  ThrowExceptionForHR(soundBuffer_->Unlock(region, lockedBytes, nullptr, 0));
  return filled;
}

ASFObject::Fill ASFObject::FillSilence(BYTE* region, DWORD room) {
  if (room) std::memset(region, 0, room);
  return Fill::Full;
}

// Copies decoded samples into the region. At the end of the music (the
// reader answered a success other than S_OK, or the loop section gave
// nothing at all) the rest of the region is silence. An empty sample is the
// reader's sign that it is working through data that gives no sound yet;
// a stop request is honoured there, so that no file holds a refill up.
ASFObject::Fill ASFObject::FillRegion(BYTE* region, DWORD room, HeldSample& sample, AutoResetEvent& stop) {
  DWORD filled = 0;
  // Re-armed the loop section and copied nothing since: a second end of
  // range now means the section holds no audio, and asking on would never end.
  bool emptySinceRearm = false;
  auto endOfMusic = [&] {
    FillSilence(region + filled, room - filled);
    return Fill::EndOfMusic;
  };
  while (filled < room) {
    if (!sample.buffer) {
      INSSBuffer* next = nullptr;
      QWORD time = 0;
      QWORD duration = 0;
      DWORD flags = 0;
      DWORD output = 0;
      WORD stream = 0;
      const HRESULT hr = wmSyncReader_->GetNextSample(kStreamNumber, &next, &time, &duration, &flags, &output, &stream);
      ComPtr<INSSBuffer> got = ComPtr<INSSBuffer>::Attach(next);
      if (hr == NS_E_NO_MORE_SAMPLES) {
        if (emptySinceRearm) return endOfMusic();
        ThrowExceptionForHR(wmSyncReader_->SetRange(static_cast<QWORD>(loopStart_.Ticks()), loopEnd_.Ticks()));
        emptySinceRearm = true;
        continue;
      }
      ThrowExceptionForHR(hr);
      if (hr != S_OK) return endOfMusic();
      if (!got) ThrowExceptionForHR(E_POINTER);
      BYTE* data = nullptr;
      DWORD length = 0;
      ThrowExceptionForHR(got->GetBufferAndLength(&data, &length));
      if (!data && length) ThrowExceptionForHR(E_POINTER);
      if (length == 0 && stop.Wait(std::chrono::milliseconds::zero())) return Fill::StopRequested;
      sample.buffer = std::move(got);
      sample.data = data;
      sample.length = length;
      sample.offset = 0;
    }
    // Both sides unsigned: a length beyond 2^31 never turns into a negative chunk.
    const DWORD chunk = std::min(room - filled, sample.length - sample.offset);
    if (chunk) {
      std::memcpy(region + filled, sample.data + sample.offset, chunk);
      emptySinceRearm = false;
    }
    sample.offset += chunk;
    filled += chunk;
    if (sample.offset == sample.length) sample = HeldSample{};
  }
  return Fill::Full;
}

}  // namespace Orvane
