// A file made before addresses could be empty for more than one user:
// making the users table again keeps every user and everything that names one.
#include <gtest/gtest.h>

#include <string>

#include "core/schema/migrations.hpp"
#include "core/sqlite/sqlite.hpp"
#include "core/store/temp_dir.hpp"

namespace wenlo {
namespace {

// Builds the older schema step by step, fills it with rows that point at users, then lets
// run_migrations do the rest. The checks at the end try new writes as well as counting rows,
// because a remade table can hold the right rows and still have lost its constraints.
TEST(UsersMigration, UsersMadeAgainKeepEveryoneAndWhatHangsOnThem) {
  test::TempDir dir;
  auto conn = sqlite::Connection::open(dir.file("old.db")).value();
  // SQLite sets this per connection, and it is normally off. On, it checks the rows below and
  // makes replacing a table that others refer to a real test.
  ASSERT_TRUE(conn.execute_batch("PRAGMA foreign_keys = ON"));
  // The file as the build before left it.
  for (const Migration& m : migrations()) {
    // Stops at the first step that remakes a table, so that step and everything after it are left
    // for run_migrations.
    if (m.remakes_table) break;
    ASSERT_TRUE(conn.execute_batch(m.sql)) << m.name;
    ASSERT_TRUE(conn.execute_batch("PRAGMA user_version = " + std::to_string(m.version)));
  }
  // Parents come before children because the references are checked on insert. One user has an
  // empty address, and Ana is both an assignee and a comment's author.
  ASSERT_TRUE(conn.execute_batch(R"sql(
    INSERT INTO users (id, email, display_name, created_at) VALUES
      ('u-you', '', 'You', '2024-01-01 00:00:00+00:00'),
      ('u-ana', 'ana@example.com', 'Ana', '2024-01-01 00:00:00+00:00');
    INSERT INTO workspaces (id, name, slug, created_at, updated_at)
      VALUES ('w1', 'Acme', 'acme', '2024-01-01 00:00:00+00:00', '2024-01-01 00:00:00+00:00');
    INSERT INTO teams (id, workspace_id, name, key, created_at, updated_at)
      VALUES ('t1', 'w1', 'Eng', 'ENG', '2024-01-01 00:00:00+00:00', '2024-01-01 00:00:00+00:00');
    INSERT INTO workflow_states (id, team_id, name, kind, color, position) VALUES ('s1', 't1', 'Todo', 'unstarted', '#888', 'a0');
    INSERT INTO issues (id, workspace_id, team_id, number, title, state_id, priority, creator_id, assignee_id, position,
                        created_at, updated_at)
      VALUES ('i1', 'w1', 't1', 1, 'Mine', 's1', 'none', 'u-you', 'u-ana', 'a0', '2024-01-01 00:00:00+00:00',
              '2024-01-01 00:00:00+00:00');
    INSERT INTO comments (id, issue_id, author_id, body, created_at, updated_at)
      VALUES ('c1', 'i1', 'u-ana', 'Hi', '2024-01-01 00:00:00+00:00', '2024-01-01 00:00:00+00:00');
  )sql"));

  ASSERT_EQ(run_migrations(conn).value(), kSchemaVersion);
  // Enforcement must be on when the migration returns, or the refusals expected below would go
  // through.
  EXPECT_EQ(conn.query_integer("PRAGMA foreign_keys").value(), 1);
  EXPECT_EQ(conn.query_integer("SELECT COUNT(*) FROM users").value(), 2);
  EXPECT_EQ(conn.query_integer("SELECT COUNT(*) FROM issues WHERE creator_id = 'u-you' AND assignee_id = 'u-ana'")
                .value(),
            1);
  EXPECT_EQ(conn.query_integer("SELECT COUNT(*) FROM comments WHERE author_id = 'u-ana'").value(), 1);
  // This SQLite check gives one row per broken reference, so zero covers all tables, not just the
  // two counted above.
  EXPECT_EQ(conn.query_integer("SELECT COUNT(*) FROM pragma_foreign_key_check").value(), 0);
  // A second user without an address fits; a second with Ana's does not, and
  // the references still hold.
  EXPECT_TRUE(conn.execute_batch("INSERT INTO users (id, email, display_name, created_at) "
                                 "VALUES ('u-other', '', 'You', '2024-01-01 00:00:00+00:00')"));
  EXPECT_FALSE(conn.execute_batch("INSERT INTO users (id, email, display_name, created_at) "
                                  "VALUES ('u-copy', 'ana@example.com', 'Ana', '2024-01-01 00:00:00+00:00')"));
  // Refused only if the issues table's reference leads to the remade users table.
  EXPECT_FALSE(conn.execute_batch("UPDATE issues SET creator_id = 'u-nobody' WHERE id = 'i1'"));
  EXPECT_FALSE(conn.execute_batch("DELETE FROM users WHERE id = 'u-ana'")) << "a comment's author";
}

}  // namespace
}  // namespace wenlo
