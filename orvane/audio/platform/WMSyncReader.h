#pragma once
// The media runtime's synchronous reader: it opens a compressed music file
// and hands out its decoded samples one at a time, in a time range the
// caller sets. Times are QWORD counts of 100-nanosecond units.
//
// WM_MEDIA_TYPE is laid out naturally for the target (88 bytes on x86-64);
// GetMediaType writes the record followed by its format block, to which
// pbFormat points, and reports the size of both.
// Implemented in system/media.
#include "orvane/audio/platform/DirectSound.h"
#include "base/Unknown.h"
#include "base/WinTypes.h"

namespace Orvane {

struct INSSBuffer;
struct IWMMediaProps;
struct IWMOutputMediaProps;
struct IWMSyncReader;

// ---------------------------------------------------------------------------
// Identifiers

inline constexpr IID IID_INSSBuffer{0xE1CD3524, 0x03D7, 0x11D2, {0x9E, 0xED, 0x00, 0x60, 0x97, 0xD2, 0xD7, 0xCF}};
inline constexpr IID IID_IWMMediaProps{0x96406BCE, 0x2B2B, 0x11D3, {0xB3, 0x6B, 0x00, 0xC0, 0x4F, 0x61, 0x08, 0xFF}};
inline constexpr IID IID_IWMOutputMediaProps{
    0x96406BD7, 0x2B2B, 0x11D3, {0xB3, 0x6B, 0x00, 0xC0, 0x4F, 0x61, 0x08, 0xFF}};
inline constexpr IID IID_IWMSyncReader{0x9397F121, 0x7705, 0x4DC9, {0xB0, 0x49, 0x98, 0xB6, 0x98, 0x18, 0x84, 0x14}};

// WM_MEDIA_TYPE.majortype
inline constexpr GUID WMMEDIATYPE_Audio{0x73647561, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};
// WM_MEDIA_TYPE.subtype
inline constexpr GUID WMMEDIASUBTYPE_PCM{0x00000001, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};
// WM_MEDIA_TYPE.formattype: pbFormat is a WAVEFORMATEX
inline constexpr GUID WMFORMAT_WaveFormatEx{0x05589F81, 0xC356, 0x11CE, {0xBF, 0x01, 0x00, 0xAA, 0x00, 0x55, 0x59, 0x5A}};

// ---------------------------------------------------------------------------
// Status codes

inline constexpr HRESULT NS_E_FILE_NOT_FOUND = MakeHResult(0xC00D001Au);
inline constexpr HRESULT NS_E_INVALID_NAME = MakeHResult(0xC00D001Cu);
inline constexpr HRESULT NS_E_UNRECOGNIZED_STREAM_TYPE = MakeHResult(0xC00D0026u);
inline constexpr HRESULT NS_E_INVALID_REQUEST = MakeHResult(0xC00D002Bu);
inline constexpr HRESULT NS_E_INVALID_DATA = MakeHResult(0xC00D002Fu);
inline constexpr HRESULT NS_E_INVALID_OUTPUT_FORMAT = MakeHResult(0xC00D0BBBu);
inline constexpr HRESULT NS_E_AUDIO_CODEC_NOT_INSTALLED = MakeHResult(0xC00D0BC2u);
// The end of the current range: GetNextSample has nothing more to give.
inline constexpr HRESULT NS_E_NO_MORE_SAMPLES = MakeHResult(0xC00D0BCFu);
inline constexpr HRESULT ASF_E_BUFFERTOOSMALL = MakeHResult(0xC00D07D1u);

// GetNextSample's flags
inline constexpr DWORD WM_SF_CLEANPOINT = 0x1;
inline constexpr DWORD WM_SF_DISCONTINUITY = 0x2;

// ---------------------------------------------------------------------------
// Records

struct WM_MEDIA_TYPE {
  GUID majortype;
  GUID subtype;
  BOOL bFixedSizeSamples;
  BOOL bTemporalCompression;
  ULONG lSampleSize;
  GUID formattype;
  IUnknown* pUnk;
  ULONG cbFormat;
  BYTE* pbFormat;
};
static_assert(sizeof(WM_MEDIA_TYPE) == (sizeof(void*) == 8 ? 88 : 72));

// ---------------------------------------------------------------------------
// Interfaces

// One decoded sample: a block of bytes and the length in use.
struct INSSBuffer : IUnknown {
  static constexpr const IID& Iid = IID_INSSBuffer;
  virtual HRESULT GetLength(DWORD* pdwLength) = 0;
  virtual HRESULT SetLength(DWORD dwLength) = 0;
  virtual HRESULT GetMaxLength(DWORD* pdwLength) = 0;
  virtual HRESULT GetBuffer(BYTE** ppdwBuffer) = 0;
  virtual HRESULT GetBufferAndLength(BYTE** ppdwBuffer, DWORD* pdwLength) = 0;

 protected:
  ~INSSBuffer() = default;
};

struct IWMMediaProps : IUnknown {
  static constexpr const IID& Iid = IID_IWMMediaProps;
  virtual HRESULT GetType(GUID* pguidType) = 0;
  // With pType null, reports the size the record and its format need.
  virtual HRESULT GetMediaType(WM_MEDIA_TYPE* pType, DWORD* pcbType) = 0;
  virtual HRESULT SetMediaType(WM_MEDIA_TYPE* pType) = 0;

 protected:
  ~IWMMediaProps() = default;
};

// The format one output of a reader delivers.
struct IWMOutputMediaProps : IWMMediaProps {
  static constexpr const IID& Iid = IID_IWMOutputMediaProps;
  virtual HRESULT GetStreamGroupName(WCHAR* pwszName, WORD* pcchName) = 0;
  virtual HRESULT GetConnectionName(WCHAR* pwszName, WORD* pcchName) = 0;

 protected:
  ~IWMOutputMediaProps() = default;
};

struct IWMSyncReader : IUnknown {
  static constexpr const IID& Iid = IID_IWMSyncReader;
  virtual HRESULT Open(const WCHAR* pwszFilename) = 0;
  virtual HRESULT Close() = 0;
  // Reads from cnsStartTime for cnsDuration; a duration of 0 reads to the end.
  virtual HRESULT SetRange(QWORD cnsStartTime, LONGLONG cnsDuration) = 0;
  // The next sample of stream wStreamNum (0: of any stream). At the end of
  // the range: NS_E_NO_MORE_SAMPLES.
  virtual HRESULT GetNextSample(WORD wStreamNum, INSSBuffer** ppSample, QWORD* pcnsSampleTime,
                                QWORD* pcnsDuration, DWORD* pdwFlags, DWORD* pdwOutputNum,
                                WORD* pwStreamNum) = 0;
  virtual HRESULT GetOutputCount(DWORD* pcOutputs) = 0;
  virtual HRESULT GetOutputProps(DWORD dwOutputNum, IWMOutputMediaProps** ppOutput) = 0;
  virtual HRESULT SetOutputProps(DWORD dwOutputNum, IWMOutputMediaProps* pOutput) = 0;
  virtual HRESULT GetOutputNumberForStream(WORD wStreamNum, DWORD* pdwOutputNum) = 0;
  virtual HRESULT GetStreamNumberForOutput(DWORD dwOutputNum, WORD* pwStreamNum) = 0;

 protected:
  ~IWMSyncReader() = default;
};

// ---------------------------------------------------------------------------
// Functions

// A new reader, opened on nothing yet. No certificate is needed (null, 0).
HRESULT WMCreateSyncReader(IUnknown* pUnkCert, DWORD dwRights, IWMSyncReader** ppSyncReader);

// S_OK when the reader handles files with this name's extension;
// NS_E_INVALID_NAME when it does not.
HRESULT WMCheckURLExtension(LPCWSTR pwszURL);

}  // namespace Orvane
