#include "shell/close_button.h"

namespace tovrin::shell {

void CloseButton::place(double x, double y, double width, double height) {
  x_ = x;
  y_ = y;
  width_ = width;
  height_ = height;
}

bool CloseButton::take(const GdkEvent* event, WebKitWebView* view, const std::function<void()>& close) {
  const bool press =
      event->type == GDK_BUTTON_PRESS || event->type == GDK_2BUTTON_PRESS || event->type == GDK_3BUTTON_PRESS;
  if ((!press && event->type != GDK_BUTTON_RELEASE) || event->button.button != GDK_BUTTON_PRIMARY) return false;
  if (press) {
    if (!pressed_ && !over(event->button, view)) return false;
    pressed_ = true;
    return true;
  }
  if (!pressed_) return false;
  pressed_ = false;
  // Let go elsewhere, the press is given up, as any button's.
  if (over(event->button, view)) close();
  return true;
}

// Whether the pointer of a button event is over the close button: the page's pixels scaled by its
// zoom, from the view's corner on the screen.
bool CloseButton::over(const GdkEventButton& button, WebKitWebView* view) const {
  GtkWidget* widget = GTK_WIDGET(view);
  GdkWindow* own = gtk_widget_get_window(widget);
  if (width_ <= 0 || height_ <= 0 || !own || !gtk_widget_is_visible(widget) || !button.window) return false;
  // Menus and other pop-ups are windows of their own, over the view but not of it.
  if (gdk_window_get_toplevel(button.window) != gdk_window_get_toplevel(own)) return false;
  int left = 0, top = 0;
  gdk_window_get_origin(own, &left, &top);
  if (!gtk_widget_get_has_window(widget)) {
    GtkAllocation area;
    gtk_widget_get_allocation(widget, &area);
    left += area.x;
    top += area.y;
  }
  const double zoom = webkit_web_view_get_zoom_level(view);
  const double x = (button.x_root - left) / zoom, y = (button.y_root - top) / zoom;
  return x >= x_ && y >= y_ && x < x_ + width_ && y < y_ + height_;
}

}  // namespace tovrin::shell
