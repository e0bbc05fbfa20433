/*
 * Brings the parts of a row that need more than a column write in line with a pulled value. Tags,
 * projects and links take two steps: a resolve function checks each named row through row_presence
 * and gives a sorted list or nullopt to wait, then a write function compares that list with the
 * stored one and touches the tables only when they differ. Both sides must be sorted the same way
 * for this to work. Descriptions are not replaced but merged from their updates, with the encoded
 * document and the plain text stored together.
 */
#include "core/replica/remote_sets.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <set>

#include "core/base/try.hpp"
#include "core/json/value_tree.hpp"
#include "core/model/enums.hpp"
#include "core/store/query.hpp"

namespace wenlo {

namespace {

Result<std::vector<std::string>> read_owned_ids(sqlite::Connection& conn, std::string_view sql,
                                                std::string_view owner) {
  auto ids = TRY(query_all(conn, sql, text_column, owner));
  // Sorted here by string comparison, the order resolve_id_set also gives, so write_id_set can
  // compare the two lists directly.
  std::ranges::sort(ids);
  return ids;
}

bool known_link_kind(std::string_view kind) { return kind == "blocks" || kind == "relates" || kind == "duplicates"; }

Result<LinkPair> row_to_link_pair(const sqlite::Row& r) { return LinkPair{TRY(r.text(0)), TRY(r.text(1))}; }

}  // namespace

const IdSet kLabelSet = {"labelIds", "labels", "SELECT label_id FROM issue_labels WHERE issue_id = ?1",
                         "DELETE FROM issue_labels WHERE issue_id = ?1",
                         "INSERT OR IGNORE INTO issue_labels (issue_id, label_id) VALUES (?1, ?2)"};
const IdSet kProjectSet = {"projects", "projects",
                           "SELECT project_id FROM initiative_projects WHERE initiative_id = ?1",
                           "DELETE FROM initiative_projects WHERE initiative_id = ?1",
                           "INSERT OR IGNORE INTO initiative_projects (initiative_id, project_id) VALUES (?1, ?2)"};

// The table is asked first, so a row that exists counts as Here even if a tombstone is stored for
// it. The table name also serves as the entity name in sync_tombstones.
Result<RowPresence> row_presence(sqlite::Connection& conn, std::string_view table, std::string_view id) {
  // Table names come from the replication table only.
  auto here = TRY(query_first(conn, "SELECT 1 FROM " + std::string(table) + " WHERE id = ?1", integer_column, id));
  if (here) return RowPresence::Here;
  auto gone = TRY(query_first(conn, "SELECT 1 FROM sync_tombstones WHERE entity = ?1 AND entity_id = ?2",
                              integer_column, table, id));
  // Neither row nor tombstone: the row may still arrive, so the caller waits instead of dropping
  // the reference.
  return gone ? RowPresence::Deleted : RowPresence::NotYet;
}

Result<std::optional<std::vector<std::string>>> resolve_id_set(sqlite::Connection& conn, const IdSet& set,
                                                               const json::Value& value) {
  // The set sorts and removes repeats: ["b","a","b"] with both rows here becomes a, b. A value
  // that is no array leaves it empty, which clears the owner's links when written.
  std::set<std::string> wanted;
  if (value.is_array()) {
    for (const auto& element : value) {
      if (!element.is_string()) continue;
      const auto& id = element.get_ref<const std::string&>();
      switch (TRY(row_presence(conn, set.target_table, id))) {
        case RowPresence::Here: wanted.insert(id); break;
        case RowPresence::Deleted: break;
        // One missing row holds back the whole set, because the set is written whole and a partial
        // one would pass for the full value.
        case RowPresence::NotYet: return std::nullopt;
      }
    }
  }
  return std::vector<std::string>(wanted.begin(), wanted.end());
}

// `ids` must be sorted and free of repeats, as resolve_id_set returns them; otherwise an equal set
// would look different and be rewritten.
Result<bool> write_id_set(sqlite::Connection& conn, const IdSet& set, std::string_view owner_id,
                          const std::vector<std::string>& ids) {
  if (TRY(read_owned_ids(conn, set.read_sql, owner_id)) == ids) return false;
  TRY(run_sql(conn, set.clear_sql, owner_id));
  for (const std::string& id : ids) TRY(run_sql(conn, set.insert_sql, owner_id, id));
  return true;
}

Result<std::optional<std::vector<LinkPair>>> resolve_links(sqlite::Connection& conn, std::string_view task_id,
                                                           const json::Value& value) {
  // Pairs order by target, then kind, so one task can be linked to the same other task under two
  // kinds.
  std::set<LinkPair> wanted;
  if (value.is_array()) {
    for (const auto& element : value) {
      if (!element.is_object()) continue;
      auto to = element.find("to");
      auto kind = element.find("kind");
      if (to == element.end() || kind == element.end() || !to->is_string() || !kind->is_string()) continue;
      const auto& other = to->get_ref<const std::string&>();
      // Checked before the presence of the target, so a link to itself or of an unknown kind never
      // makes the task wait.
      if (other == task_id || !known_link_kind(kind->get_ref<const std::string&>())) continue;
      switch (TRY(row_presence(conn, "issues", other))) {
        case RowPresence::Here: wanted.insert(LinkPair{other, kind->get<std::string>()}); break;
        case RowPresence::Deleted: break;
        case RowPresence::NotYet: return std::nullopt;
      }
    }
  }
  return std::vector<LinkPair>(wanted.begin(), wanted.end());
}

// Writes only the differences, so links that stay keep their created_at. With b/blocks and
// c/relates stored and b/blocks and d/relates wanted, c is deleted, d is inserted and b is not
// touched. `wanted` must be sorted, as binary_search relies on it.
Result<bool> write_links(sqlite::Connection& conn, std::string_view task_id, const std::vector<LinkPair>& wanted,
                         const Timestamp& now) {
  auto current = TRY(query_all(conn, "SELECT to_issue_id, kind FROM issue_relations WHERE from_issue_id = ?1",
                               row_to_link_pair, task_id));
  // Needed by both the comparison and the binary search, as the query sets no order.
  std::ranges::sort(current);
  if (current == wanted) return false;
  for (const LinkPair& link : current)
    if (!std::ranges::binary_search(wanted, link))
      TRY(run_sql(conn, "DELETE FROM issue_relations WHERE from_issue_id = ?1 AND to_issue_id = ?2 AND kind = ?3",
                  task_id, link.to, link.kind));
  for (const LinkPair& link : wanted)
    if (!std::ranges::binary_search(current, link))
      TRY(run_sql(conn,
                  "INSERT OR IGNORE INTO issue_relations (from_issue_id, to_issue_id, kind, created_at) "
                  "VALUES (?1, ?2, ?3, ?4)",
                  task_id, link.to, link.kind, now));
  return true;
}

namespace {

// A task's description and its text document, nullopt when it has none.
struct StoredDescription {
  std::string text;
  std::optional<sqlite::Bytes> state;
};

Result<StoredDescription> read_stored_description(const sqlite::Row& r) {
  StoredDescription stored{TRY(r.text(0)), std::nullopt};
  // The null flag is read before the blob, so a missing document stays distinct from an empty one.
  if (!TRY(r.flag(1))) stored.state = TRY(r.blob(2));
  return stored;
}

}  // namespace

Result<bool> merge_description_updates(sqlite::Connection& conn, std::string_view task_id,
                                       std::span<const TextBytes> updates, const Timestamp& now) {
  auto stored = TRY(query_first(conn, "SELECT description, description_state IS NULL, description_state FROM issues "
                                      "WHERE id = ?1", read_stored_description, task_id));
  // The task is not here, so there is nothing to merge into and nothing changed.
  if (!stored) return false;
  const auto& [text, state] = *stored;
  // A task nobody edited since documents came starts from its plain text.
  auto merged = TRY(merge_text_updates(state ? std::span<const std::uint8_t>(*state) : std::span<const std::uint8_t>(),
                                       state ? std::string_view() : std::string_view(text), updates));
  // Text held back for an edit not here yet lives only in the encoded state:
  // whenever that moved, it is stored, even when nothing readable changed.
  const bool state_moved = !state || *state != merged.state;
  // A task without a stored document always goes on, so its first state is saved even if the text
  // stays the same.
  if (!merged.changed && !state_moved) return false;
  // updated_at is left alone and the answer is false, so a change nobody can see does not count as
  // an edit.
  if (merged.text == text) {
    // The document moved without changing what anyone reads.
    TRY(run_sql(conn, "UPDATE issues SET description_state = ?2 WHERE id = ?1", task_id, merged.state));
    return false;
  }
  TRY(run_sql(conn, "UPDATE issues SET description = ?2, description_state = ?3, updated_at = ?4 WHERE id = ?1",
              task_id, merged.text, merged.state, now));
  return true;
}

}  // namespace wenlo
