#pragma once
// The scripted run without a display: the script's controls for a fixed
// number of frames at the fixed time step, the chosen frames saved as PNG
// files (what the window showed, read back with Control::DrawToBitmap),
// the whole mix as a WAV file and what happened as a list of events, all in
// the output folder. It prints where they are.
#include <filesystem>

#include "Options.h"

namespace Demo {

class HeadlessAudio;

class HeadlessRun {
 public:
  HeadlessRun(const Options& options, HeadlessAudio& audio) : options_(options), audio_(audio) {}
  int Run();

  // Where the run's sound goes: demo.wav in the output folder.
  static std::filesystem::path MixPath(const Options& options);

 private:
  const Options& options_;
  HeadlessAudio& audio_;
};

}  // namespace Demo
