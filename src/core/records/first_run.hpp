// The first run's claims. Two programs starting on a new file at once both
// find no local user and no workspace; each claim reads and decides inside
// one write transaction, so the later program waits for the earlier one and
// finds what it made instead of making a second.
//
// Only a missing setting or a missing row counts as "none": any other failed
// read (a busy or unreadable file) is answered as that failure, with nothing
// written.
#pragma once

#include <string_view>

#include "core/base/core_error.hpp"
#include "core/model/workspace.hpp"
#include "core/store/store.hpp"

namespace wenlo {

// The user `local_user_id` names, else `fresh` inserted and named there.
Result<User> claim_local_user(const Store& store, const User& fresh);

struct WorkspaceClaim {
  Workspace workspace;
  bool created = false;  // this call inserted it, so its caller fills it
};

// The workspace `active_workspace_id` names (the setting left as it is);
// else the first by name, then id, made active; else a new one with this
// name and slug, made active. A new workspace needs the stored user
// `creator_id` (NotFound "user", nothing written, when it is missing).
Result<WorkspaceClaim> claim_active_workspace(const Store& store, std::string_view creator_id, std::string_view name,
                                              std::string_view slug);

// The workspace with this id, else a new one with this id and name and the
// joined slug (it needs the stored user `creator_id`); made active either way.
Result<WorkspaceClaim> claim_workspace_by_id(const Store& store, std::string_view creator_id, std::string_view id,
                                             std::string_view name);

}  // namespace wenlo
