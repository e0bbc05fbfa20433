/*
 * Checks the parsers that turn git's listing text into commits, branches and issue references.
 * Commit and branch records are split at the 0x1f character, and commit records end with 0x1e.
 * Names and subjects are then searched for references such as ENG-142, using the project keys
 * passed in. The last test joins these steps by choosing one branch for a reference.
 */
#include "core/git/git_records.hpp"

#include <gtest/gtest.h>

namespace wenlo {
namespace {

// Brings the references to their text form, so a case can list plain strings.
std::vector<std::string> texts(const std::vector<TaskReference>& found) {
  std::vector<std::string> out;
  for (const auto& r : found) out.push_back(r.text());
  return out;
}

TEST(ParseCommitLog, KeepsRecordsWithAHashAndFourFields) {
  // The literals are split after \x1f because a hex escape takes in the hex digits that follow:
  // "\x1f" written together with "chore" would swallow the c. The third record has an empty hash
  // and the fourth lacks a field, so two commits remain.
  const std::string listing =
      "h1\x1f" "fix ENG-1\x1f" "Ann\x1f" "2026-01-02T03:04:05+01:00\x1e\n"
      "h2\x1f" "chore\x1f" "Bo\x1f" "2026-01-01T00:00:00Z\x1f" "extra\x1e\n"
      "\x1f" "no hash\x1f" "Cy\x1f" "2026\x1e\n"
      "h4\x1f" "three fields\x1f" "Di\x1e\n";
  const auto commits = parse_commit_log(listing);
  ASSERT_EQ(commits.size(), 2u);
  EXPECT_EQ(commits[0].hash, "h1");
  EXPECT_EQ(commits[0].subject, "fix ENG-1");
  EXPECT_EQ(commits[0].author, "Ann");
  EXPECT_EQ(commits[0].at, "2026-01-02T03:04:05+01:00");
  EXPECT_EQ(commits[1].at, "2026-01-01T00:00:00Z");  // the fifth field is dropped

  const std::vector<std::string> keys{"ENG"};
  const auto first = commit_references(commits[0], keys);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->references, std::vector<std::string>{"ENG-1"});
  // A commit whose subject holds no reference gives no value, rather than a value with an empty
  // list.
  EXPECT_FALSE(commit_references(commits[1], keys));
  // Only the subject is searched.
  EXPECT_FALSE(commit_references(GitCommit{"h", "x", "ENG-4", "ENG-5"}, keys));
}

TEST(ParseBranchRecord, ReadsUpstreamAndTracking) {
  struct Case {
    std::string record;
    bool some;
    std::string name, at;
    bool published;
    std::int64_t ahead, behind;
    bool orphaned;
  };
  // The fields are name, date, upstream and tracking text, and missing ones read as empty. A
  // non-empty upstream makes the branch published, even when "[gone]" marks it orphaned. Line
  // breaks around the record are ignored, and a record without a name gives nothing.
  const Case cases[] = {
      {"\nmain\x1f" "2026-01-01T00:00:00Z\x1frefs/remotes/origin/main\x1f[ahead 2, behind 1]", true, "main",
       "2026-01-01T00:00:00Z", true, 2, 1, false},
      {"old\x1f" "t\x1frefs/remotes/origin/old\x1f[gone]\r\n", true, "old", "t", true, 0, 0, true},
      {"local\x1f" "t\x1f\x1f", true, "local", "t", false, 0, 0, false},
      {"only-name", true, "only-name", "", false, 0, 0, false},
      {"b\x1f" "t\x1fu\x1f[behind 7]\x1f" "more", true, "b", "t", true, 0, 7, false},
      {"\x1f" "t\x1fu\x1f", false, "", "", false, 0, 0, false},
      {"\n\r\n", false, "", "", false, 0, 0, false},
  };
  for (const auto& c : cases) {
    const auto branch = parse_branch_record(c.record);
    ASSERT_EQ(branch.has_value(), c.some) << c.record;
    // The assertion above has matched the absence with the case, so there are no fields left to
    // compare.
    if (!branch) continue;
    EXPECT_EQ(branch->name, c.name);
    EXPECT_EQ(branch->at, c.at);
    EXPECT_EQ(branch->published, c.published) << c.record;
    EXPECT_EQ(branch->ahead, c.ahead) << c.record;
    EXPECT_EQ(branch->behind, c.behind) << c.record;
    EXPECT_EQ(branch->orphaned, c.orphaned) << c.record;
  }
}

TEST(ParseTrackCount, ReadsTheDigitsAfterTheMarker) {
  struct Case {
    std::string_view track, marker;
    std::int64_t count;
  };
  // Missing digits and a missing marker both count as 0. The largest 64-bit value is still read,
  // while one more gives 0 instead of wrapping round.
  const Case cases[] = {
      {"[ahead 12]", "ahead ", 12},
      {"[ahead 2, behind 31]", "behind ", 31},
      {"[behind 3]", "ahead ", 0},
      {"[ahead ]", "ahead ", 0},
      {"[ahead x]", "ahead ", 0},
      {"[ahead 9223372036854775807]", "ahead ", 9223372036854775807},
      {"[ahead 9223372036854775808]", "ahead ", 0},
      {"", "ahead ", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_track_count(c.track, c.marker), c.count) << c.track;
}

TEST(FindIssueReferences, FollowsTheReferencePattern) {
  struct Case {
    std::string text;
    std::vector<std::string> keys;
    std::vector<std::string> found;
  };
  const std::vector<std::string> eng{"ENG"};
  // A letter or digit right before or after blocks a match, as in "XENG-142" and "ENG-142a", while
  // a slash, hyphen or bracket does not. The result uses the key as passed in and the number
  // without leading zeros, so "eng-142" gives ENG-142 and "ENG-007" gives ENG-7. Repeats are
  // listed once, and numbers too large for 64 bits are not references.
  const Case cases[] = {
      {"ENG-142", eng, {"ENG-142"}},
      {"eng-142", eng, {"ENG-142"}},
      {"fix ENG-142: crash", eng, {"ENG-142"}},
      {"feature/eng-142-login", eng, {"ENG-142"}},
      {"(ENG-142)", eng, {"ENG-142"}},
      {"ENG-007", eng, {"ENG-7"}},
      {"XENG-142", eng, {}},
      {"ENG-142a", eng, {}},
      {"ENG142", eng, {}},
      {"ENG--142", eng, {}},
      {"ENG-", eng, {}},
      {"ENG", eng, {}},
      {"éENG-1 ENG-2²", eng, {}},  // Unicode letters and digits border a reference too
      {"ENG-5 and ENG-5 again, ENG-6", eng, {"ENG-5", "ENG-6"}},
      {"ENG-12345678901234567890", eng, {}},
      {"ENG-9223372036854775807", eng, {"ENG-9223372036854775807"}},
      {"WEB-12 and API-3", {"API", "WEB"}, {"API-3", "WEB-12"}},
      {"Ünï-4 ünï-5", {"Ünï"}, {"Ünï-4"}},  // only A-Z fold
      {"ENG-1", {"", "ENG-1"}, {}},
  };
  for (const auto& c : cases) EXPECT_EQ(texts(find_issue_references(c.text, c.keys)), c.found) << c.text;
}

TEST(BranchesByReference, LinksTheLatestBranchPerFirstReference) {
  const std::vector<BranchInfo> branches{
      {"eng-7-a", "2026-01-02", false, 0, 0, false},
      {"web-12-api-3", "2026-01-01", false, 0, 0, false},
      {"ENG-7-b", "2026-01-03", false, 0, 0, false},
      {"eng-7-c", "2026-01-03", false, 0, 0, false},
      {"no-reference", "2026-01-09", false, 0, 0, false},
  };
  // The first reference follows the order API, ENG, WEB and not the position in the name, so
  // "web-12-api-3" is linked to API-3 and WEB-12 gets no link. The branch without a reference is
  // left out although its date is the latest.
  const auto links = branches_by_reference(branches, {"API", "ENG", "WEB"});
  ASSERT_EQ(links.size(), 2u);
  EXPECT_EQ(links[0].reference, "ENG-7");
  EXPECT_EQ(links[0].branch.name, "ENG-7-b");  // later date; the equal one listed after keeps out
  EXPECT_EQ(links[1].reference, "API-3");
  EXPECT_EQ(links[1].branch.name, "web-12-api-3");
}

}  // namespace
}  // namespace wenlo
