// The tools' answers on a small machine: two workspaces, a workspace with two
// teams, projects, a goal and notes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "core/model/issue.hpp"
#include "core/model/workspace.hpp"
#include "core/records/columns.hpp"
#include "core/records/comments.hpp"
#include "core/records/cycles.hpp"
#include "core/records/goals.hpp"
#include "core/records/issue_reads.hpp"
#include "core/records/projects.hpp"
#include "core/records/stickies.hpp"
#include "core/util/base64.hpp"
#include "mcp_fixture.hpp"

namespace wenlo::test {
namespace {

// Runs the tools against the ready-made world and compares their answers word for word, then reads
// the store to confirm what was or was not written. A test usually hands a list of Exchange rows
// to expect_all, which sends them in order through one session, so a row sees the changes of the
// rows before it. The database is new for each test, and numbers such as PRD-3 follow from the
// tasks the world has filed. Where the record functions offer no direct way to a state, sql() sets
// it up in the database itself.
class McpTools : public McpFixture {
 protected:
  // The base opens the store and the session first, because world() writes into that store.
  void SetUp() override {
    McpFixture::SetUp();
    world();
  }
  // Puts the team key before the column name, since both boards have columns with the same names:
  // "PRD/To do" and "QA/To do" are different columns. Gives "?" when the task's column is on
  // neither Home board.
  std::string column_name_of(const std::string& issue_id) {
    auto task = load_issue(store(), issue_id).value();
    for (const Team& team : {world().product, world().quality}) {
      auto columns = load_columns(store(), team.id).value();
      for (const WorkflowState& c : columns)
        if (c.id == task.state_id) return team.key + "/" + c.name;
    }
    return "?";
  }
  // Holds the store's lock while the statement runs. The text is executed as it stands, so callers
  // put quotes around the ids they insert.
  void sql(const std::string& statement) {
    auto lock = store().lock();
    ASSERT_TRUE(lock->conn().execute_batch(statement));
  }
};

// The pointers do not own their text. Arguments put together at run time must live in a named
// string until expect_all returns, as quality_by_id does.
struct Exchange {
  const char* tool;
  const char* arguments;
  const char* said;  // the whole text, or a refusal when `refused`
  bool refused = false;
};

// Row order is part of the test, because all rows share one session and one database. A mismatch
// is reported and the remaining rows still run, so one early failure can cause later ones.
void expect_all(McpTools& t, std::initializer_list<Exchange> cases) {
  for (const Exchange& c : cases) {
    auto said = t.call(c.tool, c.arguments);
    // The flag is checked apart from the text, so the right words delivered as the wrong kind of
    // answer still fail.
    EXPECT_EQ(said.failed, c.refused) << c.tool << " " << c.arguments << ": " << said.text;
    EXPECT_EQ(said.text, c.said) << c.tool << " " << c.arguments;
  }
}

TEST_F(McpTools, TaskReferencesNameTheirOwnTeam) {
  // An id reaches further than a key: OPS-1 is simply unknown from Home, but the same task's id
  // gets an answer that names Work and how to switch there.
  std::string other_workspace = R"({"reference":")" + world().ops_task.id + R"("})";
  std::string quality_by_id = R"({"reference":")" + world().quality_task.id + R"("})";
  // Case, leading zeros and spaces are forgiven, so "PRD-0002" and " PRD- 2 " both mean PRD-2. The
  // number must be all digits, which rules out "PRD-1a", and one too large for 64 bits is an
  // unknown task, not a wrapped number. A reference that is not a string counts as missing.
  expect_all(*this, {
      {"get_task", R"({"reference":"PRD-1"})",
       "PRD-1 Fix login\nColumn: To do\nPriority: high\n\nComments:\n  Seen on Safari\n"},
      // Another team's task answers with its own key and its own board's column.
      {"get_task", R"({"reference":"QA-1"})", "QA-1 Check the release\nColumn: To do\nPriority: none\n"},
      {"get_task", R"({"reference":"qa-1"})", "QA-1 Check the release\nColumn: To do\nPriority: none\n"},
      {"get_task", quality_by_id.c_str(), "QA-1 Check the release\nColumn: To do\nPriority: none\n"},
      // A prefix that is no team key of the workspace names no task.
      {"get_task", R"({"reference":"x-2"})", "There is no task called x-2.", true},
      {"get_task", R"({"reference":"PDR-1"})", "There is no task called PDR-1.", true},
      {"get_task", R"({"reference":"OPS-1"})", "There is no task called OPS-1.", true},
      {"get_task", R"({"reference":"-1"})", "There is no task called -1.", true},
      {"get_task", R"({"reference":"PRD-0002"})", "PRD-2 Write docs\nColumn: To do\nPriority: none\n"},
      {"get_task", R"({"reference":" PRD- 2 "})", "PRD-2 Write docs\nColumn: To do\nPriority: none\n"},
      {"get_task", R"({"reference":"QA-2"})", "There is no task called QA-2.", true},
      {"get_task", R"({"reference":"PRD-1a"})", "There is no task called PRD-1a.", true},
      {"get_task", R"({"reference":"PRD-"})", "There is no task called PRD-.", true},
      {"get_task", R"({"reference":"PRD-99999999999999999999"})", "There is no task called PRD-99999999999999999999.",
       true},
      {"get_task", other_workspace.c_str(),
       "That task is in Work, not Home. switch_workspace to Work first to work on it.", true},
      {"get_task", R"({"reference":14})", "Which task?", true},
      {"get_task", "null", "Which task?", true},
      {"branch_for_task", R"({"reference":"QA-1"})", "qa-1-check-the-release"},
      {"branch_for_task", R"({"reference":"PRD-1"})", "prd-1-fix-login"},
      {"branch_for_task", R"({"reference":"nope"})", "There is no task called nope.", true},
  });
}

// Archiving takes the task out of lookup by key, while a caller who holds its id can still read
// it.
TEST_F(McpTools, ArchivedTasksAreReachedOnlyById) {
  sql("UPDATE issues SET archived_at = '2026-01-01T00:00:00Z' WHERE id = '" + world().write_docs.id + "'");
  EXPECT_EQ(refusal("get_task", R"({"reference":"PRD-2"})"), "There is no task called PRD-2.");
  // The first 16 characters are exactly the title line, "PRD-2 Write docs", so the rest of the
  // answer is left open.
  EXPECT_EQ(answer("get_task", R"({"reference":")" + world().write_docs.id + R"("})").substr(0, 16), "PRD-2 Write docs");
}

TEST_F(McpTools, GetTaskShowsDueDateDescriptionAndLiveComments) {
  // Half an hour before midnight UTC is chosen on purpose: shifting the time to a zone further
  // east would show 6 March. The leading spaces of the description have to survive.
  sql("UPDATE issues SET due_date = '2026-03-05T23:30:00Z', description = '  Steps:\n1. open' WHERE id = '" +
      world().write_docs.id + "'");
  EXPECT_EQ(answer("get_task", R"({"reference":"PRD-2"})"),
            "PRD-2 Write docs\nColumn: To do\nPriority: none\nDue: 5 March 2026\n\n  Steps:\n1. open\n");
  // A description of white space alone is left out together with its blank line.
  sql("UPDATE issues SET description = ' \n ' WHERE id = '" + world().write_docs.id + "'");
  // With its one comment deleted, the task still gets the Comments heading, with nothing under it.
  auto only = add_comment(store(), world().write_docs.id, world().user_id, "x", std::nullopt).value();
  delete_comment(store(), only.id).value();
  EXPECT_EQ(answer("get_task", R"({"reference":"PRD-2"})"),
            "PRD-2 Write docs\nColumn: To do\nPriority: none\nDue: 5 March 2026\n\nComments:\n");
}

TEST_F(McpTools, ListWorkGroupsByColumn) {
  // Without a project the list covers the Product team, so QA-1 is absent, and the count of 2
  // projects leaves out the archived one. The string "true" does not switch on include_done; the
  // JSON boolean does, and adds the Done and Dropped columns.
  expect_all(*this, {
      {"list_work", "{}",
       "Every task in Product, across all 2 projects. Pass `project` to see one project's work on its own.\n"
       "\nLater (0)\n\nTo do (2)\n  PRD-1 Fix login [high]\n  PRD-2 Write docs\n\nIn progress (0)\n"},
      {"list_work", R"({"project":"website","include_done":"true"})",
       "In Website:\n\nLater (0)\n\nTo do (1)\n  PRD-1 Fix login [high]\n\nIn progress (0)\n"},
      {"list_work", R"({"project":"website","include_done":true})",
       "In Website:\n\nLater (0)\n\nTo do (1)\n  PRD-1 Fix login [high]\n\nIn progress (0)\n\nDone (0)\n\n"
       "Dropped (0)\n"},
      {"list_work", R"({"project":"web"})", "web could mean Website and Web shop. Which one?", true},
      {"list_work", R"({"project":"mobile"})", "There is no project called mobile. There is Website and Web shop.",
       true},
  });
}

TEST_F(McpTools, CreateTaskChecksInOrderAndFilesWithProjectAndCycle) {
  auto now = store().now();
  // Runs from one day before `now` to six days after it, so it is the current cycle while the test
  // runs.
  create_cycle(store(), CreateCycleArgs{.team_id = world().product.id,
                                        .name = std::nullopt,
                                        .starts_at = *now.plus_seconds(-86400),
                                        .ends_at = *now.plus_seconds(6 * 86400)})
      .value();
  // Rows with two faults show the order of checks: title, then priority, then project. Refusals
  // file nothing, so the first success is PRD-3. Titles are trimmed, but priority and cycle are
  // not: " high" is refused and " current" is passed over without a cycle. "CURRENT" works in
  // capitals, whereas "High" does not. A priority that is not a string counts as not given.
  expect_all(*this, {
      {"create_task", R"(["Ship it"])", "A task needs a title.", true},
      {"create_task", R"({"title":"   ","priority":"bad"})", "A task needs a title.", true},
      {"create_task", R"({"title":"Ship it","priority":"High","project":"mobile"})",
       "High is not a priority. Use none, low, medium, high or urgent.", true},
      {"create_task", R"({"title":"Ship it","priority":" high"})",
       " high is not a priority. Use none, low, medium, high or urgent.", true},
      {"create_task", R"({"title":"Ship it","priority":""})",
       " is not a priority. Use none, low, medium, high or urgent.", true},
      {"create_task", R"({"title":"Ship it","project":"web"})", "web could mean Website and Web shop. Which one?",
       true},
      {"create_task", R"({"title":"  Ship it  ","project":"shop","cycle":"CURRENT","priority":"urgent"})",
       "Filed PRD-3: Ship it in Web shop, in the current cycle"},
      {"create_task", R"({"title":"Later","cycle":" current","priority":7})", "Filed PRD-4: Later"},
  });
  auto tasks = load_team_issues(store(), world().product.id).value();
  // Two tasks come from the world and two from the successful rows. Stopping here protects the
  // indexing below.
  ASSERT_EQ(tasks.size(), 4u);
  EXPECT_EQ(tasks[2].project_id, world().web_shop.id);
  EXPECT_TRUE(tasks[2].cycle_id);
  EXPECT_EQ(tasks[2].priority, Priority::Urgent);
  // The fixture opens its store with this mark, so tasks filed by a tool can be told from a
  // person's.
  EXPECT_EQ(tasks[2].via, "assistant");
  EXPECT_FALSE(tasks[3].cycle_id);
}

TEST_F(McpTools, CreateTaskThatFailsAfterFilingSaysWhichTaskWasFiled) {
  // The trigger blocks updates of project_id but not inserts. Filing therefore succeeds and the
  // placing step after it fails, which is the half-done state under test.
  sql("CREATE TRIGGER no_projects BEFORE UPDATE OF project_id ON issues BEGIN SELECT RAISE(ABORT, 'frozen'); END;");
  EXPECT_EQ(refusal("create_task", R"({"title":"Ship it","project":"website"})"),
            "Filed PRD-3: Ship it \u2014 but it could not be placed (database error: frozen). The task is filed; do "
            "not file it again.");
  // The third task is kept and not rolled back, so a client that tried again would file a
  // duplicate. That is why the message warns against it.
  EXPECT_EQ(load_team_issues(store(), world().product.id).value().size(), 3u);
}

TEST_F(McpTools, WritingToolsActOnTheTasksOwnTeam) {
  // The rows build on each other: QA-1 enters Web shop and a blank project then takes it out
  // again. Column names match in any case, and an unknown one is answered with the team's columns.
  // In comment_on_task the missing task is reported before the missing body.
  expect_all(*this, {
      {"move_task", R"({"reference":"QA-1","column":"DONE"})", "Moved Check the release to Done."},
      {"move_task", R"({"reference":"PRD-1","column":"Doing"})",
       "There is no column called Doing. The columns are: Later, To do, In progress, Done, Dropped.", true},
      {"move_task", R"({"reference":"PRD-1"})", "Which column?", true},
      {"file_task_in_project", R"({"reference":"QA-1","project":"web shop"})", "QA-1 is now in Web shop."},
      {"file_task_in_project", R"({"reference":"QA-1","project":"  "})", "QA-1 is no longer in a project."},
      {"comment_on_task", R"({"reference":"QA-1","body":"Looks fine"})", "Added a comment to Check the release."},
      {"comment_on_task", "{}", "Which task?", true},
      {"comment_on_task", R"({"reference":"QA-1"})", "What should the comment say?", true},
      // Another workspace's team key and a typo of the call's own change nothing.
      {"move_task", R"({"reference":"OPS-1","column":"Done"})", "There is no task called OPS-1.", true},
      {"comment_on_task", R"({"reference":"PDR-1","body":"Oops"})", "There is no task called PDR-1.", true},
      {"file_task_in_project", R"({"reference":"OPS-1","project":"web shop"})", "There is no task called OPS-1.",
       true},
  });
  // PDR-1 is a slip of PRD-1, so that task is the one to inspect for a stray comment, project or
  // column change.
  const auto comments_on_login = load_issue_comments(store(), world().fix_login.id).value();
  for (const Comment& c : comments_on_login) EXPECT_NE(c.body, "Oops");
  EXPECT_EQ(load_issue(store(), world().fix_login.id).value().project_id, world().website.id);
  EXPECT_EQ(column_name_of(world().fix_login.id), "PRD/To do");
  // The key in front shows that QA-1 moved to its own team's Done and not to Product's.
  EXPECT_EQ(column_name_of(world().quality_task.id), "QA/Done");
  auto comments = load_issue_comments(store(), world().quality_task.id).value();
  ASSERT_EQ(comments.size(), 1u);
  EXPECT_EQ(comments[0].via, "assistant");
  // Confirms that the blank project cleared the link in the store as well as in the answer.
  EXPECT_FALSE(load_issue(store(), world().quality_task.id).value().project_id);
}

TEST_F(McpTools, SearchNarrowsTasksToTheProjectButKeepsOtherMatches) {
  // The commented task has no project, which lets the search below show that comments are not
  // filtered by project.
  add_comment(store(), world().write_docs.id, world().user_id, "The login page needs docs", std::nullopt).value();
  std::string everywhere = answer("search_work", R"({"query":"login"})");
  // The two matches are the task Fix login and the comment just added.
  EXPECT_TRUE(everywhere.starts_with("2 matches for login:\n")) << everywhere;
  EXPECT_NE(everywhere.find("\ntask \u2014 PRD-1 Fix login"), std::string::npos) << everywhere;
  // Fix login is in Website, so narrowing to Web shop drops it and leaves the comment. The spaces
  // around the query are gone from the answer.
  std::string narrowed = answer("search_work", R"({"query":"  login ","project":"shop"})");
  EXPECT_TRUE(narrowed.starts_with("1 matches for login in Web shop:\n\ncomment \u2014 ")) << narrowed;
  EXPECT_EQ(narrowed.find("task \u2014"), std::string::npos) << narrowed;
  expect_all(*this, {
      {"search_work", R"({"query":"login","limit":0})", "Nothing matches login."},
      {"search_work", R"({"query":"zebra","project":"website"})", "Nothing matches zebra in Website."},
      {"search_work", R"({"query":"login","project":"web"})", "web could mean Website and Web shop. Which one?", true},
      {"search_work", R"({"query":" "})", "Give me something to search for.", true},
  });
}

TEST_F(McpTools, ProjectsAndGoals) {
  // Later rows depend on earlier ones. Creating Web makes "we" fit three projects, and creating a
  // second Growth makes the unknown goal's answer list that name twice. An exact name, in any
  // case, is refused for a new project but allowed for a new goal. Growth starts with no projects
  // shown, because its one link is to an archived project.
  expect_all(*this, {
      {"list_projects", "{}",
       "Projects:\n  Website \u2014 0 of 1 done (planned)\n  Web shop \u2014 nothing in it yet (planned)\n\nGoals:\n"
       "  Growth \u2014 no projects linked yet\n"},
      {"create_project", R"({"name":"website"})", "There is already a project called website.", true},
      {"create_project", R"({"name":"Web","description":"ignored"})", "Started Web."},
      {"create_project", "{}", "What should the project be called?", true},
      {"create_goal", R"({"name":"  Growth  "})", "Started the goal Growth. Link projects to it with add_to_goal."},
      {"add_to_goal", R"({"project":"website"})", "Which goal?", true},
      {"add_to_goal", R"({"goal":"hiring","project":"website"})",
       "There is no goal called hiring. There is Growth and Growth.", true},
      {"add_to_goal", R"({"goal":"grow","project":"we"})", "we could mean Website, Web shop and Web. Which one?",
       true},
      {"add_to_goal", R"({"goal":"GROWTH","project":"website"})", "Website now counts towards Growth."},
      {"add_to_goal", R"({"goal":"growth","project":"website"})", "Website is already under Growth."},
  });
  // The link to the archived project survives adding another.
  auto ids = load_initiative_project_ids(store(), world().growth.id).value();
  // These are the links of the world's own Growth, so "GROWTH" chose that goal and not its new
  // namesake. The comparison also fixes the order of the ids.
  EXPECT_EQ(ids, (std::vector<std::string>{world().website.id, world().old_site.id}));
  // Relies on the last loaded project being Web, the one sent with a description that
  // create_project does not take.
  auto description = load_projects(store(), world().home.id).value().back().description;
  EXPECT_EQ(description, "");
}

TEST_F(McpTools, ProjectContextReadsOnlyARegularReadmeInTheFolder) {
  namespace fs = std::filesystem;
  fs::path folder = fs::path(dir_.file("site"));
  fs::create_directories(folder);
  // The stream is a temporary, so the file is written and closed by the end of the statement,
  // before the tool reads it. It lies outside the project folder.
  std::ofstream(dir_.file("secret")) << "private key";
  // A link that leads out of the folder must be passed over, or project_context would hand out the
  // secret file's text.
  fs::create_symlink(dir_.file("secret"), folder / "README.md");
  // These bytes are not valid UTF-8, so this candidate is skipped too and the search goes on to
  // README.txt.
  std::ofstream(folder / "README.markdown") << "\xff\xfe not text";
  std::ofstream(folder / "README.txt") << "\n  Hello there.  \n\n";
  write_project_folder(store(), world().website.id, folder.string()).value();
  set_project_description(store(), world().website.id, "  The public site.\n").value();
  // Description and readme are both trimmed. Open work shows the columns that hold tasks and
  // leaves out empty ones, unlike list_work, and the task appears without its priority.
  EXPECT_EQ(answer("project_context", R"({"project":"WEBSITE"})"),
            "# Website\nStanding: planned\n\n## What this project is\n\nThe public site.\n\n## Folder\n\n" +
                folder.string() + "\n\n## README.txt\n\nHello there.\n\n## Open work\n\nTo do\n  PRD-1 Fix login\n");
  EXPECT_EQ(answer("project_context", R"({"project":"shop"})"),
            "# Web shop\nStanding: planned\n\n## Folder\n\nNot pointed at one. Its readme and its commits cannot be "
            "read until it is.\n\n## Open work\n\nNothing open.\n");
  // A number is treated like a missing argument and is not converted to a name.
  EXPECT_EQ(refusal("project_context", R"({"project":3})"), "Which project?");
  EXPECT_EQ(refusal("project_context", R"({"project":""})"), " could mean Website and Web shop. Which one?");
}

TEST_F(McpTools, NotesAreTheUsersAcrossWorkspaces) {
  // The count in the first line is the total, whatever the limit: 0 shows no note and reports 2
  // more, 1 shows one and reports 1 more. A limit given as a string is not used. For read_note,
  // "groceries" finds its note by title in any case, while the partial "grocer" fits two and is
  // refused. An unknown name is trimmed, and a quote inside it is escaped in the answer.
  expect_all(*this, {
      {"list_notes", "{}",
       "2 notes:\n\nGroceries\n  note-groceries\n  2 pictures \u2014 read_note to see them\n  Buy milk\n\n"
       "grocery list\n  note-grocery-list"},
      {"list_notes", R"({"limit":0})", "2 notes:\n\n(2 more.)"},
      {"list_notes", R"({"limit":"1"})",
       "2 notes:\n\nGroceries\n  note-groceries\n  2 pictures \u2014 read_note to see them\n  Buy milk\n\n"
       "grocery list\n  note-grocery-list"},
      {"list_notes", R"({"limit":1})",
       "2 notes:\n\nGroceries\n  note-groceries\n  2 pictures \u2014 read_note to see them\n  Buy milk\n\n(1 more.)"},
      {"read_note", R"({"note":"groceries","images":false})",
       "Groceries\nnote-groceries\n\nBuy milk\n\n2 pictures:\n  screen.png \u2014 image/png (0KB)\n"
       "  pasted \u2014 image/jpeg (2KB)"},
      {"read_note", R"({"note":"note-grocery-list","images":false})", "grocery list\nnote-grocery-list\n\n(no text)"},
      {"read_note", R"({"note":" grocer ","images":false})",
       "More than one note matches \"grocer\": Groceries, grocery list. Say which.", true},
      {"read_note", R"({"note":"t\u00e9\"\t","images":false})", "No note called \"t\u00e9\\\"\".", true},
      {"read_note", R"({"note":"","images":false})", "Which note?", true},
      {"read_note", R"({"note":5})", "Which note?", true},
  });
}

TEST_F(McpTools, ReadNoteHandsOverThePicturesThatAreStillThere) {
  // `images` is the string "false" here, not the boolean, so it does not hold the pictures back.
  auto blocks = mcp::call_tool(session(), "read_note", json::Value::parse(R"({"note":"groceries","images":"false"})"));
  ASSERT_TRUE(blocks) << blocks.error();
  // One text block and two pictures. The checks below index into them, so a wrong count ends the
  // test.
  ASSERT_EQ(blocks->size(), 3u);
  // Compares the dumped text, which fixes the order of the members as well as the encoded bytes.
  EXPECT_EQ((*blocks)[1].dump(), R"({"type":"image","data":")" + base64_encode(std::span<const std::uint8_t>(world().picture_a)) +
                                     R"(","mimeType":"image/png"})");
  EXPECT_EQ((*blocks)[2]["data"], base64_encode(std::span<const std::uint8_t>(world().picture_b)));
  auto pictures = load_note_images(store(), world().groceries.id).value();
  // Removes one picture between two calls on the same session, so a list remembered from the first
  // call would show up as a wrong count.
  delete_note_image(store(), pictures[0].id).value();
  blocks = mcp::call_tool(session(), "read_note", json::Value::parse(R"({"note":"groceries"})"));
  ASSERT_TRUE(blocks);
  // The text and the one remaining picture. `images` is not given this time, so pictures are
  // included by default.
  EXPECT_EQ(blocks->size(), 2u);
}

}  // namespace
}  // namespace wenlo::test
