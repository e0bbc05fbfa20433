// The repository commands against repositories made here with the real git.
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "commands/command_table.hpp"
#include "commands/git_runner.hpp"
#include "host_fixture.hpp"

namespace wenlo::commands {
namespace {

class RepositoryCommandsTest : public test::HostFixture {
 protected:
  // The second team gives w1 the key WEB, so WEB-12 in a subject and web-9 in a branch name count
  // as task references beside the ENG ones. Its row names w1, so it goes in after
  // seed_workspace().
  void SetUp() override {
    start(all_commands());
    seed_workspace();
    exec_sql("INSERT INTO teams (id, workspace_id, name, key, created_at, updated_at) VALUES "
             "('t2', 'w1', 'Web', 'WEB', '2024-01-01 00:00:00+00:00', '2024-01-01 00:00:00+00:00');");
  }

  // Runs a shell line in the test's folder with a fixed identity and dates.
  void sh(const std::string& line) {
    // HOME points at the test's folder to keep out the ~/.gitconfig of whoever runs the tests. The
    // parentheses put the line in one subshell, so the redirection covers a whole && chain and not
    // just its last command.
    const std::string full = "cd '" + dir_.file("") + "' && export GIT_AUTHOR_NAME=Ann GIT_AUTHOR_EMAIL=a@x "
                             "GIT_COMMITTER_NAME=Ann GIT_COMMITTER_EMAIL=a@x HOME='" + dir_.file("") + "' && (" +
                             line + ") >/dev/null 2>&1";
    // ASSERT_EQ returns from sh() alone: the test is marked failed, yet its next statement still
    // runs.
    ASSERT_EQ(std::system(full.c_str()), 0) << line;
  }
  void commit(const std::string& repo, const std::string& subject, const std::string& date) {
    sh("cd " + repo + " && GIT_AUTHOR_DATE='" + date + "' GIT_COMMITTER_DATE='" + date +
       "' git commit -q --allow-empty -m '" + subject + "'");
  }
  void write_script(const std::string& name, const std::string& body) {
    std::filesystem::create_directories(std::filesystem::path(dir_.file(name)).parent_path());
    std::ofstream(dir_.file(name)) << "#!/bin/sh\n" << body << "\n";
    ::chmod(dir_.file(name).c_str(), 0755);
  }
  // more is pasted in before the closing brace and has to bring its own leading comma, as in
  // ,"limit":0. The path isn't escaped.
  std::string args(const std::string& repo, const std::string& more = "") {
    return R"({"path":")" + dir_.file(repo) + R"(","workspaceId":"w1")" + more + "}";
  }
};

TEST_F(RepositoryCommandsTest, CommitsNamingTasksInGitsOrder) {
  sh("git init -q -b main repo");
  commit("repo", "start", "2026-01-01T10:00:00+01:00");
  commit("repo", "fix ENG-1 crash", "2026-01-02T10:00:00+01:00");
  commit("repo", "chore", "2026-01-03T10:00:00+01:00");
  commit("repo", "WEB-12 and eng-3", "2026-01-04T10:00:00+01:00");

  const auto all = call("repository_commits", args("repo"));
  ASSERT_TRUE(all.ok()) << all.text;
  // References come out in upper case and sorted, not as the subject has them: "WEB-12 and eng-3"
  // gives ENG-3, then WEB-12. The time keeps the +01:00 it was committed with.
  EXPECT_NE(all.text.find(R"("subject":"WEB-12 and eng-3","author":"Ann","at":"2026-01-04T10:00:00+01:00"},)"
                          R"("references":["ENG-3","WEB-12"]})"),
            std::string::npos)
      << all.text;
  EXPECT_LT(all.text.find("WEB-12 and"), all.text.find("fix ENG-1"));
  EXPECT_EQ(all.text.find("chore"), std::string::npos);

  // A limit of 0 doesn't empty the answer: the newest commit still comes back, while the older
  // ENG-1 one is cut off.
  const auto last = call("repository_commits", args("repo", R"(,"limit":0)"));
  EXPECT_NE(last.text.find("WEB-12"), std::string::npos);
  EXPECT_EQ(last.text.find("ENG-1"), std::string::npos);
}

TEST_F(RepositoryCommandsTest, BranchesWithTheirUpstreams) {
  sh("git init -q -b main origin && cd origin && git commit -q --allow-empty -m one && "
     "git branch eng-3-gone && git branch eng-4-behind");
  sh("git clone -q origin repo");
  commit("origin", "moved on", "2026-01-05T00:00:00Z");
  sh("cd repo && git checkout -q -b feature/eng-2-login --track origin/main && git checkout -q main");
  commit("repo", "local work", "2026-01-06T00:00:00Z");
  // eng-3-gone follows a branch that origin then deletes. fetch --prune drops the tracking ref but
  // leaves the upstream setting in repo's config, and that pair counts as orphaned. web-9 starts
  // from a local branch and gets no upstream.
  sh("cd repo && git branch -q eng-3-gone --track origin/eng-3-gone && git branch -q web-9 && "
     "cd ../origin && git branch -D eng-3-gone && cd ../repo && git fetch -q --prune");
  sh("cd repo && git checkout -q feature/eng-2-login && git commit -q --allow-empty -m ahead && git checkout -q main");

  const auto a = call("repository_branches", args("repo"));
  ASSERT_TRUE(a.ok()) << a.text;
  EXPECT_NE(a.text.find(R"({"reference":"ENG-2","branch":{"name":"feature/eng-2-login",)"), std::string::npos) << a.text;
  // One ahead is the commit made just above, one behind is "moved on", which the fetch brought in.
  // "local work" sits on main and came after this branch started, so it isn't counted.
  EXPECT_NE(a.text.find(R"("published":true,"ahead":1,"behind":1,"orphaned":false}})"), std::string::npos) << a.text;
  EXPECT_NE(a.text.find(R"("name":"eng-3-gone")"), std::string::npos);
  // A branch whose upstream is gone still counts as published; with nothing left to compare
  // against, both counts are 0.
  EXPECT_NE(a.text.find(R"("published":true,"ahead":0,"behind":0,"orphaned":true}})"), std::string::npos) << a.text;
  EXPECT_NE(a.text.find(R"("name":"web-9")"), std::string::npos);
  EXPECT_NE(a.text.find(R"("published":false,"ahead":0,"behind":0,"orphaned":false}})"), std::string::npos);
  EXPECT_EQ(a.text.find(R"("name":"main")"), std::string::npos);
}

TEST_F(RepositoryCommandsTest, GitFailuresAnswerInvalid) {
  std::filesystem::create_directories(dir_.file("plain"));
  const auto not_repo = call("repository_commits", args("plain"));
  EXPECT_EQ(not_repo.kind, Answer::Kind::Error);
  EXPECT_NE(not_repo.text.find(R"({"code":"invalid","message":"fatal: not a git repository)"), std::string::npos)
      << not_repo.text;

  const auto missing = GitRunner({.search_path = dir_.file("no-such-dir")}).run(dir_.file("plain"), {"log"});
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().display(), "Couldn't run git: No such file or directory (os error 2)");

  write_script("slow/git", "sleep 5");
  const auto started = std::chrono::steady_clock::now();
  const auto slow = GitRunner({.search_path = dir_.file("slow"), .time_limit = std::chrono::milliseconds(100)})
                        .run(dir_.file("plain"), {"log"});
  ASSERT_FALSE(slow);
  EXPECT_EQ(slow.error().display(), "Couldn't run git: it took longer than 100 ms");
  // Three seconds leaves room for a slow machine but is less than the script's 5 s sleep, so it
  // shows that the runner didn't wait for the script to end.
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(3));
}

TEST_F(RepositoryCommandsTest, TheRepositoryAndTheEnvironmentGiveGitNoOrders) {
  // A signed commit, made with a stand-in signer.
  write_script("signer", "cat >/dev/null; printf '\\n[GNUPG:] SIG_CREATED D 1 8 00 0 X\\n' >&2; "
                         "printf -- '-----BEGIN PGP SIGNATURE-----\\n\\nx\\n-----END PGP SIGNATURE-----\\n'");
  write_script("trap", "touch '" + dir_.file("trap-ran") + "'");
  // The signer goes in by -c for this one commit and prints the status line and signature block
  // git wants before it accepts a signature. The trap becomes gpg.program afterwards, since this
  // commit would otherwise run it.
  sh("git init -q -b main repo && cd repo && git -c gpg.program=" + dir_.file("signer") +
     " commit -q -S --allow-empty -m 'ENG-5 signed'");
  // log.showSignature makes git log check signatures with gpg.program, and core.fsmonitor names a
  // program git runs to learn of changed files. An unsigned commit would give the first nothing to
  // check.
  sh("cd repo && git config log.showSignature true && git config gpg.program " + dir_.file("trap") +
     " && git config core.fsmonitor " + dir_.file("trap"));
  sh("git init -q -b main elsewhere && cd elsewhere && git commit -q --allow-empty -m 'ENG-6 elsewhere'");
  ::setenv("GIT_DIR", dir_.file("elsewhere/.git").c_str(), 1);
  // GIT_DIR would turn git to elsewhere, and ENG-6 would show up. It is set after the last sh(),
  // which would inherit it, and dropped right after this call.
  const auto a = call("repository_commits", args("repo"));
  ::unsetenv("GIT_DIR");
  ASSERT_TRUE(a.ok()) << a.text;
  EXPECT_NE(a.text.find("ENG-5 signed"), std::string::npos) << a.text;
  EXPECT_EQ(a.text.find("ENG-6"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(dir_.file("trap-ran")));
}

// A partial clone missing an object fetches it from its promisor remote,
// running whatever the repository names for the transport. No repository
// command may get that far.
TEST_F(RepositoryCommandsTest, AMissingObjectFetchesNothing) {
  struct Transport {
    const char* name;
    std::string config;  // points the promisor remote at the marker-writing program
  };
  const std::string marker = dir_.file("marker");
  // git appends its own arguments to these commands; the trailing # turns them into a shell
  // comment and leaves just the touch. Both protocols are allowed outright, so a missing marker
  // isn't owed to git's protocol rules.
  const Transport transports[] = {
      {"ssh", "git config remote.origin.url ssh://x/y && git config core.sshCommand 'touch " + marker +
                  " #' && git config protocol.ssh.allow always"},
      {"file", "git config remote.origin.url file:///nowhere && git config remote.origin.uploadpack 'touch " +
                   marker + " #' && git config protocol.file.allow always"},
  };
  for (const auto& transport : transports) {
    SCOPED_TRACE(transport.name);
    const std::string repo = std::string("lazy-") + transport.name;
    sh("git init -q -b main " + repo);
    commit(repo, "ENG-1 first", "2026-01-01T10:00:00Z");
    // This branch ends at the commit whose object is deleted next, so looking at the branches
    // meets the gap as well as walking back from main.
    sh("cd " + repo + " && git branch eng-1-old");
    commit(repo, "ENG-2 second", "2026-01-02T10:00:00Z");
    // A loose object lies in a folder named by the first two digits of its id, in a file named by
    // the rest. The settings then declare origin a promisor, which makes git treat the gap as
    // something to fetch.
    sh("cd " + repo + " && first=$(git rev-parse HEAD~1) && rm .git/objects/$(echo $first | cut -c1-2)/$(echo $first "
       "| cut -c3-) && git config core.repositoryformatversion 1 && git config extensions.partialClone origin && "
       "git config remote.origin.promisor true && " + transport.config);
    // The second transport writes p1 again, so the rows are replaced and the folder setting moves
    // on to the new repository.
    exec_sql("INSERT OR REPLACE INTO projects (id, workspace_id, name, status, position, created_at, updated_at) "
             "VALUES ('p1', 'w1', 'Launch', 'planned', 'a0', '2024-01-01 00:00:00+00:00', '2024-01-01 00:00:00+00:00');"
             "INSERT OR REPLACE INTO settings (key, value) VALUES ('project.folder.p1', '" + dir_.file(repo) + "');");

    call("repository_commits", args(repo));
    call("repository_branches", args(repo));
    call("project_observations", R"({"projectId":"p1","workspaceId":"w1"})");
    EXPECT_FALSE(std::filesystem::exists(marker));
    std::filesystem::remove(marker);
  }
}

// An empty element of PATH means the current folder: a git there is never run.
TEST_F(RepositoryCommandsTest, GitIsLookedUpInAbsoluteFoldersOnly) {
  write_script("cwd/git", "touch '" + dir_.file("relative-git-ran") + "'");
  // The current folder belongs to the whole process, so it is put back below. The loop uses
  // EXPECT, not ASSERT, so that a failure doesn't skip that.
  const auto was = std::filesystem::current_path();
  std::filesystem::current_path(dir_.file("cwd"));
  // Five spellings that lead to the folder with the script: an empty element in the first three,
  // the dot, and a relative path back to it.
  for (const char* path : {"", ":", "::/no/such/dir", ".", "../cwd"}) {
    SCOPED_TRACE(path);
    const auto ran = GitRunner({.search_path = std::string(path)}).run(dir_.file(""), {"log"});
    EXPECT_FALSE(ran);
  }
  std::filesystem::current_path(was);
  EXPECT_FALSE(std::filesystem::exists(dir_.file("relative-git-ran")));
}

TEST_F(RepositoryCommandsTest, FolderReadmeAndBranchNameThroughTheFrame) {
  const std::uint64_t before = nudges();
  const auto gone = call("folder_readme", R"({"path":"/no/such/folder"})");
  EXPECT_EQ(gone.text, R"({"name":null,"text":"","problem":"/no/such/folder isn't there any more. It may have been )"
                       R"(moved, renamed, or be on a drive that isn't plugged in."})");
  EXPECT_EQ(nudges(), before);
  const auto missing = call("branch_name", R"({"issueId":"nope"})");
  EXPECT_EQ(missing.text, R"({"code":"not-found","message":"task not found"})");
}

TEST_F(RepositoryCommandsTest, ObservationsHoldTheProjectsTasksAgainstItsBranches) {
  sh("git init -q -b main repo && cd repo && git commit -q --allow-empty -m one && "
     "git branch ann/eng-1-underway && git branch eng-3-never-pushed");
  // i1 is in the seeded column s1, i2 in a started one, i3 in a completed one. p2 is linked to the
  // test's folder itself, which holds repo but is no repository.
  exec_sql("INSERT INTO users (id, email, display_name, created_at) VALUES ('u1', 'a@x', 'Ann', "
           "'2024-01-01 00:00:00+00:00');"
           "INSERT INTO workflow_states (id, team_id, name, kind, color, position) VALUES "
           "('s2', 't1', 'Doing', 'started', '#888', 'a1'), ('s3', 't1', 'Done', 'completed', '#888', 'a2');"
           "INSERT INTO projects (id, workspace_id, name, status, position, created_at, updated_at) VALUES "
           "('p1', 'w1', 'Launch', 'planned', 'a0', '2024-01-01 00:00:00+00:00', '2024-01-01 00:00:00+00:00'),"
           "('p2', 'w1', 'Unlinked', 'planned', 'a1', '2024-01-01 00:00:00+00:00', '2024-01-01 00:00:00+00:00');"
           "INSERT INTO issues (id, workspace_id, team_id, number, title, state_id, priority, creator_id, project_id, "
           "position, created_at, updated_at) VALUES "
           "('i1', 'w1', 't1', 1, 'Underway', 's1', 'none', 'u1', 'p1', 'a0', '2024-01-01 00:00:00+00:00', "
           "'2024-01-01 00:00:00+00:00'),"
           "('i2', 'w1', 't1', 2, 'Stale', 's2', 'none', 'u1', 'p1', 'a1', '2024-01-01 00:00:00+00:00', "
           "'2024-01-01 00:00:00+00:00'),"
           "('i3', 'w1', 't1', 3, 'Finished', 's3', 'none', 'u1', 'p1', 'a2', '2024-01-01 00:00:00+00:00', "
           "'2024-01-01 00:00:00+00:00');"
           "INSERT INTO settings (key, value) VALUES ('project.folder.p1', '" + dir_.file("repo") + "'), "
           "('project.folder.p2', '" + dir_.file("") + "');");
  const auto found = call("project_observations", R"({"projectId":"p1","workspaceId":"w1"})");
  ASSERT_TRUE(found.ok()) << found.text;
  const auto list = json::parse(found.text).value();
  ASSERT_EQ(list.size(), 3u) << found.text;
  // ENG-1 has a branch while its task is still in s1. ENG-2 is started but no branch names it, so
  // its branch is null. ENG-3 is completed, yet its branch has no upstream, as repo has no remote.
  EXPECT_EQ(list[0]["finding"], "alreadyUnderway");
  EXPECT_EQ(list[0]["branch"], "ann/eng-1-underway");
  EXPECT_EQ(list[1]["finding"], "nothingToShow");
  EXPECT_TRUE(list[1]["branch"].is_null());
  EXPECT_EQ(list[2]["finding"], "neverLanded");
  EXPECT_EQ(list[2]["branch"], "eng-3-never-pushed");

  // No folder: nothing, and git is not asked. A folder that is no repository: git's own words.
  EXPECT_EQ(call("project_observations", R"({"projectId":"p9","workspaceId":"w1"})").text, "[]");
  const auto not_repo = call("project_observations", R"({"projectId":"p2","workspaceId":"w1"})");
  EXPECT_NE(not_repo.text.find(R"({"code":"invalid","message":"fatal: not a git repository)"), std::string::npos)
      << not_repo.text;
}

}  // namespace
}  // namespace wenlo::commands
