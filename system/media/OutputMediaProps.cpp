/*
 * Turns a PcmOutput into a WAVEFORMATEX that a caller can read and replace, and turns a props
 * object back into a PcmOutput when its format can be delivered. The constructor fills format_,
 * GetMediaType copies it out behind a WM_MEDIA_TYPE record, and SetMediaType replaces it, checking
 * only that a format block is there. The strict checks are in DeliverableFormat, which works
 * through the interface alone and so takes props objects of other classes too.
 */
#include "system/media/OutputMediaProps.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace Orvane::System::Media {

namespace {

constexpr DWORD kMinRate = 1000;
constexpr DWORD kMaxRate = 192000;

// Names are empty: the reader has one output and no stream groups.
HRESULT EmptyName(WCHAR* name, WORD* length) {
  if (!length) return E_POINTER;
  // The length counts the terminator, so an empty name needs 1. A null buffer is a size query and
  // succeeds.
  if (!name) {
    *length = 1;
    return S_OK;
  }
  if (*length < 1) {
    *length = 1;
    return ASF_E_BUFFERTOOSMALL;
  }
  name[0] = u'\0';
  *length = 1;
  return S_OK;
}

}  // namespace

OutputMediaProps::OutputMediaProps(PcmOutput output)
    : ComObject("OutputMediaProps"), format_(WaveFormatOf(output)) {}

WAVEFORMATEX OutputMediaProps::WaveFormatOf(PcmOutput output) noexcept {
  WAVEFORMATEX f{};
  f.wFormatTag = WAVE_FORMAT_PCM;
  f.nChannels = static_cast<WORD>(output.channels);
  f.nSamplesPerSec = static_cast<DWORD>(output.rate);
  f.nBlockAlign = static_cast<WORD>(output.BytesPerFrame());
  f.nAvgBytesPerSec = f.nSamplesPerSec * f.nBlockAlign;
  f.wBitsPerSample = 16;
  f.cbSize = 0;
  return f;
}

std::optional<PcmOutput> OutputMediaProps::DeliverableFormat(IWMOutputMediaProps* props) {
  DWORD size = 0;
  // Called twice: a null buffer asks for the size, then the second call fills a block of that
  // size.
  if (FAILED(props->GetMediaType(nullptr, &size)) || size < sizeof(WM_MEDIA_TYPE)) return std::nullopt;
  // Aligned for the record at the front.
  std::vector<std::max_align_t> block((size + sizeof(std::max_align_t) - 1) / sizeof(std::max_align_t));
  auto* type = reinterpret_cast<WM_MEDIA_TYPE*>(block.data());
  if (FAILED(props->GetMediaType(type, &size))) return std::nullopt;
  if (!(type->majortype == WMMEDIATYPE_Audio) || !(type->subtype == WMMEDIASUBTYPE_PCM) ||
      !(type->formattype == WMFORMAT_WaveFormatEx) || !type->pbFormat || type->cbFormat < 16)
    return std::nullopt;
  // The shortest block accepted has 16 bytes, a format without the trailing cbSize, which then
  // stays zero. A longer block is cut to the structure. Copying also avoids reading through a
  // pbFormat that may be unaligned.
  WAVEFORMATEX f{};
  std::memcpy(&f, type->pbFormat, std::min<std::size_t>(type->cbFormat, sizeof f));
  // The derived fields must agree with the basic ones: 44100 Hz stereo needs a block of 4 bytes
  // and 176400 bytes per second.
  if (f.wFormatTag != WAVE_FORMAT_PCM || f.wBitsPerSample != 16 || f.nChannels < 1 || f.nChannels > 2 ||
      f.nSamplesPerSec < kMinRate || f.nSamplesPerSec > kMaxRate || f.nBlockAlign != f.nChannels * 2u ||
      f.nAvgBytesPerSec != f.nSamplesPerSec * f.nBlockAlign)
    return std::nullopt;
  return PcmOutput{static_cast<int>(f.nSamplesPerSec), f.nChannels};
}

HRESULT OutputMediaProps::QueryOther(REFIID riid, void** ppv) {
  if (!(riid == IID_IWMMediaProps)) return E_NOINTERFACE;
  *ppv = static_cast<IWMMediaProps*>(this);
  AddRef();
  return S_OK;
}

HRESULT OutputMediaProps::GetType(GUID* pguidType) {
  return Entry("IWMMediaProps::GetType", [&] {
    if (!pguidType) return E_POINTER;
    *pguidType = majortype_;
    return S_OK;
  });
}

HRESULT OutputMediaProps::GetMediaType(WM_MEDIA_TYPE* pType, DWORD* pcbType) {
  return Entry("IWMMediaProps::GetMediaType", [&] {
    if (!pcbType) return E_POINTER;
    if (!pType) {
      *pcbType = kTypeBytes;
      return S_OK;
    }
    if (*pcbType < kTypeBytes) {
      *pcbType = kTypeBytes;
      return ASF_E_BUFFERTOOSMALL;
    }
    WM_MEDIA_TYPE type{};
    type.majortype = majortype_;
    type.subtype = subtype_;
    type.bFixedSizeSamples = TRUE;
    type.bTemporalCompression = FALSE;
    type.lSampleSize = format_.nBlockAlign;
    type.formattype = formattype_;
    type.pUnk = nullptr;
    type.cbFormat = sizeof(WAVEFORMATEX);
    // The pointer leads into the caller's own block, just past the record, so it holds only while
    // that block stays where it is.
    type.pbFormat = reinterpret_cast<BYTE*>(pType) + sizeof(WM_MEDIA_TYPE);
    *pType = type;
    std::memcpy(type.pbFormat, &format_, sizeof format_);
    *pcbType = kTypeBytes;
    return S_OK;
  });
}

HRESULT OutputMediaProps::SetMediaType(WM_MEDIA_TYPE* pType) {
  return Entry("IWMMediaProps::SetMediaType", [&] {
    if (!pType) return E_POINTER;
    if (!pType->pbFormat || pType->cbFormat < 16) return E_INVALIDARG;
    WAVEFORMATEX f{};
    std::memcpy(&f, pType->pbFormat, std::min<std::size_t>(pType->cbFormat, sizeof f));
    // Nothing is stored before the checks above pass, so a refused call leaves the old type in
    // place. The caller's size and compression fields are not kept; GetMediaType fills in its own.
    majortype_ = pType->majortype;
    subtype_ = pType->subtype;
    formattype_ = pType->formattype;
    format_ = f;
    return S_OK;
  });
}

HRESULT OutputMediaProps::GetStreamGroupName(WCHAR* pwszName, WORD* pcchName) {
  return Entry("IWMOutputMediaProps::GetStreamGroupName", [&] { return EmptyName(pwszName, pcchName); });
}

HRESULT OutputMediaProps::GetConnectionName(WCHAR* pwszName, WORD* pcchName) {
  return Entry("IWMOutputMediaProps::GetConnectionName", [&] { return EmptyName(pwszName, pcchName); });
}

}  // namespace Orvane::System::Media
