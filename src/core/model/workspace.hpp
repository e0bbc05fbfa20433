// The organisation every other record hangs from: workspace, person, team,
// team membership and board column.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/base/core_error.hpp"
#include "core/base/timestamp.hpp"
#include "core/json/traits.hpp"
#include "core/model/enums.hpp"

namespace wenlo {

struct Workspace {
  std::string id;
  std::string name;
  std::string slug;
  std::optional<std::string> icon;
  bool e2ee_enabled = false;  // never turned off again once on
  Timestamp created_at;
  Timestamp updated_at;
};

struct User {
  std::string id;
  std::string email;
  std::string display_name;
  std::optional<std::string> avatar_url;
  Timestamp created_at;
};

struct Team {
  std::string id;
  std::string workspace_id;
  std::string name;
  std::string key;  // as normalize_team_key returned it; never changed afterwards
  std::optional<std::string> icon;
  std::optional<std::string> color;
  std::int64_t next_issue_number = 0;
  Timestamp created_at;
  Timestamp updated_at;
};

struct TeamMember {
  std::string team_id;
  std::string user_id;
  Timestamp joined_at;
};

// A board column.
struct WorkflowState {
  std::string id;
  std::string team_id;
  std::string name;
  StateKind kind = StateKind::Backlog;
  std::string color;
  std::string position;
  std::string icon;  // empty: the kind's own icon
};

// The key a new team keeps for what the user typed: trimmed, upper-cased,
// 2 to 6 bytes of A-Z and 0-9 starting with a letter; else Invalid.
Result<std::string> normalize_team_key(std::string_view typed);

}  // namespace wenlo

WENLO_JSON_TYPE(wenlo::Workspace)
WENLO_JSON_TYPE(wenlo::User)
WENLO_JSON_TYPE(wenlo::Team)
WENLO_JSON_TYPE(wenlo::TeamMember)
WENLO_JSON_TYPE(wenlo::WorkflowState)
