// wenlo-dev call run in-process: the words of its command line, what it
// prints on either stream and its exit status. tools/wenlo_dev_call_test.sh
// keeps what only separate programs show.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/json/value_tree.hpp"
#include "core/store/temp_dir.hpp"
#include "core/store/test_store.hpp"
#include "wenlo_dev/commands.hpp"

namespace {

using wenlo::json::Value;

// A stream held in memory, read back without its last line end.
class Captured {
 public:
  // Members are initialised in the order they are declared, so data_ and size_ already hold their
  // start values when open_memstream is given their addresses.
  Captured() : file_(::open_memstream(&data_, &size_)) {}
  // The stream is closed before the buffer is freed, because closing may still flush into the
  // buffer and move it. The C library leaves the buffer to the caller, hence the free.
  ~Captured() {
    std::fclose(file_);
    std::free(data_);
  }
  // A copy would close the stream and free the buffer a second time. The stream also writes
  // through the addresses of this object's own members, so the object has to stay where it was
  // made. Deleting the copies rules out implicit moves too.
  Captured(const Captured&) = delete;
  Captured& operator=(const Captured&) = delete;

  std::FILE* file() const { return file_; }
  // The flush is what brings data_ and size_ up to date, and they hold until the next write. One
  // line end is removed at most: "null\n" reads as "null", but "a\n\n" keeps its first line end,
  // so a stray blank line still shows in a comparison.
  std::string text() const {
    std::fflush(file_);
    std::string t(data_, size_);
    if (t.ends_with('\n')) t.pop_back();
    return t;
  }

 private:
  // Set by the C library through the address given to open_memstream, and possibly moved as the
  // text grows, so no pointer into it may be kept across writes.
  char* data_ = nullptr;
  std::size_t size_ = 0;
  std::FILE* file_;
};

// What one run leaves behind. Both texts have lost their last line end, so expected texts are
// written without it.
struct Printed {
  int status;
  std::string out;
  std::string err;
};

// One case: the words after `call` ({name} stands for a value of the test),
// and what the program would print and exit with.
struct CallCase {
  std::vector<std::string> words;
  int status;
  std::string out;
  std::string err;
};

// Compared whole with the error stream in the cases that end with status 2, so a new option or a
// changed word in the usage line must be repeated here.
const std::string kUsage =
    "usage: wenlo-dev call <db> <command> [<json-args> | @<file>] [--now <timestamp>] [--home <dir>] [--exe <path>] "
    "[--dialog <path|cancel|lost>]... [--browser follow] [--ca <file>] [--timeout-ms N] [--browser-wait-ms N]";

// Marks with no entry in the map stay as they are, which lets the braces of JSON arguments
// through. Names are replaced one after another in map order, so a value that contains a later
// name's mark would be filled in as well.
std::string filled(std::string text, const std::map<std::string, std::string>& names) {
  for (const auto& [name, value] : names) {
    const std::string mark = "{" + name + "}";
    // The search goes on behind the inserted value, so a value that contains its own mark cannot
    // loop for ever. With "abc" for db, "{db}{db}" first becomes "abc{db}" and the search resumes
    // at 3.
    for (auto at = text.find(mark); at != std::string::npos; at = text.find(mark, at + value.size()))
      text.replace(at, mark.size(), value);
  }
  return text;
}

// GoogleTest builds a new fixture for each test, so no test sees another's database or names.
// Within one test, the calls share the database file and names_, and each may depend on what
// earlier ones left.
class CallTest : public ::testing::Test {
 protected:
  CallTest() {
    names_["db"] = new_file("w.db");
    // Used as a prefix: "{dir}args.json" has to name the same file as dir_.file("args.json"), so
    // this path must end in a separator.
    names_["dir"] = dir_.file("");
  }

  // A new database file, migrated already (as the first call would leave it).
  std::string new_file(const std::string& name) {
    std::string path = dir_.file(name);
    // Without an overwrite option copy_file throws when the target exists, so a name can be used
    // once per test.
    std::filesystem::copy_file(wenlo::test::migrated_template_file(), path);
    return path;
  }

  // Both steps write to the same error stream, so what the command itself prints, such as a window
  // line, comes before what print_outcome adds. The texts are read after both steps are done.
  Printed run(const std::vector<std::string>& words) {
    wenlo_dev::Args args;
    for (const std::string& w : words) args.push_back(filled(w, names_));
    Captured out, err;
    auto outcome = wenlo_dev::run_call(args, err.file());
    int status = wenlo_dev::print_outcome(outcome, out.file(), err.file());
    return {status, out.text(), err.text()};
  }

  // The cases run in order on one database, so a case may rely on the effects of those above it. A
  // mismatch is recorded without stopping the rest, and the trace shows the command line with its
  // names filled in.
  void expect_cases(const std::vector<CallCase>& cases) {
    for (const CallCase& c : cases) {
      std::string line;
      for (const std::string& w : c.words) line += " " + filled(w, names_);
      SCOPED_TRACE("wenlo-dev call" + line);
      Printed p = run(c.words);
      EXPECT_EQ(p.status, c.status);
      EXPECT_EQ(p.out, filled(c.out, names_));
      EXPECT_EQ(p.err, filled(c.err, names_));
    }
  }

  // The answer of a call that must succeed, as a tree.
  Value answer(const std::vector<std::string>& words) {
    // The checks here are EXPECT, since GoogleTest's ASSERT macros return without a value and so
    // do not fit a function that returns one. An answer that does not parse therefore fails the
    // test and comes back as a null tree.
    Printed p = run(words);
    EXPECT_EQ(p.status, 0) << p.out;
    auto tree = wenlo::json::parse(p.out);
    EXPECT_TRUE(tree) << p.out;
    return tree.value_or(Value());
  }

  // A first start on the file, the sample board's changes at `now`: its
  // workspace and first team become names.
  void boot(const std::string& now = "2024-05-01T09:30:00Z") {
    // This has to run before any words that use {workspace} or {team}, because filled leaves an
    // unknown name in place and the command would receive the mark itself.
    Value first = answer({"{db}", "bootstrap", "--now", now});
    names_["workspace"] = first["workspace"]["id"].get<std::string>();
    names_["team"] = first["activeTeam"].get<std::string>();
  }

  wenlo::test::TempDir dir_;
  std::map<std::string, std::string> names_;
};

// The imported text has its header on row 1, so its one task reports row 2. The title column has
// to be recognised although a byte-order mark stands before its name.
TEST_F(CallTest, EachCallAnswersOnOneLineWithItsStatusAndNudges) {
  // An export with a byte-order mark and CRLF lines, read from a file.
  std::ofstream(dir_.file("args.json")) << R"({"text":"\ufeffTitle\r\nFrom a file\r\n"})";
  // The error stream tells how far a call got. It is empty when the words could not be used at
  // all, such as a bad --now or an unreadable file. A missing key or an unknown command gives
  // "nudges: 0". A refusal by the command itself, such as an unknown vocabulary or a task that is
  // gone, still gives "nudges: 1".
  const std::vector<CallCase> cases = {
      {{"{db}", "get_setting", R"({"key":"theme"})"}, 0, "null", "nudges: 1"},
      {{"{db}", "set_setting", R"({"key":"theme","value":"dark mode"})"}, 0, "null", "nudges: 1"},
      {{"{db}", "get_setting", R"({"key":"theme"})"}, 0, R"("dark mode")", "nudges: 1"},
      {{"{db}", "set_setting", R"({"key":"theme"})"},
       1,
       "invalid args `value` for command `set_setting`: command set_setting missing required key value",
       "nudges: 0"},
      {{"{db}", "get_setting"},
       1,
       "invalid args `key` for command `get_setting`: command get_setting missing required key key",
       "nudges: 0"},
      {{"{db}", "get_Setting", "{}"}, 1, "Command get_Setting not found", "nudges: 0"},
      {{"--now", "2024-05-01T09:30:00Z", "{db}", "get_setting", R"({"key":"x"})"}, 0, "null", "nudges: 1"},
      {{"{db}", "get_setting", R"({"key":"x"})", "--now", "2024-05"}, 1, "--now: premature end of input", ""},
      {{"{db}", "read_import", "@{dir}args.json"},
       0,
       R"({"source":"unknown","tasks":[{"title":"From a file","description":"","status":null,"priority":"none",)"
       R"("assignee":null,"labels":[],"dueDate":null,"estimate":null,"row":2}],"skipped":[],"statuses":[],)"
       R"("labels":[],"people":[],"ignoredColumns":[]})",
       "nudges: 0"},
      {{"{db}", "read_import", "@/no/such/file"}, 1, "cannot read /no/such/file", ""},
      {{"{db}"}, 2, "", kUsage},
      {{"{db}", "get_setting", "{}", "more"}, 2, "", kUsage},
      {{"{db}", "get_setting", "--home"}, 2, "", kUsage},
      // The assistant commands on a home folder of the test's own.
      {{"{db}", "disconnect_client", R"({"id":"codex"})", "--home", "{dir}home", "--exe", "/opt/w/wenlo"},
       0,
       R"({"ok":true,"said":"Codex had no configuration, so there was nothing to remove.","kept":[],)"
       R"("backup":null,"restart":null})",
       "nudges: 0"},
      {{"{db}", "mcp_setup", "--exe", "/opt/w/wenlo"},
       0,
       R"({"path":"/opt/w/wenlo-mcp","found":false,"config":"{\n  \"mcpServers\": {\n    \"wenlo\": {\n      )"
       R"(\"command\": \"/opt/w/wenlo-mcp\"\n    }\n  }\n}"})",
       "nudges: 0"},
      {{"{db}", "set_vocabulary", R"({"vocabulary":"Standard"})"},
       1,
       R"({"code":"invalid","message":"Standard is not a vocabulary"})",
       "nudges: 1"},
      {{"{db}", "list_workflow_states", R"({"teamId":"no-such-team"})"}, 0, "[]", "nudges: 1"},
      {{"{db}", "list_automations", R"({"teamId":"no-such-team"})"}, 0, "[]", "nudges: 1"},
      {{"{db}", "delete_issue", R"({"id":"gone"})"}, 1, R"({"code":"not-found","message":"task not found"})",
       "nudges: 1"},
  };
  // Table order matters: theme reads as null before it is set and as "dark mode" afterwards.
  expect_cases(cases);
}

TEST_F(CallTest, FilingIsRefusedForAnUnknownPriorityOrAMissingTitle) {
  boot();
  // The two refusals come from different stages. The unknown priority is found by the command, so
  // the answer is a code with a message and one nudge. The missing title already fails while the
  // arguments are read, which gives plain text and no nudge.
  expect_cases({
      {{"{db}", "create_issue",
        R"({"args":{"workspaceId":"{workspace}","teamId":"{team}","title":"x","priority":"High"}})"},
       1,
       R"({"code":"invalid","message":"High is not a valid Priority"})",
       "nudges: 1"},
      {{"{db}", "create_issue", R"({"args":{"workspaceId":"{workspace}","teamId":"{team}"}})"},
       1,
       "invalid args `args` for command `create_issue`: missing field `title`",
       "nudges: 0"},
  });
}

TEST_F(CallTest, TheFirstStartSeedsAtTheFixedInstantAndTheSecondFindsTheSeed) {
  Value first = answer({"{db}", "bootstrap", "--now", "2024-05-01T09:30:00Z"});
  // Run without --now, so it uses the current time. The equal user ids below show that it found
  // the first start's data and did not seed again.
  Value second = answer({"{db}", "bootstrap"});
  EXPECT_EQ(first["firstRun"], true);
  EXPECT_EQ(second["firstRun"], false);
  // This value is fixed, so the test expects a Linux build.
  EXPECT_EQ(first["platform"], "platform-linux");
  EXPECT_EQ(first["currentUserId"], second["currentUserId"]);
  EXPECT_EQ(first["workspace"]["createdAt"], "2024-05-01T09:30:00Z");
}

TEST_F(CallTest, TheStandInWindowOpenerNamesThePageOfTheNewNote) {
  Printed p = run({"{db}", "new_sticky"});
  EXPECT_EQ(p.status, 0);
  EXPECT_EQ(p.out, "null");
  // The last line end is already gone from the text, so finding one here means there are two
  // lines: the window and the nudges.
  auto at = p.err.find('\n');
  // Stopping here matters: with npos, at + 1 below would wrap to 0 and the whole text would be
  // compared with the nudges line.
  ASSERT_NE(at, std::string::npos) << p.err;
  const std::string window = p.err.substr(0, at);
  EXPECT_TRUE(window.starts_with("window: sticky.html?id=")) << p.err;
  // The id must be exactly 36 characters long. Its content is not compared.
  EXPECT_EQ(window.size(), std::string("window: sticky.html?id=").size() + 36) << p.err;
  EXPECT_EQ(p.err.substr(at + 1), "nudges: 1");
}

// The running cycle, its days left and its burndown follow --now.
TEST_F(CallTest, AFixedClockReachesTheOperations) {
  boot();
  // In 1990 no cycle is running, so the answer is null even though the board was seeded.
  expect_cases({{{"--now", "1990-01-01T00:00:00Z", "{db}", "active_cycle", R"({"teamId":"{team}"})"}, 0, "null",
                 "nudges: 1"}});
  // At noon on 9 January, 1.5 days remain until the cycle ends at the start of 11 January. The
  // expected daysLeft of 1 shows that only full days count.
  Value cycle = answer({"--now", "2030-01-09T12:00:00Z", "{db}", "create_cycle",
                        filled(R"({"args":{"teamId":"{team}","name":null,"startsAt":"2030-01-01T00:00:00Z",)"
                               R"("endsAt":"2030-01-11T00:00:00Z"}})",
                               names_)});
  EXPECT_EQ(cycle["daysLeft"], 1) << cycle.dump();

  // The clock must be given again, because each call takes its own --now and the cycle just made
  // is running only in January 2030.
  Value insights = answer({"--now", "2030-01-09T12:00:00Z", "{db}", "insights", R"({"teamId":"{team}"})"});
  const Value& burndown = insights["burndown"];
  ASSERT_TRUE(burndown.is_object()) << insights.dump();
  ASSERT_TRUE(insights["cycleName"].is_string()) << insights.dump();
  // The cycle was created with a null name, so this is the name it is given instead.
  EXPECT_TRUE(insights["cycleName"].get<std::string>().starts_with("Cycle ")) << insights.dump();
  const Value& days = burndown["days"];
  // Both ends count: 1 to 11 January are 11 days, numbered 0 to 10, and day 10 falls on the
  // cycle's end.
  ASSERT_EQ(days.size(), 11u) << insights.dump();
  int projected = 0;
  for (std::size_t i = 0; i < days.size(); ++i) {
    EXPECT_EQ(days[i]["day"], i);
    // The comparison adds 1 for a day marked as projected and 0 otherwise. Day 8 began at midnight
    // on 9 January, before the clock's noon, so days 9 and 10 lie ahead and the sum is 2.
    projected += days[i]["projected"] == true;
  }
  EXPECT_EQ(days[10]["at"], "2030-01-11T00:00:00Z");
  EXPECT_EQ(projected, 2);
}

// A team's rules: made (the name trimmed), listed in creation order, switched
// off and on, deleted; and their refusals.
TEST_F(CallTest, ATeamsRulesAreMadeListedSwitchedAndDeleted) {
  boot();
  Value first = answer({"{db}", "create_automation",
                        R"({"args":{"teamId":"{team}","name":"  Triage ","when":{"kind":"created"},)"
                        R"("then":[{"kind":"setPriority","priority":"high"}]}})"});
  // The id is known only from the answer, so it becomes a name before the whole text is compared.
  names_["first"] = first["id"].get<std::string>();
  // Comparing the written text also fixes the order of the keys, and shows that conditions left
  // out of the arguments come back as an empty list.
  EXPECT_EQ(wenlo::json::write(first),
            filled(R"({"id":"{first}","name":"Triage","teamId":"{team}","enabled":true,"when":{"kind":"created"},)"
                   R"("conditions":[],"then":[{"kind":"setPriority","priority":"high"}]})",
                   names_));
  // The arguments may also be a plain array, read by position: team, name, when, conditions, then.
  names_["second"] = answer({"{db}", "create_automation",
                             R"({"args":["{team}","Second",{"kind":"commented"},[{"kind":"unowned"}],)"
                             R"([{"kind":"unassign"}]]})"})["id"]
                         .get<std::string>();
  // Switched off before the listing, to show that a disabled rule is still listed and keeps its
  // place.
  expect_cases({{{"{db}", "set_automation_enabled", R"({"id":"{first}","enabled":false})"}, 0, "null", "nudges: 1"}});

  Value listed = answer({"{db}", "list_automations", R"({"teamId":"{team}"})"});
  ASSERT_EQ(listed.size(), 2u) << listed.dump();
  EXPECT_EQ(listed[0]["id"], names_["first"]);
  EXPECT_EQ(listed[0]["name"], "Triage");
  EXPECT_EQ(listed[0]["enabled"], false);
  EXPECT_EQ(listed[1]["id"], names_["second"]);

  // Deleting a rule that is already gone succeeds just like the first deletion, whereas switching
  // such a rule is refused as not found further down.
  expect_cases({
      {{"{db}", "set_automation_enabled", R"({"id":"{first}","enabled":true})"}, 0, "null", "nudges: 1"},
      {{"{db}", "delete_automation", R"({"id":"{first}"})"}, 0, "null", "nudges: 1"},
      {{"{db}", "delete_automation", R"({"id":"{first}"})"}, 0, "null", "nudges: 1"},
  });
  listed = answer({"{db}", "list_automations", R"({"teamId":"{team}"})"});
  ASSERT_EQ(listed.size(), 1u) << listed.dump();
  EXPECT_EQ(listed[0]["id"], names_["second"]);
  EXPECT_EQ(listed[0]["enabled"], true);

  // The rule with a blank name has nothing to do either, yet the name is what gets reported, so
  // the name is checked first. An unknown kind fails earlier still, while the arguments are read,
  // and so gives no nudge.
  expect_cases({
      {{"{db}", "set_automation_enabled", R"({"id":"{first}","enabled":false})"},
       1,
       R"({"code":"not-found","message":"rule not found"})",
       "nudges: 1"},
      {{"{db}", "create_automation",
        R"({"args":{"teamId":"{team}","name":" ","when":{"kind":"created"},"then":[]}})"},
       1,
       R"({"code":"invalid","message":"A rule needs a name."})",
       "nudges: 1"},
      {{"{db}", "create_automation", R"({"args":{"teamId":"{team}","name":"R","when":{"kind":"created"},"then":[]}})"},
       1,
       R"({"code":"invalid","message":"A rule needs something to do."})",
       "nudges: 1"},
      {{"{db}", "create_automation", R"({"args":{"teamId":"{team}","name":"R","when":{"kind":"someday"},"then":[]}})"},
       1,
       "invalid args `args` for command `create_automation`: unknown variant `someday`, expected one of `created`, "
       "`movedTo`, `reached`, `ownerChanged`, `commented`",
       "nudges: 0"},
  });
  // The rule is complete, so the team is the one thing wrong with it. Just the start of the answer
  // is compared, which leaves the wording of the database's message open.
  Printed unknown_team = run({"{db}", "create_automation",
                              R"({"args":{"teamId":"no-such-team","name":"R","when":{"kind":"created"},)"
                              R"("then":[{"kind":"unassign"}]}})"});
  EXPECT_EQ(unknown_team.status, 1);
  EXPECT_TRUE(unknown_team.out.starts_with(R"({"code":"database-error",)")) << unknown_team.out;
}

// Renames 120 s apart are one session, one 121 s after the last starts
// another; undo wipes no later edit and puts a whole chain back.
TEST_F(CallTest, UndoPutsBackAWholeSessionAndWipesNoLaterEdit) {
  boot();
  names_["issue"] = answer({"{db}", "create_issue",
                            R"({"args":{"workspaceId":"{workspace}","teamId":"{team}","title":"First"}})", "--now",
                            "2024-05-02T10:00:00Z"})["issue"]["id"]
                        .get<std::string>();
  // The task is made at 10:00:00 and the renames follow after 60, 120 and 121 seconds. The gap is
  // measured from the previous change and not from the session's start: the second rename comes
  // 180 seconds after the start and still belongs to the first session.
  const std::pair<const char*, const char*> renames[] = {
      {"Second", "2024-05-02T10:01:00Z"}, {"Third", "2024-05-02T10:03:00Z"}, {"Fourth", "2024-05-02T10:05:01Z"}};
  for (const auto& [title, at] : renames) {
    answer({"{db}", "update_issue", filled(R"({"args":{"id":"{issue}","title":")", names_) + title + "\"}}", "--now",
            at});
  }
  // The limit is above the two sessions expected, so a session split by mistake would show as a
  // third. The newest comes first.
  Value sessions = answer({"{db}", "recent_sessions", R"({"workspaceId":"{workspace}","limit":4})"});
  ASSERT_EQ(sessions.size(), 2u) << sessions.dump();
  EXPECT_EQ(sessions[0]["startedAt"], "2024-05-02T10:05:01Z");
  EXPECT_EQ(sessions[0]["endedAt"], "2024-05-02T10:05:01Z");
  EXPECT_EQ(sessions[1]["startedAt"], "2024-05-02T10:00:00Z");
  EXPECT_EQ(sessions[1]["endedAt"], "2024-05-02T10:03:00Z");

  // The change that renamed the task to each title.
  std::map<std::string, std::string> rename_of;
  for (const Value& session : sessions) {
    for (const Value& change : session["entries"]) {
      // The sessions also hold the task's creation, so entries are picked by task and by kind.
      if (change["issueId"] == names_["issue"] && change["kind"] == "titleChanged")
        rename_of[change["to"].get<std::string>()] = change["id"].get<std::string>();
    }
  }
  // Needed before the lookups below, since operator[] on a missing title would quietly add an
  // empty id.
  ASSERT_EQ(rename_of.size(), 3u) << sessions.dump();
  // Two quoted ids joined by a comma, so that "[{earlier}]" fills in to a valid JSON array. The
  // name last is a bare id and gets its quotes in the case itself.
  names_["earlier"] = "\"" + rename_of["Second"] + "\",\"" + rename_of["Third"] + "\"";
  names_["last"] = rename_of["Fourth"];
  // The order counts. Undoing just the first two renames changes nothing, because the title has
  // since become Fourth. With the last rename included the whole chain can go back, and all 3
  // changes are undone.
  expect_cases({
      {{"{db}", "undo_changes", R"({"ids":[{earlier}]})"}, 0, "0", "nudges: 1"},
      {{"{db}", "undo_changes", R"({"ids":[{earlier},"{last}"]})"}, 0, "3", "nudges: 1"},
  });
  EXPECT_EQ(answer({"{db}", "issue_detail", R"({"id":"{issue}"})"})["issue"]["title"], "First");
}

// Every line of the listing is a name, its kind and the keys its handler
// reads, those that may be missing marked "?"; the settings commands are there.
TEST(CommandsListing, NamesEveryCommandWithItsKindAndKeys) {
  auto listing = wenlo_dev::run_commands({});
  ASSERT_TRUE(listing);
  std::map<std::string, std::string> rest_of;
  for (const std::string& line : *listing) {
    // Only the first space separates the name; the kind and the keys stay together as one text.
    auto space = line.find(' ');
    ASSERT_NE(space, std::string::npos) << line;
    const std::string name = line.substr(0, space);
    EXPECT_EQ(name.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789_"), std::string::npos) << line;
    EXPECT_TRUE(rest_of.emplace(name, line.substr(space + 1)).second) << "listed twice: " << name;
  }
  struct Case {
    const char* name;
    const char* rest;
  };
  // A sample and not the full listing. Each is compared as a whole, so the order of the keys and
  // their question marks count too.
  const Case cases[] = {
      {"bootstrap", "async"},
      {"get_setting", "async key"},
      {"set_setting", "async key value"},
      {"create_issue", "async args"},
      {"delete_workflow_state", "async id moveTo?"},
      {"move_workflow_state", "async id after? before?"},
      {"set_following", "async issueId following"},
      {"mark_all_updates_read", "async workspaceId"},
      {"search", "async workspaceId query limit?"},
      // A reader of its own, and a key read by a shared helper.
      {"sign_in", "async args"},
      {"create_milestone", "async projectId name targetDate?"},
      // The administration commands read the keys their table row names.
      {"set_member_role", "async userId role"},
      {"workspace_members", "async"},
      {"accept_invite", "async token"},
  };
  for (const Case& c : cases) {
    auto it = rest_of.find(c.name);
    ASSERT_NE(it, rest_of.end()) << c.name;
    EXPECT_EQ(it->second, c.rest) << c.name;
  }
  // Both prefixes are needed, since "async" does not start with "sync".
  for (const auto& [name, rest] : rest_of)
    EXPECT_TRUE(rest.starts_with("sync") || rest.starts_with("async")) << name << " " << rest;
  // The listing takes no words, so an extra one is refused.
  EXPECT_FALSE(wenlo_dev::run_commands({"more"}));
}

}  // namespace
