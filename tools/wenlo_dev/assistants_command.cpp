// The start-up re-point of the assistants' server entries, run on a chosen
// home folder and program path: the list on standard output, the log on
// standard error.
#include <cstdio>
#include <string>

#include "core/integrations/assistants.hpp"
#include "core/json/text.hpp"
#include "core/log/logger.hpp"
#include "wenlo_dev/commands.hpp"

namespace wenlo_dev {

namespace {

constexpr const char* kAssistantsUsage = "assistants repoint --home <dir> --exe <path> [--installed]";

}  // namespace

Outcome run_assistants(const Args& args) {
  if (args.empty() || args[0] != "repoint") return usage_error(kAssistantsUsage);
  namespace ai = wenlo::integrations;
  ai::AssistantPlace place = ai::AssistantPlace::of_this_program();
  bool installed = false;
  for (std::size_t i = 1; i < args.size(); ++i) {
    if (args[i] == "--installed") {
      installed = true;
    } else if ((args[i] == "--home" || args[i] == "--exe") && i + 1 < args.size()) {
      (args[i] == "--home" ? place.home : place.exe) = args[i + 1];
      ++i;
    } else {
      return usage_error(kAssistantsUsage);
    }
  }
  wenlo::log::install_logging(wenlo::log::Level::Info);
  auto command = ai::mcp_server_entry(place).path;
  return Lines{wenlo::json::to_text(ai::repoint_connectors(place, command, installed))};
}

}  // namespace wenlo_dev
