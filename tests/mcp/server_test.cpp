// The line protocol: what comes out for each line that goes in.
#include <gtest/gtest.h>

#include "mcp_fixture.hpp"

namespace wenlo::test {
namespace {

// Sends raw input through the server's line loop and compares the whole output byte for byte. Most
// of the protocol is covered by a table of LineCase rows, which one parameterised test runs on a
// new session and database per row. The separate tests at the end cover tool calls that need the
// world's records, and text escaping. This constant and pong() hold the two most frequent replies,
// and both end in a line feed, so the expected output for several lines is made by joining them.
constexpr const char* kUnreadable =
    R"({"jsonrpc":"2.0","id":null,"error":{"code":-32700,"message":"That message was not valid JSON."}})"
    "\n";

// `id` is pasted in as JSON, not as text, so a string id has to bring its own quotes and escapes:
// pong("1") answers the number 1.
std::string pong(const std::string& id) { return R"({"jsonrpc":"2.0","id":)" + id + R"(,"result":{}})" "\n"; }

// `name` becomes part of the test's name, so it must be unique and made of letters, digits and
// underscores. `output` is everything written for the input, and is empty when no reply is due.
struct LineCase {
  const char* name;
  std::string input;
  std::string output;
};

// The rows run without world(), so their database has none of its workspaces, teams or tasks.
class McpLines : public McpFixture, public ::testing::WithParamInterface<LineCase> {};

// The whole input goes through one serve() call, so a row can also show what happens after a bad
// line: not_json expects the error and then the answer to the ping behind it.
TEST_P(McpLines, AnswersExactly) { EXPECT_EQ(exchange(GetParam().input), GetParam().output); }

// Has no line feed, so rows can put text around it, join two on one line or end the input without
// one. It also leaves out `jsonrpc`, which the server is expected to accept.
const std::string kPing = R"({"id":1,"method":"ping"})";

// A message must fit on one line: the pretty-printed object is four lines and earns four errors.
// Arrays are read by position as id, method and optional params, so two or three elements work,
// while one or four do not, and a batch of two pings fails because its elements are objects. A
// missing or null id means no reply, even for an unknown method. Other ids come back unchanged, up
// to 18446744073709551615, the largest unsigned 64-bit value. Invalid UTF-8 ends the session, so
// the ping after it stays unanswered.
INSTANTIATE_TEST_SUITE_P(
    Protocol, McpLines,
    ::testing::Values(
        LineCase{"blank_line", "\n" + kPing + "\n", pong("1")},
        LineCase{"spaces_and_tabs", " \t  \n" + kPing + "\n", pong("1")},
        LineCase{"unicode_white_space", "\u00a0\u2003\n", ""},
        LineCase{"not_json", "hello\n" + kPing + "\n", std::string(kUnreadable) + pong("1")},
        LineCase{"id_without_method", "{\"id\":4}\n", kUnreadable},
        LineCase{"method_not_a_string", "{\"id\":4,\"method\":5}\n", kUnreadable},
        LineCase{"method_given_twice", R"({"id":1,"method":"ping","method":"ping"})" "\n", kUnreadable},
        LineCase{"id_given_twice", R"({"id":1,"id":2,"method":"ping"})" "\n", kUnreadable},
        LineCase{"two_objects_on_a_line", kPing + kPing + "\n", kUnreadable},
        LineCase{"trailing_text", kPing + " x\n", kUnreadable},
        LineCase{"white_space_around", "  " + kPing + "\t \n", pong("1")},
        LineCase{"pretty_printed", "{\n  \"id\": 1,\n  \"method\": \"ping\"\n}\n",
                 std::string(kUnreadable) + kUnreadable + kUnreadable + kUnreadable},
        LineCase{"batch", "[" + kPing + "]\n", kUnreadable},
        LineCase{"batch_of_two", "[" + kPing + "," + kPing + "]\n", kUnreadable},
        LineCase{"positional", "[9,\"ping\"]\n", pong("9")},
        LineCase{"positional_with_params", "[9,\"ping\",{\"x\":1}]\n", pong("9")},
        LineCase{"positional_notification", "[null,\"ping\"]\n", ""},
        LineCase{"positional_too_long", "[9,\"ping\",{},1]\n", kUnreadable},
        LineCase{"positional_empty", "[]\n", kUnreadable},
        LineCase{"positional_id_only", "[9]\n", kUnreadable},
        LineCase{"scalar", "42\n", kUnreadable},
        LineCase{"notification", R"({"jsonrpc":"2.0","method":"notifications/initialized"})" "\n", ""},
        LineCase{"null_id_is_a_notification", R"({"id":null,"method":"ping"})" "\n", ""},
        LineCase{"unknown_notification", R"({"method":"nope"})" "\n", ""},
        LineCase{"string_id", R"({"id":"a\"b","method":"ping"})" "\n", pong(R"("a\"b")")},
        LineCase{"object_id", R"({"id":{"k":[1,2]},"method":"ping"})" "\n", pong(R"({"k":[1,2]})")},
        LineCase{"array_id", R"({"id":[],"method":"ping"})" "\n", pong("[]")},
        LineCase{"negative_id", R"({"id":-3,"method":"ping"})" "\n", pong("-3")},
        LineCase{"fraction_id", R"({"id":1.5,"method":"ping"})" "\n", pong("1.5")},
        LineCase{"boolean_id", R"({"id":false,"method":"ping"})" "\n", pong("false")},
        LineCase{"large_id", R"({"id":18446744073709551615,"method":"ping"})" "\n", pong("18446744073709551615")},
        LineCase{"any_jsonrpc", R"({"jsonrpc":"1.0","id":1,"method":"ping"})" "\n", pong("1")},
        LineCase{"crlf", kPing + "\r\n", pong("1")},
        LineCase{"last_line_without_line_feed", kPing, pong("1")},
        LineCase{"invalid_utf8_ends_the_session", "{\"id\":1,\"method\":\"\xff\"}\n" + kPing + "\n", ""},
        LineCase{"unknown_method", R"({"id":7,"method":"tools/destroy"})" "\n",
                 R"({"jsonrpc":"2.0","id":7,"error":{"code":-32601,"message":"No method called tools/destroy."}})"
                 "\n"},
        LineCase{"method_case_matters", R"({"id":7,"method":"Ping"})" "\n",
                 R"({"jsonrpc":"2.0","id":7,"error":{"code":-32601,"message":"No method called Ping."}})" "\n"},
        LineCase{"initialize", R"({"id":1,"method":"initialize","params":{"protocolVersion":"2099-01-01"}})" "\n",
                 R"({"jsonrpc":"2.0","id":1,"result":{"protocolVersion":"2024-11-05","capabilities":{"tools":{}},)"
                 R"("serverInfo":{"name":"wenlo","version":"0.1.2"}}})" "\n"},
        LineCase{"prompts", R"({"id":1,"method":"prompts/list"})" "\n",
                 R"({"jsonrpc":"2.0","id":1,"result":{"prompts":[]}})" "\n"},
        LineCase{"resources", R"({"id":1,"method":"resources/list"})" "\n",
                 R"({"jsonrpc":"2.0","id":1,"result":{"resources":[]}})" "\n"},
        LineCase{"tool_call_without_params", R"({"id":1,"method":"tools/call"})" "\n",
                 R"({"jsonrpc":"2.0","id":1,"result":{"content":[{"type":"text","text":"There is no tool called . )"
                 R"(Call tools/list to see what there is."}],"isError":true}})" "\n"},
        LineCase{"tool_name_not_a_string", R"({"id":1,"method":"tools/call","params":{"name":3}})" "\n",
                 R"({"jsonrpc":"2.0","id":1,"result":{"content":[{"type":"text","text":"There is no tool called . )"
                 R"(Call tools/list to see what there is."}],"isError":true}})" "\n"},
        LineCase{"tool_name_case_matters",
                 R"({"id":1,"method":"tools/call","params":{"name":"Get_Task","arguments":{}}})" "\n",
                 R"({"jsonrpc":"2.0","id":1,"result":{"content":[{"type":"text","text":"There is no tool called )"
                 R"(Get_Task. Call tools/list to see what there is."}],"isError":true}})" "\n"},
        LineCase{"tool_arguments_null",
                 R"({"id":1,"method":"tools/call","params":{"name":"get_task","arguments":null}})" "\n",
                 R"({"jsonrpc":"2.0","id":1,"result":{"content":[{"type":"text","text":"Which task?"}],)"
                 R"("isError":true}})" "\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// Without an id there is no reply to inspect, so the effect has to be looked up afterwards.
TEST_F(McpFixture, ANotificationStillRunsItsTool) {
  // The world is built on first use. It has to exist before the call, as it supplies the active
  // workspace and the team that the task is filed in.
  world();
  EXPECT_EQ(exchange(R"({"method":"tools/call","params":{"name":"create_task","arguments":{"title":"Quiet"}}})"
                     "\n"),
            "");
  // Asks through the same session but calls the tool directly, past the line protocol.
  EXPECT_NE(answer("list_work").find("Quiet"), std::string::npos);
}

// A refused call has `isError` after its content, as the table's tool rows show. Comparing the
// full reply here proves that a success leaves the member out instead of writing false.
TEST_F(McpFixture, ASuccessfulCallCarriesNoErrorFlag) {
  world();
  EXPECT_EQ(exchange(R"({"id":2,"method":"tools/call","params":{"name":"create_goal","arguments":{"name":"Reach"}}})"
                     "\n"),
            R"({"jsonrpc":"2.0","id":2,"result":{"content":[{"type":"text","text":"Started the goal Reach. )"
            R"(Link projects to it with add_to_goal."}]}})" "\n");
}

// Escapes in a reply depend on the character, not on how the client spelled it.
TEST_F(McpFixture, AnswersControlCharactersEscapedAndOtherTextAsUtf8) {
  // The id holds an escaped control character, a raw two-byte letter and an escaped dash. The
  // first stays escaped, the second passes through, and the dash comes back as its three UTF-8
  // bytes.
  EXPECT_EQ(exchange("{\"id\":\"\\u0001\xc3\xa9\\u2014\",\"method\":\"ping\"}\n"),
            pong("\"\\u0001\xc3\xa9\xe2\x80\x94\""));
}

}  // namespace
}  // namespace wenlo::test
