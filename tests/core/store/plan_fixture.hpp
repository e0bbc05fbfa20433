// The board of BoardFixture with a second workspace beside it, and short
// forms of what the planning tests compare: errors, history, journal fields.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/base/timestamp.hpp"
#include "core/json/text.hpp"
#include "core/json/value_tree.hpp"
#include "core/model/activity.hpp"
#include "core/model/issue.hpp"
#include "core/store/board_fixture.hpp"

namespace wenlo::test {

class PlanFixture : public BoardFixture {
 protected:
  // Workspace "w2" with team "t3" (column "s-far") and its task "far".
  void add_other_workspace() {
    exec(
        "INSERT INTO workspaces (id, name, slug, created_at, updated_at) VALUES ('w2', 'Other', 'other', "
        "'2024-01-01 00:00:00+00:00', '2024-01-01 00:00:00+00:00'); "
        "INSERT INTO teams (id, workspace_id, name, key, created_at, updated_at) VALUES ('t3', 'w2', 'Far', 'FAR', "
        "'2024-01-01 00:00:00+00:00', '2024-01-01 00:00:00+00:00'); "
        "INSERT INTO workflow_states (id, team_id, name, kind, color, position) "
        "VALUES ('s-far', 't3', 'Far', 'unstarted', '#888', 'a0'); "
        "INSERT INTO issues (id, workspace_id, team_id, number, title, state_id, priority, creator_id, position, "
        "created_at, updated_at) VALUES ('far', 'w2', 't3', 1, 'Far task', 's-far', 'none', 'u-ana', 'a0', "
        "'2024-01-01 00:00:00+00:00', '2024-01-01 00:00:00+00:00')");
  }

  // NotFound compares as "<entity> <id>", the others as their display text.
  static void expect_error(const CoreError& e, ErrorKind kind, const std::string& text) {
    EXPECT_EQ(e.kind(), kind) << text;
    std::string got = kind == ErrorKind::NotFound ? std::string(e.entity()) + " " + e.id() : e.display();
    EXPECT_EQ(got, text);
  }

  // A refused call and its error, as expect_error reads it.
  template <class T>
  static void expect_refused(const Result<T>& got, ErrorKind kind, const std::string& text) {
    ASSERT_FALSE(got) << text;
    expect_error(got.error(), kind, text);
  }

  // A task's history, oldest first, as the JSON texts of its kinds.
  std::vector<std::string> history(const std::string& id) {
    return texts("SELECT payload FROM activities WHERE issue_id = '" + id + "' ORDER BY created_at, id");
  }
  static std::string text_of(const ActivityKind& kind) { return json::to_text(kind); }

  std::int64_t journal_size() { return query_integer("SELECT count(*) FROM sync_ops"); }

  // The fields of the row's last journal entry.
  json::Value last_fields(const std::string& entity, const std::string& id) {
    auto entries = journal(entity, id);
    EXPECT_FALSE(entries.empty()) << entity << " " << id;
    return entries.empty() ? json::Value() : entries.back().fields;
  }

  // A record's JSON form as an insert journals it.
  static json::Value without_updated_at(json::Value form) {
    form.erase("updatedAt");
    return form;
  }

  // One placement of task "i1" (into a cycle, project or milestone) from an
  // old updated time and no history: the task as answered, which must carry
  // a new updated time, `activity` as its only history (none: no history and
  // no journal entry) and, with the activity, one entry of `fields`.
  template <class Place>
  Issue expect_placed(const std::string& what, Place place, const std::optional<std::string>& activity,
                      const json::Value& fields) {
    exec("DELETE FROM activities; UPDATE issues SET updated_at = '2024-01-01 00:00:00+00:00'");
    const std::size_t entries = journal("issues", "i1").size();
    Result<Issue> task = place();
    EXPECT_TRUE(task) << what << ": " << task.error().display();
    if (!task) return Issue{};
    EXPECT_GT(task->updated_at, at("2024-01-01T00:00:00Z")) << what;
    EXPECT_EQ(history("i1"), activity ? std::vector<std::string>{*activity} : std::vector<std::string>{}) << what;
    auto after = journal("issues", "i1");
    EXPECT_EQ(after.size(), entries + (activity ? 1 : 0)) << what;
    if (activity && !after.empty()) {
      EXPECT_EQ(after.back().fields, fields) << what;
    }
    return *task;
  }

  static Timestamp at(const std::string& text) {
    auto t = parse_timestamp(text);
    EXPECT_TRUE(t) << text;
    return t.value_or(Timestamp());
  }
};

}  // namespace wenlo::test
