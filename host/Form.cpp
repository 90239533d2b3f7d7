/*
 * Puts a top-level window behind a Control and keeps a process-wide map from window handle to
 * Form. The constructor adds the entry and the destructor removes it, both under the mutex, and
 * ActiveForm looks up the focused handle there.
 */
#include "host/Form.h"

#include <map>
#include <mutex>

#include "system/window/Window.h"
#include "system/window/WindowRegistry.h"

namespace Orvane {

namespace {

// Forms by the handle of their window, for ActiveForm.
struct Forms {
  std::mutex mutex;
  std::map<HWND, Form*> byHandle;
};

// Allocated once and not deleted, so a form destroyed during static destruction still finds a live
// map and mutex.
Forms& forms() {
  static Forms* f = new Forms;
  return *f;
}

}  // namespace

Form::Form(const std::string& text, Orvane::Size clientSize)
    : Control(std::make_unique<System::Window::Window>(text, clientSize.Width, clientSize.Height)) {
  std::lock_guard lock(forms().mutex);
  forms().byHandle[Handle()] = this;
}

Form::~Form() {
  // The base class still owns the window at this point, so Handle() can be asked for the key.
  std::lock_guard lock(forms().mutex);
  forms().byHandle.erase(Handle());
}

const std::string& Form::Text() const noexcept { return NativeWindow().Title(); }
void Form::SetText(const std::string& text) { NativeWindow().SetTitle(text); }

void Form::Show() { NativeWindow().Show(); }
void Form::Hide() { NativeWindow().Hide(); }
void Form::Activate() { NativeWindow().Activate(); }
void Form::Close() { NativeWindow().Close(); }
bool Form::IsClosed() const noexcept { return NativeWindow().IsClosed(); }

Form* Form::ActiveForm() noexcept {
  HWND focused = System::Window::WindowRegistry::Focused();
  if (!focused) return nullptr;
  // The lock ends with the call, so the returned pointer is good only while the form's owner keeps
  // it alive.
  std::lock_guard lock(forms().mutex);
  auto found = forms().byHandle.find(focused);
  return found == forms().byHandle.end() ? nullptr : found->second;
}

}  // namespace Orvane
