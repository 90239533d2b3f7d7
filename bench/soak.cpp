// Soak: many create/use/dispose cycles of every object kind, to show what
// a long-running game keeps. For each kind it prints the resident set, the
// open descriptors and the threads before and after its cycles, and the
// growth; a few cycles run first, so that what the first use loads for the
// whole process (fonts, the SoundFont, SDL's drivers) is not counted.
//
//   bench_soak [CYCLES] [KIND...]   CYCLES defaults to 10000; KIND is one of
//   AudioDevice AudioDeviceWithMusic OneShotSound MIDIObject ASFObject
//   GraphicDevice KeyboardDevice JoystickDevice (default: all)
//
// Sound goes to the machine's default output (the sound card, or the silent
// real-time device without one); without a display the window is SDL's
// off-screen one; a virtual SDL joystick stands in for a real one.
#include <SDL.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host/Application.h"
#include "host/Bitmap.h"
#include "host/Font.h"
#include "host/Form.h"
#include "host/Graphics.h"
#include "orvane/audio/ASFObject.h"
#include "orvane/audio/AudioDevice.h"
#include "orvane/audio/MIDIObject.h"
#include "orvane/audio/OneShotSound.h"
#include "orvane/graphics/GDITexture.h"
#include "orvane/graphics/GraphicDevice.h"
#include "orvane/graphics/RenderTarget.h"
#include "orvane/graphics/Texture.h"
#include "orvane/input/JoystickDevice.h"
#include "orvane/input/KeyboardDevice.h"
#include "tests/support/AudioFileWriter.h"
#include "tests/support/MidiFileBuilder.h"
#include "tests/support/RiffBytes.h"

namespace fs = std::filesystem;
using namespace Orvane;

namespace {

// Each chosen kind runs these before its first reading, on top of CYCLES and outside its time:
// with CYCLES at 10, a kind runs 30 times and 10 of them count.
constexpr int kWarmUpCycles = 20;

struct Usage {
  long residentKiB = 0;
  long descriptors = 0;
  long threads = 0;
};

// Counts with the error_code overloads, so a folder that cannot be opened gives 0 instead of an
// exception, and an error midway ends the count. The folder is open while it is counted, which
// matters when it is the list of open descriptors itself.
long EntriesIn(const char* dir) {
  std::error_code error;
  long n = 0;
  for (fs::directory_iterator it(dir, error), end; !error && it != end; it.increment(error)) ++n;
  return n;
}

Usage Measure() {
  Usage u;
  long pages = 0, resident = 0;
  // The second number of statm is the resident set in pages; a failed open or parse leaves it 0.
  // With 4096-byte pages, 5000 pages become 5000 * 4 = 20000 KiB.
  if (std::FILE* statm = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(statm);
  }
  u.residentKiB = resident * (sysconf(_SC_PAGESIZE) / 1024);
  u.descriptors = EntriesIn("/proc/self/fd") - 1;  // less the one listing it
  u.threads = EntriesIn("/proc/self/task");
  return u;
}

void Print(const char* name, const Usage& before, const Usage& after, int cycles, double seconds) {
  std::printf("%-20s %6d cycles %7.1f s  resident %7.1f -> %7.1f MiB (%+7.2f)  descriptors %3ld -> %3ld  "
              "threads %3ld -> %3ld\n",
              name, cycles, seconds, before.residentKiB / 1024.0, after.residentKiB / 1024.0,
              (after.residentKiB - before.residentKiB) / 1024.0, before.descriptors, after.descriptors,
              before.threads, after.threads);
  // Pushes each line out at once, so that a long run shows its progress through a pipe and
  // finished kinds keep their figures if a later one crashes.
  std::fflush(stdout);
}

// The files the sound objects load, in a scratch folder removed at the end.
struct SoundFiles {
  SoundFiles() {
    std::string pattern = (fs::temp_directory_path() / "orvane-soak-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a scratch folder");
    dir = pattern;
    wave = dir / "hit.wav";
    midi = dir / "tune.mid";
    music = dir / "theme.wma";
    using namespace Testing::Riff;
    // 4410 samples of two bytes, mono at 22050 Hz: 0.2 seconds of sound. The bytes step by 13 and
    // wrap, so the data is not silence.
    std::string samples(4410 * 2, '\0');
    for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<char>(i * 13);
    Write(wave, Wave(Chunk("fmt ", PcmFormat(1, 22050, 16)) + Chunk("data", samples)));
    const Testing::Bytes scale = Testing::ScaleFile(4);
    Write(midi, std::string(scale.begin(), scale.end()));
    Testing::WriteAudioFile(music, Testing::AudioCodec::Wma, 44100, 2, Testing::SineSignal(22050, 2, 44100));
  }
  // Takes the error_code overload because an exception leaving a destructor would end the program;
  // a folder that cannot be removed stays behind quietly.
  ~SoundFiles() {
    std::error_code ignored;
    fs::remove_all(dir, ignored);
  }
  void Write(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path.string());
  }

  fs::path dir, wave, midi, music;
};

// One row of the table in main. The name is both what KIND is compared with and what is printed; a
// cycle must give back all it makes, or the leftover is counted as growth.
struct Kind {
  const char* name;
  std::function<void()> cycle;
};

}  // namespace

int main(int argc, char** argv) {
  // The first argument is taken as the count whatever it holds: atoi turns a word into 0 and max
  // raises that to 1, so a kind named without a count before it selects nothing, and every kind
  // runs once after its warm-up.
  const int cycles = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10000;
  // Names start at argv[2]. The min keeps the range empty, not reversed, when there are no
  // arguments: argc 1 gives argv + 1 to argv + 1.
  std::vector<std::string> chosen(argv + std::min(argc, 2), argv + argc);

  const Usage start = Measure();
  // Declared before the devices and so destroyed after them: the folder outlasts whatever plays
  // from it.
  SoundFiles files;
  auto form = std::make_shared<Form>("soak", Size{320, 240});
  form->Show();
  Application::DoEvents();
  // Shared by the three sound kinds below, so their cycles measure the sound object alone; the two
  // AudioDevice kinds open their own device beside this one.
  auto audio = std::make_shared<AudioDevice>(*form);

  // One virtual joystick, so that there is a joystick to capture.
  SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
  SDL_InitSubSystem(SDL_INIT_JOYSTICK);
  SDL_VirtualJoystickDesc pad{};
  pad.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
  pad.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
  pad.naxes = 2;
  pad.nbuttons = 4;
  pad.name = "Soak Pad";
  SDL_JoystickAttachVirtualEx(&pad);

  Bitmap sprite(32, 32);
  const PointF corners[] = {{10, 10}, {42, 10}, {10, 42}, {42, 42}};
  const Font font("DejaVu Sans", 12);

  // The cycles capture main's locals by reference. They run in this order, whatever the order of
  // names on the command line.
  const Kind kinds[] = {
      {"AudioDevice",
       [&] {
         AudioDevice device(*form);
         device.SetVolume(0.5f);
         device.Dispose();
       }},
      {"AudioDeviceWithMusic",
       [&] {
         // A device whose synthesizer loads its SoundFont for a segment.
         AudioDevice device(*form);
         MIDIObject tune(device, files.midi.string(), TimeSpan::Zero, TimeSpan::Zero, TimeSpan::FromSeconds(1));
         tune.Play();
         tune.Stop();
         tune.Dispose();
         device.Dispose();
       }},
      {"OneShotSound",
       [&] {
         OneShotSound sound(*audio, files.wave.string(), 4);
         sound.Play();
         sound.Play();
         sound.Stop();
         sound.Dispose();
       }},
      {"MIDIObject",
       [&] {
         MIDIObject tune(*audio, files.midi.string(), TimeSpan::Zero, TimeSpan::Zero, TimeSpan::FromSeconds(1));
         tune.Play();
         tune.Stop();
         tune.Dispose();
       }},
      {"ASFObject",
       [&] {
         ASFObject music(*audio, files.music.string(), TimeSpan::Zero, TimeSpan::Zero, TimeSpan::Zero);
         music.Play();
         music.Stop();
         music.Dispose();
       }},
      {"GraphicDevice",
       [&] {
         // Starts null and is filled by the device's constructor; frames->at(0) below depends on
         // that.
         std::shared_ptr<GraphicDevice::RenderTargetArray> frames;
         GraphicDevice device(320, 240, 2, frames);
         device.SetPresentTarget(form);
         auto texture = device.CreateTexture(sprite, Color::Magenta);
         auto target = device.CreateRenderTarget(64, 64);
         auto caption = device.CreateGDITexture(96, 24);
         {
           auto g = caption->GetGraphics();
           g->DrawString("soak", font, Color::White, PointF{2, 2});
           caption->ReleaseGraphics(*g);
         }
         device.BeginScene();
         device.SetDestination(target);
         device.Fill(Color::Black);
         device.SetDestination(frames->at(0));
         device.PrepareSource(texture);
         device.Render(corners, Rectangle::Empty, Color::White, Color::Empty);
         device.UnprepareSource();
         device.PrepareSource(caption);
         device.Render(corners, Rectangle::Empty, Color::White, Color::Empty);
         device.UnprepareSource();
         device.EndScene();
         device.Present();
         Application::DoEvents();
         // What the device made goes first, in reverse order of making, and the device last.
         caption->Dispose();
         target->Dispose();
         texture->Dispose();
         device.Dispose();
       }},
      {"KeyboardDevice",
       [&] {
         KeyboardDevice keyboard;
         keyboard.SetInputTarget(form.get());
         keyboard.IsDown(Keys::Space, true);
         Application::DoEvents();
       }},
      {"JoystickDevice",
       [&] {
         const auto caps = JoystickDevice::GetDevCaps();
         if (caps.empty()) throw std::runtime_error("no joystick");
         JoystickDevice joystick(form.get(), caps.front());
         joystick.GetPos();
         joystick.Dispose();
       }},
  };

  std::printf("start                resident %.1f MiB  descriptors %ld  threads %ld\n", start.residentKiB / 1024.0,
              start.descriptors, start.threads);
  int status = 0;
  for (const Kind& kind : kinds) {
    if (!chosen.empty() && std::find(chosen.begin(), chosen.end(), kind.name) == chosen.end()) continue;
    // A failure in the warm-up or the counted cycles costs this kind its figures; the others still
    // run and the exit status becomes 1.
    try {
      for (int i = 0; i < kWarmUpCycles; ++i) kind.cycle();
      const Usage before = Measure();
      const auto begin = std::chrono::steady_clock::now();
      for (int i = 0; i < cycles; ++i) kind.cycle();
      const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
      // The second reading is taken after the time is fixed, so reading /proc is not in it.
      Print(kind.name, before, Measure(), cycles, seconds);
    } catch (const std::exception& e) {
      std::printf("%-20s failed: %s\n", kind.name, e.what());
      status = 1;
    }
  }
  audio->Dispose();
  // The window, the scratch files and the virtual joystick are still held here, so this reading
  // includes them while the one at the start does not.
  const Usage end = Measure();
  std::printf("end                  resident %.1f MiB  descriptors %ld  threads %ld\n", end.residentKiB / 1024.0,
              end.descriptors, end.threads);
  return status;
}
