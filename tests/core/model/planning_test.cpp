/*
 * Checks the JSON of planning records: templates, recurrences, initiatives, projects, milestones
 * and cycles. Issue templates are also read, from objects and arrays, by the text route and the
 * value route, and each successful read is compared through its written form. The other records
 * are built in memory and compared with full literals. The last part shows how a caller extends a
 * record with keys of its own.
 */
#include <gtest/gtest.h>

#include "core/json/read_helpers.hpp"
#include "core/json/text.hpp"
#include "core/json/value_tree.hpp"
#include "entity_fixtures.hpp"

namespace wenlo {
namespace {

using testing::ts;

// Serves both as input and as expected output, so it must be exactly what the writer gives, with
// the same key order and no blanks.
constexpr const char* kFullTemplate =
    R"({"title":"Weekly report","description":"Sum up","priority":"high","estimate":3,"labelIds":["l1","l2"],"dueInDays":7})";
// The defaults of each field other than the title, as they are written: empty text, none, null and
// an empty list.
constexpr const char* kTitleOnly =
    R"({"title":"Weekly report","description":"","priority":"none","estimate":null,"labelIds":[],"dueInDays":null})";

// Only the title is required. A missing key takes its default, but an explicit null is accepted
// just for estimate and dueInDays; for description or labelIds it is a type error. Unknown keys
// are skipped, nested content included.
TEST(IssueTemplateRead, DefaultsAndRefusals) {
  struct Case {
    const char* input;
    const char* from_text;
    const char* from_value;  // nullptr: as from_text
  };
  // In the array form values go by position and missing ones at the end take defaults. A seventh
  // element fails on both routes with different messages: the text reader stops at the extra 0 in
  // column 45, while the value reader knows the full length of 7. A repeated title is refused in
  // text, but in a value tree the last one, "b", has already won. The number 1.0 is not an i64
  // even though it is whole.
  const Case cases[] = {
      {kFullTemplate, kFullTemplate, nullptr},
      {R"({"title":"Weekly report"})", kTitleOnly, nullptr},
      {R"(["Weekly report"])", kTitleOnly, nullptr},
      {R"(["Weekly report","Sum up","high",3,["l1","l2"],7])", kFullTemplate, nullptr},
      {R"(["Weekly report","",{"none":null}])", kTitleOnly, nullptr},
      {R"({"dueInDays":null,"x":{"y":[1]},"estimate":null,"title":"Weekly report"})", kTitleOnly, nullptr},
      {R"(["Weekly report","Sum up","high",3,["l1"],7,0])", "ERR trailing characters at line 1 column 45",
       "ERR invalid length 7, expected fewer elements in array"},
      {"[]", "ERR invalid length 0, expected struct IssueTemplate with 6 elements at line 1 column 2",
       "ERR invalid length 0, expected struct IssueTemplate with 6 elements"},
      {R"({"description":"d"})", "ERR missing field `title` at line 1 column 19", "ERR missing field `title`"},
      {R"({"title":"t","description":null})", "ERR invalid type: null, expected a string at line 1 column 31",
       "ERR invalid type: null, expected a string"},
      {R"({"title":"t","labelIds":null})", "ERR invalid type: null, expected a sequence at line 1 column 28",
       "ERR invalid type: null, expected a sequence"},
      {R"({"title":"t","priority":"High"})",
       "ERR unknown variant `High`, expected one of `none`, `low`, `medium`, `high`, `urgent` at line 1 column 30",
       "ERR unknown variant `High`, expected one of `none`, `low`, `medium`, `high`, `urgent`"},
      {R"({"title":"t","dueInDays":1.0})", "ERR invalid type: floating point `1.0`, expected i64 at line 1 column 28",
       "ERR invalid type: floating point `1.0`, expected i64"},
      {R"({"title":"a","title":"b"})", "ERR duplicate field `title` at line 1 column 20",
       R"({"title":"b","description":"","priority":"none","estimate":null,"labelIds":[],"dueInDays":null})"},
  };
  for (const auto& c : cases) {
    // Both routes run for each input, so a change to one reader that the other does not share
    // shows up here.
    EXPECT_EQ(sample::via_text<IssueTemplate>(c.input), c.from_text) << c.input;
    EXPECT_EQ(sample::via_value<IssueTemplate>(c.input), c.from_value ? c.from_value : c.from_text) << c.input;
  }
}

// One template goes through three forms: its own text, the value tree object and a positional
// array. All must end in the same text, which stands in for comparing the structs member by
// member.
TEST(IssueTemplateRead, TextObjectAndArrayAgree) {
  const IssueTemplate expected = testing::full_issue_template();
  const std::string text = json::to_text(expected);
  EXPECT_EQ(text, kFullTemplate);
  auto from_text = json::from_text<IssueTemplate>(text);
  ASSERT_TRUE(from_text);
  EXPECT_EQ(json::to_text(*from_text), text);
  auto object = json::from_value<IssueTemplate>(json::to_value(expected));
  ASSERT_TRUE(object);
  EXPECT_EQ(json::to_text(*object), text);
  auto array =
      json::from_value<IssueTemplate>(json::parse(R"(["Weekly report","Sum up","high",3,["l1","l2"],7])").value());
  ASSERT_TRUE(array);
  EXPECT_EQ(json::to_text(*array), text);
  // The refusal is read from the error itself here. Its text has neither the "ERR" prefix of the
  // tables nor a position.
  auto empty = json::from_value<IssueTemplate>(json::parse("[]").value());
  ASSERT_FALSE(empty);
  EXPECT_EQ(empty.error().text(), "invalid length 0, expected struct IssueTemplate with 6 elements");
}

TEST(PlanningRecords, WrittenWithEveryKey) {
  // The three empty braces are estimate, label ids and days until due. They are written as null,
  // [] and null.
  const IssueTemplate title_only{"Weekly report", "", Priority::None, {}, {}, {}};
  // A template without a team is written with teamId null, and its payload keeps all six keys even
  // when only the title is set.
  Template whole_workspace{"tp1", "w1", std::nullopt, "Report", title_only, "a0", ts("2024-05-01T10:00:00Z"),
                           ts("2024-05-01T10:00:00Z")};
  // Being disabled does not clear the next run: nextRunAt is still written beside "enabled":false.
  Recurrence fortnightly{"r1", "w1", "t1", "tp1", Cadence::Weekly, 2, ts("2024-05-15T09:00:00Z"), std::nullopt, false,
                         ts("2024-05-01T09:00:00Z")};
  Initiative goal{"g1", "w1", "Launch", "", ts("2024-12-31T00:00:00Z"), "a0", ts("2024-05-01T10:00:00Z"),
                  ts("2024-05-01T10:00:00Z"), std::nullopt};
  // The optional values go by position: the first two nullopt are the lead and the icon, the one
  // after the color is the start date, and the last is the archive time. Swapping neighbours of
  // the same type would still compile and only show in the literal.
  Project project{"p1", "w1", "Site", "", ProjectStatus::InProgress, std::nullopt, std::nullopt, "#22c55e",
                  std::nullopt, ts("2024-06-30T00:00:00Z"), "a0", ts("2024-05-01T10:00:00Z"),
                  ts("2024-05-01T10:00:00Z"), std::nullopt};
  Milestone milestone{"m1", "p1", "Beta", "", std::nullopt, "a0", ts("2024-05-01T10:00:00Z"), std::nullopt};
  Cycle cycle{"c1", "t1", 4, std::nullopt, ts("2024-05-01T00:00:00Z"), ts("2024-05-15T00:00:00Z"), std::nullopt};
  struct Case {
    std::string written;
    const char* expected;
  };
  // The first three rows use the text writer and the last three the value tree. The checks after
  // the loop put the first three through the value tree as well.
  const Case cases[] = {
      {json::to_text(whole_workspace),
       R"({"id":"tp1","workspaceId":"w1","teamId":null,"name":"Report","payload":{"title":"Weekly report","description":"","priority":"none","estimate":null,"labelIds":[],"dueInDays":null},"position":"a0","createdAt":"2024-05-01T10:00:00Z","updatedAt":"2024-05-01T10:00:00Z"})"},
      {json::to_text(fortnightly),
       R"({"id":"r1","workspaceId":"w1","teamId":"t1","templateId":"tp1","cadence":"weekly","interval":2,"nextRunAt":"2024-05-15T09:00:00Z","lastRunAt":null,"enabled":false,"createdAt":"2024-05-01T09:00:00Z"})"},
      {json::to_text(goal),
       R"({"id":"g1","workspaceId":"w1","name":"Launch","description":"","targetDate":"2024-12-31T00:00:00Z","position":"a0","createdAt":"2024-05-01T10:00:00Z","updatedAt":"2024-05-01T10:00:00Z","archivedAt":null})"},
      {json::write(json::to_value(project)),
       R"({"id":"p1","workspaceId":"w1","name":"Site","description":"","status":"inProgress","leadId":null,"icon":null,"color":"#22c55e","startDate":null,"targetDate":"2024-06-30T00:00:00Z","position":"a0","createdAt":"2024-05-01T10:00:00Z","updatedAt":"2024-05-01T10:00:00Z","archivedAt":null})"},
      {json::write(json::to_value(milestone)),
       R"({"id":"m1","projectId":"p1","name":"Beta","description":"","targetDate":null,"position":"a0","createdAt":"2024-05-01T10:00:00Z","completedAt":null})"},
      {json::write(json::to_value(cycle)),
       R"({"id":"c1","teamId":"t1","number":4,"name":null,"startsAt":"2024-05-01T00:00:00Z","endsAt":"2024-05-15T00:00:00Z","completedAt":null})"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.written, c.expected);

  // The payload is a nested object in the value form too, never a string.
  const json::Value value = json::to_value(whole_workspace);
  // A payload stored as a string would be written in quotes with its inner quotes escaped, and a
  // reader would have to parse it a second time.
  EXPECT_TRUE(value["payload"].is_object());
  EXPECT_EQ(json::write(value), json::to_text(whole_workspace));
  EXPECT_EQ(json::write(json::to_value(fortnightly)), json::to_text(fortnightly));
  EXPECT_EQ(json::write(json::to_value(goal)), json::to_text(goal));

  // A summary starts with the record's own keys and adds its own after them.
  std::string summary;
  // The writer appends to the string it is given, so the string has to outlive it.
  json::TextWriter w(summary);
  w.begin_object();
  // Writes the cycle's keys without braces of its own. That is why the caller opens and closes the
  // object, and why issueCount can follow completedAt on the same level.
  json::write_fields(w, cycle);
  // The key must come right before its value, since the writer emits them in the order of the
  // calls.
  w.key("issueCount");
  w.integer(2);
  w.end_object();
  EXPECT_EQ(summary,
            R"({"id":"c1","teamId":"t1","number":4,"name":null,"startsAt":"2024-05-01T00:00:00Z","endsAt":"2024-05-15T00:00:00Z","completedAt":null,"issueCount":2})");
}

}  // namespace
}  // namespace wenlo
