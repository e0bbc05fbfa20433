/*
 * Chooses the data folder from environment variables read through a passed-in lookup, so the rule
 * can run on made-up values; the overload without arguments plugs in the process's own
 * environment.
 */
#include "app/data_folder.hpp"

#include <cstdlib>

namespace wenlo::app {

namespace {
const char* non_empty(const EnvLookup& env, const char* name) {
  const char* value = env(name);
  return value && *value ? value : nullptr;
}
}  // namespace

std::filesystem::path app_data_dir(const EnvLookup& env) {
  if (const char* data = non_empty(env, "XDG_DATA_HOME")) return std::filesystem::path(data) / "Wenlo";
  // HOME=/home/a gives /home/a/.local/share/Wenlo.
  if (const char* home = non_empty(env, "HOME")) return std::filesystem::path(home) / ".local" / "share" / "Wenlo";
  return std::filesystem::path(".") / "Wenlo";
}

std::filesystem::path app_data_dir() {
  return app_data_dir([](const char* name) { return static_cast<const char*>(std::getenv(name)); });
}

}  // namespace wenlo::app
