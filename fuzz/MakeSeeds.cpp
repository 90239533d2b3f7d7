// Writes the seed inputs of the fuzz targets, made with the tests' own
// fixture builders: make_fuzz_seeds DIR fills DIR/<target>/ for each target
// (mmio, one_shot_sound, midi_file, sync_reader, asf_object).
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/AudioFileWriter.h"
#include "tests/support/MidiFileBuilder.h"
#include "tests/support/RiffBytes.h"

namespace fs = std::filesystem;
using namespace Orvane::Testing;
using namespace Orvane::Testing::Riff;

namespace {

using Seeds = std::vector<std::pair<std::string, std::string>>;

// Fills the buffer with byte i = (i * 37 + seed) mod 256, so the same call gives the same bytes on
// each run. With seed 1 it starts 1, 38, 75, and i = 7 wraps from 260 to 4. As 37 is odd, the
// sequence goes through all 256 values before it repeats.
std::string Samples(std::size_t bytes, int seed) {
  std::string out(bytes, '\0');
  for (std::size_t i = 0; i < bytes; ++i) out[i] = static_cast<char>((i * 37 + static_cast<std::size_t>(seed)) & 0xFF);
  return out;
}

// Small WAV files of the shapes the RIFF reader and the sound loader meet.
Seeds WaveSeeds() {
  const std::string mono8 = PcmFormat(1, 11025, 8);
  const std::string stereo16 = PcmFormat(2, 44100, 16);
  const std::string mono16 = PcmFormat(1, 22050, 16);
  // The 18-byte form with its (empty) extension size.
  const std::string extended = PcmFormat(2, 22050, 8) + Le16(0);
  // mu-law, 8 kHz mono: a format that only a decoder plays.
  const std::string mulaw = Le16(7) + Le16(1) + Le32(8000) + Le32(8000) + Le16(1) + Le16(8);
  return {
      {"mono8.wav", Wave(Chunk("fmt ", mono8) + Chunk("data", Samples(300, 1)))},
      {"stereo16.wav", Wave(Chunk("fmt ", stereo16) + Chunk("data", Samples(800, 2)))},
      {"list-before-data.wav",
       Wave(Chunk("fmt ", mono16) + FormChunk("LIST", "INFO", Chunk("INAM", "seed")) + Chunk("data", Samples(402, 3)))},
      {"odd-data-padded.wav", Wave(Chunk("fmt ", mono8) + Chunk("data", Samples(201, 4)) + Chunk("fact", Le32(201)))},
      {"unpadded-end.wav", Wave(Chunk("fmt ", extended) + UnpaddedChunk("data", Samples(99, 5)))},
      {"mulaw.wav", Wave(Chunk("fmt ", mulaw) + Chunk("data", Samples(400, 6)))},
  };
}

Seeds MidiSeeds() {
  MidiTrack conductor;
  // 600'000 microseconds per quarter note is 100 beats a minute and 400'000 is 150, so the tempo
  // changes partway through the file.
  conductor.Tempo(0, 600'000).Sysex(0, {0x41, 0x10, 0xF7}).Tempo(480, 400'000).End(480);
  MidiTrack melody;
  // Times are deltas, so the note-off falls at tick 240 + 240 = 480. {62, 100} has no status byte:
  // it relies on running status and repeats the 0x90 before it.
  melody.Event(0, {0xC0, 0x05}).Event(0, {0x90, 60, 100}).Event(240, {62, 100}).Event(240, {0x80, 60, 0});
  // {62, 0} again leans on running status, this time on 0x80, so it has to stay directly after
  // that event.
  melody.Event(0, {62, 0}).Event(0, {0xB0, 7, 90}).Event(0, {0xE0, 0x00, 0x50}).End(10);
  MidiTrack sysex;
  // The 0x04 is the length of the meta event's text and must match the four letters after it.
  sysex.Sysex(0, {0x7E, 0x7F, 0x09, 0x01, 0xF7}).Event(0, {0xFF, 0x03, 0x04, 'S', 'e', 'e', 'd'}).End(96);
  const auto text = [](const Bytes& b) { return std::string(b.begin(), b.end()); };
  return {
      {"scale.mid", text(ScaleFile(4))},
      {"format1.mid", text(MidiFile(1, 480, {conductor, melody}))},
      {"sysex.mid", text(MidiFile(0, 96, {sysex}))},
  };
}

// Stream-buffer iterators copy each byte as it is, whitespace and zeros included. A file that
// can't be opened gives an empty string, not an exception.
std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Short music files in each encoding the tests play, written by FFmpeg.
Seeds MusicSeeds(const fs::path& scratch) {
  Seeds out;
  for (AudioCodec codec : {AudioCodec::Wav, AudioCodec::Flac, AudioCodec::Wma}) {
    // The encoder writes to a path, so each file is made in scratch, read back and removed. The
    // directory must already exist.
    const fs::path path = scratch / (std::string("ramp") + FileExtension(codec));
    WriteAudioFile(path, codec, 22050, 2, RampSignal(2205, 2));
    out.emplace_back(path.filename().string(), ReadFile(path));
    fs::remove(path);
  }
  for (auto& wave : WaveSeeds()) out.push_back(std::move(wave));
  return out;
}

void Write(const fs::path& dir, const Seeds& seeds) {
  fs::create_directories(dir);
  for (const auto& [name, bytes] : seeds) {
    std::ofstream out(dir / name, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Also catches a failed open, since the stream stays in its failed state through the write.
    if (!out) throw std::runtime_error("cannot write " + (dir / name).string());
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s DIR\n", argv[0]);
    return 2;
  }
  try {
    const fs::path root = argv[1];
    // Must come before MusicSeeds, which uses root itself for its temporary files.
    fs::create_directories(root);
    Write(root / "mmio", WaveSeeds());
    Write(root / "one_shot_sound", WaveSeeds());
    Write(root / "midi_file", MidiSeeds());
    // Encoded once, then written for both targets that read music files.
    const Seeds music = MusicSeeds(root);
    Write(root / "sync_reader", music);
    Write(root / "asf_object", music);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "make_fuzz_seeds: %s\n", e.what());
    return 1;
  }
  return 0;
}
