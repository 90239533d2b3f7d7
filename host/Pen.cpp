/*
 * Keeps a pen's colour and width as given; a width of 0 passes and stays 0.
 */
#include "host/Pen.h"

#include <cmath>

#include "base/lifetime/Exceptions.h"

namespace Orvane {

Pen::Pen(Orvane::Color color, float width) : color_(color), width_(width) {
  if (!(std::isfinite(width) && width >= 0.0f))
    throw ArgumentException("A pen's width must be a finite number of pixels, 0 or more.", "width");
}

}  // namespace Orvane
