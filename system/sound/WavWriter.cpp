/*
 * Streams 16-bit samples to disk behind a 44-byte header that is rewritten in place as the data
 * grows. The constructor writes the header for zero data bytes; Append adds samples and counts
 * them, and those counts feed the next WriteHeader. Failures surface as std::runtime_error, except
 * in the destructor, which prints them.
 */
#include "system/sound/WavWriter.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <limits>
#include <memory>
#include <stdexcept>
#include <vector>

namespace Orvane::System::Sound {

namespace {
// Little-endian fields into a byte buffer.
class Bytes {
 public:
  explicit Bytes(unsigned char* at) : at_(at) {}
  void U16(std::uint32_t v) {
    *at_++ = static_cast<unsigned char>(v);
    *at_++ = static_cast<unsigned char>(v >> 8);
  }
  void U32(std::uint32_t v) {
    U16(v & 0xFFFF);
    U16(v >> 16);
  }
  void Tag(const char (&tag)[5]) {
    for (int i = 0; i < 4; ++i) *at_++ = static_cast<unsigned char>(tag[i]);
  }

 private:
  unsigned char* at_;
};
}  // namespace

WavWriter::WavWriter(const std::string& path, std::uint16_t channels, std::uint32_t samplesPerSec)
    : path_(path), file_(std::fopen(path.c_str(), "wb"), &std::fclose), channels_(channels),
      samplesPerSec_(samplesPerSec) {
  if (channels == 0) throw std::runtime_error("WAV file without channels: " + path);
  if (!file_) throw std::runtime_error("cannot create " + path);
  WriteHeader();
}

WavWriter::~WavWriter() {
  if (!file_) return;
  try {
    Close();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
  }
}

void WavWriter::WriteHeader() {
  std::array<unsigned char, 44> header{};
  Bytes h(header.data());
  h.Tag("RIFF");
  // The RIFF size leaves out its own first 8 bytes: 44 - 8 = 36, plus the data. With 176400 data
  // bytes the field holds 176436.
  h.U32(static_cast<std::uint32_t>(36 + dataBytes_));
  h.Tag("WAVE");
  h.Tag("fmt ");
  h.U32(16);
  h.U16(1);  // PCM
  h.U16(channels_);
  h.U32(samplesPerSec_);
  h.U32(samplesPerSec_ * channels_ * 2);
  h.U16(channels_ * 2u);
  h.U16(16);
  h.Tag("data");
  h.U32(static_cast<std::uint32_t>(dataBytes_));
  // Append writes wherever the file position stands, so the last seek must return to the end;
  // without it the next samples would overwrite the first ones.
  const bool written = std::fseek(file_.get(), 0, SEEK_SET) == 0 &&
                       std::fwrite(header.data(), 1, header.size(), file_.get()) == header.size() &&
                       std::fseek(file_.get(), 0, SEEK_END) == 0;
  if (!written) throw std::runtime_error("cannot write " + path_);
  sinceHeader_ = 0;
}

void WavWriter::Append(const std::int16_t* samples, std::size_t frames) {
  if (!file_) throw std::runtime_error("WAV file already closed: " + path_);
  const std::uint64_t bytes = std::uint64_t{frames} * channels_ * 2;
  // Keeps dataBytes_ at or below the 32-bit maximum less 44, so this subtraction cannot wrap and
  // both size fields fit.
  if (bytes > std::numeric_limits<std::uint32_t>::max() - 44 - dataBytes_)
    throw std::runtime_error("WAV file too large: " + path_);
  unsigned char block[4096];
  std::size_t at = 0;
  const std::size_t count = frames * channels_;
  while (at < count) {
    // A block holds 2048 samples: 5000 go out as 2048, 2048 and 904.
    const std::size_t n = std::min<std::size_t>(count - at, sizeof block / 2);
    Bytes b(block);
    for (std::size_t i = 0; i < n; ++i) b.U16(static_cast<std::uint16_t>(samples[at + i]));
    if (std::fwrite(block, 2, n, file_.get()) != n) throw std::runtime_error("cannot write " + path_);
    at += n;
  }
  dataBytes_ += bytes;
  sinceHeader_ += frames;
  if (sinceHeader_ >= samplesPerSec_) WriteHeader();
}

void WavWriter::Flush() {
  if (!file_) return;
  WriteHeader();
  if (std::fflush(file_.get()) != 0) throw std::runtime_error("cannot write " + path_);
}

void WavWriter::Close() {
  if (!file_) return;
  WriteHeader();
  // release() empties file_ before the result is known, so the deleter cannot close the file a
  // second time, even when fclose fails.
  if (std::fclose(file_.release()) != 0) throw std::runtime_error("cannot write " + path_);
}

void WavWriter::Write(const std::string& path, const std::int16_t* samples, std::size_t frames,
                      std::uint16_t channels, std::uint32_t samplesPerSec) {
  WavWriter writer(path, channels, samplesPerSec);
  writer.Append(samples, frames);
  // Closing here lets a failure reach the caller; the destructor would only print it.
  writer.Close();
}

}  // namespace Orvane::System::Sound
