// The windows of the desktop program: each a GTK window holding one web view
// of the embedded front-end, its calls carried to the command layer and the
// program's events carried back.
#pragma once

#include <webkit2/webkit2.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "commands/host.hpp"

namespace wenlo::app {

inline constexpr std::string_view kMainWindow = "main";

class Shell {
 public:
  explicit Shell(commands::CommandHost& commands);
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

  struct Page;

 private:
  Page* open_page(std::string label, const char* uri);
  Page* find_page(std::string_view label);
  WebKitWebView* main_view();
  void deliver(const std::string& script);
  void forget(Page* page);
  void on_message(Page& page, std::string_view message, WebKitScriptMessageReply* reply, JSCContext* context);

  commands::CommandHost& commands_;
  WebKitWebContext* context_;
  std::vector<std::unique_ptr<Page>> pages_;
  bool automated_ = false;
};

}  // namespace wenlo::app
