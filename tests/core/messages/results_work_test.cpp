/*
 * Checks the answers that carry tasks and workspace data to the screen by comparing their JSON
 * text with literals. Whole entities inside an answer are spliced in through their own to_text, so
 * only the frame around them is pinned: key order, nulls, empty lists and defaults.
 */
#include <gtest/gtest.h>

#include "core/json/text.hpp"
#include "core/json/value_tree.hpp"
#include "core/messages/results_work.hpp"

namespace wenlo {
namespace {

using json::to_text;

const Timestamp kWorkAt = Timestamp::from_parts(1714557600, 0);  // 2024-05-01T10:00:00Z

// Sets a fixed minimum so that tasks differ only by id; the fields left out keep the defaults of
// Issue.
Issue task(std::string id) {
  Issue i;
  i.id = std::move(id);
  i.workspace_id = "w";
  i.team_id = "t";
  i.number = 1;
  i.title = "Fix";
  i.state_id = "s";
  i.creator_id = "u";
  i.position = "a0";
  i.created_at = i.updated_at = kWorkAt;
  return i;
}

// The four auto and markAi flags are not set here, so the expected text also pins their defaults:
// false for the auto pair, true for the markAi pair.
TEST(WorkAnswers, BootstrapWritesEveryKeyInOrder) {
  Bootstrap b;
  b.workspace = Workspace{"w", "Home", "home", std::nullopt, false, kWorkAt, kWorkAt};
  b.current_user_id = "u";
  b.people = {User{"u", "me@x", "You", std::nullopt, kWorkAt}};
  b.vocabulary = Wording::Standard;
  b.terms = {Term{"issue", "Issue", "Issues"}};
  b.theme = "system";
  b.density = "comfortable";
  b.platform = "platform-linux";
  b.first_run = true;
  EXPECT_EQ(to_text(b),
            R"({"workspace":)" + to_text(b.workspace) +
                R"(,"currentUserId":"u","currentUserRole":null,"teams":[],"activeTeam":null,"states":[],"issues":[],)"
                R"("people":[)" + to_text(b.people[0]) +
                R"(],"labels":[],"issueLabels":{},"vocabulary":"standard",)"
                R"("terms":[{"key":"issue","singular":"Issue","plural":"Issues"}],"theme":"system",)"
                R"("density":"comfortable","autoPriority":false,"autoTag":false,"markAiComments":true,)"
                R"("markAiOwner":true,"platform":"platform-linux","firstRun":true})");
  // Both writers agree, maps included.
  b.issue_labels = {{"i2", {"l1", "l2"}}, {"i1", {"l3"}}};
  EXPECT_EQ(json::write(json::to_value(b)), to_text(b));
  // Map keys come out sorted, i1 before i2 although i2 was given first, while the labels inside
  // each list keep their own order.
  EXPECT_NE(to_text(b).find(R"("issueLabels":{"i1":["l3"],"i2":["l1","l2"]})"), std::string::npos);
}

TEST(WorkAnswers, DetailOfATaskWithoutSubTasks) {
  IssueDetail d;
  d.issue = task("i");
  // A relation carries the whole other task, not just its id. Its direction is told by inbound
  // alone; the kind stays "blocks" seen from either end.
  d.relations = {RelationView{task("o"), RelationKind::Blocks, true}};
  d.following = true;
  EXPECT_EQ(to_text(d), R"({"issue":)" + to_text(d.issue) +
                            R"(,"subIssues":[],"progress":{"done":0,"total":0},"comments":[],"activity":[],"labels":[],)"
                            R"("allLabels":[],"relations":[{"issue":)" + to_text(d.relations[0].issue) +
                            R"(,"kind":"blocks","inbound":true}],"following":true})");
}

TEST(WorkAnswers, SmallAnswers) {
  struct Row {
    std::string written;
    std::string expected;
  };
  Sticky note;
  note.id = "n";
  note.created_at = note.updated_at = kWorkAt;
  const Issue i = task("i");
  // A group for tasks without a value has a null key but still a label. The unread count stands
  // apart from the list, so 250 can go with no updates at all.
  const Row rows[] = {
      {to_text(StickyBootstrap{note, {}, std::nullopt, "dark"}),
       R"({"sticky":)" + to_text(note) + R"(,"themes":[],"issue":null,"theme":"dark"})"},
      {to_text(ViewGroup{std::nullopt, "Nobody", std::nullopt, std::nullopt, {}}),
       R"({"key":null,"label":"Nobody","color":null,"stateKind":null,"issues":[]})"},
      {to_text(ViewGroup{"s", "Doing", "#fa0", StateKind::Started, {i}}),
       R"({"key":"s","label":"Doing","color":"#fa0","stateKind":"started","issues":[)" + to_text(i) + "]}"},
      {to_text(CreatedIssue{i, {}}), R"({"issue":)" + to_text(i) + R"(,"tags":[]})"},
      {to_text(Inbox{{}, 250}), R"({"updates":[],"unread":250})"},
      {to_text(WorkspaceLabels{}), R"({"labels":[],"issueLabels":{}})"},
      {to_text(std::vector<Term>{{"cycle", "Sprint", "Sprints"}}),
       R"([{"key":"cycle","singular":"Sprint","plural":"Sprints"}])"},
  };
  for (const auto& row : rows) EXPECT_EQ(row.written, row.expected);
}

}  // namespace
}  // namespace wenlo
