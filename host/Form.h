#pragma once
// A top-level window with a title and a client area. It stays hidden until
// Show(); Close() (or the window's close button) ends it for good.
#include <string>

#include "base/Export.h"
#include "host/Control.h"

namespace Orvane {

class ORVANE_API Form : public Control {
 public:
  explicit Form(const std::string& text = {}, Orvane::Size clientSize = {640, 480});
  ~Form() override;

  const std::string& Text() const noexcept;
  void SetText(const std::string& text);

  void Show();
  void Hide();
  // Brings the form to the front and gives it the keyboard focus.
  void Activate();
  void Close();
  bool IsClosed() const noexcept;

  // The form whose window has the keyboard focus, or null.
  static Form* ActiveForm() noexcept;
};

}  // namespace Orvane
