/*
 * Checks how the records exchanged with the sync service are read, and how the answers built from
 * them are written. Each reading case runs twice, from JSON text and from a value parsed
 * beforehand; the failures differ mainly in that only text has a line and column. Records that
 * hold secrets go through shown and via, the others through the typed check_reads. The remaining
 * tests cover redaction, workspace entries and the server address.
 */
#include <gtest/gtest.h>

#include <type_traits>
#include <vector>

#include "core/json/text.hpp"
#include "core/json/value_tree.hpp"
#include "core/messages/service.hpp"
#include "read_cases.hpp"

namespace wenlo {
namespace {

using testing::check_reads;
using testing::ReadCase;

// Records with secrets have no writer; tests show them field by field.
std::string shown(const SessionResponse& s) {
  // Secrets are joined through reveal, since they cannot be streamed or written as JSON. The user
  // goes through its writer, which shows that avatarUrl is not kept.
  return s.access_token.reveal() + "|" + s.refresh_token.reveal() + "|" + s.session_id + "|" +
         json::to_text(s.user);
}

std::string shown(const SignInArgs& a) {
  return a.server + "|" + a.email + "|" + a.password.reveal() + "|" + (a.register_account ? "register" : "sign in");
}

// Gives success and failure one text form, so a single table can hold both. Read is a callable
// that returns either the record or an error.
template <class Read>
std::string via(Read read, std::string_view input) {
  auto r = read(input);
  return r ? shown(*r) : "ERR " + r.error().text();
}

// The read functions accept both text and a parsed value, so their bare name cannot be passed to a
// template; the generic lambda picks the right one at the call.
std::string session_text(std::string_view t) { return via([](auto s) { return read_session_response(s); }, t); }
// The parse result is used unchecked, so each row given to this reader must be well-formed JSON,
// even where the record itself is wrong.
std::string session_value(std::string_view t) {
  return via([](auto s) { return read_session_response(*json::parse(s)); }, t);
}
std::string sign_in_text(std::string_view t) { return via([](auto s) { return read_sign_in_args(s); }, t); }
std::string sign_in_value(std::string_view t) {
  return via([](auto s) { return read_sign_in_args(*json::parse(s)); }, t);
}

// A missing sessionId reads as empty, but null is refused. That default explains the odd count for
// ["a","r"]: the third element is filled in, the fourth has no default, and so the failure reports
// length 3 although two were given. Columns point at the last character read, such as the end of
// null at 54 or the inner closing brace at 67.
TEST(ServiceRecords, SessionResponseReading) {
  const ReadCase cases[] = {
      {R"({"accessToken":"a","refreshToken":"r","sessionId":"s","user":{"id":"u","email":"e","displayName":"D","avatarUrl":"x"}})",
       R"(a|r|s|{"id":"u","email":"e","displayName":"D"})"},
      {R"({"accessToken":"a","refreshToken":"r","user":["u","e","D"]})", R"(a|r||{"id":"u","email":"e","displayName":"D"})"},
      {R"({"accessToken":"a","refreshToken":"r","sessionId":null,"user":["u","e","D"]})",
       "ERR invalid type: null, expected a string at line 1 column 54", "ERR invalid type: null, expected a string"},
      {R"({"accessToken":"a","refreshToken":"r","user":{"id":"u","email":"e"}})",
       "ERR missing field `displayName` at line 1 column 67", "ERR missing field `displayName`"},
      {R"(["a","r"])", "ERR invalid length 3, expected struct SessionResponse with 4 elements at line 1 column 9",
       "ERR invalid length 3, expected struct SessionResponse with 4 elements"},
      // A token given where a record belongs is not shown back.
      {R"({"accessToken":"a","refreshToken":"r","user":"tok-123"})",
       "ERR invalid type: string \"<redacted>\", expected struct Account at line 1 column 54",
       "ERR invalid type: string \"<redacted>\", expected struct Account"},
  };
  check_reads(cases, session_text, session_value);
}

// A missing register means signing in. A fifth element fails differently in the two readings: text
// stops at the unexpected character in column 21, while a parsed array already knows that its
// length is 5.
TEST(ServiceRecords, SignInArgsReadingNeverShowsStrings) {
  const ReadCase cases[] = {
      {R"(["https://s","e@x","pw"])", "https://s|e@x|pw|sign in"},
      {R"({"server":"s","email":"e","password":"pw","register":true})", "s|e|pw|register"},
      {R"({"server":"s","email":"e","password":"pw","register":null})",
       "ERR invalid type: null, expected a boolean at line 1 column 57", "ERR invalid type: null, expected a boolean"},
      {R"(["s","e","pw",false,1])", "ERR trailing characters at line 1 column 21",
       "ERR invalid length 5, expected fewer elements in array"},
      {R"(["s","e"])", "ERR invalid length 2, expected struct SignInArgs with 4 elements at line 1 column 9",
       "ERR invalid length 2, expected struct SignInArgs with 4 elements"},
      {R"({"server":"s","email":"e"})", "ERR missing field `password` at line 1 column 26",
       "ERR missing field `password`"},
      // A password that slipped into the wrong place, quotes and backslashes included.
      {R"(["s","e","x","hun\"ter\\2"])",
       "ERR invalid type: string \"<redacted>\", expected a boolean at line 1 column 26",
       "ERR invalid type: string \"<redacted>\", expected a boolean"},
      {R"("hunter2")", "ERR invalid type: string \"<redacted>\", expected struct SignInArgs at line 1 column 9",
       "ERR invalid type: string \"<redacted>\", expected struct SignInArgs"},
  };
  check_reads(cases, sign_in_text, sign_in_value);
}

// Only the text between the double quotes is replaced, so field names in backquotes stay. An
// escaped quote must not end the string, and after an escaped backslash the next quote must, or
// part of the string would be left behind or the rest of the message lost.
TEST(ServiceRecords, RedactionKeepsTheRestOfTheMessage) {
  struct Row {
    const char* message;
    const char* redacted;
  };
  const Row rows[] = {
      {"invalid type: string \"a\\\"b\", expected a boolean", "invalid type: string \"<redacted>\", expected a boolean"},
      {"invalid type: string \"\", expected x", "invalid type: string \"<redacted>\", expected x"},
      {"missing field `password`", "missing field `password`"},
      {"invalid type: string \"a\\\\\"", "invalid type: string \"<redacted>\""},
  };
  for (const auto& row : rows) EXPECT_EQ(redact_string_contents(row.message), row.redacted) << row.message;
}

// True when writing a T to an ostream compiles.
template <class T>
concept Streamable = requires(std::ostream& os, const T& v) { os << v; };

TEST(ServiceRecords, SecretsHaveNoPrintedForm) {
  // Checked while compiling, so a printable Secret breaks the build. The std::string line proves
  // that the concept can be true at all; without it a faulty concept would pass unnoticed.
  static_assert(!Streamable<Secret>);
  static_assert(Streamable<std::string>);
}

TEST(ServiceRecords, ServiceAnswersReadWhole) {
  const ReadCase errors[] = {
      {R"({"code":"unauthorized","message":"Sign in again."})", R"({"code":"unauthorized","message":"Sign in again."})"},
      {R"({"message":"m"})", "ERR missing field `code` at line 1 column 15", "ERR missing field `code`"},
      {R"(["c"])", "ERR invalid length 1, expected struct ServerError with 2 elements at line 1 column 5",
       "ERR invalid length 1, expected struct ServerError with 2 elements"},
  };
  check_reads<ServerError>(errors);

  // One bad entry fails the whole list; no partial list is returned. Column 105 is the closing
  // brace of the second entry, where its missing role is noticed.
  const ReadCase members[] = {
      {R"([{"userId":"u","email":"e","displayName":"D","role":"admin"}])",
       R"([{"userId":"u","email":"e","displayName":"D","role":"admin"}])"},
      {R"([{"userId":"u","email":"e","displayName":"D","role":"admin"},{"userId":"v","email":"f","displayName":"E"}])",
       "ERR missing field `role` at line 1 column 105", "ERR missing field `role`"},
      {R"(5)", "ERR invalid type: integer `5`, expected a sequence at line 1 column 1",
       "ERR invalid type: integer `5`, expected a sequence"},
  };
  check_reads<std::vector<Member>>(members);
}

TEST(ServiceRecords, AnswersToTheFrontEnd) {
  SyncStatus unlinked;
  EXPECT_EQ(json::to_text(unlinked),
            R"({"signedIn":false,"encrypted":false,"email":null,"server":null,"workspace":null,"pending":0,"health":null})");
  // The health state is independent of signedIn: a device can still be linked while the last sync
  // reports signed-out.
  SyncStatus linked{true, true, "me@x", "https://s", "w1", 12, SyncHealth{SyncState::SignedOut, "Sign in again."}};
  EXPECT_EQ(json::to_text(linked),
            R"({"signedIn":true,"encrypted":true,"email":"me@x","server":"https://s","workspace":"w1","pending":12,)"
            R"("health":{"state":"signed-out","message":"Sign in again."}})");
  EXPECT_EQ(json::to_text(SyncResult{3, 2, 1, std::nullopt}), R"({"pushed":3,"pulled":2,"changed":1,"pushError":null})");
  EXPECT_EQ(json::to_text(Invite{"a@x", "member", invite_link("https://s", "t0k"), "t0k"}),
            R"({"email":"a@x","role":"member","link":"https://s/invite/t0k","token":"t0k"})");
  EXPECT_EQ(json::to_text(WorkspaceChoice{"w", "Home", "owner", true, false}),
            R"({"id":"w","name":"Home","role":"owner","onThisDevice":true,"active":false})");
  // Both writers give the same text.
  EXPECT_EQ(json::write(json::to_value(linked)), json::to_text(linked));
}

// Only a string id is required. A name or role that is missing, null or of another type falls back
// to "Workspace" and "member", and unknown members are ignored. Both flags come out false, as the
// entry says nothing about this device.
TEST(ServiceRecords, WorkspaceChoiceFromServiceEntry) {
  struct Row {
    const char* entry;
    const char* choice;  // nullptr: left out
  };
  const Row rows[] = {
      {R"({"id":"w","name":"Home","role":"owner","extra":1})",
       R"({"id":"w","name":"Home","role":"owner","onThisDevice":false,"active":false})"},
      {R"({"id":"w"})", R"({"id":"w","name":"Workspace","role":"member","onThisDevice":false,"active":false})"},
      {R"({"id":"w","name":null,"role":7})",
       R"({"id":"w","name":"Workspace","role":"member","onThisDevice":false,"active":false})"},
      {R"({"id":5,"name":"x"})"},
      {R"({"name":"x"})"},
      {R"(["w"])"},
  };
  for (const auto& row : rows) {
    auto choice = workspace_choice_from_entry(*json::parse(row.entry));
    if (!row.choice) {
      EXPECT_FALSE(choice) << row.entry;
      continue;
    }
    // Ends the test on an empty choice, which must not be dereferenced below.
    ASSERT_TRUE(choice) << row.entry;
    EXPECT_EQ(json::to_text(*choice), row.choice);
  }
}

// Outer white space goes first, the no-break space included, and then every trailing slash; the
// other order would miss slashes that are followed by spaces. An inner path is kept. A lone slash
// leaves nothing and is refused just like empty input.
TEST(ServiceRecords, ServerAddressForSignIn) {
  struct Row {
    const char* given;
    const char* server;  // nullptr: refused
  };
  const Row rows[] = {
      {"  https://sync.example.com//  ", "https://sync.example.com"},
      {"https://s/path/", "https://s/path"},
      {"\u00a0https://s\t", "https://s"},
      {" / "},
      {""},
  };
  for (const auto& row : rows) {
    auto r = normalize_server(row.given);
    if (row.server) {
      ASSERT_TRUE(r) << row.given;
      EXPECT_EQ(*r, row.server);
    } else {
      ASSERT_FALSE(r) << row.given;
      EXPECT_EQ(r.error().kind(), ErrorKind::Invalid);
      EXPECT_EQ(r.error().display(), "Where should Wenlo connect to?");
    }
  }
}

}  // namespace
}  // namespace wenlo
