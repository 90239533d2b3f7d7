#pragma once
// The table behind HMMIO values. A handle is a number that is never reused,
// so a closed or made-up handle answers MMSYSERR_INVALHANDLE instead of
// reaching freed memory.
#include "orvane/audio/platform/Mmio.h"
#include "base/ComPtr.h"
#include "system/riff/MmioFile.h"

namespace Orvane::System::Riff {

class MmioHandles {
 public:
  // Takes over the reference; answers the new handle.
  static HMMIO Add(ComPtr<MmioFile> file);
  // The file behind a handle, with a count of its own; null if unknown.
  static ComPtr<MmioFile> Find(HMMIO handle);
  // Forgets the handle and hands back the table's reference; null if unknown.
  static ComPtr<MmioFile> Remove(HMMIO handle);
};

}  // namespace Orvane::System::Riff
