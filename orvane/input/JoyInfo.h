#pragma once
// One position sample of a joystick, as JoystickDevice::GetPos read it:
// axes in the device's ranges (0 to 65535 for ours), button bits, the number
// of buttons down and the point-of-view angle in hundredths of a degree
// (JOY_POVCENTERED when centred). A plain value.
#include <cstdint>

#include "base/Export.h"

namespace Orvane {

struct JOYINFOEX;

class ORVANE_API JoyInfo {
 public:
  JoyInfo() = default;
  // Built by the library from a JOYINFOEX, each member taken bit for bit.
  explicit JoyInfo(const JOYINFOEX& info) noexcept;

  std::int32_t Xpos() const noexcept { return Xpos_; }
  std::int32_t Ypos() const noexcept { return Ypos_; }
  std::int32_t Zpos() const noexcept { return Zpos_; }
  std::int32_t Rpos() const noexcept { return Rpos_; }
  std::int32_t Upos() const noexcept { return Upos_; }
  std::int32_t Vpos() const noexcept { return Vpos_; }
  std::int32_t Buttons() const noexcept { return Buttons_; }
  std::int32_t ButtonNumber() const noexcept { return ButtonNumber_; }
  std::int32_t POV() const noexcept { return POV_; }

 private:
  // NOLINTBEGIN(readability-identifier-naming): the record's own field names
  std::int32_t Xpos_ = 0;
  std::int32_t Ypos_ = 0;
  std::int32_t Zpos_ = 0;
  std::int32_t Rpos_ = 0;
  std::int32_t Upos_ = 0;
  std::int32_t Vpos_ = 0;
  std::int32_t Buttons_ = 0;
  std::int32_t ButtonNumber_ = 0;
  std::int32_t POV_ = 0;
  // NOLINTEND(readability-identifier-naming)
};

}  // namespace Orvane
