/*
 * Pins down the exact text that JSON writing produces and the exact failures that reading reports.
 * Tables of inputs go through to_text, parse or write in a loop, and whole strings are compared,
 * so a changed word or column in an error fails here. One test drives TextReader by hand instead,
 * where begin_list, list_next, a read and end_list have to follow in that order. The last test
 * ties the number writer to the reader.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/json/number_format.hpp"
#include "core/json/text.hpp"
#include "core/json/text_reader.hpp"
#include "core/json/value_tree.hpp"

namespace wenlo::json {
namespace {

TEST(TextWriter, EscapesOnlyWhatItMust) {
  struct Case {
    // A std::string, because one input holds a zero byte: built without its length of 3, "a\0b"
    // would end after the a.
    std::string input;
    const char* written;
  };
  const Case cases[] = {
      {"line\nbreak", R"("line\nbreak")"},
      {"say \"hi\" \\ bye", R"("say \"hi\" \\ bye")"},
      {"é/ü\x7f", "\"é/ü\x7f\""},
      {std::string("\x01\x08\x09\x0c\x0d\x1f", 6), R"("\u0001\b\t\f\r\u001f")"},
      {std::string("a\0b", 3), R"("a\u0000b")"},
      {"bad \xff byte", "\"bad \xef\xbf\xbd byte\""},
      {"cut \xe2\x82", "\"cut \xef\xbf\xbd\""},
  };
  for (const auto& c : cases) EXPECT_EQ(to_text(c.input), c.written);
}

TEST(TextWriter, NumbersInShortestForm) {
  struct Case {
    double value;
    const char* written;
  };
  // Whole doubles keep ".0", which sets them apart from the integers below. Plain digits still
  // serve for 1e15 and 1e-5, while 1e16 and 1.5e-7 take an exponent. JSON has no infinity or NaN,
  // so both become null.
  const Case cases[] = {
      {1.0, "1.0"},        {0.1, "0.1"},         {-2.5, "-2.5"},       {1e21, "1e21"},   {1e16, "1e16"},
      {1e15, "1000000000000000.0"}, {1e-5, "0.00001"}, {1.5e-7, "1.5e-7"}, {0.0, "0.0"}, {123.456, "123.456"},
      {std::numeric_limits<double>::infinity(), "null"}, {std::nan(""), "null"},
  };
  for (const auto& c : cases) EXPECT_EQ(to_text(c.value), c.written) << c.value;
  EXPECT_EQ(to_text(std::int64_t{-7}), "-7");
  EXPECT_EQ(to_text(std::uint64_t{18446744073709551615u}), "18446744073709551615");
}

TEST(TextReader, SyntaxFailures) {
  struct Case {
    const char* input;
    const char* error;
  };
  // Columns count from 1 and name the last byte consumed: in "[1 2]" that is the 2, at column 4.
  // At the end of input the column is the length of the line so far, and a raw line break moves to
  // the next line at column 0.
  const Case cases[] = {
      {"", "EOF while parsing a value at line 1 column 0"},
      {"[1,2", "EOF while parsing a list at line 1 column 4"},
      {"{\"a\":1", "EOF while parsing an object at line 1 column 6"},
      {"\"abc", "EOF while parsing a string at line 1 column 4"},
      {"x", "expected value at line 1 column 1"},
      {"[1 2]", "expected `,` or `]` at line 1 column 4"},
      {"{\"a\":1 \"b\":2}", "expected `,` or `}` at line 1 column 8"},
      {"{\"a\" 1}", "expected `:` at line 1 column 6"},
      {"{1:2}", "key must be a string at line 1 column 2"},
      {"[1,]", "trailing comma at line 1 column 4"},
      {"{\"a\":1,}", "trailing comma at line 1 column 8"},
      {"1 2", "trailing characters at line 1 column 3"},
      {"nul", "EOF while parsing a value at line 1 column 3"},
      {"nulx", "expected ident at line 1 column 4"},
      {"01", "invalid number at line 1 column 2"},
      {"1.", "EOF while parsing a value at line 1 column 2"},
      {"1e400", "number out of range at line 1 column 5"},
      {"\"\\q\"", "invalid escape at line 1 column 3"},
      {"\"\\udc00\"", "lone leading surrogate in hex escape at line 1 column 7"},
      {"\"a\nb\"", "control character (\\u0000-\\u001F) found while parsing a string at line 2 column 0"},
      {"\n\n  ]", "expected value at line 3 column 3"},
  };
  for (const auto& c : cases) {
    auto v = parse(c.input);
    ASSERT_FALSE(v.has_value()) << c.input;
    EXPECT_EQ(v.error().text(), c.error) << c.input;
  }
}

TEST(TextReader, NestingLimit) {
  // The brackets are balanced in both texts, so depth alone decides: 127 levels are read and 128
  // refused.
  std::string ok(127, '[');
  ok += std::string(127, ']');
  EXPECT_TRUE(parse(ok).has_value());
  std::string deep(128, '[');
  deep += std::string(128, ']');
  auto v = parse(deep);
  ASSERT_FALSE(v.has_value());
  EXPECT_EQ(v.error().message, "recursion limit exceeded");
}

TEST(TextReader, ValuesRoundTrip) {
  struct Case {
    const char* input;
    const char* written;
  };
  // Keys keep their order, and a repeated key keeps its first place but takes the last value. -0
  // turns into a double because integers have no negative zero, and 2^64, one past the unsigned
  // range, does too, while -2^63 still fits an integer.
  const Case cases[] = {
      {R"( { "b" : [1, -2, 3.5, true, null, "x\u00e9\ud83d\ude00"], "a": {} } )",
       "{\"b\":[1,-2,3.5,true,null,\"x\xc3\xa9\xf0\x9f\x98\x80\"],\"a\":{}}"},
      {R"({"k":1,"j":2,"k":3})", R"({"k":3,"j":2})"},
      {"-0", "-0.0"},
      {"18446744073709551616", "1.8446744073709552e19"},
      {"-9223372036854775808", "-9223372036854775808"},
      {"1E2", "100.0"},
  };
  for (const auto& c : cases) {
    auto v = parse(c.input);
    ASSERT_TRUE(v.has_value()) << c.input << ": " << v.error().text();
    EXPECT_EQ(write(*v), c.written);
  }
}

// A value recognised by its text is consumed whole, blanks before it
// included, and a near miss consumes nothing: the reading goes on as if the
// value had been read.
TEST(TextReader, TakesAKnownTextOnlyWhenItComesWhole) {
  struct Case {
    const char* input;
    const char* known;
    bool taken;
  };
  const Case cases[] = {
      {R"([{"w":1}, 2])", R"({"w":1})", true},
      {"[ \n {\"w\":1},2]", R"({"w":1})", true},
      {R"([{"w":12},2])", R"({"w":1})", false},
      {R"([{"w":1 },2])", R"({"w":1})", false},
      {R"([{"w":1},2])", "", false},
  };
  for (const Case& c : cases) {
    TextReader r(c.input);
    TextReader::ListState st;
    ASSERT_TRUE(r.begin_list(st, "a sequence"));
    ASSERT_EQ(r.list_next(st), 1);
    const std::size_t from = r.position();
    EXPECT_EQ(r.take_text(c.known), c.taken) << c.input;
    Value first;
    // After a near miss the first element is still unread, so an ordinary read from the same place
    // has to succeed; a partly consumed prefix would make it fail.
    if (!c.taken) ASSERT_TRUE(r.read_value(first)) << c.input;
    EXPECT_FALSE(r.read_since(from).empty());
    std::int64_t second = 0;
    ASSERT_EQ(r.list_next(st), 1) << c.input;
    ASSERT_TRUE(r.read_i64(second)) << c.input;
    EXPECT_EQ(second, 2);
    EXPECT_EQ(r.list_next(st), 0);
    EXPECT_TRUE(r.end_list(st, true) && r.finish()) << c.input;
  }
}

TEST(NumberFormat, MatchesReadBack) {
  // Exact equality is meant: the extremes, 5e-324 and the largest finite double, must come back
  // without losing a bit.
  for (double d : {0.1, 1.0 / 3.0, 2e-308, 1.7976931348623157e308, 5e-324, 123456789012345680.0}) {
    auto v = parse(shortest_double(d));
    ASSERT_TRUE(v.has_value());
    EXPECT_EQ(v->get<double>(), d);
  }
}

}  // namespace
}  // namespace wenlo::json
