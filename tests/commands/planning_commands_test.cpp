// The planning commands through the real frame: argument reading, answers
// in their JSON forms, errors and nudges.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <mutex>

#include "commands/command_table.hpp"
#include "commands/sticky_program.hpp"
#include "commands/sticky_windows.hpp"
#include "core/base/clock.hpp"
#include "core/json/value_tree.hpp"
#include "host_fixture.hpp"

namespace wenlo::commands {
namespace {

// Stands in for the real note windows and writes down what the commands ask of them. The mutex
// guards both lists while commands run; the tests read the lists without it, so they may do so
// only between calls.
class RecordedWindows : public StickyWindows {
 public:
  std::expected<void, std::string> open_sticky_window(const Sticky& sticky) override {
    std::lock_guard lock(mutex);
    // The page is noted before the refusal, so a note whose window failed still has its id in the
    // list, which the first test needs to look it up.
    pages.push_back(sticky_page(sticky));
    if (refuse) return std::unexpected("the display is gone");
    return {};
  }
  void dismiss_stickies_if_unfocused() override { record("dismiss"); }
  void close_sticky_by_label(std::string_view label) override { record("close " + std::string(label)); }
  std::vector<StickyGeometry> visible_sticky_frames() override {
    record("frames");
    // The negative x shows that a position left of the origin reaches the answer with its sign.
    return {{-10, 20, 340, 400}};
  }
  // Takes the mutex itself, so it must not be called with the mutex held: std::mutex cannot be
  // locked twice by one thread.
  void record(std::string step) {
    std::lock_guard lock(mutex);
    steps.push_back(std::move(step));
  }
  std::mutex mutex;
  std::vector<std::string> pages;
  std::vector<std::string> steps;
  // While true, open_sticky_window fails after noting the page; a test sets it between calls.
  bool refuse = false;
};

// Builds its own host instead of calling start, because the host has to be given the recorded
// windows. That leaves the inherited store_ empty, so store(), query_integer and exec_sql's
// sibling handle are not interchangeable here: a test that wants to look into the database opens
// the file itself.
class PlanningCommandsTest : public test::HostFixture {
 protected:
  void SetUp() override {
    auto store = open_store_file(dir_.file("wenlo.db"));
    ASSERT_TRUE(store) << store.error().display();
    auto registry = CommandRegistry::of(all_commands());
    ASSERT_TRUE(registry) << registry.error().display();
    // The clock stands still at noon UTC on 1 June 2024, so figures counted from now, such as a
    // cycle's days left, can be compared exactly.
    host_ = std::make_unique<CommandHost>(std::move(*registry), std::move(*store),
                                          fixed_clock(parse_timestamp("2024-06-01T12:00:00Z").value()), 2, 2,
                                          &windows_);
    // The first note makes the workspace "My workspace" with its sample team.
    ASSERT_EQ(call("new_sticky").text, "null");
    // A page reads "sticky.html?id=" followed by the note's id, so cutting off the prefix leaves
    // the id.
    std::string id = windows_.pages.at(0).substr(std::string("sticky.html?id=").size());
    workspace_ = ok("sticky_bootstrap", R"({"id":")" + id + R"("})")["sticky"]["workspaceId"];
  }

  // The value of a successful call, as a JSON tree.
  json::Value ok(const std::string& command, const std::string& args = "{}") {
    Answer a = call(command, args);
    EXPECT_TRUE(a.ok()) << command << " " << args << ": " << a.text;
    return json::parse(a.ok() ? a.text : "null").value();
  }
  // Takes the first team listed, which in the fresh workspace is its only one.
  std::string team() { return ok("list_teams", R"({"workspaceId":")" + workspace_ + R"("})")[0]["id"]; }
  // One of the sample tasks of the team.
  std::string task(const std::string& team_id) {
    // With no grouping and no filters the tasks come in the first group, and the first of them is
    // taken, so the sample team must have at least one.
    auto groups = ok("run_view", R"({"workspaceId":")" + workspace_ + R"(","teamId":")" + team_id +
                                     R"(","spec":{"layout":"list","groupBy":"none","sortBy":"manual",)"
                                     R"("sortDirection":"ascending","filters":[],"showEmptyGroups":false}})");
    return groups[0]["issues"][0]["id"];
  }

  RecordedWindows windows_;
  std::string workspace_;
};

TEST_F(PlanningCommandsTest, ANoteWhoseWindowFailsIsNotLeftBehind) {
  ASSERT_EQ(windows_.pages.size(), 1u);
  EXPECT_TRUE(windows_.pages[0].starts_with("sticky.html?id="));
  windows_.refuse = true;
  std::uint64_t before = nudges();
  Answer refused = call("new_sticky");
  EXPECT_EQ(refused.kind, Answer::Kind::Error);
  EXPECT_EQ(refused.text, R"({"code":"internal","message":"the display is gone"})");
  // The failed call ran as a job, so it nudges once like a successful one.
  EXPECT_EQ(nudges(), before + 1);
  // The refused note is gone; the first one stays.
  auto id_of = [](const std::string& page) { return page.substr(std::string("sticky.html?id=").size()); };
  // Page 1 belongs to the refused note and page 0 to the one made in SetUp.
  Answer gone = call("sticky_bootstrap", R"({"id":")" + id_of(windows_.pages.at(1)) + R"("})");
  EXPECT_EQ(gone.kind, Answer::Kind::Error);
  EXPECT_NE(gone.text.find("not-found"), std::string::npos) << gone.text;
  auto boot = ok("sticky_bootstrap", R"({"id":")" + id_of(windows_.pages[0]) + R"("})");
  // The note's theme and the theme at the top level are separate values: the note is "dark" while
  // the other is "system".
  EXPECT_EQ(boot["sticky"]["theme"], "dark");
  EXPECT_EQ(boot["themes"].size(), 8u);
  EXPECT_EQ(boot["theme"], "system");
}

TEST_F(PlanningCommandsTest, TheNoteWindowCommandsActOnStickyWindowsOnly) {
  // The steps are what the windows must have been asked to do. Only a label starting with
  // "sticky-" is passed on: "main" and "stickyish" also answer null, but the windows hear nothing
  // of them.
  struct Case {
    const char* command;
    const char* args;
    const char* answer;
    std::vector<std::string> steps;
  } cases[] = {
      {"sticky_focus_lost", "{}", "null", {"dismiss"}},
      {"close_sticky_window", R"({"label":"sticky-3"})", "null", {"close sticky-3"}},
      {"close_sticky_window", R"({"label":"main"})", "null", {}},
      {"close_sticky_window", R"({"label":"stickyish"})", "null", {}},
      {"visible_sticky_windows", "{}", R"([{"x":-10,"y":20,"width":340,"height":400}])", {"frames"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.command) + " " + c.args);
    // Without this the calls of earlier cases would pile up and spoil the comparison.
    windows_.steps.clear();
    Answer a = call(c.command, c.args);
    EXPECT_TRUE(a.ok()) << a.text;
    EXPECT_EQ(a.text, c.answer);
    EXPECT_EQ(windows_.steps, c.steps);
  }
  Answer unlabelled = call("close_sticky_window", "{}");
  EXPECT_EQ(unlabelled.kind, Answer::Kind::ShellText);
}

TEST_F(PlanningCommandsTest, MilestoneTargetsAreDatesOrInstants) {
  auto project = ok("create_project", R"({"workspaceId":")" + workspace_ + R"(","name":"  Launch "})");
  EXPECT_EQ(project["name"], "Launch");
  EXPECT_EQ(project["status"], "planned");
  EXPECT_EQ(project["rollup"].dump(), R"({"total":0,"done":0,"inProgress":0})");
  std::string id = project["id"];
  // Three outcomes share the stored field: an instant that must come back, a null pointer for a
  // target of JSON null, which is accepted and kept as null, and the word "refused" for a target
  // turned away while reading. A bare date is kept as noon UTC, and 08:00 at +02:00 becomes
  // 06:00Z. 30 February is refused because no such day exists.
  struct Case {
    const char* target;
    const char* stored;  // null for a refusal while reading
  } cases[] = {
      {R"("2025-03-31")", "2025-03-31T12:00:00Z"},
      {R"("2025-03-31T08:00:00+02:00")", "2025-03-31T06:00:00Z"},
      {"null", nullptr},
      {R"("2025-02-30")", "refused"},
      {R"("tomorrow")", "refused"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    std::uint64_t before = nudges();
    // The target goes in as raw JSON, so its quotes belong to the case and null can be sent as
    // well.
    Answer a = call("create_milestone",
                    R"({"projectId":")" + id + R"(","name":"M","targetDate":)" + c.target + "}");
    // The pointer has to be tested first, since a std::string cannot be made from a null one.
    if (c.stored && std::string(c.stored) == "refused") {
      EXPECT_EQ(a.kind, Answer::Kind::ShellText) << a.text;
      EXPECT_TRUE(a.text.starts_with("invalid args `targetDate` for command `create_milestone`")) << a.text;
      EXPECT_EQ(nudges(), before);
      // A refusal is a plain sentence, not JSON, so it must not reach the parsing below.
      continue;
    }
    ASSERT_TRUE(a.ok()) << a.text;
    auto milestone = json::parse(a.text).value();
    if (c.stored) {
      EXPECT_EQ(milestone["targetDate"], c.stored);
    } else {
      EXPECT_TRUE(milestone["targetDate"].is_null());
    }
  }
}

TEST_F(PlanningCommandsTest, ArgumentsAreReadAsTheFrontEndSendsThem) {
  std::string team_id = team();
  // Ids such as "p" name nothing, which does not matter: reading fails before anything is looked
  // up. For arguments wrapped in one object the sentence names the outer key, so a bad startsAt is
  // reported under `args`. A fractional minute count, a number for a boolean and a bare string for
  // a list are refused, not converted.
  struct Case {
    const char* command;
    std::string args;
    const char* text_start;
  } cases[] = {
      {"set_project_status", R"({"id":"p","status":"in_progress"})", "invalid args `status`"},
      {"set_project_status", R"({"id":"p","status":"InProgress"})", "invalid args `status`"},
      {"archive_project", R"({"id":"p","archived":"yes"})", "invalid args `archived`"},
      {"set_initiative_projects", R"({"id":"g","projectIds":"p"})", "invalid args `projectIds`"},
      {"run_view", R"({"workspaceId":"w","spec":{}})", "invalid args `teamId`"},
      {"create_cycle", R"({"args":{"teamId":"t","name":null,"startsAt":"soon","endsAt":"later"}})",
       "invalid args `args`"},
      {"log_time", R"({"issueId":"i","minutes":1.5,"note":""})", "invalid args `minutes`"},
      {"set_recurrence_enabled", R"({"id":"r","enabled":1})", "invalid args `enabled`"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    std::uint64_t before = nudges();
    Answer a = call(c.command, c.args);
    EXPECT_EQ(a.kind, Answer::Kind::ShellText) << a.text;
    EXPECT_TRUE(a.text.starts_with(c.text_start)) << a.text;
    // An argument refused while reading starts no job, so there is no nudge.
    EXPECT_EQ(nudges(), before);
  }
  // A cycle as an array in field order, and a task's cycle taken away by leaving the key out.
  auto made = ok("create_cycle", R"({"args":[")" + team_id +
                                     R"(",null,"2024-08-10T00:00:00+02:00","2024-08-24T00:00:00Z"]})");
  // Midnight at +02:00 is 22:00 UTC on the day before.
  EXPECT_EQ(made["startsAt"], "2024-08-09T22:00:00Z");
  // From noon on 1 June to midnight on 24 August is 83.5 days, of which the whole 83 are answered.
  EXPECT_EQ(made["daysLeft"], 83);
  std::string issue = task(team_id);
  EXPECT_EQ(ok("set_issue_cycle", R"({"issueId":")" + issue + R"(","cycleId":")" + std::string(made["id"]) +
                                      R"("})")["cycleId"],
            made["id"]);
  EXPECT_TRUE(ok("set_issue_cycle", R"({"issueId":")" + issue + R"("})")["cycleId"].is_null());
}

TEST_F(PlanningCommandsTest, ErrorsCarryTheirCodes) {
  std::string team_id = team();
  std::string cycle = ok("create_cycle", R"({"args":{"teamId":")" + team_id +
                                             R"(","name":"C","startsAt":"2024-07-01T00:00:00Z","endsAt":"2024-07-08T00:00:00Z"}})")["id"];
  // A null error marks a call that must succeed. The cases run in order: the first complete_cycle
  // finishes the cycle so that the second meets the conflict. A cadence of "Weekly" is read as
  // plain text and refused only by the job, hence an error with a code; the names are lower case,
  // as in "monthly" further down. The 1441 minutes are one more than a day holds.
  struct Case {
    const char* command;
    std::string args;
    const char* error;
  } cases[] = {
      {"delete_team", R"({"id":")" + team_id + R"(","password":"x"})",
       R"({"code":"invalid","message":"Cannot delete the only team in a workspace."})"},
      {"complete_cycle", R"({"id":")" + cycle + R"("})", nullptr},
      {"complete_cycle", R"({"id":")" + cycle + R"("})",
       R"({"code":"conflict","message":"That cycle is already finished."})"},
      {"delete_initiative", R"({"id":"nope"})", R"({"code":"not-found","message":"goal not found"})"},
      {"delete_view", R"({"id":"nope"})", R"({"code":"not-found","message":"view not found"})"},
      {"create_recurrence", R"({"args":{"workspaceId":"w","teamId":"t","templateId":"x","cadence":"Weekly","interval":1}})",
       R"({"code":"invalid","message":"Weekly is not a valid Cadence"})"},
      {"add_team", R"({"workspaceId":")" + workspace_ + R"(","name":"Ops","key":"1ab"})",
       R"({"code":"invalid","message":"A team key has to start with a letter."})"},
      {"log_time", R"({"issueId":"i","minutes":1441,"note":""})",
       R"({"code":"invalid","message":"That's more than a day. Log it in pieces."})"},
      {"delete_sticky", R"({"id":"nope"})", R"({"code":"not-found","message":"sticky not found"})"},
  };
  for (const Case& c : cases) {
    // The brackets make the first sum a std::string; two plain C strings cannot be added.
    SCOPED_TRACE(c.command + (" " + c.args));
    std::uint64_t before = nudges();
    Answer a = call(c.command, c.args);
    if (c.error) {
      EXPECT_EQ(a.kind, Answer::Kind::Error);
      EXPECT_EQ(a.text, c.error);
    } else {
      EXPECT_TRUE(a.ok()) << a.text;
    }
    // Success and error alike count one nudge, because both ran as a job.
    EXPECT_EQ(nudges(), before + 1);
  }
}

TEST_F(PlanningCommandsTest, ATaskTimeIsAnsweredWhole) {
  std::string issue = task(team());
  auto started = ok("toggle_timer", R"({"issueId":")" + issue + R"("})");
  EXPECT_TRUE(started["mineIsRunning"].get<bool>());
  EXPECT_TRUE(started["total"]["running"].get<bool>());
  // 1440 minutes is a full day and still accepted; one minute more is refused in the test above.
  auto logged = ok("log_time", R"({"issueId":")" + issue + R"(","minutes":1440,"note":"day"})");
  EXPECT_EQ(logged["entries"].size(), 2u);
  // The running timer is the second entry but adds nothing to the total while the clock stands
  // still.
  EXPECT_EQ(logged["total"]["minutes"], 1440);
  std::string entry = logged["entries"][1]["id"];
  // The entry belongs to another task than the one named, so nothing is deleted and the call does
  // not fail. It answers the time of "other", which has no entries; the last check shows that both
  // real ones remain.
  auto kept = ok("delete_time_entry", R"({"id":")" + entry + R"(","issueId":"other"})");
  EXPECT_TRUE(kept["entries"].empty());
  EXPECT_EQ(ok("issue_time", R"({"issueId":")" + issue + R"("})")["entries"].size(), 2u);
}

TEST_F(PlanningCommandsTest, ViewsAreSavedAndRun) {
  std::string team_id = team();
  auto view = ok("create_view", R"({"workspaceId":")" + workspace_ + R"(","teamId":null,"name":"All",)"
                                R"("spec":{"layout":"board","groupBy":"state","sortBy":"title","sortDirection":"descending","filters":[],"showEmptyGroups":true}})");
  EXPECT_EQ(view["groupBy"], "state");
  EXPECT_TRUE(view["teamId"].is_null());
  // Null for the name or the spec means leave as it is, so the view keeps its name.
  auto unchanged = ok("update_view", R"({"id":")" + std::string(view["id"]) + R"(","name":null,"spec":null})");
  EXPECT_EQ(unchanged["name"], "All");
  // The spec may also come as an array in field order: layout, grouping, sorting, direction,
  // filters, empty groups.
  auto groups = ok("run_view", R"({"workspaceId":")" + workspace_ + R"(","teamId":")" + team_id +
                                   R"(","spec":["list","state","manual","ascending",[],true]})");
  ASSERT_TRUE(groups.is_array());
  ASSERT_FALSE(groups.empty());
  EXPECT_TRUE(groups[0].contains("stateKind"));
  // Running a spec does not save it, so the one created view is the only one listed.
  EXPECT_EQ(ok("list_views", R"({"workspaceId":")" + workspace_ + R"("})").size(), 1u);
}

TEST_F(PlanningCommandsTest, DatesOutsideTheKeptYearsNeverEnterTheStore) {
  const std::string team_id = team();
  const std::string ws = R"("workspaceId":")" + workspace_ + R"(")";
  const std::string team_arg = R"("teamId":")" + team_id + R"(")";
  // Makes a template due the given number of days after its use and returns its id. The number is
  // not checked against the kept years here; an offset too far away is refused only when a task is
  // made from the template.
  auto template_due_in = [&](const char* days) -> std::string {
    return ok("create_template", "{" + ws + R"(,"teamId":null,"name":"In )" + days +
                                     R"( days","payload":{"title":"Far","dueInDays":)" + days + "}}")["id"];
  };
  // This cycle ends on the last day of 9999 and is accepted. Completing it is what fails, because
  // the cycle to follow would end in the year 10000 or later.
  std::string last_cycle = ok("create_cycle", R"({"args":{)" + team_arg +
                                                  R"(,"startsAt":"9999-12-01T00:00:00Z","endsAt":"9999-12-31T00:00:00Z"}})")["id"];
  std::string project = ok("create_project", "{" + ws + R"(,"name":"Far"})")["id"];
  std::string sticky_id = windows_.pages.at(0).substr(std::string("sticky.html?id=").size());
  json::Value sticky = ok("sticky_bootstrap", R"({"id":")" + sticky_id + R"("})")["sticky"];
  // Only this field of a note the host itself answered is changed, so the refusal can come from
  // nothing but the date.
  sticky["createdAt"] = "-0001-06-01T00:00:00Z";
  const std::string run_too_far = "That interval puts the next run beyond the dates Wenlo can keep.";
  const std::string due_too_far = "That number of days puts the due date beyond the dates Wenlo can keep.";
  // Dates worked out by a job fail with a coded error, dates sent as arguments are refused while
  // reading. From June 2024, 3000000 days lead to about the year 10238, 800000 days back to before
  // the year 0, and 100000 months to 10357. The end 9999-12-31T23:00 at -05:00 looks in range but
  // is 04:00 UTC on 1 January 10000.
  struct Case {
    const char* what;
    const char* command;
    std::string args;
    Answer::Kind kind;
    std::string text;  // the whole error, or how a refused argument's sentence starts
  } cases[] = {
      {"a due offset past 9999", "create_issue_from_template",
       R"({"templateId":")" + template_due_in("3000000") + R"(",)" + team_arg + "}", Answer::Kind::Error,
       R"({"code":"invalid","message":")" + due_too_far + R"("})"},
      {"a due offset before 0000", "create_issue_from_template",
       R"({"templateId":")" + template_due_in("-800000") + R"(",)" + team_arg + "}", Answer::Kind::Error,
       R"({"code":"invalid","message":")" + due_too_far + R"("})"},
      {"a cadence past 9999", "create_recurrence",
       R"({"args":{)" + ws + "," + team_arg + R"(,"templateId":")" + template_due_in("1") +
           R"(","cadence":"monthly","interval":100000}})",
       Answer::Kind::Error, R"({"code":"invalid","message":")" + run_too_far + R"("})"},
      {"a cycle rolling over past 9999", "complete_cycle", R"({"id":")" + last_cycle + R"("})", Answer::Kind::Error,
       R"({"code":"invalid","message":"The next cycle would end beyond the last date Wenlo can hold."})"},
      {"a signed year", "create_cycle",
       R"({"args":{)" + team_arg + R"(,"startsAt":"-9999-01-01T00:00:00Z","endsAt":"2024-01-01T00:00:00Z"}})",
       Answer::Kind::ShellText, "invalid args `args` for command `create_cycle`"},
      {"a year 9999 whose offset makes it 10000", "create_cycle",
       R"({"args":{)" + team_arg + R"(,"startsAt":"2024-01-01T00:00:00Z","endsAt":"9999-12-31T23:00:00-05:00"}})",
       Answer::Kind::ShellText, "invalid args `args` for command `create_cycle`"},
      {"a milestone before 0000", "create_milestone",
       R"({"projectId":")" + project + R"(","name":"M","targetDate":"-0001-06-01T00:00:00Z"})",
       Answer::Kind::ShellText, "invalid args `targetDate` for command `create_milestone`"},
      {"a note made before 0000", "save_sticky", R"({"sticky":)" + sticky.dump() + "}", Answer::Kind::ShellText,
       "invalid args `sticky` for command `save_sticky`"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Answer a = call(c.command, c.args);
    EXPECT_EQ(a.kind, c.kind) << a.text;
    EXPECT_TRUE(a.text.starts_with(c.text)) << a.text;
  }
  // An import's due date past 9999 is left out like any date it cannot read.
  auto imported = ok("apply_import", R"({"args":{)" + ws + "," + team_arg +
                                         R"(,"text":"Title,Due date\nImported far,9999-12-31T23:00:00-05:00\n"}})");
  ASSERT_EQ(imported, 1) << imported.dump();
  // Nothing refused was kept, and every listing still reads.
  auto store = open_store_file(dir_.file("wenlo.db"));
  ASSERT_TRUE(store);
  // A failed query counts as -1, so it cannot pass for the zero rows expected below.
  auto count = [&](const std::string& sql) { return store->lock().value()->query_integer(sql).value_or(-1); };
  // The templates' tasks would be titled "Far", so a count of zero shows that the refused ones
  // left nothing behind.
  EXPECT_EQ(count("SELECT count(*) FROM issues WHERE title = 'Far'"), 0);
  EXPECT_EQ(count("SELECT count(*) FROM issues WHERE title = 'Imported far' AND due_date IS NULL"), 1);
  EXPECT_EQ(count("SELECT count(*) FROM recurrences"), 0);
  // Stored years outside 0000 to 9999 begin with a sign, so the first character is enough to find
  // them.
  EXPECT_EQ(count("SELECT count(*) FROM cycles WHERE substr(starts_at, 1, 1) IN ('+', '-') OR "
                  "substr(ends_at, 1, 1) IN ('+', '-')"),
            0);
  EXPECT_EQ(count("SELECT count(*) FROM milestones"), 0);
  EXPECT_EQ(count("SELECT count(*) FROM stickies WHERE created_at LIKE '-%'"), 0);
  // The answers are not used: ok fails the test if a listing cannot be read.
  ok("bootstrap", R"({"workspaceId":")" + workspace_ + R"("})");
  ok("list_issues", R"({)" + team_arg + "}");
  ok("list_recurrences", "{" + ws + "}");
  ok("list_cycles", "{" + team_arg + "}");
}

TEST_F(PlanningCommandsTest, FarDatesAnEarlierBuildStoredStillListAsStored) {
  const std::string team_id = team();
  const std::string issue = task(team_id);
  // This is the stored spelling, with a space and +00:00; the answers below show the same instant
  // with T and Z.
  const std::string far = "+10000-01-01 04:00:00+00:00";
  std::string tpl = ok("create_template", R"({"workspaceId":")" + workspace_ +
                                              R"(","teamId":null,"name":"T","payload":{"title":"T"}})")["id"];
  {
    auto store = open_store_file(dir_.file("wenlo.db"));
    ASSERT_TRUE(store);
    auto lock = store->lock();
    ASSERT_TRUE(lock);
    // Written straight into the file, because the commands refuse dates like these. The lock and
    // this handle are given up at the end of the block, before the host is called again.
    auto written = (*lock)->execute_batch(
        "UPDATE issues SET due_date = '" + far + "' WHERE id = '" + issue + "';"
        "INSERT INTO recurrences (id, workspace_id, team_id, template_id, cadence, interval, next_run_at, enabled, "
        "created_at) VALUES ('r1', '" + workspace_ + "', '" + team_id + "', '" + tpl + "', 'monthly', 1, '" + far +
        "', 1, '-0001-06-01 00:00:00+00:00');"
        "INSERT INTO cycles (id, team_id, number, starts_at, ends_at) VALUES ('c1', '" + team_id +
        "', 99, '2024-01-01 00:00:00+00:00', '" + far + "');");
    ASSERT_TRUE(written) << written.error().display();
  }
  auto boot = ok("bootstrap", R"({"workspaceId":")" + workspace_ + R"("})");
  // Stays false when the task is missing from the list as well as when its date differs, so the
  // check below covers both.
  bool shown = false;
  for (const auto& i : boot["issues"])
    if (i["id"] == issue) shown = i["dueDate"] == "+10000-01-01T04:00:00Z";
  EXPECT_TRUE(shown) << boot["issues"].dump();
  EXPECT_FALSE(ok("list_issues", R"({"teamId":")" + team_id + R"("})").empty());
  auto recurrences = ok("list_recurrences", R"({"workspaceId":")" + workspace_ + R"("})");
  ASSERT_EQ(recurrences.size(), 1u);
  EXPECT_EQ(recurrences[0]["nextRunAt"], "+10000-01-01T04:00:00Z");
  EXPECT_EQ(recurrences[0]["createdAt"], "-0001-06-01T00:00:00Z");
  auto cycles = ok("list_cycles", R"({"teamId":")" + team_id + R"("})");
  // The cycle is looked up by its id, so others in the list do not matter.
  bool cycle_shown = false;
  for (const auto& c : cycles)
    if (c["id"] == "c1") cycle_shown = c["endsAt"] == "+10000-01-01T04:00:00Z";
  EXPECT_TRUE(cycle_shown) << cycles.dump();
}

TEST_F(PlanningCommandsTest, TheStickyProgramServesItsCommandsByName) {
  auto registry = sticky_program_registry();
  ASSERT_TRUE(registry) << registry.error().display();
  // Equal sizes together with the lookups below show that the registry holds the listed names and
  // no further ones, as long as the list has no duplicates.
  ASSERT_EQ(registry->commands().size(), kStickyProgramCommandNames.size());
  for (std::string_view name : kStickyProgramCommandNames) EXPECT_NE(registry->find(name), nullptr) << name;
  // The first two names belong to the main table and not to this program. The other two differ
  // from a served name by a capital or a trailing space, which shows that the lookup is exact.
  for (std::string_view name : {"new_sticky", "list_issues", "Close_sticky_window", "close_sticky_window "})
    EXPECT_EQ(registry->find(name), nullptr) << name;
}

}  // namespace
}  // namespace wenlo::commands
