/*
 * Checks how typed team keys are normalized and how the organisation records are written as JSON.
 * The key test runs raw input through `normalize_team_key` and compares the finished key or the
 * message of the error. The record test compares whole strings, so a renamed, reordered or dropped
 * key fails it, and then checks that the value-tree form of three records writes the same text.
 */
#include <gtest/gtest.h>

#include "core/json/text.hpp"
#include "core/json/value_tree.hpp"
#include "entity_fixtures.hpp"

namespace wenlo {
namespace {

using testing::ts;

TEST(TeamKey, NormalizesOrNamesTheFirstBrokenRule) {
  // The messages are compared in full, so a change of wording has to be made here too.
  const char* const kLength = "A team key needs to be 2 to 6 characters.";
  const char* const kChars = "A team key can only use letters and numbers.";
  const char* const kStart = "A team key has to start with a letter.";
  struct Case {
    const char* typed;
    const char* expected;  // the key, or the Invalid message
  };
  // Length is judged before characters and counts bytes: four umlauts take 8 bytes and get the
  // length message, although they are not allowed letters either. Trimming comes before the length
  // test, so three spaces count as empty.
  const Case cases[] = {
      {"  eng\t", "ENG"},
      {"\u00a0eng\u3000", "ENG"},  // Unicode white space trims too
      {"eng1", "ENG1"},
      {"ab", "AB"},
      {"abcdef", "ABCDEF"},
      {"\u00dfa", "SSA"},  // sharp s upper-cases to two letters
      {"a", kLength},
      {"", kLength},
      {"   ", kLength},
      {"abcdefg", kLength},
      {"\u00e4\u00e4\u00e4\u00e4", kLength},  // 4 letters, 8 bytes
      {"1ab", kStart},
      {"12", kStart},
      {"ab-1", kChars},
      {"a b", kChars},
      {"\u00e9b", kChars},  // 3 bytes, passes the length test first
  };
  // One column serves both outcomes. A key accepted by mistake is compared with a message and
  // fails, and a key refused by mistake fails on the error's text.
  for (const auto& c : cases) {
    auto r = normalize_team_key(c.typed);
    if (r) {
      EXPECT_EQ(*r, c.expected) << c.typed;
    } else {
      EXPECT_EQ(r.error().kind(), ErrorKind::Invalid) << c.typed;
      EXPECT_EQ(r.error().display(), c.expected) << c.typed;
    }
  }
}

TEST(OrganisationRecords, WrittenWithEveryKey) {
  // The members are filled by position, so a field added or moved in the struct changes what these
  // values mean.
  Workspace ws{"w1", "Home", "home", std::nullopt, true, ts("2024-05-01T10:00:00Z"), ts("2024-05-01T10:00:00Z")};
  User user{"u1", "me@example.com", "You", std::nullopt, ts("2024-05-01T10:00:00.123Z")};
  Team team = testing::bare_team();
  // The copy fills the two optional fields, so the table covers them both as null and as strings.
  Team painted = team;
  painted.icon = "rocket";
  painted.color = "#ef4444";
  TeamMember member{"t1", "u1", ts("2024-05-01T10:00:00Z")};
  // The empty icon is expected as `""`, not as null.
  WorkflowState column{"s1", "t1", "In progress", StateKind::Started, "#f59e0b", "a1", ""};
  struct Case {
    std::string written;
    const char* expected;
  };
  const Case cases[] = {
      {json::to_text(ws),
       R"({"id":"w1","name":"Home","slug":"home","icon":null,"e2eeEnabled":true,"createdAt":"2024-05-01T10:00:00Z","updatedAt":"2024-05-01T10:00:00Z"})"},
      {json::to_text(user),
       R"({"id":"u1","email":"me@example.com","displayName":"You","avatarUrl":null,"createdAt":"2024-05-01T10:00:00.123Z"})"},
      {json::to_text(team),
       R"({"id":"t1","workspaceId":"w1","name":"Engineering","key":"ENG","icon":null,"color":null,"nextIssueNumber":143,"createdAt":"2024-05-01T10:00:00Z","updatedAt":"2024-05-01T11:00:00Z"})"},
      {json::to_text(painted),
       R"({"id":"t1","workspaceId":"w1","name":"Engineering","key":"ENG","icon":"rocket","color":"#ef4444","nextIssueNumber":143,"createdAt":"2024-05-01T10:00:00Z","updatedAt":"2024-05-01T11:00:00Z"})"},
      {json::to_text(member), R"({"teamId":"t1","userId":"u1","joinedAt":"2024-05-01T10:00:00Z"})"},
      {json::to_text(column),
       R"({"id":"s1","teamId":"t1","name":"In progress","kind":"started","color":"#f59e0b","position":"a1","icon":""})"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.written, c.expected);

  // The value forms the journal compares carry the same keys in the same order.
  EXPECT_EQ(json::write(json::to_value(user)), json::to_text(user));
  EXPECT_EQ(json::write(json::to_value(painted)), json::to_text(painted));
  EXPECT_EQ(json::write(json::to_value(column)), json::to_text(column));
}

}  // namespace
}  // namespace wenlo
