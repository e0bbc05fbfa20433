// A command host on a database file, serving the commands a test gives it:
// a fresh file (HostFixture) or the small board of the store tests
// (BoardHostFixture).
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "commands/host.hpp"
#include "core/json/value_tree.hpp"
#include "core/store/board_fixture.hpp"
#include "core/store/store.hpp"
#include "core/store/temp_dir.hpp"
#include "core/store/test_store.hpp"

namespace wenlo::commands::test {

// One call and what it must answer. Steps that run a job nudge once; an
// argument failure answered by the shell nudges nothing.
struct Step {
  const char* command;
  std::string args;
  Answer::Kind kind;
  std::string text;
};

// Replaces every {name} by its value, so that steps can name ids made on the way.
inline std::string filled(std::string text, const std::map<std::string, std::string>& names) {
  for (const auto& [name, value] : names) {
    std::string mark = "{" + name + "}";
    for (auto at = text.find(mark); at != std::string::npos; at = text.find(mark, at + value.size()))
      text.replace(at, mark.size(), value);
  }
  return text;
}

template <class Base>
class HostOn : public Base {
 protected:
  void start_on(Store store, std::span<const Command> commands, Clock clock = {}) {
    auto registry = CommandRegistry::of(commands);
    ASSERT_TRUE(registry) << registry.error().display();
    host_ = std::make_unique<CommandHost>(std::move(*registry), std::move(store), std::move(clock));
  }

  // The answer of one call; a name no command has fails the test.
  Answer call(const std::string& command, const std::string& args = "{}") {
    auto answer = host_->call(command, args);
    EXPECT_TRUE(answer) << command << " is not registered";
    return answer.value_or(Answer::shell_text("not registered"));
  }
  // The answer of a call that must succeed, as a JSON tree.
  json::Value value_of(const std::string& command, const std::string& args = "{}") {
    Answer a = call(command, args);
    EXPECT_TRUE(a.ok()) << command << " " << args << ": " << a.text;
    return json::parse(a.ok() ? a.text : "null").value();
  }
  std::uint64_t nudges() const { return host_->wakeup().nudges(); }

  void expect_steps(std::span<const Step> steps, const std::map<std::string, std::string>& names = {}) {
    for (const Step& s : steps) {
      std::string args = filled(s.args, names);
      std::uint64_t before = nudges();
      Answer a = call(s.command, args);
      EXPECT_EQ(a.kind, s.kind) << s.command << " " << args << ": " << a.text;
      EXPECT_EQ(a.text, filled(s.text, names)) << s.command << " " << args;
      EXPECT_EQ(nudges() - before, s.kind == Answer::Kind::ShellText ? 0u : 1u) << s.command << " " << args;
    }
  }

  std::unique_ptr<CommandHost> host_;
};

class HostFixture : public HostOn<::testing::Test> {
 protected:
  void start(std::span<const Command> commands, Clock clock = {}) {
    auto store = wenlo::test::open_test_store(dir_.file("wenlo.db"));
    ASSERT_TRUE(store) << store.error().display();
    store_.emplace(*store);
    start_on(std::move(*store), commands, std::move(clock));
  }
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
  // The same file as the host's, to look at what the calls left behind.
  const Store& store() const { return *store_; }
  std::int64_t query_integer(const std::string& sql) {
    auto v = store_->lock()->conn().query_integer(sql);
    EXPECT_TRUE(v) << sql;
    return v.value_or(-1);
  }

  wenlo::test::TempDir dir_;
  std::optional<Store> store_;
};

// The board of the store tests: workspace "w1", its team "t1" with a column
// of each kind, three people; the calls run at a fixed instant.
class BoardHostFixture : public HostOn<wenlo::test::BoardFixture> {
 protected:
  void start(std::span<const Command> commands) {
    start_on(store(), commands, [] { return Timestamp::from_parts(1'717'243'200, 0); });
  }
  void TearDown() override { host_.reset(); }
};

}  // namespace wenlo::commands::test
