#pragma once
// The format of the reader's one output, as a media type: PCM audio with a
// WAVEFORMATEX. A caller reads it, may change it with SetMediaType, and
// hands it back to the reader with IWMSyncReader::SetOutputProps.
#include <optional>

#include "orvane/audio/platform/WMSyncReader.h"
#include "system/com/ObjectBase.h"
#include "system/media/AudioDecoder.h"

namespace Orvane::System::Media {

class OutputMediaProps final : public Com::ComObject<IWMOutputMediaProps> {
 public:
  explicit OutputMediaProps(PcmOutput output);

  // The 16-bit PCM format another props object describes, when the reader
  // can deliver it (1 or 2 channels, a consistent block size and rate).
  static std::optional<PcmOutput> DeliverableFormat(IWMOutputMediaProps* props);
  static WAVEFORMATEX WaveFormatOf(PcmOutput output) noexcept;

  HRESULT GetType(GUID* pguidType) override;
  HRESULT GetMediaType(WM_MEDIA_TYPE* pType, DWORD* pcbType) override;
  HRESULT SetMediaType(WM_MEDIA_TYPE* pType) override;
  HRESULT GetStreamGroupName(WCHAR* pwszName, WORD* pcchName) override;
  HRESULT GetConnectionName(WCHAR* pwszName, WORD* pcchName) override;

 protected:
  HRESULT QueryOther(REFIID riid, void** ppv) override;

 private:
  // The media type record and the format block after it.
  static constexpr DWORD kTypeBytes = sizeof(WM_MEDIA_TYPE) + sizeof(WAVEFORMATEX);

  GUID majortype_ = WMMEDIATYPE_Audio;
  GUID subtype_ = WMMEDIASUBTYPE_PCM;
  GUID formattype_ = WMFORMAT_WaveFormatEx;
  WAVEFORMATEX format_{};
};

}  // namespace Orvane::System::Media
