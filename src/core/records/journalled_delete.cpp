#include "core/records/journalled_delete.hpp"

#include "core/base/try.hpp"
#include "core/store/query.hpp"
#include "core/replica/journal.hpp"

namespace wenlo {

Status delete_journalled(sqlite::Connection& conn, const JournalledDelete& what, std::string_view id) {
  auto workspace_id =
      TRY(require_row(query_first(conn, what.workspace_sql, text_column, id), not_found_error(what.missing, id)));
  // Rows the schema deletes with this one get no entry of their own; the
  // entry goes first, while they can still be found for their tombstones.
  TRY(record_delete_op(conn, workspace_id, what.entity, id));
  auto deleted = TRY(execute(conn, what.delete_sql, id));
  if (deleted == 0) return fail(not_found_error(what.missing, id));
  return {};
}

}  // namespace wenlo
