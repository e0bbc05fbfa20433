// Board columns: adding, editing, reordering and removing them. The store
// checks names and places; this layer reads the kind word.
#pragma once

#include <optional>
#include <string_view>

#include "core/base/core_error.hpp"
#include "core/messages/args.hpp"
#include "core/model/workspace.hpp"
#include "ops/ops_context.hpp"

namespace wenlo {

Result<WorkflowState> add_column(OpsContext& ctx, const NewColumn& column);
// Only the fields given change; a bad kind writes nothing at all.
Result<WorkflowState> edit_column(OpsContext& ctx, const ColumnPatch& patch);

}  // namespace wenlo
