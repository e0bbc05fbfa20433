#include "stickies/x11/x11_hotkey.hpp"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <glib-unix.h>

#include "core/log/log.hpp"

namespace wenlo::stickies {

namespace {

constexpr unsigned kHotkeyModifiers = ControlMask | ShiftMask;
constexpr KeySym kHotkeySym = XK_f;

// Xlib reports errors to one handler per process: while a trap runs, the
// error of our own requests lands here instead of ending the program. Only
// GTK's thread sets a trap.
int trapped_error = Success;
std::string trapped_text;

int note_error(Display* display, XErrorEvent* event) {
  if (trapped_error == Success) {
    trapped_error = event->error_code;
    char text[256] = {};
    XGetErrorText(display, event->error_code, text, sizeof text);
    trapped_text = text;
  }
  return 0;
}

// Runs the requests and waits for the server's verdict on them.
template <class Requests>
std::expected<void, std::string> trapped(Display* display, Requests requests) {
  trapped_error = Success;
  trapped_text.clear();
  auto previous = XSetErrorHandler(note_error);
  requests();
  XSync(display, False);
  XSetErrorHandler(previous);
  if (trapped_error != Success) return std::unexpected(trapped_text);
  return {};
}

// The modifier bit NumLock sits on in this keyboard's mapping; 0 when none.
unsigned num_lock_mask(Display* display) {
  KeyCode num_lock = XKeysymToKeycode(display, XK_Num_Lock);
  XModifierKeymap* map = XGetModifierMapping(display);
  unsigned mask = 0;
  for (int modifier = 0; modifier < 8 && num_lock; ++modifier)
    for (int k = 0; k < map->max_keypermod; ++k)
      if (map->modifiermap[modifier * map->max_keypermod + k] == num_lock) mask = 1u << modifier;
  XFreeModifiermap(map);
  return mask;
}

// Without detectable repeat the server sends a held key as release and press
// pairs with one time stamp.
bool is_repeat_release(Display* display, const XKeyEvent& release) {
  if (!XEventsQueued(display, QueuedAfterReading)) return false;
  XEvent next;
  XPeekEvent(display, &next);
  return next.type == KeyPress && next.xkey.keycode == release.keycode && next.xkey.time == release.time;
}

}  // namespace

std::expected<std::unique_ptr<X11Hotkey>, std::string> X11Hotkey::grab(std::function<void()> on_press) {
  Display* display = XOpenDisplay(nullptr);
  if (!display) return std::unexpected("cannot open the X display");
  std::unique_ptr<X11Hotkey> hotkey(new X11Hotkey(display, std::move(on_press)));
  hotkey->root_ = DefaultRootWindow(display);
  Bool supported = False;
  XkbSetDetectableAutoRepeat(display, True, &supported);
  hotkey->detectable_repeat_ = supported;
  if (auto grabbed = hotkey->grab_keys(); !grabbed) return std::unexpected(grabbed.error());
  hotkey->source_ = g_unix_fd_add(
      ConnectionNumber(display), G_IO_IN,
      +[](int, GIOCondition, gpointer data) -> gboolean {
        static_cast<X11Hotkey*>(data)->read_events();
        return G_SOURCE_CONTINUE;
      },
      hotkey.get());
  // Events read while the grab was made wait in Xlib's queue.
  hotkey->read_events();
  return hotkey;
}

X11Hotkey::~X11Hotkey() {
  if (source_) g_source_remove(source_);
  ungrab_keys();
  XCloseDisplay(display_);
}

std::expected<void, std::string> X11Hotkey::grab_keys() {
  keycode_ = XKeysymToKeycode(display_, kHotkeySym);
  if (!keycode_) return std::unexpected("the keyboard has no F key");
  num_lock_ = num_lock_mask(display_);
  auto grabbed = trapped(display_, [this] {
    for (unsigned modifiers : grab_modifier_sets(kHotkeyModifiers, LockMask, num_lock_))
      XGrabKey(display_, keycode_, modifiers, root_, False, GrabModeAsync, GrabModeAsync);
  });
  // Half a grab would answer some lock states and not others.
  if (!grabbed) ungrab_keys();
  return grabbed;
}

void X11Hotkey::ungrab_keys() {
  if (!keycode_) return;
  (void)trapped(display_, [this] {
    for (unsigned modifiers : grab_modifier_sets(kHotkeyModifiers, LockMask, num_lock_))
      XUngrabKey(display_, keycode_, modifiers, root_);
  });
}

void X11Hotkey::read_events() {
  while (XPending(display_)) {
    XEvent event;
    XNextEvent(display_, &event);
    switch (event.type) {
      case KeyPress:
        if (static_cast<int>(event.xkey.keycode) == keycode_ &&
            is_hotkey_state(event.xkey.state, kHotkeyModifiers, LockMask, num_lock_) && presses_.key_down())
          on_press_();
        break;
      case KeyRelease:
        if (static_cast<int>(event.xkey.keycode) != keycode_) break;
        if (!detectable_repeat_ && is_repeat_release(display_, event.xkey)) break;
        presses_.key_up();
        break;
      case MappingNotify:
        if (event.xmapping.request == MappingPointer) break;
        XRefreshKeyboardMapping(&event.xmapping);
        ungrab_keys();
        if (auto grabbed = grab_keys(); !grabbed)
          log::error(log::target::kStickies, "the stickies hotkey is already taken by another app",
                     {{"error", grabbed.error()}, {"shortcut", "CmdOrCtrl+Shift+F"}});
        break;
      default:
        break;
    }
  }
}

}  // namespace wenlo::stickies
