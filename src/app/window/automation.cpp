// WebDriver's hold on the program exists in test builds only: an installed
// program must never let another process drive its windows.
#include "window/automation.hpp"

#include <string_view>
#include <vector>

#include "commands/args.hpp"
#include "commands/command_table.hpp"
#include "commands/sticky_windows.hpp"

namespace wenlo::app {

#ifdef WENLO_AUTOMATION

namespace {

// The driver reports these as the browser's name and version.
void name_the_program(WebKitAutomationSession* session) {
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, "Wenlo");
  webkit_application_info_set_version(info, 0, 1, 2);
  webkit_automation_session_set_application_info(session, info);
  // The session keeps its own reference, so ours is dropped.
  webkit_application_info_unref(info);
}

// Only the id is filled in; the rest of the note keeps its defaults. The step holds a copy of the
// id because it runs with the windows at hand, after the arguments may be gone.
commands::Plan reopen_sticky(commands::Args& args) {
  auto id = args.required<std::string>("id");
  return commands::WindowStep{[id](commands::StickyWindows& windows) {
    Sticky sticky;
    sticky.id = id;
    auto opened = windows.open_sticky_window(sticky);
    return opened ? commands::Answer::value("null") : commands::Answer::shell_text(opened.error());
  }};
}

}  // namespace

// The span points into the vector, which is static so that it outlives the callers. It is built
// once, on the first call, from the full table plus the test command.
std::span<const commands::Command> served_commands() {
  static const std::vector<commands::Command> served = [] {
    std::vector<commands::Command> all(commands::all_commands().begin(), commands::all_commands().end());
    all.push_back({"reopen_sticky", commands::CommandKind::Sync, reopen_sticky});
    return all;
  }();
  return served;
}

// Only permits automation and connects the handlers; no window is made until a driver's session
// asks for a view. The handlers hold a bare pointer to the shell, which must outlive them.
void Shell::allow_automation() {
  automated_ = true;
  webkit_web_context_set_automation_allowed(context_, TRUE);
  g_signal_connect(context_, "automation-started",
                   G_CALLBACK(+[](WebKitWebContext*, WebKitAutomationSession* session, Shell* shell) {
                     name_the_program(session);
                     g_signal_connect(session, "create-web-view",
                                      G_CALLBACK(+[](WebKitAutomationSession*, Shell* shell) -> WebKitWebView* {
                                        // One window per session: a second ask gets none.
                                        if (shell->main_view()) return nullptr;
                                        // The main view exists only once the window has been
                                        // presented, so it is read afterwards.
                                        shell->present_main_window();
                                        return shell->main_view();
                                      }),
                                      shell);
                   }),
                   this);
}

// Looks for the exact argument, skipping the program name. The caller presents the main window
// itself only on false; on true that is left to the session.
bool hand_over_to_automation(Shell& shell, int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::string_view(argv[i]) == "--automation") {
      shell.allow_automation();
      return true;
    }
  }
  return false;
}

#else

// False makes the caller open the main window at once.
bool hand_over_to_automation(Shell&, int, char**) { return false; }

std::span<const commands::Command> served_commands() { return commands::all_commands(); }

#endif

}  // namespace wenlo::app
