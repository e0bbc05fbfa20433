// Reads of cycles that other operations run on the locked connection.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <vector>
#include "core/base/core_error.hpp"
#include "core/base/timestamp.hpp"
#include "core/model/issue.hpp"
#include "core/model/planning.hpp"
#include "core/sqlite/sqlite.hpp"

namespace wenlo {

class Store;

// The name, else "Cycle " and the number, as history shows a cycle; none for
// no id, an id not stored, or any failure.
std::optional<std::string> cycle_label(sqlite::Connection& conn, const std::optional<std::string>& cycle_id);

// The whole cycle; no row is the engine's no-row failure.
Result<Cycle> query_cycle_by_id(sqlite::Connection& conn, std::string_view cycle_id);

// The span of the same length that starts when this one ends; Invalid when
// its end lies beyond the years a time can hold.
Result<Timestamp> end_of_following_span(const Timestamp& starts_at, const Timestamp& ends_at);

// Operations on the store handle, each taking its lock itself.
// Open cycles of a team never overlap; spans that only touch do not.
Result<Cycle> create_cycle(const Store& store, const CreateCycleArgs& args);
// Finished ones too, latest start first.
Result<std::vector<Cycle>> load_cycles(const Store& store, std::string_view team_id);
// The open cycle running at `at`, the latest started when several are.
Result<std::optional<Cycle>> load_active_cycle(const Store& store, std::string_view team_id, const Timestamp& at);
Result<Cycle> load_cycle(const Store& store, std::string_view id);
Result<CycleCounts> cycle_summary(const Store& store, std::string_view id);
// Hands the unfinished open tasks to the next open cycle (made, as long as
// this one, when there is none), then finishes this one; several steps,
// each kept when a later one fails.
Result<CycleCompletion> complete_cycle(const Store& store, std::string_view id, std::string_view actor_id);
// No cycle takes the task out of its cycle; only a cycle of the task's team.
Result<Issue> set_issue_cycle(const Store& store, std::string_view issue_id, std::string_view actor_id,
                              std::optional<std::string_view> cycle_id);

}  // namespace wenlo
