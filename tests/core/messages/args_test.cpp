/*
 * Fixes how the arguments of each command are read from JSON, either as an object with named
 * fields or as an array in declared order, and how they are written back. A row gives the input,
 * then the written result or an "ERR" text; a third string, where it is present and not null, is
 * the failure without line and column. The same type can be stricter as an array than as an
 * object, so both forms need their own rows when a field is added.
 */
#include <gtest/gtest.h>

#include "core/json/value_tree.hpp"
#include "core/messages/args.hpp"
#include "read_cases.hpp"

namespace wenlo {
namespace {

using testing::check_reads;
using testing::ReadCase;

// What the three required fields alone give: the description defaults to an empty string and the
// other optional fields to null. Three of the rows below arrive at it by different ways.
constexpr const char* kBareIssue =
    R"({"workspaceId":"w","teamId":"t","title":"x","description":"","stateId":null,"priority":null,"assigneeId":null,"parentId":null})";

TEST(CommandArgs, CreateIssueArgs) {
  // Unknown keys are skipped, which is why team_id ends as a missing teamId. Null is accepted for
  // the nullable fields but not for the description, although that may be left out. For nine
  // elements the two failures differ: the first stops at column 37, where the ninth begins, while
  // the other counts the whole array. The priority is taken as it stands, so "Urgent" passes with
  // its capital.
  const ReadCase cases[] = {
      {R"({"workspaceId":"w","teamId":"t","title":"x","projectId":"p","labelIds":["l"]})", kBareIssue},
      {R"(["w","t","x"])", kBareIssue},
      {R"(["w","t","x","d","s","Urgent","u","p"])",
       R"({"workspaceId":"w","teamId":"t","title":"x","description":"d","stateId":"s","priority":"Urgent","assigneeId":"u","parentId":"p"})"},
      {R"(["w","t","x","",null,null,null,null])", kBareIssue},
      {R"(["w","t"])", "ERR invalid length 2, expected struct CreateIssueArgs with 8 elements at line 1 column 9",
       "ERR invalid length 2, expected struct CreateIssueArgs with 8 elements"},
      {R"(["w","t","x","",null,null,null,null,null])", "ERR trailing characters at line 1 column 37",
       "ERR invalid length 9, expected fewer elements in array"},
      {R"({"workspaceId":"w","teamId":"t","title":"x","description":null})",
       "ERR invalid type: null, expected a string at line 1 column 62", "ERR invalid type: null, expected a string"},
      {R"({"workspaceId":"w","team_id":"t","title":"x"})", "ERR missing field `teamId` at line 1 column 45",
       "ERR missing field `teamId`"},
      {R"("w")", "ERR invalid type: string \"w\", expected struct CreateIssueArgs at line 1 column 3",
       "ERR invalid type: string \"w\", expected struct CreateIssueArgs"},
      {R"(null)", "ERR invalid type: null, expected struct CreateIssueArgs at line 1 column 4",
       "ERR invalid type: null, expected struct CreateIssueArgs"},
      {R"(true)", "ERR invalid type: boolean `true`, expected struct CreateIssueArgs at line 1 column 4",
       "ERR invalid type: boolean `true`, expected struct CreateIssueArgs"},
  };
  check_reads<CreateIssueArgs>(cases);
}

TEST(CommandArgs, UpdateIssueArgsTellsAMissingOwnerFromANullOne) {
  // No assigneeId key at all: an owner left untouched is left out of the written form, while the
  // other missing fields are written as null.
  constexpr const char* kOnlyId =
      R"({"id":"a","title":null,"description":null,"stateId":null,"priority":null,"archived":null})";
  constexpr const char* kClearOwner =
      R"({"id":"a","title":null,"description":null,"stateId":null,"priority":null,"assigneeId":null,"archived":null})";
  // For the title, null and missing amount to the same thing; for assigneeId they do not. In the
  // array form the position decides: ["a"] stops before the owner, whereas five nulls after the id
  // reach it as the fifth and clear it.
  const ReadCase cases[] = {
      {R"({"id":"a"})", kOnlyId},
      {R"({"id":"a","title":null})", kOnlyId},
      {R"(["a"])", kOnlyId},
      {R"({"id":"a","assigneeId":null})", kClearOwner},
      {R"(["a",null,null,null,null,null])", kClearOwner},
      {R"({"id":"a","assigneeId":"u","archived":false,"priority":"high"})",
       R"({"id":"a","title":null,"description":null,"stateId":null,"priority":"high","assigneeId":"u","archived":false})"},
      {R"([])", "ERR invalid length 0, expected struct UpdateIssueArgs with 9 elements at line 1 column 2",
       "ERR invalid length 0, expected struct UpdateIssueArgs with 9 elements"},
      {R"({"id":"a","archived":"yes"})", "ERR invalid type: string \"yes\", expected a boolean at line 1 column 26",
       "ERR invalid type: string \"yes\", expected a boolean"},
  };
  check_reads<UpdateIssueArgs>(cases);

  // Looks at the patch itself and not its written form, so that the three states, set, cleared and
  // unchanged, are told apart in memory as well.
  auto set = json::from_value<UpdateIssueArgs>(*json::parse(R"({"id":"a","assigneeId":"u"})"));
  auto cleared = json::from_value<UpdateIssueArgs>(*json::parse(R"({"id":"a","assigneeId":null})"));
  auto left = json::from_value<UpdateIssueArgs>(*json::parse(R"({"id":"a"})"));
  ASSERT_TRUE(set && cleared && left);
  EXPECT_EQ(set->assignee_id, json::Patch<std::string>::set("u"));
  EXPECT_TRUE(cleared->assignee_id.is_cleared());
  EXPECT_TRUE(left->assignee_id.is_unchanged());
}

TEST(CommandArgs, MoveAndColumnArgs) {
  // The neighbours may be left off the end of the array, so ["i","s"] is enough, but stateId may
  // not. Named fields can come in any order and are written back in the declared one.
  const ReadCase moves[] = {
      {R"(["i","s","A","B"])", R"({"id":"i","stateId":"s","after":"A","before":"B"})"},
      {R"({"before":"B","id":"i","stateId":"s"})", R"({"id":"i","stateId":"s","after":null,"before":"B"})"},
      {R"(["i","s"])", R"({"id":"i","stateId":"s","after":null,"before":null})"},
      {R"(["i"])", "ERR invalid length 1, expected struct MoveIssueArgs with 4 elements at line 1 column 5",
       "ERR invalid length 1, expected struct MoveIssueArgs with 4 elements"},
  };
  check_reads<MoveIssueArgs>(moves);

  // Leaving out icon and after works in the object form only. An array has to reach all six
  // places, with null for an absent icon, so the four-element row fails at its closing bracket,
  // column 31, though the same values by name are accepted.
  const ReadCase columns[] = {
      {R"({"teamId":"t","name":"Review","kind":"started","color":"#fa0"})",
       R"({"teamId":"t","name":"Review","kind":"started","color":"#fa0","icon":null,"after":null})"},
      {R"(["t","Review","started","#fa0",null,"c1"])",
       R"({"teamId":"t","name":"Review","kind":"started","color":"#fa0","icon":null,"after":"c1"})"},
      {R"(["t","Review","started","#fa0"])",
       "ERR invalid length 4, expected struct NewColumn with 6 elements at line 1 column 31",
       "ERR invalid length 4, expected struct NewColumn with 6 elements"},
  };
  check_reads<NewColumn>(columns);

  // Same rule as for NewColumn: the id alone is enough by name, while an array that ends after the
  // name is refused as length 2 of 5.
  const ReadCase patches[] = {
      {R"({"id":"c"})", R"({"id":"c","name":null,"color":null,"icon":null,"kind":null})"},
      {R"(["c","n","#fff",null,"started"])", R"({"id":"c","name":"n","color":"#fff","icon":null,"kind":"started"})"},
      {R"(["c","n"])", "ERR invalid length 2, expected struct ColumnPatch with 5 elements at line 1 column 9",
       "ERR invalid length 2, expected struct ColumnPatch with 5 elements"},
  };
  check_reads<ColumnPatch>(patches);
}

TEST(CommandArgs, ImportRecurrenceAndCycleArgs) {
  // A missing statusMap is an empty map, but null is refused and does not fall back to that
  // default. Keys are written in sorted order, "Done" before "In Progress ", and the trailing
  // blank of a key survives. A wrong scalar is reported at its last byte, the wrong sequence at
  // column 15, just before its opening bracket.
  const ReadCase imports[] = {
      {R"({"workspaceId":"w","teamId":"t","text":"a,b"})",
       R"({"workspaceId":"w","teamId":"t","text":"a,b","statusMap":{}})"},
      {R"(["w","t","a,b",{"In Progress ":"s1","Done":"s2"}])",
       R"({"workspaceId":"w","teamId":"t","text":"a,b","statusMap":{"Done":"s2","In Progress ":"s1"}})"},
      {R"(["w","t","a,b",["Done","s2"]])", "ERR invalid type: sequence, expected a map at line 1 column 15",
       "ERR invalid type: sequence, expected a map"},
      {R"(["w","t","a,b",null])", "ERR invalid type: null, expected a map at line 1 column 19",
       "ERR invalid type: null, expected a map"},
      {R"(["w","t","a,b",{"Done":5}])", "ERR invalid type: integer `5`, expected a string at line 1 column 24",
       "ERR invalid type: integer `5`, expected a string"},
  };
  check_reads<ApplyImportArgs>(imports);

  // The interval defaults to 1 when absent, not when null. Reading checks the type and the 64-bit
  // range, nothing more: -3 and "Weekly" go through unchanged. 9223372036854775808 is one above
  // the largest i64, so it is an invalid value, whereas 2.5 is an invalid type.
  const ReadCase recurrences[] = {
      {R"(["w","t","p","weekly"])",
       R"({"workspaceId":"w","teamId":"t","templateId":"p","cadence":"weekly","interval":1})"},
      {R"({"workspaceId":"w","teamId":"t","templateId":"p","cadence":"Weekly","interval":-3})",
       R"({"workspaceId":"w","teamId":"t","templateId":"p","cadence":"Weekly","interval":-3})"},
      {R"(["w","t","p","weekly",2.5])", "ERR invalid type: floating point `2.5`, expected i64 at line 1 column 25",
       "ERR invalid type: floating point `2.5`, expected i64"},
      {R"(["w","t","p","weekly",null])", "ERR invalid type: null, expected i64 at line 1 column 26",
       "ERR invalid type: null, expected i64"},
      {R"(["w","t","p","weekly",9223372036854775808])",
       "ERR invalid value: integer `9223372036854775808`, expected i64 at line 1 column 41",
       "ERR invalid value: integer `9223372036854775808`, expected i64"},
      {R"(["w","t","p"])", "ERR invalid length 3, expected struct CreateRecurrenceArgs with 5 elements at line 1 column 13",
       "ERR invalid length 3, expected struct CreateRecurrenceArgs with 5 elements"},
  };
  check_reads<CreateRecurrenceArgs>(recurrences);

  // Times are written back in UTC: midnight on 15 May at +02:00 becomes 22:00 on 14 May. In the
  // row with a bare date, "premature end of input" speaks of the date string, which stops before
  // its time, and not of the JSON around it; column 37 is that string's closing quote.
  const ReadCase cycles[] = {
      {R"({"teamId":"t","startsAt":"2024-05-01T00:00:00Z","endsAt":"2024-05-15T00:00:00+02:00"})",
       R"({"teamId":"t","name":null,"startsAt":"2024-05-01T00:00:00Z","endsAt":"2024-05-14T22:00:00Z"})"},
      {R"(["t","Sprint 4","2024-05-01T00:00:00Z","2024-05-15T00:00:00Z"])",
       R"({"teamId":"t","name":"Sprint 4","startsAt":"2024-05-01T00:00:00Z","endsAt":"2024-05-15T00:00:00Z"})"},
      {R"({"teamId":"t","startsAt":"2024-05-01","endsAt":"2024-05-15T00:00:00Z"})",
       "ERR premature end of input at line 1 column 37", "ERR premature end of input"},
      // The name takes its default, so the missing start is the third field.
      {R"(["t"])", "ERR invalid length 2, expected struct CreateCycleArgs with 4 elements at line 1 column 5",
       "ERR invalid length 2, expected struct CreateCycleArgs with 4 elements"},
  };
  check_reads<CreateCycleArgs>(cycles);
}

TEST(CommandArgs, ShellRejectionTexts) {
  // Mind the argument order: this function takes the key before the command, and missing_key_text
  // takes the command before the key. Both are plain text, so a swap would compile and show up
  // only in the wording.
  EXPECT_EQ(invalid_args_text("args", "create_issue", "missing field `title`"),
            "invalid args `args` for command `create_issue`: missing field `title`");
  EXPECT_EQ(missing_key_text("create_issue", "args"), "command create_issue missing required key args");
}

TEST(CommandArgs, NewAutomationArgs) {
  // The trigger has to carry its kind inside an object or array, so a bare "created" is refused.
  // An action may be given as ["addLabel","l"] and is written back with its field named. Missing
  // conditions become an empty list, but null does not. Unlike in CreateIssueArgs, the priority
  // here is one of a fixed set in lower case, so "High" fails, and that failure has no position
  // even in the first expected text.
  const ReadCase cases[] = {
      {R"({"teamId":"t","name":"Close","when":{"kind":"reached","stateKind":"completed"},"then":[{"kind":"unassign"}]})",
       R"({"teamId":"t","name":"Close","when":{"kind":"reached","stateKind":"completed"},"conditions":[],"then":[{"kind":"unassign"}]})"},
      {R"(["t","Urgent","created",[{"kind":"priorityAtLeast","priority":"high"}],[["addLabel","l"]]])",
       "ERR invalid type: string \"created\", expected internally tagged enum Trigger at line 1 column 23",
       "ERR invalid type: string \"created\", expected internally tagged enum Trigger"},
      {R"(["t","Urgent",{"kind":"created"},[{"kind":"priorityAtLeast","priority":"high"}],[["addLabel","l"]]])",
       R"({"teamId":"t","name":"Urgent","when":{"kind":"created"},"conditions":[{"kind":"priorityAtLeast","priority":"high"}],"then":[{"kind":"addLabel","labelId":"l"}]})"},
      {R"({"teamId":"t","name":"n","when":{"kind":"created"},"conditions":null,"then":[]})",
       "ERR invalid type: null, expected a sequence at line 1 column 68", "ERR invalid type: null, expected a sequence"},
      {R"({"teamId":"t","name":"n","when":{"kind":"created"}})", "ERR missing field `then` at line 1 column 51",
       "ERR missing field `then`"},
      // The conditions take their default, and the actions after them are still missing.
      {R"(["t","n",{"kind":"created"}])",
       "ERR invalid length 4, expected struct NewAutomationArgs with 5 elements at line 1 column 28",
       "ERR invalid length 4, expected struct NewAutomationArgs with 5 elements"},
      {R"({"teamId":"t","name":"n","when":{"kind":"created"},"then":[{"kind":"setPriority","priority":"High"}]})",
       "ERR unknown variant `High`, expected one of `none`, `low`, `medium`, `high`, `urgent`",
       nullptr},
  };
  check_reads<NewAutomationArgs>(cases);
}

}  // namespace
}  // namespace wenlo
