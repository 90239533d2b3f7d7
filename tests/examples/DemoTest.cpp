// Runs the demo game headless, as CI and a new user without a display do,
// and checks its pictures and its sound against what the script implies:
// the ship where the script flew it, the status text painted, grey while
// paused, every shot audible at its frame, explosions audible, and silence
// wherever nothing plays.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "examples/demo/Script.h"
#include "host/Bitmap.h"

namespace {

namespace fs = std::filesystem;
using Orvane::Bitmap;
using Orvane::Color;

constexpr int kSamplesPerFrame = 44100 / 60;
// How many frames each effect sounds: laser.wav lasts 0.18 s, explosion.wav
// 0.7 s, pickup.wav 0.25 s (rounded up to whole frames).
constexpr int kLaserFrames = 11;
constexpr int kExplosionFrames = 42;
constexpr int kPickupFrames = 15;
// Music is heard a tenth of a second after its start (the synthesizer and
// the streaming player work that far ahead of the mix).
constexpr int kMusicLatencyFrames = 6;

// The ship's rules: it starts at (320, 400) and flies 240 pixels a second,
// 4 pixels a frame.
constexpr int kShipStartX = 320;
constexpr int kShipY = 400;
constexpr int kShipStep = 4;

struct Event {
  int frame;
  std::string kind;
};

struct Mix {
  int channels = 0;
  int rate = 0;
  int bits = 0;
  std::vector<std::int16_t> samples;  // interleaved

  // The loudest sample of one game frame.
  int Peak(int frame) const {
    int peak = 0;
    const std::size_t begin = static_cast<std::size_t>(frame) * kSamplesPerFrame * 2;
    for (std::size_t i = begin; i < begin + kSamplesPerFrame * 2 && i < samples.size(); ++i)
      peak = std::max(peak, std::abs(int{samples[i]}));
    return peak;
  }
};

std::vector<char> ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::uint32_t Le(const std::vector<char>& b, std::size_t at, int bytes) {
  std::uint32_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | static_cast<std::uint8_t>(b.at(at + static_cast<std::size_t>(i)));
  return v;
}

// A RIFF WAVE file's format and 16-bit samples, read chunk by chunk.
Mix ReadWav(const fs::path& path) {
  const std::vector<char> b = ReadBytes(path);
  Mix mix;
  if (b.size() < 12 || std::string(b.data(), 4) != "RIFF" || std::string(b.data() + 8, 4) != "WAVE") return mix;
  for (std::size_t at = 12; at + 8 <= b.size();) {
    const std::string id(b.data() + at, 4);
    const std::uint32_t size = Le(b, at + 4, 4);
    if (id == "fmt ") {
      mix.channels = static_cast<int>(Le(b, at + 10, 2));
      mix.rate = static_cast<int>(Le(b, at + 12, 4));
      mix.bits = static_cast<int>(Le(b, at + 22, 2));
    } else if (id == "data") {
      const std::size_t n = std::min<std::size_t>(size, b.size() - at - 8) / 2;
      for (std::size_t i = 0; i < n; ++i)
        mix.samples.push_back(static_cast<std::int16_t>(Le(b, at + 8 + 2 * i, 2)));
    }
    at += 8 + size + (size & 1);
  }
  return mix;
}

std::vector<Event> ReadEvents(const fs::path& path) {
  std::vector<Event> events;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    Event e;
    fields >> e.frame >> e.kind;
    events.push_back(e);
  }
  return events;
}

bool Close(Color a, Color b, int tolerance) {
  return std::abs(a.R() - b.R()) <= tolerance && std::abs(a.G() - b.G()) <= tolerance &&
         std::abs(a.B() - b.B()) <= tolerance;
}

class DemoTest : public testing::Test {
 protected:
  // One headless run serves every test, also across the test processes
  // that CTest starts: it is kept in the working folder and made again only
  // when the demo or its assets are newer. A lock keeps parallel tests from
  // running it twice at once.
  static void SetUpTestSuite() {
    out = new fs::path(fs::current_path() / "demo-headless-run");
    const int lock = ::open((fs::current_path() / "demo-headless-run.lock").c_str(), O_CREAT | O_RDWR, 0644);
    ASSERT_GE(lock, 0);
    ::flock(lock, LOCK_EX);
    const fs::path done = *out / "status.txt";
    if (!fs::exists(done) || fs::last_write_time(done) < NewestInput()) Run(done);
    std::ifstream(done) >> status;
    ::flock(lock, LOCK_UN);
    ::close(lock);
  }

  static void TearDownTestSuite() {
    delete out;
    out = nullptr;
  }

  static fs::file_time_type NewestInput() {
    fs::file_time_type newest = fs::last_write_time(ORVANE_DEMO_BINARY);
    for (const auto& entry : fs::directory_iterator(ORVANE_SOURCE_DIR "/examples/demo/assets"))
      newest = std::max(newest, entry.last_write_time());
    return newest;
  }

  static void Run(const fs::path& done) {
    fs::remove_all(*out);
    fs::create_directories(*out);
    // The same system-library leaks as every test program's (see
    // tests/support/TestMain.cpp), for a demo built with LeakSanitizer.
    const fs::path suppressions = *out / "lsan.supp";
    std::ofstream(suppressions) << "leak:libdbus-1.so\nleak:libfontconfig.so\n";
    const std::string command = "LSAN_OPTIONS=suppressions='" + suppressions.string() + "' '" ORVANE_DEMO_BINARY
                                "' --headless --out '" + out->string() + "' > '" + (*out / "stdout.txt").string() +
                                "' 2>&1";
    std::ofstream(done) << std::system(command.c_str());
  }

  void SetUp() override {
    ASSERT_EQ(status, 0) << "the demo failed:\n" << Output();
  }

  static std::string Output() {
    const std::vector<char> bytes = ReadBytes(*out / "stdout.txt");
    return {bytes.begin(), bytes.end()};
  }

  static fs::path Picture(int frame) {
    char name[32];
    std::snprintf(name, sizeof name, "frame-%04d.png", frame);
    return *out / name;
  }

  // Where the script has flown the ship by frame `frame` (inclusive): the
  // script's moves, 4 pixels a frame.
  static int ShipX(int frame) {
    int x = kShipStartX;
    for (int f = 0; f <= frame; ++f) x += kShipStep * static_cast<int>(Demo::Script::At(f).moveX);
    return x;
  }

  // Frames in which a laser sounds, from the script's shots.
  static bool LaserRings(int frame) {
    return std::any_of(Demo::Script::kShots.begin(), Demo::Script::kShots.end(),
                       [&](int s) { return frame >= s && frame < s + kLaserFrames; });
  }

  // Frames with music: from the pause on (the pause piece, then the play
  // track to the end).
  static bool MusicRings(int frame) { return frame >= Demo::Script::kPauses[0]; }

  static inline fs::path* out = nullptr;
  static inline int status = -1;
};

TEST_F(DemoTest, PrintsWhereItsOutputIs) {
  const std::string output = Output();
  for (const char* file : {"frame-0060.png", "frame-0150.png", "frame-0240.png", "frame-0359.png", "demo.wav"})
    EXPECT_NE(output.find((*out / file).string()), std::string::npos) << file << " in:\n" << output;
  for (int frame : {60, 150, 240, Demo::Script::kLength - 1}) EXPECT_TRUE(fs::exists(Picture(frame))) << frame;
}

// The ship picture, magenta background keyed out, appears texel for texel
// where the script put it, in colour while playing and in grey while paused.
TEST_F(DemoTest, ShipIsWhereTheScriptFlewIt) {
  Bitmap ship(ORVANE_SOURCE_DIR "/examples/demo/assets/ship.png");
  const struct {
    int frame;
    bool grey;
  } cases[] = {{60, false}, {150, false}, {240, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE("frame " + std::to_string(c.frame));
    const Bitmap frame(Picture(c.frame).string());
    const int left = ShipX(c.frame) - ship.Width() / 2, top = kShipY - ship.Height() / 2;
    int compared = 0, matching = 0;
    for (int y = 0; y < ship.Height(); ++y)
      for (int x = 0; x < ship.Width(); ++x) {
        const Color texel = ship.GetPixel(x, y);
        if (texel == Color::Magenta) continue;
        const Color shown = frame.GetPixel(left + x, top + y);
        ++compared;
        if (c.grey ? Close(shown, Color::FromRgb(shown.R(), shown.R(), shown.R()), 2) && !Close(shown, texel, 10)
                   : Close(shown, texel, 1))
          ++matching;
      }
    EXPECT_GT(compared, 500);
    EXPECT_EQ(matching, compared);
  }
  // And not where it started.
  const Bitmap frame60(Picture(60).string());
  EXPECT_FALSE(Close(frame60.GetPixel(kShipStartX, kShipY), ship.GetPixel(24, 24), 10));
}

// The status line (score, lives, volumes, frame time) is text painted on a
// GDI texture across the top: bright yellow pixels there, none just below.
TEST_F(DemoTest, StatusTextIsPainted) {
  for (int frameNumber : {60, 240}) {
    SCOPED_TRACE("frame " + std::to_string(frameNumber));
    const Bitmap frame(Picture(frameNumber).string());
    auto bright = [&](int x0, int y0, int x1, int y1) {
      int n = 0;
      for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
          const Color c = frame.GetPixel(x, y);
          if (c.R() > 150 && c.G() > 150) ++n;
        }
      return n;
    };
    EXPECT_GT(bright(0, 0, 120, 24), 60) << "the score";
    EXPECT_GT(bright(120, 0, 640, 24), 200) << "the rest of the line";
    EXPECT_LT(bright(0, 40, 120, 60), 10) << "below the line";
  }
}

TEST_F(DemoTest, MixIsTheWholeRun) {
  const Mix mix = ReadWav(*out / "demo.wav");
  EXPECT_EQ(mix.channels, 2);
  EXPECT_EQ(mix.rate, 44100);
  EXPECT_EQ(mix.bits, 16);
  EXPECT_EQ(mix.samples.size(), std::size_t{2} * kSamplesPerFrame * Demo::Script::kLength);
}

// Every press of fire in the script shoots (they are further apart than the
// ship's 12-frame reload), and each shot is heard in its own frame.
TEST_F(DemoTest, EveryShotIsHeardAtItsFrame) {
  std::vector<int> logged;
  for (const Event& e : ReadEvents(*out / "events.txt"))
    if (e.kind == "shot") logged.push_back(e.frame);
  EXPECT_EQ(logged, std::vector<int>(Demo::Script::kShots.begin(), Demo::Script::kShots.end()));

  const Mix mix = ReadWav(*out / "demo.wav");
  for (int shot : Demo::Script::kShots) EXPECT_GT(mix.Peak(shot), 1000) << "shot at frame " << shot;
  // Nothing sounds before the first shot.
  for (int frame = 0; frame < Demo::Script::kShots.front(); ++frame) ASSERT_EQ(mix.Peak(frame), 0) << frame;
}

// Between the lasers: loud while an explosion rings, silent otherwise (the
// pause among them).
TEST_F(DemoTest, ExplosionsAreHeardAndTheRestIsQuiet) {
  const std::vector<Event> events = ReadEvents(*out / "events.txt");
  const Mix mix = ReadWav(*out / "demo.wav");
  auto rings = [&](int frame) {
    return std::any_of(events.begin(), events.end(), [&](const Event& e) {
      const int length = e.kind == "pickup" ? kPickupFrames : e.kind == "shot" ? 0 : kExplosionFrames;
      return frame >= e.frame && frame <= e.frame + length;
    });
  };
  int explosionsHeard = 0;
  for (const Event& e : events) {
    if (e.kind != "explosion" && e.kind != "ship-hit") continue;
    // The first frames after the bang with no laser over them.
    for (int frame = e.frame; frame < e.frame + 20; ++frame) {
      if (LaserRings(frame)) continue;
      EXPECT_GT(mix.Peak(frame), 500) << e.kind << " at frame " << e.frame << ", frame " << frame;
      ++explosionsHeard;
      break;
    }
  }
  EXPECT_GT(explosionsHeard, 0);

  int quiet = 0;
  for (int frame = 0; frame < Demo::Script::kLength; ++frame) {
    if (LaserRings(frame) || rings(frame) || MusicRings(frame)) continue;
    EXPECT_EQ(mix.Peak(frame), 0) << "frame " << frame;
    ++quiet;
  }
  EXPECT_GT(quiet, 60);
}

// While paused, the pause screen's MIDI music plays: every frame of the
// pause is heard (the effects before it have died away), and nothing before
// the pause.
TEST_F(DemoTest, PauseMusicPlaysWhilePaused) {
  const Mix mix = ReadWav(*out / "demo.wav");
  const int heard = Demo::Script::kPauses[0] + kMusicLatencyFrames;
  for (int frame = heard; frame < Demo::Script::kPauses[1]; ++frame) EXPECT_GT(mix.Peak(frame), 300) << "frame " << frame;
  for (int frame = heard - 8; frame < Demo::Script::kPauses[0]; ++frame) EXPECT_EQ(mix.Peak(frame), 0) << "frame " << frame;
}

// When play goes on after the pause, the streamed play track takes over:
// every frame from then to the end is heard.
TEST_F(DemoTest, ThePlayTrackPlaysOnceThePauseEnds) {
  const Mix mix = ReadWav(*out / "demo.wav");
  for (int frame = Demo::Script::kPauses[1] + kMusicLatencyFrames; frame < Demo::Script::kLength; ++frame)
    EXPECT_GT(mix.Peak(frame), 300) << "frame " << frame;
}

}  // namespace
