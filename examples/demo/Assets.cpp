/*
 * Each picture passes through a Bitmap that lives only inside Load; the device's texture is what
 * stays.
 */
#include "Assets.h"

#include "host/Bitmap.h"
#include "host/Color.h"

namespace Demo {

using namespace Orvane;

std::string Assets::DefaultFolder() { return ORVANE_EXAMPLE_DIR "/assets"; }

Assets::Assets(GraphicDevice& device, std::string folder) : folder_(std::move(folder)) {
  // Load builds its path from folder_, which the initialiser has set by now.
  ship = Load(device, "ship.png");
  rock = Load(device, "rock.png");
  spark = Load(device, "spark.png");
}

std::shared_ptr<Texture> Assets::Load(GraphicDevice& device, const std::string& file) const {
  Bitmap picture(Path(file));
  return device.CreateTexture(picture, Color::Magenta);
}

}  // namespace Demo
