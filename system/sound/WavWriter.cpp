#include "system/sound/WavWriter.h"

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

void WavWriter::Write(const std::string& path, const std::int16_t* samples, std::size_t frames,
                      std::uint16_t channels, std::uint32_t samplesPerSec) {
  const std::uint64_t dataBytes = std::uint64_t{frames} * channels * 2;
  if (channels == 0 || dataBytes > std::numeric_limits<std::uint32_t>::max() - 44)
    throw std::runtime_error("WAV file too large or without channels: " + path);
  std::array<unsigned char, 44> header{};
  Bytes h(header.data());
  h.Tag("RIFF");
  h.U32(static_cast<std::uint32_t>(36 + dataBytes));
  h.Tag("WAVE");
  h.Tag("fmt ");
  h.U32(16);
  h.U16(1);  // PCM
  h.U16(channels);
  h.U32(samplesPerSec);
  h.U32(samplesPerSec * channels * 2);
  h.U16(channels * 2u);
  h.U16(16);
  h.Tag("data");
  h.U32(static_cast<std::uint32_t>(dataBytes));

  std::vector<unsigned char> body(static_cast<std::size_t>(dataBytes));
  Bytes b(body.data());
  for (std::size_t i = 0; i < frames * channels; ++i) b.U16(static_cast<std::uint16_t>(samples[i]));

  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "wb"), &std::fclose);
  if (!file) throw std::runtime_error("cannot create " + path);
  const bool written = std::fwrite(header.data(), 1, header.size(), file.get()) == header.size() &&
                       std::fwrite(body.data(), 1, body.size(), file.get()) == body.size();
  if (!written || std::fclose(file.release()) != 0) throw std::runtime_error("cannot write " + path);
}

}  // namespace Orvane::System::Sound
