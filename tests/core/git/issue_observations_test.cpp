/*
 * Checks the remarks made when a task's column disagrees with its git branch. Each task yields at
 * most one finding, chosen from the kind of its column, the state of the branch linked by
 * reference, and the time since its last update. The table test runs one task at a time beside a
 * fixed companion, and the second test covers rules that depend on the list as a whole.
 */
#include "core/git/issue_observations.hpp"

#include <gtest/gtest.h>

namespace wenlo {
namespace {

// A fixed present moment makes the idle times exact, so the limit of seven days can be tested to
// the second.
constexpr std::int64_t kNow = 1'800'000'000;
constexpr std::int64_t kDay = 86'400;

// Counts the idle time back from kNow; a negative value puts the last update in the future.
Issue task(std::string id, std::string column, std::int64_t idle_seconds) {
  Issue i;
  i.id = std::move(id);
  i.state_id = std::move(column);
  i.updated_at = Timestamp::from_parts(kNow - idle_seconds, 0);
  return i;
}

// The branch date stays empty and the behind count 0, as the cases here differ in publication,
// commits ahead and a lost upstream.
BranchLink link(std::string reference, std::string name, bool published, std::int64_t ahead, bool orphaned = false) {
  return BranchLink{std::move(reference), BranchInfo{std::move(name), "", published, ahead, 0, orphaned}};
}

// Maps column ids to kinds. The id "elsewhere" is absent, which is what the unknown column case
// needs.
const std::map<std::string, StateKind> kKinds{{"backlog", StateKind::Backlog},     {"todo", StateKind::Unstarted},
                                              {"doing", StateKind::Started},       {"done", StateKind::Completed},
                                              {"dropped", StateKind::Canceled}};

struct Case {
  const char* name;
  Issue issue;
  std::vector<BranchLink> links;  // besides that of a started task ENG-9, which shows nothing itself
  std::optional<Finding> finding;
  std::optional<std::string> branch;
  std::int64_t days;
  std::int64_t commits;
};

TEST(IssueObservations, OneFindingPerTaskByColumnAndBranch) {
  // A started task is remarked on from exactly 7 * 86,400 = 604,800 idle seconds, and one second
  // less gives nothing. For a finished task, an unpublished branch or commits ahead mean it never
  // landed, but a vanished upstream silences the remark even with commits ahead.
  const Case cases[] = {
      {"started, idle a week minus a second", task("a", "doing", 7 * kDay - 1), {}, std::nullopt, std::nullopt, 0, 0},
      {"started, idle a week", task("a", "doing", 7 * kDay), {}, Finding::NothingToShow, std::nullopt, 7, 0},
      {"started with a branch", task("a", "doing", 30 * kDay), {link("ENG-1", "eng-1-x", true, 0)}, std::nullopt,
       std::nullopt, 0, 0},
      {"unstarted with a branch", task("a", "todo", kDay), {link("ENG-1", "eng-1-x", false, 3)},
       Finding::AlreadyUnderway, "eng-1-x", 1, 3},
      {"backlog with a branch, lower-case reference", task("a", "backlog", 0), {link("eng-1", "eng-1-x", true, 0)},
       Finding::AlreadyUnderway, "eng-1-x", 0, 0},
      {"done, branch unpublished", task("a", "done", 2 * kDay), {link("ENG-1", "eng-1-x", false, 0)},
       Finding::NeverLanded, "eng-1-x", 2, 0},
      {"done, branch ahead", task("a", "done", 0), {link("ENG-1", "eng-1-x", true, 2)}, Finding::NeverLanded,
       "eng-1-x", 0, 2},
      {"done, branch even with upstream", task("a", "done", 0), {link("ENG-1", "eng-1-x", true, 0)}, std::nullopt,
       std::nullopt, 0, 0},
      {"done, upstream gone", task("a", "done", 0), {link("ENG-1", "eng-1-x", true, 2, true)}, std::nullopt,
       std::nullopt, 0, 0},
      {"canceled with a branch", task("a", "dropped", 0), {link("ENG-1", "eng-1-x", false, 1)}, std::nullopt,
       std::nullopt, 0, 0},
      {"unknown column", task("a", "elsewhere", 0), {link("ENG-1", "eng-1-x", false, 1)}, std::nullopt, std::nullopt,
       0, 0},
      {"updated in the future", task("a", "todo", -kDay), {link("ENG-1", "eng-1-x", false, 0)},
       Finding::AlreadyUnderway, "eng-1-x", 0, 0},
  };
  for (const Case& c : cases) {
    std::vector<BranchLink> links = c.links;
    // A stalled task is reported only if some listed task has a branch. The companion z supplies
    // one through ENG-9; without it the "idle a week" case would find nothing.
    links.push_back(link("ENG-9", "eng-9", true, 0));
    const auto found = issue_observations({c.issue, task("z", "doing", 0)}, kKinds, links,
                                          {{"a", "ENG-1"}, {"z", "ENG-9"}}, Timestamp::from_parts(kNow, 0));
    // The exact size also shows that the companion adds no finding of its own.
    ASSERT_EQ(found.size(), c.finding ? 1u : 0u) << c.name;
    if (!c.finding) continue;
    EXPECT_EQ(found[0].issue_id, "a") << c.name;
    EXPECT_EQ(found[0].finding, *c.finding) << c.name;
    EXPECT_EQ(found[0].branch, c.branch) << c.name;
    // Days are whole and never negative here: a task updated two days ago gives 2, and one updated
    // a day ahead gives 0, not -1.
    EXPECT_EQ(found[0].days, c.days) << c.name;
    EXPECT_EQ(found[0].commits, c.commits) << c.name;
  }
}

TEST(IssueObservations, NothingToShowNeedsABranchElsewhereAndSkipsArchived) {
  const auto now = Timestamp::from_parts(kNow, 0);
  Issue stalled = task("a", "doing", 10 * kDay);
  Issue branched = task("b", "todo", 0);
  const std::map<std::string, std::string> refs{{"a", "ENG-1"}, {"b", "ENG-2"}};
  EXPECT_TRUE(issue_observations({stalled}, kKinds, {}, refs, now).empty()) << "no task of the list has a branch";

  // The branch belongs to b, yet it is enough for the stalled task a to be reported. The findings
  // come in the order of the tasks.
  const auto both = issue_observations({stalled, branched}, kKinds, {link("ENG-2", "eng-2", false, 0)}, refs, now);
  ASSERT_EQ(both.size(), 2u);
  EXPECT_EQ(both[0].finding, Finding::NothingToShow);
  EXPECT_EQ(both[1].finding, Finding::AlreadyUnderway);

  stalled.archived_at = now;
  // Archiving a removes its finding and leaves the one for b.
  EXPECT_EQ(issue_observations({stalled, branched}, kKinds, {link("ENG-2", "eng-2", false, 0)}, refs, now).size(), 1u);
  EXPECT_TRUE(issue_observations({branched}, {}, {link("ENG-2", "eng-2", false, 0)}, refs, now).empty())
      << "no column kinds, no findings";
}

}  // namespace
}  // namespace wenlo
