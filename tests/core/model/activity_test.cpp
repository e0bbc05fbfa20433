/*
 * Checks the JSON form of ActivityKind and UpdateKind, variants told apart by a "kind" member, and
 * of the records that hold them. Reading takes an object with its members in any order or an array
 * with the kind first; writing always gives an object in fixed order. Failures in the tag carry a
 * position when read from text, failures in a variant's members do not. Inside a record the kind
 * and its members stand directly among the record's own keys.
 */
#include <gtest/gtest.h>

#include "core/json/text.hpp"
#include "core/json/text_writer.hpp"
#include "core/json/value_tree.hpp"
#include "core/model/activity.hpp"
#include "read_cases.hpp"

namespace wenlo {
namespace {

using testing::check_reads;
using Case = testing::ReadCase;

// The end of the message for an unknown kind. It lists the words in the reader's order, so adding,
// renaming or moving a kind changes this text too.
constexpr const char* kActivityWords =
    "expected one of `created`, `stateChanged`, `priorityChanged`, `assigneeChanged`, `titleChanged`, `labelAdded`, "
    "`labelRemoved`, `dueDateChanged`, `estimateChanged`, `parentChanged`, `cycleChanged`, `projectChanged`, "
    "`milestoneChanged`, `relationAdded`, `relationRemoved`, `archived`, `unarchived`";

// Two absent values are treated differently: from is written as null, from_id is left out. In an
// array from_id may be missing at the end, but from and to must both be there. The lengths in the
// messages count the elements after the kind, so ["stateChanged",null] has length 1.
TEST(ActivityKindJson, ColumnChangeLeavesOutAbsentFromId) {
  // No row gives a second expected text: the kind may come last, so members can be judged only
  // once it is known, and by then even a reading from text reports no position.
  const Case cases[] = {
      {R"({"kind":"stateChanged","from":null,"to":"Done"})", R"({"kind":"stateChanged","from":null,"to":"Done"})"},
      {R"({"to":"Done","from_id":"c1","from":"Todo","kind":"stateChanged"})",
       R"({"kind":"stateChanged","from":"Todo","to":"Done","from_id":"c1"})"},
      {R"({"kind":"stateChanged","to":"Done","from_id":null})", R"({"kind":"stateChanged","from":null,"to":"Done"})"},
      // The camel-case spelling is another key, and ignored.
      {R"({"kind":"stateChanged","to":"Done","fromId":"c1"})", R"({"kind":"stateChanged","from":null,"to":"Done"})"},
      {R"(["stateChanged",null,"Done"])", R"({"kind":"stateChanged","from":null,"to":"Done"})"},
      {R"(["stateChanged","Todo","Done","c1"])", R"({"kind":"stateChanged","from":"Todo","to":"Done","from_id":"c1"})"},
      {R"(["stateChanged",null])",
       "ERR invalid length 1, expected struct variant ActivityKind::StateChanged with 3 elements"},
      {R"(["stateChanged",null,"Done","c1","x"])", "ERR invalid length 4, expected 3 elements in sequence"},
      {R"({"kind":"stateChanged","from":"Todo"})", "ERR missing field `to`"},
  };
  check_reads<ActivityKind>(cases);
}

// Whether a member may be missing depends on the variant: priorityChanged does without from,
// titleChanged does not. Arrays are stricter than objects: assigneeChanged needs both elements,
// and archived refuses an extra one that it ignores as a named member. Estimates must be whole
// numbers within int64, so 2.5, "3" and 2^63 all fail. Due dates need a time and are turned into
// UTC: 10:00 at +02:00 becomes 08:00Z.
TEST(ActivityKindJson, MembersByVariant) {
  const Case cases[] = {
      {R"({"kind":"priorityChanged","to":"Urgent"})", R"({"kind":"priorityChanged","from":null,"to":"Urgent"})"},
      {R"({"kind":"priorityChanged","from":"low"})", "ERR missing field `to`"},
      {R"({"kind":"titleChanged","to":"b"})", "ERR missing field `from`"},
      {R"({"kind":"assigneeChanged"})", R"({"kind":"assigneeChanged","from":null,"to":null})"},
      {R"(["assigneeChanged","u1"])",
       "ERR invalid length 1, expected struct variant ActivityKind::AssigneeChanged with 2 elements"},
      {R"({"kind":"estimateChanged","to":-1})", R"({"kind":"estimateChanged","from":null,"to":-1})"},
      {R"({"kind":"estimateChanged","to":2.5})", "ERR invalid type: floating point `2.5`, expected i64"},
      {R"({"kind":"estimateChanged","to":"3"})", "ERR invalid type: string \"3\", expected i64"},
      {R"({"kind":"estimateChanged","to":9223372036854775808})",
       "ERR invalid value: integer `9223372036854775808`, expected i64"},
      {R"({"kind":"dueDateChanged","from":"2024-05-01T10:00:00+02:00"})",
       R"({"kind":"dueDateChanged","from":"2024-05-01T08:00:00Z","to":null})"},
      {R"({"kind":"dueDateChanged","to":"2024-05-01"})", "ERR premature end of input"},
      {R"(["labelRemoved","bug"])", R"({"kind":"labelRemoved","label":"bug"})"},
      {R"({"kind":"labelAdded"})", "ERR missing field `label`"},
      {R"(["labelAdded"])", "ERR invalid length 0, expected struct variant ActivityKind::LabelAdded with 1 element"},
      {R"(["relationAdded","blocks"])",
       "ERR invalid length 1, expected struct variant ActivityKind::RelationAdded with 2 elements"},
      {R"({"other":"i2","kind":"relationRemoved","relation":"blocks"})",
       R"({"kind":"relationRemoved","relation":"blocks","other":"i2"})"},
      {R"(["milestoneChanged",null,"M1"])", R"({"kind":"milestoneChanged","from":null,"to":"M1"})"},
      {R"({"kind":"archived","from":"x"})", R"({"kind":"archived"})"},
      {R"(["unarchived"])", R"({"kind":"unarchived"})"},
      {R"(["archived",1])", "ERR invalid length 1, expected 0 elements in sequence"},
      // A member given twice: refused in text, the last one kept in a parsed value.
      {R"({"kind":"titleChanged","from":"a","from":"b","to":"c"})", "ERR duplicate field `from`",
       R"({"kind":"titleChanged","from":"b","to":"c"})"},
  };
  check_reads<ActivityKind>(cases);
}

// Words match by exact case, and a bare "created" is refused even though that kind has no members.
// A second kind is caught at the end of its key, column 24. In the last row the record itself is
// complete and the x after it is the failure; read as a value, the input already fails in the
// parse, hence PARSE in place of ERR.
TEST(ActivityKindJson, TagFailuresCarryThePosition) {
  const Case cases[] = {
      {R"({"kind":"created","kind":"created"})", "ERR duplicate field `kind` at line 1 column 24",
       R"({"kind":"created"})"},
      {R"({"kind":"StateChanged"})",
       std::string("ERR unknown variant `StateChanged`, ") + kActivityWords + " at line 1 column 22",
       std::string("ERR unknown variant `StateChanged`, ") + kActivityWords},
      {R"("created")",
       "ERR invalid type: string \"created\", expected internally tagged enum ActivityKind at line 1 column 9",
       "ERR invalid type: string \"created\", expected internally tagged enum ActivityKind"},
      {"null", "ERR invalid type: null, expected internally tagged enum ActivityKind at line 1 column 4",
       "ERR invalid type: null, expected internally tagged enum ActivityKind"},
      {R"({"to":"x"})", "ERR missing field `kind` at line 1 column 10", "ERR missing field `kind`"},
      {"[]", "ERR missing field `kind` at line 1 column 2", "ERR missing field `kind`"},
      {R"({"kind":true})", "ERR invalid type: boolean `true`, expected variant identifier at line 1 column 12",
       "ERR invalid type: boolean `true`, expected variant identifier"},
      {R"({"kind":"created"} x)", "ERR trailing characters at line 1 column 20",
       "PARSE trailing characters at line 1 column 20"},
  };
  check_reads<ActivityKind>(cases);
}

// Here stateChanged has only to, unlike the activity of the same name. A from given by name is
// therefore ignored, while a second array element is refused.
TEST(UpdateKindJson, WordsAndMembers) {
  const Case cases[] = {
      {R"({"kind":"assigned"})", R"({"kind":"assigned"})"},
      {R"({"excerpt":"Looks good","kind":"commented"})", R"({"kind":"commented","excerpt":"Looks good"})"},
      {R"({"kind":"commented"})", "ERR missing field `excerpt`"},
      {R"(["commented"])", "ERR invalid length 0, expected struct variant UpdateKind::Commented with 1 element"},
      {R"(["stateChanged"])", "ERR invalid length 0, expected struct variant UpdateKind::StateChanged with 1 element"},
      {R"(["stateChanged","Done","x"])", "ERR invalid length 2, expected 1 element in sequence"},
      {R"({"kind":"stateChanged","from":"a","to":"Done"})", R"({"kind":"stateChanged","to":"Done"})"},
      {R"({"kind":"done"})",
       "ERR unknown variant `done`, expected one of `assigned`, `unassigned`, `commented`, `stateChanged`, "
       "`completed` at line 1 column 14",
       "ERR unknown variant `done`, expected one of `assigned`, `unassigned`, `commented`, `stateChanged`, "
       "`completed`"},
      {"5", "ERR invalid type: integer `5`, expected internally tagged enum UpdateKind at line 1 column 1",
       "ERR invalid type: integer `5`, expected internally tagged enum UpdateKind"},
  };
  check_reads<UpdateKind>(cases);
}

// A payload struct converts to its variant by itself, so callers can pass one where a kind is
// wanted.
TEST(ActivityKindJson, PayloadConversions) {
  const ActivityKind kind = activity::StateChanged{std::nullopt, "Done", std::nullopt};
  EXPECT_EQ(json::to_text(kind), R"({"kind":"stateChanged","from":null,"to":"Done"})");
  auto back = json::from_text<ActivityKind>(R"({"kind":"stateChanged","from":null,"to":"Done"})");
  ASSERT_TRUE(back);
  // Has to hold before the std::get below, which throws when another alternative is stored.
  ASSERT_TRUE(std::holds_alternative<activity::StateChanged>(*back));
  EXPECT_FALSE(std::get<activity::StateChanged>(*back).from_id);

  auto failed = json::from_text<ActivityKind>(R"({"kind":"stateChanged"})");
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().text(), "missing field `to`");

  // The type is spelled out because deduction would pick update::Completed, and the payload would
  // not be turned into an UpdateKind.
  EXPECT_EQ(json::to_text<UpdateKind>(update::Completed{}), R"({"kind":"completed"})");
  auto update = json::from_text<UpdateKind>(R"(["commented","hi"])");
  ASSERT_TRUE(update);
  EXPECT_EQ(std::get<update::Commented>(*update).excerpt, "hi");

  // The members go into an object being written, after what it already holds.
  std::string out;
  json::TextWriter w(out);
  w.begin_object();
  w.key("id");
  w.string("a");
  // Writes the kind and its members without braces, so an object must already be open and the
  // caller closes it. Keys are not compared with earlier ones: after two calls "kind" stands
  // twice, which the text reader above would refuse, so a real record should get one call.
  json::write_fields<ActivityKind>(w, activity::LabelAdded{"bug"});
  json::write_fields<UpdateKind>(w, update::StateChanged{"Done"});
  w.end_object();
  EXPECT_EQ(out, R"({"id":"a","kind":"labelAdded","label":"bug","kind":"stateChanged","to":"Done"})");
}

Timestamp at(std::string_view text) { return parse_timestamp(text).value(); }

// The kind's members sit between actorId or actorName and createdAt, so the number of keys there
// varies with the variant. A quarter of a second is written with three digits, .250.
TEST(ActivityRecords, KindStandsInPlace) {
  Activity created{"a1", "i1", "u1", activity::Created{}, at("2024-05-01T10:00:00Z"), "app"};
  EXPECT_EQ(
      json::to_text(created),
      R"({"id":"a1","issueId":"i1","actorId":"u1","kind":"created","createdAt":"2024-05-01T10:00:00Z","via":"app"})");

  Activity moved{"a2",       "i1", "u1", activity::StateChanged{"Todo", "Done", "c1"}, at("2024-05-01T10:00:00.25Z"),
                 "assistant"};
  EXPECT_EQ(
      json::to_text(moved),
      R"({"id":"a2","issueId":"i1","actorId":"u1","kind":"stateChanged","from":"Todo","to":"Done","from_id":"c1",)"
      R"("createdAt":"2024-05-01T10:00:00.250Z","via":"assistant"})");
  EXPECT_EQ(json::write(json::to_value(moved)), json::to_text(moved));

  // Unread means that readAt is null. The missing actor is written as null as well, unlike
  // from_id, which disappears when absent.
  Notification unread{"n1",         "i1",         "ENG-142",          "Fix login",
                      std::nullopt, std::nullopt, update::Assigned{}, at("2024-05-01T10:00:00Z"),
                      std::nullopt};
  EXPECT_EQ(json::to_text(unread),
            R"({"id":"n1","issueId":"i1","issueReference":"ENG-142","issueTitle":"Fix login","actorId":null,)"
            R"("actorName":null,"kind":"assigned","createdAt":"2024-05-01T10:00:00Z","readAt":null})");

  // The quotes inside the excerpt have to be escaped in the output, also when the text comes from
  // a variant's member.
  Notification read{"n2",
                    "i1",
                    "ENG-142",
                    "Fix login",
                    "u2",
                    "Ann",
                    update::Commented{"Looks \"good\""},
                    at("2024-05-01T10:00:00Z"),
                    at("2024-05-02T09:30:00Z")};
  EXPECT_EQ(json::to_text(read),
            R"({"id":"n2","issueId":"i1","issueReference":"ENG-142","issueTitle":"Fix login","actorId":"u2",)"
            R"("actorName":"Ann","kind":"commented","excerpt":"Looks \"good\"","createdAt":"2024-05-01T10:00:00Z",)"
            R"("readAt":"2024-05-02T09:30:00Z"})");

  // A list is its elements' own texts joined by commas, with no spaces, whichever variants they
  // hold.
  EXPECT_EQ(json::to_text(std::vector<Activity>{created, moved}),
            "[" + json::to_text(created) + "," + json::to_text(moved) + "]");
}

}  // namespace
}  // namespace wenlo
