#pragma once
// DirectSound: the sound device object, its primary and secondary buffers,
// the records they exchange and the published flag and status values.
//
// DSBUFFERDESC.dwSize is a version tag that callers fill with the published
// 32-bit size (36); the record itself is laid out naturally for the target
// (40 bytes on x86-64), so implementations never read it as a byte count.
// Implemented in system/sound.
#include "base/Unknown.h"
#include "base/WinTypes.h"

namespace Orvane {

struct IDirectSound;
struct IDirectSoundBuffer;

using LPDIRECTSOUND = IDirectSound*;
using LPDIRECTSOUNDBUFFER = IDirectSoundBuffer*;
using LPUNKNOWN = IUnknown*;
using LPCGUID = const GUID*;
using LPLONG = LONG*;
using LPDWORD = DWORD*;

// ---------------------------------------------------------------------------
// Identifiers

inline constexpr CLSID CLSID_DirectSound{0x47D4D946, 0x62E8, 0x11CF, {0x93, 0xBC, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
inline constexpr IID IID_IDirectSound{0x279AFA83, 0x4981, 0x11CE, {0xA5, 0x21, 0x00, 0x20, 0xAF, 0x0B, 0xE5, 0x60}};
inline constexpr IID IID_IDirectSoundBuffer{0x279AFA85, 0x4981, 0x11CE, {0xA5, 0x21, 0x00, 0x20, 0xAF, 0x0B, 0xE5, 0x60}};
// IDirectSound::Initialize: the default playback device (as a null GUID is).
inline constexpr GUID DSDEVID_DefaultPlayback{0xDEF00000, 0x9C6D, 0x47ED, {0xAA, 0xF1, 0x4D, 0xDA, 0x8F, 0x2B, 0x5C, 0x03}};

// ---------------------------------------------------------------------------
// Wave format

inline constexpr WORD WAVE_FORMAT_PCM = 1;

// The format of PCM samples, laid out as it lies in a WAV file's fmt chunk:
// packed, 18 bytes. cbSize counts extra bytes after the record (0 for PCM).
#pragma pack(push, 1)
struct WAVEFORMATEX {
  WORD wFormatTag;
  WORD nChannels;
  DWORD nSamplesPerSec;
  DWORD nAvgBytesPerSec;  // nSamplesPerSec * nBlockAlign
  WORD nBlockAlign;       // bytes per frame: nChannels * wBitsPerSample / 8
  WORD wBitsPerSample;
  WORD cbSize;
};
#pragma pack(pop)
static_assert(sizeof(WAVEFORMATEX) == 18);
using LPWAVEFORMATEX = WAVEFORMATEX*;
using LPCWAVEFORMATEX = const WAVEFORMATEX*;

inline constexpr WORD WAVE_FORMAT_EXTENSIBLE = 0xFFFE;

// A format record whose extension says what its samples are: the sub-format
// (PCM, IEEE float, ...), how many bits of each wBitsPerSample container
// carry the sample (the most significant ones), and which speakers the
// channels feed. Format.cbSize is 22. Packed, 40 bytes, as in a fmt chunk.
#pragma pack(push, 1)
struct WAVEFORMATEXTENSIBLE {
  WAVEFORMATEX Format;
  union {
    WORD wValidBitsPerSample;
    WORD wSamplesPerBlock;
    WORD wReserved;
  } Samples;
  DWORD dwChannelMask;
  GUID SubFormat;
};
#pragma pack(pop)
static_assert(sizeof(WAVEFORMATEXTENSIBLE) == 40);

inline constexpr GUID KSDATAFORMAT_SUBTYPE_PCM{0x00000001, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};

// ---------------------------------------------------------------------------
// Records

struct DSBUFFERDESC {
  DWORD dwSize;         // 36: the version tag, not this record's byte count
  DWORD dwFlags;        // DSBCAPS_*
  DWORD dwBufferBytes;  // 0 for the primary buffer
  DWORD dwReserved;
  LPWAVEFORMATEX lpwfxFormat;  // null for the primary buffer
  GUID guid3DAlgorithm;
};
static_assert(sizeof(DSBUFFERDESC) == (sizeof(void*) == 8 ? 40 : 36));
using LPDSBUFFERDESC = DSBUFFERDESC*;
using LPCDSBUFFERDESC = const DSBUFFERDESC*;

struct DSBCAPS {
  DWORD dwSize;  // 20
  DWORD dwFlags;
  DWORD dwBufferBytes;
  DWORD dwUnlockTransferRate;
  DWORD dwPlayCpuOverhead;
};
static_assert(sizeof(DSBCAPS) == 20);
using LPDSBCAPS = DSBCAPS*;

struct DSCAPS {
  DWORD dwSize;  // 96
  DWORD dwFlags;
  DWORD dwMinSecondarySampleRate;
  DWORD dwMaxSecondarySampleRate;
  DWORD dwPrimaryBuffers;
  DWORD dwMaxHwMixingAllBuffers;
  DWORD dwMaxHwMixingStaticBuffers;
  DWORD dwMaxHwMixingStreamingBuffers;
  DWORD dwFreeHwMixingAllBuffers;
  DWORD dwFreeHwMixingStaticBuffers;
  DWORD dwFreeHwMixingStreamingBuffers;
  DWORD dwMaxHw3DAllBuffers;
  DWORD dwMaxHw3DStaticBuffers;
  DWORD dwMaxHw3DStreamingBuffers;
  DWORD dwFreeHw3DAllBuffers;
  DWORD dwFreeHw3DStaticBuffers;
  DWORD dwFreeHw3DStreamingBuffers;
  DWORD dwTotalHwMemBytes;
  DWORD dwFreeHwMemBytes;
  DWORD dwMaxContigFreeHwMemBytes;
  DWORD dwUnlockTransferRateHwBuffers;
  DWORD dwPlayCpuOverheadSwBuffers;
  DWORD dwReserved1;
  DWORD dwReserved2;
};
static_assert(sizeof(DSCAPS) == 96);
using LPDSCAPS = DSCAPS*;

// ---------------------------------------------------------------------------
// Flags and limits

// DSCAPS.dwFlags
inline constexpr DWORD DSCAPS_PRIMARYMONO = 0x00000001;
inline constexpr DWORD DSCAPS_PRIMARYSTEREO = 0x00000002;
inline constexpr DWORD DSCAPS_PRIMARY8BIT = 0x00000004;
inline constexpr DWORD DSCAPS_PRIMARY16BIT = 0x00000008;
inline constexpr DWORD DSCAPS_CONTINUOUSRATE = 0x00000010;
inline constexpr DWORD DSCAPS_EMULDRIVER = 0x00000020;
inline constexpr DWORD DSCAPS_CERTIFIED = 0x00000040;
inline constexpr DWORD DSCAPS_SECONDARYMONO = 0x00000100;
inline constexpr DWORD DSCAPS_SECONDARYSTEREO = 0x00000200;
inline constexpr DWORD DSCAPS_SECONDARY8BIT = 0x00000400;
inline constexpr DWORD DSCAPS_SECONDARY16BIT = 0x00000800;

// DSBUFFERDESC.dwFlags and DSBCAPS.dwFlags
inline constexpr DWORD DSBCAPS_PRIMARYBUFFER = 0x00000001;
inline constexpr DWORD DSBCAPS_STATIC = 0x00000002;
inline constexpr DWORD DSBCAPS_LOCHARDWARE = 0x00000004;
inline constexpr DWORD DSBCAPS_LOCSOFTWARE = 0x00000008;
inline constexpr DWORD DSBCAPS_CTRL3D = 0x00000010;
inline constexpr DWORD DSBCAPS_CTRLFREQUENCY = 0x00000020;
inline constexpr DWORD DSBCAPS_CTRLPAN = 0x00000040;
inline constexpr DWORD DSBCAPS_CTRLVOLUME = 0x00000080;
inline constexpr DWORD DSBCAPS_CTRLPOSITIONNOTIFY = 0x00000100;
inline constexpr DWORD DSBCAPS_STICKYFOCUS = 0x00004000;
inline constexpr DWORD DSBCAPS_GLOBALFOCUS = 0x00008000;
inline constexpr DWORD DSBCAPS_GETCURRENTPOSITION2 = 0x00010000;
inline constexpr DWORD DSBCAPS_MUTE3DATMAXDISTANCE = 0x00020000;
inline constexpr DWORD DSBCAPS_LOCDEFER = 0x00040000;

// IDirectSound::SetCooperativeLevel
inline constexpr DWORD DSSCL_NORMAL = 0x00000001;
inline constexpr DWORD DSSCL_PRIORITY = 0x00000002;
inline constexpr DWORD DSSCL_EXCLUSIVE = 0x00000003;
inline constexpr DWORD DSSCL_WRITEPRIMARY = 0x00000004;

// IDirectSound::GetSpeakerConfig
inline constexpr DWORD DSSPEAKER_HEADPHONE = 0x00000001;
inline constexpr DWORD DSSPEAKER_MONO = 0x00000002;
inline constexpr DWORD DSSPEAKER_STEREO = 0x00000004;

// IDirectSoundBuffer::Play
inline constexpr DWORD DSBPLAY_LOOPING = 0x00000001;

// IDirectSoundBuffer::Lock
inline constexpr DWORD DSBLOCK_FROMWRITECURSOR = 0x00000001;
inline constexpr DWORD DSBLOCK_ENTIREBUFFER = 0x00000002;

// IDirectSoundBuffer::GetStatus
inline constexpr DWORD DSBSTATUS_PLAYING = 0x00000001;
inline constexpr DWORD DSBSTATUS_BUFFERLOST = 0x00000002;
inline constexpr DWORD DSBSTATUS_LOOPING = 0x00000004;
inline constexpr DWORD DSBSTATUS_LOCHARDWARE = 0x00000008;
inline constexpr DWORD DSBSTATUS_LOCSOFTWARE = 0x00000010;
inline constexpr DWORD DSBSTATUS_TERMINATED = 0x00000020;

// Volume in hundredths of a decibel of attenuation.
inline constexpr LONG DSBVOLUME_MIN = -10000;
inline constexpr LONG DSBVOLUME_MAX = 0;

inline constexpr LONG DSBPAN_LEFT = -10000;
inline constexpr LONG DSBPAN_CENTER = 0;
inline constexpr LONG DSBPAN_RIGHT = 10000;

// Sample rates a secondary buffer may play at; ORIGINAL restores the format's.
inline constexpr DWORD DSBFREQUENCY_ORIGINAL = 0;
inline constexpr DWORD DSBFREQUENCY_MIN = 100;
inline constexpr DWORD DSBFREQUENCY_MAX = 100000;

// Byte sizes of a secondary buffer.
inline constexpr DWORD DSBSIZE_MIN = 4;
inline constexpr DWORD DSBSIZE_MAX = 0x0FFFFFFF;

// ---------------------------------------------------------------------------
// Status codes

constexpr HRESULT MakeDirectSoundHResult(std::uint32_t code) noexcept { return MakeHResult(0x88780000u | code); }

inline constexpr HRESULT DS_OK = S_OK;
inline constexpr HRESULT DS_NO_VIRTUALIZATION = MakeHResult(0x0878000Au);
inline constexpr HRESULT DSERR_ALLOCATED = MakeDirectSoundHResult(10);
inline constexpr HRESULT DSERR_CONTROLUNAVAIL = MakeDirectSoundHResult(30);
inline constexpr HRESULT DSERR_INVALIDPARAM = E_INVALIDARG;
inline constexpr HRESULT DSERR_INVALIDCALL = MakeDirectSoundHResult(50);
inline constexpr HRESULT DSERR_GENERIC = E_FAIL;
inline constexpr HRESULT DSERR_PRIOLEVELNEEDED = MakeDirectSoundHResult(70);
inline constexpr HRESULT DSERR_OUTOFMEMORY = E_OUTOFMEMORY;
inline constexpr HRESULT DSERR_BADFORMAT = MakeDirectSoundHResult(100);
inline constexpr HRESULT DSERR_UNSUPPORTED = E_NOTIMPL;
inline constexpr HRESULT DSERR_NODRIVER = MakeDirectSoundHResult(120);
inline constexpr HRESULT DSERR_ALREADYINITIALIZED = MakeDirectSoundHResult(130);
inline constexpr HRESULT DSERR_NOAGGREGATION = CLASS_E_NOAGGREGATION;
inline constexpr HRESULT DSERR_BUFFERLOST = MakeDirectSoundHResult(150);
inline constexpr HRESULT DSERR_OTHERAPPHASPRIO = MakeDirectSoundHResult(160);
inline constexpr HRESULT DSERR_UNINITIALIZED = MakeDirectSoundHResult(170);
inline constexpr HRESULT DSERR_NOINTERFACE = E_NOINTERFACE;
inline constexpr HRESULT DSERR_ACCESSDENIED = E_ACCESSDENIED;
static_assert(DSERR_BADFORMAT == -2005401500);

// ---------------------------------------------------------------------------
// Interfaces

// The sound device: makes buffers and sets how the program shares it.
struct IDirectSound : IUnknown {
  static constexpr const IID& Iid = IID_IDirectSound;
  // A primary buffer (DSBCAPS_PRIMARYBUFFER, no format, size 0) or a
  // secondary buffer of the given PCM format and byte size.
  virtual HRESULT CreateSoundBuffer(LPCDSBUFFERDESC pcDSBufferDesc, LPDIRECTSOUNDBUFFER* ppDSBuffer,
                                    LPUNKNOWN pUnkOuter) = 0;
  virtual HRESULT GetCaps(LPDSCAPS pDSCaps) = 0;
  // A new secondary buffer sharing the original's sample memory, with its
  // own position, state and volume.
  virtual HRESULT DuplicateSoundBuffer(LPDIRECTSOUNDBUFFER pDSBufferOriginal,
                                       LPDIRECTSOUNDBUFFER* ppDSBufferDuplicate) = 0;
  virtual HRESULT SetCooperativeLevel(HWND hwnd, DWORD dwLevel) = 0;
  virtual HRESULT Compact() = 0;
  virtual HRESULT GetSpeakerConfig(LPDWORD pdwSpeakerConfig) = 0;
  virtual HRESULT SetSpeakerConfig(DWORD dwSpeakerConfig) = 0;
  // Opens the device; a null GUID names the default device.
  virtual HRESULT Initialize(LPCGUID pcGuidDevice) = 0;

 protected:
  ~IDirectSound() = default;
};

// One buffer of samples. The primary buffer is the mix itself (its format
// and volume are the output's); secondary buffers are mixed into it while
// they play.
struct IDirectSoundBuffer : IUnknown {
  static constexpr const IID& Iid = IID_IDirectSoundBuffer;
  virtual HRESULT GetCaps(LPDSBCAPS pDSBufferCaps) = 0;
  // Byte offsets of the play cursor and of the write cursor (the first byte
  // that is safe to write).
  virtual HRESULT GetCurrentPosition(LPDWORD pdwCurrentPlayCursor, LPDWORD pdwCurrentWriteCursor) = 0;
  // With a null format, reports the size needed in pdwSizeWritten.
  virtual HRESULT GetFormat(LPWAVEFORMATEX pwfxFormat, DWORD dwSizeAllocated, LPDWORD pdwSizeWritten) = 0;
  virtual HRESULT GetVolume(LPLONG plVolume) = 0;
  virtual HRESULT GetPan(LPLONG plPan) = 0;
  virtual HRESULT GetFrequency(LPDWORD pdwFrequency) = 0;
  virtual HRESULT GetStatus(LPDWORD pdwStatus) = 0;
  virtual HRESULT Initialize(LPDIRECTSOUND pDirectSound, LPCDSBUFFERDESC pcDSBufferDesc) = 0;
  // Write access to dwBytes from dwOffset: one region, or two when it wraps
  // past the end. DSBLOCK_ENTIREBUFFER locks the whole buffer.
  virtual HRESULT Lock(DWORD dwOffset, DWORD dwBytes, LPVOID* ppvAudioPtr1, LPDWORD pdwAudioBytes1,
                       LPVOID* ppvAudioPtr2, LPDWORD pdwAudioBytes2, DWORD dwFlags) = 0;
  // Plays from the current position to the end, or repeatedly with
  // DSBPLAY_LOOPING. A buffer already playing goes on.
  virtual HRESULT Play(DWORD dwReserved1, DWORD dwPriority, DWORD dwFlags) = 0;
  virtual HRESULT SetCurrentPosition(DWORD dwNewPosition) = 0;
  virtual HRESULT SetFormat(LPCWAVEFORMATEX pcfxFormat) = 0;
  // Attenuation in hundredths of a decibel, DSBVOLUME_MIN to DSBVOLUME_MAX.
  virtual HRESULT SetVolume(LONG lVolume) = 0;
  virtual HRESULT SetPan(LONG lPan) = 0;
  virtual HRESULT SetFrequency(DWORD dwFrequency) = 0;
  // Halts playing; the position stays.
  virtual HRESULT Stop() = 0;
  // Gives back the regions of a Lock, with the byte counts written.
  virtual HRESULT Unlock(LPVOID pvAudioPtr1, DWORD dwAudioBytes1, LPVOID pvAudioPtr2, DWORD dwAudioBytes2) = 0;
  virtual HRESULT Restore() = 0;

 protected:
  ~IDirectSoundBuffer() = default;
};

}  // namespace Orvane
