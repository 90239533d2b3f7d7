#pragma once
// The walk over RIFF chunks behind mmioDescend and mmioAscend.
//
// Every offset is computed in 64 bits and bounded by the file's size (and a
// parent's declared end), and every step moves forward by at least a chunk
// header, so no size a file declares can make the walk loop or read outside
// the file.
#include "orvane/audio/platform/Mmio.h"
#include "system/riff/MmioFile.h"

namespace Orvane::System::Riff {

MMRESULT DescendChunk(MmioFile& file, MMCKINFO& chunk, const MMCKINFO* parent, UINT flags) noexcept;
MMRESULT AscendChunk(MmioFile& file, const MMCKINFO& chunk) noexcept;

}  // namespace Orvane::System::Riff
