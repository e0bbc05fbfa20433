// A store on a fresh file holding one workspace, three people and one team
// ("ENG") with a column of each kind, written with plain SQL so that the
// operations under test are the only store code that runs.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/json/text.hpp"
#include "core/store/journal_entries.hpp"
#include "core/store/store_fixture.hpp"

namespace wenlo::test {

class BoardFixture : public StoreFixture {
 protected:
  static constexpr const char* kWorkspace = "w1";
  static constexpr const char* kTeam = "t1";
  // People: the acting user and two others.
  static constexpr const char* kAna = "u-ana";
  static constexpr const char* kBen = "u-ben";
  static constexpr const char* kCai = "u-cai";
  // Columns of the team, one per kind, in board order.
  static constexpr const char* kBacklog = "s-backlog";
  static constexpr const char* kTodo = "s-todo";
  static constexpr const char* kDoing = "s-doing";
  static constexpr const char* kDone = "s-done";
  static constexpr const char* kCanceled = "s-canceled";

  void SetUp() override {
    StoreFixture::SetUp();
    exec(R"sql(
      INSERT INTO workspaces (id, name, slug, created_at, updated_at)
        VALUES ('w1', 'Acme', 'acme', '2024-01-01 00:00:00+00:00', '2024-01-01 00:00:00+00:00');
      INSERT INTO users (id, email, display_name, created_at) VALUES
        ('u-ana', 'ana@example.com', 'Ana', '2024-01-01 00:00:00+00:00'),
        ('u-ben', 'ben@example.com', 'Ben', '2024-01-01 00:00:00+00:00'),
        ('u-cai', 'cai@example.com', 'Cai', '2024-01-01 00:00:00+00:00');
      INSERT INTO teams (id, workspace_id, name, key, created_at, updated_at)
        VALUES ('t1', 'w1', 'Engineering', 'ENG', '2024-01-01 00:00:00+00:00', '2024-01-01 00:00:00+00:00');
      INSERT INTO workflow_states (id, team_id, name, kind, color, position) VALUES
        ('s-backlog', 't1', 'Backlog', 'backlog', '#888', 'a0'),
        ('s-todo', 't1', 'Todo', 'unstarted', '#888', 'a1'),
        ('s-doing', 't1', 'Doing', 'started', '#888', 'a2'),
        ('s-done', 't1', 'Done', 'completed', '#888', 'a3'),
        ('s-canceled', 't1', 'Canceled', 'canceled', '#888', 'a4');
    )sql");
  }

  // A second team "DES" of the workspace with one column, "s-other".
  void add_second_team(const std::string& column_kind = "unstarted") {
    exec("INSERT INTO teams (id, workspace_id, name, key, created_at, updated_at) VALUES ('t2', 'w1', 'Design', "
         "'DES', '2024-01-01 00:00:00+00:00', '2024-01-01 00:00:00+00:00'); "
         "INSERT INTO workflow_states (id, team_id, name, kind, color, position) "
         "VALUES ('s-other', 't2', 'Theirs', '" + column_kind + "', '#888', 'a0')");
  }

  void exec(const std::string& sql) {
    auto lock = store_->lock();
    auto s = lock->conn().execute_batch(sql);
    ASSERT_TRUE(s) << s.error().display();
  }

  // A task row of the team written directly, without history or followers.
  void insert_task(const std::string& id, std::int64_t number, const std::string& state = kTodo,
                   const std::string& position = "a0") {
    exec("INSERT INTO issues (id, workspace_id, team_id, number, title, state_id, priority, creator_id, position, "
         "created_at, updated_at) VALUES ('" + id + "', 'w1', 't1', " + std::to_string(number) + ", 'Task " + id +
         "', '" + state + "', 'none', 'u-ana', '" + position + "', '2024-01-01 00:00:00+00:00', "
         "'2024-01-01 00:00:00+00:00')");
  }

  std::vector<JournalEntry> journal(const std::string& entity, const std::string& id) {
    return journal_entries(*store_, entity, id);
  }

  // The payload texts of a query's rows in its order, e.g. a task's updates.
  std::vector<std::string> texts(const std::string& sql) {
    auto lock = store_->lock();
    auto st = lock->conn().prepare(sql);
    EXPECT_TRUE(st) << sql;
    auto rows = st->all([](const sqlite::Row& r) { return r.text(0); });
    EXPECT_TRUE(rows) << sql;
    return rows.value_or(std::vector<std::string>());
  }
};

}  // namespace wenlo::test
