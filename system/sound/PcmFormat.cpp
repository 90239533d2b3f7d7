/*
 * Converts between the caller's WAVEFORMATEX and PcmFormat. The check first asks whether the
 * record agrees with itself and only then whether the mixer can play it, so the order of the tests
 * decides which error is answered; `out` is written only on success.
 */
#include "system/sound/PcmFormat.h"

namespace Orvane::System::Sound {

WAVEFORMATEX PcmFormat::ToWaveFormat() const noexcept {
  WAVEFORMATEX f{};
  f.wFormatTag = WAVE_FORMAT_PCM;
  f.nChannels = channels;
  f.nSamplesPerSec = samplesPerSec;
  f.nAvgBytesPerSec = samplesPerSec * blockAlign;
  f.nBlockAlign = blockAlign;
  f.wBitsPerSample = bitsPerSample;
  f.cbSize = 0;
  return f;
}

HRESULT CheckPcmFormat(const WAVEFORMATEX* format, PcmFormat& out) noexcept {
  if (!format) return DSERR_INVALIDPARAM;
  if (format->wFormatTag != WAVE_FORMAT_PCM) return DSERR_BADFORMAT;
  const std::uint32_t channels = format->nChannels;
  const std::uint32_t bits = format->wBitsPerSample;
  const std::uint32_t rate = format->nSamplesPerSec;
  if (channels == 0 || rate == 0 || bits == 0 || bits % 8 != 0) return DSERR_INVALIDPARAM;
  const std::uint64_t frameBytes = std::uint64_t{channels} * (bits / 8);
  // 24-bit stereo with a block of 6 bytes passes here and is refused below as DSERR_BADFORMAT;
  // with a block of 4 it is DSERR_INVALIDPARAM.
  if (format->nBlockAlign != frameBytes) return DSERR_INVALIDPARAM;
  // The product needs 64 bits: a rate of 0x40000000 with 4-byte frames would wrap to 0 in 32 bits
  // and match a byte rate of 0.
  if (format->nAvgBytesPerSec != std::uint64_t{rate} * frameBytes) return DSERR_INVALIDPARAM;
  if (channels > 2 || (bits != 8 && bits != 16)) return DSERR_BADFORMAT;
  if (rate < DSBFREQUENCY_MIN || rate > DSBFREQUENCY_MAX) return DSERR_BADFORMAT;
  out.channels = static_cast<std::uint16_t>(channels);
  out.bitsPerSample = static_cast<std::uint16_t>(bits);
  out.samplesPerSec = rate;
  out.blockAlign = static_cast<std::uint16_t>(frameBytes);
  return DS_OK;
}

}  // namespace Orvane::System::Sound
