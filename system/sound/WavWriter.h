#pragma once
// Writes 16-bit PCM samples as a RIFF WAVE file (fmt and data chunks) as
// they come: the header goes first with the sizes so far, the samples are
// appended, and the sizes are brought up to date every second of sound and
// at Close, so a long capture never sits in memory and a program that dies
// leaves a file that plays up to its last second.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

namespace Orvane::System::Sound {

class WavWriter {
 public:
  // Creates (or truncates) `path`. Throws std::runtime_error when it cannot.
  WavWriter(const std::string& path, std::uint16_t channels, std::uint32_t samplesPerSec);
  // Closes the file, reporting a failure on stderr (see Close).
  ~WavWriter();
  WavWriter(const WavWriter&) = delete;
  WavWriter& operator=(const WavWriter&) = delete;

  // `samples` holds frames * channels interleaved samples. Throws
  // std::runtime_error when the file cannot be written or would pass the
  // format's 4 GiB.
  void Append(const std::int16_t* samples, std::size_t frames);
  // Brings the sizes up to date and hands everything to the file system, so
  // that a reader sees a whole file; throws std::runtime_error on failure.
  void Flush();
  // Brings the sizes up to date and closes the file; throws
  // std::runtime_error when that fails. Appending afterwards throws too.
  void Close();

  // The whole file in one go.
  static void Write(const std::string& path, const std::int16_t* samples, std::size_t frames,
                    std::uint16_t channels, std::uint32_t samplesPerSec);

 private:
  void WriteHeader();

  std::string path_;
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file_;
  std::uint16_t channels_;
  std::uint32_t samplesPerSec_;
  std::uint64_t dataBytes_ = 0;
  std::uint64_t sinceHeader_ = 0;  // frames appended since the sizes were last written
};

}  // namespace Orvane::System::Sound
