// Note files of the notes application attached to tasks. Only the path and a
// title are kept: the notes application owns the note, and a copy of its
// words would go stale at its first edit.
#include "core/records/note_attachments.hpp"

#include "core/base/clock.hpp"
#include "core/base/try.hpp"
#include "core/model/desk.hpp"
#include "core/notes/note_file.hpp"
#include "core/store/query.hpp"
#include "core/store/store.hpp"
#include "core/util/random.hpp"
#include "core/util/unicode.hpp"

namespace wenlo {

namespace {

// id, issue_id, path, title, attached_at.
Result<NoteAttachment> row_to_note_attachment(const sqlite::Row& row) {
  // Braced: read in order, the first failure answered.
  return NoteAttachment{TRY(row.text(0)), TRY(row.text(1)), TRY(row.text(2)), TRY(row.text(3)),
                        TRY(read_timestamp_column(row, 4))};
}

}  // namespace

Result<NoteAttachment> attach_note(const Store& store, std::string_view issue_id, std::string_view path,
                                   std::string_view title) {
  std::string trimmed(trim_white_space(path));
  if (trimmed.empty()) return fail(invalid_error("Which note?"));
  if (!is_note_file(trimmed)) return fail(invalid_error(kNotAPellamNote));
  std::string named(trim_white_space(title));
  NoteAttachment built{new_uuid_v4(), std::string(issue_id), trimmed,
                       named.empty() ? note_title_from_path(trimmed) : named, store.now()};
  TRY(with_connection(store, [&](sqlite::Connection& conn) {
    // Attaching again keeps the first row, its id and its time.
    return run_sql(conn,
                   "INSERT INTO note_attachments (id, issue_id, path, title, attached_at) VALUES (?1, ?2, ?3, ?4, ?5) "
                   "ON CONFLICT (issue_id, path) DO UPDATE SET title = excluded.title",
                   built.id, built.issue_id, built.path, built.title, built.attached_at);
  }));
  for (NoteAttachment& stored : TRY(load_note_attachments(store, issue_id)))
    if (stored.path == trimmed) return std::move(stored);
  return built;
}

Result<std::vector<NoteAttachment>> load_note_attachments(const Store& store, std::string_view issue_id) {
  return load_all(store,
                  "SELECT id, issue_id, path, title, attached_at FROM note_attachments WHERE issue_id = ?1 "
                  "ORDER BY attached_at, id",
                  row_to_note_attachment, issue_id);
}

Status detach_note(const Store& store, std::string_view id) {
  return with_connection(
      store, [&](sqlite::Connection& conn) { return run_sql(conn, "DELETE FROM note_attachments WHERE id = ?1", id); });
}

}  // namespace wenlo
