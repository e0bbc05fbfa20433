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

  struct Page;

 private:
  Page* open_page(std::string label, const char* uri);
  void deliver(const std::string& script);
  void forget(Page* page);
  void on_message(Page& page, std::string_view message, WebKitScriptMessageReply* reply, JSCContext* context);

  commands::CommandHost& commands_;
  WebKitWebContext* context_;
  std::vector<std::unique_ptr<Page>> pages_;
};

}  // namespace wenlo::app
