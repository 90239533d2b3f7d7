// Feeds arbitrary bytes, as a file, to the RIFF reader: the walk a WAV
// loader makes (form, format, data, the data's bytes) and a depth-first walk
// over every chunk. Any read outside the file, loop or leak is a failure.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "orvane/audio/platform/Mmio.h"

using namespace Orvane;

namespace {

constexpr FOURCC kWave = mmioFOURCC('W', 'A', 'V', 'E');

// Every refusal by the reader ends the walk quietly; the one trap is for a read that comes up
// short after the data was found to fit in the file.
void LoadWave(HMMIO h) {
  MMCKINFO riff{};
  riff.fccType = kWave;
  if (mmioDescend(h, &riff, nullptr, MMIO_FINDRIFF)) return;
  MMCKINFO chunk{};
  chunk.ckid = mmioFOURCC('f', 'm', 't', ' ');
  if (mmioDescend(h, &chunk, &riff, MMIO_FINDCHUNK)) return;
  char format[18];
  // The size is compared while still unsigned, so a huge cksize gives 18 and never a negative
  // count.
  LONG n = static_cast<LONG>(chunk.cksize < 18 ? chunk.cksize : 18);
  if (mmioRead(h, format, n) != n) return;
  // Leaving the format chunk puts the position at its end, where the search for the data chunk
  // starts.
  if (mmioAscend(h, &chunk, 0)) return;
  chunk.ckid = mmioFOURCC('d', 'a', 't', 'a');
  if (mmioDescend(h, &chunk, &riff, MMIO_FINDCHUNK)) return;
  LONG end = mmioSeek(h, 0, SEEK_END);
  // cksize is only the file's claim, so it is held against the bytes after the data offset before
  // a buffer of that size is allocated.
  if (end < 0 || chunk.cksize > static_cast<DWORD>(end) - chunk.dwDataOffset) return;
  if (mmioSeek(h, static_cast<LONG>(chunk.dwDataOffset), SEEK_SET) < 0) return;
  std::vector<char> samples(chunk.cksize);
  if (mmioRead(h, samples.data(), static_cast<LONG>(samples.size())) != static_cast<LONG>(samples.size()))
    __builtin_trap();
}

void WalkAll(HMMIO h) {
  // LoadWave may have stopped anywhere in the file.
  mmioSeek(h, 0, SEEK_SET);
  std::vector<MMCKINFO> stack;
  for (int steps = 0;; ++steps) {
    // The limit is 1048576 turns; a walk that stops making progress ends here as a failure.
    if (steps > 1 << 20) __builtin_trap();
    MMCKINFO chunk{};
    if (mmioDescend(h, &chunk, stack.empty() ? nullptr : &stack.back(), 0) == MMSYSERR_NOERROR) {
      if (chunk.ckid == FOURCC_RIFF || chunk.ckid == FOURCC_LIST)
        stack.push_back(chunk);
      else
        mmioAscend(h, &chunk, 0);
      continue;
    }
    if (stack.empty()) return;
    // No further chunk in this parent: step past it and go on with its siblings.
    mmioAscend(h, &stack.back(), 0);
    stack.pop_back();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  int fd = memfd_create("riff", MFD_CLOEXEC);
  if (fd < 0) return 0;
  if (size && write(fd, data, size) != static_cast<ssize_t>(size)) {
    close(fd);
    return 0;
  }
  std::string path = "/proc/self/fd/" + std::to_string(fd);
  std::u16string path16(path.begin(), path.end());
  if (HMMIO h = mmioOpenW(path16.data(), nullptr, MMIO_ALLOCBUF | MMIO_READ)) {
    LoadWave(h);
    WalkAll(h);
    mmioClose(h, 0);
  }
  close(fd);
  return 0;
}
