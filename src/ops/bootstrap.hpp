// Everything the first screen of a window needs, in one answer. On the very
// first start it also makes the local user and a sample workspace.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/core_error.hpp"
#include "core/messages/results_work.hpp"
#include "core/model/issue.hpp"
#include "core/model/workspace.hpp"
#include "core/store/store.hpp"
#include "ops/ops_context.hpp"

namespace wenlo {

// The window start-up bundle; `platform` is handed back unchanged,
// `workspace_name` names a workspace that has to be made.
Result<Bootstrap> load_bootstrap(OpsContext& ctx, std::string_view platform, std::string_view workspace_name,
                                 std::optional<std::string_view> workspace_id = std::nullopt);

// The team a window opens on, with its open tasks as read to choose it.
struct ActiveBoard {
  Team team;
  Result<std::vector<Issue>> issues;
};

// The first team (in the given order) holding work other than the sample
// cards, else the first team; none without teams. A team whose tasks cannot
// be read is passed over.
std::optional<ActiveBoard> pick_active_board(const Store& store, const std::vector<Team>& teams);

std::string theme_or_default(std::optional<std::string> theme);
std::string density_or_default(std::optional<std::string> density);

}  // namespace wenlo
