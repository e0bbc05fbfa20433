// Files attached to a task or a project, kept in the database as their
// Base64 text so that they travel with the workspace. Adding and deleting are
// journalled under "attachments"; the journalled insert carries the data.
#include <algorithm>
#include <iterator>

#include "core/base/clock.hpp"
#include "core/base/try.hpp"
#include "core/json/value_tree.hpp"
#include "core/model/issue.hpp"
#include "core/model/issue_fields.hpp"
#include "core/store/sync_values.hpp"
#include "core/store/journalled_delete.hpp"
#include "core/store/query.hpp"
#include "core/store/record_rows.hpp"
#include "core/store/row_mappers.hpp"
#include "core/store/stored_time.hpp"
#include "core/sync/journal.hpp"
#include "core/util/base64.hpp"
#include "core/util/random.hpp"
#include "core/util/unicode.hpp"
#include "core/util/utf8.hpp"

namespace wenlo {

namespace {

// Base64 turns 3 bytes into 4 characters: 3,145,728 / 3 * 4 = 4,194,304, with no padding. Change
// the two limits together.
constexpr std::size_t kMaxDataChars = 4'194'304;  // the Base64 text of kMaxBytes
constexpr std::size_t kMaxBytes = 3'145'728;
// Counted in code points, not bytes, so an accented letter stored as one code point counts once.
constexpr std::size_t kMaxNameChars = 255;
// Other types are stored as application/octet-stream, not refused.
constexpr std::string_view kKeptTypes[] = {"image/png", "image/jpeg", "image/gif", "image/webp"};

constexpr JournalledDelete kAttachmentDelete{"attachments", "file", "SELECT workspace_id FROM attachments WHERE id=?1",
                                             "DELETE FROM attachments WHERE id=?1"};

// What an attachment can hang on: its table's workspace read, and its list.
struct AttachmentOwner {
  std::string_view kind;
  bool is_task;
  std::string_view workspace_sql;
  std::string_view list_sql;
};

// Both lists leave out the data column, so listing files does not load their contents. The id in
// the ordering settles ties between equal created_at values. Each query takes the owner's id as
// ?1.
constexpr AttachmentOwner kOwners[] = {
    {"task", true, "SELECT workspace_id FROM issues WHERE id = ?1",
     "SELECT id, workspace_id, project_id, issue_id, name, mime, size, created_at FROM attachments "
     "WHERE issue_id = ?1 ORDER BY created_at, id"},
    {"project", false, "SELECT workspace_id FROM projects WHERE id = ?1",
     "SELECT id, workspace_id, project_id, issue_id, name, mime, size, created_at FROM attachments "
     "WHERE project_id = ?1 ORDER BY created_at, id"},
};

// The pointer answered refers to the static table, so callers may keep it without owning it.
Result<const AttachmentOwner*> attachment_owner_table(std::string_view kind) {
  auto it =
      std::find_if(std::begin(kOwners), std::end(kOwners), [&](const AttachmentOwner& o) { return o.kind == kind; });
  if (it == std::end(kOwners)) return fail(invalid_error("Choose a project or task for this file."));
  return &*it;
}

// Covers the C0 controls, DELETE and the C1 controls: a line feed (0x0a) and 0x85 match, a space
// (0x20) does not.
bool is_control(char32_t c) { return c <= 0x1f || (c >= 0x7f && c <= 0x9f); }

// The last segment of a path, trimmed; empty when it breaks the name rule.
std::string attachment_name(std::string_view given) {
  // Both separators count on every platform: "C:\docs\plan.pdf" gives "plan.pdf", and "docs/"
  // gives an empty name, which callers take as invalid.
  std::size_t slash = given.find_last_of("/\\");
  std::string_view name = trim_white_space(slash == std::string_view::npos ? given : given.substr(slash + 1));
  if (name.empty() || code_point_count(name) > kMaxNameChars) return {};
  for (std::size_t pos = 0; pos < name.size();)
    if (is_control(next_code_point(name, pos))) return {};
  return std::string(name);
}

// The match is exact, so "image/PNG" also becomes application/octet-stream.
std::string attachment_type(std::string_view mime) {
  bool kept = std::find(std::begin(kKeptTypes), std::end(kKeptTypes), mime) != std::end(kKeptTypes);
  return kept ? std::string(mime) : "application/octet-stream";
}

// The decoded size, with the checks in the order the messages take: the
// text's length comes first, so a huge text is never decoded.
Result<std::size_t> checked_size(std::string_view data) {
  if (data.size() > kMaxDataChars) return fail(invalid_error("Files can be up to 3 MB each."));
  auto bytes = base64_decode(data);
  if (!bytes) return fail(invalid_error("This file could not be read."));
  if (bytes->empty() || bytes->size() > kMaxBytes) return fail(invalid_error("Choose a non-empty file up to 3 MB."));
  return bytes->size();
}

}  // namespace

// Holds a finished record to the rules add_attachment applies, but refuses where that would
// adjust: name and type must come through their rules unchanged. "docs/a.png" is a problem because
// it would be cut to "a.png", while application/octet-stream maps to itself and passes. The stated
// size must equal the decoded byte count, not the length of the text. nullopt means no problem was
// found.
std::optional<std::string> attachment_problem(std::string_view name, std::string_view mime, std::int64_t size,
                                              std::string_view data) {
  if (attachment_name(name) != name) return "the file's name breaks the naming rule";
  if (attachment_type(mime) != mime) return "the file's type is not one kept here";
  auto decoded = checked_size(data);
  if (!decoded) return decoded.error().display();
  if (static_cast<std::int64_t>(*decoded) != size) return "the file's size does not match its data";
  return std::nullopt;
}

// The owner kind, data and name are checked before the transaction starts, so refused input never
// takes the write path. The size is worked out from the data and not taken from the caller.
Result<Attachment> Store::add_attachment(std::string_view owner_kind, std::string_view owner_id, std::string_view name,
                                         std::string_view mime, std::string_view data) const {
  const AttachmentOwner* owner = TRY(attachment_owner_table(owner_kind));
  const std::size_t size = TRY(checked_size(data));
  Attachment a;
  a.name = attachment_name(name);
  if (a.name.empty()) return fail(invalid_error("Choose a file with a valid name (up to 255 characters)."));
  a.mime = attachment_type(mime);
  a.size = size;
  a.id = new_uuid_v4();
  (owner->is_task ? a.issue_id : a.project_id) = std::string(owner_id);

  return in_transaction(*this, [&](sqlite::Connection& conn) -> Result<Attachment> {
    // Read inside the transaction, so the owner is known to exist as the row is written; an
    // unknown id ends here with nothing inserted.
    a.workspace_id = TRY(require_row(query_first(conn, owner->workspace_sql, text_column, owner_id),
                                     not_found_error("project or task", owner_id)));
    a.created_at = rfc3339_stored_text(now());
    TRY(insert_row_with(conn, a, {"data"}, data));
    // The data is passed beside the record for the insert and has to be added to the journalled
    // value as well. Row and journal entry are written in the same transaction so that neither is
    // kept without the other.
    json::Value journalled = json::to_value(a);
    journalled["data"] = std::string(data);
    TRY(record_attachment_insert_op(conn, a.workspace_id, a.id, journalled));
    return a;
  });
}

// An unknown kind is an error, but an unknown id is not: its query matches no rows and answers an
// empty list.
Result<std::vector<Attachment>> Store::load_attachments(std::string_view owner_kind, std::string_view owner_id) const {
  const AttachmentOwner* owner = TRY(attachment_owner_table(owner_kind));
  return with_connection(
      *this, [&](sqlite::Connection& conn) { return query_all(conn, owner->list_sql, row_to_attachment, owner_id); });
}

// Answers the Base64 text as stored, without decoding it; an unknown id is a not-found error.
Result<std::string> Store::load_attachment_data(std::string_view id) const {
  return with_connection(*this, [&](sqlite::Connection& conn) {
    return require_row(query_first(conn, "SELECT data FROM attachments WHERE id=?1", text_column, id),
                       not_found_error("file", id));
  });
}

// The transaction spans the whole journalled delete, so the row's removal and its journal entry
// belong to one unit.
Status Store::delete_attachment(std::string_view id) const {
  return in_transaction(*this,
                        [&](sqlite::Connection& conn) { return delete_journalled(conn, kAttachmentDelete, id); });
}

}  // namespace wenlo
