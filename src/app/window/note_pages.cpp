// The shell's side of notes' windows: making them, what a page may do with
// its own window, the news of that window for its page, and ending a
// window once it was taken away and its page has gone quiet.
#include <algorithm>

#include "app/event_script.hpp"
#include "app/page_rules.hpp"
#include "app/sticky_gtk/note_window.hpp"
#include "commands/command.hpp"
#include "window/shell.hpp"
#include "window/shell_page.hpp"

namespace wenlo::app {

namespace {

// A taken-away note's window ends after its page had no call out this long.
constexpr gint64 kQuietMicros = 2'000'000;
// A move that never hands the focus back stops counting after this long.
constexpr gint64 kLongestMoveMicros = 60'000'000;

std::string ok(const json::Value& value) { return commands::Answer::value(json::write(value)).envelope(); }

std::string refused(std::string sentence) { return commands::Answer::shell_text(std::move(sentence)).envelope(); }

json::Value point(std::int32_t x, std::int32_t y) {
  json::Value v = json::Value::object();
  v["x"] = x;
  v["y"] = y;
  return v;
}

json::Value size(std::uint32_t width, std::uint32_t height) {
  json::Value v = json::Value::object();
  v["width"] = width;
  v["height"] = height;
  return v;
}

void tell_page(Shell::Page& page, std::string_view kind, const json::Value& payload) {
  page.queue(event_script(kind, json::write(payload), kWindowEventReceiver));
}

}  // namespace

GtkWindow* Shell::find_window(std::string_view label) {
  Page* page = find_page(label);
  return page && !page->retired ? GTK_WINDOW(page->window) : nullptr;
}

std::vector<std::pair<std::string, GtkWindow*>> Shell::windows() {
  std::vector<std::pair<std::string, GtkWindow*>> all;
  for (auto& page : pages_)
    if (!page->retired) all.emplace_back(page->label, GTK_WINDOW(page->window));
  return all;
}

bool Shell::being_moved(std::string_view label) {
  Page* page = find_page(label);
  return page && page->moving_since != 0 && g_get_monotonic_time() - page->moving_since < kLongestMoveMicros;
}

bool Shell::page_ready(std::string_view label) {
  Page* page = find_page(label);
  return page && page->ready;
}

GtkWindow* Shell::create_note_window(const std::string& label, const std::string& page_path, std::string& why) {
  if (find_page(label)) {
    why = "a window is already called " + label;
    return nullptr;
  }
  std::string uri = std::string(kAppOrigin) + page_path;
  Page* page = open_page(label, uri.c_str(), true);
  return GTK_WINDOW(page->window);
}

void Shell::retire(std::string_view label) {
  Page* page = find_page(label);
  if (!page) return;
  page->retired = true;
  // Renamed, so the label is free again while the window waits to end.
  page->label = "retired:" + page->label;
  if (!retire_timer_)
    retire_timer_ = g_timeout_add(500, +[](gpointer data) -> gboolean {
      auto* shell = static_cast<Shell*>(data);
      shell->end_retired_pages();
      return shell->retire_timer_ ? G_SOURCE_CONTINUE : G_SOURCE_REMOVE;
    }, this);
}

void Shell::end_retired_pages() {
  gint64 now = g_get_monotonic_time();
  std::vector<GtkWidget*> ending;
  bool waiting = false;
  for (auto& page : pages_) {
    if (!page->retired) continue;
    if (*page->in_flight == 0 && now - *page->quiet_since >= kQuietMicros) ending.push_back(page->window);
    else waiting = true;
  }
  if (!waiting) retire_timer_ = 0;
  for (GtkWidget* window : ending) gtk_widget_destroy(window);
}

void Shell::wire_note_page(Page& page) {
  GdkRGBA clear{0, 0, 0, 0};
  webkit_web_view_set_background_color(page.view, &clear);
  *page.quiet_since = g_get_monotonic_time();
  // A note's view draws nothing until its page has loaded: an earlier draw
  // waits on the web process for the page's first picture, and the page
  // cannot load while this thread waits (ten notes shown at once stalled
  // the program for seconds).
  g_signal_connect(page.view, "draw", G_CALLBACK(+[](GtkWidget*, cairo_t*, Page* page) -> gboolean {
                     return !page->loaded;
                   }),
                   &page);
  g_signal_connect(page.view, "button-press-event", G_CALLBACK(+[](GtkWidget*, GdkEventButton* event, Page* page) -> gboolean {
                     page->last_press = *event;
                     return FALSE;
                   }),
                   &page);
  g_signal_connect(page.window, "configure-event", G_CALLBACK(+[](GtkWidget* widget, GdkEventConfigure*, Page* page) -> gboolean {
                     if (!gtk_widget_get_visible(widget)) return FALSE;
                     sticky::Rect frame = sticky::outer_frame(GTK_WINDOW(widget));
                     tell_page(*page, "moved", point(frame.x, frame.y));
                     tell_page(*page, "resized", size(frame.width, frame.height));
                     return FALSE;
                   }),
                   &page);
  auto focus = +[](GtkWidget*, GdkEventFocus* event, Page* page) -> gboolean {
    if (event->in) page->moving_since = 0;
    tell_page(*page, "focus", json::Value(event->in != 0));
    return FALSE;
  };
  g_signal_connect(page.window, "focus-in-event", G_CALLBACK(focus), &page);
  g_signal_connect(page.window, "focus-out-event", G_CALLBACK(focus), &page);
  // The system's close goes to the page, which saves and then asks to be
  // taken away.
  g_signal_connect(page.window, "delete-event", G_CALLBACK(+[](GtkWidget*, GdkEvent*, Page* page) -> gboolean {
                     if (page->retired) return FALSE;
                     tell_page(*page, "close-requested", json::Value());
                     return TRUE;
                   }),
                   &page);
}

// What a page asks of its own window; a page never reaches another's.
std::string Shell::on_window_message(Page& page, const json::Value& call) {
  if (!call["window"].is_string()) return refused("The shell could not read the call.");
  std::string op = call["window"];
  const json::Value args = call.contains("args") && call["args"].is_object() ? call["args"] : json::Value::object();
  GtkWindow* window = GTK_WINDOW(page.window);
  auto int_arg = [&](const char* key) -> std::optional<std::int64_t> {
    if (!args.contains(key) || !args[key].is_number()) return std::nullopt;
    return args[key].get<std::int64_t>();
  };
  if (op == "outerPosition") {
    sticky::Rect frame = sticky::outer_frame(window);
    return ok(point(frame.x, frame.y));
  }
  if (op == "outerSize") {
    sticky::Rect frame = sticky::outer_frame(window);
    return ok(size(frame.width, frame.height));
  }
  if (op == "currentMonitor") {
    auto monitor = sticky::current_monitor(window);
    if (!monitor) return ok(json::Value());
    json::Value v = json::Value::object();
    v["position"] = point(monitor->bounds.x, monitor->bounds.y);
    v["size"] = size(monitor->bounds.width, monitor->bounds.height);
    v["scaleFactor"] = monitor->scale;
    return ok(v);
  }
  if (op == "setPosition") {
    auto x = int_arg("x"), y = int_arg("y");
    if (!x || !y) return refused("A position needs x and y.");
    sticky::set_outer_position(window, static_cast<std::int32_t>(std::clamp<std::int64_t>(*x, INT32_MIN, INT32_MAX)),
                               static_cast<std::int32_t>(std::clamp<std::int64_t>(*y, INT32_MIN, INT32_MAX)));
    return ok(json::Value());
  }
  if (op == "setSize") {
    auto w = int_arg("width"), h = int_arg("height");
    if (!w || !h || *w <= 0 || *h <= 0) return refused("A size needs a width and a height.");
    sticky::set_outer_size(window, static_cast<std::uint32_t>(std::min<std::int64_t>(*w, UINT32_MAX)),
                           static_cast<std::uint32_t>(std::min<std::int64_t>(*h, UINT32_MAX)));
    return ok(json::Value());
  }
  if (op == "startDragging") {
    const GdkEventButton& press = page.last_press;
    if (press.type != GDK_BUTTON_PRESS) return refused("There is no button press to drag from.");
    // The window manager may take the focus while it moves the window.
    page.moving_since = g_get_monotonic_time();
    gtk_window_begin_move_drag(window, static_cast<gint>(press.button), static_cast<gint>(press.x_root),
                               static_cast<gint>(press.y_root), press.time);
    return ok(json::Value());
  }
  if (op == "close") {
    // Hidden now, ended once this answer and any other call are done.
    gtk_widget_hide(page.window);
    retire(page.label);
    return ok(json::Value());
  }
  return refused("The window cannot do \"" + op + "\".");
}

}  // namespace wenlo::app
