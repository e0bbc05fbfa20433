// Xlib's macros (Status, None, Bool) must not reach other files of a unity
// batch: this file is compiled on its own.
#include "app/sticky_gtk/x_focus.hpp"

#include <X11/Xlib.h>
#include <gdk/gdkx.h>

namespace wenlo::sticky {

namespace {

// Walks up from the focused window (which may sit inside a toplevel: GDK's
// focus window) to the top.
bool focus_within(Display* display, Window focus, Window toplevel) {
  for (Window at = focus; at != None && at != PointerRoot;) {
    if (at == toplevel) return true;
    Window root = None, parent = None;
    Window* children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, at, &root, &parent, &children, &count)) return false;
    if (children) XFree(children);
    if (parent == root) return false;
    at = parent;
  }
  return false;
}

}  // namespace

bool holds_input_focus(GtkWindow* window) {
  GdkWindow* own = gtk_widget_get_window(GTK_WIDGET(window));
  if (!own || !GDK_IS_X11_WINDOW(own)) return false;
  GdkDisplay* gdk_display = gdk_window_get_display(own);
  Display* display = GDK_WINDOW_XDISPLAY(own);
  // Another program's window can go while we look at it: its error is ours to ignore.
  gdk_x11_display_error_trap_push(gdk_display);
  Window focus = None;
  int revert = 0;
  XGetInputFocus(display, &focus, &revert);
  bool within = focus_within(display, focus, GDK_WINDOW_XID(own));
  gdk_x11_display_error_trap_pop_ignored(gdk_display);
  return within;
}

}  // namespace wenlo::sticky
