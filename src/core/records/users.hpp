// People: storing, reading and re-keying users.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/base/core_error.hpp"
#include "core/model/workspace.hpp"

namespace wenlo {

class Store;

// A stored user takes the new e-mail, name and avatar and keeps its creation time.
Status upsert_user(const Store& store, const User& user);
Result<User> load_user(const Store& store, std::string_view id);
// Everyone who filed, owns or commented on a task of the workspace.
Result<std::vector<User>> load_workspace_people(const Store& store, std::string_view workspace_id);
// Moves everything that names the old user to the new one, then removes the old user.
Status rekey_user(const Store& store, std::string_view old_id, const User& user);

}  // namespace wenlo
