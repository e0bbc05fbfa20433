// Comments on tasks: adding tells the followers and makes the author one;
// deleting leaves a tombstone so that replies keep their parent.
#include "core/records/comments.hpp"

#include "core/base/clock.hpp"
#include "core/base/try.hpp"
#include "core/json/value_tree.hpp"
#include "core/model/comment_excerpt.hpp"
#include "core/model/issue.hpp"
#include "core/model/issue_fields.hpp"
#include "core/records/activities.hpp"
#include "core/records/issue_queries.hpp"
#include "core/store/query.hpp"
#include "core/store/record_rows.hpp"
#include "core/store/row_mappers.hpp"
#include "core/replica/row_journal.hpp"
#include "core/util/random.hpp"
#include "core/util/unicode.hpp"

namespace wenlo {

namespace {

// Both the insert and the tombstone are journalled under this one entity name, so they have to
// keep sharing it.
constexpr std::string_view kCommentEntity = "comments";

// The body emptied and the deletion time set, against both as null.
Status journal_tombstone(sqlite::Connection& conn, std::string_view workspace_id, std::string_view id,
                         const Timestamp& deleted_at) {
  // The stored text is never read here. The earlier side is a fixed pair of nulls, so the journal
  // call is handed no copy of the deleted words.
  json::Value before = json::Value::object();
  before["body"] = nullptr;
  before["deletedAt"] = nullptr;
  json::Value after = json::Value::object();
  after["body"] = "";
  after["deletedAt"] = json::to_value(deleted_at);
  return journal_update(conn, workspace_id, kCommentEntity, id, before, after);
}

}  // namespace

// Everything that can be settled without the database is done first. The parent check, the row,
// the notifications, the author's follow and the journal entry then share one transaction, so a
// failure in a later step takes the comment back with it.
Result<Comment> add_comment(const Store& store, std::string_view issue_id, std::string_view author_id,
                            std::string_view body, std::optional<std::string_view> parent_id) {
  // Trimming serves this test only: a body of blanks is refused, while "  hi " is stored with its
  // spaces.
  if (trim_white_space(body).empty()) return fail(invalid_error("Write something first."));
  Comment c;
  c.id = new_uuid_v4();
  c.issue_id = issue_id;
  c.author_id = author_id;
  c.body = body;
  if (parent_id) c.parent_id = std::string(*parent_id);
  c.created_at = store.now();
  // Copied rather than read from the clock again, so a new comment starts with two equal times.
  c.updated_at = c.created_at;
  c.via = store.via();

  return in_transaction(store, [&](sqlite::Connection& conn) -> Result<Comment> {
    // A reply's parent must exist and sit on the same task. The query does not look at deleted_at,
    // so a tombstone can still be answered.
    if (parent_id) {
      auto parent_issue =
          TRY(require_row(query_first(conn, "SELECT issue_id FROM comments WHERE id = ?1", text_column, *parent_id),
                          not_found_error("comment", *parent_id)));
      if (parent_issue != issue_id) return fail(invalid_error("That comment is on a different task."));
    }
    TRY(insert_row(conn, c));
    auto workspace = TRY(require_issue_workspace(conn, issue_id));
    // Read before the author follows: a first comment does not notify its author.
    auto followers = TRY(issue_subscribers(conn, issue_id));
    TRY(record_notifications(conn, store, workspace, issue_id, author_id, followers,
                             update::Commented{comment_excerpt(body)}));
    // Has to stay after the followers were read, or the author would be in the list for this very
    // comment.
    TRY(subscribe_to_issue(conn, store, issue_id, author_id));
    TRY(journal_insert(conn, workspace, kCommentEntity, c.id, json::to_value(c)));
    return c;
  });
}

Result<std::vector<Comment>> load_issue_comments(const Store& store, std::string_view issue_id) {
  // The id settles the order of comments made at the same instant, so repeated loads agree.
  return load_all(store, "SELECT * FROM comments WHERE issue_id = ?1 ORDER BY created_at, id", row_to_comment,
                  issue_id);
}

Status delete_comment(const Store& store, std::string_view id) {
  return in_transaction(store, [&](sqlite::Connection& conn) -> Status {
    auto workspace = TRY(
        query_first(conn, "SELECT i.workspace_id FROM comments c JOIN issues i ON i.id = c.issue_id WHERE c.id = ?1",
                    text_column, id));
    Timestamp now = store.now();
    // The deleted_at test makes a second delete change no row, so the first deletion time stands
    // and the caller gets NotFound.
    auto changed = TRY(
        execute(conn, "UPDATE comments SET deleted_at = ?2, body = '' WHERE id = ?1 AND deleted_at IS NULL", id, now));
    if (changed == 0 || !workspace) return fail(not_found_error("comment", id));
    // Given the same `now` as the row, so the table and the journal hold one deletion time.
    return journal_tombstone(conn, *workspace, id, now);
  });
}

}  // namespace wenlo
