/*
 * Covers the JSON forms of automation rules: conditions, triggers and actions as tagged records,
 * and the whole rule that holds them. Case tables pair an input with the text it must be written
 * back as, or with "ERR" and the message, and check_reads runs them for one type at a time. A
 * third string stands where reading through a parsed value tree ends differently from reading the
 * text directly. The list tests go through json::parse and from_value, and the last test builds
 * rules in memory and checks only the writing.
 */
#include <gtest/gtest.h>

#include "core/json/text.hpp"
#include "core/json/value_tree.hpp"
#include "core/model/automation.hpp"
#include "read_cases.hpp"

namespace wenlo {
namespace {

using testing::check_reads;
using Case = testing::ReadCase;

// Two input shapes are read: an object whose "kind" may stand anywhere, and an array with the kind
// first and the fields after it. Output is always the object with "kind" first. Keys the chosen
// kind has no use for are dropped, so "unowned" loses its labelId. The lengths in array errors
// leave out the kind: ["hasLabel"] reports 0 and ["ownedBy","u1","u2"] reports 2.
TEST(ConditionJson, TagAnywhereAndOneField) {
  // A position appears only when the kind itself fails while text is read. In
  // {"kind":"HasLabel",...} the bad word ends at column 18, which is the column reported. Errors
  // in the fields, such as a missing userId, have no position on either route, so those rows need
  // just one expectation.
  const Case cases[] = {
      {R"({"labelId":"l1","kind":"hasLabel"})", R"({"kind":"hasLabel","labelId":"l1"})"},
      {R"({"kind":"lacksLabel","labelId":"not a uuid","extra":{"x":[1]}})",
       R"({"kind":"lacksLabel","labelId":"not a uuid"})"},
      {R"({"kind":"unowned","labelId":"l1"})", R"({"kind":"unowned"})"},
      // Stored columns are parsed first, so the last "kind" counts there.
      {R"({"kind":"hasLabel","labelId":"l1","kind":"unowned"})", "ERR duplicate field `kind` at line 1 column 40",
       R"({"kind":"unowned"})"},
      {R"(["hasLabel","l1"])", R"({"kind":"hasLabel","labelId":"l1"})"},
      {R"(["unowned"])", R"({"kind":"unowned"})"},
      {R"(["overdue",{}])", "ERR invalid length 1, expected 0 elements in sequence"},
      {R"(["hasLabel"])", "ERR invalid length 0, expected struct variant Condition::HasLabel with 1 element"},
      {R"(["ownedBy","u1","u2"])", "ERR invalid length 2, expected 1 element in sequence"},
      {R"({"kind":"ownedBy"})", "ERR missing field `userId`"},
      {R"({"kind":"priorityAtLeast","priority":"high"})", R"({"kind":"priorityAtLeast","priority":"high"})"},
      {R"({"kind":"priorityIs","priority":{"low":null}})", R"({"kind":"priorityIs","priority":"low"})"},
      {R"({"kind":"priorityIs","priority":"Urgent"})",
       "ERR unknown variant `Urgent`, expected one of `none`, `low`, `medium`, `high`, `urgent`"},
      {R"(["inStateKind","started"])", R"({"kind":"inStateKind","stateKind":"started"})"},
      {R"({"kind":"inStateKind","stateKind":"cancelled"})",
       "ERR unknown variant `cancelled`, expected one of `backlog`, `unstarted`, `started`, `completed`, `canceled`"},
      {R"({"kind":"HasLabel","labelId":"l1"})",
       "ERR unknown variant `HasLabel`, expected one of `hasLabel`, `lacksLabel`, `priorityIs`, `priorityAtLeast`, "
       "`unowned`, `ownedBy`, `inStateKind`, `overdue` at line 1 column 18",
       "ERR unknown variant `HasLabel`, expected one of `hasLabel`, `lacksLabel`, `priorityIs`, `priorityAtLeast`, "
       "`unowned`, `ownedBy`, `inStateKind`, `overdue`"},
      {"[]", "ERR missing field `kind` at line 1 column 2", "ERR missing field `kind`"},
      {R"({"labelId":"l1"})", "ERR missing field `kind` at line 1 column 16", "ERR missing field `kind`"},
      {R"([3,"l1"])", "ERR invalid type: integer `3`, expected variant identifier at line 1 column 2",
       "ERR invalid type: integer `3`, expected variant identifier"},
  };
  check_reads<Condition>(cases);
}

// A bare string such as "created" is refused even for a trigger without fields: the kind must come
// inside an object or an array. Its error names the enum, while a wrong word inside a proper
// object lists the accepted kinds.
TEST(TriggerAndActionJson, WordsAndFields) {
  const Case triggers[] = {
      {R"({"kind":"created"})", R"({"kind":"created"})"},
      {R"({"stateId":"s1","kind":"movedTo"})", R"({"kind":"movedTo","stateId":"s1"})"},
      {R"(["reached","completed"])", R"({"kind":"reached","stateKind":"completed"})"},
      {R"(["ownerChanged"])", R"({"kind":"ownerChanged"})"},
      {R"("created")",
       "ERR invalid type: string \"created\", expected internally tagged enum Trigger at line 1 column 9",
       "ERR invalid type: string \"created\", expected internally tagged enum Trigger"},
      {R"({"kind":"closed"})",
       "ERR unknown variant `closed`, expected one of `created`, `movedTo`, `reached`, `ownerChanged`, `commented` at "
       "line 1 column 16",
       "ERR unknown variant `closed`, expected one of `created`, `movedTo`, `reached`, `ownerChanged`, `commented`"},
  };
  check_reads<Trigger>(triggers);

  // Unassign carries no user, so a userId sent with it is ignored and not written back. Assign
  // does need one and takes only a string: the integer 5 is an error, not converted to text.
  const Case actions[] = {
      {R"({"kind":"setPriority","priority":"urgent"})", R"({"kind":"setPriority","priority":"urgent"})"},
      {R"(["moveTo","s2"])", R"({"kind":"moveTo","stateId":"s2"})"},
      {R"({"kind":"unassign","userId":"u1"})", R"({"kind":"unassign"})"},
      {R"({"kind":"assign","userId":5})", "ERR invalid type: integer `5`, expected a string"},
      {R"({"kind":"removeLabel"})", "ERR missing field `labelId`"},
      {R"({"kind":"close"})",
       "ERR unknown variant `close`, expected one of `moveTo`, `assign`, `unassign`, `setPriority`, `addLabel`, "
       "`removeLabel` at line 1 column 15",
       "ERR unknown variant `close`, expected one of `moveTo`, `assign`, `unassign`, `setPriority`, `addLabel`, "
       "`removeLabel`"},
      {"null", "ERR invalid type: null, expected internally tagged enum Action at line 1 column 4",
       "ERR invalid type: null, expected internally tagged enum Action"},
  };
  check_reads<Action>(actions);
}

// Reads a list by way of the value tree, so its errors carry no line or column. The text must be
// valid JSON, because the parse result is dereferenced without a check; only errors of from_value
// come back as "ERR" texts.
std::string read_conditions(std::string_view text) {
  auto r = json::from_value<std::vector<Condition>>(*json::parse(text));
  return r ? json::to_text(*r) : "ERR " + r.error().text();
}

std::string read_actions(std::string_view text) {
  auto r = json::from_value<std::vector<Action>>(*json::parse(text));
  return r ? json::to_text(*r) : "ERR " + r.error().text();
}

// One bad element fails the whole list: a valid "overdue" followed by a "hasLabel" without labelId
// gives only the error, not a shorter list. A single object is not taken as a list of one.
TEST(RuleColumns, ListsReadElementByElement) {
  struct ListCase {
    // Both helpers share this signature, so one table can mix condition and action lists.
    std::string (*read)(std::string_view);
    const char* input;
    const char* expected;
  };
  const ListCase cases[] = {
      {read_conditions, "[]", "[]"},
      {read_actions, "[]", "[]"},
      {read_conditions, R"([{"kind":"overdue"},["hasLabel","l1"]])",
       R"([{"kind":"overdue"},{"kind":"hasLabel","labelId":"l1"}])"},
      {read_conditions, R"([{"kind":"overdue"},{"kind":"hasLabel"}])", "ERR missing field `labelId`"},
      {read_conditions, R"({"kind":"overdue"})", "ERR invalid type: map, expected a sequence"},
      {read_actions, R"([["assign","u1"],["unassign"],["addLabel","l1"]])",
       R"([{"kind":"assign","userId":"u1"},{"kind":"unassign"},{"kind":"addLabel","labelId":"l1"}])"},
      {read_actions, R"("moveTo")", "ERR invalid type: string \"moveTo\", expected a sequence"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.read(c.input), c.expected) << c.input;

  // The tables above compare texts only. These reads look into the variants themselves, to show
  // that the right alternative and the right member were filled.
  auto trigger = json::from_value<Trigger>(*json::parse(R"({"kind":"movedTo","stateId":"s1"})"));
  ASSERT_TRUE(trigger);
  EXPECT_EQ(std::get<trigger::MovedTo>(*trigger).state_id, "s1");
  // With two "kind" keys the value tree keeps the later one, so this reads as overdue, and the
  // labelId left over from the first kind does no harm.
  auto condition = json::from_value<Condition>(*json::parse(R"({"kind":"hasLabel","labelId":"a","kind":"overdue"})"));
  ASSERT_TRUE(condition);
  EXPECT_TRUE(std::holds_alternative<condition::Overdue>(*condition));
  auto action = json::from_value<Action>(*json::parse(R"(["setPriority","high"])"));
  ASSERT_TRUE(action);
  EXPECT_EQ(std::get<action::SetPriority>(*action).priority, Priority::High);
}

TEST(AutomationJson, WrittenInFieldOrder) {
  // The initializer is positional and follows the order of the written keys: id, name, teamId,
  // enabled, when, conditions, then. A member inserted or moved in the struct shifts the values
  // here.
  Automation rule{"r1",
                  "Triage bugs",
                  "t1",
                  false,
                  trigger::Reached{StateKind::Canceled},
                  {condition::PriorityAtLeast{Priority::High}, condition::Unowned{}},
                  {action::Assign{"u1"}, action::MoveTo{"s3"}}};
  EXPECT_EQ(json::to_text(rule),
            R"({"id":"r1","name":"Triage bugs","teamId":"t1","enabled":false,)"
            R"("when":{"kind":"reached","stateKind":"canceled"},)"
            R"("conditions":[{"kind":"priorityAtLeast","priority":"high"},{"kind":"unowned"}],)"
            R"("then":[{"kind":"assign","userId":"u1"},{"kind":"moveTo","stateId":"s3"}]})");
  // The columns hold the same texts the answer carries.
  EXPECT_EQ(json::to_text(rule.when), R"({"kind":"reached","stateKind":"canceled"})");
  // An element written alone must equal its text inside the list above, so neither form may depend
  // on the surrounding rule.
  EXPECT_EQ(json::to_text(rule.conditions[1]), R"({"kind":"unowned"})");
  EXPECT_EQ(json::to_text(rule.then[0]), R"({"kind":"assign","userId":"u1"})");

  // Empty lists are written as [], neither left out nor null.
  Automation empty{"r2", "Nothing", "t1", true, trigger::Commented{}, {}, {}};
  EXPECT_EQ(json::to_text(empty),
            R"({"id":"r2","name":"Nothing","teamId":"t1","enabled":true,"when":{"kind":"commented"},)"
            R"("conditions":[],"then":[]})");
}

}  // namespace
}  // namespace wenlo
