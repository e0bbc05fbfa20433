/*
 * Feeds JSON to the readers of `ViewSpec` and `Filter`, and checks either the JSON written back or
 * the exact error. Most cases sit in tables that go to `check_reads`; the later tests call
 * `from_text`, `from_value`, `to_text` and `to_value` directly. The two ways in must agree on good
 * input, but their errors differ, since reading from a value tree has no text position to report.
 * The last test writes a whole `View`, where the keys of the spec are spread among those of the
 * view.
 */
#include <gtest/gtest.h>

#include "core/json/text.hpp"
#include "core/json/value_tree.hpp"
#include "core/model/view.hpp"
#include "read_cases.hpp"

namespace wenlo {
namespace {

using testing::check_reads;
using Case = testing::ReadCase;

// Used as input and as expected output, so it has to stay in the exact form the writer gives: this
// key order, no spaces, and null entries kept in `in_`.
constexpr const char* kSpec =
    R"({"layout":"board","groupBy":"dueDate","sortBy":"estimate","sortDirection":"descending",)"
    R"("filters":[{"field":"assignee","in_":[null,"u1"]},{"field":"text","query":"login"}],"showEmptyGroups":true})";

// The tail of the unknown-variant message, shared by both expectations of the `States` case. The
// order of the words is part of the match.
constexpr const char* kFilterWords =
    "expected one of `state`, `stateKind`, `assignee`, `creator`, `priority`, `label`, `project`, `cycle`, "
    "`milestone`, `team`, `text`, `dueBefore`, `dueAfter`, `hasParent`, `archived`";

TEST(ViewSpecJson, AllSixKeysRequired) {
  // Each case holds the input and the expected result, then a third string where reading from a
  // value tree gives something else. Mostly that is the same error without its position. A
  // repeated key differs more: the text reader stops at the second `layout`, while a tree holds
  // one entry per key, so the next complaint is the missing `groupBy`. Columns count from 1: the
  // object without `showEmptyGroups` is 93 characters long and fails at its closing brace.
  const Case cases[] = {
      {kSpec, kSpec},
      {R"({"extra":{"a":[1]},"showEmptyGroups":false,"filters":[],"sortDirection":"ascending","sortBy":"manual",)"
       R"("groupBy":"none","layout":{"table":null}})",
       R"({"layout":"table","groupBy":"none","sortBy":"manual","sortDirection":"ascending","filters":[],)"
       R"("showEmptyGroups":false})"},
      {R"(["list","state","title","ascending",[["label",["l1"]]],false])",
       R"({"layout":"list","groupBy":"state","sortBy":"title","sortDirection":"ascending",)"
       R"("filters":[{"field":"label","in_":["l1"]}],"showEmptyGroups":false})"},
      {R"({"layout":"list","groupBy":"none","sortBy":"manual","sortDirection":"ascending","filters":[]})",
       "ERR missing field `showEmptyGroups` at line 1 column 93", "ERR missing field `showEmptyGroups`"},
      {R"({"layout":"list","groupBy":"none","sortBy":"manual","sortDirection":"ascending","showEmptyGroups":true})",
       "ERR missing field `filters` at line 1 column 103", "ERR missing field `filters`"},
      {R"(["list","none","manual","ascending",[]])",
       "ERR invalid length 5, expected struct ViewSpec with 6 elements at line 1 column 39",
       "ERR invalid length 5, expected struct ViewSpec with 6 elements"},
      {R"(["list","none","manual","ascending",[],true,1])", "ERR trailing characters at line 1 column 45",
       "ERR invalid length 7, expected fewer elements in array"},
      {R"({"layout":"Board"})",
       "ERR unknown variant `Board`, expected one of `list`, `board`, `table`, `timeline`, `calendar` at line 1 "
       "column 17",
       "ERR unknown variant `Board`, expected one of `list`, `board`, `table`, `timeline`, `calendar`"},
      {R"(["list","none","manual","up",[],true])",
       "ERR unknown variant `up`, expected `ascending` or `descending` at line 1 column 28",
       "ERR unknown variant `up`, expected `ascending` or `descending`"},
      {R"(["list","none","manual","ascending",[],1])",
       "ERR invalid type: integer `1`, expected a boolean at line 1 column 40",
       "ERR invalid type: integer `1`, expected a boolean"},
      {R"(["list","none","manual","ascending",[],"true"])",
       "ERR invalid type: string \"true\", expected a boolean at line 1 column 45",
       "ERR invalid type: string \"true\", expected a boolean"},
      {R"(["list","none","manual","ascending",{},true])",
       "ERR invalid type: map, expected a sequence at line 1 column 36", "ERR invalid type: map, expected a sequence"},
      {R"({"layout":"list","layout":"board"})", "ERR duplicate field `layout` at line 1 column 25",
       "ERR missing field `groupBy`"},
      {R"("board")", "ERR invalid type: string \"board\", expected struct ViewSpec at line 1 column 7",
       "ERR invalid type: string \"board\", expected struct ViewSpec"},
  };
  check_reads<ViewSpec>(cases);
}

TEST(FilterJson, WordsAndTheirField) {
  // Errors about the `field` tag carry a position in text, but errors in the rest of a filter do
  // not, so those cases need no third string. In the array form the tag comes first and is not
  // counted: `["text"]` has length 0 and `["archived",true,false]` has length 2. Dates are written
  // back in UTC, so 12:00 at +02:00 becomes 10:00Z. With `in_` given twice, the tree keeps the
  // last list, `["b"]`.
  const Case cases[] = {
      {R"({"in_":["s1","s2"],"field":"state"})", R"({"field":"state","in_":["s1","s2"]})"},
      {R"({"field":"stateKind","in_":["done"]})", R"({"field":"stateKind","in_":["done"]})"},
      {R"({"field":"priority","in_":[]})", R"({"field":"priority","in_":[]})"},
      {R"({"field":"project","in_":["p1",null]})", R"({"field":"project","in_":["p1",null]})"},
      {R"({"field":"milestone","in_":[null]})", R"({"field":"milestone","in_":[null]})"},
      {R"({"field":"state","in_":[null]})", "ERR invalid type: null, expected a string"},
      {R"({"field":"team","in_":"t1"})", "ERR invalid type: string \"t1\", expected a sequence"},
      {R"({"field":"label","in":["l1"]})", "ERR missing field `in_`"},
      {R"({"field":"creator","in_":["a"],"in_":["b"]})", "ERR duplicate field `in_`",
       R"({"field":"creator","in_":["b"]})"},
      {R"({"field":"dueBefore","date":"2024-05-01T12:00:00+02:00"})",
       R"({"field":"dueBefore","date":"2024-05-01T10:00:00Z"})"},
      {R"({"field":"dueAfter","date":"2024-05-01"})", "ERR premature end of input"},
      {R"(["text","login bug"])", R"({"field":"text","query":"login bug"})"},
      {R"(["text"])", "ERR invalid length 0, expected struct variant Filter::Text with 1 element"},
      {R"(["archived",true,false])", "ERR invalid length 2, expected 1 element in sequence"},
      {R"({"field":"hasParent","value":"true"})", "ERR invalid type: string \"true\", expected a boolean"},
      {R"({"value":false,"field":"archived"})", R"({"field":"archived","value":false})"},
      {R"({"field":"text"})", "ERR missing field `query`"},
      {R"({"field":"States","in_":[]})",
       std::string("ERR unknown variant `States`, ") + kFilterWords + " at line 1 column 17",
       std::string("ERR unknown variant `States`, ") + kFilterWords},
      {R"({"in_":[]})", "ERR missing field `field` at line 1 column 10", "ERR missing field `field`"},
      {"[]", "ERR missing field `field` at line 1 column 2", "ERR missing field `field`"},
      {R"({"field":"text","field":"text","query":""})", "ERR duplicate field `field` at line 1 column 23",
       R"({"field":"text","query":""})"},
      {"true", "ERR invalid type: boolean `true`, expected internally tagged enum Filter at line 1 column 4",
       "ERR invalid type: boolean `true`, expected internally tagged enum Filter"},
  };
  check_reads<Filter>(cases);
}

TEST(FilterJson, TextAndValueConversions) {
  // An empty optional in the list stands for null in the JSON, next to ordinary ids.
  const Filter f = filter::Assignee{{std::nullopt, "u1"}};
  EXPECT_EQ(json::to_text(f), R"({"field":"assignee","in_":[null,"u1"]})");
  // Text written directly and text written by way of a value tree have to match byte for byte, key
  // order included.
  EXPECT_EQ(json::write(json::to_value(f)), json::to_text(f));

  auto text = json::from_text<Filter>(R"({"field":"hasParent","value":true})");
  ASSERT_TRUE(text);
  EXPECT_TRUE(std::get<filter::HasParent>(*text).value);
  // The array form also works from a tree. A list holding one null must come back as one empty
  // optional, not as an empty list.
  auto value = json::from_value<Filter>(*json::parse(R"(["cycle",[null]])"));
  ASSERT_TRUE(value);
  EXPECT_EQ(std::get<filter::Cycle>(*value).in, std::vector<std::optional<std::string>>{std::nullopt});
}

TEST(ViewSpecJson, ArgumentValueOfEitherShape) {
  auto object = json::from_value<ViewSpec>(*json::parse(kSpec));
  ASSERT_TRUE(object);
  // The same spec with positions in place of keys, in the filters as well. Both shapes must write
  // back as `kSpec`, which shows that the shape of the input leaves no trace.
  auto array = json::from_value<ViewSpec>(
      *json::parse(R"(["board","dueDate","estimate","descending",[["assignee",[null,"u1"]],["text","login"]],true])"));
  ASSERT_TRUE(array);
  EXPECT_EQ(json::to_text(*object), kSpec);
  EXPECT_EQ(json::to_text(*array), kSpec);
  // A bare number fits neither shape. The message ends without a line and column because the value
  // did not come from text.
  auto other = json::from_value<ViewSpec>(json::Value(3));
  ASSERT_FALSE(other);
  EXPECT_EQ(other.error().text(), "invalid type: integer `3`, expected struct ViewSpec");
}

TEST(ViewJson, SettingsStandBetweenDescriptionAndShared) {
  View view;
  // `team_id` and `description` stay unset here, and the expected text shows them as null rather
  // than left out.
  view.id = "v1";
  view.workspace_id = "w1";
  view.owner_id = "u1";
  view.name = "Mine";
  view.spec = *json::from_text<ViewSpec>(kSpec);
  view.shared = true;
  view.position = "a0";
  // 1714557600 seconds is 2024-05-01 10:00:00 UTC. The second argument is in nanoseconds: zero
  // writes no fraction, and 500000000 writes `.500`.
  view.created_at = Timestamp::from_parts(1714557600, 0);
  view.updated_at = Timestamp::from_parts(1714557600, 500000000);
  // The six spec keys stand at the top level, with no `spec` object around them. Six keys before
  // them and four after give the sixteen counted below.
  const std::string expected =
      R"({"id":"v1","workspaceId":"w1","teamId":null,"ownerId":"u1","name":"Mine","description":null,)"
      R"("layout":"board","groupBy":"dueDate","sortBy":"estimate","sortDirection":"descending",)"
      R"("filters":[{"field":"assignee","in_":[null,"u1"]},{"field":"text","query":"login"}],"showEmptyGroups":true,)"
      R"("shared":true,"position":"a0","createdAt":"2024-05-01T10:00:00Z","updatedAt":"2024-05-01T10:00:00.500Z"})";
  EXPECT_EQ(json::to_text(view), expected);

  // The journal's value form: the same sixteen keys, then the store adds "spec".
  json::Value value = json::to_value(view);
  EXPECT_EQ(json::write(value), expected);
  EXPECT_EQ(value.size(), 16u);
  // The spec goes in as a string of JSON, not as a nested object, so it has to be parsed again
  // when read.
  value["spec"] = json::to_text(view.spec);
  // A new key must land at the end. In an object sorted by name, `spec` would come before `teamId`
  // and `workspaceId`.
  EXPECT_EQ(std::prev(value.end()).key(), "spec");
  auto spec = json::from_text<ViewSpec>(value["spec"].get<std::string>());
  ASSERT_TRUE(spec);
  EXPECT_EQ(json::to_text(*spec), kSpec);
}

}  // namespace
}  // namespace wenlo
