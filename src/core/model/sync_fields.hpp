// The field tables of journal entries: each field's JSON key and, for a stored
// record, its table and column, in one place for the JSON forms and the store.
#pragma once

#include <string_view>
#include <tuple>

#include "core/json/field.hpp"
#include "core/model/sync.hpp"

template <>
struct wenlo::json::RecordDef<wenlo::SyncOp> {
  static constexpr std::string_view name = "SyncOp";
  static constexpr auto fields =
      std::make_tuple(field_omit_absent("seq", &SyncOp::seq).computed(0), field("id", &SyncOp::id),
                      field("workspaceId", &SyncOp::workspace_id), field("entity", &SyncOp::entity),
                      field("entityId", &SyncOp::entity_id), field("op", &SyncOp::op),
                      field("fields", &SyncOp::fields).json_in("payload", "op"), field("at", &SyncOp::at).computed(3),
                      field_omit_absent("sealed", &SyncOp::sealed).computed(0));
};
