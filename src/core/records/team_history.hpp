// A team's history, read for its figures.
#pragma once

#include <string>
#include <string_view>

#include "core/base/core_error.hpp"
#include "core/records/search_corpus.hpp"

namespace wenlo {

class Store;

// The team's tasks (archived included), its columns' kinds, its tasks'
// history oldest first, its cycles latest first and each cycle's finished
// count; each part read on its own.
Result<TeamHistory> load_team_history(const Store& store, std::string_view team_id);

}  // namespace wenlo
