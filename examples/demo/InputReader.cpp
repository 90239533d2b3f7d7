#include "InputReader.h"

#include <algorithm>
#include <cmath>

namespace Demo {

using namespace Orvane;

namespace {

// A stick position from -1 to 1, with a dead zone around the centre: the
// library hands over the raw positions in the device's range.
float Deflection(std::int32_t position, std::int32_t min, std::int32_t max) {
  if (max <= min) return 0;
  // In double: the raw values span the whole int32 range.
  const double span = static_cast<double>(max) - min;
  const auto centred = static_cast<float>(2.0 * (static_cast<double>(position) - min) / span - 1.0);
  return std::abs(centred) < 0.2f ? 0.0f : std::clamp(centred, -1.0f, 1.0f);
}

}  // namespace

InputReader::InputReader(const Form& form) {
  keyboard_.SetInputTarget(&form);
  const std::vector<JoyCaps> found = JoystickDevice::GetDevCaps();
  if (!found.empty()) {
    joyCaps_ = found.front();
    joystick_ = std::make_unique<JoystickDevice>(&form, joyCaps_);
  }
}

InputReader::~InputReader() {
  if (joystick_) joystick_->Dispose();
}

std::string InputReader::JoystickName() const { return joystick_ ? joyCaps_.Pname() : std::string(); }

// Both keys are asked every frame, so each one's remembered state stays
// current (an edge is a press since the previous query of that key).
bool InputReader::Down(Keys a, Keys b) {
  const bool first = keyboard_.IsDown(a);
  const bool second = keyboard_.IsDown(b);
  return first || second;
}

bool InputReader::Pressed(Keys a, Keys b) {
  const bool first = keyboard_.IsDown(a, true);
  const bool second = keyboard_.IsDown(b, true);
  return first || second;
}

Controls InputReader::Read() {
  Controls c;
  if (Down(Keys::Left, Keys::A)) c.moveX -= 1;
  if (Down(Keys::Right, Keys::D)) c.moveX += 1;
  if (Down(Keys::Up, Keys::W)) c.moveY -= 1;
  if (Down(Keys::Down, Keys::S)) c.moveY += 1;
  c.fire = keyboard_.IsDown(Keys::Space);
  c.pause = keyboard_.IsDown(Keys::P, true);
  c.quit = keyboard_.IsDown(Keys::Escape, true);
  if (Pressed(Keys::Oemplus, Keys::Add)) c.masterStep += 1;
  if (Pressed(Keys::OemMinus, Keys::Subtract)) c.masterStep -= 1;
  if (keyboard_.IsDown(Keys::OemCloseBrackets, true)) c.effectsStep += 1;
  if (keyboard_.IsDown(Keys::OemOpenBrackets, true)) c.effectsStep -= 1;
  AddJoystick(c);
  c.moveX = std::clamp(c.moveX, -1.0f, 1.0f);
  c.moveY = std::clamp(c.moveY, -1.0f, 1.0f);
  return c;
}

void InputReader::AddJoystick(Controls& c) const {
  if (!joystick_) return;
  const JoyInfo info = joystick_->GetPos();
  c.moveX += Deflection(info.Xpos(), joyCaps_.Xmin(), joyCaps_.Xmax());
  c.moveY += Deflection(info.Ypos(), joyCaps_.Ymin(), joyCaps_.Ymax());
  if (info.Buttons() & 1) c.fire = true;
}

}  // namespace Demo
