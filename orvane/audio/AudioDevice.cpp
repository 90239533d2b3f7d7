/*
 * Brings up DirectSound and DirectMusic for one window and tears them down again. Open sets the
 * primary buffer's format, creates the loader and the performance, and lets ConnectSynthesizerPort
 * route the performance's music into a separate secondary buffer. The order matters: the
 * performance is initialised with the existing DirectSound object, and the port needs its buffer
 * before it is activated. Volume calls act on the primary buffer, and DisposeImpl releases
 * DirectSound last.
 */
#include "orvane/audio/AudioDevice.h"

#include <algorithm>
#include <vector>

#include "host/Form.h"
#include "orvane/audio/DirectSoundVolume.h"
#include "base/lifetime/Exceptions.h"
#include "orvane/audio/platform/DirectMusic.h"
#include "orvane/audio/platform/DirectSound.h"

namespace Orvane {

namespace {
// The published sizes of the records, which the platform reads as versions.
constexpr DWORD kBufferDescSize = 36;
constexpr DWORD kPortCapsSize = 308;
constexpr DWORD kPortParamsSize = 32;
}  // namespace

AudioDevice::AudioDevice(const Form& mainWindow) {
  Guarded([&] { Open(mainWindow); });
}

AudioDevice::~AudioDevice() { EndOfLife(); }

float AudioDevice::GetVolume() {
  // Disposal empties primaryBuffer_, so this check must come before the buffer is used.
  ThrowIfDisposed();
  return GetDirectSoundBufferVolume(primaryBuffer_.Get());
}

void AudioDevice::SetVolume(float value) {
  ThrowIfDisposed();
  SetDirectSoundBufferVolume(primaryBuffer_.Get(), value);
}

void AudioDevice::Open(const Form& mainWindow) {
  ThrowExceptionForHR(
      CoCreateInstance(CLSID_DirectSound, nullptr, CLSCTX_INPROC, IID_IDirectSound, directSound_.putVoid()));
  // An object made by CoCreateInstance must be initialised before other calls; null selects the
  // default sound device.
  ThrowExceptionForHR(directSound_->Initialize(nullptr));
  // Priority level is what permits the SetFormat call on the primary buffer below.
  ThrowExceptionForHR(directSound_->SetCooperativeLevel(mainWindow.Handle(), DSSCL_PRIORITY));

  // A primary buffer is described without size or format: both stay zero here, and the format is
  // set separately.
  DSBUFFERDESC primaryDesc{};
  primaryDesc.dwSize = kBufferDescSize;
  primaryDesc.dwFlags = DSBCAPS_PRIMARYBUFFER | DSBCAPS_CTRLVOLUME;
  ThrowExceptionForHR(directSound_->CreateSoundBuffer(&primaryDesc, primaryBuffer_.put(), nullptr));

  WAVEFORMATEX format{};
  format.wFormatTag = WAVE_FORMAT_PCM;
  format.nChannels = 2;
  format.nSamplesPerSec = 44100;
  // The fields must agree: 2 channels of 16 bits make 4 bytes a frame, and 44100 frames of 4 bytes
  // make 176400 bytes a second.
  format.nAvgBytesPerSec = 176400;
  format.nBlockAlign = 4;
  format.wBitsPerSample = 16;
  format.cbSize = 0;
  ThrowExceptionForHR(primaryBuffer_->SetFormat(&format));
  // DirectSound counts volume as attenuation in hundredths of a decibel, so 0 is full volume, not
  // silence.
  ThrowExceptionForHR(primaryBuffer_->SetVolume(0));

  ThrowExceptionForHR(
      CoCreateInstance(CLSID_DirectMusicLoader, nullptr, CLSCTX_INPROC, IID_IDirectMusicLoader, dmLoader_.putVoid()));
  // Received in a pointer of the requested interface's type, then moved into the member, which
  // holds the base interface.
  ComPtr<IDirectMusicPerformance2> performance;
  ThrowExceptionForHR(CoCreateInstance(CLSID_DirectMusicPerformance, nullptr, CLSCTX_INPROC,
                                       IID_IDirectMusicPerformance2, performance.putVoid()));
  dmPerformance_ = std::move(performance);

  // Held only while the device is built; released on success and failure.
  ComPtr<IDirectMusic> directMusic;
  ThrowExceptionForHR(dmPerformance_->Init(directMusic.put(), directSound_.Get(), mainWindow.Handle()));
  ConnectSynthesizerPort(directMusic.Get());
}

// Finds the first port that renders through DirectSound, gives it a music
// buffer of the format it asks for, and plays PChannels 0 to 15 on it.
void AudioDevice::ConnectSynthesizerPort(IDirectMusic* directMusic) {
  DMUS_PORTCAPS portCaps{};
  portCaps.dwSize = kPortCapsSize;
  // Apart from its size the record stays zero; with no parameter marked valid, the port uses its
  // defaults.
  DMUS_PORTPARAMS portParams{};
  portParams.dwSize = kPortParamsSize;
  DSBUFFERDESC bufferDesc{};
  bufferDesc.dwSize = kBufferDescSize;

  for (DWORD index = 0;; ++index) {
    // Past the last port EnumPort answers S_FALSE, which is a success code, so the test is against
    // S_OK; this is also what ends the loop.
    if (directMusic->EnumPort(index, &portCaps) != S_OK) throw Exception("DMUS_PC_DIRECTSOUND is not found");
    if (portCaps.dwFlags & DMUS_PC_DIRECTSOUND) break;
  }

  // Released on success and failure, the format block first.
  ComPtr<IDirectMusicPort> port;
  ThrowExceptionForHR(directMusic->CreatePort(portCaps.guidPort, &portParams, port.put(), nullptr));
  DWORD formatSize = 0;
  DWORD bufferSize = 0;
  // The first call, with a null format, only asks for the sizes; the second fills the block.
  ThrowExceptionForHR(port->GetFormat(nullptr, &formatSize, &bufferSize));
  // Never smaller than the record itself, which the buffer reads whole.
  std::vector<BYTE> formatBlock(std::max<std::size_t>(formatSize, sizeof(WAVEFORMATEX)));
  auto* portFormat = reinterpret_cast<WAVEFORMATEX*>(formatBlock.data());
  ThrowExceptionForHR(port->GetFormat(portFormat, &formatSize, &bufferSize));

  bufferDesc.dwFlags = DSBCAPS_GETCURRENTPOSITION2 | DSBCAPS_CTRLVOLUME | DSBCAPS_LOCSOFTWARE;
  bufferDesc.dwBufferBytes = bufferSize;
  // Points into formatBlock, which must therefore live until CreateSoundBuffer returns.
  bufferDesc.lpwfxFormat = portFormat;
  bufferDesc.guid3DAlgorithm = GUID_NULL;
  bufferDesc.dwReserved = 0;
  ThrowExceptionForHR(directSound_->CreateSoundBuffer(&bufferDesc, dmSoundBuffer_.put(), nullptr));

  ThrowExceptionForHR(port->SetDirectSound(directSound_.Get(), dmSoundBuffer_.Get()));
  ThrowExceptionForHR(port->Activate(TRUE));
  ThrowExceptionForHR(dmPerformance_->AddPort(port.Get()));
  // Block 0 is PChannels 0 to 15, mapped to the port's channel group 1.
  ThrowExceptionForHR(dmPerformance_->AssignPChannelBlock(0, port.Get(), 1));
}

// Also copes with a partly opened device: the performance is closed down only if it was created,
// and that happens before its reference is dropped.
void AudioDevice::DisposeImpl(bool disposing) {
  dmSoundBuffer_.Reset();
  if (dmPerformance_) {
    dmPerformance_->CloseDown();
    dmPerformance_.Reset();
  }
  dmLoader_.Reset();
  primaryBuffer_.Reset();
  directSound_.Reset();
  DisposableObject::DisposeImpl(disposing);
}

}  // namespace Orvane
