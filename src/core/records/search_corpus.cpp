// The search corpus is read under one lock, so its four lists show one state
// of the database; the team history is read step by step.
#include "core/records/search_corpus.hpp"

#include "core/base/try.hpp"
#include "core/model/workspace.hpp"
#include "core/store/query.hpp"
#include "core/store/row_mappers.hpp"
#include "core/store/store.hpp"
#include "core/util/unicode.hpp"

namespace wenlo {

namespace {

// Each mapper reads the columns of its query by position, into views of the
// row; `made` holds a text the row does not have as it stands.

// id, team key, number, title, description, updated_at.
Result<SearchDocumentView> row_to_issue_search_doc(const sqlite::Row& row, std::string& made) {
  SearchDocumentView d{.kind = SearchKind::Issue};
  d.id = TRY(row.text_view(0));
  const std::string_view key = TRY(row.text_view(1));
  const std::int64_t number = TRY(row.integer(2));
  made.clear();
  if (is_ascii(key)) {
    for (char c : key) made += c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
  } else {
    made += to_upper(key);
  }
  made += '-';
  made += std::to_string(number);
  made += ' ';
  made += TRY(row.text_view(3));
  d.title = made;
  d.body = TRY(row.text_view(4));
  d.time = TRY(read_timestamp_column(row, 5)).unix_millis();
  return d;
}

// id, name, description, created_at.
Result<SearchDocumentView> row_to_project_search_doc(const sqlite::Row& row, std::string&) {
  SearchDocumentView d{.kind = SearchKind::Project};
  d.id = TRY(row.text_view(0));
  d.title = TRY(row.text_view(1));
  d.body = TRY(row.text_view(2));
  d.time = TRY(read_timestamp_column(row, 3)).unix_millis();
  return d;
}

// id, author's display name (NULL without a user row), body, issue_id, created_at.
Result<SearchDocumentView> row_to_comment_search_doc(const sqlite::Row& row, std::string&) {
  SearchDocumentView d{.kind = SearchKind::Comment};
  d.id = TRY(row.text_view(0));
  d.title = TRY(row.optional_text_view(1)).value_or("Someone");
  d.body = TRY(row.text_view(2));
  d.parent_id = TRY(row.text_view(3));
  d.time = TRY(read_timestamp_column(row, 4)).unix_millis();
  return d;
}

// id, title, content, issue_id, updated_at.
Result<SearchDocumentView> row_to_sticky_search_doc(const sqlite::Row& row, std::string&) {
  SearchDocumentView d{.kind = SearchKind::Sticky};
  d.id = TRY(row.text_view(0));
  d.title = TRY(row.text_view(1));
  if (trim_white_space(d.title).empty()) d.title = "Sticky";
  d.body = TRY(row.text_view(2));
  d.parent_id = TRY(row.optional_text_view(3));
  d.time = TRY(read_timestamp_column(row, 4)).unix_millis();
  return d;
}

using SearchRowMapper = Result<SearchDocumentView> (*)(const sqlite::Row&, std::string&);

struct CorpusQuery {
  SearchKind kind;
  const char* sql;
  const char* by_id;  // appended to `sql` to read one item, its id bound as ?2
  SearchRowMapper map;
};

// In the order the corpus answers them; no order within a kind is asked for.
constexpr CorpusQuery kCorpusQueries[] = {
    {SearchKind::Issue,
     "SELECT i.id, t.key, i.number, i.title, i.description, i.updated_at FROM issues i "
     "JOIN teams t ON t.id = i.team_id WHERE i.workspace_id = ?1",
     " AND i.id = ?2", row_to_issue_search_doc},
    {SearchKind::Project, "SELECT id, name, description, created_at FROM projects WHERE workspace_id = ?1",
     " AND id = ?2", row_to_project_search_doc},
    {SearchKind::Comment,
     "SELECT c.id, u.display_name, c.body, c.issue_id, c.created_at FROM comments c "
     "JOIN issues i ON i.id = c.issue_id LEFT JOIN users u ON u.id = c.author_id "
     "WHERE i.workspace_id = ?1 AND c.deleted_at IS NULL",
     " AND c.id = ?2", row_to_comment_search_doc},
    {SearchKind::Sticky,
     "SELECT id, title, content, issue_id, updated_at FROM stickies WHERE workspace_id = ?1 AND dismissed = 0",
     " AND id = ?2", row_to_sticky_search_doc},
};
constexpr const char* kCommentsOfTask = " AND c.issue_id = ?2";

// Hands every row of one query to `visit`.
template <class... A>
Status scan_corpus(sqlite::Connection& conn, const std::string& sql, SearchRowMapper map,
                   const std::function<void(const SearchDocumentView&)>& visit, std::string& made, const A&... args) {
  auto st = TRY(prepare_bound(conn, sql, args...));
  for (;;) {
    auto row = TRY(st.next());
    if (!row) return {};
    visit(TRY(map(*row, made)));
  }
}

// The connection's own writes to searched rows, noted by temporary triggers
// (never stored in the file): one row per item, "*" when the change touches
// items the note cannot name.
struct WatchedTable {
  const char* table;
  const char* letter;
};
constexpr WatchedTable kItemTables[] = {{"issues", "i"}, {"projects", "p"}, {"comments", "c"}, {"stickies", "s"}};
// A team's key is in its tasks' titles, a person's name in their comments'.
constexpr WatchedTable kEverythingChanges[] = {{"teams", "UPDATE OF key"}, {"users", "UPDATE OF display_name"}};

std::string search_watch_sql() {
  std::string sql = "CREATE TEMP TABLE IF NOT EXISTS search_changes (kind TEXT NOT NULL, id TEXT NOT NULL);";
  const auto trigger = [&sql](const std::string& name, const std::string& event, const char* table,
                              const std::string& rows, const char* when = "") {
    sql += "CREATE TEMP TRIGGER IF NOT EXISTS search_" + name + " AFTER " + event + " ON main." + table + when +
           " BEGIN INSERT INTO search_changes VALUES " + rows + "; END;";
  };
  for (const auto& [table, letter] : kItemTables) {
    const std::string l = letter;
    trigger(l + "_in", "INSERT", table, "('" + l + "', new.id)");
    trigger(l + "_up", "UPDATE", table, "('" + l + "', old.id), ('" + l + "', new.id)");
    trigger(l + "_out", "DELETE", table, "('" + l + "', old.id)");
  }
  for (const auto& [table, update] : kEverythingChanges) {
    for (const std::string event : {"INSERT", "DELETE", update}) {
      trigger(std::string(table) + "_" + event.substr(0, 3), event, table, "('*', '')");
    }
  }
  // A task moved to another workspace takes its comments along.
  trigger("i_moved", "UPDATE OF workspace_id", "issues", "('*', '')",
          " WHEN old.workspace_id IS NOT new.workspace_id");
  return sql + "DELETE FROM search_changes;";
}

// Past this many changed items, reading everything again is as quick.
constexpr std::int64_t kMostSearchChanges = 2000;

std::optional<SearchKind> search_kind_of(std::string_view letter) {
  for (const auto& [l, kind] : {std::pair{"i", SearchKind::Issue}, std::pair{"p", SearchKind::Project},
                                std::pair{"c", SearchKind::Comment}, std::pair{"s", SearchKind::Sticky}}) {
    if (letter == l) return kind;
  }
  return std::nullopt;
}

const CorpusQuery& corpus_query(SearchKind kind) {
  for (const CorpusQuery& q : kCorpusQueries) {
    if (q.kind == kind) return q;
  }
  return kCorpusQueries[0];
}

}  // namespace

Status scan_search_corpus(const Store& store, std::string_view workspace_id,
                          const std::function<void(const SearchDocumentView&)>& visit) {
  return with_connection(store, [&](sqlite::Connection& conn) -> Status {
    std::string made;
    for (const CorpusQuery& q : kCorpusQueries) TRY(scan_corpus(conn, q.sql, q.map, visit, made, workspace_id));
    return {};
  });
}

Status watch_search_changes(const Store& store) {
  return with_connection(store, [](sqlite::Connection& conn) { return conn.execute_batch(search_watch_sql()); });
}

Result<std::optional<std::vector<SearchItemRef>>> take_search_changes(const Store& store) {
  return with_connection(store, [](sqlite::Connection& conn) -> Result<std::optional<std::vector<SearchItemRef>>> {
    std::optional<std::vector<SearchItemRef>> changed;
    const auto count = TRY(conn.query_integer("SELECT count(DISTINCT kind || id) FROM search_changes"));
    if (count <= kMostSearchChanges) {
      auto st = TRY(conn.prepare_cached("SELECT DISTINCT kind, id FROM search_changes"));
      changed.emplace();
      for (;;) {
        auto row = TRY(st.next());
        if (!row) break;
        const auto kind = search_kind_of(TRY(row->text_view(0)));
        if (!kind) {
          changed.reset();
          break;
        }
        changed->push_back({*kind, TRY(row->text(1))});
      }
    }
    TRY(conn.execute_batch("DELETE FROM search_changes"));
    return changed;
  });
}

Status scan_search_items(const Store& store, std::string_view workspace_id, const std::vector<SearchItemRef>& items,
                         const std::function<void(const SearchDocumentView&)>& visit) {
  return with_connection(store, [&](sqlite::Connection& conn) -> Status {
    std::string made;
    for (const SearchItemRef& item : items) {
      const CorpusQuery& q = corpus_query(item.kind);
      TRY(scan_corpus(conn, std::string(q.sql) + q.by_id, q.map, visit, made, workspace_id, item.id));
      if (item.kind != SearchKind::Issue) continue;
      const CorpusQuery& comments = corpus_query(SearchKind::Comment);
      TRY(scan_corpus(conn, std::string(comments.sql) + kCommentsOfTask, comments.map, visit, made, workspace_id,
                      item.id));
    }
    return {};
  });
}

Result<std::vector<SearchDocument>> load_search_corpus(const Store& store, std::string_view workspace_id) {
  std::vector<SearchDocument> docs;
  TRY(scan_search_corpus(store, workspace_id, [&docs](const SearchDocumentView& d) { docs.push_back(d.owned()); }));
  return docs;
}

}  // namespace wenlo
