#pragma once
// Multimedia file I/O: buffered reading of RIFF files and the walk over
// their chunks.
//
// A RIFF chunk is a four-character identifier, a 32-bit little-endian size
// counting the data only, the data, and a pad byte when the size is odd.
// RIFF and LIST chunks begin their data with a four-character form type and
// hold subchunks after it.
// Implemented in system/riff.
#include <cstdint>

#include "orvane/platform/MmSystem.h"
#include "base/WinTypes.h"

namespace Orvane {

struct HMMIO__;
using HMMIO = HMMIO__*;

using HPSTR = char*;
using LPSTR = char*;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;

// A four-character code, first character in the lowest byte, as it lies in
// a file.
constexpr FOURCC mmioFOURCC(char c0, char c1, char c2, char c3) noexcept {
  return static_cast<FOURCC>(static_cast<BYTE>(c0)) | (static_cast<FOURCC>(static_cast<BYTE>(c1)) << 8) |
         (static_cast<FOURCC>(static_cast<BYTE>(c2)) << 16) | (static_cast<FOURCC>(static_cast<BYTE>(c3)) << 24);
}

inline constexpr FOURCC FOURCC_RIFF = mmioFOURCC('R', 'I', 'F', 'F');
inline constexpr FOURCC FOURCC_LIST = mmioFOURCC('L', 'I', 'S', 'T');

// One chunk found by mmioDescend.
struct MMCKINFO {
  FOURCC ckid;         // the chunk identifier
  DWORD cksize;        // the size of the data, as the file declares it
  FOURCC fccType;      // form or list type of a RIFF or LIST chunk
  DWORD dwDataOffset;  // file offset of the data (for RIFF and LIST, of the form type)
  DWORD dwFlags;       // MMIO_DIRTY for a chunk being written
};
static_assert(sizeof(MMCKINFO) == 20);
using LPMMCKINFO = MMCKINFO*;
using LPCMMCKINFO = const MMCKINFO*;

using LPMMIOPROC = LRESULT (*)(LPSTR lpmmioinfo, UINT uMsg, LPARAM lParam1, LPARAM lParam2);

// Optional open parameters and, after a failed open, the reason in wErrorRet.
struct MMIOINFO {
  DWORD dwFlags;
  FOURCC fccIOProc;
  LPMMIOPROC pIOProc;
  UINT wErrorRet;
  void* htask;
  LONG cchBuffer;  // I/O buffer size for MMIO_ALLOCBUF; 0 for the default
  HPSTR pchBuffer;
  HPSTR pchNext;
  HPSTR pchEndRead;
  HPSTR pchEndWrite;
  LONG lBufOffset;
  LONG lDiskOffset;
  DWORD adwInfo[3];
  DWORD dwReserved1;
  DWORD dwReserved2;
  HMMIO hmmio;
};
using LPMMIOINFO = MMIOINFO*;

// mmioOpenW flags.
inline constexpr DWORD MMIO_READ = 0x00000000;
inline constexpr DWORD MMIO_WRITE = 0x00000001;
inline constexpr DWORD MMIO_READWRITE = 0x00000002;
inline constexpr DWORD MMIO_COMPAT = 0x00000000;
inline constexpr DWORD MMIO_EXCLUSIVE = 0x00000010;
inline constexpr DWORD MMIO_DENYWRITE = 0x00000020;
inline constexpr DWORD MMIO_DENYREAD = 0x00000030;
inline constexpr DWORD MMIO_DENYNONE = 0x00000040;
inline constexpr DWORD MMIO_PARSE = 0x00000100;
inline constexpr DWORD MMIO_DELETE = 0x00000200;
inline constexpr DWORD MMIO_CREATE = 0x00001000;
inline constexpr DWORD MMIO_EXIST = 0x00004000;
inline constexpr DWORD MMIO_ALLOCBUF = 0x00010000;
inline constexpr DWORD MMIO_GETTEMP = 0x00020000;
inline constexpr DWORD MMIO_DIRTY = 0x10000000;

inline constexpr LONG MMIO_DEFAULTBUFFER = 8192;

// mmioDescend flags.
inline constexpr UINT MMIO_FINDCHUNK = 0x0010;
inline constexpr UINT MMIO_FINDRIFF = 0x0020;
inline constexpr UINT MMIO_FINDLIST = 0x0040;

// mmioClose flag: leave an adopted file handle open.
inline constexpr UINT MMIO_FHOPEN = 0x0010;

inline constexpr MMRESULT MMIOERR_BASE = 256;
inline constexpr MMRESULT MMIOERR_FILENOTFOUND = MMIOERR_BASE + 1;
inline constexpr MMRESULT MMIOERR_OUTOFMEMORY = MMIOERR_BASE + 2;
inline constexpr MMRESULT MMIOERR_CANNOTOPEN = MMIOERR_BASE + 3;
inline constexpr MMRESULT MMIOERR_CANNOTCLOSE = MMIOERR_BASE + 4;
inline constexpr MMRESULT MMIOERR_CANNOTREAD = MMIOERR_BASE + 5;
inline constexpr MMRESULT MMIOERR_CANNOTWRITE = MMIOERR_BASE + 6;
inline constexpr MMRESULT MMIOERR_CANNOTSEEK = MMIOERR_BASE + 7;
inline constexpr MMRESULT MMIOERR_CANNOTEXPAND = MMIOERR_BASE + 8;
inline constexpr MMRESULT MMIOERR_CHUNKNOTFOUND = MMIOERR_BASE + 9;
inline constexpr MMRESULT MMIOERR_UNBUFFERED = MMIOERR_BASE + 10;
inline constexpr MMRESULT MMIOERR_PATHNOTFOUND = MMIOERR_BASE + 11;
inline constexpr MMRESULT MMIOERR_ACCESSDENIED = MMIOERR_BASE + 12;
inline constexpr MMRESULT MMIOERR_SHARINGVIOLATION = MMIOERR_BASE + 13;
inline constexpr MMRESULT MMIOERR_NETWORKERROR = MMIOERR_BASE + 14;
inline constexpr MMRESULT MMIOERR_TOOMANYOPENFILES = MMIOERR_BASE + 15;
inline constexpr MMRESULT MMIOERR_INVALIDFILE = MMIOERR_BASE + 16;

// Opens a file. Supported here: reading (MMIO_READ), optionally through an
// I/O buffer (MMIO_ALLOCBUF); the sharing flags are accepted. Answers NULL
// when the file cannot be opened; the reason then stands in
// lpmmioinfo->wErrorRet when a record was given.
HMMIO mmioOpenW(LPWSTR pszFileName, LPMMIOINFO pmmioinfo, DWORD fdwOpen);

// Reads up to cch bytes from the current position: answers the bytes read,
// 0 at the end of the file, -1 on an error.
LONG mmioRead(HMMIO hmmio, HPSTR pch, LONG cch);

// Moves the position (SEEK_SET, SEEK_CUR or SEEK_END from <cstdio>):
// answers the new position, or -1.
LONG mmioSeek(HMMIO hmmio, LONG lOffset, int iOrigin);

// Finds a chunk from the current position and moves to its data (past the
// form type of a RIFF or LIST chunk). Flags 0 take the chunk at the current
// position; MMIO_FINDCHUNK looks for lpck->ckid, MMIO_FINDRIFF and
// MMIO_FINDLIST for a RIFF or LIST chunk of form type lpck->fccType. With a
// parent the search stays inside the parent's data. Answers 0, or
// MMIOERR_CHUNKNOTFOUND when the search reaches the end, leaving the
// position unchanged.
MMRESULT mmioDescend(HMMIO hmmio, LPMMCKINFO pmmcki, const MMCKINFO* pmmckiParent, UINT fuDescend);

// Moves past the end of a chunk found by mmioDescend and its pad byte.
MMRESULT mmioAscend(HMMIO hmmio, LPMMCKINFO pmmcki, UINT fuAscend);

// Closes the file; the handle is no longer valid.
MMRESULT mmioClose(HMMIO hmmio, UINT fuClose);

}  // namespace Orvane
