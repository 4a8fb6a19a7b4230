#pragma once
// The page draws the window's close button, so a click on it acts only once the page gets to it:
// on a busy page, long after the person asked. The page says where the button is whenever its
// layout moves it, and the shell takes the clicks there itself, whatever the page is doing.
#include <webkit2/webkit2.h>

#include <functional>

namespace tovrin::shell {

class CloseButton {
 public:
  // The button's rectangle in the page's CSS pixels (an empty one: no button shown).
  void place(double x, double y, double width, double height);
  // Takes a press and release of the first button on the close button of `view`, running `close`
  // once the release ends a click that began there; any other input goes on as usual.
  bool take(const GdkEvent* event, WebKitWebView* view, const std::function<void()>& close);

 private:
  bool over(const GdkEventButton& button, WebKitWebView* view) const;

  double x_ = 0, y_ = 0, width_ = 0, height_ = 0;
  // A press on the button was taken; its release is ours too.
  bool pressed_ = false;
};

}  // namespace tovrin::shell
