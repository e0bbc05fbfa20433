// Hands work to the GTK thread. g_main_context_invoke would run it on the
// calling thread whenever the main loop is not running at that moment;
// widgets must only ever be touched by the thread that runs GTK, so the
// work is queued unless the caller already is that thread.
#pragma once

#include <glib.h>

#include <functional>

namespace wenlo::app {

inline void run_on_gtk_thread(std::function<void()> work) {
  if (g_main_context_is_owner(g_main_context_default())) return work();
  GSource* source = g_idle_source_new();
  g_source_set_priority(source, G_PRIORITY_DEFAULT);
  g_source_set_callback(
      source,
      [](gpointer data) -> gboolean {
        (*static_cast<std::function<void()>*>(data))();
        return G_SOURCE_REMOVE;
      },
      new std::function<void()>(std::move(work)), [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
  g_source_attach(source, g_main_context_default());
  g_source_unref(source);
}

}  // namespace wenlo::app
