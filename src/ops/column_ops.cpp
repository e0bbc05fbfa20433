/*
 * Turns column requests into store calls, parsing the kind word first so that a bad one returns
 * before anything is written. Other fields are handed on as given, except that a new column
 * without an icon gets an empty one.
 */
#include "ops/column_ops.hpp"

#include "core/base/try.hpp"
#include "core/model/enums.hpp"
#include "core/records/columns.hpp"
#include "ops/optional_text.hpp"

namespace wenlo {

namespace {

// The parser's own sentence names the word; the board says it plainly.
Result<StateKind> parse_column_kind(std::string_view word) {
  auto kind = parse_state_kind(word);
  if (!kind) return fail(invalid_error("That is not a kind of column."));
  return *kind;
}

}  // namespace

Result<WorkflowState> add_column(OpsContext& ctx, const NewColumn& column) {
  NewBoardColumn input;
  input.kind = TRY(parse_column_kind(column.kind));
  input.team_id = column.team_id;
  input.name = column.name;
  input.color = column.color;
  input.icon = column.icon.value_or("");
  input.after = column.after;
  return create_column(ctx.store, input);
}

Result<WorkflowState> edit_column(OpsContext& ctx, const ColumnPatch& patch) {
  // Stays empty when the patch names no kind, which keeps "not given" apart from a word that fails
  // to parse.
  std::optional<StateKind> kind;
  if (patch.kind) kind = TRY(parse_column_kind(*patch.kind));
  return update_column(ctx.store, patch.id, view_of(patch.name), view_of(patch.color), view_of(patch.icon), kind);
}

}  // namespace wenlo
