/*
 * Checks how sticky notes and their geometry are read from JSON and how they are written back.
 * Most rows go through run_cases, which parses the input to a value tree, reads the type from it
 * and compares the compact text or the failure message. The last test calls the reader and writer
 * directly, and also covers two records that are only written here. kBare and kFull serve as
 * inputs and as expected output, so they must match the writer byte for byte, key order included.
 */
#include <gtest/gtest.h>

#include "core/json/read_helpers.hpp"
#include "core/json/text.hpp"
#include "core/json/value_tree.hpp"
#include "core/model/sticky.hpp"
#include "entity_fixtures.hpp"

namespace wenlo {
namespace {

// The sparse note: boxes is empty, issueId and geometry are null. Inputs that leave these three
// out must come back as this text, which shows that the writer puts them in even when unset.
constexpr const char* kBare =
    R"({"id":"s1","workspaceId":"w1","ownerId":"u1","kind":"note","title":"Shopping","titleEdited":false,"content":"milk","boxes":"","theme":"yellow","issueId":null,"geometry":null,"pinned":false,"dismissed":false,"createdAt":"2024-05-01T10:00:00Z","updatedAt":"2024-05-01T10:00:00Z"})";
constexpr const char* kFull =
    R"({"id":"s1","workspaceId":"w1","ownerId":"u1","kind":"issueRef","title":"Shopping","titleEdited":true,"content":"milk","boxes":"[]","theme":"dark","issueId":"i1","geometry":{"x":-40,"y":-10,"width":300,"height":200},"pinned":true,"dismissed":true,"createdAt":"2024-05-01T10:00:00Z","updatedAt":"2024-05-01T10:00:00Z"})";

struct ValueCase {
  const char* input;
  const char* expected;  // read from a parsed value, as the command layer does
};

// Reading from a parsed value leaves no text position to report, so the expected failures end
// without a line and column.
template <class T, std::size_t N>
void run_cases(const ValueCase (&cases)[N]) {
  for (const auto& c : cases) EXPECT_EQ(sample::via_value<T>(c.input), c.expected) << c.input;
}

TEST(StickyRead, RequiredDefaultedAndRefused) {
  // Objects may omit boxes, issueId and geometry, and unknown keys are ignored; the second row
  // also has a time with a space and a small z, written back with T and Z. The array form has no
  // such leeway: exactly 15 elements, in field order. When several fields are missing, the
  // earliest is named: kind before title. A bad value is reported ahead of missing fields, as with
  // pinned given as 1 while dismissed is absent. A default covers absence only, so boxes given as
  // an array is refused.
  const ValueCase cases[] = {
      {kFull, kFull},
      {R"({"id":"s1","workspaceId":"w1","ownerId":"u1","kind":"note","title":"Shopping","titleEdited":false,"content":"milk","theme":"yellow","pinned":false,"dismissed":false,"createdAt":"2024-05-01T10:00:00Z","updatedAt":"2024-05-01 10:00:00z","extra":[1]})",
       kBare},
      {R"(["s1","w1","u1","note","Shopping",false,"milk","","yellow",null,null,false,false,"2024-05-01T10:00:00Z","2024-05-01T10:00:00Z"])",
       kBare},
      {R"(["s1","w1","u1","issueRef","Shopping",true,"milk","[]","dark","i1",[-40,-10,300,200],true,true,"2024-05-01T10:00:00Z","2024-05-01T10:00:00Z"])",
       kFull},
      {R"(["s1","w1","u1","note","Shopping",false,"milk","","yellow",null,null,false,false,"2024-05-01T10:00:00Z"])",
       "ERR invalid length 14, expected struct Sticky with 15 elements"},
      {R"(["s1","w1","u1","note","Shopping",false,"milk","","yellow",null,null,false,false,"2024-05-01T10:00:00Z","2024-05-01T10:00:00Z",1])",
       "ERR invalid length 16, expected fewer elements in array"},
      {R"({"id":"s1","workspaceId":"w1","ownerId":"u1","kind":"note","title":"t","titleEdited":false,"content":"","pinned":false,"dismissed":false,"createdAt":"2024-05-01T10:00:00Z","updatedAt":"2024-05-01T10:00:00Z"})",
       "ERR missing field `theme`"},
      {R"({"id":"s1","workspaceId":"w1","ownerId":"u1","content":"","theme":"x"})", "ERR missing field `kind`"},
      {R"({"id":"s1","workspaceId":"w1","ownerId":"u1","kind":"note","title":"t","content":""})",
       "ERR missing field `titleEdited`"},
      {R"({"id":"s1","workspaceId":"w1","ownerId":"u1","kind":"note","title":"t","titleEdited":false,"content":"","theme":"x","pinned":1})",
       "ERR invalid type: integer `1`, expected a boolean"},
      {R"({"id":"s1","workspaceId":"w1","ownerId":"u1","kind":"sticky"})",
       "ERR unknown variant `sticky`, expected one of `note`, `issueRef`, `checklist`"},
      {R"({"id":"s1","workspaceId":"w1","ownerId":"u1","kind":"note","title":"t","titleEdited":false,"content":"","boxes":[],"theme":"x"})",
       "ERR invalid type: sequence, expected a string"},
      {R"({"id":"s1","workspaceId":"w1","ownerId":"u1","kind":"note","title":"t","titleEdited":false,"content":"","theme":"x","geometry":{"x":1,"y":2,"width":-1,"height":2}})",
       "ERR invalid value: integer `-1`, expected u32"},
  };
  run_cases<Sticky>(cases);
}

TEST(StickyRead, GeometryFormsAndRanges) {
  // x and y are signed 32-bit, width and height unsigned, and the rows sit on both sides of the
  // limits: 4294967295 is a valid height, 4294967296 an invalid width. A fraction is a wrong type,
  // whereas an integer out of range is a wrong value. Keys may come in any order and are written
  // back in field order.
  const ValueCase cases[] = {
      {"[10,20,300,200]", R"({"x":10,"y":20,"width":300,"height":200})"},
      {R"({"height":200,"width":300,"y":-10,"x":-40,"z":0})", R"({"x":-40,"y":-10,"width":300,"height":200})"},
      {"[-2147483648,2147483647,0,4294967295]", R"({"x":-2147483648,"y":2147483647,"width":0,"height":4294967295})"},
      {"[10,20,300]", "ERR invalid length 3, expected struct StickyGeometry with 4 elements"},
      {"[10,20,300,200,1]", "ERR invalid length 5, expected fewer elements in array"},
      {R"({"x":1,"y":2,"width":3})", "ERR missing field `height`"},
      {"[2147483648,0,0,0]", "ERR invalid value: integer `2147483648`, expected i32"},
      {"[0,0,4294967296,0]", "ERR invalid value: integer `4294967296`, expected u32"},
      {"[0,0,1.5,0]", "ERR invalid type: floating point `1.5`, expected u32"},
  };
  run_cases<StickyGeometry>(cases);
}

TEST(StickyRead, BothShapesAndWriters) {
  auto object = json::from_value<Sticky>(json::parse(kFull).value());
  ASSERT_TRUE(object);
  // boxes holds JSON as plain text: the two characters "[]", not a parsed array.
  EXPECT_EQ(object->boxes, "[]");
  EXPECT_EQ(json::to_text(*object), kFull);
  auto array = json::from_value<Sticky>(json::parse(
      R"(["s1","w1","u1","note","Shopping",false,"milk","","yellow",null,null,false,false,"2024-05-01T10:00:00Z","2024-05-01T10:00:00Z"])")
                                          .value());
  ASSERT_TRUE(array);
  EXPECT_EQ(json::to_text(*array), kBare);
  auto geometry = json::from_value<StickyGeometry>(json::parse("[10,20,300,200]").value());
  ASSERT_TRUE(geometry);
  EXPECT_EQ(json::to_text(*geometry), R"({"x":10,"y":20,"width":300,"height":200})");
  EXPECT_FALSE(json::from_value<StickyGeometry>(json::parse(R"({"x":1})").value()));

  // An empty name is still written as "", not left out.
  NoteImage pasted{"n1", "s1", "", "image/png", 2048, 0, testing::ts("2024-05-01T10:00:00Z")};
  EXPECT_EQ(json::to_text(pasted),
            R"({"id":"n1","stickyId":"s1","name":"","mime":"image/png","bytes":2048,"position":0,"createdAt":"2024-05-01T10:00:00Z"})");
  StickyTheme yellow{"yellow", "Yellow", "#facc15", "#fff8c4", "rgba(255,248,196,.72)", "#fffbe0", "#3f3a1e",
                     "#7a7450", "#ca8a04"};
  // All nine theme members are given by position as strings, so swapping two would still compile;
  // this text is what catches it. The raw string needs its own delimiter because the toolbar
  // colour ends in a bracket followed by a quote, which would close a plain one.
  EXPECT_EQ(json::to_text(yellow),
            R"j({"key":"yellow","label":"Yellow","swatch":"#facc15","shell":"#fff8c4","toolbar":"rgba(255,248,196,.72)","surface":"#fffbe0","text":"#3f3a1e","muted":"#7a7450","accent":"#ca8a04"})j");
}

}  // namespace
}  // namespace wenlo
