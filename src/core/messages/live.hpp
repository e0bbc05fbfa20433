// The messages the service pushes over the live channel: a notice that
// there are changes to pull, or who is present in the workspace.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/base/core_error.hpp"
#include "core/json/traits.hpp"

namespace wenlo {

// One person present in the workspace.
struct Presence {
  std::string user_id;
  std::string display_name;
  std::string device;
};

struct EventChanges {
  std::uint64_t count = 0;  // not used: any notice asks for a sync
};

struct EventPresence {
  std::vector<Presence> members;
};

// Tagged by "type".
using Event = std::variant<EventChanges, EventPresence>;

// One text message of the live channel.
std::expected<Event, JsonError> read_event(std::string_view message);

// Logged, with the reader's failure, when a message does not read as an Event.
inline constexpr std::string_view kUnrecognisedLiveMessage = "ignoring an unrecognised live message";

}  // namespace wenlo

WENLO_JSON_TYPE(wenlo::Presence)
WENLO_JSON_TYPE(wenlo::Event)
