// Small records that exercise every field rule of the JSON forms.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "core/base/timestamp.hpp"
#include "core/json/patch.hpp"
#include "core/json/traits.hpp"
#include "core/json/value.hpp"

namespace sample {

// The enumerators stand in the same order as the JSON names given to WENLO_JSON_ENUM below, so
// both lists must be changed together.
enum class Level : std::uint8_t { None, Low, Medium, High, Urgent };

struct Item {
  std::string id;
  std::int64_t count = 0;
  std::uint32_t small = 0;
  std::optional<std::string> owner;
  bool done = false;
  double ratio = 0;
  wenlo::Timestamp at;
  std::vector<std::string> tags;
  Level level = Level::None;
};

struct Defaults {
  std::string title;
  std::string note;
  // Matches the default the JSON reader fills in, so a record built in code and one read without
  // the key agree.
  std::int64_t every = 1;
  std::optional<std::int64_t> days;
};

struct Step {
  // Not part of the JSON form. It comes first in the struct, so positional initializers must begin
  // with it.
  std::int64_t seq_no = 0;
  std::optional<std::int64_t> seq;
  std::string id;
  std::optional<std::string> sealed;
};

struct Change {
  std::string id;
  // Tells a key that was not sent from one sent as null, which an optional would merge.
  wenlo::json::Patch<std::string> owner;
};

struct Created {};
struct MovedTo {
  std::string state_id;
};
struct Renamed {
  std::string from;
  std::string to;
};
using Trigger = std::variant<Created, MovedTo, Renamed>;

struct Entry {
  std::string id;
  // Holds one of three variants, whose tag and members appear beside id and via in JSON and not
  // under a key named what.
  Trigger what;
  std::string via;
};

}  // namespace sample

WENLO_JSON_ENUM(sample::Level, "Level", "none", "low", "medium", "high", "urgent")
WENLO_JSON_TYPE(sample::Item)
WENLO_JSON_TYPE(sample::Defaults)
WENLO_JSON_TYPE(sample::Step)
WENLO_JSON_TYPE(sample::Change)
WENLO_JSON_TYPE(sample::Trigger)
WENLO_JSON_TYPE(sample::Entry)
