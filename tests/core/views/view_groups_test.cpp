/*
 * Evaluates whole views over a small board and compares the resulting groups: their order, keys,
 * labels and tasks. Several tests build a ViewSpec, run run_view_groups and flatten the result to
 * text lines, while one checks that evaluate_view serializes to the same text and value as those
 * groups. The due date tests build their own inputs because a bucket depends on the now field as
 * well as the due date. The last test calls compare_view_groups directly.
 */
#include "core/views/view_groups.hpp"

#include <gtest/gtest.h>

#include "core/json/text.hpp"
#include "core/json/value_tree.hpp"
#include "view_fixtures.hpp"

namespace wenlo {
namespace {

using namespace testing;
using Lines = std::vector<std::string>;

// Column c3 holds no task, so it shows up only when empty groups are asked for. Task b points at a
// column that does not exist and must land in the unknown status group.
ViewInputs board() {
  ViewInputs in;
  in.columns = {column("c1", "Todo", StateKind::Unstarted), column("c2", "Doing", StateKind::Started),
                column("c3", "Done", StateKind::Completed)};
  in.labels = {tag("l1", "zeta"), tag("l2", "alpha"), tag("l3", "Beta")};
  in.now = at(0);
  auto a = task("a", "c2");
  a.assignee_id = "u2";
  a.priority = Priority::Medium;
  a.project_id = "p2";
  auto b = task("b", "gone");
  b.assignee_id = "Zed";
  b.cycle_id = "y1";
  auto c = task("c", "c1");
  c.priority = Priority::Urgent;
  c.milestone_id = "m1";
  c.project_id = "p1";
  auto d = task("d", "c1");
  d.assignee_id = "u2";
  in.tasks = {a, b, c, d};
  in.labels_of_task["a"] = {"l3", "l2"};  // l2 is the first by id
  in.labels_of_task["b"] = {"l1"};
  in.labels_of_task["c"] = {"l9", "l2"};  // l2 again
  // l0 is the smallest id and so decides the group, even though l1 exists: d goes under "No tags",
  // not under "zeta".
  in.labels_of_task["d"] = {"l0", "l1"};  // l0 no longer exists
  return in;
}

// Takes the inputs by value and moves its own copy on, so a caller can pass the same ViewInputs
// several times.
Lines grouped(GroupBy by, ViewInputs in, bool show_empty = false) {
  ViewSpec spec;
  spec.group_by = by;
  spec.show_empty_groups = show_empty;
  return describe(run_view_groups(spec, std::move(in)));
}

TEST(ViewGroups, EachGroupingsOrder) {
  // "Nobody" is placed by its label among the people, byte-wise before "Zed" and "u2", whereas "No
  // project", "Not scheduled" and "No milestone" come last. No group appears for l3, as it is not
  // the smallest tag id of any task.
  const struct {
    GroupBy by;
    Lines expected;
  } cases[] = {
      {GroupBy::None, {"-|:a,b,c,d"}},
      {GroupBy::State, {"c1|Todo:c,d", "c2|Doing:a", "-|Unknown status:b"}},
      {GroupBy::Assignee, {"-|Nobody:c", "Zed|Zed:b", "u2|u2:a,d"}},
      {GroupBy::Priority, {"urgent|Urgent:c", "medium|Normal:a", "none|Not set:b,d"}},
      {GroupBy::Label, {"l2|alpha:a,c", "l1|zeta:b", "-|No tags:d"}},
      {GroupBy::Project, {"p1|p1:c", "p2|p2:a", "-|No project:b,d"}},
      {GroupBy::Cycle, {"y1|y1:b", "-|Not scheduled:a,c,d"}},
      {GroupBy::Milestone, {"m1|m1:c", "-|No milestone:a,b,d"}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(grouped(c.by, board()), c.expected) << json::Traits<GroupBy>::words[static_cast<int>(c.by)];
}

TEST(ViewGroups, GroupFieldsAndWording) {
  auto in = board();
  // The wording flag changes labels only: the key stays "medium" while its label goes from
  // "Normal" to "Medium".
  in.standard_wording = true;
  ViewSpec spec;
  spec.group_by = GroupBy::Priority;
  EXPECT_EQ(describe(run_view_groups(spec, in)), (Lines{"urgent|Urgent:c", "medium|Medium:a", "none|No priority:b,d"}));
  spec.group_by = GroupBy::State;
  const auto groups = run_view_groups(spec, board());
  EXPECT_EQ(groups[1].color, "#c2");
  EXPECT_EQ(groups[1].state_kind, StateKind::Started);
  EXPECT_EQ(groups[2].color, std::nullopt);
  EXPECT_EQ(groups[2].state_kind, std::nullopt);
  spec.group_by = GroupBy::Label;
  EXPECT_EQ(run_view_groups(spec, board())[0].color, "#l2");
}

// The answer written from the loaded tasks reads exactly as its groups with
// their own tasks would: every field, nulls and empty groups included.
TEST(ViewGroups, AnswerIsWrittenAsItsGroups) {
  for (const GroupBy by : {GroupBy::None, GroupBy::State, GroupBy::Label, GroupBy::Priority, GroupBy::Project}) {
    ViewSpec spec;
    spec.group_by = by;
    spec.show_empty_groups = true;
    spec.sort_direction = SortDirection::Descending;
    const auto answer = evaluate_view(spec, board());
    EXPECT_EQ(answer.tasks.size(), 4u);
    EXPECT_EQ(json::to_text(answer), json::to_text(run_view_groups(spec, board())));
    EXPECT_EQ(json::to_value(answer), json::to_value(run_view_groups(spec, board())));
  }
}

TEST(ViewGroups, EmptyGroups) {
  auto empty = board();
  empty.tasks.clear();
  // Without grouping there is one group even when no task is left. Grouping by state has none
  // then, unless empty columns are asked for.
  EXPECT_EQ(grouped(GroupBy::None, empty), Lines{"-|:"});
  EXPECT_EQ(grouped(GroupBy::State, empty, true), (Lines{"c1|Todo:", "c2|Doing:", "c3|Done:"}));
  EXPECT_EQ(grouped(GroupBy::State, empty, false), Lines{});
  // The empty c3 takes its place in column order, ahead of the unknown status group.
  EXPECT_EQ(grouped(GroupBy::State, board(), true), (Lines{"c1|Todo:c,d", "c2|Doing:a", "c3|Done:", "-|Unknown status:b"}));
  // show_empty_groups adds nothing here: projects are known only through the tasks that name them.
  EXPECT_EQ(grouped(GroupBy::Project, empty, true), Lines{});
}

TEST(ViewGroups, DueBucketsFollowTheUtcDate) {
  const Timestamp midnight = at(12 * 3600);  // 2024-03-11T00:00:00Z
  // Buckets count calendar dates, not elapsed time. One second before midnight, a task due at
  // midnight is already "Tomorrow". From that same moment a due date 7 days and one second ahead
  // is 8 dates away and so "Later", while 7 dates away is still "This week". plus_seconds gives an
  // optional, hence the dereference wherever now is set.
  const struct {
    Timestamp now;
    std::optional<Timestamp> due;
    const char* bucket;
  } cases[] = {
      {midnight, midnight.plus_seconds(-1), "Overdue"},
      {midnight, midnight, "Today"},
      {midnight, midnight.plus_seconds(kDay - 1), "Today"},
      {*midnight.plus_seconds(-1), midnight, "Tomorrow"},
      {midnight, midnight.plus_seconds(kDay), "Tomorrow"},
      {midnight, midnight.plus_seconds(2 * kDay), "This week"},
      {*midnight.plus_seconds(kDay - 1), midnight.plus_seconds(8 * kDay - 1), "This week"},
      {midnight, midnight.plus_seconds(7 * kDay + kDay - 1), "This week"},
      {midnight, midnight.plus_seconds(8 * kDay), "Later"},
      {*midnight.plus_seconds(-1), midnight.plus_seconds(7 * kDay), "Later"},
      {midnight, std::nullopt, "No date"},
  };
  for (const auto& c : cases) {
    ViewInputs in;
    in.now = c.now;
    auto t = task("x");
    t.due_date = c.due;
    in.tasks = {t};
    ViewSpec spec;
    spec.group_by = GroupBy::DueDate;
    const auto groups = run_view_groups(spec, std::move(in));
    // Has to stop the test on failure, since groups[0] is read next.
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(groups[0].label, c.bucket) << c.now.to_text() << " " << (c.due ? c.due->to_text() : "none");
    // The key repeats the label even for "No date", unlike the other groupings, where a missing
    // value has a null key.
    EXPECT_EQ(groups[0].key, c.bucket);
  }
}

TEST(ViewGroups, DueBucketOrder) {
  ViewInputs in;
  in.now = at(0);
  // Listed from the last bucket to the first, so t0 to t5 must come out reversed; neither input
  // order nor id order could give the expected lines.
  const std::optional<std::int64_t> days[] = {std::nullopt, 9, 3, 1, 0, -5};
  for (const auto& d : days) {
    auto t = task("t" + std::to_string(in.tasks.size()));
    if (d) t.due_date = at(*d * kDay);
    in.tasks.push_back(t);
  }
  EXPECT_EQ(grouped(GroupBy::DueDate, in),
            (Lines{"Overdue|Overdue:t5", "Today|Today:t4", "Tomorrow|Tomorrow:t3", "This week|This week:t2",
                   "Later|Later:t1", "No date|No date:t0"}));
}

TEST(ViewGroups, GroupLabelsCompareByteWiseShorterFirst) {
  // Each pair below is an index into groups and a rank. "a" precedes its extension "ab", and "B"
  // precedes "a" because capitals have smaller bytes. An entry is not less than itself, as a sort
  // requires. In the last check rank outweighs label: "ab" at rank 1 comes before "B" at
  // kLastRank.
  const std::vector<ViewGroup> groups{{.label = "ab"}, {.label = "a"}, {.label = "B"}};
  EXPECT_TRUE(compare_view_groups(groups, {1, 0}, {0, 0}));
  EXPECT_TRUE(compare_view_groups(groups, {2, 0}, {1, 0}));
  EXPECT_FALSE(compare_view_groups(groups, {1, 0}, {1, 0}));
  EXPECT_TRUE(compare_view_groups(groups, {0, 1}, {2, kLastRank}));
}

}  // namespace
}  // namespace wenlo
