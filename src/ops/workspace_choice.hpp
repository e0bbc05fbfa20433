// Which workspace the screens work in: the one open last, else the first
// there is, else a new one filled with a small sample board so that a first
// start shows a few cards.
#pragma once

#include <array>
#include <optional>
#include <string_view>

#include "core/base/core_error.hpp"
#include "core/model/workspace.hpp"
#include "core/model/issue_changes.hpp"
#include "core/store/store.hpp"
#include "ops/ops_context.hpp"

namespace wenlo {

// The titles of the sample cards, which tell sample work from real work;
// also the first-run card as a peer on a Mac titles it.
extern const std::array<std::string_view, 5> kSampleTitles;

// The chosen workspace, made active. `name` is used only for a new one;
// with `id` that workspace is chosen, made first when it is missing. Only
// the workspace that this call created is seeded.
Result<Workspace> ensure_workspace(const Store& store, const Clock& clock, std::string_view user_id,
                                   std::string_view name, std::optional<std::string_view> id = std::nullopt);

// A new task with an empty description, priority none and nothing else set,
// so the store puts it in the team's first unstarted column.
NewIssue new_issue_draft(std::string_view workspace_id, std::string_view team_id, std::string_view creator_id,
                         std::string_view title);

}  // namespace wenlo
