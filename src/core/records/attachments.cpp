// Files attached to a task or a project, kept in the database as their
// Base64 text so that they travel with the workspace. Adding and deleting are
// journalled under "attachments"; the journalled insert carries the data.
#include "core/records/attachments.hpp"

#include <algorithm>
#include <iterator>

#include "core/base/clock.hpp"
#include "core/base/try.hpp"
#include "core/json/value_tree.hpp"
#include "core/model/issue.hpp"
#include "core/model/issue_fields.hpp"
#include "core/replica/attachment_rules.hpp"
#include "core/records/journalled_delete.hpp"
#include "core/store/query.hpp"
#include "core/store/record_rows.hpp"
#include "core/store/row_mappers.hpp"
#include "core/store/stored_time.hpp"
#include "core/replica/journal.hpp"
#include "core/util/base64.hpp"
#include "core/util/random.hpp"
#include "core/util/unicode.hpp"
#include "core/util/utf8.hpp"

namespace wenlo {

namespace {

// Both statements take the attachment's id as ?1. The workspace is stored on the row itself, so it
// can be read only while the row still exists.
constexpr JournalledDelete kAttachmentDelete{"attachments", "file", "SELECT workspace_id FROM attachments WHERE id=?1",
                                             "DELETE FROM attachments WHERE id=?1"};

// What an attachment can hang on: its table's workspace read, and its list.
struct AttachmentOwner {
  std::string_view kind;
  // Decides which id add_attachment fills: issue_id when true, project_id when false. The other
  // keeps its initial value.
  bool is_task;
  // Doubles as the existence check: no row means there is no such owner.
  std::string_view workspace_sql;
  std::string_view list_sql;
};

// Both lists select the same columns in the same order because they share row_to_attachment, and
// they leave out `data` so that listing does not load the file contents.
constexpr AttachmentOwner kOwners[] = {
    {"task", true, "SELECT workspace_id FROM issues WHERE id = ?1",
     "SELECT id, workspace_id, project_id, issue_id, name, mime, size, created_at FROM attachments "
     "WHERE issue_id = ?1 ORDER BY created_at, id"},
    {"project", false, "SELECT workspace_id FROM projects WHERE id = ?1",
     "SELECT id, workspace_id, project_id, issue_id, name, mime, size, created_at FROM attachments "
     "WHERE project_id = ?1 ORDER BY created_at, id"},
};

// The pointer refers to the static table and so never dangles. An unknown kind is an error, not a
// null pointer, which is why callers dereference the result without a test.
Result<const AttachmentOwner*> attachment_owner_table(std::string_view kind) {
  auto it =
      std::find_if(std::begin(kOwners), std::end(kOwners), [&](const AttachmentOwner& o) { return o.kind == kind; });
  if (it == std::end(kOwners)) return fail(invalid_error("Choose a project or task for this file."));
  return &*it;
}

}  // namespace

Result<Attachment> add_attachment(const Store& store, std::string_view owner_kind, std::string_view owner_id,
                                  std::string_view name, std::string_view mime, std::string_view data) {
  // The owner kind, data and name are checked before the transaction opens, so bad input fails
  // without touching the database.
  const AttachmentOwner* owner = TRY(attachment_owner_table(owner_kind));
  const std::size_t size = TRY(checked_size(data));
  Attachment a;
  a.name = attachment_name(name);
  if (a.name.empty()) return fail(invalid_error("Choose a file with a valid name (up to 255 characters)."));
  a.mime = attachment_type(mime);
  a.size = size;
  a.id = new_uuid_v4();
  (owner->is_task ? a.issue_id : a.project_id) = std::string(owner_id);

  return in_transaction(store, [&](sqlite::Connection& conn) -> Result<Attachment> {
    // The workspace comes from the owner's row, not from the caller, and is read in the same
    // transaction as the insert, so the owner cannot disappear between the two.
    a.workspace_id = TRY(require_row(query_first(conn, owner->workspace_sql, text_column, owner_id),
                                     not_found_error("project or task", owner_id)));
    a.created_at = rfc3339_stored_text(store.now());
    // The Base64 text is passed beside the record as an extra column, since the Attachment handed
    // back to the caller does not carry it.
    TRY(insert_row_with(conn, a, {"data"}, data));
    // The record's JSON gets the text added by hand for the same reason; without it the journalled
    // insert would describe a file with no contents.
    json::Value journalled = json::to_value(a);
    journalled["data"] = std::string(data);
    TRY(record_attachment_insert_op(conn, a.workspace_id, a.id, journalled));
    return a;
  });
}

Result<std::vector<Attachment>> load_attachments(const Store& store, std::string_view owner_kind,
                                                 std::string_view owner_id) {
  // Only the kind is checked here. An owner id that matches nothing gives an empty list, whereas
  // add_attachment reports it as not found.
  const AttachmentOwner* owner = TRY(attachment_owner_table(owner_kind));
  return with_connection(
      store, [&](sqlite::Connection& conn) { return query_all(conn, owner->list_sql, row_to_attachment, owner_id); });
}

Result<std::string> load_attachment_data(const Store& store, std::string_view id) {
  return with_connection(store, [&](sqlite::Connection& conn) {
    return require_row(query_first(conn, "SELECT data FROM attachments WHERE id=?1", text_column, id),
                       not_found_error("file", id));
  });
}

Status delete_attachment(const Store& store, std::string_view id) {
  return in_transaction(store,
                        [&](sqlite::Connection& conn) { return delete_journalled(conn, kAttachmentDelete, id); });
}

}  // namespace wenlo
