// A command host on a fresh database file, serving the commands a test gives it.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <span>
#include <string>

#include "commands/host.hpp"
#include "core/store/store.hpp"
#include "core/store/temp_dir.hpp"

namespace wenlo::commands::test {

class HostFixture : public ::testing::Test {
 protected:
  void start(std::span<const Command> commands, Clock clock = {}) {
    auto store = open_store_file(dir_.file("wenlo.db"));
    ASSERT_TRUE(store) << store.error().display();
    auto registry = CommandRegistry::of(commands);
    ASSERT_TRUE(registry) << registry.error().display();
    host_ = std::make_unique<CommandHost>(std::move(*registry), std::move(*store), std::move(clock));
  }

  // The answer of one call; a name no command has fails the test.
  Answer call(const std::string& command, const std::string& args = "{}") {
    auto answer = host_->call(command, args);
    EXPECT_TRUE(answer) << command << " is not registered";
    return answer.value_or(Answer::shell_text("not registered"));
  }
  std::uint64_t nudges() const { return host_->wakeup().nudges(); }

  // Rows written straight into the database file, beside the host's handle.
  void exec_sql(const std::string& sql) {
    auto store = open_store_file(dir_.file("wenlo.db"));
    ASSERT_TRUE(store) << store.error().display();
    auto lock = store->lock();
    ASSERT_TRUE(lock) << lock.error().display();
    auto done = (*lock)->execute_batch(sql);
    ASSERT_TRUE(done) << done.error().display();
  }
  // The workspace "w1" with the team "t1" (key ENG) and its unstarted column "s1".
  void seed_workspace() {
    exec_sql(
        "INSERT INTO workspaces (id, name, slug, created_at, updated_at) VALUES ('w1', 'Acme', 'acme', "
        "'2024-01-01 00:00:00+00:00', '2024-01-01 00:00:00+00:00');"
        "INSERT INTO teams (id, workspace_id, name, key, created_at, updated_at) VALUES "
        "('t1', 'w1', 'Engineering', 'ENG', '2024-01-01 00:00:00+00:00', '2024-01-01 00:00:00+00:00');"
        "INSERT INTO workflow_states (id, team_id, name, kind, color, position) VALUES "
        "('s1', 't1', 'Todo', 'unstarted', '#888', 'a0');");
  }

  wenlo::test::TempDir dir_;
  std::unique_ptr<CommandHost> host_;
};

}  // namespace wenlo::commands::test
