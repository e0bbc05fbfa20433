/*
 * Checks how changes, listed newest first, are grouped into sessions and how a single change is
 * taken back. A change joins the session opened last when actor and origin agree and the gap to
 * its neighbour is at most 120 s. activity_undo_value gives a patch with the earlier value, or
 * nothing when that cannot be restored, and a session counts its entries that can be.
 * still_holds_written_value answers the other half of the question: whether the task still has
 * what the change wrote.
 */
#include "core/sessions/change_sessions.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace wenlo {
namespace {

Timestamp at(std::string_view text) { return parse_timestamp(text).value(); }

// All changes are on one issue, and the default kind is one that can be undone, so the grouping
// cases vary just actor, origin and time.
Activity change(std::string id, std::string actor, std::string via, std::string_view when,
                ActivityKind kind = activity::TitleChanged{"a", "b"}) {
  return Activity{std::move(id), "i1", std::move(actor), std::move(kind), at(when), std::move(via)};
}

// Each session as its entries' ids, newest first.
std::vector<std::vector<std::string>> grouping(const std::vector<ChangeSession>& sessions) {
  std::vector<std::vector<std::string>> out;
  for (const auto& s : sessions) {
    out.emplace_back();
    for (const auto& e : s.entries) out.back().push_back(e.id);
  }
  return out;
}

TEST(ChangeSessions, GapsOfUpToTwoMinutesBetweenNeighboursJoin) {
  using Ids = std::vector<std::vector<std::string>>;
  struct Case {
    const char* name;
    std::vector<Activity> newest_first;
    Ids sessions;
  };
  // The first case joins a, b and c although they span 180 s: the gaps are 90 s each, and the
  // limit is measured between neighbours. In the last case c and a share an actor and lie 40 s
  // apart, but b of another actor stands between them, so c cannot reach back to a.
  const Case cases[] = {
      {"a fourth change 121 s after the third starts a new session",
       {change("d", "u1", "assistant", "2024-01-01T10:05:01Z"), change("c", "u1", "assistant", "2024-01-01T10:03:00Z"),
        change("b", "u1", "assistant", "2024-01-01T10:01:30Z"), change("a", "u1", "assistant", "2024-01-01T10:00:00Z")},
       Ids{{"d"}, {"c", "b", "a"}}},
      {"exactly 120 s joins",
       {change("b", "u1", "app", "2024-01-01T10:02:00Z"), change("a", "u1", "app", "2024-01-01T10:00:00Z")},
       Ids{{"b", "a"}}},
      {"a nanosecond past 120 s does not",
       {change("b", "u1", "app", "2024-01-01T10:02:00.000000001Z"), change("a", "u1", "app", "2024-01-01T10:00:00Z")},
       Ids{{"b"}, {"a"}}},
      {"origins never mix",
       {change("b", "u1", "assistant", "2024-01-01T10:00:30Z"), change("a", "u1", "app", "2024-01-01T10:00:00Z")},
       Ids{{"b"}, {"a"}}},
      {"only the session opened last is joined",
       {change("c", "u1", "app", "2024-01-01T10:00:40Z"), change("b", "u2", "app", "2024-01-01T10:00:20Z"),
        change("a", "u1", "app", "2024-01-01T10:00:00Z")},
       Ids{{"c"}, {"b"}, {"a"}}},
  };
  for (const Case& c : cases) EXPECT_EQ(grouping(change_sessions(c.newest_first)), c.sessions) << c.name;

  auto sessions = change_sessions(cases[0].newest_first);
  // Entries run newest first, so the start comes from the last entry, a, and the end from the
  // first, c.
  EXPECT_EQ(sessions[1].started_at, at("2024-01-01T10:00:00Z"));
  EXPECT_EQ(sessions[1].ended_at, at("2024-01-01T10:03:00Z"));
  EXPECT_EQ(sessions[1].actor_id, "u1");
  EXPECT_EQ(sessions[1].via, "assistant");
}

TEST(ChangeSessions, CountWhatCanBePutBack) {
  // The title and priority changes can be put back. The label cannot, as adding one has no undo
  // value, and the move carries no id of the column it left.
  const std::vector<Activity> one_session = {
      change("c", "u1", "app", "2024-01-01T10:00:20Z", activity::PriorityChanged{"low", "high"}),
      change("b", "u1", "app", "2024-01-01T10:00:10Z", activity::LabelAdded{"l1"}),
      change("a", "u1", "app", "2024-01-01T10:00:00Z", activity::StateChanged{"Todo", "Doing", std::nullopt}),
      change("z", "u1", "app", "2024-01-01T09:59:59Z", activity::TitleChanged{"x", "y"}),
  };
  auto sessions = change_sessions(one_session);
  ASSERT_EQ(sessions.size(), 1u);
  EXPECT_EQ(sessions[0].entries.size(), 4u);
  EXPECT_EQ(sessions[0].reversible, 2u);  // a move without its earlier column cannot go back
}

TEST(UndoValue, OneFieldBackToItsEarlierValue) {
  const Timestamp due = at("2024-05-01T00:00:00Z");
  auto undo = [](ActivityKind k) { return activity_undo_value(k); };

  EXPECT_EQ(undo(activity::StateChanged{"Todo", "Doing", "s-todo"})->state_id, "s-todo");
  EXPECT_FALSE(undo(activity::StateChanged{"Todo", "Doing", std::nullopt}));
  EXPECT_EQ(undo(activity::PriorityChanged{"high", "low"})->priority, Priority::High);
  // An absent priority and an unknown name both fall back to None instead of blocking the undo.
  EXPECT_EQ(undo(activity::PriorityChanged{std::nullopt, "low"})->priority, Priority::None);
  EXPECT_EQ(undo(activity::PriorityChanged{"someday", "low"})->priority, Priority::None);
  EXPECT_EQ(undo(activity::TitleChanged{"First", "Second"})->title, "First");
  // cleared() means that the field is to be emptied, which a patch has to keep apart from a field
  // it leaves alone.
  EXPECT_EQ(undo(activity::AssigneeChanged{std::nullopt, "u1"})->assignee_id, json::Patch<std::string>::cleared());
  EXPECT_EQ(undo(activity::AssigneeChanged{"u2", "u1"})->assignee_id, json::Patch<std::string>::set("u2"));
  EXPECT_EQ(undo(activity::DueDateChanged{std::nullopt, due})->due_date, json::Patch<Timestamp>::cleared());
  EXPECT_EQ(undo(activity::DueDateChanged{due, std::nullopt})->due_date, json::Patch<Timestamp>::set(due));
  EXPECT_EQ(undo(activity::EstimateChanged{3, 5})->estimate, json::Patch<std::int64_t>::set(3));
  EXPECT_EQ(undo(activity::ParentChanged{std::nullopt, "i9"})->parent_id, json::Patch<std::string>::cleared());

  const ActivityKind never[] = {activity::Created{},           activity::LabelAdded{"l"},
                                activity::LabelRemoved{"l"},   activity::CycleChanged{},
                                activity::ProjectChanged{},    activity::MilestoneChanged{},
                                activity::RelationAdded{},     activity::RelationRemoved{},
                                activity::Archived{},          activity::Unarchived{}};
  for (const auto& k : never) EXPECT_FALSE(undo(k)) << k.index();

  // Exactly one field is set.
  auto title = undo(activity::TitleChanged{"First", "Second"});
  // The outer title is the whole patch, the inner one its field: with that field gone, nothing
  // else may be left.
  title->title.reset();
  EXPECT_TRUE(title->empty());
}

TEST(StillHolds, OnlyWhileTheFieldKeepsWhatTheChangeWrote) {
  Issue task;
  task.title = "Second";
  task.state_id = "s-doing";
  task.priority = Priority::Low;
  task.assignee_id = "u1";
  task.estimate = 5;
  struct Case {
    ActivityKind kind;
    bool holds;
  };
  // The second value, the one written, is compared with the task as it is now. {"Second", "Third"}
  // fails although the title is "Second", because that is the earlier value. Due date and parent
  // are left unset above, so the cases that wrote nullopt to them hold. The task has a column id
  // but no column name, so "Doing" is passed in beside it.
  const Case cases[] = {
      {activity::TitleChanged{"First", "Second"}, true},
      {activity::TitleChanged{"Second", "Third"}, false},
      {activity::StateChanged{"Todo", "Doing", "s-todo"}, true},    // by the column's name
      {activity::StateChanged{"Todo", "s-doing", "s-todo"}, true},  // older rows name the id
      {activity::StateChanged{"Todo", "Done", "s-todo"}, false},
      {activity::PriorityChanged{"high", "low"}, true},
      {activity::PriorityChanged{"low", "high"}, false},
      {activity::AssigneeChanged{std::nullopt, "u1"}, true},
      {activity::AssigneeChanged{"u1", std::nullopt}, false},
      {activity::DueDateChanged{std::nullopt, std::nullopt}, true},
      {activity::DueDateChanged{std::nullopt, at("2024-05-01T00:00:00Z")}, false},
      {activity::EstimateChanged{3, 5}, true},
      {activity::ParentChanged{"i2", std::nullopt}, true},
      {activity::ParentChanged{std::nullopt, "i2"}, false},
      {activity::LabelAdded{"l"}, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(still_holds_written_value(c.kind, task, "Doing"), c.holds) << c.kind.index() << " " << c.holds;
}

}  // namespace
}  // namespace wenlo
