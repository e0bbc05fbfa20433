#include "program/requests.hpp"

#include <gdk/gdkx.h>

#include "app/sticky_gtk/note_window.hpp"
#include "core/json/value_tree.hpp"

namespace wenlo::stickies {

namespace {

#ifdef WENLO_AUTOMATION
// Each window: its label and X window, the note it shows, whether it shows,
// has the focus and its page is ready, and its outer frame in physical pixels.
std::string list_windows(app::Shell& shell, sticky::NoteWindows& notes) {
  json::Value all = json::Value::array();
  for (auto& [label, window] : shell.windows()) {
    json::Value entry = json::Value::object();
    entry["label"] = label;
    auto note = notes.note_in(label);
    entry["note"] = note ? json::Value(*note) : json::Value();
    entry["visible"] = gtk_widget_get_visible(GTK_WIDGET(window)) != 0;
    entry["focused"] = gtk_window_is_active(window) != 0;
    entry["ready"] = shell.page_ready(label);
    GdkWindow* own = gtk_widget_get_window(GTK_WIDGET(window));
    entry["xid"] = own ? static_cast<std::uint64_t>(GDK_WINDOW_XID(own)) : 0;
    sticky::Rect frame = sticky::outer_frame(window);
    entry["x"] = frame.x;
    entry["y"] = frame.y;
    entry["width"] = frame.width;
    entry["height"] = frame.height;
    all.push_back(std::move(entry));
  }
  return json::write(all);
}
#endif

}  // namespace

std::optional<std::string> answer_request(std::string_view request, const std::function<void()>& summon,
                                          [[maybe_unused]] app::Shell& shell,
                                          [[maybe_unused]] sticky::NoteWindows& notes) {
  if (request == kSummonRequest) {
    summon();
    return "ok";
  }
#ifdef WENLO_AUTOMATION
  if (request == kWindowsRequest) return list_windows(shell, notes);
#endif
  return std::nullopt;
}

}  // namespace wenlo::stickies
