#pragma once
// A format record as the call trace shows it, so that a test sees what a
// caller passed rather than what a buffer made of it.
#include <cstdio>
#include <string>

#include "orvane/audio/platform/DirectSound.h"

namespace Orvane::System::Sound {

inline std::string FormatText(const WAVEFORMATEX* f) {
  if (!f) return "format=null";
  char text[128];
  std::snprintf(text, sizeof text, "format={tag=%u channels=%u rate=%u avg=%u align=%u bits=%u cbSize=%u}",
                unsigned{f->wFormatTag}, unsigned{f->nChannels}, static_cast<unsigned>(f->nSamplesPerSec),
                static_cast<unsigned>(f->nAvgBytesPerSec), unsigned{f->nBlockAlign}, unsigned{f->wBitsPerSample},
                unsigned{f->cbSize});
  return text;
}

}  // namespace Orvane::System::Sound
