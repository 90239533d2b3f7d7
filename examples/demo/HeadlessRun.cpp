/*
 * Plays the scripted game frame by frame and writes its record. Each pass runs one session frame,
 * logs its events, mixes the matching 1/60 second of sound and, for chosen frames, saves the
 * window's picture. The summary is printed after the loop, from the session's final state.
 */
#include "HeadlessRun.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "HeadlessAudio.h"
#include "Script.h"
#include "Session.h"
#include "host/Application.h"
#include "host/Bitmap.h"

namespace Demo {

using namespace Orvane;

namespace {

// The switch has no default, so a compiler can warn when a new kind lacks a name.
const char* NameOf(EventKind kind) {
  switch (kind) {
    case EventKind::Shot:
      return "shot";
    case EventKind::Explosion:
      return "explosion";
    case EventKind::Pickup:
      return "pickup";
    case EventKind::ShipHit:
      return "ship-hit";
  }
  return "?";
}

// Zero padding keeps the files in frame order when sorted by name: frame 7 becomes frame-0007.png.
std::string PictureName(int frame) {
  char name[32];
  std::snprintf(name, sizeof name, "frame-%04d.png", frame);
  return name;
}

}  // namespace

std::filesystem::path HeadlessRun::MixPath(const Options& options) {
  return std::filesystem::path(options.out) / "demo.wav";
}

int HeadlessRun::Run() {
  const std::filesystem::path out(options_.out);
  // Must come before the log is opened, since ofstream creates no folders.
  std::filesystem::create_directories(out);
  std::ofstream log(out / "events.txt");
  log << "# frame event x y (60 frames per second; frame f is sound sample f * 735)\n";

  Session session("Orvane demo");
  std::vector<std::string> pictures;
  for (int frame = 0; frame < options_.frames; ++frame) {
    Application::DoEvents();
    for (const GameEvent& e : session.RunFrame(Script::At(frame), "16.7 ms (fixed step)"))
      log << frame << ' ' << NameOf(e.kind) << ' ' << e.x << ' ' << e.y << '\n';
    // Stays above the continue below: frames without a picture need their 735 samples too, or the
    // sound would fall behind the log.
    audio_.AdvanceFrame();
    if (!Script::Pictured(frame, options_.frames)) continue;
    // The frame as the window shows it.
    Application::DoEvents();
    Bitmap picture(session.Window().ClientSize());
    session.Window().DrawToBitmap(picture, Rectangle{0, 0, picture.Width(), picture.Height()});
    pictures.push_back((out / PictureName(frame)).string());
    picture.Save(pictures.back());
  }
  const std::string mix = MixPath(options_).string();
  const double seconds = audio_.Seconds();

  std::printf("Headless run: %d frames at a fixed 60 per second, the scripted input, seed %u.\n", options_.frames,
              Session::kSeed);
  std::printf("  final score %d, lives %d\n", session.State().Score(), session.State().Lives());
  for (const std::string& p : pictures) std::printf("  picture: %s\n", p.c_str());
  std::printf("  sound:   %s (%.2f s, 44100 Hz stereo)\n", mix.c_str(), seconds);
  std::printf("  events:  %s\n", (out / "events.txt").string().c_str());
  return 0;
}

}  // namespace Demo
