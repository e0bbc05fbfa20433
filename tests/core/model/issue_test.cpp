/*
 * Checks how issues and the records around them are written as JSON. Each record is built in
 * memory, written and compared with a full literal, so key order, key names and nulls are all
 * fixed. The same records then go through to_value and must give the same text, which ties the two
 * writers together.
 */
#include <gtest/gtest.h>

#include "core/json/text.hpp"
#include "core/json/value_tree.hpp"
#include "entity_fixtures.hpp"

namespace wenlo {
namespace {

using testing::ts;

// Unset optional values are written as null and their keys stay in place, so the bare and the full
// issue have the same keys in the same order.
TEST(TaskRecords, WrittenWithEveryKeyInPlace) {
  const Timestamp at = ts("2024-05-01T10:00:00Z");
  // A deletion time does not blank the comment: the body is still written in full beside
  // deletedAt.
  Comment deleted{"k1", "i1", "u1", "<p>gone</p>", std::nullopt, at, at, ts("2024-05-02T10:00:00Z"), "app"};
  // The creation time of an attachment is given as text and comes out unchanged, so "+00:00"
  // stays, while the Timestamp members of the other records end in "Z".
  Attachment of_task{"a1", "w1", std::nullopt, "i1", "spec.pdf", "application/pdf", 3'145'728,
                     "2024-05-01T10:00:00+00:00"};
  // An entry without an end time is written with endedAt null.
  TimeEntry running{"e1", "i1", "u1", ts("2024-05-01T10:00:00Z"), std::nullopt, ""};
  Label label{"l1", "w1", "bug", "#ef4444", std::nullopt};
  struct Case {
    std::string written;
    const char* expected;
  };
  const Case cases[] = {
      {json::to_text(testing::bare_issue()),
       R"({"id":"i1","workspaceId":"w1","teamId":"t1","number":142,"title":"Fix \"login\"","description":"","stateId":"s1","priority":"none","estimate":null,"assigneeId":null,"creatorId":"u1","parentId":null,"projectId":null,"cycleId":null,"milestoneId":null,"startDate":null,"dueDate":null,"position":"a0","createdAt":"2024-05-01T10:00:00Z","updatedAt":"2024-05-01T10:00:00.500Z","completedAt":null,"archivedAt":null,"via":"app"})"},
      {json::to_text(testing::full_issue()),
       R"({"id":"i1","workspaceId":"w1","teamId":"t1","number":-3,"title":"Fix \"login\"","description":"line\nbreak","stateId":"s1","priority":"urgent","estimate":-5,"assigneeId":"u2","creatorId":"u1","parentId":"i0","projectId":"p1","cycleId":"c1","milestoneId":"m1","startDate":"2024-05-02T00:00:00Z","dueDate":"2024-05-03T00:00:00Z","position":"a0","createdAt":"2024-05-01T10:00:00Z","updatedAt":"2024-05-01T10:00:00.500Z","completedAt":"2024-05-04T00:00:00Z","archivedAt":"2024-05-05T00:00:00Z","via":"assistant"})"},
      {json::to_text(label), R"({"id":"l1","workspaceId":"w1","name":"bug","color":"#ef4444","description":null})"},
      {json::to_text(deleted),
       R"({"id":"k1","issueId":"i1","authorId":"u1","body":"<p>gone</p>","parentId":null,"createdAt":"2024-05-01T10:00:00Z","updatedAt":"2024-05-01T10:00:00Z","deletedAt":"2024-05-02T10:00:00Z","via":"app"})"},
      {json::to_text(of_task),
       R"({"id":"a1","workspaceId":"w1","projectId":null,"issueId":"i1","name":"spec.pdf","mime":"application/pdf","size":3145728,"createdAt":"2024-05-01T10:00:00+00:00"})"},
      {json::write(json::to_value(running)),
       R"({"id":"e1","issueId":"i1","userId":"u1","startedAt":"2024-05-01T10:00:00Z","endedAt":null,"note":""})"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.written, c.expected);

  // The journal's value forms match the text forms key for key.
  const Issue full = testing::full_issue();
  EXPECT_EQ(json::write(json::to_value(full)), json::to_text(full));
  // Counts the keys by number as well, from id to via. A new issue field must raise this count and
  // be added to both literals above.
  EXPECT_EQ(json::to_value(full).size(), 23u);
  EXPECT_EQ(json::write(json::to_value(label)), json::to_text(label));
  EXPECT_EQ(json::write(json::to_value(deleted)), json::to_text(deleted));
  EXPECT_EQ(json::write(json::to_value(of_task)), json::to_text(of_task));
}

}  // namespace
}  // namespace wenlo
