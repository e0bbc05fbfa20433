// Hands work to the GTK thread. g_main_context_invoke would run it on the
// calling thread whenever the main loop is not running at that moment;
// widgets must only ever be touched by the thread that runs GTK, so the
// work is queued unless the caller already is that thread.
#pragma once

#include <glib.h>

#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <utility>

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

// A shared object destroyed on the GTK thread, whichever thread lets go of
// it last: WebKit's and JavaScriptCore's objects are never released elsewhere.
template <class T, class... Args>
std::shared_ptr<T> make_gtk_owned(Args&&... args) {
  return std::shared_ptr<T>(new T(std::forward<Args>(args)...),
                            [](T* held) { run_on_gtk_thread([held] { delete held; }); });
}

// Runs the work on the GTK thread and waits for its result; none when the
// thread did not get to it in time (the program is ending, say).
template <class T>
std::optional<T> call_on_gtk_thread(std::function<T()> work, std::chrono::milliseconds patience) {
  if (g_main_context_is_owner(g_main_context_default())) return work();
  auto done = std::make_shared<std::promise<T>>();
  auto answer = done->get_future();
  run_on_gtk_thread([work = std::move(work), done] { done->set_value(work()); });
  if (answer.wait_for(patience) != std::future_status::ready) return std::nullopt;
  return answer.get();
}

}  // namespace wenlo::app
