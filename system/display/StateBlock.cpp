/*
 * Records device settings with one entry for each, overwriting a repeated one in place so that it
 * keeps its position in the order.
 */
#include "system/display/StateBlock.h"

#include <algorithm>

namespace Orvane::System::Display {

void StateBlock::Record(Setting setting) {
  // All three fields form the key, so a field that the kind does not use must be given the same
  // value each time.
  const auto same = std::find_if(settings_.begin(), settings_.end(), [&](const Setting& s) {
    return s.kind == setting.kind && s.stage == setting.stage && s.state == setting.state;
  });
  if (same != settings_.end())
    *same = std::move(setting);
  else
    settings_.push_back(std::move(setting));
}

}  // namespace Orvane::System::Display
