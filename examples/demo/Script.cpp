/*
 * Works out the controls of a frame, and whether it is saved, from fixed tables alone, so no state
 * is carried between calls.
 */
#include "Script.h"

#include <algorithm>

namespace Demo {

namespace {

struct Move {
  int from, to;  // frames, `to` excluded
  float x, y;
};

constexpr Move Moves[] = {
    {30, 60, -1, 0}, {70, 130, 1, 0}, {130, 190, -1, 0}, {270, 300, 1, -1}, {300, 360, -1, 0},
};

template <std::size_t N>
bool Listed(const std::array<int, N>& frames, int frame) {
  return std::find(frames.begin(), frames.end(), frame) != frames.end();
}

}  // namespace

Controls Script::At(int frame) {
  Controls c;
  // Frame 65 lies between two moves and keeps the default movement of Controls.
  for (const Move& m : Moves)
    if (frame >= m.from && frame < m.to) {
      c.moveX = m.x;
      c.moveY = m.y;
    }
  c.fire = Listed(Shots, frame);
  c.pause = Listed(Pauses, frame);
  return c;
}

bool Script::Pictured(int frame, int frames) { return frame == frames - 1 || Listed(Pictures, frame); }

}  // namespace Demo
