/*
 * Checks what load_search_corpus returns for a workspace: rows go in as SQL, the corpus is loaded
 * through the store, and each document is flattened to one line of text so that a whole corpus can
 * be compared with a list of strings. The large test puts two workspaces into one database, so
 * rows that belong in a corpus and rows that must stay out are judged by the same load. Documents
 * come grouped as issues, projects, comments and stickies. Within a group the order is left open,
 * so the test sorts there before comparing.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/store/board_fixture.hpp"
#include "core/records/search_corpus.hpp"

namespace wenlo {
namespace {

class SearchCorpusTest : public test::BoardFixture {
 protected:
  // "<kind> <id> | <title> | <body> | <parent or -> | <time>" per document, in the corpus's order.
  std::vector<std::string> corpus(const std::string& workspace = kWorkspace) {
    // A failed load is recorded here and then read as an empty list, so the caller's comparison
    // still runs and fails too.
    auto docs = load_search_corpus(store(), workspace);
    EXPECT_TRUE(docs) << docs.error().display();
    std::vector<std::string> out;
    // An empty body stays empty between its bars, as in "issue i2 | DES-1 Old |  | -", while an
    // absent parent becomes "-"; the two cannot be confused.
    for (const SearchDocument& d : docs.value_or(std::vector<SearchDocument>{}))
      out.push_back(std::string(json::word_of(d.kind)) + " " + d.id + " | " + d.title + " | " + d.body + " | " +
                    d.parent_id.value_or("-") + " | " + std::to_string(d.time));
    return out;
  }
};

TEST_F(SearchCorpusTest, AnEmptyWorkspaceHasNothingToSearch) { EXPECT_TRUE(corpus().empty()); }

TEST_F(SearchCorpusTest, EveryKindWithItsTitleBodyParentAndTime) {
  // 1,704,067,200,000 ms is 2024-01-01 00:00 UTC.
  insert_task("i1", 7);
  // Has to run before the SQL: issue i2 is filed under team t2 with state s-other, and foreign
  // keys are enforced until the script turns them off for comment c3.
  add_second_team();
  exec(R"sql(
    UPDATE teams SET key = 'eng' WHERE id = 't1';
    UPDATE issues SET description = 'Plain words', updated_at = '2024-01-01T00:00:01.5Z' WHERE id = 'i1';
    INSERT INTO issues (id, workspace_id, team_id, number, title, state_id, priority, creator_id, position,
                        created_at, updated_at, archived_at)
      VALUES ('i2', 'w1', 't2', 1, 'Old', 's-other', 'none', 'u-ana', 'a0', '2024-01-01 00:00:00+00:00',
              '2024-01-01 00:00:00+00:00', '2024-01-02 00:00:00+00:00');
    INSERT INTO projects (id, workspace_id, name, description, status, position, created_at, updated_at, archived_at)
      VALUES ('p1', 'w1', 'Launch', 'Ship it', 'planned', 'a0', '2024-01-01 00:00:02+00:00',
              '2024-01-01 00:00:00+00:00', '2024-01-03 00:00:00+00:00');
    INSERT INTO comments (id, issue_id, author_id, body, created_at, updated_at, deleted_at) VALUES
      ('c1', 'i1', 'u-ben', 'Looks good', '2024-01-01 00:00:03+00:00', '2024-01-01 00:00:03+00:00', NULL),
      ('c2', 'i1', 'u-ben', '', '2024-01-01 00:00:03+00:00', '2024-01-01 00:00:03+00:00', '2024-01-02 00:00:00+00:00');
    PRAGMA foreign_keys = OFF;
    INSERT INTO comments (id, issue_id, author_id, body, created_at, updated_at)
      VALUES ('c3', 'i1', 'u-gone', 'Who?', '2024-01-01 00:00:04+00:00', '2024-01-01 00:00:04+00:00');
    PRAGMA foreign_keys = ON;
    INSERT INTO stickies (id, workspace_id, owner_id, kind, title, content, issue_id, dismissed, created_at, updated_at)
      VALUES ('n1', 'w1', 'u-ana', 'note', ' ' || char(9) || ' ', 'jot', 'i1', 0, '2024-01-01 00:00:00+00:00', '2024-01-01 00:00:05+00:00'),
             ('n2', 'w1', 'u-ana', 'note', '  Spaced  ', 'more', NULL, 0, '2024-01-01 00:00:00+00:00', '2024-01-01 00:00:06+00:00'),
             ('n3', 'w1', 'u-ana', 'note', 'Closed', 'gone', NULL, 1, '2024-01-01 00:00:00+00:00', '2024-01-01 00:00:07+00:00');
    INSERT INTO workspaces (id, name, slug, created_at, updated_at)
      VALUES ('w2', 'Else', 'else', '2024-01-01 00:00:00+00:00', '2024-01-01 00:00:00+00:00');
    INSERT INTO teams (id, workspace_id, name, key, created_at, updated_at)
      VALUES ('t9', 'w2', 'Else', 'ELS', '2024-01-01 00:00:00+00:00', '2024-01-01 00:00:00+00:00');
    INSERT INTO workflow_states (id, team_id, name, kind, color, position) VALUES ('s9', 't9', 'To do', 'unstarted', '#1', 'a0');
    INSERT INTO issues (id, workspace_id, team_id, number, title, state_id, priority, creator_id, position, created_at, updated_at)
      VALUES ('i9', 'w2', 't9', 1, 'Else', 's9', 'none', 'u-ana', 'a0', '2024-01-01 00:00:00+00:00', '2024-01-01 00:00:00+00:00');
    INSERT INTO comments (id, issue_id, author_id, body, created_at, updated_at)
      VALUES ('c9', 'i9', 'u-ana', 'Elsewhere', '2024-01-01 00:00:00+00:00', '2024-01-01 00:00:00+00:00');
  )sql");
  std::vector<std::string> docs = corpus();
  // Stops the test on a wrong count, since the sorts below would run past the end of a shorter
  // list. Their ranges are half-open: 0 to 2 holds the issues, 3 to 5 the comments, 5 to 7 the
  // stickies, and index 2 is the single project.
  ASSERT_EQ(docs.size(), 7u);
  // No order is asked within a kind.
  for (auto [from, to] : {std::pair{0, 2}, std::pair{3, 5}, std::pair{5, 7}})
    std::sort(docs.begin() + from, docs.begin() + to);
  // The lower-case key 'eng' is shown as ENG-7. Issue i1 was updated 1.5 s past midnight, giving
  // 1704067200000 + 1500 = 1704067201500; p1 takes its creation time, 2 s past, and n1 its update
  // time, 5 s past.
  EXPECT_EQ(docs, (std::vector<std::string>{
                      "issue i1 | ENG-7 Task i1 | Plain words | - | 1704067201500",
                      "issue i2 | DES-1 Old |  | - | 1704067200000",
                      "project p1 | Launch | Ship it | - | 1704067202000",
                      "comment c1 | Ben | Looks good | i1 | 1704067203000",
                      "comment c3 | Someone | Who? | i1 | 1704067204000",
                      "sticky n1 | Sticky | jot | i1 | 1704067205000",
                      "sticky n2 |   Spaced   | more | - | 1704067206000",
                  }));
  // The insert of c9 names no workspace, so its place in w2 comes from its issue i9.
  EXPECT_EQ(corpus("w2"), (std::vector<std::string>{"issue i9 | ELS-1 Else |  | - | 1704067200000",
                                                    "comment c9 | Ana | Elsewhere | i9 | 1704067200000"}));
}

}  // namespace
}  // namespace wenlo
