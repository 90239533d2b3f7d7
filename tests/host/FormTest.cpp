// Forms: title, client size, showing and closing, the active form.
#include <SDL.h>
#include <gtest/gtest.h>

#include "host/Application.h"
#include "host/Form.h"
#include "system/window/VideoSystem.h"
#include "system/window/Window.h"

namespace Orvane {
namespace {

TEST(FormTest, AFormHasItsTitleClientAreaAndHandle) {
  Form form("Title", {321, 123});
  EXPECT_EQ(form.Text(), "Title");
  form.SetText("Other");
  EXPECT_EQ(form.Text(), "Other");
  EXPECT_EQ(form.ClientSize(), (Size{321, 123}));
  EXPECT_EQ(form.ClientRectangle(), (Rectangle{0, 0, 321, 123}));
  EXPECT_NE(form.Handle(), nullptr);
  // The handle leads back to the very window object the form owns, not to a copy.
  EXPECT_EQ(System::Window::Window::FromHandle(form.Handle()), &form.NativeWindow());

  form.SetClientSize({200, 100});
  EXPECT_EQ(form.ClientRectangle(), (Rectangle{0, 0, 200, 100}));
  form.SetLocation({40, 30});
  EXPECT_EQ(form.Location(), (Point{40, 30}));
  // The form's location is the screen position of its client area: 40 + 5 and 30 + 6.
  EXPECT_EQ(form.PointToScreen({5, 6}), (Point{45, 36}));
  EXPECT_THROW(Form("bad", {0, 10}), std::invalid_argument);
}

TEST(FormTest, ClosingEndsTheFormForGood) {
  Form form("closing", {100, 100});
  form.Show();
  // Taken before closing, to show below that the form keeps its old handle value although the
  // handle no longer leads to a window.
  const HWND handle = form.Handle();
  EXPECT_FALSE(form.IsClosed());
  form.Close();
  EXPECT_TRUE(form.IsClosed());
  EXPECT_EQ(System::Window::Window::FromHandle(handle), nullptr);
  EXPECT_EQ(form.Handle(), handle);
  // A second Close is harmless, while showing a closed form is a logic error.
  form.Close();
  EXPECT_THROW(form.Show(), std::logic_error);
}

TEST(FormTest, TheCloseButtonClosesTheFormAtTheNextDoEvents) {
  Form form("button", {100, 100});
  form.Show();
  SDL_Event event{};
  event.type = SDL_WINDOWEVENT;
  event.window.event = SDL_WINDOWEVENT_CLOSE;
  // The window id is what ties the event to this form; the event has no other link to it.
  event.window.windowID = form.NativeWindow().SdlWindowId();
  ASSERT_EQ(SDL_PushEvent(&event), 1);
  // Pushing merely queues the event. The form stays open until DoEvents takes it from the queue.
  EXPECT_FALSE(form.IsClosed());
  Application::DoEvents();
  EXPECT_TRUE(form.IsClosed());
}

TEST(FormTest, TheActiveFormIsTheOneWithTheKeyboardFocus) {
  if (!System::Window::VideoSystem::IsHeadless()) GTEST_SKIP() << "a real display decides the focus itself";
  EXPECT_EQ(Form::ActiveForm(), nullptr);
  Form first("first", {100, 100});
  Form second("second", {100, 100});
  // Creating a form does not activate it; Show does.
  EXPECT_EQ(Form::ActiveForm(), nullptr);
  first.Show();
  EXPECT_EQ(Form::ActiveForm(), &first);
  second.Show();
  EXPECT_EQ(Form::ActiveForm(), &second);
  first.Activate();
  EXPECT_EQ(Form::ActiveForm(), &first);
  first.Close();
  // Closing the active form hands activity to the remaining one.
  EXPECT_EQ(Form::ActiveForm(), &second);

  // Focus reported by the window system wins, and can leave every form.
  SDL_Event event{};
  event.type = SDL_WINDOWEVENT;
  event.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
  event.window.windowID = second.NativeWindow().SdlWindowId();
  ASSERT_EQ(SDL_PushEvent(&event), 1);
  Application::DoEvents();
  // Both forms still exist here, so having no active form is a valid state that callers of
  // ActiveForm must expect.
  EXPECT_EQ(Form::ActiveForm(), nullptr);
  {
    Form third("third", {100, 100});
    third.Show();
    EXPECT_EQ(Form::ActiveForm(), &third);
  }
  // Destroying the third form at the end of its block works like Close: activity returns to the
  // second, even though that had lost the focus before.
  EXPECT_EQ(Form::ActiveForm(), &second);
}

}  // namespace
}  // namespace Orvane
