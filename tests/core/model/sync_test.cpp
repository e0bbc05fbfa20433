/*
 * Pins down the JSON form of sync operations and the records that travel with them, both as text
 * and as a parsed value tree. Tables run through check_reads compare the two routes, whose
 * failures differ mainly in that text adds a line and column. Other tests cover number ranges, the
 * exact operation words, array forms, round trips through bytes and the ordering of Hlc stamps.
 * Expected texts are spliced together from shared pieces, so a change in the writer's key order
 * shows up in many of them at once.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "core/json/text.hpp"
#include "core/json/value_tree.hpp"
#include "core/model/sync.hpp"
#include "read_cases.hpp"

namespace wenlo {
namespace {

using sample::via_text;
using sample::via_value;
using testing::check_reads;
using Case = testing::ReadCase;

// Spliced into inputs and expected outputs alike, so it has to stay in the compact form and key
// order that the writer produces.
constexpr const char* kHlc = R"({"wall":1714557600000,"counter":3,"device":"d1"})";

TEST(SyncOpJson, SeqAndSealedAreLeftOutWhenAbsent) {
  // The field value lists "b" before "a" on purpose: the keys of a free-form value must come back
  // in the order given, not sorted.
  const std::string clear =
      std::string(R"({"id":"o","workspaceId":"w","entity":"issues","entityId":"i","op":"update",)") +
      R"("fields":[{"field":"title","value":{"b":1,"a":[null]},"at":)" + kHlc + R"(}],"at":)" + kHlc + "}";
  const std::string sealed =
      std::string(R"({"seq":-4,"id":"o","workspaceId":"w","entity":"sealed","entityId":"sealed",)") +
      R"("op":"insert","fields":[],"at":)" + kHlc + R"(,"sealed":{"nonce":"bm9uY2U=","ciphertext":"Y2lwaGVy"}})";
  // An explicit null for seq or sealed reads as absent, so the written form drops both keys. This
  // input is therefore the one in the table that does not come back unchanged.
  const std::string nulls = std::string(R"({"seq":null,"id":"o","workspaceId":"w","entity":"issues","entityId":"i",)") +
                            R"("op":"delete","fields":[],"at":)" + kHlc + R"(,"sealed":null})";
  const std::string nulls_written = std::string(R"({"id":"o","workspaceId":"w","entity":"issues","entityId":"i",)") +
                                    R"("op":"delete","fields":[],"at":)" + kHlc + "}";
  const Case cases[] = {
      {clear, clear},
      {sealed, sealed},
      {nulls, nulls_written},
  };
  check_reads<SyncOp>(cases);

  auto op = json::from_text<SyncOp>(clear);
  ASSERT_TRUE(op);
  EXPECT_FALSE(op->seq);
  EXPECT_FALSE(op->sealed);
  // Writing the struct directly and writing it by way of a value tree must give the same bytes.
  EXPECT_EQ(json::to_text(*op), clear);
  EXPECT_EQ(json::write(json::to_value(*op)), clear);
}

TEST(SyncOpJson, NumbersKeepTheirWidths) {
  // The arguments go in as raw JSON text, so a row can hold numbers that no C++ integer could
  // carry, or spellings such as 1e0.
  auto op_with = [](const char* seq, const char* wall, const char* counter) {
    return std::string(R"({"seq":)") + seq +
           R"(,"id":"o","workspaceId":"w","entity":"e","entityId":"i","op":"insert",)" +
           R"("fields":[],"at":{"wall":)" + wall + R"(,"counter":)" + counter + R"(,"device":"d"}})";
  };
  struct NumberCase {
    std::string input;
    const char* error;  // nullptr: reads and writes back unchanged
  };
  // seq and wall are signed 64-bit, counter is unsigned 32-bit. 4294967295 passes as a counter and
  // one more fails. 9223372036854775808 is one above the int64 limit and is still reported as an
  // integer, not as a float. Any fraction or exponent makes a number floating point, even when its
  // value is whole, and the message shows the parsed number: 1e0 appears as 1.0. Rows without an
  // error leave the pointer null.
  const NumberCase cases[] = {
      {op_with("1", "-5", "4294967295")},
      {op_with("-9223372036854775808", "9223372036854775807", "0")},
      {op_with("1", "0", "4294967296"), "invalid value: integer `4294967296`, expected u32"},
      {op_with("1", "0", "-1"), "invalid value: integer `-1`, expected u32"},
      {op_with("9223372036854775808", "0", "0"), "invalid value: integer `9223372036854775808`, expected i64"},
      {op_with("1", "1.0", "0"), "invalid type: floating point `1.0`, expected i64"},
      {op_with("1", "0", "1e0"), "invalid type: floating point `1.0`, expected u32"},
  };
  for (const auto& c : cases) {
    auto text = via_value<SyncOp>(c.input);
    if (c.error)
      EXPECT_EQ(text, std::string("ERR ") + c.error) << c.input;
    else
      EXPECT_EQ(text, c.input);
    // From text, the same failure with its position.
    auto from_text = json::from_text<SyncOp>(c.input);
    EXPECT_EQ(from_text.has_value(), c.error == nullptr) << c.input;
    if (c.error && !from_text) {
      // Only the start is compared, because the text route appends the position, which differs
      // from row to row.
      EXPECT_TRUE(from_text.error().text().starts_with(c.error)) << from_text.error().text();
    }
  }
}

TEST(SyncOpJson, OpWordsAreExact) {
  auto op_with = [](const char* op) {
    return std::string(R"({"id":"o","workspaceId":"w","entity":"e","entityId":"i","op":)") + op +
           R"(,"fields":[],"at":{"wall":1,"counter":0,"device":"d"}})";
  };
  const std::string upper = op_with(R"("Insert")");
  const std::string blank = op_with(R"(" insert")");
  const std::string keyed = op_with(R"({"update":null})");
  // The column is that of the bad word's closing quote: 61 characters come before the value, and
  // "Insert" with its quotes takes 8, which makes 69. The leading blank in the second row moves it
  // to 70. An object whose single key is an operation word, with a null value, is accepted too and
  // is written back as the plain word.
  const Case cases[] = {
      {upper, "ERR unknown variant `Insert`, expected one of `insert`, `update`, `delete` at line 1 column 69",
       "ERR unknown variant `Insert`, expected one of `insert`, `update`, `delete`"},
      {blank, "ERR unknown variant ` insert`, expected one of `insert`, `update`, `delete` at line 1 column 70",
       "ERR unknown variant ` insert`, expected one of `insert`, `update`, `delete`"},
      {keyed, op_with(R"("update")")},
  };
  check_reads<SyncOp>(cases);

  struct ParseCase {
    const char* text;
    const char* expected;
  };
  // The parser for bare words neither trims nor folds case. Its message begins with the refused
  // text itself, so an empty input leaves a message that starts with a blank.
  const ParseCase parses[] = {
      {"insert", "insert"},
      {"delete", "delete"},
      {"Insert", "Insert is not a valid OpKind"},
      {" insert", " insert is not a valid OpKind"},
      {"", " is not a valid OpKind"},
  };
  for (const auto& p : parses) {
    auto r = parse_op_kind(p.text);
    std::string got = r ? std::string(json::word_of(*r)) : r.error().display();
    EXPECT_EQ(got, p.expected);
    if (!r) {
      EXPECT_EQ(r.error().kind(), ErrorKind::Invalid);
    }
  }
}

TEST(SyncOpJson, KeysAndArrayForm) {
  const std::string eight = std::string(R"([null,"o","w","e","i","delete",[],)") + kHlc + "]";
  const std::string seven = R"([5,"o","w","e","i","delete",[]])";
  const std::string nine = std::string(R"([5,"o","w","e","i","delete",[],)") + kHlc + R"(,["n","c"]])";
  const std::string extra =
      std::string(R"({"zz":{"deep":[1]},"id":"o","workspaceId":"w","entity":"e","entityId":"i",)") +
      R"("op":"delete","fields":[],"at":)" + kHlc + "}";
  const std::string twice = std::string(R"({"id":"o","id":"p","workspaceId":"w","entity":"e","entityId":"i",)") +
                            R"("op":"delete","fields":[],"at":)" + kHlc + "}";
  const std::string eight_written =
      std::string(R"({"id":"o","workspaceId":"w","entity":"e","entityId":"i","op":"delete","fields":[],"at":)") + kHlc +
      "}";
  const std::string nine_written = std::string(R"({"seq":5,"id":"o","workspaceId":"w","entity":"e","entityId":"i",)") +
                                   R"("op":"delete","fields":[],"at":)" + kHlc +
                                   R"(,"sealed":{"nonce":"n","ciphertext":"c"}})";
  const std::string twice_value = std::string(R"({"id":"p","workspaceId":"w","entity":"e","entityId":"i",)") +
                                  R"("op":"delete","fields":[],"at":)" + kHlc + "}";
  // In array form the trailing sealed may be left out, so eight elements are enough. The length in
  // a failure is the index of the first required element not found: seven elements lack at, index
  // 7, while "[]" reports 1 because seq at index 0 may be absent and id comes next. A repeated key
  // is refused from text, at column 14 where the second "id" ends, but a value parsed beforehand
  // has already kept the last one, so there id is "p".
  const Case cases[] = {
      {eight, eight_written},
      {nine, nine_written},
      {seven, "ERR invalid length 7, expected struct SyncOp with 9 elements at line 1 column 31",
       "ERR invalid length 7, expected struct SyncOp with 9 elements"},
      {"[]", "ERR invalid length 1, expected struct SyncOp with 9 elements at line 1 column 2",
       "ERR invalid length 1, expected struct SyncOp with 9 elements"},
      {extra, eight_written},
      {twice, "ERR duplicate field `id` at line 1 column 14", twice_value},
      {R"({"id":"o"})", "ERR missing field `workspaceId` at line 1 column 10", "ERR missing field `workspaceId`"},
      {"7", "ERR invalid type: integer `7`, expected struct SyncOp at line 1 column 1",
       "ERR invalid type: integer `7`, expected struct SyncOp"},
  };
  check_reads<SyncOp>(cases);

  // A pull answer is a bare array of ops.
  auto page = json::from_text<std::vector<SyncOp>>("[" + nine_written + "," + eight_written + "]");
  ASSERT_TRUE(page);
  ASSERT_EQ(page->size(), 2u);
  EXPECT_EQ(page->at(0).seq, 5);
  EXPECT_EQ(page->at(0).entity, "e");
  EXPECT_FALSE(page->at(1).seq);
}

TEST(SyncJson, CompanionRecords) {
  // The readers are held as function pointers so that a single table can mix record types; each
  // row names the same type for both routes.
  struct Row {
    std::string (*text)(std::string_view);
    std::string (*value)(std::string_view);
    const char* input;
    const char* expected;
  };
  // A field's value may be null but must be present: the first row keeps the null, the second
  // fails for want of the key. Nested records accept the array form as well, down to the stamp
  // inside a field inside Contents. Unlike in SyncOp, sealed is required in WrappedKey, so null is
  // refused there.
  const Row rows[] = {
      {via_text<FieldOp>, via_value<FieldOp>, R"({"field":"x","value":null,"at":[1,2,"d"]})",
       R"({"field":"x","value":null,"at":{"wall":1,"counter":2,"device":"d"}})"},
      {via_text<FieldOp>, via_value<FieldOp>, R"({"field":"x","at":[1,2,"d"]})", "ERR missing field `value`"},
      {via_text<FieldOp>, via_value<FieldOp>, R"(["x",true])",
       "ERR invalid length 2, expected struct FieldOp with 3 elements"},
      {via_text<FieldOp>, via_value<FieldOp>, R"({"field":1})", "ERR invalid type: integer `1`, expected a string"},
      {via_text<Hlc>, via_value<Hlc>, "[1,2]", "ERR invalid length 2, expected struct Hlc with 3 elements"},
      {via_text<Hlc>, via_value<Hlc>, R"({"wall":1,"counter":2,"device":null})",
       "ERR invalid type: null, expected a string"},
      {via_text<Sealed>, via_value<Sealed>, R"(["n"])", "ERR invalid length 1, expected struct Sealed with 2 elements"},
      {via_text<Contents>, via_value<Contents>, R"(["issues","i"])",
       "ERR invalid length 2, expected struct Contents with 3 elements"},
      {via_text<Contents>, via_value<Contents>, R"(["issues","i",[["f",[1],[1,0,"d"]]]])",
       R"({"entity":"issues","entityId":"i","fields":[{"field":"f","value":[1],"at":{"wall":1,"counter":0,"device":"d"}}]})"},
      {via_text<WrappedKey>, via_value<WrappedKey>, R"({"recipient":"r","sender":"s","sealed":["n","c"]})",
       R"({"recipient":"r","sender":"s","sealed":{"nonce":"n","ciphertext":"c"}})"},
      {via_text<WrappedKey>, via_value<WrappedKey>, R"({"recipient":"r","sender":"s","sealed":null})",
       "ERR invalid type: null, expected struct Sealed"},
      {via_text<WrappedKey>, via_value<WrappedKey>, R"([])",
       "ERR invalid length 0, expected struct WrappedKey with 3 elements"},
  };
  for (const auto& r : rows) {
    // Failures from text carry a position; compare the message alone.
    std::string from_text = r.text(r.input);
    // When no position is found, the search gives npos and the whole message is kept, so such a
    // failure still compares correctly.
    if (from_text.starts_with("ERR ")) from_text = from_text.substr(0, from_text.find(" at line "));
    EXPECT_EQ(from_text, r.expected) << r.input;
    EXPECT_EQ(r.value(r.input), r.expected) << r.input;
  }
}

TEST(SyncJson, PayloadsRoundTripFromTextAndBytes) {
  const Hlc at{-1, 7, "dev"};
  // One ordinary value and one null: the null has to survive the round trip as a value, not vanish
  // like an absent field.
  const std::vector<FieldOp> ops{{"title", json::Value("T"), at}, {"parentId", json::Value(nullptr), at}};
  const std::string payload = json::to_text(ops);
  EXPECT_EQ(payload, R"([{"field":"title","value":"T","at":{"wall":-1,"counter":7,"device":"dev"}},)"
                     R"({"field":"parentId","value":null,"at":{"wall":-1,"counter":7,"device":"dev"}}])");
  EXPECT_EQ(json::from_text<std::vector<FieldOp>>(payload), ops);
  EXPECT_EQ(json::to_text(ops[0]), R"({"field":"title","value":"T","at":{"wall":-1,"counter":7,"device":"dev"}})");

  const Contents contents{"issues", "i1", ops};
  const std::string plain = json::to_text(contents);
  // The vector gets its full size first, because memcpy fills existing elements and does not grow
  // it. Reading through text_of then has to give back an equal record.
  std::vector<std::uint8_t> bytes(plain.size());
  std::memcpy(bytes.data(), plain.data(), plain.size());
  EXPECT_EQ(json::from_text<Contents>(json::text_of(bytes)), contents);

  const WrappedKey key{"cmVjaXBpZW50", "c2VuZGVy", {"bm9uY2U=", "Y2lwaGVy"}};
  EXPECT_EQ(json::from_text<WrappedKey>(json::to_text(key)), key);

  // A sealed operation with no clear fields. Every member is set by position, so a new member in
  // SyncOp shifts the ones after it here.
  const SyncOp op{3, "o", "w", "sealed", "sealed", OpKind::Update, {}, at, Sealed{"n", "c"}};
  const std::string text = json::to_text(op);
  std::vector<std::uint8_t> op_bytes(text.begin(), text.end());
  EXPECT_EQ(json::from_text<SyncOp>(json::text_of(op_bytes)), op);
}

TEST(Hlc, OrdersByWallThenCounterThenDeviceBytes) {
  struct Case {
    Hlc a;
    Hlc b;
  };
  // Each a comes strictly before its b.
  const Case cases[] = {
      {{-5, 9, "z"}, {3, 0, "a"}}, {{3, 1, "z"}, {3, 2, "a"}},        {{3, 2, "ab"}, {3, 2, "abc"}},
      {{3, 2, "B"}, {3, 2, "a"}},  {{3, 2, "z"}, {3, 2, "\xC3\xA9"}},  // bytes compare unsigned
  };
  // The first part that differs decides. Wall is signed, so -5 comes before 3 although its counter
  // and device are larger. Device text compares byte by byte: a prefix such as "ab" precedes
  // "abc", and "B" (0x42) precedes "a" (0x61). In the last row 0xC3 must rank above "z" (0x7A); as
  // a signed char it would be negative and sort first. Both directions are checked, so an order
  // that calls a pair equal fails too.
  for (const auto& c : cases) {
    EXPECT_LT(c.a, c.b) << c.a.device << " / " << c.b.device;
    EXPECT_GT(c.b, c.a);
  }
  EXPECT_EQ((Hlc{3, 2, "d"}), (Hlc{3, 2, "d"}));
}

}  // namespace
}  // namespace wenlo
