// The start-up re-point of the assistants' server entries: entries left
// pointing at another copy of the MCP server are pointed at ours, and the
// windows are told which assistants changed.
#pragma once

#include <optional>
#include <string>

#include "core/integrations/assistant_place.hpp"

namespace wenlo::app {

inline constexpr const char* kConnectorsRepointed = "connectors-repointed";

// Re-points (only an installed build does) and answers the payload of
// "connectors-repointed": the JSON list of the assistants changed. None when
// nothing changed or the program's own path is unknown, so nobody is told.
std::optional<std::string> repoint_connectors_task(const integrations::AssistantPlace& place, bool installed);

}  // namespace wenlo::app
