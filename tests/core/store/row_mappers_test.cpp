#include "core/store/row_mappers.hpp"

#include <gtest/gtest.h>

#include <string>

#include "core/store/settings.hpp"
#include "core/store/store_fixture.hpp"

namespace wenlo {
namespace {

class RowMappersTest : public test::StoreFixture {
 protected:
  // Maps the first row of `sql` with `mapper`.
  template <class F>
  auto map(const std::string& sql, F mapper) {
    auto lock = store().lock();
    auto st = lock->conn().prepare(sql);
    EXPECT_TRUE(st) << sql << ": " << st.error().display();
    auto row = st->next();
    EXPECT_TRUE(row && *row) << sql;
    return mapper(**row);
  }
  void exec(const std::string& sql) {
    auto lock = store().lock();
    ASSERT_TRUE(lock->conn().execute_batch(sql)) << sql;
  }
};

constexpr const char* kWorkspaceColumns = "'w1' AS id, 'Home' AS name, 'home' AS slug, NULL AS icon";

TEST_F(RowMappersTest, BothTimestampFormsNameTheSameInstant) {
  const char* forms[] = {"2024-05-01T09:30:00Z", "2024-05-01 09:30:00+00:00", "2024-05-01 09:30:00",
                         "2024-05-01 11:30:00+02:00"};
  for (const char* form : forms) {
    auto w = map(std::string("SELECT ") + kWorkspaceColumns + ", 2 AS e2ee_enabled, '" + form +
                     "' AS created_at, '2024-05-01 09:30:00.5+00:00' AS updated_at",
                 row_to_workspace);
    ASSERT_TRUE(w) << form << ": " << w.error().display();
    EXPECT_EQ(w->created_at, Timestamp::from_parts(1714555800, 0)) << form;
    EXPECT_EQ(w->updated_at, Timestamp::from_parts(1714555800, 500000000));
    EXPECT_TRUE(w->e2ee_enabled);  // any non-zero flag is true
    EXPECT_EQ(w->icon, std::nullopt);
  }
}

// Each bad value fails the whole row as a Db error naming what went wrong.
TEST_F(RowMappersTest, ValuesOfTheWrongKindFailTheRow) {
  struct Case {
    const char* columns;
    const char* message;  // the end of the shown text
  };
  const Case cases[] = {
      {"NULL AS name, 0 AS e2ee_enabled, 't' AS created_at", "holds null where text is required"},
      {"'n' AS name, '0' AS e2ee_enabled, 't' AS created_at", "holds text where an integer is required"},
      {"'n' AS name, 0 AS e2ee_enabled, 'yesterday' AS created_at",
       "Conversion error from type Text at index: 5, not a stored timestamp: yesterday"},
      {"'n' AS name, 0 AS e2ee_enabled", "no column named created_at"},
  };
  for (const Case& c : cases) {
    auto w = map(std::string("SELECT 'w1' AS id, 'home' AS slug, NULL AS icon, ") + c.columns +
                     ", '2024-01-01 00:00:00+00:00' AS updated_at",
                 row_to_workspace);
    ASSERT_FALSE(w) << c.columns;
    EXPECT_EQ(w.error().kind(), ErrorKind::Db);
    EXPECT_TRUE(w.error().display().ends_with(c.message)) << w.error().display();
  }
}

TEST_F(RowMappersTest, UnknownEnumerationWordsFailWithTheParsersMessage) {
  auto s = map("SELECT 's' AS id, 't' AS team_id, 'Done' AS name, 'finished' AS kind, 'c' AS color, 'a0' AS position, "
               "'' AS icon",
               row_to_workflow_state);
  ASSERT_FALSE(s);
  EXPECT_EQ(s.error().display(),
            "database error: Conversion error from type Text at index: 0, finished is not a valid StateKind");
  auto ok = map("SELECT 's' AS id, 't' AS team_id, 'Done' AS name, 'canceled' AS kind, 'c' AS color, 'a0' AS position, "
                "'' AS icon",
                row_to_workflow_state);
  ASSERT_TRUE(ok);
  EXPECT_EQ(ok->kind, StateKind::Canceled);
}

TEST_F(RowMappersTest, StoredRowsOfTheOrganisationMapFieldForField) {
  exec(R"sql(
    INSERT INTO users VALUES ('u', 'a@x', 'Ann', NULL, '2024-01-01 00:00:00+00:00');
    INSERT INTO workspaces VALUES ('w', 'W', 'w', 'star', 1, '2024-01-01T00:00:00Z', '2024-01-02 00:00:00+00:00');
    INSERT INTO teams VALUES ('t', 'w', 'Eng', 'ENG', NULL, '#f00', 7, '2024-01-01 00:00:00+00:00', '2024-01-01 00:00:00+00:00');
    INSERT INTO workflow_states (id, team_id, name, kind, color, position) VALUES ('s', 't', 'Todo', 'unstarted', '#fff', 'a0');
  )sql");
  auto u = map("SELECT * FROM users", row_to_user).value();
  EXPECT_EQ(u.display_name, "Ann");
  EXPECT_EQ(u.avatar_url, std::nullopt);
  auto w = map("SELECT * FROM workspaces", row_to_workspace).value();
  EXPECT_EQ(w.icon, std::optional<std::string>("star"));
  EXPECT_TRUE(w.e2ee_enabled);
  auto t = map("SELECT * FROM teams", row_to_team).value();
  EXPECT_EQ(t.next_issue_number, 7);
  EXPECT_EQ(t.color, std::optional<std::string>("#f00"));
  EXPECT_EQ(t.icon, std::nullopt);
  auto s = map("SELECT * FROM workflow_states", row_to_workflow_state).value();
  EXPECT_EQ(s.icon, "");  // written before column icons: the kind's own
  EXPECT_EQ(s.kind, StateKind::Unstarted);
}

TEST_F(RowMappersTest, WorkspacesAreListedByNameThenId) {
  exec(R"sql(
    INSERT INTO workspaces (id, name, slug, created_at, updated_at) VALUES
      ('b', 'Same', 's1', '2024-01-01 00:00:00+00:00', '2024-01-01 00:00:00+00:00'),
      ('a', 'Same', 's2', '2024-01-01 00:00:00+00:00', '2024-01-01 00:00:00+00:00'),
      ('c', 'Alpha', 's3', '2024-01-01 00:00:00+00:00', '2024-01-01 00:00:00+00:00');
  )sql");
  auto list = load_workspaces(store()).value();
  std::vector<std::string> ids;
  for (const auto& w : list) ids.push_back(w.id);
  EXPECT_EQ(ids, (std::vector<std::string>{"c", "a", "b"}));
}

}  // namespace
}  // namespace wenlo
