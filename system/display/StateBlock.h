#pragma once
// A recorded state block of the 3-D device: the render states, texture
// stage states and textures set between BeginStateBlock and EndStateBlock,
// each with the last value it was given, in the order first set. Applying
// it sets exactly these again.
#include <vector>

#include "orvane/graphics/platform/Direct3D7.h"
#include "base/ComPtr.h"

namespace Orvane::System::Display {

class StateBlock {
 public:
  enum class Kind : std::uint8_t { Render, Stage, Texture };

  struct Setting {
    Kind kind;
    DWORD stage;  // Stage and Texture
    DWORD state;  // Render and Stage
    DWORD value;  // Render and Stage
    ComPtr<IDirectDrawSurface7> texture;  // Texture: counted while recorded
  };

  void Record(Setting setting);
  std::vector<Setting>& Settings() noexcept { return settings_; }
  const std::vector<Setting>& Settings() const noexcept { return settings_; }

 private:
  std::vector<Setting> settings_;
};

}  // namespace Orvane::System::Display
