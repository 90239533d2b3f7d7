#include "system/sound/WavWriter.h"

#include <cstdio>
#include <limits>
#include <memory>
#include <stdexcept>
#include <vector>

namespace Orvane::System::Sound {

namespace {
void Put16(std::vector<unsigned char>& out, std::uint32_t v) {
  out.push_back(static_cast<unsigned char>(v));
  out.push_back(static_cast<unsigned char>(v >> 8));
}
void Put32(std::vector<unsigned char>& out, std::uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}
void PutTag(std::vector<unsigned char>& out, const char (&tag)[5]) { out.insert(out.end(), tag, tag + 4); }
}  // namespace

void WavWriter::Write(const std::string& path, const std::int16_t* samples, std::size_t frames,
                      std::uint16_t channels, std::uint32_t samplesPerSec) {
  const std::uint64_t dataBytes = std::uint64_t{frames} * channels * 2;
  if (channels == 0 || dataBytes > std::numeric_limits<std::uint32_t>::max() - 44)
    throw std::runtime_error("WAV file too large or without channels: " + path);
  std::vector<unsigned char> header;
  PutTag(header, "RIFF");
  Put32(header, static_cast<std::uint32_t>(36 + dataBytes));
  PutTag(header, "WAVE");
  PutTag(header, "fmt ");
  Put32(header, 16);
  Put16(header, 1);  // PCM
  Put16(header, channels);
  Put32(header, samplesPerSec);
  Put32(header, samplesPerSec * channels * 2);
  Put16(header, channels * 2u);
  Put16(header, 16);
  PutTag(header, "data");
  Put32(header, static_cast<std::uint32_t>(dataBytes));

  std::vector<unsigned char> body;
  body.reserve(static_cast<std::size_t>(dataBytes));
  for (std::size_t i = 0; i < frames * channels; ++i) Put16(body, static_cast<std::uint16_t>(samples[i]));

  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "wb"), &std::fclose);
  if (!file) throw std::runtime_error("cannot create " + path);
  const bool written = std::fwrite(header.data(), 1, header.size(), file.get()) == header.size() &&
                       std::fwrite(body.data(), 1, body.size(), file.get()) == body.size();
  if (!written || std::fclose(file.release()) != 0) throw std::runtime_error("cannot write " + path);
}

}  // namespace Orvane::System::Sound
