/*
 * Checks task templates from creation to deletion, and the filing of tasks from them. Templates
 * are made through the store, then compared with their rows, their journal entries and the tasks
 * they fill in. Names are unique within a workspace, and that shapes the setups: tests that need
 * several templates give each its own name. The last test covers filings that must fail without
 * leaving a task or a journal entry behind.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "core/base/clock.hpp"
#include "core/json/text.hpp"
#include "core/json/value_tree.hpp"
#include "core/model/planning.hpp"
#include "core/records/labels_links.hpp"
#include "core/records/templates.hpp"
#include "core/store/error_text.hpp"
#include "core/records/recurrences.hpp"
#include "core/store/task_fixture.hpp"

namespace wenlo {
namespace {

constexpr std::int64_t kDay = 86'400;

class TemplatesTest : public test::TaskFixture {
 protected:
  // Static so that make() can call it in a default argument, where there is no object to call it
  // on.
  static IssueTemplate payload(const std::string& title) {
    IssueTemplate p;
    p.title = title;
    return p;
  }
  // Without a team, the template belongs to the workspace as a whole. A failed creation marks the
  // test as failed and hands back an empty template.
  Template make(const std::string& name, std::optional<std::string_view> team = std::nullopt,
                const IssueTemplate& p = payload("Fill me in")) {
    auto t = create_template(store(), kWorkspace, team, name, p);
    EXPECT_TRUE(t) << t.error().display();
    return t.value_or(Template{});
  }
  std::vector<std::string> template_names() {
    std::vector<std::string> out;
    auto all = load_templates(store(), kWorkspace).value();
    for (const Template& t : all) out.push_back(t.name);
    return out;
  }
};

TEST_F(TemplatesTest, ATemplateIsStoredTrimmedAfterTheWorkspacesLastAndJournalled) {
  Template standup = make("  Standup \t", std::nullopt, payload("  Daily standup "));
  EXPECT_EQ(standup.name, "Standup");
  EXPECT_EQ(standup.payload.title, "  Daily standup ");  // only the name is trimmed
  EXPECT_EQ(standup.team_id, std::nullopt);
  EXPECT_EQ(standup.position, "a0");
  EXPECT_EQ(standup.created_at, standup.updated_at);

  // One order for the whole workspace, whatever the team.
  add_second_team();
  Template bug = make("Bug report", kTeam);
  Template review = make("Review", "t2");
  // Positions are compared as text, and each new one must sort after the last in the workspace,
  // even though these three templates have no team, t1 and t2.
  EXPECT_LT(standup.position, bug.position);
  EXPECT_LT(bug.position, review.position);
  EXPECT_EQ(template_names(), (std::vector<std::string>{"Standup", "Bug report", "Review"}));
  EXPECT_EQ(json::to_value(load_templates(store(), kWorkspace).value()[1]), json::to_value(bug));

  // The payload travels as the column's text.
  auto entries = journal("templates", standup.id);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].op, "insert");
  json::Value want = json::to_value(standup);
  // As with teams, updatedAt is not among the journalled fields.
  want.erase("updatedAt");
  want["payload"] = json::to_text(standup.payload);
  EXPECT_EQ(entries[0].fields, want);
  // The column and the journal entry must hold the same text character for character, not just
  // equal JSON.
  EXPECT_EQ(texts("SELECT payload FROM templates WHERE id = '" + standup.id + "'"),
            std::vector<std::string>{want["payload"].get<std::string>()});
}

TEST_F(TemplatesTest, ABlankNameOrTitleOrATakenNameIsRefused) {
  make("Standup");
  exec(
      "INSERT INTO workspaces (id, name, slug, created_at, updated_at) VALUES ('w2', 'Other', 'other', "
      "'2024-01-01 00:00:00+00:00', '2024-01-01 00:00:00+00:00')");
  // Taken after the first template is in, so the final check can count just what the cases add.
  const std::int64_t entries = query_integer("SELECT count(*) FROM sync_ops");
  struct Case {
    const char* workspace;
    const char* name;
    const char* title;
    std::string want;
  };
  // With name and title both blank, the name is reported first. " Standup " clashes because names
  // are compared after trimming, and the same name is free in w2 because each workspace has its
  // own set.
  const Case cases[] = {
      {"w1", " ", "\t", "Invalid: A template needs a name."},
      {"w1", "Triage", " ", "Invalid: A template needs a title to fill in."},
      {"w1", " Standup ", "Again", "Conflict: There's already a template called \"Standup\"."},
      // A workspace that is not stored reads as the same clash.
      {"w9", "Standup", "Again", "Conflict: There's already a template called \"Standup\"."},
      {"w2", "Standup", "Again", "ok"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(test::outcome(create_template(store(), c.workspace, std::nullopt, c.name, payload(c.title))), c.want)
        << c.name;
  // The two rows are the first "Standup" and the one accepted in w2; the refused cases add neither
  // a row nor an entry.
  EXPECT_EQ(query_integer("SELECT count(*) FROM templates"), 2);
  EXPECT_EQ(query_integer("SELECT count(*) FROM sync_ops"), entries + 1);
}

TEST_F(TemplatesTest, DeletingATemplateTakesItsRepeatingWorkWithOneEntry) {
  Template t = make("Standup");
  Recurrence r = create_recurrence(store(), kWorkspace, kTeam, t.id, Cadence::Daily, 1,
                                   parse_timestamp("2024-05-06T09:00:00Z").value())
                     .value();
  ASSERT_TRUE(delete_template(store(), t.id));
  EXPECT_TRUE(load_templates(store(), kWorkspace).value().empty());
  EXPECT_TRUE(load_recurrences(store(), kWorkspace).value().empty());
  auto entries = journal("templates", t.id);
  // The first entry is the insert from make(), the second the delete, which has no fields.
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[1].op, "delete");
  EXPECT_EQ(entries[1].fields, json::Value::object());
  EXPECT_EQ(journal("recurrences", r.id).size(), 1u);  // its insert only

  // A second delete is an error here, unlike delete_team(), which accepts an id that is not
  // stored.
  EXPECT_EQ(test::outcome(delete_template(store(), t.id)), "NotFound: template " + t.id);
}

TEST_F(TemplatesTest, FilingFromATemplateFillsTheTaskWithItsTags) {
  Label tag = create_label(store(), kWorkspace, "Ops", "").value();
  IssueTemplate p = payload(" Weekly report ");
  p.description = "Numbers for the week";
  p.priority = Priority::High;
  p.estimate = 3;
  p.label_ids = {tag.id};
  p.due_in_days = 3;
  add_second_team();
  // The template's own team plays no part: the task goes where the caller says.
  Template t = make("Report", "t2", p);

  // Filing reads the clock itself, so the due date cannot be known exactly. It must fall between
  // the times taken just before and just after the call, each moved on by 3 days of 86,400
  // seconds.
  const Timestamp before = current_time();
  Issue issue = create_issue_from_template(store(), t.id, kTeam, kBen).value();
  const Timestamp after = current_time();
  // The title is trimmed when the task is filed; the template itself keeps the spaces around it.
  EXPECT_EQ(issue.title, "Weekly report");
  EXPECT_EQ(issue.description, "Numbers for the week");
  EXPECT_EQ(issue.priority, Priority::High);
  EXPECT_EQ(issue.estimate, 3);
  EXPECT_EQ(issue.team_id, kTeam);
  // The template names no column, so the task lands in the team's unstarted one.
  EXPECT_EQ(issue.state_id, kTodo);
  EXPECT_EQ(issue.creator_id, kBen);
  EXPECT_EQ(issue.assignee_id, std::nullopt);
  ASSERT_TRUE(issue.due_date);
  EXPECT_GE(*issue.due_date, *before.plus_seconds(3 * kDay));
  EXPECT_LE(*issue.due_date, *after.plus_seconds(3 * kDay));
  EXPECT_EQ(load_issue_label_ids(store(), issue.id).value(), std::vector<std::string>{tag.id});

  // A template without days or tags gives a task with no due date and no labels, not one due
  // today.
  Issue plain = create_issue_from_template(store(), make("Plain").id, kTeam, kAna).value();
  EXPECT_EQ(plain.due_date, std::nullopt);
  EXPECT_TRUE(load_issue_label_ids(store(), plain.id).value().empty());

  EXPECT_EQ(test::outcome(create_issue_from_template(store(), "tpl-none", kTeam, kAna)), "NotFound: template tpl-none");
}

TEST_F(TemplatesTest, AFilingThatCannotFinishFilesNoTask) {
  // The label is deleted before a template refers to it, so the first case has both a missing
  // label and a missing team; the team is the one reported.
  Label gone = create_label(store(), kWorkspace, "Gone", "").value();
  ASSERT_TRUE(delete_label(store(), gone.id));
  // The second team is set up with "started" and so offers no column that a new task may enter.
  add_second_team("started");
  struct Case {
    const char* what;
    std::vector<std::string> labels;
    std::optional<std::int64_t> due_in_days;
    const char* team;
    std::string want;
  };
  const std::string beyond = "Invalid: That number of days puts the due date beyond the dates Wenlo can keep.";
  // The extreme day counts would overflow 64 bits once multiplied into seconds, so they have to
  // end in an error and not wrap round to some valid date.
  const Case cases[] = {
      {"a team that is gone", {gone.id}, std::nullopt, "t-gone", "NotFound: team t-gone"},
      {"days past the last date", {}, std::numeric_limits<std::int64_t>::max(), kTeam, beyond},
      {"days before the first date", {}, std::numeric_limits<std::int64_t>::min(), kTeam, beyond},
      {"a team without a column for it", {}, std::nullopt, "t2", "Invalid: This team has no columns to put a task in."},
  };
  int n = 0;
  for (const Case& c : cases) {
    IssueTemplate p = payload("Check");
    p.label_ids = c.labels;
    p.due_in_days = c.due_in_days;
    // The counter gives each template a fresh name, T1 to T4, since a repeated one would be
    // refused as a conflict.
    Template t = make("T" + std::to_string(++n), std::nullopt, p);
    EXPECT_EQ(test::outcome(create_issue_from_template(store(), t.id, c.team, kAna)), c.want) << c.what;
  }
  // Checked after the loop, so one task or journal entry left by any of the four failed filings is
  // enough to fail the test.
  EXPECT_EQ(query_integer("SELECT count(*) FROM issues"), 0);
  EXPECT_EQ(query_integer("SELECT count(*) FROM sync_ops WHERE entity = 'issues'"), 0);
}

}  // namespace
}  // namespace wenlo
