#pragma once
// One decoded sample handed out by the sync reader: its PCM bytes, owned by
// the object and given up when the last reference goes.
#include <vector>

#include "orvane/audio/platform/WMSyncReader.h"
#include "system/com/ObjectBase.h"

namespace Orvane::System::Media {

class SampleBuffer final : public Com::ComObject<INSSBuffer> {
 public:
  explicit SampleBuffer(std::vector<BYTE> bytes);

  HRESULT GetLength(DWORD* pdwLength) override;
  HRESULT SetLength(DWORD dwLength) override;
  HRESULT GetMaxLength(DWORD* pdwLength) override;
  HRESULT GetBuffer(BYTE** ppdwBuffer) override;
  HRESULT GetBufferAndLength(BYTE** ppdwBuffer, DWORD* pdwLength) override;

 protected:
  void ReleaseResources() noexcept override;

 private:
  std::vector<BYTE> bytes_;
  DWORD length_;
};

}  // namespace Orvane::System::Media
