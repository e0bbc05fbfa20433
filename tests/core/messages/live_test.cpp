/*
 * Checks how live messages are read into events and how the list of people present is written. The
 * table of events is run twice, once through read_event on the text and once through a parsed
 * value tree, because the two ways may report a failure differently. Changing the reader therefore
 * means looking at both expectations.
 */
#include <gtest/gtest.h>

#include <vector>

#include "core/json/text.hpp"
#include "core/messages/live.hpp"
#include "read_cases.hpp"

namespace wenlo {
namespace {

// Folds success and failure into one string, the event written back or "ERR " and the error text,
// so that one table can hold both.
std::string via_read_event(std::string_view text) {
  auto e = read_event(text);
  return e ? json::to_text(*e) : "ERR " + e.error().text();
}

TEST(LiveMessages, EventReading) {
  // The type may stand anywhere in an object but comes first in an array, where it is not counted:
  // ["changes"] has length 0. Failures about the type carry a position, those about the fields
  // after it do not. A repeated count is refused when read from text, yet the value tree has
  // already kept the last one, 2. "PARSE" marks input that fails before there is a tree to read.
  const testing::ReadCase cases[] = {
      {R"({"type":"changes","count":3})", R"({"type":"changes","count":3})"},
      {R"({"workspaceId":"w","count":3,"type":"changes"})", R"({"type":"changes","count":3})"},
      {" [\"changes\",18446744073709551615]\r\n\t ", R"({"type":"changes","count":18446744073709551615})"},
      {R"({"type":"presence","members":[]})", R"({"type":"presence","members":[]})"},
      {R"({"type":"presence","members":[{"userId":"u","displayName":"Ann","device":"d","x":1},["v","Bo","e"]]})",
       R"({"type":"presence","members":[{"userId":"u","displayName":"Ann","device":"d"},{"userId":"v","displayName":"Bo","device":"e"}]})"},
      {R"({"type":"Changes","count":3})", "ERR unknown variant `Changes`, expected `changes` or `presence` at line 1 column 17",
       "ERR unknown variant `Changes`, expected `changes` or `presence`"},
      {R"({"count":3})", "ERR missing field `type` at line 1 column 11", "ERR missing field `type`"},
      {R"({"type":"changes","count":-1})", "ERR invalid value: integer `-1`, expected u64"},
      {R"({"type":"changes","count":2.5})", "ERR invalid type: floating point `2.5`, expected u64"},
      {R"({"type":"changes"})", "ERR missing field `count`"},
      {R"({"type":"changes","count":1,"count":2})", "ERR duplicate field `count`", R"({"type":"changes","count":2})"},
      {R"({"type":"presence","members":[{"userId":"u","displayName":"Ann"}]})", "ERR missing field `device`"},
      {R"({"type":"presence","members":[["u","Ann"]]})",
       "ERR invalid length 2, expected struct Presence with 3 elements"},
      {R"({"type":"presence","members":[["u","Ann","d","x"]]})",
       "ERR invalid length 4, expected 3 elements in sequence"},
      {R"(["changes"])", "ERR invalid length 0, expected struct variant Event::Changes with 1 element"},
      {R"(["presence",[],[]])", "ERR invalid length 2, expected 1 element in sequence"},
      {R"("changes")", "ERR invalid type: string \"changes\", expected internally tagged enum Event at line 1 column 9",
       "ERR invalid type: string \"changes\", expected internally tagged enum Event"},
      {R"({"type":"changes","count":3} x)", "ERR trailing characters at line 1 column 30", "PARSE trailing characters at line 1 column 30"},
  };
  testing::check_reads(cases, via_read_event, sample::via_value<Event>);
}

TEST(LiveMessages, PresenceIsWrittenForTheFrontEnd) {
  EXPECT_EQ(json::to_text(std::vector<Presence>{}), "[]");
  std::vector<Presence> here{{"u", "Ann \"A\"", "laptop"}, {"v", "Bo", "desk"}};
  // Fields follow the order of the initialisers above, and the quotes in the first name have to
  // come out escaped.
  EXPECT_EQ(json::to_text(here),
            R"([{"userId":"u","displayName":"Ann \"A\"","device":"laptop"},{"userId":"v","displayName":"Bo","device":"desk"}])");
}

}  // namespace
}  // namespace wenlo
