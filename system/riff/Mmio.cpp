// The multimedia file I/O functions: handles over MmioFile, the chunk walk
// of MmioChunks. Under test instrumentation each call consults the fault
// plan (a planned code answers in place of the call) and goes into the
// trace, so that a test sees file access interleaved with other platform
// calls.
#include "orvane/audio/platform/Mmio.h"

#include <cstdio>
#include <limits>
#include <new>

#include "system/com/Hook.h"
#include "system/riff/MmioChunks.h"
#include "system/riff/MmioHandles.h"
#include "base/text/FileName.h"

namespace Orvane {

namespace {

using namespace Orvane::System;
using Riff::MmioFile;
using Riff::MmioHandles;

HRESULT Planned(const char* method) noexcept { return Com::Hook::Planned(method); }

void Record(const char* method, HRESULT result) noexcept { Com::Hook::Record(method, {}, result); }

constexpr DWORD kAccessFlags = MMIO_READ | MMIO_WRITE | MMIO_READWRITE;
constexpr DWORD kShareFlags = 0x70;
constexpr DWORD kKnownFlags =
    kAccessFlags | kShareFlags | MMIO_PARSE | MMIO_DELETE | MMIO_CREATE | MMIO_EXIST | MMIO_ALLOCBUF | MMIO_GETTEMP;

// The handle is set last, so it stays null on every failure. On success bufferSize holds the size
// the file really got, which can be less than requested.
MMRESULT Open(LPWSTR name, const MMIOINFO* info, DWORD flags, HMMIO& handle, std::size_t& bufferSize) {
  if (!name) return MMSYSERR_INVALPARAM;
  // The order decides the answer: a bit outside the known set is an invalid flag, while a known
  // one such as MMIO_WRITE passes here and is reported as not supported.
  if (flags & ~kKnownFlags) return MMSYSERR_INVALFLAG;
  // Reading only: writing, creating, deleting and name parsing are not offered.
  if ((flags & ~(kShareFlags | MMIO_ALLOCBUF)) != MMIO_READ) return MMSYSERR_NOTSUPPORTED;
  // Custom I/O procedures and buffers owned by the caller are refused, not ignored.
  if (info && (info->pIOProc || info->fccIOProc || info->pchBuffer)) return MMSYSERR_NOTSUPPORTED;
  if (info && info->cchBuffer < 0) return MMSYSERR_INVALPARAM;
  bufferSize = 0;
  // Without MMIO_ALLOCBUF the file is unbuffered and cchBuffer has no effect. With it, a missing
  // info or a cchBuffer of 0 selects the default size.
  if (flags & MMIO_ALLOCBUF)
    bufferSize = static_cast<std::size_t>(info && info->cchBuffer > 0 ? info->cchBuffer : MMIO_DEFAULTBUFFER);

  std::optional<std::string> path = Text::Utf8FileName(name);
  if (!path) return MMIOERR_PATHNOTFOUND;
  ComPtr<MmioFile> file;
  if (MMRESULT error = MmioFile::Open(*path, bufferSize, file)) return error;
  bufferSize = file->BufferSize();
  handle = MmioHandles::Add(std::move(file));
  return MMSYSERR_NOERROR;
}

}  // namespace

HMMIO mmioOpenW(LPWSTR pszFileName, LPMMIOINFO pmmioinfo, DWORD fdwOpen) {
  HMMIO handle = nullptr;
  std::size_t bufferSize = 0;
  // A planned error skips the opening altogether, yet is still stored in wErrorRet and recorded
  // like a real one.
  MMRESULT error = static_cast<MMRESULT>(Planned("mmioOpenW"));
  if (error == MMSYSERR_NOERROR) {
    // Exceptions end here and become error codes, so none crosses the C-style interface.
    try {
      error = Open(pszFileName, pmmioinfo, fdwOpen, handle, bufferSize);
    } catch (const std::bad_alloc&) {
      error = MMIOERR_OUTOFMEMORY;
    } catch (...) {
      error = MMIOERR_CANNOTOPEN;
    }
  }
  // The null handle says only that opening failed, so the reason goes into wErrorRet. The other
  // fields are written on success alone.
  if (pmmioinfo) {
    pmmioinfo->wErrorRet = error;
    if (handle) {
      pmmioinfo->dwFlags = fdwOpen;
      pmmioinfo->cchBuffer = static_cast<LONG>(bufferSize);
      pmmioinfo->hmmio = handle;
    }
  }
  Record("mmioOpenW", static_cast<HRESULT>(error));
  return handle;
}

LONG mmioRead(HMMIO hmmio, HPSTR pch, LONG cch) {
  LONG result = -1;
  // The return value has no room for an error code, so a planned failure of any kind becomes -1.
  if (Planned("mmioRead") == S_OK) {
    ComPtr<MmioFile> file = MmioHandles::Find(hmmio);
    // Reading 0 bytes from a known handle answers 0 even with a null pointer; an unknown handle or
    // a negative count answers -1.
    if (file && cch >= 0 && (pch || cch == 0))
      result = cch == 0 ? 0 : static_cast<LONG>(file->Read(pch, static_cast<std::size_t>(cch)));
  }
  Record("mmioRead", result);
  return result;
}

LONG mmioSeek(HMMIO hmmio, LONG lOffset, int iOrigin) {
  LONG result = -1;
  if (Planned("mmioSeek") == S_OK) {
    if (ComPtr<MmioFile> file = MmioHandles::Find(hmmio)) {
      // -1 marks an unknown origin. It needs its own check below, because an offset of 5 would
      // otherwise turn it into the valid-looking target 4.
      std::int64_t base = -1;
      if (iOrigin == SEEK_SET) base = 0;
      if (iOrigin == SEEK_CUR) base = file->Position();
      if (iOrigin == SEEK_END) base = file->Size();
      // The sum is formed in 64 bits and must fit the LONG returned. In a 100-byte file, -10 from
      // the end gives 90; -1 from the start is refused and the position stays put. Targets past
      // the end are allowed.
      std::int64_t target = base + lOffset;
      if (base >= 0 && target >= 0 && target <= std::numeric_limits<LONG>::max()) {
        file->SetPosition(target);
        result = static_cast<LONG>(target);
      }
    }
  }
  Record("mmioSeek", result);
  return result;
}

MMRESULT mmioDescend(HMMIO hmmio, LPMMCKINFO pmmcki, const MMCKINFO* pmmckiParent, UINT fuDescend) {
  MMRESULT result = static_cast<MMRESULT>(Planned("mmioDescend"));
  if (result == MMSYSERR_NOERROR) {
    // Find returns a counted reference, which keeps the file object alive for the whole walk even
    // if the handle is closed meanwhile.
    ComPtr<MmioFile> file = MmioHandles::Find(hmmio);
    if (!file)
      result = MMSYSERR_INVALHANDLE;
    else if (!pmmcki)
      result = MMSYSERR_INVALPARAM;
    else
      result = Riff::DescendChunk(*file, *pmmcki, pmmckiParent, fuDescend);
  }
  Record("mmioDescend", static_cast<HRESULT>(result));
  return result;
}

// Ascending moves to the chunk's end plus its pad byte: data at 20 with size 5 leads to 26.
MMRESULT mmioAscend(HMMIO hmmio, LPMMCKINFO pmmcki, UINT /*fuAscend*/) {
  MMRESULT result = static_cast<MMRESULT>(Planned("mmioAscend"));
  if (result == MMSYSERR_NOERROR) {
    ComPtr<MmioFile> file = MmioHandles::Find(hmmio);
    if (!file)
      result = MMSYSERR_INVALHANDLE;
    else if (!pmmcki)
      result = MMSYSERR_INVALPARAM;
    else
      result = Riff::AscendChunk(*file, *pmmcki);
  }
  Record("mmioAscend", static_cast<HRESULT>(result));
  return result;
}

// Remove hands over the table's reference as a temporary, which is released at the end of that
// statement. The file closes then, unless a call in progress still holds a reference.
MMRESULT mmioClose(HMMIO hmmio, UINT /*fuClose*/) {
  // Never faulted: a close that did not close would leave the file open.
  MMRESULT result = MmioHandles::Remove(hmmio) ? MMSYSERR_NOERROR : MMSYSERR_INVALHANDLE;
  Record("mmioClose", static_cast<HRESULT>(result));
  return result;
}

}  // namespace Orvane
