#include "orvane/audio/OneShotSound.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>

#include "orvane/audio/AudioDevice.h"
#include "orvane/audio/DirectSoundVolume.h"
#include "orvane/audio/ResourceExhaustion.h"
#include "orvane/audio/WidePath.h"
#include "orvane/audio/platform/Mmio.h"
#include "base/lifetime/Exceptions.h"
#include "orvane/audio/platform/DirectSound.h"

namespace Orvane {

namespace {

constexpr FOURCC kWave = mmioFOURCC('W', 'A', 'V', 'E');
constexpr FOURCC kFormat = mmioFOURCC('f', 'm', 't', ' ');
constexpr FOURCC kData = mmioFOURCC('d', 'a', 't', 'a');

// The device's DirectSound object; a disposed device has none.
IDirectSound* DirectSoundOf(IDirectSound* directSound) {
  if (!directSound) throw ObjectDisposedException();
  return directSound;
}

// The bytes the file holds from `offset` to its end. Leaves the position at
// `offset`.
DWORD BytesFrom(HMMIO handle, DWORD offset) {
  const LONG end = mmioSeek(handle, 0, SEEK_END);
  if (end < 0 || mmioSeek(handle, static_cast<LONG>(offset), SEEK_SET) != static_cast<LONG>(offset))
    throw IOException();
  return static_cast<DWORD>(end) > offset ? static_cast<DWORD>(end) - offset : 0;
}

// PCM that a writer put in the extensible record: 8 or 16 bits (with at
// least one of them carrying the sample), one or two channels. Whichever
// speakers it names, it plays as plain PCM of the same layout.
bool IsWrappedPcm(const WAVEFORMATEXTENSIBLE& format) {
  const WORD bits = format.Format.wBitsPerSample;
  const WORD validBits = format.Samples.wValidBitsPerSample;
  return format.Format.cbSize >= 22 && format.SubFormat == KSDATAFORMAT_SUBTYPE_PCM && (bits == 8 || bits == 16) &&
         validBits >= 1 && validBits <= bits && (format.Format.nChannels == 1 || format.Format.nChannels == 2);
}

// Reads the rest of an extensible format record, whose first 18 bytes are
// in `format`, and turns the record into plain PCM when it wraps PCM; any
// other format is left as it is. The file stands after those 18 bytes.
void UnwrapPcm(HMMIO handle, const MMCKINFO& chunk, WAVEFORMATEX& format) {
  WAVEFORMATEXTENSIBLE extensible{};
  if (format.wFormatTag != WAVE_FORMAT_EXTENSIBLE || chunk.cksize < sizeof extensible) return;
  extensible.Format = format;
  constexpr LONG kExtension = sizeof extensible - sizeof format;
  if (mmioRead(handle, reinterpret_cast<HPSTR>(&extensible) + sizeof format, kExtension) != kExtension)
    throw IOException();
  if (IsWrappedPcm(extensible)) format.wFormatTag = WAVE_FORMAT_PCM;
}

// Silence in the format's samples: unsigned 8-bit samples centre on 0x80.
unsigned char SilenceByte(const WAVEFORMATEX& format) { return format.wBitsPerSample == 8 ? 0x80 : 0x00; }

}  // namespace

OneShotSound::OneShotSound(const AudioDevice& dev, const std::string& filePath, std::int32_t multiplex) {
  Guarded([&] {
    MapResourceExhaustion([&] {
      // Both refused before the file is opened: a disposed device has nothing
      // to make buffers with, and there must be a buffer to load into.
      DirectSoundOf(dev.GetDirectSound());
      if (multiplex < 1 || multiplex > MaxMultiplex)
        throw ArgumentOutOfRangeException("multiplex", multiplex,
                                          "Specified argument was out of the range of valid values.");
      soundBuffers_.resize(static_cast<std::size_t>(multiplex));
      Load(dev, filePath);
    });
  });
}

OneShotSound::~OneShotSound() { EndOfLife(); }

void OneShotSound::Load(const AudioDevice& dev, const std::string& filePath) {
  std::optional<std::u16string> path = WidePath(filePath);
  HMMIO handle = path ? mmioOpenW(path->data(), nullptr, MMIO_ALLOCBUF | MMIO_READ) : nullptr;
  if (!handle) throw FileNotFoundException();
  try {
    MMCKINFO riff{};
    riff.fccType = kWave;
    if (mmioDescend(handle, &riff, nullptr, MMIO_FINDRIFF) != MMSYSERR_NOERROR) throw IOException();

    MMCKINFO chunk{};
    chunk.ckid = kFormat;
    if (mmioDescend(handle, &chunk, &riff, MMIO_FINDCHUNK) != MMSYSERR_NOERROR) throw IOException();
    WAVEFORMATEX format{};
    const auto formatBytes = static_cast<LONG>(std::min<DWORD>(sizeof format, chunk.cksize));
    if (mmioRead(handle, reinterpret_cast<HPSTR>(&format), formatBytes) != formatBytes) throw IOException();
    UnwrapPcm(handle, chunk, format);
    format.cbSize = 0;
    if (mmioAscend(handle, &chunk, 0) != MMSYSERR_NOERROR) throw IOException();

    chunk.ckid = kData;
    if (mmioDescend(handle, &chunk, &riff, MMIO_FINDCHUNK) != MMSYSERR_NOERROR) throw IOException();
    // A size the file does not hold is refused before a buffer of that size exists.
    if (chunk.cksize > BytesFrom(handle, chunk.dwDataOffset)) throw IOException();

    DSBUFFERDESC desc{};
    desc.dwSize = 36;
    desc.dwFlags = DSBCAPS_CTRLVOLUME | DSBCAPS_GETCURRENTPOSITION2 | DSBCAPS_LOCDEFER;
    // DirectSound's buffers hold at least DSBSIZE_MIN bytes: a shorter data
    // chunk is followed by silence.
    desc.dwBufferBytes = std::max(chunk.cksize, DSBSIZE_MIN);
    desc.lpwfxFormat = &format;
    desc.guid3DAlgorithm = GUID_NULL;
    desc.dwReserved = 0;
    ThrowExceptionForHR(DirectSoundOf(dev.GetDirectSound())->CreateSoundBuffer(&desc, soundBuffers_[0].put(), nullptr));
    for (std::size_t i = 1; i < soundBuffers_.size(); ++i)
      ThrowExceptionForHR(DirectSoundOf(dev.GetDirectSound())->DuplicateSoundBuffer(soundBuffers_[i - 1].Get(), soundBuffers_[i].put()));

    // The buffers share one sound memory: filling the last fills them all.
    IDirectSoundBuffer* last = soundBuffers_.back().Get();
    LPVOID samples = nullptr;
    DWORD lockedBytes = 0;
    ThrowExceptionForHR(last->Lock(0, 0, &samples, &lockedBytes, nullptr, nullptr, DSBLOCK_ENTIREBUFFER));
    const DWORD fileBytes = std::min(chunk.cksize, lockedBytes);
    const LONG read = mmioRead(handle, static_cast<HPSTR>(samples), static_cast<LONG>(fileBytes));
    std::memset(static_cast<unsigned char*>(samples) + fileBytes, SilenceByte(format), lockedBytes - fileBytes);
    // Unlocked before the short read is reported, so no buffer is released locked.
    ThrowExceptionForHR(last->Unlock(samples, lockedBytes, nullptr, 0));
    if (read < 0 || static_cast<DWORD>(read) != chunk.cksize) throw IOException();
  } catch (...) {
    mmioClose(handle, 0);
    throw;
  }
  mmioClose(handle, 0);
}

void OneShotSound::Play() {
  ThrowIfDisposed();
  IDirectSoundBuffer* buffer = soundBuffers_[static_cast<std::size_t>(index_)].Get();
  // The cycle moves on even when the start fails.
  index_ = (index_ + 1) % static_cast<std::int32_t>(soundBuffers_.size());
  ThrowExceptionForHR(buffer->Play(0, 0, 0));
}

void OneShotSound::Stop() {
  ThrowIfDisposed();
  for (const auto& buffer : soundBuffers_) ThrowExceptionForHR(buffer->Stop());
}

float OneShotSound::GetVolume() {
  ThrowIfDisposed();
  return GetDirectSoundBufferVolume(soundBuffers_[0].Get());
}

void OneShotSound::SetVolume(float value) {
  ThrowIfDisposed();
  for (const auto& buffer : soundBuffers_) SetDirectSoundBufferVolume(buffer.Get(), value);
}

void OneShotSound::DisposeImpl(bool disposing) {
  for (auto& buffer : soundBuffers_) buffer.Reset();
  AudioObject::DisposeImpl(disposing);
}

}  // namespace Orvane
