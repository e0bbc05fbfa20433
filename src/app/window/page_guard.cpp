/*
 * Confines a web view to the application's own pages. guard_page connects the handlers and adjusts
 * the view's settings; from then on WebKit asks decide_policy before it follows a navigation or
 * opens a window, and the answer loads the page, refuses it, or refuses it and passes the address
 * to the desktop. The shell calls guard_page before a view loads anything, so the handlers are in
 * place by the first load.
 */
#include "window/page_guard.hpp"

#include <string>

#include "app/page_rules.hpp"
#include "core/log/log.hpp"

namespace wenlo::app {

namespace {

// An argument vector, never a shell command line: the address is one word.
void open_with_desktop_handler(const std::string& uri) {
  const char* argv[] = {"xdg-open", uri.c_str(), nullptr};
  GError* error = nullptr;
  auto flags = static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_STDOUT_TO_DEV_NULL | G_SPAWN_STDERR_TO_DEV_NULL);
  // Returns without waiting for the program to end. On failure GLib allocates the error, which has
  // to be freed here.
  if (!g_spawn_async(nullptr, const_cast<char**>(argv), nullptr, flags, nullptr, nullptr, nullptr, &error)) {
    log::warn(log::target::kApp, "could not open a link with the desktop", {{"error", error->message}});
    g_error_free(error);
  }
}

gboolean decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer) {
  // A response decision is not a navigation decision, so the cast below would not fit it; FALSE
  // leaves it to WebKit's default handling.
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const char* target = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  std::string uri = target ? target : "";
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && is_app_page(uri)) {
    webkit_policy_decision_use(decision);
    return TRUE;
  }
  // Reached by an outside address in this view and by every new-window request, even one for an
  // app page. Only the new-window kind can go on to the desktop.
  webkit_policy_decision_ignore(decision);
  if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION && opens_with_desktop(uri))
    open_with_desktop_handler(uri);
  return TRUE;
}

}  // namespace

void guard_page(WebKitWebView* view) {
  g_signal_connect(view, "decide-policy", G_CALLBACK(decide_policy), nullptr);
  // Returning null tells WebKit that no view was made for the request.
  g_signal_connect(view, "create", G_CALLBACK(+[](WebKitWebView*, WebKitNavigationAction*, gpointer) -> GtkWidget* {
                     return nullptr;
                   }),
                   nullptr);
  // Handled means refused: alert shows nothing, confirm and prompt answer no.
  g_signal_connect(view, "script-dialog",
                   G_CALLBACK(+[](WebKitWebView*, WebKitScriptDialog*, gpointer) -> gboolean { return TRUE; }), nullptr);
  g_signal_connect(view, "permission-request",
                   G_CALLBACK(+[](WebKitWebView*, WebKitPermissionRequest* request, gpointer) -> gboolean {
                     webkit_permission_request_deny(request);
                     return TRUE;
                   }),
                   nullptr);
  WebKitSettings* settings = webkit_web_view_get_settings(view);
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
#ifndef WENLO_INSTALLED_BUILD
  webkit_settings_set_enable_developer_extras(settings, TRUE);
  webkit_settings_set_enable_write_console_messages_to_stdout(settings, TRUE);
#endif
}

}  // namespace wenlo::app
