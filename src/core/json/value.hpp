// The in-memory JSON value tree: nlohmann's ordered_json, used only as a
// tree. Text is read and written by our own reader and writer (json.hpp).
#pragma once

#include <nlohmann/json_fwd.hpp>

namespace wenlo::json {

using Value = nlohmann::ordered_json;

}  // namespace wenlo::json
