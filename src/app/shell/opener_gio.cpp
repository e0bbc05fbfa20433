/*
 * Hands files and web addresses to the desktop's default application and reports GIO's error text
 * when that fails. Both public methods queue the launch on the GTK thread and block on a promise
 * until it is done. A caller already on that thread runs the launch at once, so its wait ends
 * immediately; from another thread the wait has no time limit and needs the default main loop to
 * be running.
 */
#include "app/shell/opener_gio.hpp"

#include <gio/gio.h>

#include <future>
#include <memory>

#include "app/shell/gtk_thread.hpp"
#include "online/http/address.hpp"

namespace wenlo::app {

namespace {

std::expected<void, std::string> launch_default(const std::string& path) {
  GError* error = nullptr;
  char* uri = g_filename_to_uri(path.c_str(), nullptr, &error);
  if (uri) {
    g_app_info_launch_default_for_uri(uri, nullptr, &error);
    g_free(uri);
  }
  if (!error) return {};
  std::string text = error->message;
  g_error_free(error);
  return std::unexpected(std::move(text));
}

std::expected<void, std::string> launch_uri(const std::string& uri) {
  GError* error = nullptr;
  g_app_info_launch_default_for_uri(uri.c_str(), nullptr, &error);
  if (!error) return {};
  std::string text = error->message;
  g_error_free(error);
  return std::unexpected(std::move(text));
}

}  // namespace

std::expected<void, std::string> GioOpener::open_url(const std::string& url) {
  // Refused on the calling thread, before anything is queued.
  if (!online::parse_address(url)) return std::unexpected(std::string("not a page Wenlo opens"));
  auto launched = std::make_shared<std::promise<std::expected<void, std::string>>>();
  auto outcome = launched->get_future();
  run_on_gtk_thread([launched, url] { launched->set_value(launch_uri(url)); });
  return outcome.get();
}

std::expected<void, std::string> GioOpener::open_path(const std::string& absolute_path) {
  auto launched = std::make_shared<std::promise<std::expected<void, std::string>>>();
  auto outcome = launched->get_future();
  run_on_gtk_thread([launched, absolute_path] { launched->set_value(launch_default(absolute_path)); });
  return outcome.get();
}

}  // namespace wenlo::app
