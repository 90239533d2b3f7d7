#pragma once
// The input of the headless run, frame by frame: the same six seconds every
// time. The ship waits, flies left, fires single shots while it sweeps
// right and back, pauses for a second, then climbs and fires again.
//
//   frames   0- 29  nothing (silence: no sound has been started)
//           30- 59  left, from x 320 to x 200
//           70-129  right, to x 440;  130-189 left, back to x 200
//           70-190  fire pressed for one frame every 15 frames
//          210      P: paused (grey) until 270, P again
//          270-299  up and right;  300-359 left
//          280-340  fire every 15 frames
//
// Frames 60, 150, 240 and the last are saved as pictures. The script is
// data, kept in this header so the demo's test reads the same timetable.
#include <algorithm>
#include <array>

#include "Controls.h"

namespace Demo {

class Script {
 public:
  static constexpr int kLength = 360;
  static constexpr std::array<int, 3> kPictures{60, 150, 240};
  static constexpr std::array<int, 14> kShots{70, 85, 100, 115, 130, 145, 160, 175, 190, 280, 295, 310, 325, 340};
  static constexpr std::array<int, 2> kPauses{210, 270};

  // The controls of one frame; frames past the script hold still.
  static constexpr Controls At(int frame) {
    Controls c;
    for (const Move& m : kMoves)
      if (frame >= m.from && frame < m.to) {
        c.moveX = m.x;
        c.moveY = m.y;
      }
    c.fire = Listed(kShots, frame);
    c.pause = Listed(kPauses, frame);
    return c;
  }

  // Whether the run saves frame `frame` of a run of `frames` frames.
  static constexpr bool Pictured(int frame, int frames) { return frame == frames - 1 || Listed(kPictures, frame); }

 private:
  struct Move {
    int from, to;  // frames, `to` excluded
    float x, y;
  };
  static constexpr Move kMoves[] = {
      {30, 60, -1, 0}, {70, 130, 1, 0}, {130, 190, -1, 0}, {270, 300, 1, -1}, {300, 360, -1, 0},
  };

  template <std::size_t N>
  static constexpr bool Listed(const std::array<int, N>& frames, int frame) {
    return std::find(frames.begin(), frames.end(), frame) != frames.end();
  }
};

}  // namespace Demo
