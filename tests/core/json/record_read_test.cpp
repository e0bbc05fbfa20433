/*
 * Reads each sample JSON text along two paths, straight from text and through a parsed value, and
 * compares what is written back or the error message. Most tests are tables of rows handed to run,
 * which calls one reader function for each path. The paths share their rules but differ in places:
 * errors from text can carry a line and column, and a repeated record key fails in text while a
 * parsed value has already kept the last one. The remaining tests hold results directly, to look
 * at patch states and to compare the two ways of writing.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "core/json/text.hpp"
#include "core/json/value_tree.hpp"
#include "read_helpers.hpp"
#include "sample_records.hpp"

namespace sample {
namespace {

// This is already in the written form, with keys in field order, no spaces and the null spelled
// out, so the same text serves as input and as expected output.
constexpr const char* kItem =
    R"({"id":"a","count":-3,"small":7,"owner":null,"done":true,"ratio":0.5,"at":"2024-05-01T10:00:00Z","tags":["x"],"level":"high"})";

// from_text must be set in each row, since it is also the fallback for from_value. Successes and
// failures share the column: a failure starts with ERR, or with PARSE when the text could not be
// parsed into a value at all.
struct Case {
  const char* input;
  const char* from_text;   // result of reading JSON text
  const char* from_value;  // result of reading the same text parsed first; nullptr: same as from_text
};

// Plain function pointers let one loop serve every record type, as via_text and via_value are
// instantiated by the caller. The pointer range lets tables of different lengths share it.
void run(const Case* begin, const Case* end, std::string (*text)(std::string_view),
         std::string (*value)(std::string_view)) {
  for (const Case* c = begin; c != end; ++c) {
    // EXPECT lets the later rows run after a mismatch, and the printed input tells which row and
    // which path failed.
    EXPECT_EQ(text(c->input), c->from_text) << "text: " << c->input;
    EXPECT_EQ(value(c->input), c->from_value ? c->from_value : c->from_text) << "value: " << c->input;
  }
}

TEST(RecordRead, FieldsByKind) {
  // A scalar of the wrong type is reported at its last character: in {"id":"a","count":5.0} the
  // number fills columns 19 to 21, so the error says 21. An object or array is reported before its
  // bracket is consumed, so the brace at column 88 gives 87. 5.0 is refused for an integer
  // although it is whole, while 1 is accepted for a double and written as 1.0. 4294967296 is one
  // more than a u32 can hold. The timestamp may use a space and a lowercase z, but is written with
  // T and Z.
  const Case cases[] = {
      {kItem, kItem, nullptr},
      // Optional key left out, unknown keys skipped whatever they hold.
      {R"({"extra":[1,{"a":2}],"id":"a","count":1,"small":0,"done":false,"ratio":1,"at":"2024-05-01 10:00:00z","tags":[],"level":{"low":null}})",
       R"({"id":"a","count":1,"small":0,"owner":null,"done":false,"ratio":1.0,"at":"2024-05-01T10:00:00Z","tags":[],"level":"low"})",
       nullptr},
      {R"({"id":"a","count":5.0})", "ERR invalid type: floating point `5.0`, expected i64 at line 1 column 21",
       "ERR invalid type: floating point `5.0`, expected i64"},
      {R"({"id":"a","count":"5"})", "ERR invalid type: string \"5\", expected i64 at line 1 column 21",
       "ERR invalid type: string \"5\", expected i64"},
      {R"({"id":"a","count":1,"small":-1})", "ERR invalid value: integer `-1`, expected u32 at line 1 column 30",
       "ERR invalid value: integer `-1`, expected u32"},
      {R"({"id":"a","count":1,"small":4294967296})",
       "ERR invalid value: integer `4294967296`, expected u32 at line 1 column 38",
       "ERR invalid value: integer `4294967296`, expected u32"},
      {R"({"id":null})", "ERR invalid type: null, expected a string at line 1 column 10",
       "ERR invalid type: null, expected a string"},
      {R"({"id":"a","count":1,"small":1,"done":true,"ratio":0,"at":"2024-05-01T10:00:00Z","tags":{}})",
       "ERR invalid type: map, expected a sequence at line 1 column 87", "ERR invalid type: map, expected a sequence"},
      {R"({"id":"a","count":1,"small":1,"done":true,"ratio":0,"at":"2024-05-01","tags":[]})",
       "ERR premature end of input at line 1 column 69", "ERR premature end of input"},
      {R"({"id":"a","count":1,"small":1,"done":true,"ratio":0,"at":"2024-05-01T10:00:00Z","tags":[],"level":"High"})",
       "ERR unknown variant `High`, expected one of `none`, `low`, `medium`, `high`, `urgent` at line 1 column 104",
       "ERR unknown variant `High`, expected one of `none`, `low`, `medium`, `high`, `urgent`"},
      {R"({"id":"a","count":1,"small":1,"done":true,"ratio":0,"at":"2024-05-01T10:00:00Z","tags":[],"level":3})",
       "ERR expected value at line 1 column 99", "ERR invalid type: integer `3`, expected string or map"},
      {R"({"id":"a","count":1,"small":1,"done":true,"ratio":0,"at":"2024-05-01T10:00:00Z","tags":[],"level":{"low":1}})",
       "ERR invalid type: integer `1`, expected unit at line 1 column 106",
       "ERR invalid type: integer `1`, expected unit"},
      {R"({"id":"a","count":1,"small":1,"done":true,"ratio":0,"at":"2024-05-01T10:00:00Z","tags":[],"level":{}})",
       "ERR expected value at line 1 column 100", "ERR invalid value: map, expected map with a single key"},
      // A missing key is reported at the closing brace.
      {R"({"id":"a",
 "count":1
})",
       "ERR missing field `small` at line 3 column 1", "ERR missing field `small`"},
      // Repeated keys fail in text; a parsed value keeps the last one.
      {R"({"id":"a","id":"b","count":1,"small":1,"done":true,"ratio":0,"at":"2024-05-01T10:00:00Z","tags":[],"level":"low"})",
       "ERR duplicate field `id` at line 1 column 14",
       R"({"id":"b","count":1,"small":1,"owner":null,"done":true,"ratio":0.0,"at":"2024-05-01T10:00:00Z","tags":[],"level":"low"})"},
      {R"("x")", "ERR invalid type: string \"x\", expected struct Item at line 1 column 3",
       "ERR invalid type: string \"x\", expected struct Item"},
  };
  run(std::begin(cases), std::end(cases), via_text<Item>, via_value<Item>);
}

TEST(RecordRead, ArrayForm) {
  // Elements are matched to fields by position, so the order of the field list is part of the
  // format. With a tenth element the text reader has filled its nine fields and stumbles on what
  // follows, at column 58, while the value reader knows the full length and reports 10. The
  // trailing comma is caught while parsing, so from_value is never reached and the message starts
  // with PARSE.
  const Case cases[] = {
      {R"(["a",1,2,"me",false,2.5,"2024-05-01T10:00:00Z",[],"urgent"])",
       R"({"id":"a","count":1,"small":2,"owner":"me","done":false,"ratio":2.5,"at":"2024-05-01T10:00:00Z","tags":[],"level":"urgent"})",
       nullptr},
      {R"(["a",1])", "ERR invalid length 2, expected struct Item with 9 elements at line 1 column 7",
       "ERR invalid length 2, expected struct Item with 9 elements"},
      {R"(["a",1,2,null,false,2.5,"2024-05-01T10:00:00Z",[],"none",9])", "ERR trailing characters at line 1 column 58",
       "ERR invalid length 10, expected fewer elements in array"},
      {R"(["a",1,2,null,false,2.5,"2024-05-01T10:00:00Z",[],"none",])", "ERR trailing comma at line 1 column 58",
       "PARSE trailing comma at line 1 column 58"},
  };
  run(std::begin(cases), std::end(cases), via_text<Item>, via_value<Item>);
}

TEST(RecordRead, DefaultsAndLeftOutFields) {
  // Just title is required. A missing note becomes empty, every becomes 1 and days becomes null,
  // and all of them are written out again. The same defaults let the array form stop early, so
  // ["t"] is complete, while [] fails at position 0 because title has no default.
  const Case defaults[] = {
      {R"({"title":"t"})", R"({"title":"t","note":"","every":1,"days":null})", nullptr},
      {R"({"title":"t","days":null,"every":3})", R"({"title":"t","note":"","every":3,"days":null})", nullptr},
      {R"(["t"])", R"({"title":"t","note":"","every":1,"days":null})", nullptr},
      {R"([])", "ERR invalid length 0, expected struct Defaults with 4 elements at line 1 column 2",
       "ERR invalid length 0, expected struct Defaults with 4 elements"},
      {R"({"note":"n"})", "ERR missing field `title` at line 1 column 12", "ERR missing field `title`"},
  };
  run(std::begin(defaults), std::end(defaults), via_text<Defaults>, via_value<Defaults>);

  // Absent optionals are left out when written, unlike days above, which is written as null. For
  // [] the reader passes over seq, which may be absent, and fails at id in position 1; that is why
  // the message says length 1 for an empty array.
  const Case steps[] = {
      {R"({"id":"x"})", R"({"id":"x"})", nullptr},
      {R"({"seq":4,"id":"x","sealed":"s"})", R"({"seq":4,"id":"x","sealed":"s"})", nullptr},
      {R"([null,"x"])", R"({"id":"x"})", nullptr},
      // An empty array names the first field that has no default.
      {R"([])", "ERR invalid length 1, expected struct Step with 3 elements at line 1 column 2",
       "ERR invalid length 1, expected struct Step with 3 elements"},
  };
  run(std::begin(steps), std::end(steps), via_text<Step>, via_value<Step>);
}

TEST(RecordRead, MapsOfTextToValues) {
  using Tags = std::map<std::string, std::vector<std::string>>;
  // The container is a std::map, so keys are written sorted whatever order they came in. Map keys
  // are data and not field names, so a repeated one is no error on either path: the later value
  // replaces the earlier. An array in place of the map is reported at column 0, before its first
  // bracket is consumed.
  const Case cases[] = {
      {R"({"b":["x","y"],"a":[]})", R"({"a":[],"b":["x","y"]})", nullptr},
      {R"({})", R"({})", nullptr},
      {R"({"a":["x"],"a":["y"]})", R"({"a":["y"]})", nullptr},
      {R"({"a":"x"})", "ERR invalid type: string \"x\", expected a sequence at line 1 column 8",
       "ERR invalid type: string \"x\", expected a sequence"},
      {R"([["x"]])", "ERR invalid type: sequence, expected a map at line 1 column 0",
       "ERR invalid type: sequence, expected a map"},
  };
  run(std::begin(cases), std::end(cases), via_text<Tags>, via_value<Tags>);
}

TEST(RecordRead, PatchFieldsKeepThreeStates) {
  // A missing key means leave the owner alone, null means clear it, and a string sets it. A plain
  // optional could not tell the first two apart.
  auto unchanged = wenlo::json::from_text<Change>(R"({"id":"a"})");
  auto cleared = wenlo::json::from_text<Change>(R"({"id":"a","owner":null})");
  // The parse result is dereferenced without a check, so the literal must stay valid JSON.
  auto set = wenlo::json::from_value<Change>(*wenlo::json::parse(R"({"id":"a","owner":"u"})"));
  // All three results must hold a value before the lines below look inside them.
  ASSERT_TRUE(unchanged && cleared && set);
  EXPECT_TRUE(unchanged->owner.is_unchanged());
  EXPECT_TRUE(cleared->owner.is_cleared());
  ASSERT_TRUE(set->owner.is_set());
  EXPECT_EQ(set->owner.value, "u");
  // Written back, each state reads as itself.
  EXPECT_EQ(wenlo::json::to_text(*unchanged), R"({"id":"a"})");
  EXPECT_EQ(wenlo::json::to_text(*cleared), R"({"id":"a","owner":null})");
  // This one goes through the value form, so both ways of writing are covered across the three
  // states.
  EXPECT_EQ(wenlo::json::write(wenlo::json::to_value(*set)), R"({"id":"a","owner":"u"})");
}

TEST(TaggedRead, TagAnywhereAndHeldBackMembers) {
  // Members may come before the tag, so they are held until the tag has picked the variant. By
  // then their place in the text is lost, which is why errors about them have no position even
  // when read from text. In the array form the tag is the first element and is not counted:
  // ["movedTo"] has length 0 and ["movedTo","s","t"] has length 2. Unknown members are dropped,
  // but surplus array elements are refused.
  const Case cases[] = {
      {R"({"kind":"created"})", R"({"kind":"created"})", nullptr},
      {R"({"x":[1],"kind":"created","y":2})", R"({"kind":"created"})", nullptr},
      {R"({"stateId":"s","kind":"movedTo"})", R"({"kind":"movedTo","stateId":"s"})", nullptr},
      {R"(["renamed","a","b"])", R"({"kind":"renamed","from":"a","to":"b"})", nullptr},
      // Failures in the variant's own members carry no position.
      {R"({"kind":"movedTo"})", "ERR missing field `stateId`", nullptr},
      {R"({"kind":"movedTo","stateId":5})", "ERR invalid type: integer `5`, expected a string", nullptr},
      {R"(["movedTo"])", "ERR invalid length 0, expected struct variant Trigger::MovedTo with 1 element", nullptr},
      {R"(["renamed","a"])", "ERR invalid length 1, expected struct variant Trigger::Renamed with 2 elements", nullptr},
      {R"(["movedTo","s","t"])", "ERR invalid length 2, expected 1 element in sequence", nullptr},
      {R"(["created",1])", "ERR invalid length 1, expected 0 elements in sequence", nullptr},
      // Failures about the tag itself carry the position.
      {R"({"stateId":"s"})", "ERR missing field `kind` at line 1 column 15", "ERR missing field `kind`"},
      {R"([])", "ERR missing field `kind` at line 1 column 2", "ERR missing field `kind`"},
      {R"({"kind":"gone"})", "ERR unknown variant `gone`, expected one of `created`, `movedTo`, `renamed` at line 1 column 14",
       "ERR unknown variant `gone`, expected one of `created`, `movedTo`, `renamed`"},
      {R"({"kind":"created","kind":"created"})", "ERR duplicate field `kind` at line 1 column 24",
       R"({"kind":"created"})"},
      {R"({"kind":7})", "ERR invalid type: integer `7`, expected variant identifier at line 1 column 9",
       "ERR invalid type: integer `7`, expected variant identifier"},
      {R"("created")", "ERR invalid type: string \"created\", expected internally tagged enum Trigger at line 1 column 9",
       "ERR invalid type: string \"created\", expected internally tagged enum Trigger"},
  };
  run(std::begin(cases), std::end(cases), via_text<Trigger>, via_value<Trigger>);
}

TEST(TaggedRead, FlattenedIntoRecord) {
  // The tag and the variant's members share one object with id and via, in any order on input. On
  // output they take the place of the flattened field, between id and via. A flattened field has
  // no single position, so the array form is refused as a whole, at column 0. A missing tag is
  // noticed at the closing brace, column 22 here.
  const Case cases[] = {
      {R"({"id":"e","kind":"renamed","from":"a","to":"b","via":"app"})",
       R"({"id":"e","kind":"renamed","from":"a","to":"b","via":"app"})", nullptr},
      {R"({"via":"app","to":"b","kind":"renamed","id":"e","from":"a"})",
       R"({"id":"e","kind":"renamed","from":"a","to":"b","via":"app"})", nullptr},
      {R"({"id":"e","via":"app"})", "ERR missing field `kind` at line 1 column 22", "ERR missing field `kind`"},
      {R"(["e","created","app"])", "ERR invalid type: sequence, expected struct Entry at line 1 column 0",
       "ERR invalid type: sequence, expected struct Entry"},
  };
  run(std::begin(cases), std::end(cases), via_text<Entry>, via_value<Entry>);
}

}  // namespace
}  // namespace sample

namespace sample {
namespace {

// The value form, written as text, is exactly the text form.
TEST(RecordWrite, ValueFormMatchesText) {
  // The second text must be in the written form exactly, since it is later compared with the
  // output and not just read.
  const char* inputs[] = {
      kItem,
      R"({"id":"e","kind":"renamed","from":"a","to":"b","via":"app"})",
  };
  auto item = wenlo::json::from_text<Item>(inputs[0]);
  auto entry = wenlo::json::from_text<Entry>(inputs[1]);
  ASSERT_TRUE(item && entry);
  EXPECT_EQ(wenlo::json::write(wenlo::json::to_value(*item)), wenlo::json::to_text(*item));
  // Comparing with the input, and not with to_text, also fixes the order: the flattened members
  // have to come out between id and via.
  EXPECT_EQ(wenlo::json::write(wenlo::json::to_value(*entry)), inputs[1]);
  // The initializers follow the struct's declaration order: seq_no, seq, id, sealed. seq_no is no
  // JSON field and both optionals are empty, so id alone is written.
  Step step{0, std::nullopt, "x", std::nullopt};
  EXPECT_EQ(wenlo::json::write(wenlo::json::to_value(step)), R"({"id":"x"})");
}

}  // namespace
}  // namespace sample
