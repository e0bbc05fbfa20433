// One window of the program and its web view, as the shell keeps them.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "window/shell.hpp"

namespace wenlo::app {

// Events for a page still loading wait; a page that never loads must not
// hold an unbounded backlog.
inline constexpr std::size_t kPendingLimit = 64;

struct Shell::Page {
  Shell* shell;
  std::string label;
  GtkWidget* window = nullptr;
  WebKitWebView* view = nullptr;
  bool ready = false;
  // Its first load finished: a note's view draws from then on.
  bool loaded = false;
  std::vector<std::string> pending;
  // Calls of the page not yet answered, and when the last one ended: a
  // retired note's window ends only once its page has been quiet a while.
  std::shared_ptr<int> in_flight = std::make_shared<int>(0);
  std::shared_ptr<gint64> quiet_since = std::make_shared<gint64>(0);
  bool retired = false;
  // The web view's last button press, for a drag the page starts.
  GdkEventButton last_press{};
  // When the page started a move the window manager carries out; 0 once the
  // window has the focus back.
  gint64 moving_since = 0;

  void run(const std::string& script) {
    webkit_web_view_evaluate_javascript(view, script.c_str(), -1, nullptr, nullptr, nullptr, nullptr, nullptr);
  }
  void queue(std::string script) {
    if (ready) return run(script);
    if (pending.size() == kPendingLimit) pending.erase(pending.begin());
    pending.push_back(std::move(script));
  }
};

}  // namespace wenlo::app
