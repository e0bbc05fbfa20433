/*
 * Exercises automation rules in two layers. The RuleMatching tests call the pure decisions on a
 * hand-built RuleContext: whether a trigger fits an event, whether conditions hold and whether an
 * action would change the task. The RulesTest cases go through the store, where filing or moving a
 * task raises an event, matching enabled rules apply their actions, and those actions can raise
 * further events up to a depth limit. Results are read back from the task row, its history, its
 * journal and the captured log, so a change to the rule engine has to keep these in step.
 */
#include "core/records/activities.hpp"
#include "core/records/issue_edit.hpp"
#include "core/records/labels_links.hpp"
#include "core/records/rules.hpp"

#include <gtest/gtest.h>

#include <thread>

#include "core/json/text.hpp"
#include "core/log/log_capture.hpp"
#include "core/store/task_fixture.hpp"

namespace wenlo {
namespace {

RuleContext context_with(auto edit) {
  RuleContext c;
  c.issue.state_id = "s-todo";
  c.state_kind = StateKind::Unstarted;
  c.label_ids = {"l-bug"};
  c.now = Timestamp::from_parts(1000, 0);
  edit(c);
  return c;
}
const RuleContext kPlain = context_with([](RuleContext&) {});

TEST(RuleMatching, Triggers) {
  const RuleContext done = context_with([](RuleContext& c) { c.state_kind = StateKind::Completed; });
  struct Case {
    Trigger trigger;
    Trigger event;
    // Held by reference, so the contexts must outlive the table. They are named constants for that
    // reason; a temporary made inside a row would not be safe to rely on.
    const RuleContext& context;
    bool matches;
  };
  // MovedTo compares the column in the rule with the column in the event. Reached takes the state
  // kind from the context instead, which is why s-any matches once the context is Completed. It
  // still needs a move as the event, so Created fails in the same context.
  const Case cases[] = {
      {trigger::Created{}, trigger::Created{}, kPlain, true},
      {trigger::Created{}, trigger::OwnerChanged{}, kPlain, false},
      {trigger::MovedTo{"s-done"}, trigger::MovedTo{"s-done"}, kPlain, true},
      {trigger::MovedTo{"s-done"}, trigger::MovedTo{"s-doing"}, kPlain, false},
      {trigger::Reached{StateKind::Completed}, trigger::MovedTo{"s-any"}, done, true},
      {trigger::Reached{StateKind::Completed}, trigger::MovedTo{"s-any"}, kPlain, false},
      {trigger::Reached{StateKind::Completed}, trigger::Created{}, done, false},
      {trigger::OwnerChanged{}, trigger::OwnerChanged{}, kPlain, true},
      {trigger::Commented{}, trigger::Commented{}, kPlain, true},
      {trigger::Commented{}, trigger::Created{}, kPlain, false},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(rule_trigger_matches(cases[i].trigger, cases[i].event, cases[i].context), cases[i].matches) << i;
}

TEST(RuleMatching, Conditions) {
  // The clock in the context stands at 1000. A due date of 999 is therefore overdue and 1001 is
  // not, and a task without a due date is not overdue either.
  const RuleContext urgent_owned = context_with([](RuleContext& c) {
    c.issue.priority = Priority::Urgent;
    c.issue.assignee_id = "u-ben";
    c.issue.due_date = Timestamp::from_parts(999, 0);
  });
  const RuleContext due_later = context_with([](RuleContext& c) { c.issue.due_date = Timestamp::from_parts(1001, 0); });
  struct Case {
    Condition condition;
    const RuleContext& context;
    bool holds;
  };
  // PriorityAtLeast treats None as the lowest step: a task without priority meets None but not
  // Low, and an Urgent one meets High. PriorityIs needs the exact value, so Urgent does not
  // satisfy High.
  const Case cases[] = {
      {condition::HasLabel{"l-bug"}, kPlain, true},
      {condition::HasLabel{"l-other"}, kPlain, false},
      {condition::LacksLabel{"l-bug"}, kPlain, false},
      {condition::LacksLabel{"l-other"}, kPlain, true},
      {condition::PriorityIs{Priority::None}, kPlain, true},
      {condition::PriorityIs{Priority::High}, urgent_owned, false},
      {condition::PriorityAtLeast{Priority::None}, kPlain, true},
      {condition::PriorityAtLeast{Priority::High}, urgent_owned, true},
      {condition::PriorityAtLeast{Priority::Low}, kPlain, false},
      {condition::Unowned{}, kPlain, true},
      {condition::Unowned{}, urgent_owned, false},
      {condition::OwnedBy{"u-ben"}, urgent_owned, true},
      {condition::OwnedBy{"u-ben"}, kPlain, false},
      {condition::InStateKind{StateKind::Unstarted}, kPlain, true},
      {condition::InStateKind{StateKind::Started}, kPlain, false},
      {condition::Overdue{}, urgent_owned, true},
      {condition::Overdue{}, due_later, false},
      {condition::Overdue{}, kPlain, false},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(rule_condition_holds(cases[i].condition, cases[i].context), cases[i].holds) << i;

  // Both conditions have to hold. The urgent task without an owner passes, while urgent_owned
  // meets the priority but fails Unowned, so the rule does not apply.
  Automation rule{"r", "urgent and unowned", "t1", true, trigger::Created{},
                  {condition::PriorityAtLeast{Priority::High}, condition::Unowned{}}, {action::Unassign{}}};
  const RuleContext urgent = context_with([](RuleContext& c) { c.issue.priority = Priority::Urgent; });
  EXPECT_TRUE(rule_applies(rule, trigger::Created{}, urgent));
  EXPECT_FALSE(rule_applies(rule, trigger::Created{}, urgent_owned));
  // Trigger and context are those that matched a moment ago, so the switch alone turns the answer
  // to false.
  rule.enabled = false;
  EXPECT_FALSE(rule_applies(rule, trigger::Created{}, urgent));
}

TEST(RuleMatching, ActionsThatWouldChangeNothingAreLeftOut) {
  const RuleContext owned = context_with([](RuleContext& c) { c.issue.assignee_id = "u-ben"; });
  struct Case {
    Action action;
    const RuleContext& context;
    bool changes;
  };
  // An action is compared with the snapshot before it is run. Assigning u-ben to a task he owns
  // changes nothing, assigning u-cai replaces him and counts as a change, and removing an absent
  // label does not.
  const Case cases[] = {
      {action::MoveTo{"s-todo"}, kPlain, false},   {action::MoveTo{"s-done"}, kPlain, true},
      {action::Assign{"u-ben"}, owned, false},     {action::Assign{"u-ben"}, kPlain, true},
      {action::Assign{"u-cai"}, owned, true},      {action::Unassign{}, kPlain, false},
      {action::Unassign{}, owned, true},           {action::SetPriority{Priority::None}, kPlain, false},
      {action::SetPriority{Priority::Low}, kPlain, true}, {action::AddLabel{"l-bug"}, kPlain, false},
      {action::AddLabel{"l-new"}, kPlain, true},   {action::RemoveLabel{"l-bug"}, kPlain, true},
      {action::RemoveLabel{"l-new"}, kPlain, false},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(action_changes_task(cases[i].action, cases[i].context), cases[i].changes) << i;
}

class RulesTest : public test::TaskFixture {
 protected:
  Automation rule(const std::string& name, Trigger when, std::vector<Action> then,
                  std::vector<Condition> conditions = {}) {
    // Rules are made through the public call, so the returned record has its stored id and trimmed
    // name. Conditions come last in this helper, unlike in NewAutomation, so that they can be left
    // out.
    auto r =
        create_automation(store(), NewAutomation{kTeam, name, std::move(when), std::move(conditions), std::move(then)});
    EXPECT_TRUE(r) << r.error().display();
    // A failed creation is already recorded by the check above. The empty rule lets a function
    // with a return value finish without touching a missing result.
    return r.value_or(Automation{});
  }
  // Moves the task as a person would, with what the process logged meanwhile.
  std::string move_logged(const std::string& id, const char* column) {
    // Capture begins before the move, because the rules run inside move_issue and log there.
    test::LogCapture captured;
    auto moved = move_issue(store(), id, kAna, column, std::nullopt, std::nullopt);
    std::string log = captured.text();
    EXPECT_TRUE(moved) << moved.error().display();
    return log;
  }
  static int count(const std::string& text, std::string_view what) {
    int n = 0;
    // The search resumes one character after the last hit, so overlapping matches count: "aa" is
    // found twice in "aaa".
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
  }
};

TEST_F(RulesTest, RulesNeedANameAndSomethingToDo) {
  struct Case {
    const char* name;
    std::vector<Action> then;
    const char* message;
  };
  // The name is checked before the actions: the first case lacks both and gets the message about
  // the name. Spaces and tabs alone count as no name.
  const Case cases[] = {
      {"  ", {}, "A rule needs a name."},
      {" \t", {action::Unassign{}}, "A rule needs a name."},
      {"Tidy", {}, "A rule needs something to do."},
  };
  for (const Case& c : cases) {
    auto r = create_automation(store(), NewAutomation{kTeam, c.name, trigger::Created{}, {}, c.then});
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().message(), c.message);
  }
  // The name and the action are fine here, so the unknown team is refused by the database and
  // comes back as a Db error instead of a worded message.
  auto other_team =
      create_automation(store(), NewAutomation{"no-team", "x", trigger::Created{}, {}, {action::Unassign{}}});
  ASSERT_FALSE(other_team);
  EXPECT_EQ(other_team.error().kind(), ErrorKind::Db);
}

TEST_F(RulesTest, RulesAreKeptInOrderAndSwitched) {
  Automation first = rule("  First ", trigger::Created{}, {action::SetPriority{Priority::High}},
                          {condition::Unowned{}});
  Automation second = rule("Second", trigger::OwnerChanged{}, {action::AddLabel{"l1"}});
  EXPECT_EQ(first.name, "First");
  EXPECT_TRUE(first.enabled);
  // A new rule goes behind the team's existing ones: the first gets a0 and the second a1.
  EXPECT_EQ(texts("SELECT position FROM automations ORDER BY position"), std::vector<std::string>({"a0", "a1"}));
  EXPECT_EQ(texts("SELECT conditions FROM automations WHERE id = '" + first.id + "'"),
            std::vector<std::string>({R"([{"kind":"unowned"}])"}));

  ASSERT_TRUE(set_automation_enabled(store(), first.id, false));
  auto rules = load_automations(store(), kTeam).value();
  ASSERT_EQ(rules.size(), 2u);
  EXPECT_EQ(rules[0].id, first.id);
  EXPECT_FALSE(rules[0].enabled);
  // Comparing the JSON text checks the whole record at once, and shows that what creation returned
  // equals what is loaded later.
  EXPECT_EQ(json::to_text(rules[1]), json::to_text(second));

  auto missing = set_automation_enabled(store(), "no-rule", true);
  ASSERT_FALSE(missing);
  EXPECT_STREQ(missing.error().entity(), "rule");
  ASSERT_TRUE(delete_automation(store(), second.id));
  // Deleting a rule that is already gone succeeds, whereas switching a missing rule is an error.
  ASSERT_TRUE(delete_automation(store(), second.id));
  EXPECT_EQ(load_automations(store(), kTeam).value().size(), 1u);
}

TEST_F(RulesTest, AnswersWhatItAppliedAndSkipsWhatChangesNothing) {
  Issue task = file("no rules yet");
  // run_rules is told the event directly. The task has not been moved to Done, and a MovedTo rule
  // looks only at the event, so these calls test the engine apart from move_issue. With no rules
  // the answer is an empty list.
  EXPECT_TRUE(run_rules(store(), task.id, trigger::MovedTo{kDone}, kAna).value().empty());

  Automation calm = rule("Calm down when done", trigger::MovedTo{kDone}, {action::SetPriority{Priority::None}});
  IssuePatch high;
  high.priority = Priority::High;
  // Raising the priority gives the rule something to undo. Without this step the task is already
  // at None and the action would be skipped.
  ASSERT_TRUE(update_issue(store(), task.id, kAna, high));
  auto applied = run_rules(store(), task.id, trigger::MovedTo{kDone}, kAna).value();
  ASSERT_EQ(applied.size(), 1u);
  EXPECT_EQ(load(task.id).priority, Priority::None);
  // The first run left the priority at None, so the same event now finds nothing to change and the
  // rule is not listed as applied.
  EXPECT_TRUE(run_rules(store(), task.id, trigger::MovedTo{kDone}, kAna).value().empty());
  // A later run fires the rule again.
  ASSERT_TRUE(update_issue(store(), task.id, kAna, high));
  EXPECT_EQ(run_rules(store(), task.id, trigger::MovedTo{kDone}, kAna).value().size(), 1u);

  ASSERT_TRUE(set_automation_enabled(store(), calm.id, false));
  ASSERT_TRUE(update_issue(store(), task.id, kAna, high));
  EXPECT_TRUE(run_rules(store(), task.id, trigger::MovedTo{kDone}, kAna).value().empty());
}

TEST_F(RulesTest, ChangesMadeByRulesRecordTheirHistoryUnderTheActingUser) {
  // Filing the urgent task sets off a chain: this rule assigns Ben and adds the label, the
  // assignment counts as an owner change, and that fires the second rule, which moves the task to
  // Doing.
  rule("Give urgent work to Ben", trigger::Created{}, {action::Assign{kBen}, action::AddLabel{"l1"}},
       {condition::PriorityAtLeast{Priority::High}, condition::Unowned{}});
  rule("Owned work starts", trigger::OwnerChanged{}, {action::MoveTo{kDoing}});
  // The label is added after the rule that names it, because creating a rule does not check its
  // labels. It has to exist before the task is filed, or the action would fail.
  exec("INSERT INTO labels (id, workspace_id, name, color) VALUES ('l1', 'w1', 'Hot', '#f00')");

  auto urgent = new_issue("Production is down");
  urgent.priority = Priority::Urgent;
  Issue task = file(urgent);
  EXPECT_EQ(task.assignee_id, std::optional<std::string>(kBen));
  EXPECT_EQ(task.state_id, kDoing);
  EXPECT_EQ(load_issue_label_ids(store(), task.id).value(), std::vector<std::string>({"l1"}));
  auto activities = load_issue_activities(store(), task.id).value();
  for (const auto& a : activities) EXPECT_EQ(a.actor_id, kAna);
  // Ben follows once the task is his, so he also hears of the rule's move.
  EXPECT_EQ(updates(task.id), std::vector<std::string>({"u-ben {\"kind\":\"assigned\"}",
                                                        "u-ben {\"kind\":\"stateChanged\",\"to\":\"Doing\"}"}));

  auto owned = new_issue("Owned already");
  owned.priority = Priority::Urgent;
  owned.assignee_id = kCai;
  EXPECT_EQ(file(owned).state_id, kTodo);
}

TEST_F(RulesTest, RulesThatUndoEachOtherStopWithinTheDepthLimit) {
  // The person moves the task to Doing, A sends it to Done and B sends it back to Doing. That last
  // move matches A again, yet A does not run twice in one chain, and this quiet stop logs no
  // warning.
  rule("A", trigger::MovedTo{kDoing}, {action::MoveTo{kDone}});
  rule("B", trigger::MovedTo{kDone}, {action::MoveTo{kDoing}});
  Issue task = file("ping pong");
  std::string log = move_logged(task.id, kDoing);
  EXPECT_EQ(count(log, kRuleDepthWarning), 0) << log;
  Issue after = load(task.id);
  EXPECT_EQ(after.state_id, kDoing);
  // The task passed through Done on the way, so leaving that column has to clear the completion
  // time.
  EXPECT_FALSE(after.completed_at.has_value());
  // The person's move, then A's, then B's.
  EXPECT_EQ(history(task.id).size(), 4u);
}

TEST_F(RulesTest, ARingOfRulesStopsAtTheDepthLimitWithAWarning) {
  struct Case {
    const char* what;
    std::vector<std::pair<const char*, const char*>> rules;  // when moved to first, move to second
    const char* ends_in;
  };
  const Case cases[] = {
      {"ring of three", {{kBacklog, kDoing}, {kDoing, kDone}, {kDone, kBacklog}}, kBacklog},
      {"chain of four", {{kBacklog, kDoing}, {kDoing, kDone}, {kDone, kCanceled}, {kCanceled, kTodo}}, kCanceled},
  };
  for (const Case& c : cases) {
    // The second case reuses two of the first one's triggers, so leftover rules would mix with its
    // chain.
    exec("DELETE FROM automations");
    for (const auto& [from, to] : c.rules)
      rule(std::string(from) + " to " + to, trigger::MovedTo{from}, {action::MoveTo{to}});
    Issue task = file(c.what);
    std::string log = move_logged(task.id, kBacklog);
    EXPECT_EQ(count(log, kRuleDepthWarning), 1) << c.what << ": " << log;
    EXPECT_EQ(count(log, "issue=" + task.id), 1) << log;
    Issue after = load(task.id);
    EXPECT_EQ(after.state_id, c.ends_in) << c.what;
    // Consistent: the row, its history and its journal agree on the column.
    auto h = history(task.id);
    EXPECT_NE(h.back().find(std::string("\"from_id\":\"")), std::string::npos);
    // The last journal entry must carry the column the task really ended in, or replicas that
    // merge the journal would settle on another one.
    EXPECT_EQ(journal("issues", task.id).back().fields["stateId"], c.ends_in) << c.what;
    EXPECT_EQ(h.size(), 1u + 1u + 3u) << c.what;  // created, the person's move, three by rules
  }
}

TEST_F(RulesTest, AReachedRuleFiresOnMovesOnly) {
  rule("Finished work is low", trigger::Reached{StateKind::Completed}, {action::SetPriority{Priority::Low}});
  // Filing straight into Done raises Created and not a move, so the priority stays None.
  auto into_done = new_issue("filed as done");
  into_done.state_id = kDone;
  EXPECT_EQ(file(into_done).priority, Priority::None);
  Issue task = file("moved to done");
  // The issue returned by move_issue is the one left after the rules have run, so the caller sees
  // the lowered priority without loading it again.
  EXPECT_EQ(move_issue(store(), task.id, kAna, kDone, std::nullopt, std::nullopt).value().priority, Priority::Low);
}

TEST_F(RulesTest, AFailingActionEndsTheRunButNotTheChange) {
  // The second of three actions fails. The priority set before it stays, and the assignment after
  // it is not carried out.
  rule("Tag", trigger::MovedTo{kDoing}, {action::SetPriority{Priority::High}, action::AddLabel{"no-such-tag"},
                                          action::Assign{kBen}});
  Issue task = file("fails halfway");
  test::LogCapture captured;
  auto moved = move_issue(store(), task.id, kAna, kDoing, std::nullopt, std::nullopt);
  std::string log = captured.text();
  // The person's move succeeds all the same. A failing rule is reported in the log and not through
  // the result of the change that fired it.
  ASSERT_TRUE(moved) << moved.error().display();
  EXPECT_EQ(moved->state_id, kDoing);
  EXPECT_EQ(moved->priority, Priority::High);
  EXPECT_EQ(moved->assignee_id, std::nullopt);
  EXPECT_NE(log.find("ERROR wenlo_core::store::sqlite: rules.cpp:"), std::string::npos) << log;
  EXPECT_NE(log.find(": a rule could not run error=\"tag not found"), std::string::npos) << log;
  EXPECT_NE(log.find(" issue=" + task.id), std::string::npos) << log;

  // A direct call hands the error to its caller. The priority is already High, so that action is
  // skipped and the missing label fails the run again.
  auto direct = run_rules(store(), task.id, trigger::MovedTo{kDoing}, kAna);
  ASSERT_FALSE(direct);
  EXPECT_EQ(direct.error().kind(), ErrorKind::NotFound);
}

// The guard against a run starting itself again belongs to that run: changes
// made on other threads meanwhile still run their own rules.
TEST_F(RulesTest, EveryThreadsChangesRunTheirRules) {
  rule("Started work is urgent", trigger::MovedTo{kDoing}, {action::SetPriority{Priority::Urgent}});
  rule("Urgent work is Ben's", trigger::MovedTo{kDoing}, {action::Assign{kBen}});
  constexpr int kThreads = 4, kEach = 10;
  std::vector<std::vector<std::string>> ids(kThreads);
  // All tasks are filed before a thread starts, so the moves are the only work that overlaps. The
  // lists are not changed after this, and each thread reads just its own.
  for (auto& list : ids)
    for (int i = 0; i < kEach; ++i) list.push_back(file("task").id);
  std::vector<std::thread> threads;
  // t is captured by value because the loop goes on changing it while the threads run. ids is
  // captured by reference and outlives them, as they are joined below.
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      for (const auto& id : ids[t]) EXPECT_TRUE(move_issue(store(), id, kAna, kDoing, std::nullopt, std::nullopt));
    });
  for (auto& th : threads) th.join();
  // Both rules must have run for each of the 4 * 10 = 40 tasks. With one guard shared by all
  // threads, a move made during another thread's run could skip its rules and the count would fall
  // short.
  EXPECT_EQ(query_integer("SELECT count(*) FROM issues WHERE state_id = 's-doing' AND priority = 'urgent' "
                          "AND assignee_id = 'u-ben'"),
            kThreads * kEach);
}

}  // namespace
}  // namespace wenlo
