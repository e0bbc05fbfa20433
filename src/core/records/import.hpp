// Rows of other trackers' exports filed as tasks of one team.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "core/base/timestamp.hpp"
#include "core/model/desk.hpp"

namespace wenlo {

class Store;

// A due-date cell: an RFC 3339 date and time with an offset (that instant),
// else the first of the calendar forms 2025-04-03, 03/04/2025 (day first),
// 04/03/2025, 3 Apr 2025 and Apr 3, 2025 that reads it (noon UTC that day);
// none for anything else.
std::optional<Timestamp> read_import_due_date(std::string_view cell);

// How far an import got: the tasks filed, and the failure that stopped the rest.
struct ImportOutcome {
  std::uint64_t filed = 0;
  std::optional<CoreError> failure;
};

// Operations on the store handle, each taking its lock itself.
// Files one task per row, each its own change, with the row's tags (made
// when missing); answers how many tasks were filed. Statuses map to
// column ids exactly as written.
Result<std::uint64_t> apply_import(const Store& store, std::string_view workspace_id, std::string_view team_id,
                                   std::string_view actor_id, const ImportPreview& preview,
                                   const std::map<std::string, std::string>& status_map);
// The same, answering how many rows were filed before a failure stopped the rest.
ImportOutcome file_import(const Store& store, std::string_view workspace_id, std::string_view team_id,
                          std::string_view actor_id, const ImportPreview& preview,
                          const std::map<std::string, std::string>& status_map);

}  // namespace wenlo
