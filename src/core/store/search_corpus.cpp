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

// Hands every row of one query to `visit`.
Status scan_corpus(sqlite::Connection& conn, const CorpusQuery& q, std::string_view workspace_id,
                   const std::function<void(const SearchDocumentView&)>& visit, std::string& made) {
  auto st = TRY(prepare_bound(conn, q.sql, workspace_id));
  for (;;) {
    auto row = TRY(st.next());
    if (!row) return {};
    visit(TRY(q.map(*row, made)));
  }
}

}  // namespace

Status Store::scan_search_corpus(std::string_view workspace_id, const std::function<void(const SearchDocumentView&)>& visit) const {
  return with_connection(*this, [&](sqlite::Connection& conn) -> Status {
    std::string made;
    for (const CorpusQuery& q : kCorpusQueries) TRY(scan_corpus(conn, q, workspace_id, visit, made));
    return {};
  });
}

Result<std::vector<SearchDocument>> Store::load_search_corpus(std::string_view workspace_id) const {
  std::vector<SearchDocument> docs;
  TRY(scan_search_corpus(workspace_id, [&docs](const SearchDocumentView& d) { docs.push_back(d.owned()); }));
  return docs;
}

}  // namespace wenlo
