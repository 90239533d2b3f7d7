#pragma once
// The demo's pictures and sound files, found in its assets folder. The
// pictures become textures at once; their magenta background (255, 0, 255)
// is the colour key that turns transparent. The sounds are loaded by
// SoundEffects from the paths given here.
#include <memory>
#include <string>

#include "orvane/graphics/GraphicDevice.h"
#include "orvane/graphics/Texture.h"

namespace Demo {

class Assets {
 public:
  // The folder next to the demo's sources, where scripts/make-demo-assets.py
  // writes them.
  static std::string DefaultFolder();

  Assets(Orvane::GraphicDevice& device, std::string folder);

  std::string Path(const std::string& file) const { return folder_ + "/" + file; }

  std::shared_ptr<Orvane::Texture> ship;
  std::shared_ptr<Orvane::Texture> rock;
  std::shared_ptr<Orvane::Texture> spark;

 private:
  std::shared_ptr<Orvane::Texture> Load(Orvane::GraphicDevice& device, const std::string& file) const;

  std::string folder_;
};

}  // namespace Demo
