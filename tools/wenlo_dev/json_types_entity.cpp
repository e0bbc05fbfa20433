#include "wenlo_dev/json_types.hpp"

namespace wenlo_dev {

std::span<const JsonType> entity_json_types() { return {}; }

}  // namespace wenlo_dev
