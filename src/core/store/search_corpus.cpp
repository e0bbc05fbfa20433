// The search corpus is read under one lock, so its four lists show one state
// of the database; the team history is read step by step.
#include "core/store/search_corpus.hpp"

#include "core/base/try.hpp"
#include "core/model/workspace.hpp"
#include "core/store/query.hpp"
#include "core/store/row_mappers.hpp"
#include "core/store/store.hpp"
#include "core/util/unicode.hpp"

namespace wenlo {

namespace {

// Each mapper reads the columns of its query by position.
// id, team key, number, title, description, updated_at.
Result<SearchDocument> row_to_issue_search_doc(const sqlite::Row& row) {
  SearchDocument d{.kind = SearchKind::Issue};
  d.id = TRY(row.text(0));
  std::string key = TRY(row.text(1));
  std::int64_t number = TRY(row.integer(2));
  d.title = to_upper(key) + "-" + std::to_string(number) + " " + TRY(row.text(3));
  d.body = TRY(row.text(4));
  d.time = TRY(row.timestamp(5)).unix_millis();
  return d;
}

// id, name, description, created_at.
Result<SearchDocument> row_to_project_search_doc(const sqlite::Row& row) {
  SearchDocument d{.kind = SearchKind::Project};
  d.id = TRY(row.text(0));
  d.title = TRY(row.text(1));
  d.body = TRY(row.text(2));
  d.time = TRY(row.timestamp(3)).unix_millis();
  return d;
}

// id, author's display name (NULL without a user row), body, issue_id, created_at.
Result<SearchDocument> row_to_comment_search_doc(const sqlite::Row& row) {
  SearchDocument d{.kind = SearchKind::Comment};
  d.id = TRY(row.text(0));
  d.title = TRY(row.optional_text(1)).value_or("Someone");
  d.body = TRY(row.text(2));
  d.parent_id = TRY(row.text(3));
  d.time = TRY(row.timestamp(4)).unix_millis();
  return d;
}

// id, title, content, issue_id, updated_at.
Result<SearchDocument> row_to_sticky_search_doc(const sqlite::Row& row) {
  SearchDocument d{.kind = SearchKind::Sticky};
  d.id = TRY(row.text(0));
  d.title = TRY(row.text(1));
  if (trim_white_space(d.title).empty()) d.title = "Sticky";
  d.body = TRY(row.text(2));
  d.parent_id = TRY(row.optional_text(3));
  d.time = TRY(row.timestamp(4)).unix_millis();
  return d;
}

using SearchRowMapper = Result<SearchDocument> (*)(const sqlite::Row&);

struct CorpusQuery {
  const char* sql;
  SearchRowMapper map;
};

// In the order the corpus answers them; no order within a kind is asked for.
constexpr CorpusQuery kCorpusQueries[] = {
    {"SELECT i.id, t.key, i.number, i.title, i.description, i.updated_at FROM issues i "
     "JOIN teams t ON t.id = i.team_id WHERE i.workspace_id = ?1",
     row_to_issue_search_doc},
    {"SELECT id, name, description, created_at FROM projects WHERE workspace_id = ?1", row_to_project_search_doc},
    {"SELECT c.id, u.display_name, c.body, c.issue_id, c.created_at FROM comments c "
     "JOIN issues i ON i.id = c.issue_id LEFT JOIN users u ON u.id = c.author_id "
     "WHERE i.workspace_id = ?1 AND c.deleted_at IS NULL",
     row_to_comment_search_doc},
    {"SELECT id, title, content, issue_id, updated_at FROM stickies WHERE workspace_id = ?1 AND dismissed = 0",
     row_to_sticky_search_doc},
};

// Appends every row of one query to `out`.
Status read_corpus(sqlite::Connection& conn, const CorpusQuery& q, std::string_view workspace_id,
                   std::vector<SearchDocument>& out) {
  auto st = TRY(prepare_bound(conn, q.sql, workspace_id));
  for (;;) {
    auto row = TRY(st.next());
    if (!row) return {};
    out.push_back(TRY(q.map(*row)));
  }
}

}  // namespace

Result<std::vector<SearchDocument>> Store::load_search_corpus(std::string_view workspace_id) const {
  return with_connection(*this, [&](sqlite::Connection& conn) -> Result<std::vector<SearchDocument>> {
    std::vector<SearchDocument> docs;
    for (const CorpusQuery& q : kCorpusQueries) TRY(read_corpus(conn, q, workspace_id, docs));
    return docs;
  });
}

}  // namespace wenlo
