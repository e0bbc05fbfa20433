// Work for windows is done on the GTK thread; other threads hand it over.
#pragma once

#include <glib.h>

#include <functional>
#include <memory>

namespace wenlo::app {

// Runs `work` on the main loop's thread: at once when called there.
inline void on_main_thread(std::function<void()> work) {
  auto* held = new std::function<void()>(std::move(work));
  g_main_context_invoke_full(
      nullptr, G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        (*static_cast<std::function<void()>*>(data))();
        return G_SOURCE_REMOVE;
      },
      held, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

}  // namespace wenlo::app
