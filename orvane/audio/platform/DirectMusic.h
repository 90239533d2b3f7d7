#pragma once
// DirectMusic: the music ports of the system, the performance that plays
// segments on them, and the loader that reads segments from files.
//
// Times come in two units. Reference time (REFERENCE_TIME) counts 100 ns
// ticks of the performance's clock. Music time (MUSIC_TIME) counts 768
// pulses a quarter note, so its rate follows the tempo.
// Implemented in system/music.
#include <cstdint>

#include "orvane/audio/platform/DirectSound.h"
#include "base/Unknown.h"
#include "base/WinTypes.h"

namespace Orvane {

using MUSIC_TIME = std::int32_t;

inline constexpr MUSIC_TIME DMUS_PPQ = 768;

// ---------------------------------------------------------------------------
// Identifiers

inline constexpr CLSID CLSID_DirectMusic{0x636b9f10, 0x0c7d, 0x11d1, {0x95, 0xb2, 0x00, 0x20, 0xaf, 0xdc, 0x74, 0x21}};
inline constexpr CLSID CLSID_DirectMusicSynth{0x58c2b4d0, 0x46e7, 0x11d1, {0x89, 0xac, 0x00, 0xa0, 0xc9, 0x05, 0x41, 0x29}};
inline constexpr CLSID CLSID_DirectMusicPerformance{0xd2ac2881, 0xb39b, 0x11d1, {0x87, 0x04, 0x00, 0x60, 0x08, 0x93, 0xb1, 0xbd}};
inline constexpr CLSID CLSID_DirectMusicSegment{0xd2ac2882, 0xb39b, 0x11d1, {0x87, 0x04, 0x00, 0x60, 0x08, 0x93, 0xb1, 0xbd}};
inline constexpr CLSID CLSID_DirectMusicSegmentState{0xd2ac2883, 0xb39b, 0x11d1, {0x87, 0x04, 0x00, 0x60, 0x08, 0x93, 0xb1, 0xbd}};
inline constexpr CLSID CLSID_DirectMusicLoader{0xd2ac2892, 0xb39b, 0x11d1, {0x87, 0x04, 0x00, 0x60, 0x08, 0x93, 0xb1, 0xbd}};

inline constexpr IID IID_IDirectMusic{0x6536115a, 0x7b2d, 0x11d2, {0xba, 0x18, 0x00, 0x00, 0xf8, 0x75, 0xac, 0x12}};
inline constexpr IID IID_IDirectMusicPort{0x08f2d8c9, 0x37c2, 0x11d2, {0xb9, 0xf9, 0x00, 0x00, 0xf8, 0x75, 0xac, 0x12}};
inline constexpr IID IID_IDirectMusicPerformance{0x07d43d03, 0x6523, 0x11d2, {0x87, 0x1d, 0x00, 0x60, 0x08, 0x93, 0xb1, 0xbd}};
inline constexpr IID IID_IDirectMusicPerformance2{0x6fc2cae0, 0xbc78, 0x11d2, {0xaf, 0xa6, 0x00, 0xaa, 0x00, 0x24, 0xd8, 0xb6}};
inline constexpr IID IID_IDirectMusicLoader{0x2ffaaca2, 0x5dca, 0x11d2, {0xaf, 0xa6, 0x00, 0xaa, 0x00, 0x24, 0xd8, 0xb6}};
inline constexpr IID IID_IDirectMusicObject{0xd2ac28b5, 0xb39b, 0x11d1, {0x87, 0x04, 0x00, 0x60, 0x08, 0x93, 0xb1, 0xbd}};
inline constexpr IID IID_IDirectMusicSegment{0xf96029a2, 0x4282, 0x11d2, {0x87, 0x17, 0x00, 0x60, 0x08, 0x93, 0xb1, 0xbd}};
inline constexpr IID IID_IDirectMusicSegment2{0xd38894d1, 0xc052, 0x11d2, {0x87, 0x2f, 0x00, 0x60, 0x08, 0x93, 0xb1, 0xbd}};
inline constexpr IID IID_IDirectMusicSegmentState{0xa3afdcc7, 0xd3ee, 0x11d1, {0xbc, 0x8d, 0x00, 0xa0, 0xc9, 0x22, 0xe6, 0xeb}};

// Object classes for the loader, and parameter types.
inline constexpr GUID GUID_DirectMusicAllTypes{0xd2ac2893, 0xb39b, 0x11d1, {0x87, 0x04, 0x00, 0x60, 0x08, 0x93, 0xb1, 0xbd}};
inline constexpr GUID GUID_StandardMIDIFile{0x06621075, 0xe92e, 0x11d1, {0xa8, 0xc5, 0x00, 0xc0, 0x4f, 0xa3, 0x72, 0x6e}};
inline constexpr GUID GUID_Download{0xd2ac28a7, 0xb39b, 0x11d1, {0x87, 0x04, 0x00, 0x60, 0x08, 0x93, 0xb1, 0xbd}};
inline constexpr GUID GUID_Unload{0xd2ac28a8, 0xb39b, 0x11d1, {0x87, 0x04, 0x00, 0x60, 0x08, 0x93, 0xb1, 0xbd}};
inline constexpr GUID GUID_PerfMasterVolume{0xd2ac28b1, 0xb39b, 0x11d1, {0x87, 0x04, 0x00, 0x60, 0x08, 0x93, 0xb1, 0xbd}};

// ---------------------------------------------------------------------------
// Status codes

inline constexpr HRESULT DMUS_S_PARTIALDOWNLOAD = MakeHResult(0x08781092u);
inline constexpr HRESULT DMUS_S_END = MakeHResult(0x08781202u);

inline constexpr HRESULT DMUS_E_DRIVER_FAILED = MakeHResult(0x88781101u);
inline constexpr HRESULT DMUS_E_INSUFFICIENTBUFFER = MakeHResult(0x88781104u);
inline constexpr HRESULT DMUS_E_NOTADLSCOL = MakeHResult(0x88781108u);
inline constexpr HRESULT DMUS_E_NOT_DOWNLOADED_TO_PORT = MakeHResult(0x88781120u);
inline constexpr HRESULT DMUS_E_SET_UNSUPPORTED = MakeHResult(0x88781123u);
inline constexpr HRESULT DMUS_E_GET_UNSUPPORTED = MakeHResult(0x88781124u);
inline constexpr HRESULT DMUS_E_SYNTHNOTCONFIGURED = MakeHResult(0x88781131u);
inline constexpr HRESULT DMUS_E_DMUSIC_RELEASED = MakeHResult(0x88781134u);
inline constexpr HRESULT DMUS_E_PORT_NOT_RENDER = MakeHResult(0x88781138u);
inline constexpr HRESULT DMUS_E_DSOUND_NOT_SET = MakeHResult(0x88781139u);
inline constexpr HRESULT DMUS_E_ALREADY_ACTIVATED = MakeHResult(0x8878113Au);
inline constexpr HRESULT DMUS_E_WAVEFORMATNOTSUPPORTED = MakeHResult(0x8878113Cu);
inline constexpr HRESULT DMUS_E_SYNTHINACTIVE = MakeHResult(0x8878113Du);
inline constexpr HRESULT DMUS_E_DSOUND_ALREADY_SET = MakeHResult(0x8878113Eu);
inline constexpr HRESULT DMUS_E_UNSUPPORTED_STREAM = MakeHResult(0x88781150u);
inline constexpr HRESULT DMUS_E_ALREADY_INITED = MakeHResult(0x88781151u);
inline constexpr HRESULT DMUS_E_NOT_FOUND = MakeHResult(0x88781161u);
inline constexpr HRESULT DMUS_E_NOT_INIT = MakeHResult(0x88781162u);
inline constexpr HRESULT DMUS_E_TYPE_UNSUPPORTED = MakeHResult(0x88781164u);
inline constexpr HRESULT DMUS_E_LOADER_NOCLASSID = MakeHResult(0x88781180u);
inline constexpr HRESULT DMUS_E_LOADER_BADPATH = MakeHResult(0x88781181u);
inline constexpr HRESULT DMUS_E_LOADER_FAILEDOPEN = MakeHResult(0x88781182u);
inline constexpr HRESULT DMUS_E_LOADER_FORMATNOTSUPPORTED = MakeHResult(0x88781183u);
inline constexpr HRESULT DMUS_E_LOADER_FAILEDCREATE = MakeHResult(0x88781184u);
inline constexpr HRESULT DMUS_E_LOADER_OBJECTNOTFOUND = MakeHResult(0x88781185u);
inline constexpr HRESULT DMUS_E_LOADER_NOFILENAME = MakeHResult(0x88781186u);
inline constexpr HRESULT DMUS_E_INVALIDFILE = MakeHResult(0x88781200u);
inline constexpr HRESULT DMUS_E_OUT_OF_RANGE = MakeHResult(0x88781202u);

// ---------------------------------------------------------------------------
// Ports

inline constexpr DWORD DMUS_MAX_DESCRIPTION = 128;

// DMUS_PORTCAPS.dwFlags
inline constexpr DWORD DMUS_PC_DLS = 0x00000001;
inline constexpr DWORD DMUS_PC_EXTERNAL = 0x00000002;
inline constexpr DWORD DMUS_PC_SOFTWARESYNTH = 0x00000004;
inline constexpr DWORD DMUS_PC_MEMORYSIZEFIXED = 0x00000008;
inline constexpr DWORD DMUS_PC_GMINHARDWARE = 0x00000010;
inline constexpr DWORD DMUS_PC_GSINHARDWARE = 0x00000020;
inline constexpr DWORD DMUS_PC_XGINHARDWARE = 0x00000040;
inline constexpr DWORD DMUS_PC_DIRECTSOUND = 0x00000080;
inline constexpr DWORD DMUS_PC_SHAREABLE = 0x00000100;
inline constexpr DWORD DMUS_PC_DLS2 = 0x00000200;
// DMUS_PORTCAPS.dwMemorySize of a port that uses system memory.
inline constexpr DWORD DMUS_PC_SYSTEMMEMORY = 0x7FFFFFFF;
// DMUS_PORTCAPS.dwClass
inline constexpr DWORD DMUS_PC_INPUTCLASS = 0;
inline constexpr DWORD DMUS_PC_OUTPUTCLASS = 1;
// DMUS_PORTCAPS.dwType
inline constexpr DWORD DMUS_PORT_WINMM_DRIVER = 0;
inline constexpr DWORD DMUS_PORT_USER_MODE_SYNTH = 1;
inline constexpr DWORD DMUS_PORT_KERNEL_MODE = 2;
// DMUS_PORTCAPS.dwEffectFlags, DMUS_PORTPARAMS.dwEffectFlags
inline constexpr DWORD DMUS_EFFECT_NONE = 0x00000000;
inline constexpr DWORD DMUS_EFFECT_REVERB = 0x00000001;
inline constexpr DWORD DMUS_EFFECT_CHORUS = 0x00000002;

struct DMUS_PORTCAPS {
  DWORD dwSize;
  DWORD dwFlags;
  GUID guidPort;
  DWORD dwClass;
  DWORD dwType;
  DWORD dwMemorySize;
  DWORD dwMaxChannelGroups;
  DWORD dwMaxVoices;
  DWORD dwMaxAudioChannels;
  DWORD dwEffectFlags;
  WCHAR wszDescription[DMUS_MAX_DESCRIPTION];
};
static_assert(sizeof(DMUS_PORTCAPS) == 308);

// DMUS_PORTPARAMS.dwValidParams
inline constexpr DWORD DMUS_PORTPARAMS_VOICES = 0x00000001;
inline constexpr DWORD DMUS_PORTPARAMS_CHANNELGROUPS = 0x00000002;
inline constexpr DWORD DMUS_PORTPARAMS_AUDIOCHANNELS = 0x00000004;
inline constexpr DWORD DMUS_PORTPARAMS_SAMPLERATE = 0x00000008;
inline constexpr DWORD DMUS_PORTPARAMS_EFFECTS = 0x00000020;
inline constexpr DWORD DMUS_PORTPARAMS_SHARE = 0x00000040;

// The port parameters in the DirectX 7 form (dwSize 32).
struct DMUS_PORTPARAMS {
  DWORD dwSize;
  DWORD dwValidParams;
  DWORD dwVoices;
  DWORD dwChannelGroups;
  DWORD dwAudioChannels;
  DWORD dwSampleRate;
  DWORD dwEffectFlags;
  BOOL fShare;
};
static_assert(sizeof(DMUS_PORTPARAMS) == 32);

// ---------------------------------------------------------------------------
// Loader object descriptions

inline constexpr DWORD DMUS_MAX_NAME = 64;
inline constexpr DWORD DMUS_MAX_CATEGORY = 64;
inline constexpr DWORD DMUS_MAX_FILENAME = 260;

// DMUS_OBJECTDESC.dwValidData
inline constexpr DWORD DMUS_OBJ_OBJECT = 1u << 0;
inline constexpr DWORD DMUS_OBJ_CLASS = 1u << 1;
inline constexpr DWORD DMUS_OBJ_NAME = 1u << 2;
inline constexpr DWORD DMUS_OBJ_CATEGORY = 1u << 3;
inline constexpr DWORD DMUS_OBJ_FILENAME = 1u << 4;
inline constexpr DWORD DMUS_OBJ_FULLPATH = 1u << 5;
inline constexpr DWORD DMUS_OBJ_URL = 1u << 6;
inline constexpr DWORD DMUS_OBJ_VERSION = 1u << 7;
inline constexpr DWORD DMUS_OBJ_DATE = 1u << 8;
inline constexpr DWORD DMUS_OBJ_LOADED = 1u << 9;
inline constexpr DWORD DMUS_OBJ_MEMORY = 1u << 10;
inline constexpr DWORD DMUS_OBJ_STREAM = 1u << 11;

struct FILETIME {
  DWORD dwLowDateTime;
  DWORD dwHighDateTime;
};

struct DMUS_VERSION {
  DWORD dwVersionMS;
  DWORD dwVersionLS;
};

struct IStream;

// The published dwSize of this record is 848, its size with 32-bit pointers;
// the loader takes dwSize as a version tag and also accepts this build's size.
struct DMUS_OBJECTDESC {
  DWORD dwSize;
  DWORD dwValidData;
  GUID guidObject;
  GUID guidClass;
  FILETIME ftDate;
  DMUS_VERSION vVersion;
  WCHAR wszName[DMUS_MAX_NAME];
  WCHAR wszCategory[DMUS_MAX_CATEGORY];
  WCHAR wszFileName[DMUS_MAX_FILENAME];
  LONGLONG llMemLength;
  BYTE* pbMemData;
  IStream* pStream;
};
inline constexpr DWORD DMUS_OBJECTDESC_PUBLISHED_SIZE = 848;

// ---------------------------------------------------------------------------
// Segments and playing

inline constexpr DWORD DMUS_SEG_REPEAT_INFINITE = 0xFFFFFFFF;

// IDirectMusicPerformance::PlaySegment flags
inline constexpr DWORD DMUS_SEGF_REFTIME = 1u << 6;
inline constexpr DWORD DMUS_SEGF_SECONDARY = 1u << 7;
inline constexpr DWORD DMUS_SEGF_QUEUE = 1u << 8;
inline constexpr DWORD DMUS_SEGF_CONTROL = 1u << 9;
inline constexpr DWORD DMUS_SEGF_AFTERPREPARETIME = 1u << 10;
inline constexpr DWORD DMUS_SEGF_GRID = 1u << 11;
inline constexpr DWORD DMUS_SEGF_BEAT = 1u << 12;
inline constexpr DWORD DMUS_SEGF_MEASURE = 1u << 13;
inline constexpr DWORD DMUS_SEGF_DEFAULT = 1u << 14;
inline constexpr DWORD DMUS_SEGF_NOINVALIDATE = 1u << 15;

// GUID_PerfMasterVolume: a 32-bit value in hundredths of a decibel.
inline constexpr LONG DMUS_VOLUME_MAX = 2000;
inline constexpr LONG DMUS_VOLUME_MIN = -20000;

// ---------------------------------------------------------------------------
// Interfaces

struct IDirectMusicPort;
struct IDirectMusicSegment;
struct IDirectMusicSegmentState;

// The system's music ports.
struct IDirectMusic : IUnknown {
  static constexpr const IID& Iid = IID_IDirectMusic;
  // S_OK with the port's capabilities, S_FALSE past the last port.
  virtual HRESULT EnumPort(DWORD dwIndex, DMUS_PORTCAPS* pPortCaps) = 0;
  // GUID_NULL names the default port. S_FALSE: created, but some parameters
  // were changed; the changed values are written back.
  virtual HRESULT CreatePort(REFCLSID rclsidPort, DMUS_PORTPARAMS* pPortParams, IDirectMusicPort** ppPort,
                             IUnknown* pUnkOuter) = 0;
  virtual HRESULT GetDefaultPort(GUID* pguidPort) = 0;
  // The DirectSound object that synthesizer ports created later render
  // through when they are not given one of their own.
  virtual HRESULT SetDirectSound(IDirectSound* pDirectSound, HWND hWnd) = 0;

 protected:
  ~IDirectMusic() = default;
};

// One music port. A synthesizer port (DMUS_PC_DIRECTSOUND) renders into a
// DirectSound buffer once it is active.
struct IDirectMusicPort : IUnknown {
  static constexpr const IID& Iid = IID_IDirectMusicPort;
  virtual HRESULT GetCaps(DMUS_PORTCAPS* pPortCaps) = 0;
  virtual HRESULT SetNumChannelGroups(DWORD dwChannelGroups) = 0;
  virtual HRESULT GetNumChannelGroups(DWORD* pdwChannelGroups) = 0;
  virtual HRESULT Activate(BOOL fActive) = 0;
  // The port keeps its own references to both until it is released.
  virtual HRESULT SetDirectSound(IDirectSound* pDirectSound, IDirectSoundBuffer* pDirectSoundBuffer) = 0;
  // With a null format, reports the size the format needs; otherwise copies
  // it into a block of *pdwWaveFormatExSize bytes. Also reports the size of
  // the buffer the port wants to render into.
  virtual HRESULT GetFormat(WAVEFORMATEX* pWaveFormatEx, DWORD* pdwWaveFormatExSize, DWORD* pdwBufferSize) = 0;

 protected:
  ~IDirectMusicPort() = default;
};

// What the loader knows of an object it made.
struct IDirectMusicObject : IUnknown {
  static constexpr const IID& Iid = IID_IDirectMusicObject;
  virtual HRESULT GetDescriptor(DMUS_OBJECTDESC* pDesc) = 0;

 protected:
  ~IDirectMusicObject() = default;
};

// A piece of music: what plays, from where, and how it loops.
struct IDirectMusicSegment : IUnknown {
  static constexpr const IID& Iid = IID_IDirectMusicSegment;
  virtual HRESULT GetLength(MUSIC_TIME* pmtLength) = 0;
  virtual HRESULT SetRepeats(DWORD dwRepeats) = 0;
  virtual HRESULT GetRepeats(DWORD* pdwRepeats) = 0;
  virtual HRESULT SetParam(REFGUID rguidType, DWORD dwGroupBits, DWORD dwIndex, MUSIC_TIME mtTime, void* pParam) = 0;
  virtual HRESULT SetStartPoint(MUSIC_TIME mtStart) = 0;
  virtual HRESULT GetStartPoint(MUSIC_TIME* pmtStart) = 0;
  // (0, 0) loops the whole segment.
  virtual HRESULT SetLoopPoints(MUSIC_TIME mtStart, MUSIC_TIME mtEnd) = 0;
  virtual HRESULT GetLoopPoints(MUSIC_TIME* pmtStart, MUSIC_TIME* pmtEnd) = 0;

 protected:
  ~IDirectMusicSegment() = default;
};

struct IDirectMusicSegment2 : IDirectMusicSegment {
  static constexpr const IID& Iid = IID_IDirectMusicSegment2;

 protected:
  ~IDirectMusicSegment2() = default;
};

// One playing of a segment.
struct IDirectMusicSegmentState : IUnknown {
  static constexpr const IID& Iid = IID_IDirectMusicSegmentState;
  virtual HRESULT GetRepeats(DWORD* pdwRepeats) = 0;
  virtual HRESULT GetSegment(IDirectMusicSegment** ppSegment) = 0;
  virtual HRESULT GetStartTime(MUSIC_TIME* pmtStart) = 0;
  // The position within the segment reached so far.
  virtual HRESULT GetSeek(MUSIC_TIME* pmtSeek) = 0;
  virtual HRESULT GetStartPoint(MUSIC_TIME* pmtStart) = 0;

 protected:
  ~IDirectMusicSegmentState() = default;
};

// Plays segments on its ports, in its own tempo.
struct IDirectMusicPerformance : IUnknown {
  static constexpr const IID& Iid = IID_IDirectMusicPerformance;
  // *ppDirectMusic null: the performance makes the DirectMusic object and
  // hands back a reference to it.
  virtual HRESULT Init(IDirectMusic** ppDirectMusic, IDirectSound* pDirectSound, HWND hWnd) = 0;
  // i64StartTime 0: as soon as possible; otherwise music time, or reference
  // time with DMUS_SEGF_REFTIME.
  virtual HRESULT PlaySegment(IDirectMusicSegment* pSegment, DWORD dwFlags, LONGLONG i64StartTime,
                              IDirectMusicSegmentState** ppSegmentState) = 0;
  // Stops the segment's playings, one playing, or (both null) everything.
  virtual HRESULT Stop(IDirectMusicSegment* pSegment, IDirectMusicSegmentState* pSegmentState, MUSIC_TIME mtTime,
                       DWORD dwFlags) = 0;
  // The primary segment's playing at mtTime.
  virtual HRESULT GetSegmentState(IDirectMusicSegmentState** ppSegmentState, MUSIC_TIME mtTime) = 0;
  virtual HRESULT GetTime(REFERENCE_TIME* prtNow, MUSIC_TIME* pmtNow) = 0;
  virtual HRESULT AddPort(IDirectMusicPort* pPort) = 0;
  virtual HRESULT RemovePort(IDirectMusicPort* pPort) = 0;
  // PChannels dwBlockNum*16 to dwBlockNum*16+15 play on channel group dwGroup
  // of the port.
  virtual HRESULT AssignPChannelBlock(DWORD dwBlockNum, IDirectMusicPort* pPort, DWORD dwGroup) = 0;
  virtual HRESULT GetGlobalParam(REFGUID rguidType, void* pParam, DWORD dwSize) = 0;
  virtual HRESULT SetGlobalParam(REFGUID rguidType, void* pParam, DWORD dwSize) = 0;
  virtual HRESULT CloseDown() = 0;
  // S_OK while playing, S_FALSE otherwise.
  virtual HRESULT IsPlaying(IDirectMusicSegment* pSegment, IDirectMusicSegmentState* pSegState) = 0;
  virtual HRESULT ReferenceToMusicTime(REFERENCE_TIME rtTime, MUSIC_TIME* pmtTime) = 0;
  virtual HRESULT MusicToReferenceTime(MUSIC_TIME mtTime, REFERENCE_TIME* prtTime) = 0;

 protected:
  ~IDirectMusicPerformance() = default;
};

struct IDirectMusicPerformance2 : IDirectMusicPerformance {
  static constexpr const IID& Iid = IID_IDirectMusicPerformance2;

 protected:
  ~IDirectMusicPerformance2() = default;
};

// Finds and reads objects; keeps what it has made in a cache.
struct IDirectMusicLoader : IUnknown {
  static constexpr const IID& Iid = IID_IDirectMusicLoader;
  // DMUS_OBJ_CLASS, and one of DMUS_OBJ_FILENAME (relative to the search
  // directory, or the current directory), DMUS_OBJ_FULLPATH or
  // DMUS_OBJ_MEMORY.
  virtual HRESULT GetObject(DMUS_OBJECTDESC* pDesc, REFIID riid, void** ppv) = 0;
  virtual HRESULT SetSearchDirectory(REFGUID rguidClass, WCHAR* pwzPath, BOOL fClear) = 0;
  // Forgets the cached objects of a class (GUID_DirectMusicAllTypes: all).
  virtual HRESULT ClearCache(REFGUID rguidClass) = 0;
  // Forgets one cached object; S_FALSE when it was not cached.
  virtual HRESULT ReleaseObject(IDirectMusicObject* pObject) = 0;

 protected:
  ~IDirectMusicLoader() = default;
};

}  // namespace Orvane
