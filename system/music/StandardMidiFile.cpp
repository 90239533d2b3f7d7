#include "system/music/StandardMidiFile.h"

#include <algorithm>
#include <limits>
#include <vector>

#include "orvane/audio/platform/DirectMusic.h"
#include "system/com/ObjectBase.h"

namespace Orvane::System::Music {

namespace {

[[noreturn]] void Invalid() { Com::Fail(DMUS_E_INVALIDFILE); }

// Reads forward through a byte range; every read past its end is a broken file.
class ByteReader {
 public:
  explicit ByteReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  bool AtEnd() const noexcept { return pos_ == bytes_.size(); }
  std::size_t Remaining() const noexcept { return bytes_.size() - pos_; }

  std::uint8_t Byte() {
    if (AtEnd()) Invalid();
    return bytes_[pos_++];
  }
  std::span<const std::uint8_t> Take(std::size_t count) {
    if (count > Remaining()) Invalid();
    auto part = bytes_.subspan(pos_, count);
    pos_ += count;
    return part;
  }
  std::uint32_t BigEndian(int count) {
    std::uint32_t value = 0;
    for (std::uint8_t b : Take(static_cast<std::size_t>(count))) value = (value << 8) | b;
    return value;
  }
  std::uint32_t LittleEndian32() {
    auto b = Take(4);
    return std::uint32_t{b[0]} | (std::uint32_t{b[1]} << 8) | (std::uint32_t{b[2]} << 16) | (std::uint32_t{b[3]} << 24);
  }
  // A variable-length quantity: at most four bytes, seven bits each.
  std::uint32_t VariableLength() {
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i) {
      std::uint8_t b = Byte();
      value = (value << 7) | (b & 0x7F);
      if ((b & 0x80) == 0) return value;
    }
    Invalid();
  }
  bool Matches(const char (&tag)[5]) const noexcept {
    if (Remaining() < 4) return false;
    return std::equal(tag, tag + 4, bytes_.begin() + static_cast<std::ptrdiff_t>(pos_),
                      [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; });
  }

 private:
  std::span<const std::uint8_t> bytes_;
  std::size_t pos_ = 0;
};

// Ticks of the file's division to music time.
class TickConverter {
 public:
  explicit TickConverter(std::uint16_t division) {
    if (division & 0x8000) {
      // SMPTE: frames per second (negative, in the high byte) times ticks per
      // frame. 29 stands for 29.97 frames per second.
      int fps = -static_cast<int>(static_cast<std::int8_t>(division >> 8));
      std::uint64_t perFrame = division & 0xFF;
      if ((fps != 24 && fps != 25 && fps != 29 && fps != 30) || perFrame == 0) Invalid();
      smpte_ = true;
      // Music time runs at 120 per minute: 1536 units a second.
      numerator_ = 2 * kPulsesPerQuarter;
      denominator_ = perFrame * static_cast<std::uint64_t>(fps);
      if (fps == 29) {
        numerator_ *= 1001;
        denominator_ = perFrame * 30000;
      }
    } else {
      if (division == 0) Invalid();
      numerator_ = kPulsesPerQuarter;
      denominator_ = division;
    }
  }

  bool Smpte() const noexcept { return smpte_; }

  std::int32_t MusicTime(std::uint64_t ticks) const {
    std::uint64_t time = ticks * numerator_ / denominator_;
    if (time > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())) Invalid();
    return static_cast<std::int32_t>(time);
  }

  // Beyond this many ticks no time fits a music time; keeps the products above
  // far from overflowing.
  static constexpr std::uint64_t kTickLimit = std::uint64_t{1} << 40;

 private:
  bool smpte_ = false;
  std::uint64_t numerator_ = 1;
  std::uint64_t denominator_ = 1;
};

int DataBytes(std::uint8_t status) noexcept {
  std::uint8_t command = status & 0xF0;
  return command == 0xC0 || command == 0xD0 ? 1 : 2;
}

class TrackParser {
 public:
  TrackParser(const TickConverter& ticks, MidiSequence& out) : ticks_(ticks), out_(out) {}

  // Appends the track's events; returns the music time at which it ends.
  std::int32_t Parse(std::span<const std::uint8_t> track) {
    ByteReader reader(track);
    std::uint64_t tick = 0;
    std::uint8_t runningStatus = 0;
    while (!reader.AtEnd()) {
      tick += reader.VariableLength();
      if (tick > TickConverter::kTickLimit) Invalid();
      std::uint8_t lead = reader.Byte();
      if (lead == 0xFF) {
        // Meta events and sysex cancel running status.
        runningStatus = 0;
        std::uint8_t type = reader.Byte();
        auto data = reader.Take(reader.VariableLength());
        if (type == 0x2F) break;  // end of track
        if (type == 0x51 && data.size() >= 3 && !ticks_.Smpte()) Tempo(tick, data);
      } else if (lead == 0xF0) {
        runningStatus = 0;
        Sysex(tick, reader.Take(reader.VariableLength()));
      } else if (lead == 0xF7) {
        // An escaped packet (a continuation or raw bytes): not played.
        runningStatus = 0;
        reader.Take(reader.VariableLength());
      } else if (lead > 0xF0) {
        Invalid();  // system common and real-time messages have no place in a file
      } else {
        std::uint8_t status = runningStatus;
        std::uint8_t first = lead;
        if (lead & 0x80) {
          status = runningStatus = lead;
          first = reader.Byte();
        } else if (status == 0) {
          Invalid();  // data byte with no status to run on
        }
        std::uint8_t second = DataBytes(status) == 2 ? reader.Byte() : 0;
        if ((first | second) & 0x80) Invalid();
        // A note-on with velocity 0 is a note-off.
        if ((status & 0xF0) == 0x90 && second == 0) status = static_cast<std::uint8_t>(0x80 | (status & 0x0F));
        out_.events.push_back({ticks_.MusicTime(tick), status, first, second, 0});
      }
    }
    return ticks_.MusicTime(tick);
  }

 private:
  void Tempo(std::uint64_t tick, std::span<const std::uint8_t> data) {
    std::uint32_t perQuarter = (std::uint32_t{data[0]} << 16) | (std::uint32_t{data[1]} << 8) | data[2];
    if (perQuarter == 0) return;  // no tempo to speak of; keep the current one
    out_.events.push_back({ticks_.MusicTime(tick), MidiEvent::kTempo, 0, 0, perQuarter});
  }

  void Sysex(std::uint64_t tick, std::span<const std::uint8_t> body) {
    if (!body.empty() && body.back() == 0xF7) body = body.first(body.size() - 1);
    if (body.empty()) return;
    auto index = static_cast<std::uint32_t>(out_.sysex.size());
    out_.sysex.emplace_back(body.begin(), body.end());
    out_.events.push_back({ticks_.MusicTime(tick), MidiEvent::kSysex, 0, 0, index});
  }

  const TickConverter& ticks_;
  MidiSequence& out_;
};

// An RMID file carries the MIDI file in its "data" chunk.
std::span<const std::uint8_t> UnwrapRiff(std::span<const std::uint8_t> bytes) {
  ByteReader reader(bytes);
  reader.Take(4);
  std::uint32_t riffSize = reader.LittleEndian32();
  if (!reader.Matches("RMID")) Com::Fail(DMUS_E_UNSUPPORTED_STREAM);
  ByteReader form(reader.Take(std::min<std::size_t>(riffSize, reader.Remaining())));
  form.Take(4);
  while (form.Remaining() >= 8) {
    bool isData = form.Matches("data");
    form.Take(4);
    std::uint32_t size = form.LittleEndian32();
    auto body = form.Take(size);
    if (isData) return body;
    if ((size & 1) && !form.AtEnd()) form.Take(1);
  }
  Invalid();
}

}  // namespace

std::shared_ptr<const MidiSequence> StandardMidiFile::Parse(std::span<const std::uint8_t> bytes) {
  ByteReader probe(bytes);
  if (probe.Matches("RIFF")) bytes = UnwrapRiff(bytes);

  ByteReader reader(bytes);
  if (!reader.Matches("MThd")) Com::Fail(DMUS_E_UNSUPPORTED_STREAM);
  reader.Take(4);
  std::uint32_t headerSize = reader.BigEndian(4);
  if (headerSize < 6) Invalid();
  ByteReader header(reader.Take(headerSize));
  std::uint32_t format = header.BigEndian(2);
  std::uint32_t trackCount = header.BigEndian(2);
  auto division = static_cast<std::uint16_t>(header.BigEndian(2));
  if (format == 2) Com::Fail(DMUS_E_UNSUPPORTED_STREAM);
  if (format > 2 || trackCount == 0 || (format == 0 && trackCount != 1)) Invalid();

  TickConverter ticks(division);
  auto sequence = std::make_shared<MidiSequence>();
  TrackParser tracks(ticks, *sequence);
  for (std::uint32_t found = 0; found < trackCount;) {
    bool isTrack = reader.Matches("MTrk");
    reader.Take(4);
    auto body = reader.Take(reader.BigEndian(4));
    if (!isTrack) continue;  // chunks of other kinds are skipped
    sequence->length = std::max(sequence->length, tracks.Parse(body));
    ++found;
  }
  // Tracks in file order, then each track's own order: keep it among
  // simultaneous events.
  std::stable_sort(sequence->events.begin(), sequence->events.end(),
                   [](const MidiEvent& a, const MidiEvent& b) { return a.time < b.time; });
  return sequence;
}

}  // namespace Orvane::System::Music
