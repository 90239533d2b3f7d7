/*
 * Gives callers and the implementation one agreed set of record layouts, flag bits and method
 * order for the display. IDirectDraw7 makes surfaces and clippers; a caller passes a tagged
 * DDSURFACEDESC2 to create or lock a surface, and a lock hands pitch, pointer and pixel format
 * back in the same record. Flag words say which members of a record count, and many members share
 * storage in unions. Methods report through HRESULT and hand results out through pointer
 * parameters.
 */
#pragma once
// DirectDraw 7: the display object, its surfaces and clippers, the records
// they exchange and the published flag and status values.
//
// dwSize fields are a version tag that callers fill with the published
// 32-bit size (124 for DDSURFACEDESC2); the records themselves are laid out
// naturally for the target, so the byte counts differ on 64-bit builds.
// Implemented in system/display.
#include "base/Handles.h"
#include "orvane/platform/Rect.h"
#include "base/Unknown.h"
#include "base/WinTypes.h"

namespace Orvane {

using HANDLE = void*;

// Declared ahead because DDBLTFX holds surface pointers and the clipper's Initialize takes an
// IDirectDraw7, both before those types are defined. Being in namespace Orvane, they are distinct
// from any global types of the same name.
struct IDirectDraw7;
struct IDirectDrawSurface7;
struct IDirectDrawClipper;

// ---------------------------------------------------------------------------
// Identifiers

inline constexpr CLSID CLSID_DirectDraw{0xD7B70EE0, 0x4340, 0x11CF, {0xB0, 0x63, 0x00, 0x20, 0xAF, 0xC2, 0xCD, 0x35}};
inline constexpr CLSID CLSID_DirectDraw7{0x3C305196, 0x50DB, 0x11D3, {0x9C, 0xFE, 0x00, 0xC0, 0x4F, 0xD9, 0x30, 0xC5}};
inline constexpr CLSID CLSID_DirectDrawClipper{0x593817A0, 0x7DB3, 0x11CF, {0xA2, 0xDE, 0x00, 0xAA, 0x00, 0xB9, 0x33, 0x56}};
inline constexpr IID IID_IDirectDraw7{0x15E65EC0, 0x3B9C, 0x11D2, {0xB9, 0x2F, 0x00, 0x60, 0x97, 0x97, 0xEA, 0x5B}};
inline constexpr IID IID_IDirectDrawSurface7{0x06675A80, 0x3B9B, 0x11D2, {0xB9, 0x2F, 0x00, 0x60, 0x97, 0x97, 0xEA, 0x5B}};
inline constexpr IID IID_IDirectDrawClipper{0x6C14DB85, 0xA733, 0x11CE, {0xA5, 0x21, 0x00, 0x20, 0xAF, 0x0B, 0xE5, 0x60}};

// ---------------------------------------------------------------------------
// Records

struct DDCOLORKEY {
  // The two values are a range with both ends included; a single colour has the same value in both
  // fields.
  DWORD dwColorSpaceLowValue;
  DWORD dwColorSpaceHighValue;
};
static_assert(sizeof(DDCOLORKEY) == 8);

// Eight DWORDs, the last five of them unions. dwFlags decides which name in each union is meant;
// for DDPF_RGB they are the bit count and the red, green, blue and alpha masks.
struct DDPIXELFORMAT {
  DWORD dwSize;
  DWORD dwFlags;
  DWORD dwFourCC;
  union {
    DWORD dwRGBBitCount;
    DWORD dwYUVBitCount;
    DWORD dwZBufferBitDepth;
    DWORD dwAlphaBitDepth;
    DWORD dwLuminanceBitCount;
  };
  union {
    DWORD dwRBitMask;
    DWORD dwYBitMask;
    DWORD dwStencilBitDepth;
    DWORD dwLuminanceBitMask;
  };
  union {
    DWORD dwGBitMask;
    DWORD dwUBitMask;
    DWORD dwZBitMask;
  };
  union {
    DWORD dwBBitMask;
    DWORD dwVBitMask;
    DWORD dwStencilBitMask;
  };
  union {
    // For RGB formats this counts only when dwFlags has DDPF_ALPHAPIXELS. Without that flag the
    // spare byte of a 32-bit pixel holds no alpha, and CopySurfaceRows sets it to 0xFF.
    DWORD dwRGBAlphaBitMask;
    DWORD dwYUVAlphaBitMask;
    DWORD dwLuminanceAlphaBitMask;
    DWORD dwRGBZBitMask;
    DWORD dwYUVZBitMask;
  };
};
static_assert(sizeof(DDPIXELFORMAT) == 32);

// Capability bits are split by word: DDSCAPS_* values belong in dwCaps and DDSCAPS2_* values in
// dwCaps2.
struct DDSCAPS2 {
  DWORD dwCaps;
  DWORD dwCaps2;
  DWORD dwCaps3;
  union {
    DWORD dwCaps4;
    DWORD dwVolumeDepth;
  };
};
static_assert(sizeof(DDSCAPS2) == 16);

// Used in both directions: a caller describes the surface it wants, or receives the description of
// one that exists. Zero it and set dwSize before passing it, as CopyToBitmap does.
struct DDSURFACEDESC2 {
  DWORD dwSize;   // 124: the version tag, not this record's byte count
  DWORD dwFlags;  // DDSD_*: which of the fields below are meant
  DWORD dwHeight;
  DWORD dwWidth;
  // DDSD_PITCH and DDSD_LINEARSIZE say which of the two is present. The pitch is in bytes and may
  // exceed the width times the pixel size, so rows must be stepped by it.
  union {
    LONG lPitch;
    DWORD dwLinearSize;
  };
  union {
    DWORD dwBackBufferCount;
    DWORD dwDepth;
  };
  union {
    DWORD dwMipMapCount;
    DWORD dwRefreshRate;
    DWORD dwSrcVBHandle;
  };
  DWORD dwAlphaBitDepth;
  DWORD dwReserved;
  // Address of the first pixel of the locked area, usable only between Lock and the matching
  // Unlock. Row y starts y times lPitch bytes after it: with a pitch of 512, row 3 starts at byte
  // 1536.
  LPVOID lpSurface;
  union {
    DDCOLORKEY ddckCKDestOverlay;
    DWORD dwEmptyFaceColor;
  };
  DDCOLORKEY ddckCKDestBlt;
  DDCOLORKEY ddckCKSrcOverlay;
  DDCOLORKEY ddckCKSrcBlt;
  union {
    DDPIXELFORMAT ddpfPixelFormat;
    DWORD dwFVF;
  };
  DDSCAPS2 ddsCaps;
  DWORD dwTextureStage;
};
// With 8-byte pointers lpSurface needs four bytes of padding before it and is four bytes wider,
// and the record ends with four more to keep its alignment: 124 + 12 = 136. This is why sizeof
// must not be used to fill dwSize.
static_assert(sizeof(void*) != 8 || sizeof(DDSURFACEDESC2) == 136);
static_assert(sizeof(void*) != 4 || sizeof(DDSURFACEDESC2) == 124);

// The published size tag of DDSURFACEDESC2.
inline constexpr DWORD DDSURFACEDESC2_SIZE = 124;

struct DDDEVICEIDENTIFIER2 {
  char szDriver[512];
  char szDescription[512];  // zero-terminated, in the system's ANSI code page
  LONGLONG liDriverVersion;
  DWORD dwVendorId;
  DWORD dwDeviceId;
  DWORD dwSubSysId;
  DWORD dwRevision;
  GUID guidDeviceIdentifier;
  DWORD dwWHQLLevel;
};
// The fields add up to 1068 bytes: 1024 of text, 8 of version, 16 of ids, a 16-byte GUID and 4
// more. The 8-byte alignment of liDriverVersion rounds that up to 1072.
static_assert(sizeof(DDDEVICEIDENTIFIER2) == 1072);

inline constexpr DWORD MAX_DDDEVICEID_STRING = 512;

// Operands of Blt beyond its own parameters; the DDBLT_* flags passed beside it say which of them
// count. With 4-byte pointers the fields take 100 bytes. With 8-byte pointers the five pointer
// unions and their padding make it 128, while the tag stays DDBLTFX_SIZE.
struct DDBLTFX {
  DWORD dwSize;
  DWORD dwDDFX;
  DWORD dwROP;
  DWORD dwDDROP;
  DWORD dwRotationAngle;
  DWORD dwZBufferOpCode;
  DWORD dwZBufferLow;
  DWORD dwZBufferHigh;
  DWORD dwZBufferBaseDest;
  DWORD dwZDestConstBitDepth;
  union {
    DWORD dwZDestConst;
    IDirectDrawSurface7* lpDDSZBufferDest;
  };
  DWORD dwZSrcConstBitDepth;
  union {
    DWORD dwZSrcConst;
    IDirectDrawSurface7* lpDDSZBufferSrc;
  };
  DWORD dwAlphaEdgeBlendBitDepth;
  DWORD dwAlphaEdgeBlend;
  DWORD dwReserved;
  DWORD dwAlphaDestConstBitDepth;
  union {
    DWORD dwAlphaDestConst;
    IDirectDrawSurface7* lpDDSAlphaDest;
  };
  DWORD dwAlphaSrcConstBitDepth;
  union {
    DWORD dwAlphaSrcConst;
    IDirectDrawSurface7* lpDDSAlphaSrc;
  };
  // Wide enough for a pointer, so on a 64-bit build storing a fill value leaves the other four
  // bytes of the union as they were. Starting from a zeroed record keeps them defined.
  union {
    DWORD dwFillColor;  // DDBLT_COLORFILL: a pixel value in the surface's format
    DWORD dwFillDepth;
    DWORD dwFillPixel;
    IDirectDrawSurface7* lpDDSPattern;
  };
  // The two keys go with DDBLT_KEYDESTOVERRIDE and DDBLT_KEYSRCOVERRIDE; DDBLT_KEYDEST and
  // DDBLT_KEYSRC take the keys stored with the surfaces instead.
  DDCOLORKEY ddckDestColorkey;
  DDCOLORKEY ddckSrcColorkey;
};

// The published size tag of DDBLTFX.
inline constexpr DWORD DDBLTFX_SIZE = 100;

// ---------------------------------------------------------------------------
// Surface description flags (DDSURFACEDESC2::dwFlags)

inline constexpr DWORD DDSD_CAPS = 0x00000001;
// Bits whose fields share a union in DDSURFACEDESC2 can't both be honoured: DDSD_BACKBUFFERCOUNT
// with DDSD_DEPTH, DDSD_MIPMAPCOUNT with DDSD_REFRESHRATE, or DDSD_PIXELFORMAT with DDSD_FVF.
inline constexpr DWORD DDSD_HEIGHT = 0x00000002;
inline constexpr DWORD DDSD_WIDTH = 0x00000004;
inline constexpr DWORD DDSD_PITCH = 0x00000008;
inline constexpr DWORD DDSD_BACKBUFFERCOUNT = 0x00000020;
// DDSURFACEDESC2 has no field of this name here; the depth is dwZBufferBitDepth inside the pixel
// format.
inline constexpr DWORD DDSD_ZBUFFERBITDEPTH = 0x00000040;
inline constexpr DWORD DDSD_ALPHABITDEPTH = 0x00000080;
inline constexpr DWORD DDSD_LPSURFACE = 0x00000800;
inline constexpr DWORD DDSD_PIXELFORMAT = 0x00001000;
inline constexpr DWORD DDSD_CKDESTOVERLAY = 0x00002000;
inline constexpr DWORD DDSD_CKDESTBLT = 0x00004000;
inline constexpr DWORD DDSD_CKSRCOVERLAY = 0x00008000;
inline constexpr DWORD DDSD_CKSRCBLT = 0x00010000;
inline constexpr DWORD DDSD_MIPMAPCOUNT = 0x00020000;
inline constexpr DWORD DDSD_REFRESHRATE = 0x00040000;
inline constexpr DWORD DDSD_LINEARSIZE = 0x00080000;
inline constexpr DWORD DDSD_TEXTURESTAGE = 0x00100000;
inline constexpr DWORD DDSD_FVF = 0x00200000;
inline constexpr DWORD DDSD_SRCVBHANDLE = 0x00400000;
inline constexpr DWORD DDSD_DEPTH = 0x00800000;
// Not the plain sum of the names above: DDSD_CAPS (0x1) is absent, and 0x100, which has no name
// here, is present. Code that also wants ddsCaps has to add DDSD_CAPS.
inline constexpr DWORD DDSD_ALL = 0x00FFF9EE;

// ---------------------------------------------------------------------------
// Surface capabilities (DDSCAPS2::dwCaps)

inline constexpr DWORD DDSCAPS_RESERVED1 = 0x00000001;
// The same bits mean other things in dwCaps2: 0x200 is DDSCAPS_PRIMARYSURFACE here and
// DDSCAPS2_CUBEMAP there. Both sets are plain DWORDs, so the compiler won't notice a mix-up.
inline constexpr DWORD DDSCAPS_ALPHA = 0x00000002;
inline constexpr DWORD DDSCAPS_BACKBUFFER = 0x00000004;
inline constexpr DWORD DDSCAPS_COMPLEX = 0x00000008;
inline constexpr DWORD DDSCAPS_FLIP = 0x00000010;
inline constexpr DWORD DDSCAPS_FRONTBUFFER = 0x00000020;
inline constexpr DWORD DDSCAPS_OFFSCREENPLAIN = 0x00000040;
inline constexpr DWORD DDSCAPS_OVERLAY = 0x00000080;
inline constexpr DWORD DDSCAPS_PALETTE = 0x00000100;
inline constexpr DWORD DDSCAPS_PRIMARYSURFACE = 0x00000200;
inline constexpr DWORD DDSCAPS_RESERVED3 = 0x00000400;
inline constexpr DWORD DDSCAPS_SYSTEMMEMORY = 0x00000800;
inline constexpr DWORD DDSCAPS_TEXTURE = 0x00001000;
inline constexpr DWORD DDSCAPS_3DDEVICE = 0x00002000;
inline constexpr DWORD DDSCAPS_VIDEOMEMORY = 0x00004000;
inline constexpr DWORD DDSCAPS_VISIBLE = 0x00008000;
inline constexpr DWORD DDSCAPS_WRITEONLY = 0x00010000;
inline constexpr DWORD DDSCAPS_ZBUFFER = 0x00020000;
inline constexpr DWORD DDSCAPS_OWNDC = 0x00040000;
inline constexpr DWORD DDSCAPS_LIVEVIDEO = 0x00080000;
inline constexpr DWORD DDSCAPS_HWCODEC = 0x00100000;
inline constexpr DWORD DDSCAPS_MODEX = 0x00200000;
inline constexpr DWORD DDSCAPS_MIPMAP = 0x00400000;
inline constexpr DWORD DDSCAPS_RESERVED2 = 0x00800000;
inline constexpr DWORD DDSCAPS_ALLOCONLOAD = 0x04000000;
inline constexpr DWORD DDSCAPS_VIDEOPORT = 0x08000000;
inline constexpr DWORD DDSCAPS_LOCALVIDMEM = 0x10000000;
inline constexpr DWORD DDSCAPS_NONLOCALVIDMEM = 0x20000000;
inline constexpr DWORD DDSCAPS_STANDARDVGAMODE = 0x40000000;
inline constexpr DWORD DDSCAPS_OPTIMIZED = 0x80000000;

// More surface capabilities (DDSCAPS2::dwCaps2)

inline constexpr DWORD DDSCAPS2_HARDWAREDEINTERLACE = 0x00000002;
inline constexpr DWORD DDSCAPS2_HINTDYNAMIC = 0x00000004;
inline constexpr DWORD DDSCAPS2_HINTSTATIC = 0x00000008;
inline constexpr DWORD DDSCAPS2_TEXTUREMANAGE = 0x00000010;
inline constexpr DWORD DDSCAPS2_OPAQUE = 0x00000080;
inline constexpr DWORD DDSCAPS2_HINTANTIALIASING = 0x00000100;
// Marks the surface as a cube map; the face bits that follow say which sides are meant and don't
// include this bit.
inline constexpr DWORD DDSCAPS2_CUBEMAP = 0x00000200;
inline constexpr DWORD DDSCAPS2_CUBEMAP_POSITIVEX = 0x00000400;
inline constexpr DWORD DDSCAPS2_CUBEMAP_NEGATIVEX = 0x00000800;
inline constexpr DWORD DDSCAPS2_CUBEMAP_POSITIVEY = 0x00001000;
inline constexpr DWORD DDSCAPS2_CUBEMAP_NEGATIVEY = 0x00002000;
inline constexpr DWORD DDSCAPS2_CUBEMAP_POSITIVEZ = 0x00004000;
inline constexpr DWORD DDSCAPS2_CUBEMAP_NEGATIVEZ = 0x00008000;
// The six face bits together, 0x400 through 0x8000. DDSCAPS2_CUBEMAP (0x200) isn't among them, so
// a full cube needs 0xFE00.
inline constexpr DWORD DDSCAPS2_CUBEMAP_ALLFACES = 0x0000FC00;
inline constexpr DWORD DDSCAPS2_MIPMAPSUBLEVEL = 0x00010000;
inline constexpr DWORD DDSCAPS2_D3DTEXTUREMANAGE = 0x00020000;
inline constexpr DWORD DDSCAPS2_DONOTPERSIST = 0x00040000;
inline constexpr DWORD DDSCAPS2_STEREOSURFACELEFT = 0x00080000;

// ---------------------------------------------------------------------------
// Cooperative levels

inline constexpr DWORD DDSCL_FULLSCREEN = 0x00000001;
// SetCooperativeLevel takes these. DDSCL_NORMAL is for windowed use, while exclusive use combines
// DDSCL_EXCLUSIVE with DDSCL_FULLSCREEN, 0x10 | 0x1 = 0x11.
inline constexpr DWORD DDSCL_ALLOWREBOOT = 0x00000002;
inline constexpr DWORD DDSCL_NOWINDOWCHANGES = 0x00000004;
inline constexpr DWORD DDSCL_NORMAL = 0x00000008;
inline constexpr DWORD DDSCL_EXCLUSIVE = 0x00000010;
inline constexpr DWORD DDSCL_ALLOWMODEX = 0x00000040;
inline constexpr DWORD DDSCL_SETFOCUSWINDOW = 0x00000080;
inline constexpr DWORD DDSCL_SETDEVICEWINDOW = 0x00000100;
inline constexpr DWORD DDSCL_CREATEDEVICEWINDOW = 0x00000200;
inline constexpr DWORD DDSCL_MULTITHREADED = 0x00000400;
inline constexpr DWORD DDSCL_FPUSETUP = 0x00000800;
inline constexpr DWORD DDSCL_FPUPRESERVE = 0x00001000;

// ---------------------------------------------------------------------------
// Blt flags

inline constexpr DWORD DDBLT_ALPHADEST = 0x00000001;
// Names ending in CONSTOVERRIDE take a constant from DDBLTFX and those ending in SURFACEOVERRIDE a
// surface, out of the same union, so the two forms exclude each other.
inline constexpr DWORD DDBLT_ALPHADESTCONSTOVERRIDE = 0x00000002;
inline constexpr DWORD DDBLT_ALPHADESTNEG = 0x00000004;
inline constexpr DWORD DDBLT_ALPHADESTSURFACEOVERRIDE = 0x00000008;
inline constexpr DWORD DDBLT_ALPHAEDGEBLEND = 0x00000010;
inline constexpr DWORD DDBLT_ALPHASRC = 0x00000020;
inline constexpr DWORD DDBLT_ALPHASRCCONSTOVERRIDE = 0x00000040;
inline constexpr DWORD DDBLT_ALPHASRCNEG = 0x00000080;
inline constexpr DWORD DDBLT_ALPHASRCSURFACEOVERRIDE = 0x00000100;
inline constexpr DWORD DDBLT_ASYNC = 0x00000200;
// Fills the destination with dwFillColor, so no source surface is needed. The value is raw pixel
// data: pure red is 0xF800 in R5G6B5 but 0x00FF0000 in 32-bit RGB.
inline constexpr DWORD DDBLT_COLORFILL = 0x00000400;
inline constexpr DWORD DDBLT_DDFX = 0x00000800;
inline constexpr DWORD DDBLT_DDROPS = 0x00001000;
inline constexpr DWORD DDBLT_KEYDEST = 0x00002000;
inline constexpr DWORD DDBLT_KEYDESTOVERRIDE = 0x00004000;
inline constexpr DWORD DDBLT_KEYSRC = 0x00008000;
inline constexpr DWORD DDBLT_KEYSRCOVERRIDE = 0x00010000;
inline constexpr DWORD DDBLT_ROP = 0x00020000;
inline constexpr DWORD DDBLT_ROTATIONANGLE = 0x00040000;
inline constexpr DWORD DDBLT_ZBUFFER = 0x00080000;
inline constexpr DWORD DDBLT_ZBUFFERDESTCONSTOVERRIDE = 0x00100000;
inline constexpr DWORD DDBLT_ZBUFFERDESTOVERRIDE = 0x00200000;
inline constexpr DWORD DDBLT_ZBUFFERSRCCONSTOVERRIDE = 0x00400000;
inline constexpr DWORD DDBLT_ZBUFFERSRCOVERRIDE = 0x00800000;
// Makes Blt wait while the hardware is busy instead of returning DDERR_WASSTILLDRAWING. The
// waiting bit differs from call to call: 0x01000000 here, 0x10 for BltFast and 0x1 for Lock.
inline constexpr DWORD DDBLT_WAIT = 0x01000000;
inline constexpr DWORD DDBLT_DEPTHFILL = 0x02000000;
inline constexpr DWORD DDBLT_DONOTWAIT = 0x08000000;
inline constexpr DWORD DDBLT_PRESENTATION = 0x10000000;
inline constexpr DWORD DDBLT_LAST_PRESENTATION = 0x20000000;

// BltFast flags

inline constexpr DWORD DDBLTFAST_NOCOLORKEY = 0x00000000;
// With neither this bit nor the next one set, the value means DDBLTFAST_NOCOLORKEY, which is zero
// and so can't be tested with a bitwise AND.
inline constexpr DWORD DDBLTFAST_SRCCOLORKEY = 0x00000001;
inline constexpr DWORD DDBLTFAST_DESTCOLORKEY = 0x00000002;
inline constexpr DWORD DDBLTFAST_WAIT = 0x00000010;
inline constexpr DWORD DDBLTFAST_DONOTWAIT = 0x00000020;

// Lock flags

inline constexpr DWORD DDLOCK_SURFACEMEMORYPTR = 0x00000000;
// CopyToBitmap passes this with DDLOCK_READONLY, 0x1 | 0x10 = 0x11, to wait for pending drawing
// and then only read.
inline constexpr DWORD DDLOCK_WAIT = 0x00000001;
inline constexpr DWORD DDLOCK_EVENT = 0x00000002;
inline constexpr DWORD DDLOCK_READONLY = 0x00000010;
inline constexpr DWORD DDLOCK_WRITEONLY = 0x00000020;
inline constexpr DWORD DDLOCK_NOSYSLOCK = 0x00000800;
inline constexpr DWORD DDLOCK_NOOVERWRITE = 0x00001000;
inline constexpr DWORD DDLOCK_DISCARDCONTENTS = 0x00002000;
inline constexpr DWORD DDLOCK_DONOTWAIT = 0x00004000;

// GetBltStatus flags

inline constexpr DWORD DDGBS_CANBLT = 0x00000001;
inline constexpr DWORD DDGBS_ISBLTDONE = 0x00000002;

// GetDeviceIdentifier flags

inline constexpr DWORD DDGDI_GETHOSTIDENTIFIER = 0x00000001;

// SetDisplayMode flags

inline constexpr DWORD DDSDM_STANDARDVGAMODE = 0x00000001;

// ---------------------------------------------------------------------------
// Pixel format flags (DDPIXELFORMAT::dwFlags)

inline constexpr DWORD DDPF_ALPHAPIXELS = 0x00000001;
// Marks a surface that holds nothing but alpha. DDPF_ALPHAPIXELS is the flag for colour pixels
// that carry alpha as well, and the one CopySurfaceRows tests before keeping a pixel's top byte.
inline constexpr DWORD DDPF_ALPHA = 0x00000002;
inline constexpr DWORD DDPF_FOURCC = 0x00000004;
inline constexpr DWORD DDPF_PALETTEINDEXED4 = 0x00000008;
inline constexpr DWORD DDPF_PALETTEINDEXEDTO8 = 0x00000010;
inline constexpr DWORD DDPF_PALETTEINDEXED8 = 0x00000020;
inline constexpr DWORD DDPF_RGB = 0x00000040;
inline constexpr DWORD DDPF_COMPRESSED = 0x00000080;
inline constexpr DWORD DDPF_RGBTOYUV = 0x00000100;
inline constexpr DWORD DDPF_YUV = 0x00000200;
inline constexpr DWORD DDPF_ZBUFFER = 0x00000400;
inline constexpr DWORD DDPF_PALETTEINDEXED1 = 0x00000800;
inline constexpr DWORD DDPF_PALETTEINDEXED2 = 0x00001000;
inline constexpr DWORD DDPF_ZPIXELS = 0x00002000;
inline constexpr DWORD DDPF_STENCILBUFFER = 0x00004000;
inline constexpr DWORD DDPF_ALPHAPREMULT = 0x00008000;
inline constexpr DWORD DDPF_LUMINANCE = 0x00020000;
inline constexpr DWORD DDPF_BUMPLUMINANCE = 0x00040000;
inline constexpr DWORD DDPF_BUMPDUDV = 0x00080000;

// ---------------------------------------------------------------------------
// Status codes

constexpr HRESULT MakeDDHResult(std::uint32_t code) noexcept { return MakeHResult(0x88760000u | code); }

// Success codes are zero or positive and errors are negative, so DD_FALSE passes a failure test;
// compare with DD_OK where the difference matters.
inline constexpr HRESULT DD_OK = S_OK;
inline constexpr HRESULT DD_FALSE = S_FALSE;

// MakeDDHResult ORs a decimal code into 0x88760000, so 5 gives 0x88760005. A code must fit in the
// low 16 bits, or it would change the prefix.
inline constexpr HRESULT DDERR_ALREADYINITIALIZED = MakeDDHResult(5);
inline constexpr HRESULT DDERR_CANNOTATTACHSURFACE = MakeDDHResult(10);
inline constexpr HRESULT DDERR_CANNOTDETACHSURFACE = MakeDDHResult(20);
inline constexpr HRESULT DDERR_CURRENTLYNOTAVAIL = MakeDDHResult(40);
inline constexpr HRESULT DDERR_EXCEPTION = MakeDDHResult(55);
// An alias of a general COM code, like DDERR_INVALIDPARAMS, DDERR_OUTOFMEMORY and
// DDERR_UNSUPPORTED; these four can't be recognised as DirectDraw errors by their value.
inline constexpr HRESULT DDERR_GENERIC = E_FAIL;
inline constexpr HRESULT DDERR_HEIGHTALIGN = MakeDDHResult(90);
inline constexpr HRESULT DDERR_INCOMPATIBLEPRIMARY = MakeDDHResult(95);
inline constexpr HRESULT DDERR_INVALIDCAPS = MakeDDHResult(100);
inline constexpr HRESULT DDERR_INVALIDCLIPLIST = MakeDDHResult(110);
inline constexpr HRESULT DDERR_INVALIDMODE = MakeDDHResult(120);
inline constexpr HRESULT DDERR_INVALIDOBJECT = MakeDDHResult(130);
inline constexpr HRESULT DDERR_INVALIDPARAMS = E_INVALIDARG;
inline constexpr HRESULT DDERR_INVALIDPIXELFORMAT = MakeDDHResult(145);
inline constexpr HRESULT DDERR_INVALIDRECT = MakeDDHResult(150);
inline constexpr HRESULT DDERR_LOCKEDSURFACES = MakeDDHResult(160);
inline constexpr HRESULT DDERR_NO3D = MakeDDHResult(170);
inline constexpr HRESULT DDERR_NOALPHAHW = MakeDDHResult(180);
inline constexpr HRESULT DDERR_NOCLIPLIST = MakeDDHResult(205);
inline constexpr HRESULT DDERR_NOCOLORCONVHW = MakeDDHResult(210);
inline constexpr HRESULT DDERR_NOCOOPERATIVELEVELSET = MakeDDHResult(212);
inline constexpr HRESULT DDERR_NOCOLORKEY = MakeDDHResult(215);
inline constexpr HRESULT DDERR_NOCOLORKEYHW = MakeDDHResult(220);
inline constexpr HRESULT DDERR_NODIRECTDRAWSUPPORT = MakeDDHResult(222);
inline constexpr HRESULT DDERR_NOEXCLUSIVEMODE = MakeDDHResult(225);
inline constexpr HRESULT DDERR_NOFLIPHW = MakeDDHResult(230);
inline constexpr HRESULT DDERR_NOGDI = MakeDDHResult(240);
inline constexpr HRESULT DDERR_NOMIRRORHW = MakeDDHResult(250);
inline constexpr HRESULT DDERR_NOTFOUND = MakeDDHResult(255);
inline constexpr HRESULT DDERR_NOOVERLAYHW = MakeDDHResult(260);
inline constexpr HRESULT DDERR_NORASTEROPHW = MakeDDHResult(280);
inline constexpr HRESULT DDERR_NOROTATIONHW = MakeDDHResult(290);
inline constexpr HRESULT DDERR_NOSTRETCHHW = MakeDDHResult(310);
inline constexpr HRESULT DDERR_NOTEXTUREHW = MakeDDHResult(330);
inline constexpr HRESULT DDERR_NOVSYNCHW = MakeDDHResult(335);
inline constexpr HRESULT DDERR_NOZBUFFERHW = MakeDDHResult(340);
inline constexpr HRESULT DDERR_OUTOFCAPS = MakeDDHResult(360);
inline constexpr HRESULT DDERR_OUTOFMEMORY = E_OUTOFMEMORY;
inline constexpr HRESULT DDERR_OUTOFVIDEOMEMORY = MakeDDHResult(380);
inline constexpr HRESULT DDERR_PALETTEBUSY = MakeDDHResult(387);
inline constexpr HRESULT DDERR_COLORKEYNOTSET = MakeDDHResult(400);
inline constexpr HRESULT DDERR_SURFACEALREADYATTACHED = MakeDDHResult(410);
inline constexpr HRESULT DDERR_SURFACEALREADYDEPENDENT = MakeDDHResult(420);
inline constexpr HRESULT DDERR_SURFACEBUSY = MakeDDHResult(430);
inline constexpr HRESULT DDERR_CANTLOCKSURFACE = MakeDDHResult(435);
inline constexpr HRESULT DDERR_SURFACEISOBSCURED = MakeDDHResult(440);
// The surface's memory has been taken away, for example by a display mode change. Restore brings
// the memory back but not the picture, which must be drawn again.
inline constexpr HRESULT DDERR_SURFACELOST = MakeDDHResult(450);
inline constexpr HRESULT DDERR_SURFACENOTATTACHED = MakeDDHResult(460);
inline constexpr HRESULT DDERR_TOOBIGHEIGHT = MakeDDHResult(470);
inline constexpr HRESULT DDERR_TOOBIGSIZE = MakeDDHResult(480);
inline constexpr HRESULT DDERR_TOOBIGWIDTH = MakeDDHResult(490);
inline constexpr HRESULT DDERR_UNSUPPORTED = E_NOTIMPL;
inline constexpr HRESULT DDERR_UNSUPPORTEDFORMAT = MakeDDHResult(510);
inline constexpr HRESULT DDERR_UNSUPPORTEDMASK = MakeDDHResult(520);
inline constexpr HRESULT DDERR_VERTICALBLANKINPROGRESS = MakeDDHResult(537);
inline constexpr HRESULT DDERR_WASSTILLDRAWING = MakeDDHResult(540);
inline constexpr HRESULT DDERR_XALIGN = MakeDDHResult(560);
inline constexpr HRESULT DDERR_INVALIDDIRECTDRAWGUID = MakeDDHResult(561);
inline constexpr HRESULT DDERR_DIRECTDRAWALREADYCREATED = MakeDDHResult(562);
inline constexpr HRESULT DDERR_NODIRECTDRAWHW = MakeDDHResult(563);
inline constexpr HRESULT DDERR_PRIMARYSURFACEALREADYEXISTS = MakeDDHResult(564);
inline constexpr HRESULT DDERR_NOEMULATION = MakeDDHResult(565);
inline constexpr HRESULT DDERR_REGIONTOOSMALL = MakeDDHResult(566);
inline constexpr HRESULT DDERR_CLIPPERISUSINGHWND = MakeDDHResult(567);
inline constexpr HRESULT DDERR_NOCLIPPERATTACHED = MakeDDHResult(568);
inline constexpr HRESULT DDERR_NOHWND = MakeDDHResult(569);
inline constexpr HRESULT DDERR_HWNDSUBCLASSED = MakeDDHResult(570);
inline constexpr HRESULT DDERR_HWNDALREADYSET = MakeDDHResult(571);
inline constexpr HRESULT DDERR_NOPALETTEATTACHED = MakeDDHResult(572);
inline constexpr HRESULT DDERR_NOPALETTEHW = MakeDDHResult(573);
inline constexpr HRESULT DDERR_BLTFASTCANTCLIP = MakeDDHResult(574);
inline constexpr HRESULT DDERR_NOBLTHW = MakeDDHResult(575);
inline constexpr HRESULT DDERR_NODDROPSHW = MakeDDHResult(576);
inline constexpr HRESULT DDERR_OVERLAYNOTVISIBLE = MakeDDHResult(577);
inline constexpr HRESULT DDERR_NOOVERLAYDEST = MakeDDHResult(578);
inline constexpr HRESULT DDERR_INVALIDPOSITION = MakeDDHResult(579);
inline constexpr HRESULT DDERR_NOTAOVERLAYSURFACE = MakeDDHResult(580);
inline constexpr HRESULT DDERR_EXCLUSIVEMODEALREADYSET = MakeDDHResult(581);
inline constexpr HRESULT DDERR_NOTFLIPPABLE = MakeDDHResult(582);
inline constexpr HRESULT DDERR_CANTDUPLICATE = MakeDDHResult(583);
inline constexpr HRESULT DDERR_NOTLOCKED = MakeDDHResult(584);
inline constexpr HRESULT DDERR_CANTCREATEDC = MakeDDHResult(585);
inline constexpr HRESULT DDERR_NODC = MakeDDHResult(586);
inline constexpr HRESULT DDERR_WRONGMODE = MakeDDHResult(587);
inline constexpr HRESULT DDERR_IMPLICITLYCREATED = MakeDDHResult(588);
inline constexpr HRESULT DDERR_NOTPALETTIZED = MakeDDHResult(589);
inline constexpr HRESULT DDERR_UNSUPPORTEDMODE = MakeDDHResult(590);
inline constexpr HRESULT DDERR_NOMIPMAPHW = MakeDDHResult(591);
inline constexpr HRESULT DDERR_INVALIDSURFACETYPE = MakeDDHResult(592);
inline constexpr HRESULT DDERR_NOOPTIMIZEHW = MakeDDHResult(600);
inline constexpr HRESULT DDERR_NOTLOADED = MakeDDHResult(601);
inline constexpr HRESULT DDERR_NOFOCUSWINDOW = MakeDDHResult(602);
inline constexpr HRESULT DDERR_NOTONMIPMAPSUBLEVEL = MakeDDHResult(603);
inline constexpr HRESULT DDERR_DCALREADYCREATED = MakeDDHResult(620);
inline constexpr HRESULT DDERR_NONONLOCALVIDMEM = MakeDDHResult(630);
inline constexpr HRESULT DDERR_CANTPAGELOCK = MakeDDHResult(640);
inline constexpr HRESULT DDERR_CANTPAGEUNLOCK = MakeDDHResult(660);
inline constexpr HRESULT DDERR_NOTPAGELOCKED = MakeDDHResult(680);
inline constexpr HRESULT DDERR_MOREDATA = MakeDDHResult(690);
inline constexpr HRESULT DDERR_EXPIRED = MakeDDHResult(691);
inline constexpr HRESULT DDERR_TESTFINISHED = MakeDDHResult(692);
inline constexpr HRESULT DDERR_NEWMODE = MakeDDHResult(693);
inline constexpr HRESULT DDERR_D3DNOTINITIALIZED = MakeDDHResult(694);
inline constexpr HRESULT DDERR_VIDEONOTACTIVE = MakeDDHResult(695);
inline constexpr HRESULT DDERR_NOMONITORINFORMATION = MakeDDHResult(696);
inline constexpr HRESULT DDERR_NODRIVERSUPPORT = MakeDDHResult(697);
inline constexpr HRESULT DDERR_DEVICEDOESNTOWNSURFACE = MakeDDHResult(699);
// Has a prefix other than 0x8876, so a test on the upper 16 bits misses it.
inline constexpr HRESULT DDERR_NOTINITIALIZED = MakeHResult(0x800401F0u);

// 540 is 0x21C, so the code is 0x8876021C, which read as a signed 32-bit number is -2005532132.
// The next line checks the prefix again with 150 = 0x96.
static_assert(DDERR_WASSTILLDRAWING == -2005532132);
static_assert(DDERR_INVALIDRECT == MakeHResult(0x88760096u));

// ---------------------------------------------------------------------------
// Interfaces

// Limits blits to a surface to the client area of a window.
struct IDirectDrawClipper : IUnknown {
  // Ties the interface id to the type, so that code given only the type can find the id to query
  // for.
  static constexpr const IID& Iid = IID_IDirectDrawClipper;
  virtual HRESULT GetHWnd(HWND* lphWnd) = 0;
  virtual HRESULT Initialize(IDirectDraw7* lpDD, DWORD dwFlags) = 0;
  virtual HRESULT SetHWnd(DWORD dwFlags, HWND hWnd) = 0;

 protected:
  // Protected and non-virtual, so an interface pointer can't be deleted from outside; an object's
  // life is governed by its reference count.
  ~IDirectDrawClipper() = default;
};

// A block of pixels: the screen, a back buffer, a render target or a texture.
struct IDirectDrawSurface7 : IUnknown {
  static constexpr const IID& Iid = IID_IDirectDrawSurface7;
  // Virtual methods are called by position, so their order is part of the interface: inserting or
  // moving one breaks callers and implementations that aren't rebuilt with it.
  virtual HRESULT Blt(RECT* lpDestRect, IDirectDrawSurface7* lpDDSrcSurface, RECT* lpSrcRect, DWORD dwFlags,
                      DDBLTFX* lpDDBltFx) = 0;
  // Takes only a destination corner, so it can't stretch, and it doesn't clip:
  // DDERR_BLTFASTCANTCLIP is the answer when a clipper is attached.
  virtual HRESULT BltFast(DWORD dwX, DWORD dwY, IDirectDrawSurface7* lpDDSrcSurface, RECT* lpSrcRect,
                          DWORD dwTrans) = 0;
  // A surface handed out here carries a reference that the caller must release, as COM requires.
  virtual HRESULT GetAttachedSurface(DDSCAPS2* lpDDSCaps, IDirectDrawSurface7** lplpDDAttachedSurface) = 0;
  virtual HRESULT GetBltStatus(DWORD dwFlags) = 0;
  virtual HRESULT GetCaps(DDSCAPS2* lpDDSCaps) = 0;
  virtual HRESULT GetClipper(IDirectDrawClipper** lplpDDClipper) = 0;
  // Each successful call must be matched by ReleaseDC before the surface is locked or blitted
  // again.
  virtual HRESULT GetDC(HDC* lphDC) = 0;
  virtual HRESULT GetPixelFormat(DDPIXELFORMAT* lpDDPixelFormat) = 0;
  virtual HRESULT GetSurfaceDesc(DDSURFACEDESC2* lpDDSurfaceDesc) = 0;
  virtual HRESULT IsLost() = 0;
  // A null rectangle locks the whole surface. dwSize must hold the tag 124 on entry; a successful
  // call fills in the pointer, pitch, size and pixel format that the LockedRows functions work
  // from, and needs one matching Unlock.
  virtual HRESULT Lock(RECT* lpDestRect, DDSURFACEDESC2* lpDDSurfaceDesc, DWORD dwFlags, HANDLE hEvent) = 0;
  virtual HRESULT ReleaseDC(HDC hDC) = 0;
  virtual HRESULT Restore() = 0;
  virtual HRESULT SetClipper(IDirectDrawClipper* lpDDClipper) = 0;
  // Takes the rectangle given to Lock, or null after a whole-surface lock. The pointer from that
  // lock must not be used afterwards.
  virtual HRESULT Unlock(RECT* lpRect) = 0;

 protected:
  ~IDirectDrawSurface7() = default;
};

// The display: its cooperative level and mode, and the maker of surfaces
// and clippers. QueryInterface(IID_IDirect3D7) gives its 3-D side.
struct IDirectDraw7 : IUnknown {
  static constexpr const IID& Iid = IID_IDirectDraw7;
  virtual HRESULT CreateClipper(DWORD dwFlags, IDirectDrawClipper** lplpDDClipper, IUnknown* pUnkOuter) = 0;
  virtual HRESULT CreateSurface(DDSURFACEDESC2* lpDDSurfaceDesc2, IDirectDrawSurface7** lplpDDSurface,
                                IUnknown* pUnkOuter) = 0;
  virtual HRESULT GetDisplayMode(DDSURFACEDESC2* lpDDSurfaceDesc2) = 0;
  virtual HRESULT Initialize(GUID* lpGUID) = 0;
  virtual HRESULT RestoreDisplayMode() = 0;
  // Has to come before surfaces are created; DDERR_NOCOOPERATIVELEVELSET is the error for skipping
  // it.
  virtual HRESULT SetCooperativeLevel(HWND hWnd, DWORD dwFlags) = 0;
  virtual HRESULT SetDisplayMode(DWORD dwWidth, DWORD dwHeight, DWORD dwBPP, DWORD dwRefreshRate,
                                 DWORD dwFlags) = 0;
  // Tells whether the display is available to the caller again, so it is the call to poll before
  // restoring lost surfaces.
  virtual HRESULT TestCooperativeLevel() = 0;
  virtual HRESULT GetDeviceIdentifier(DDDEVICEIDENTIFIER2* lpdddi, DWORD dwFlags) = 0;

 protected:
  ~IDirectDraw7() = default;
};

}  // namespace Orvane
