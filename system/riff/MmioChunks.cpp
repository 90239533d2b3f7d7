#include "system/riff/MmioChunks.h"

#include <algorithm>
#include <cstdint>

namespace Orvane::System::Riff {

namespace {

// Chunk data offsets are 32-bit in MMCKINFO: beyond that the file ends for
// the walk.
constexpr std::int64_t kLargestOffset = 0xFFFFFFFF;
constexpr std::int64_t kHeaderSize = 8;
constexpr std::int64_t kFormTypeSize = 4;

DWORD LittleEndian32(const unsigned char* bytes) {
  return static_cast<DWORD>(bytes[0]) | (static_cast<DWORD>(bytes[1]) << 8) | (static_cast<DWORD>(bytes[2]) << 16) |
         (static_cast<DWORD>(bytes[3]) << 24);
}

bool HasFormType(FOURCC id) { return id == FOURCC_RIFF || id == FOURCC_LIST; }

enum class ReadResult { Complete, Short, Error };

ReadResult ReadAt(MmioFile& file, std::int64_t offset, unsigned char* bytes, std::size_t count) {
  file.SetPosition(offset);
  std::int64_t got = file.Read(bytes, count);
  if (got < 0) return ReadResult::Error;
  return got == static_cast<std::int64_t>(count) ? ReadResult::Complete : ReadResult::Short;
}

// The form that opens the file, the one whose size writers often leave wrong.
bool IsOpeningForm(const MMCKINFO& chunk) { return chunk.ckid == FOURCC_RIFF && chunk.dwDataOffset == kHeaderSize; }

// Where the search ends: the parent's declared end, except that the RIFF
// form opening the file runs to the end of the file whatever size it
// declares (too small or too large); never past the file. A form further in
// keeps to its size, or each one nested in another would stretch to the end
// and a walk would go over the same bytes again at every level.
std::int64_t SearchEnd(const MmioFile& file, const MMCKINFO* parent) {
  std::int64_t end = std::min(file.Size(), kLargestOffset);
  if (parent && !IsOpeningForm(*parent))
    end = std::min(end, static_cast<std::int64_t>(parent->dwDataOffset) + parent->cksize);
  return end;
}

std::int64_t SearchStart(const MMCKINFO& parent) {
  std::int64_t start = parent.dwDataOffset;
  return HasFormType(parent.ckid) ? start + kFormTypeSize : start;
}

bool Matches(UINT flags, const MMCKINFO& wanted, FOURCC id, bool hasType, FOURCC type) {
  switch (flags) {
    case MMIO_FINDCHUNK:
      return id == wanted.ckid;
    case MMIO_FINDRIFF:
      return id == FOURCC_RIFF && hasType && type == wanted.fccType;
    case MMIO_FINDLIST:
      return id == FOURCC_LIST && hasType && type == wanted.fccType;
    default:
      return true;
  }
}

}  // namespace

MMRESULT DescendChunk(MmioFile& file, MMCKINFO& chunk, const MMCKINFO* parent, UINT flags) noexcept {
  if (flags != 0 && flags != MMIO_FINDCHUNK && flags != MMIO_FINDRIFF && flags != MMIO_FINDLIST)
    return MMSYSERR_INVALFLAG;
  const std::int64_t start = file.Position();
  // Before the parent's subchunks there is nothing of the parent to find.
  if (parent && start < SearchStart(*parent)) return MMIOERR_CHUNKNOTFOUND;
  const std::int64_t end = SearchEnd(file, parent);
  std::int64_t offset = start;
  MMRESULT result = MMIOERR_CHUNKNOTFOUND;

  while (offset + kHeaderSize <= end) {
    unsigned char header[kHeaderSize + kFormTypeSize];
    ReadResult read = ReadAt(file, offset, header, kHeaderSize);
    if (read != ReadResult::Complete) {
      if (read == ReadResult::Error) result = MMIOERR_CANNOTREAD;
      break;
    }
    const FOURCC id = LittleEndian32(header);
    const DWORD size = LittleEndian32(header + 4);
    const std::int64_t dataOffset = offset + kHeaderSize;
    FOURCC type = 0;
    bool hasType = false;
    if (HasFormType(id) && dataOffset + kFormTypeSize <= end) {
      read = ReadAt(file, dataOffset, header + kHeaderSize, kFormTypeSize);
      if (read == ReadResult::Error) {
        result = MMIOERR_CANNOTREAD;
        break;
      }
      hasType = read == ReadResult::Complete;
      if (hasType) type = LittleEndian32(header + kHeaderSize);
    }
    // A RIFF or LIST chunk without its form type cannot be entered.
    const bool enterable = !HasFormType(id) || hasType;
    if (enterable && Matches(flags, chunk, id, hasType, type)) {
      chunk.ckid = id;
      chunk.cksize = size;
      chunk.fccType = type;
      chunk.dwDataOffset = static_cast<DWORD>(dataOffset);
      chunk.dwFlags = 0;
      file.SetPosition(hasType ? dataOffset + kFormTypeSize : dataOffset);
      return MMSYSERR_NOERROR;
    }
    if (flags == 0) break;
    offset = dataOffset + size + (size & 1);
  }
  file.SetPosition(start);
  return result;
}

MMRESULT AscendChunk(MmioFile& file, const MMCKINFO& chunk) noexcept {
  // A chunk being written would need its size written back; this file is
  // read-only.
  if (chunk.dwFlags & MMIO_DIRTY) return MMIOERR_CANNOTWRITE;
  file.SetPosition(static_cast<std::int64_t>(chunk.dwDataOffset) + chunk.cksize + (chunk.cksize & 1));
  return MMSYSERR_NOERROR;
}

}  // namespace Orvane::System::Riff
