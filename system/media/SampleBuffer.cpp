/*
 * Holds one sample's bytes and a separate used length. The storage keeps its size from
 * construction until ReleaseResources, so pointers from GetBuffer stay good until then, whatever
 * SetLength does.
 */
#include "system/media/SampleBuffer.h"

namespace Orvane::System::Media {

// length_ is read from bytes_ after the move, which relies on bytes_ being declared before
// length_.
SampleBuffer::SampleBuffer(std::vector<BYTE> bytes)
    : ComObject("SampleBuffer"), bytes_(std::move(bytes)), length_(static_cast<DWORD>(bytes_.size())) {}

HRESULT SampleBuffer::GetLength(DWORD* pdwLength) {
  return Entry("INSSBuffer::GetLength", [&] {
    if (!pdwLength) return E_POINTER;
    *pdwLength = length_;
    return S_OK;
  });
}

HRESULT SampleBuffer::SetLength(DWORD dwLength) {
  return Entry("INSSBuffer::SetLength", [&] {
    // Only the used length changes, never the bytes, so a shortened sample can be lengthened again
    // up to its full size.
    if (dwLength > bytes_.size()) return E_INVALIDARG;
    length_ = dwLength;
    return S_OK;
  });
}

HRESULT SampleBuffer::GetMaxLength(DWORD* pdwLength) {
  return Entry("INSSBuffer::GetMaxLength", [&] {
    if (!pdwLength) return E_POINTER;
    *pdwLength = static_cast<DWORD>(bytes_.size());
    return S_OK;
  });
}

HRESULT SampleBuffer::GetBuffer(BYTE** ppdwBuffer) {
  return Entry("INSSBuffer::GetBuffer", [&] {
    if (!ppdwBuffer) return E_POINTER;
    *ppdwBuffer = bytes_.data();
    return S_OK;
  });
}

HRESULT SampleBuffer::GetBufferAndLength(BYTE** ppdwBuffer, DWORD* pdwLength) {
  return Entry("INSSBuffer::GetBufferAndLength", [&] {
    if (!ppdwBuffer || !pdwLength) return E_POINTER;
    *ppdwBuffer = bytes_.data();
    *pdwLength = length_;
    return S_OK;
  });
}

void SampleBuffer::ReleaseResources() noexcept {
  // Released samples may be kept (inert) by the instrumentation; their bytes need not be.
  std::vector<BYTE>().swap(bytes_);
  // Keeps the used length within the storage, which is now empty.
  length_ = 0;
}

}  // namespace Orvane::System::Media
