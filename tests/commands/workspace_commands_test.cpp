// The whole-workspace pictures: tags with the tags of every task, and the
// people who took part.
#include <gtest/gtest.h>

#include "commands/command_table.hpp"
#include "host_fixture.hpp"

namespace wenlo::commands {
namespace {

class WorkspaceCommandsTest : public test::BoardHostFixture {
 protected:
  // The base SetUp() runs first, because start() belongs to the host that it prepares. Every test
  // then begins with the workspace command table already started.
  void SetUp() override {
    BoardHostFixture::SetUp();
    start(workspace_commands());
  }
};

TEST_F(WorkspaceCommandsTest, LabelsAndPeopleOfTheWorkspace) {
  // Before any task exists, both keys are still present: labels as an empty array and issueLabels
  // as an empty object, not null.
  EXPECT_EQ(value_of("workspace_labels", R"({"workspaceId":"w1"})"), json::parse(R"({"labels":[],"issueLabels":{}})").value());
  insert_task("i1", 1);
  insert_task("i2", 2);
  exec("INSERT INTO labels (id, workspace_id, name, color) VALUES ('l-bug', 'w1', 'bug', '#f00'), "
       "('l-api', 'w1', 'api', '#0f0');"
       "INSERT INTO issue_labels (issue_id, label_id) VALUES ('i1', 'l-bug'), ('i1', 'l-api');"
       "UPDATE issues SET assignee_id = 'u-cai' WHERE id = 'i2';"
       "INSERT INTO comments (id, issue_id, author_id, body, created_at, updated_at) VALUES "
       "('c1', 'i1', 'u-cai', 'Hi', '2024-01-01 00:00:00+00:00', '2024-01-01 00:00:00+00:00');");
  const auto labels = value_of("workspace_labels", R"({"workspaceId":"w1"})");
  ASSERT_EQ(labels["labels"].size(), 2u);
  // The bug tag is inserted before api, so finding api at index 0 shows sorting by name and not
  // insertion order.
  EXPECT_EQ(labels["labels"][0]["name"], "api") << "by name";
  ASSERT_EQ(labels["issueLabels"].size(), 1u) << "a task without tags is absent";
  EXPECT_EQ(labels["issueLabels"]["i1"].size(), 2u);

  const auto people = value_of("workspace_people", R"({"workspaceId":"w1"})");
  // Cai qualifies twice, as assignee of i2 and as author of a comment on i1, so a count of 3 would
  // mean that the sources were joined without removing duplicates.
  ASSERT_EQ(people.size(), 2u) << "the creator, and the owner who also commented, once";
  EXPECT_EQ(people[0]["displayName"], "Ana");
  EXPECT_EQ(people[1]["displayName"], "Cai");
  // An unknown workspace id answers with an empty list, not with an error.
  EXPECT_EQ(value_of("workspace_people", R"({"workspaceId":"nowhere"})").size(), 0u);
}

}  // namespace
}  // namespace wenlo::commands
