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
#include "system/music/BufferStreamer.h"

namespace Demo {

using namespace Orvane;

namespace {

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

std::string PictureName(int frame) {
  char name[32];
  std::snprintf(name, sizeof name, "frame-%04d.png", frame);
  return name;
}

}  // namespace

int HeadlessRun::Run() {
  const std::filesystem::path out(options.out);
  std::filesystem::create_directories(out);
  std::ofstream log(out / "events.txt");
  log << "# frame event x y (60 frames per second; frame f is sound sample f * 735)\n";

  Session session("Orvane demo");
  std::vector<std::string> pictures;
  for (int frame = 0; frame < options.frames; ++frame) {
    Application::DoEvents();
    for (const GameEvent& e : session.RunFrame(Script::At(frame), "16.7 ms (fixed step)"))
      log << frame << ' ' << NameOf(e.kind) << ' ' << e.x << ' ' << e.y << '\n';
    // The music is rendered on a thread of its own ahead of the mix; it has
    // to have caught up before the clock moves on, or the recording would
    // vary from run to run.
    System::Music::BufferStreamer::WaitForAll();
    audio.AdvanceFrame();
    if (!Script::Pictured(frame, options.frames)) continue;
    // The frame as the window shows it.
    Application::DoEvents();
    Bitmap picture(session.Window().ClientSize());
    session.Window().DrawToBitmap(picture, Rectangle{0, 0, picture.Width(), picture.Height()});
    pictures.push_back((out / PictureName(frame)).string());
    picture.Save(pictures.back());
  }
  const std::string mix = (out / "demo.wav").string();
  const double seconds = audio.Write(mix);

  std::printf("Headless run: %d frames at a fixed 60 per second, the scripted input, seed %u.\n", options.frames,
              Session::Seed);
  std::printf("  final score %d, lives %d\n", session.State().Score(), session.State().Lives());
  for (const std::string& p : pictures) std::printf("  picture: %s\n", p.c_str());
  std::printf("  sound:   %s (%.2f s, 44100 Hz stereo)\n", mix.c_str(), seconds);
  std::printf("  events:  %s\n", (out / "events.txt").string().c_str());
  return 0;
}

}  // namespace Demo
