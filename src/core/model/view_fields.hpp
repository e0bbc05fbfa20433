// The field tables of saved views: each field's JSON key and, for a stored
// record, its table and column, in one place for the JSON forms and the store.
#pragma once

#include <string_view>
#include <tuple>

#include "core/json/field.hpp"
#include "core/model/view.hpp"

template <>
struct wenlo::json::RecordDef<wenlo::View> {
  static constexpr std::string_view name = "View";
  static constexpr std::string_view table = "views";
  static constexpr auto fields = std::make_tuple(
      field("id", &View::id), field("workspaceId", &View::workspace_id), field("teamId", &View::team_id),
      field("ownerId", &View::owner_id), field("name", &View::name), field("description", &View::description),
      flatten(&View::spec).json_in("spec", "view"), field("shared", &View::shared), field("position", &View::position),
      field("createdAt", &View::created_at), field("updatedAt", &View::updated_at));
};
