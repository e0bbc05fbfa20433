#include "window/shell.hpp"

#include <algorithm>

#include "app/event_script.hpp"
#include "app/page_rules.hpp"
#include "core/json/value_tree.hpp"
#include "core/log/log.hpp"
#include "web_assets/web_assets.hpp"
#include "window/app_icon.hpp"
#include "window/asset_scheme.hpp"
#include "app/shell/gtk_thread.hpp"
#include "window/page_guard.hpp"
#include "window/shell_page.hpp"

namespace wenlo::app {

namespace {

constexpr const char* kMessageHandler = "wenlo";
constexpr std::string_view kPageEvent = "store-changed";
// A reply handle kept until the command answers, possibly much later.
class PendingReply {
 public:
  PendingReply(WebKitScriptMessageReply* reply, JSCContext* context)
      : reply_(webkit_script_message_reply_ref(reply)), context_(JSC_CONTEXT(g_object_ref(context))) {}
  ~PendingReply() {
    webkit_script_message_reply_unref(reply_);
    g_object_unref(context_);
  }
  PendingReply(const PendingReply&) = delete;
  PendingReply& operator=(const PendingReply&) = delete;

  void send(const std::string& envelope) {
    JSCValue* value = jsc_value_new_string(context_, envelope.c_str());
    webkit_script_message_reply_return_value(reply_, value);
    g_object_unref(value);
  }

 private:
  WebKitScriptMessageReply* reply_;
  JSCContext* context_;
};

std::string refusal(std::string_view sentence) {
  return commands::Answer::shell_text(std::string(sentence)).envelope();
}

}  // namespace

Shell::Shell(commands::CommandHost& commands, LastWindow last)
    : commands_(commands), context_(webkit_web_context_new()), last_window_(last) {
  register_asset_scheme(context_);
}

Shell::~Shell() {
  if (retire_timer_) g_source_remove(retire_timer_);
  for (auto& page : pages_) g_signal_handlers_disconnect_by_data(page->window, page.get());
  if (note_holder_) gtk_widget_destroy(note_holder_);
  if (note_settings_) g_object_unref(note_settings_);
  g_object_unref(context_);
}

Shell::Page* Shell::find_page(std::string_view label) {
  auto found = std::ranges::find(pages_, label, [](auto& p) { return std::string_view(p->label); });
  return found != pages_.end() ? found->get() : nullptr;
}

WebKitWebView* Shell::main_view() {
  Page* page = find_page(kMainWindow);
  return page ? page->view : nullptr;
}

// Notes are plain pages: drawn without a GL compositor, which each page
// would otherwise set up (in software, where there is no GPU) before it shows.
WebKitSettings* Shell::note_settings() {
  if (!note_settings_) {
    note_settings_ = webkit_settings_new();
    webkit_settings_set_hardware_acceleration_policy(note_settings_, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  }
  return note_settings_;
}

// Notes share one web process, held by a view that never shows: a process
// per note was most of what bringing ten notes back cost, and with the
// holder started early the first press does not wait for one either. The
// main window keeps a process of its own.
WebKitWebView* Shell::note_process() {
  if (!note_holder_) {
    auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context_, "settings", note_settings(),
                                              "is-controlled-by-automation", automated_, nullptr));
    guard_page(view);
    // Realized off the screen: a view in no window leaves its process idle
    // until the first note's view comes.
    note_holder_ = gtk_offscreen_window_new();
    gtk_container_add(GTK_CONTAINER(note_holder_), GTK_WIDGET(view));
    gtk_widget_show_all(note_holder_);
    // An empty page of the notes' own origin: a process of another site
    // would be swapped out on a note's first load.
    webkit_web_view_load_html(view, "", kAppOrigin.data());
  }
  return WEBKIT_WEB_VIEW(gtk_bin_get_child(GTK_BIN(note_holder_)));
}

void Shell::start_note_process() { note_process(); }

void Shell::present_main_window() {
  Page* page = find_page(kMainWindow);
  if (!page) page = open_page(std::string(kMainWindow), kMainPage.data());
  gtk_widget_show(page->window);
  gtk_window_deiconify(GTK_WINDOW(page->window));
  gtk_window_present(GTK_WINDOW(page->window));
}

void Shell::emit(std::string_view event, std::string_view payload_json) {
  run_on_gtk_thread([this, script = event_script(event, payload_json)] { deliver(script); });
}

void Shell::emit_while_main(std::string_view event, std::string_view payload_json) {
  run_on_gtk_thread([this, script = event_script(event, payload_json)] {
    if (find_page(kMainWindow)) deliver(script);
  });
}

void Shell::deliver(const std::string& script) {
  for (auto& page : pages_) page->queue(script);
}

void Shell::forget(Page* page) {
  // A window being destroyed still sends signals (focus, configure) after
  // "destroy": none may reach the page once it is gone.
  g_signal_handlers_disconnect_by_data(page->window, page);
  g_signal_handlers_disconnect_by_data(page->view, page);
  // The web process the notes share outlives the page: a call it sent just
  // before the view went still arrives at the view's content manager.
  g_signal_handlers_disconnect_by_data(webkit_web_view_get_user_content_manager(page->view), page);
  std::erase_if(pages_, [page](auto& held) { return held.get() == page; });
  if (pages_.empty() && last_window_ == LastWindow::EndsProgram) gtk_main_quit();
}

Shell::Page* Shell::open_page(std::string label, const char* uri, bool note) {
  auto owned = std::make_unique<Page>(Page{this, std::move(label)});
  Page* page = owned.get();
  pages_.push_back(std::move(owned));

  WebKitUserContentManager* content = webkit_user_content_manager_new();
  // The page learns its window's label from the shell, never from its address.
  std::string bridge = "Object.defineProperty(window, \"__WENLO_WINDOW_LABEL__\", { value: " +
                       json::write(json::Value(page->label)) + " });\n" + std::string(web::bridge_script("webkit-bridge"));
  WebKitUserScript* script = webkit_user_script_new(bridge.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                    WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(content, script);
  webkit_user_script_unref(script);
  webkit_user_content_manager_register_script_message_handler_with_reply(content, kMessageHandler, nullptr);
  g_signal_connect(content, "script-message-with-reply-received::wenlo",
                   G_CALLBACK(+[](WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                                  Page* page) -> gboolean {
                     char* text = jsc_value_to_string(value);
                     std::string message(text ? text : "");
                     g_free(text);
                     page->shell->on_message(*page, message, reply, jsc_value_get_context(value));
                     return TRUE;
                   }),
                   page);

  // A related view takes its context and automation from the one it is related to.
  page->view = note ? WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", note_process(),
                                                   "user-content-manager", content, "settings", note_settings(), nullptr))
                    : WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context_, "user-content-manager",
                                                   content, "is-controlled-by-automation", automated_, nullptr));
  g_object_unref(content);
  guard_page(page->view);
  g_signal_connect(page->view, "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, Page* page) {
                     page->ready = event == WEBKIT_LOAD_FINISHED;
                     if (!page->ready) return;
                     if (!std::exchange(page->loaded, true)) gtk_widget_queue_draw(GTK_WIDGET(page->view));
                     for (auto& waiting : std::exchange(page->pending, {})) page->run(waiting);
                   }),
                   page);

  page->window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  GtkWindow* window = GTK_WINDOW(page->window);
  set_program_icon(window);
  if (note) {
    sticky::dress_note_window(window);
  } else {
    gtk_window_set_title(window, "Wenlo");
    gtk_window_set_default_size(window, 1400, 940);
    GdkGeometry least{};
    least.min_width = 1040;
    least.min_height = 700;
    gtk_window_set_geometry_hints(window, nullptr, &least, GDK_HINT_MIN_SIZE);
    gtk_window_set_position(window, GTK_WIN_POS_CENTER);
  }
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(page->view));
  g_signal_connect(page->window, "focus-in-event", G_CALLBACK(+[](GtkWidget*, GdkEvent*, Page* page) -> gboolean {
                     // Coming back to the main window is a good moment to sync.
                     if (page->label == kMainWindow) commands::request_sync(page->shell->commands_.wakeup());
                     return FALSE;
                   }),
                   page);
  g_signal_connect(page->window, "destroy",
                   G_CALLBACK(+[](GtkWidget*, Page* page) { page->shell->forget(page); }), page);
  if (note) wire_note_page(*page);
  webkit_web_view_load_uri(page->view, uri);
  // A note's window is placed before it shows.
  if (note) gtk_widget_show(GTK_WIDGET(page->view));
  else gtk_widget_show_all(page->window);
  return page;
}

void Shell::on_message(Page& page, std::string_view message, WebKitScriptMessageReply* reply, JSCContext* context) {
  auto pending = make_gtk_owned<PendingReply>(reply, context);
  const char* uri = webkit_web_view_get_uri(page.view);
  if (!uri || !is_app_page(uri)) return pending->send(refusal("Calls are answered only for Wenlo's own pages."));
  auto parsed = json::parse(message);
  if (!parsed || !parsed->is_object()) return pending->send(refusal("The shell could not read the call."));
  const json::Value& call = *parsed;

  if (call.contains("window")) return pending->send(on_window_message(page, call));
  if (call.contains("emit")) {
    if (!call["emit"].is_string() || call["emit"] != kPageEvent)
      return pending->send(refusal("A page may send only \"store-changed\"."));
    emit(kPageEvent, json::write(call.value("payload", json::Value())));
    return pending->send(commands::Answer::value("null").envelope());
  }
  if (!call.contains("command") || !call["command"].is_string())
    return pending->send(refusal("The shell could not read the call."));
  std::string name = call["command"];
  std::string args = call.contains("args") && call["args"].is_object() ? json::write(call["args"]) : "{}";
  ++*page.in_flight;
  auto answer = [pending, in_flight = page.in_flight, quiet_since = page.quiet_since](commands::Answer answer) {
    run_on_gtk_thread([pending, in_flight, quiet_since, envelope = answer.envelope()] {
      pending->send(envelope);
      --*in_flight;
      *quiet_since = g_get_monotonic_time();
    });
  };
  if (!commands_.dispatch({name, std::move(args), answer}))
    answer(commands::Answer::shell_text(commands::command_not_found_text(name)));
}

}  // namespace wenlo::app
