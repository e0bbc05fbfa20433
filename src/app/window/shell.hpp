// The windows of the desktop program: each a GTK window holding one web view
// of the embedded front-end, its calls carried to the command layer and the
// program's events carried back.
#pragma once

#include <webkit2/webkit2.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/sticky_gtk/note_windows.hpp"
#include "commands/host.hpp"
#include "core/json/value_tree.hpp"

namespace wenlo::app {

inline constexpr std::string_view kMainWindow = "main";

class Shell : public sticky::WindowHost {
 public:
  // The desktop program ends with its last window; the notes program lives
  // on without any.
  enum class LastWindow { EndsProgram, KeepsRunning };
  explicit Shell(commands::CommandHost& commands, LastWindow last = LastWindow::EndsProgram);
  ~Shell();
  Shell(const Shell&) = delete;
  Shell& operator=(const Shell&) = delete;

  // Shows, un-minimises and focuses the main window, making it again when it
  // was closed.
  void present_main_window();
  // Hands the event to every web view, each once its page is ready. Safe
  // from any thread.
  void emit(std::string_view event, std::string_view payload_json);
  // The same, only while the main window exists: news meant for it is
  // dropped when it was closed.
  void emit_while_main(std::string_view event, std::string_view payload_json);

#ifdef WENLO_AUTOMATION
  // Lets a WebDriver session drive the program: the session's web view is
  // the main window, made when the session asks for it.
  void allow_automation();
#endif

  // Starts the web process the notes share ahead of the first note.
  void start_note_process();

  // Notes' windows (note_pages.cpp).
  GtkWindow* find_window(std::string_view label) override;
  std::vector<std::pair<std::string, GtkWindow*>> windows() override;
  GtkWindow* create_note_window(const std::string& label, const std::string& page, std::string& why) override;
  void emit(std::string_view event) override { emit(event, "null"); }
  void retire(std::string_view label) override;
  bool being_moved(std::string_view label) override;
  // Whether the window's page has finished loading; false when there is none.
  bool page_ready(std::string_view label);

  struct Page;

 private:
  Page* open_page(std::string label, const char* uri, bool note = false);
  void wire_note_page(Page& page);
  std::string on_window_message(Page& page, const json::Value& call);
  void end_retired_pages();
  Page* find_page(std::string_view label);
  WebKitWebView* main_view();
  WebKitWebView* note_process();
  WebKitSettings* note_settings();
  void deliver(const std::string& script);
  void forget(Page* page);
  void on_message(Page& page, std::string_view message, WebKitScriptMessageReply* reply, JSCContext* context);

  commands::CommandHost& commands_;
  WebKitWebContext* context_;
  GtkWidget* note_holder_ = nullptr;
  WebKitSettings* note_settings_ = nullptr;
  std::vector<std::unique_ptr<Page>> pages_;
  LastWindow last_window_;
  bool automated_ = false;
  guint retire_timer_ = 0;
};

}  // namespace wenlo::app
