// The account commands through the command host against the double: every
// answer of the service mapped to its code and sentence, the stored
// session, and what never leaves the keyring.
#include <fstream>
#include <iterator>

#include "core/records/users.hpp"
#include "online/client/session_store.hpp"
#include "ops/ops_context.hpp"
#include "online/online_fixture.hpp"

namespace wenlo::online::test {
namespace {

using commands::Answer;

class AccountCommands : public OnlineFixture {};

TEST_F(AccountCommands, RegisterStoresTheSessionAndTheTokensOnlyInTheKeyring) {
  json::Value account = signed_in("ada@example.test");
  EXPECT_EQ(account["email"], "ada@example.test");
  EXPECT_EQ(setting("sync_server_url"), double_->base_url());
  EXPECT_EQ(setting("sync_account_email"), "ada@example.test");
  EXPECT_EQ(setting("local_user_id"), account["id"].get<std::string>());
  EXPECT_FALSE(setting("sync_session_id").value_or("").empty());
  auto access = credentials_->get("access-token");
  auto refresh = credentials_->get("refresh-token");
  ASSERT_TRUE(access && *access && refresh && *refresh);
  // Neither token is anywhere in the database files, the journal included.
  stop_host();
  for (const char* suffix : {"", "-wal", "-shm"}) {
    std::ifstream in(dir_.file("wenlo.db") + suffix, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(bytes.find(**access), std::string::npos) << suffix;
    EXPECT_EQ(bytes.find(**refresh), std::string::npos) << suffix;
  }
}

TEST_F(AccountCommands, SignInRefusalsAndAddresses) {
  signed_in("ada@example.test");
  struct Case {
    std::string server, email, password;
    bool register_account;
    std::string code, message;
  };
  const std::string base = double_->base_url();
  const Case cases[] = {
      {base, "ada@example.test", "wrong password", false, "invalid", "That e-mail address and password don't match."},
      {base, "ada@example.test", "correct horse", true, "invalid", "That e-mail address already has an account."},
      {" / ", "ada@example.test", "correct horse", false, "invalid", "Where should Wenlo connect to?"},
      {"http://example.test", "ada@example.test", "correct horse", false, "invalid", "Use an https:// address."},
      {"https://127.0.0.1:1", "ada@example.test", "correct horse", false, "offline",
       "Wenlo can't reach the server right now. Your work is saved here."},
  };
  for (const Case& c : cases) {
    Answer a = call("sign_in", sign_in_args(c.email, c.password, c.register_account, c.server));
    EXPECT_EQ(a.kind, Answer::Kind::Error) << c.server << " " << c.password;
    EXPECT_EQ(a.text, error_json(c.code, c.message)) << c.server << " " << c.password;
  }
  // Blanks and trailing slashes go; the address is stored as cleaned.
  Answer a = call("sign_in", sign_in_args("ada@example.test", "correct horse", false, "  " + base + "//  "));
  ASSERT_TRUE(a.ok()) << a.text;
  EXPECT_EQ(setting("sync_server_url"), base);
}

TEST_F(AccountCommands, SignInArgumentsNeverQuoteThePassword) {
  Answer a = call("sign_in", R"({"args":{"server":"https://x","email":"a","password":"hunter2secret","register":"no"}})");
  EXPECT_EQ(a.kind, Answer::Kind::ShellText);
  EXPECT_EQ(a.text.find("hunter2secret"), std::string::npos) << a.text;
  EXPECT_NE(a.text.find("`args`"), std::string::npos) << a.text;
}

// Every way the service can answer one request, and what the command answers.
TEST_F(AccountCommands, AnswersOfTheServiceMapToCodesAndSentences) {
  signed_in();
  struct Case {
    const char* what;
    json::Value control;  // the /_double/ control and its body; null for none
    const char* code;
    const char* message;
  };
  const std::string path = "/api/auth/sessions";
  auto fail = [&](unsigned status, std::string body) {
    return json::Value{{"name", "fail"}, {"body", {{"path", path}, {"status", status}, {"body", body}}}};
  };
  const Case cases[] = {
      {"401 unauthorized", fail(401, R"({"code":"unauthorized","message":"Token gone."})"), "signed-out",
       "Sign in to sync."},
      {"403 with a message", fail(403, R"({"code":"forbidden","message":"Not on this plan."})"), "invalid",
       "Not on this plan."},
      {"unauthorized under 404", fail(404, R"({"code":"unauthorized","message":"x"})"), "signed-out",
       "Sign in to sync."},
      {"401 without a ServerError", fail(401, "{}"), "internal", "Something went wrong."},
      {"400 without code", fail(400, R"({"message":"Half an error."})"), "internal", "Something went wrong."},
      {"502 HTML", fail(502, "<html><body>Bad gateway</body></html>"), "internal", "Something went wrong."},
      {"200 not JSON", fail(200, "<html></html>"), "internal", "Something went wrong."},
      {"204 empty", fail(204, ""), "internal", "Something went wrong."},
      {"body cut short", json::Value{{"name", "cut"}, {"body", {{"path", path}}}}, "offline",
       "Wenlo can't reach the server right now. Your work is saved here."},
  };
  for (const Case& c : cases) {
    control(c.control["name"], c.control["body"]);
    Answer a = call("account_sessions");
    EXPECT_EQ(a.text, error_json(c.code, c.message)) << c.what;
  }
  // And once the controls are spent, the same call works again.
  EXPECT_TRUE(call("account_sessions").ok());
}

TEST_F(AccountCommands, AStalledServiceFailsOfflineAfterTheLimit) {
  signed_in();
  start_host(std::chrono::milliseconds(300));
  control("stall", {{"path", "/api/auth/sessions"}});
  Answer a = call("account_sessions");
  EXPECT_EQ(a.text, error_json("offline", kOfflineText));
  // With the service answering again, so does the call, given the usual
  // limit. (On a busy machine the short one can end before the request even
  // reached the double, leaving its stall armed: it is cleared here.)
  control("stall", {{"path", "/api/auth/sessions"}, {"count", 0}});
  start_host();
  Answer again = call("account_sessions");
  EXPECT_TRUE(again.ok()) << again.text;
}

TEST_F(AccountCommands, SessionsMarkThisDevice) {
  signed_in("ada@example.test");
  // Asked once before signing in anew: what is remembered of the first session must not outlive it.
  ASSERT_TRUE(call("account_sessions").ok());
  call("sign_in", sign_in_args("ada@example.test", "correct horse", false));
  std::string mine = setting("sync_session_id").value();
  json::Value sessions = json::parse(call("account_sessions").text).value();
  ASSERT_EQ(sessions.size(), 2u);
  int current = 0;
  for (const auto& s : sessions) {
    EXPECT_TRUE(s.contains("createdAt"));
    if (s["current"].get<bool>()) {
      ++current;
      EXPECT_EQ(s["id"], mine);
    }
  }
  EXPECT_EQ(current, 1);
}

TEST_F(AccountCommands, RenameChangePasswordRevokeAndSignOut) {
  signed_in("ada@example.test");
  std::string first_session = setting("sync_session_id").value();
  // A second device, then this one again, so that one other session exists.
  call("sign_in", sign_in_args("ada@example.test", "correct horse", false));

  EXPECT_EQ(call("rename_me", R"({"displayName":"   "})").text, error_json("invalid", "Enter a name."));
  EXPECT_EQ(json::parse(call("rename_me", R"({"displayName":"Ada L."})").text).value()["displayName"], "Ada L.");

  EXPECT_EQ(call("change_password", R"({"currentPassword":"nope","newPassword":"another horse"})").text,
            error_json("invalid", "Your current password isn't right."));
  Answer changed = call("change_password", R"({"currentPassword":"correct horse","newPassword":"another horse"})");
  EXPECT_EQ(json::parse(changed.text).value()["signedOutElsewhere"], 1) << changed.text;

  // The old session is gone on the service; revoking it again is refused.
  Answer revoked = call("revoke_account_session", json::write(json::Value{{"id", first_session}}));
  EXPECT_EQ(revoked.text, error_json("invalid", "That device is already signed out."));
  // A slash in the id stays inside one path segment.
  EXPECT_EQ(call("revoke_account_session", R"({"id":"a/../../me"})").text,
            error_json("invalid", "That device is already signed out."));
  std::string mine = setting("sync_session_id").value();
  EXPECT_EQ(call("revoke_account_session", json::write(json::Value{{"id", mine}})).text, "null");

  Answer out = call("sign_out");
  EXPECT_EQ(out.text, "null");
  EXPECT_EQ(setting("sync_session_id"), "");
  EXPECT_EQ(setting("sync_server_url"), double_->base_url());
  EXPECT_FALSE(credentials_->get("access-token").value());
  for (const char* command : {"account_sessions", "rename_me"}) {
    Answer a = call(command, R"({"displayName":"x"})");
    EXPECT_EQ(a.text, error_json("signed-out", "Sign in to sync.")) << command;
  }
  EXPECT_EQ(call("sign_in", sign_in_args("ada@example.test", "another horse", false)).kind, Answer::Kind::Value);
}

TEST_F(AccountCommands, SignOutWithTheServiceGoneStillSignsOut) {
  signed_in();
  double_->stop();
  EXPECT_EQ(call("sign_out").text, "null");
  EXPECT_EQ(setting("sync_account_email"), "");
  EXPECT_FALSE(credentials_->get("refresh-token").value());
}

TEST_F(AccountCommands, ExpiredAccessTokenIsSignedOutAndTheRefreshTokenRotates) {
  signed_in();
  double_->state().expire_access_tokens();
  EXPECT_EQ(call("account_sessions").text, error_json("signed-out", "Sign in to sync."));
  std::string refresh = credentials_->get("refresh-token").value().value();
  auto once = fetch(http_, Method::Post, double_->base_url() + "/api/auth/refresh",
                    json::write(json::Value{{"refreshToken", refresh}}));
  ASSERT_TRUE(once);
  EXPECT_EQ(once->status, 200u);
  auto again = fetch(http_, Method::Post, double_->base_url() + "/api/auth/refresh",
                     json::write(json::Value{{"refreshToken", refresh}}));
  ASSERT_TRUE(again);
  EXPECT_EQ(again->body, error_json("unauthorized", "Sign in again."));
}

TEST_F(AccountCommands, BlankDisplayNameKeepsTheLocalName) {
  // The double names new accounts after their address; a blank one comes from the service's answer.
  auto local = ensure_local_user(*store_, [] { return current_time(); });
  ASSERT_TRUE(local);
  SessionResponse session{Secret("a"), Secret("r"), "", Account{"acc-1", "b@example.test", "   "}};
  auto account = save_session(*engine_, *store_, "https://example.test", session);
  ASSERT_TRUE(account);
  auto user = load_user(*store_, "acc-1");
  ASSERT_TRUE(user);
  EXPECT_EQ(user->display_name, "You");
  EXPECT_EQ(setting("sync_session_id"), "");
  EXPECT_TRUE(engine_->session_signal().take());
}

TEST_F(AccountCommands, AnotherAccountDoesNotTakeThePreviousAccountsWork) {
  json::Value ada = signed_in("ada@example.test");
  std::string ada_id = ada["id"];
  // Ada's user took the place of "You", keeping its name where the service gave none better.
  ASSERT_TRUE(load_user(*store_, ada_id));
  EXPECT_EQ(call("sign_out").text, "null");
  json::Value bob = signed_in("bob@example.test");
  std::string bob_id = bob["id"];
  auto kept = load_user(*store_, ada_id);
  ASSERT_TRUE(kept) << "the first account's user and its rows stay";
  EXPECT_EQ(kept->email, "ada@example.test");
  ASSERT_TRUE(load_user(*store_, bob_id));
  EXPECT_EQ(setting("local_user_id"), bob_id);
  // Back to the first account: its own user again, Bob's stays.
  EXPECT_EQ(call("sign_out").text, "null");
  ASSERT_TRUE(call("sign_in", sign_in_args("ada@example.test", "correct horse", false)).ok());
  EXPECT_EQ(setting("local_user_id"), ada_id);
  EXPECT_TRUE(load_user(*store_, bob_id));
}

}  // namespace
}  // namespace wenlo::online::test
