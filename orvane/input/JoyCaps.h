#pragma once
// What one joystick offers, as JoystickDevice::GetDevCaps found it: its
// number, product, axis ranges, buttons, polling periods and capability
// flags. A plain value; a default JoyCaps has every number 0 and empty texts.
#include <cstdint>
#include <string>

#include "base/Export.h"

namespace Orvane {

struct JOYCAPSW;

class ORVANE_API JoyCaps {
 public:
  JoyCaps() = default;
  // Built by the library from a filled JOYCAPSW. The texts are read up to
  // their terminating zero, and never past the end of their fields.
  JoyCaps(std::int32_t joyId, const JOYCAPSW& caps);

  std::int32_t JoyID() const noexcept { return JoyID_; }
  std::int32_t Mid() const noexcept { return Mid_; }
  std::int32_t Pid() const noexcept { return Pid_; }
  const std::string& Pname() const noexcept { return Pname_; }
  std::int32_t Xmin() const noexcept { return Xmin_; }
  std::int32_t Xmax() const noexcept { return Xmax_; }
  std::int32_t Ymin() const noexcept { return Ymin_; }
  std::int32_t Ymax() const noexcept { return Ymax_; }
  std::int32_t Zmin() const noexcept { return Zmin_; }
  std::int32_t Zmax() const noexcept { return Zmax_; }
  std::int32_t NumButtons() const noexcept { return NumButtons_; }
  std::int32_t PeriodMin() const noexcept { return PeriodMin_; }
  std::int32_t PeriodMax() const noexcept { return PeriodMax_; }
  std::int32_t Rmin() const noexcept { return Rmin_; }
  std::int32_t Rmax() const noexcept { return Rmax_; }
  std::int32_t Umin() const noexcept { return Umin_; }
  std::int32_t Umax() const noexcept { return Umax_; }
  std::int32_t Vmin() const noexcept { return Vmin_; }
  std::int32_t Vmax() const noexcept { return Vmax_; }
  bool HasZ() const noexcept { return Bit(0); }
  bool HasR() const noexcept { return Bit(1); }
  bool HasU() const noexcept { return Bit(2); }
  bool HasV() const noexcept { return Bit(3); }
  bool HasPOV() const noexcept { return Bit(4); }
  bool POV4Dir() const noexcept { return Bit(5); }
  bool POVCts() const noexcept { return Bit(6); }
  std::int32_t MaxAxes() const noexcept { return MaxAxes_; }
  std::int32_t NumAxes() const noexcept { return NumAxes_; }
  std::int32_t MaxButtons() const noexcept { return MaxButtons_; }
  const std::string& RegKey() const noexcept { return RegKey_; }
  const std::string& OEMVxD() const noexcept { return OEMVxD_; }

 private:
  bool Bit(int n) const noexcept { return ((static_cast<std::uint32_t>(Caps_) >> n) & 1u) != 0; }

  // NOLINTBEGIN(readability-identifier-naming): the record's own field names
  std::int32_t JoyID_ = 0;
  std::int32_t Mid_ = 0;
  std::int32_t Pid_ = 0;
  std::string Pname_;
  std::int32_t Xmin_ = 0;
  std::int32_t Xmax_ = 0;
  std::int32_t Ymin_ = 0;
  std::int32_t Ymax_ = 0;
  std::int32_t Zmin_ = 0;
  std::int32_t Zmax_ = 0;
  std::int32_t NumButtons_ = 0;
  std::int32_t PeriodMin_ = 0;
  std::int32_t PeriodMax_ = 0;
  std::int32_t Rmin_ = 0;
  std::int32_t Rmax_ = 0;
  std::int32_t Umin_ = 0;
  std::int32_t Umax_ = 0;
  std::int32_t Vmin_ = 0;
  std::int32_t Vmax_ = 0;
  std::int32_t Caps_ = 0;
  std::int32_t MaxAxes_ = 0;
  std::int32_t NumAxes_ = 0;
  std::int32_t MaxButtons_ = 0;
  std::string RegKey_;
  std::string OEMVxD_;
  // NOLINTEND(readability-identifier-naming)
};

}  // namespace Orvane
