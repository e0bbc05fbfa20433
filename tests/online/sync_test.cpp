// Sharing a workspace between devices through the double: the sync pass,
// the link step, the runs, the scheduler's back-off, and the
// administration commands, each through the command host.
#include <atomic>
#include <set>
#include <thread>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/use_future.hpp>

#include "commands/sync_scheduler.hpp"
#include "core/json/text.hpp"
#include "core/model/issue.hpp"
#include "core/model/workspace.hpp"
#include "core/model/issue_changes.hpp"
#include "core/records/issue_create.hpp"
#include "core/records/labels_links.hpp"
#include "core/records/teams.hpp"
#include "core/records/users.hpp"
#include "core/util/random.hpp"
#include "online/client/admin_flows.hpp"
#include <future>
#include "core/replica/hlc.hpp"
#include "core/replica/journal.hpp"
#include "core/replica/queue.hpp"
#include "core/sqlite/query.hpp"
#include "core/sqlite/transaction.hpp"
#include "core/replica/sealed_kept.hpp"
#include "core/replica/snapshot.hpp"
#include "core/store/settings.hpp"
#include "online/client/device_key.hpp"
#include "online/client/sync_pass.hpp"
#include "online/client/sync_run.hpp"
#include "online/client/workspace_flows.hpp"
#include "online/online_fixture.hpp"
#include "ops/ops_context.hpp"
#include "ops/workspace_choice.hpp"

namespace wenlo::online::test {
namespace {

using commands::Answer;

// One more device: its own database, credentials, command host and engine.
struct Device {
  Device(const wenlo::test::TempDir& dir, const std::string& name, const HttpOptions& http) {
    auto opened = open_store_file(dir.file(name + ".db"));
    EXPECT_TRUE(opened);
    store.emplace(*opened);
    credentials = make_file_store(dir.file(name + "-credentials"));
    // The table is filled completely before the registry is made from it: a later push_back could
    // move the elements away from under the registry's view.
    for (auto family : {commands::account_commands, commands::sync_commands, commands::admin_commands})
      for (const auto& c : family()) table.push_back(c);
    host = std::make_unique<commands::CommandHost>(commands::CommandRegistry::of(table).value(), *opened);
    EngineOptions options;
    options.http = http;
    engine = std::make_unique<SyncEngine>(host->runtime().io().get_executor(),
                                          host->runtime().blocking_pool().get_executor(), *credentials, options);
    // The listener and the event sink can be called from the runtime's threads while the test's
    // thread goes on, hence the lock around both lists.
    engine->set_sync_status_listener([this](const SyncHealth& h) {
      std::lock_guard lock(mutex);
      statuses.push_back(json::to_text(h));
    });
    engine->set_event_sink([this](std::string_view name, const std::string& payload) {
      std::lock_guard lock(mutex);
      events.push_back(std::string(name) + " " + payload);
    });
    host->set_online(engine.get());
  }
  // The members go in reverse order, so the lists and the mutex would vanish before the engine
  // that reports into them. Stopping the runtime first ends that reporting.
  ~Device() { host->runtime().stop(); }

  Answer call(const std::string& command, const std::string& args = "{}") {
    return host->call(command, args).value_or(Answer::shell_text("not registered"));
  }
  // For commands expected to succeed. A refusal is recorded as a test failure and answered as JSON
  // null, so the test goes on; where a refusal is what is expected, call() is used instead.
  json::Value ok(const std::string& command, const std::string& args = "{}") {
    Answer a = call(command, args);
    EXPECT_TRUE(a.ok()) << command << ": " << a.text;
    return json::parse(a.ok() ? a.text : "null").value();
  }
  std::optional<std::string> setting(std::string_view key) { return read_setting(*store, key).value(); }
  // Runs a coroutine of the online client on this device's runtime and waits.
  template <class T>
  T run(boost::asio::awaitable<T> work) {
    // Blocks the calling thread until the coroutine ends, so it belongs on the test's thread and
    // not on the runtime that has to do the work. An exception thrown by the coroutine comes out
    // of get().
    return boost::asio::co_spawn(host->runtime().io(), std::move(work), boost::asio::use_future).get();
  }
  std::string digest(const std::string& workspace) {
    // Hash and row count together as one text, so that two devices' contents can be compared with
    // a single EXPECT_EQ.
    auto d = workspace_digest(*store, workspace).value();
    return std::to_string(d.hash) + "/" + std::to_string(d.rows);
  }
  std::string first_team(const std::string& workspace) { return load_teams(*store, workspace).value().at(0).id; }
  // The workspace needs at least one team and the device a local user, since both are read here. A
  // failed ASSERT leaves just this function, not the test that called it.
  void file_task(const std::string& workspace, const std::string& title) {
    NewIssue n;
    n.workspace_id = workspace;
    n.team_id = first_team(workspace);
    n.title = title;
    n.creator_id = setting("local_user_id").value();
    ASSERT_TRUE(create_issue(*store, n));
  }

  // The order of these members matters: the engine is destroyed before the host, and both before
  // the credentials and the command table they refer to.
  std::optional<Store> store;
  std::vector<commands::Command> table;  // the registry holds a view of it
  std::unique_ptr<CredentialStore> credentials;
  std::unique_ptr<commands::CommandHost> host;
  std::unique_ptr<SyncEngine> engine;
  std::mutex mutex;
  std::vector<std::string> statuses, events;
};

class SyncTest : public OnlineFixture {
 protected:
  std::unique_ptr<Device> device(const std::string& name) { return std::make_unique<Device>(dir_, name, http_); }

  std::string sign_in_json(bool register_account) {
    // The same account on each device: the first one registers it with true, the others sign in
    // with false.
    return sign_in_args("ada@example.test", "correct horse", register_account);
  }

  // A signed in and sharing its open workspace; answers the workspace id.
  std::string shared(Device& a, const std::string& slug = "team") {
    a.ok("sign_in", sign_in_json(true));
    // The slug is pasted into the JSON text as it is, so it must hold nothing that needs escaping.
    return a.ok("link_workspace", R"({"name":"Team","slug":")" + slug + R"("})").get<std::string>();
  }

  std::string ops_path(const std::string& workspace) { return "/api/workspaces/" + workspace + "/ops"; }
  std::size_t service_ops(const std::string& workspace) {
    // Read from the double's memory instead of over HTTPS. The snapshot is kept in a named
    // variable because the loop walks references into it. An unknown workspace counts as 0.
    const json::Value state = double_->state().snapshot();
    for (const auto& w : state["workspaces"])
      if (w["id"] == workspace) return w["ops"].size();
    return 0;
  }
};

TEST_F(SyncTest, TwoDevicesShareAWorkspaceBothWays) {
  auto a = device("a");
  auto b = device("b");
  const std::string ws = shared(*a);
  json::Value pushed = a->ok("sync_now");
  EXPECT_GT(pushed["pushed"].get<int>(), 0);

  b->ok("sign_in", sign_in_json(false));
  json::Value listed = b->ok("available_workspaces");
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0]["id"], ws);
  EXPECT_EQ(listed[0]["onThisDevice"], false);
  EXPECT_TRUE(b->ok("switch_workspace", R"({"id":")" + ws + R"("})").is_null());
  EXPECT_EQ(b->setting("sync_remote_workspace"), ws);
  EXPECT_EQ(b->setting("active_workspace_id"), ws);
  // B has not run sync_now yet: switching to the workspace alone must already have brought its
  // whole content.
  std::string seen_by_a = a->digest(ws);
  EXPECT_EQ(b->digest(ws), seen_by_a);

  // A task filed on either device reaches the other by the next run.
  b->file_task(ws, "Filed on B");
  // The device that filed the task syncs first and the other one after it; the other way round,
  // the second device would have nothing to pull yet.
  b->ok("sync_now");
  EXPECT_EQ(a->ok("sync_now")["changed"], 1);
  a->file_task(ws, "Filed on A");
  a->ok("sync_now");
  EXPECT_EQ(b->ok("sync_now")["changed"], 1);
  seen_by_a = a->digest(ws);
  EXPECT_EQ(b->digest(ws), seen_by_a);
  json::Value status = a->ok("sync_status");
  EXPECT_EQ(status["pending"], 0);
  EXPECT_EQ(status["workspace"], ws);
  EXPECT_EQ(status["health"]["state"], "ok");
  // Each op once on the service, both cursors at its last number.
  auto last = std::to_string(service_ops(ws));
  // A's own ops count here too: a pull returns what the device itself pushed, so its cursor also
  // moves past those.
  EXPECT_EQ(a->setting("sync_cursor_seq:" + ws), last);
  EXPECT_EQ(b->setting("sync_cursor_seq:" + ws), last);
}

TEST_F(SyncTest, SharingLinksOnlyTheOpenWorkspace) {
  auto a = device("a");
  auto b = device("b");
  const std::string ws = shared(*a, "team");
  b->ok("sign_in", sign_in_json(false));
  // B's own workspace under a slug another workspace holds: refused, nothing linked.
  Answer refused = b->call("link_workspace", R"({"name":"Mine","slug":"  team "})");
  // The blanks around the slug do not make it a different one: "  team " meets the "team" that A
  // already holds.
  EXPECT_EQ(refused.text, error_json("invalid", kSlugTaken));
  EXPECT_FALSE(b->setting("sync_remote_workspace").has_value());
  // Under a free slug it is made on the service under its own id.
  std::string mine = b->ok("link_workspace", R"({"name":"Mine","slug":"mine"})").get<std::string>();
  EXPECT_NE(mine, ws);
  EXPECT_EQ(b->setting("active_workspace_id"), mine);
}

// The cases run in order on one device and lean on each other: the task refused in the first is
// the one change pushed in the second, and its being pulled back there leaves just the foreign op
// for the third.
TEST_F(SyncTest, PassEdgeCases) {
  auto a = device("a");
  const std::string ws = shared(*a);
  a->ok("sync_now");
  const std::string path = ops_path(ws);
  struct Case {
    const char* what;
    std::function<void()> arrange;
    const char* code;  // the answer of sync_now: empty for success
    std::function<void(const json::Value&)> check;
  };
  // The account's own token, so that the double accepts ops handed to it directly, as if another
  // device had sent them.
  const std::string bearer = a->credentials->get("access-token").value().value();
  auto post_ops = [&](json::Value ops) {
    service_double::Request r{"POST", path, bearer, json::write(json::Value{{"ops", ops}})};
    ASSERT_EQ(double_->state().handle(r).status, 200u);
  };
  // A tag of another workspace that this device also holds: it must not land there.
  const std::string other = create_workspace(*a->store, "Other", "other").value().id;
  // Both the op and its workspaceId field name the given workspace, while post_ops sends it under
  // the path of the shared one. That mismatch is what the pass has to notice.
  auto foreign_op = [&](const std::string& workspace) {
    json::Value at = json::Value::object();
    at["wall"] = 1;
    at["counter"] = 0;
    at["device"] = "elsewhere";
    json::Value fields = json::Value::array();
    for (auto [k, v] : {std::pair{"workspaceId", workspace}, {"name", "smuggled"}, {"color", "#ffffff"}})
      fields.push_back(json::Value{{"field", k}, {"value", v}, {"at", at}});
    json::Value op = json::Value::object();
    op["id"] = new_uuid_v4();
    op["workspaceId"] = workspace;
    op["entity"] = "labels";
    op["entityId"] = new_uuid_v4();
    op["op"] = "insert";
    op["fields"] = fields;
    op["at"] = at;
    return op;
  };
  const Case cases[] = {
      {"the service refuses the first batch: the pull still runs",
       [&] {
         // The task gives the pass something to push. The push is then the first request to this
         // path and takes the refusal, which leaves the pull that follows untouched.
         a->file_task(ws, "refused");
         control("fail", {{"path", path}, {"status", 409},
                          {"body", R"({"code":"conflict","message":"Not now."})"}});
       },
       "push-refused",
       [&](const json::Value&) {
         // The service's own sentence is shown behind a fixed prefix.
         EXPECT_EQ(a->engine->last_sync_health()->message, std::string(kPushRefusedPrefix) + "Not now.");
       }},
      {"the refused change goes next time", [] {}, "",
       [&](const json::Value& r) { EXPECT_EQ(r["pushed"], 1); }},
      {"a change of another workspace is left out and the cursor passes it",
       [&] {
         json::Value ops = json::Value::array();
         ops.push_back(foreign_op(other));
         post_ops(ops);
       },
       "",
       [&](const json::Value& r) {
         // The op counts as pulled but not as changed. The cursor still moves past it, or each
         // later run would fetch it again.
         EXPECT_EQ(r["pulled"], 1);
         EXPECT_EQ(r["changed"], 0);
         EXPECT_TRUE(load_labels(*a->store, other).value().empty());
         EXPECT_EQ(a->setting("sync_cursor_seq:" + ws), std::to_string(service_ops(ws)));
       }},
      {"a stored cursor that is not a number pulls everything again",
       [&] { ASSERT_TRUE(write_setting(*a->store, "sync_cursor_seq:" + ws, "abc")); }, "",
       [&](const json::Value& r) { EXPECT_EQ(r["pulled"].get<std::size_t>(), service_ops(ws)); }},
      {"the connection drops on the first batch: offline, nothing pulled",
       [&] {
         // Without a waiting change there would be no batch to cut, and the pull would lose its
         // connection instead.
         a->file_task(ws, "cut");
         control("cut", {{"path", path}});
       },
       "offline", [&](const json::Value&) {
         EXPECT_EQ(a->engine->last_sync_health()->state, SyncState::Offline);
       }},
  };
  for (const Case& c : cases) {
    // Arranged just before its own run, not when the table is built, since each case needs the
    // state the previous one left.
    c.arrange();
    Answer got = a->call("sync_now");
    if (*c.code) {
      EXPECT_FALSE(got.ok()) << c.what;
      // The quotes are part of the search, so the code has to stand as a whole JSON string and not
      // as a piece of the message.
      EXPECT_NE(got.text.find(std::string("\"") + c.code + "\""), std::string::npos) << c.what << ": " << got.text;
      c.check(json::Value());
    } else {
      ASSERT_TRUE(got.ok()) << c.what << ": " << got.text;
      c.check(json::parse(got.text).value());
    }
  }
}

TEST_F(SyncTest, AChangeTooLargeIsSetAsideAndTheRestGo) {
  auto a = device("a");
  const std::string ws = shared(*a);
  a->ok("sync_now");
  a->file_task(ws, "before");
  // A description whose entry alone is over the limit.
  NewIssue big;
  big.workspace_id = ws;
  big.team_id = a->first_team(ws);
  big.title = "huge";
  // The text alone is as long as a whole batch may be, so with the rest of its entry it cannot fit
  // into one, however it is split.
  big.description = std::string(kBatchBytes, 'x');
  big.creator_id = a->setting("local_user_id").value();
  ASSERT_TRUE(create_issue(*a->store, big));
  // Filed after the huge one, so it reaches the service only if the pass steps over the entry in
  // the middle.
  a->file_task(ws, "after");
  std::size_t before = service_ops(ws);
  json::Value r = a->ok("sync_now");
  // "before" and "after" went. The run itself answers success; that something was left behind
  // shows only in the health.
  EXPECT_EQ(r["pushed"], 2);
  EXPECT_EQ(service_ops(ws), before + 2);
  EXPECT_EQ(a->engine->last_sync_health()->state, SyncState::Error);
  EXPECT_EQ(a->engine->last_sync_health()->message, std::string(kTooLargeText));
  // It stays unpushed, and still nothing else is held up by it.
  EXPECT_EQ(pending_sync_ops(*a->store, ws, 10).value().size(), 1u);
  a->file_task(ws, "later");
  EXPECT_EQ(a->ok("sync_now")["pushed"], 1);
}

TEST_F(SyncTest, SealedChangesAreKeptUntilAKeyOpensThem) {
  auto a = device("a");
  auto b = device("b");
  const std::string ws = shared(*a);
  a->ok("sync_now");
  b->ok("sign_in", sign_in_json(false));
  b->ok("switch_workspace", R"({"id":")" + ws + R"("})");
  EXPECT_TRUE(a->ok("enable_encryption").is_null());
  // Turning it on a second time is refused instead of making another workspace key.
  EXPECT_EQ(a->call("enable_encryption").text, error_json("invalid", kAlreadyEncrypted));
  a->file_task(ws, "secret");
  a->ok("sync_now");
  json::Value r = b->ok("sync_now");
  // B cannot open the op, yet it counts as pulled and the cursor passes it. From here on the kept
  // copy is what B relies on, as the next pull starts behind it.
  EXPECT_EQ(r["pulled"], 1);
  EXPECT_EQ(b->engine->last_sync_health()->message, std::string(kSealedKeptText));
  EXPECT_EQ(count_kept_sealed_ops(*b->store, ws).value(), 1);
  EXPECT_EQ(b->setting("sync_cursor_seq:" + ws), std::to_string(service_ops(ws)));
  std::string seen_by_a = a->digest(ws);
  EXPECT_NE(b->digest(ws), seen_by_a);
  // Once B holds the key (here: A's device key and wrapped key), the kept change lands.
  ASSERT_TRUE(b->credentials->set(kDeviceKeyEntry, a->credentials->get(kDeviceKeyEntry).value().value()));
  // The workspace key is stored wrapped for one device key, so copying one without the other would
  // open nothing.
  ASSERT_TRUE(write_setting(*b->store, "sync_workspace_key:" + ws, a->setting("sync_workspace_key:" + ws).value()));
  r = b->ok("sync_now");
  // Nothing new was filed in between: the one change comes out of the kept ops, which are then
  // empty.
  EXPECT_EQ(r["changed"], 1);
  EXPECT_EQ(count_kept_sealed_ops(*b->store, ws).value(), 0);
  EXPECT_EQ(b->engine->last_sync_health()->state, SyncState::Ok);
  seen_by_a = a->digest(ws);
  EXPECT_EQ(b->digest(ws), seen_by_a);
}

// The keyring's entry deleted once encryption was on: the one new key made
// cannot open the workspace key, so every pass fails with that and sends
// nothing, and no pass makes yet another key.
TEST_F(SyncTest, ADeletedDeviceKeyFailsEveryPassWithoutMakingMoreKeys) {
  auto a = device("a");
  const std::string ws = shared(*a);
  a->ok("sync_now");
  EXPECT_TRUE(a->ok("enable_encryption").is_null());
  ASSERT_TRUE(a->credentials->remove(kDeviceKeyEntry));
  // A change is waiting, so a pass that ignored the missing key would have something to send, and
  // the count taken next would no longer match at the end.
  a->file_task(ws, "secret");
  const std::size_t sent = service_ops(ws);
  const std::string sentence = "That key wasn't meant for this device.";
  std::optional<std::string> replacement;
  // The first pass finds no entry and makes the replacement; the second and third must find that
  // same key and fail in the same way.
  for (int pass = 1; pass <= 3; ++pass) {
    EXPECT_EQ(a->call("sync_now").text, error_json("invalid", sentence)) << "pass " << pass;
    EXPECT_EQ(a->engine->last_sync_health()->state, SyncState::Error);
    EXPECT_EQ(a->engine->last_sync_health()->message, sentence);
    const auto key = a->credentials->get(kDeviceKeyEntry).value();
    ASSERT_TRUE(key) << "pass " << pass;
    // Remembers the key seen after the first pass; the later ones are compared with it.
    if (!replacement) replacement = *key;
    EXPECT_EQ(*key, *replacement) << "pass " << pass << " made yet another key";
  }
  EXPECT_EQ(service_ops(ws), sent);
}

TEST_F(SyncTest, MarkersBelongToTheServiceTheyWereMadeWith) {
  auto a = device("a");
  const std::string ws = shared(*a);
  a->ok("sync_now");
  // The older markers without a workspace in their name are set too, so that clearing them is
  // covered as well.
  ASSERT_TRUE(write_setting(*a->store, "sync_cursor_seq", "7"));
  ASSERT_TRUE(write_setting(*a->store, "sync_snapshot_sent", ws));
  // The same service again keeps them.
  a->ok("sign_in", sign_in_json(false));
  EXPECT_TRUE(a->setting("sync_cursor_seq:" + ws).has_value());
  service_double::DoubleOptions d;
  d.tls_cert = cert_;
  d.tls_key = key_;
  // A second double has an address of its own, and that makes it another service to the device. A
  // cursor counted on the first one says nothing about the numbering of this one.
  auto other = service_double::ServiceDouble::start(d).value();
  // Registered anew, because the second double knows no accounts yet.
  a->ok("sign_in", sign_in_args("bo@example.test", "correct horse", true, other->base_url()));
  for (const std::string& key : {"sync_cursor_seq:" + ws, "sync_snapshot_sent:" + ws, "sync_snapshot_rules:" + ws,
                                 std::string("sync_cursor_seq"), std::string("sync_snapshot_sent")})
    EXPECT_FALSE(a->setting(key).has_value()) << key;
  // TearDown stops just the fixture's own double, so this one is stopped here.
  other->stop();
}

TEST_F(SyncTest, CursorReading) {
  auto a = device("a");
  const Store& s = *a->store;
  // Settings alone are enough here: no sign-in and no request is needed to read a cursor.
  ASSERT_TRUE(write_setting(s, "sync_remote_workspace", "w1"));
  ASSERT_TRUE(write_setting(s, "sync_cursor_seq", "+41"));
  // The older global cursor is carried over to the linked workspace only.
  EXPECT_EQ(load_sync_cursor(s, "w2").value(), 0);
  EXPECT_EQ(load_sync_cursor(s, "w1").value(), 41);
  // Reading has stored the value under the workspace's own key, written plainly: "+41" became
  // "41".
  EXPECT_EQ(a->setting("sync_cursor_seq:w1"), "41");
  // The whole text must be one number with at most one sign: "+5" is 5 and "-3" stays -3, while
  // "+-3", a trailing blank or a number too large for 64 bits gives 0.
  const std::pair<const char*, std::int64_t> cases[] = {
      {"abc", 0}, {"", 0}, {"12", 12}, {"+5", 5}, {"-3", -3}, {"+-3", 0}, {"99999999999999999999", 0}, {"1 ", 0}};
  for (auto [text, want] : cases) {
    // The workspace now has its own key, so unreadable text there gives 0 and does not fall back
    // to the older cursor of 41.
    ASSERT_TRUE(write_setting(s, "sync_cursor_seq:w1", text));
    EXPECT_EQ(load_sync_cursor(s, "w1").value(), want) << text;
  }
}

TEST_F(SyncTest, OneRenewalForRunsThatMeetAnExpiredToken) {
  auto a = device("a");
  const std::string ws = shared(*a);
  a->ok("sync_now");
  control("expire-tokens");
  // Taken as a starting count, so that just the renewals of the two runs below are compared.
  std::uint64_t refreshes = double_->requests("/api/auth/refresh");
  // One run comes through the command on a second thread, the other straight on the device's
  // runtime. Whether they overlap or follow each other, the expired token may be renewed once.
  auto side = std::async(std::launch::async, [&] { return a->call("sync_now"); });
  auto run = a->run(refresh_and_sync(*a->engine, *a->store));
  EXPECT_TRUE(run) << run.error().display();
  EXPECT_TRUE(side.get().ok());
  EXPECT_EQ(double_->requests("/api/auth/refresh") - refreshes, 1u);
  EXPECT_EQ(a->engine->last_sync_health()->state, SyncState::Ok);
}

// The scheduler on a clock the test moves.
class ManualClock : public commands::SchedulerClock {
 public:
  commands::SchedulerTime now() const override {
    std::lock_guard lock(mutex_);
    return now_;
  }
  std::shared_ptr<boost::asio::steady_timer> timer(boost::asio::any_io_executor io,
                                                   commands::SchedulerTime deadline) override {
    // The real timer is never meant to run out; 24 hours is simply longer than any test. advance()
    // wakes its waiter by cancelling it, and the deadline on the test's clock is kept beside it.
    auto t = std::make_shared<boost::asio::steady_timer>(io, std::chrono::hours(24));
    std::lock_guard lock(mutex_);
    timers_.emplace_back(deadline, t);
    waiting_.notify_all();
    return t;
  }
  // Until something waits on this clock.
  bool wait_for_waiter() {
    std::unique_lock lock(mutex_);
    return waiting_.wait_for(lock, std::chrono::seconds(20), [&] {
      // Timers whose waiting frame has gone are dropped first, so that a leftover entry is not
      // taken for somebody waiting.
      std::erase_if(timers_, [](auto& p) { return p.second.expired(); });
      return !timers_.empty();
    });
  }
  void advance(commands::SchedulerDuration d) {
    // Collected under the lock and cancelled after it is released. The shared pointers keep the
    // timers alive in between.
    std::vector<std::shared_ptr<boost::asio::steady_timer>> due;
    {
      std::lock_guard lock(mutex_);
      now_ += d;
      std::erase_if(timers_, [&](auto& p) {
        // Due means at or before the new time: a deadline exactly reached is woken, a later one
        // stays in the list.
        if (p.first > now_) return false;
        if (auto t = p.second.lock()) due.push_back(t);
        return true;
      });
    }
    // A timer may not be touched from two threads at once, so the cancel is posted to its own
    // executor instead of being called from the test's thread.
    for (auto& t : due) boost::asio::post(t->get_executor(), [t] { t->cancel(); });
  }

 private:
  mutable std::mutex mutex_;
  std::condition_variable waiting_;
  commands::SchedulerTime now_{};
  // Weak: a timer goes with the frame that waits on it, inside the runtime.
  std::vector<std::pair<commands::SchedulerTime, std::weak_ptr<boost::asio::steady_timer>>> timers_;
};

TEST_F(SyncTest, SchedulerBacksOffAndRecovers) {
  auto a = device("a");
  const std::string ws = shared(*a);
  a->ok("sync_now");
  ManualClock clock;
  std::mutex m;
  std::condition_variable cv;
  std::vector<long> planned;
  commands::SchedulerParts parts;
  parts.engine = a->engine.get();
  parts.store = *a->store;
  parts.wakeup = &a->host->wakeup();
  parts.clock = &clock;
  // Called with the delay the scheduler has chosen for its next run; that is how the test sees the
  // back-off without waiting for it.
  parts.planned = [&](commands::SchedulerDuration d) {
    std::lock_guard lock(m);
    planned.push_back(std::chrono::duration_cast<std::chrono::seconds>(d).count());
    cv.notify_all();
  };
  // Each run waits for the one before to plan its next.
  auto next_run = [&](commands::SchedulerDuration d) -> long {
    std::unique_lock lock(m);
    // Counted before the clock moves, so that a plan made right after the move is still seen as
    // new. The lock is then let go, because the callback needs it.
    std::size_t seen = planned.size();
    lock.unlock();
    // The scheduler has to be waiting already: time moved earlier would wake nobody, and its next
    // deadline would be reckoned from the later time.
    EXPECT_TRUE(clock.wait_for_waiter());
    clock.advance(d);
    lock.lock();
    EXPECT_TRUE(cv.wait_for(lock, std::chrono::seconds(20), [&] { return planned.size() > seen; }));
    return planned.empty() ? -1 : planned.back();
  };
  std::size_t statuses_before = a->statuses.size();
  // Unreachable: 10, 20, 40, then every 60 seconds; the health told once.
  ASSERT_TRUE(write_setting(*a->store, "sync_server_url", "https://127.0.0.1:1"));
  // The wake-ups of the commands above are not the scheduler's to see.
  a->host->wakeup().on_wake([] {});
  a->host->wakeup().take_wanted();
  commands::spawn_sync_scheduler(a->host->runtime().io(), parts, [](std::exception_ptr e) {
    try {
      std::rethrow_exception(e);
    } catch (const std::exception& x) {
      ADD_FAILURE() << "the scheduler ended: " << x.what();
    }
  });
  std::vector<long> got;
  // One second is enough to bring on the first run, which fails and plans 10.
  got.push_back(next_run(std::chrono::seconds(1)));
  // Each step moves the clock by exactly the delay planned before it: after 10 the plan is 20,
  // after 20 it is 40, after 40 it is 60, and after 60 it stays 60.
  for (long d : {10, 20, 40, 60}) got.push_back(next_run(std::chrono::seconds(d)));
  EXPECT_EQ(got, (std::vector<long>{10, 20, 40, 60, 60}));
  // Five failed runs but one new status: the same health is not told again.
  EXPECT_EQ(a->statuses.size(), statuses_before + 1);
  // Back: the next run succeeds and the one after comes 5 seconds later.
  ASSERT_TRUE(write_setting(*a->store, "sync_server_url", double_->base_url()));
  EXPECT_EQ(next_run(std::chrono::seconds(60)), 5);
  EXPECT_EQ(a->engine->last_sync_health()->state, SyncState::Ok);
  // The service refuses the session and its renewal: 10 … 300.
  control("expire-tokens");
  // The high count keeps the renewal refused through all seven runs; with the tokens expired, each
  // run depends on it.
  control("fail", {{"path", "/api/auth/refresh"}, {"status", 401}, {"count", 100},
                   {"body", R"({"code":"unauthorized","message":"Sign in again."})"}});
  got.clear();
  long delay = 5;
  // Each planned delay is fed back as the next step. From 10 it doubles up to 160; the next would
  // be 320 and is held at 300.
  for (int i = 0; i < 7; ++i) got.push_back(delay = next_run(std::chrono::seconds(delay)));
  EXPECT_EQ(got, (std::vector<long>{10, 20, 40, 80, 160, 300, 300}));
  EXPECT_EQ(a->engine->last_sync_health()->state, SyncState::SignedOut);
  // The scheduler uses the clock, the mutex and the list above, which are destroyed before the
  // device is. The runtime must therefore be stopped while they still exist.
  a->host->runtime().stop();
}

TEST_F(SyncTest, AdministrationAnswers) {
  auto a = device("a");
  const std::string ws = shared(*a);
  const std::string base = "/api/workspaces/" + ws;
  struct Case {
    const char* what;
    json::Value control;  // a /_double/ control, or null
    const char* command;
    const char* args;
    std::string want;  // the answer's text
  };
  // Only describes the control; the loop below sends it right before the command it is meant for.
  auto fail = [&](const std::string& path, unsigned status, const std::string& body) {
    return json::Value{{"name", "fail"}, {"body", {{"path", path}, {"status", status}, {"body", body}}}};
  };
  const std::string refusal = R"({"code":"forbidden","message":"Only owners may."})";
  const Case cases[] = {
      {"a revoked token: an empty 204 is done", fail(base + "/tokens/t1", 204, ""), "revoke_api_token",
       R"({"id":"t1"})", "null"},
      {"a refused revocation is not reported done", fail(base + "/tokens/t1", 403, refusal), "revoke_api_token",
       R"({"id":"t1"})", error_json("invalid", "Only owners may.")},
      {"a refused webhook removal", fail(base + "/webhooks/h1", 404, refusal), "delete_webhook", R"({"id":"h1"})",
       error_json("invalid", "Only owners may.")},
      {"a refused member removal", fail(base + "/members/u1", 403, refusal), "remove_member", R"({"userId":"u1"})",
       error_json("invalid", "Only owners may.")},
      {"a removal answered 204", fail(base + "/members/u1", 204, ""), "remove_member", R"({"userId":"u1"})", "null"},
      {"a webhook that is not https is refused before sending", json::Value(), "create_webhook",
       R"({"url":" http://hooks.example/x"})", error_json("invalid", kWebhookHttpsOnly)},
      {"joining without a name", fail("/api/invites/accept", 200, R"({"id":"joined-ws"})"), "accept_invite",
       R"({"token":"abc"})", "\"a workspace\""},
  };
  for (const Case& c : cases) {
    if (!c.control.is_null()) control(c.control["name"], c.control["body"]);
    // The http address must be turned down on the device, so the count of webhook requests may not
    // move during that case.
    std::uint64_t hooks = double_->requests(base + "/webhooks");
    EXPECT_EQ(a->call(c.command, c.args).text, c.want) << c.what;
    if (std::string_view(c.command) == "create_webhook") {
      EXPECT_EQ(double_->requests(base + "/webhooks"), hooks);
    }
  }
  // The last case accepted an invitation, which linked the device to that workspace. As the answer
  // carried no name, the stand-by name was stored.
  EXPECT_EQ(a->setting("sync_remote_workspace"), "joined-ws");
  EXPECT_EQ(load_workspace(*a->store, "joined-ws").value().name, "a workspace");
  // Back to the shared one for the rest.
  a->ok("switch_workspace", R"({"id":")" + ws + R"("})");
  json::Value invite = a->ok("invite_member", R"({"email":"Bo@Example.test","role":"member","send":true})");
  EXPECT_EQ(invite["email"], "Bo@Example.test");
  // The link is made of the service's address and the token, and the e-mail keeps its capitals as
  // typed.
  EXPECT_EQ(invite["link"], double_->base_url() + "/invite/" + invite["token"].get<std::string>());
  json::Value members = a->ok("workspace_members");
  // The invited person is not a member until the invitation is accepted, so the owner is alone
  // here.
  ASSERT_EQ(members.size(), 1u);
  EXPECT_EQ(members[0].size(), 4u);
  EXPECT_EQ(members[0]["role"], "owner");
  json::Value hook = a->ok("create_webhook", R"({"url":"https://hooks.example/x"})");
  EXPECT_TRUE(hook.contains("id"));
  // Not linked: every command but joining answers the same sentence without asking.
  ASSERT_TRUE(write_setting(*a->store, "sync_remote_workspace", ""));
  // An empty setting counts as not linked, the same as a missing one.
  EXPECT_EQ(a->call("workspace_members").text, error_json("invalid", "Share this workspace first."));
}

TEST_F(SyncTest, WorkDoneBeforeSigningInReachesTheOtherDeviceAsTheAccounts) {
  auto a = device("a");
  auto b = device("b");
  // A works alone first: its own user, its own workspace, a task.
  User local = ensure_local_user(*a->store, a->engine->clock()).value();
  Workspace mine = ensure_workspace(*a->store, a->engine->clock(), local.id, "Mine").value();
  a->file_task(mine.id, "Before signing in");
  const std::string ws = shared(*a);
  // Sharing keeps the id the workspace was given while A worked alone, so the earlier task stays
  // where it was filed.
  ASSERT_EQ(ws, mine.id);
  a->ok("sync_now");
  b->ok("sign_in", sign_in_json(false));
  b->ok("switch_workspace", R"({"id":")" + ws + R"("})");
  std::string seen_by_a = a->digest(ws);
  EXPECT_EQ(b->digest(ws), seen_by_a);
  // The user A had before signing in never reaches B: reading it gives an error, and value() turns
  // that into an exception.
  EXPECT_THROW(load_user(*b->store, local.id).value(), std::bad_expected_access<CoreError>);
}

TEST_F(SyncTest, PullPagesAndLimits) {
  auto a = device("a");
  const std::string ws = shared(*a);
  a->ok("sync_now");
  const std::string path = ops_path(ws);
  const std::string bearer = a->credentials->get("access-token").value().value();
  // Tags filed on another device, straight into the service.
  auto post_tags = [&](int n) {
    json::Value ops = json::Value::array();
    for (int i = 0; i < n; ++i) {
      // Each tag is stamped one step later than the one before, and all are given to a device
      // other than A.
      json::Value at{{"wall", 2'000'000'000'000 + i}, {"counter", 0}, {"device", "elsewhere"}};
      json::Value fields = json::Value::array();
      for (auto [k, v] : {std::pair<std::string, std::string>{"workspaceId", ws}, {"name", "tag " + new_uuid_v4()},
                          {"color", "#ffffff"}})
        fields.push_back(json::Value{{"field", k}, {"value", v}, {"at", at}});
      ops.push_back(json::Value{{"id", new_uuid_v4()}, {"workspaceId", ws}, {"entity", "labels"},
                                {"entityId", new_uuid_v4()}, {"op", "insert"}, {"fields", fields}, {"at", at}});
    }
    // Handed to the double in one request, without the connection and so without the controls set
    // on it.
    service_double::Request r{"POST", path, bearer, json::write(json::Value{{"ops", ops}})};
    ASSERT_EQ(double_->state().handle(r).status, 200u);
  };
  // A first page cut short: nothing applied, the cursor kept; the next run takes it.
  post_tags(3);
  const auto cursor = a->setting("sync_cursor_seq:" + ws);
  // Nothing is waiting to be pushed, so the first request to this path is the pull, and that is
  // the one cut.
  control("cut", {{"path", path}});
  EXPECT_EQ(a->call("sync_now").text, error_json("offline", kOfflineText));
  EXPECT_EQ(a->setting("sync_cursor_seq:" + ws), cursor);
  EXPECT_TRUE(load_labels(*a->store, ws).value().empty());
  // All three arrive now, because the failed run left the cursor in front of them.
  EXPECT_EQ(a->ok("sync_now")["changed"], 3);
  // 25 full pages: 5,000 applied and another run asked for at once.
  post_tags(5000);
  // Clears a wish left by earlier commands, so that the one found after the run was made by that
  // run.
  a->host->wakeup().take_wanted();
  json::Value r = a->ok("sync_now");
  // A run stops after 25 pages of 200. It cannot know whether more is waiting, hence the wish for
  // another run.
  EXPECT_EQ(r["pulled"], 5000);
  EXPECT_TRUE(a->host->wakeup().take_wanted());
  post_tags(1);
  EXPECT_EQ(a->ok("sync_now")["pulled"], 1);
  // A single tag stays far below the limit, so no further run is asked for.
  EXPECT_FALSE(a->host->wakeup().take_wanted());
}

TEST_F(SyncTest, ExactlyOneBatchAndTheSnapshotQueuedTwiceAfterLinking) {
  auto a = device("a");
  const std::string ws = shared(*a);
  // The first pass after linking queues the workspace again under the rules.
  const std::size_t linked = pending_sync_ops(*a->store, ws, 10000).value().size();
  json::Value r = a->ok("sync_now");
  // More goes out than was waiting after linking, since the pass itself adds the workspace's
  // content once more before it pushes.
  EXPECT_GT(r["pushed"].get<std::size_t>(), linked);
  // The two markers checked next record that this was done, so the second run adds nothing.
  EXPECT_EQ(a->ok("sync_now")["pushed"], 0);
  EXPECT_EQ(a->setting("sync_snapshot_rules:" + ws), "4");
  EXPECT_EQ(a->setting("sync_snapshot_sent:" + ws), "yes");
  // Exactly 200 queued: one request sends them all.
  for (int i = 0; i < 200; ++i) {
    ASSERT_TRUE(create_label(*a->store, ws, "t" + std::to_string(i), "#ffffff"));
  }
  // The limit of 1000 lies well above 200, so an extra op would show up here instead of being cut
  // off.
  ASSERT_EQ(pending_sync_ops(*a->store, ws, 1000).value().size(), 200u);
  const std::string path = ops_path(ws);
  std::uint64_t before = double_->requests(path);
  r = a->ok("sync_now");
  EXPECT_EQ(r["pushed"], 200);
  // One push; the 200 come back as one full page, then an empty one.
  EXPECT_EQ(double_->requests(path) - before, 3u);
}

TEST_F(SyncTest, SwitchingWhileSignedOutOnlyOpens) {
  auto a = device("a");
  const std::string ws = shared(*a);
  a->ok("sign_out");
  // The id is known neither here nor on the service; signed out, it is opened without asking and
  // no link is made.
  EXPECT_TRUE(a->ok("switch_workspace", R"({"id":"elsewhere"})").is_null());
  EXPECT_EQ(a->setting("active_workspace_id"), "elsewhere");
  EXPECT_EQ(a->setting("sync_remote_workspace").value_or(""), "");
  // An id of blanks alone is treated as none at all.
  EXPECT_EQ(a->call("switch_workspace", R"({"id":"  "})").text, error_json("invalid", "Which workspace?"));
  json::Value status = a->ok("sync_status");
  EXPECT_EQ(status["signedIn"], false);
  EXPECT_EQ(status["pending"], 0);
}


// Tags filed here, `n` of them in one transaction, straight into the journal.
void queue_tags(const Store& store, const std::string& workspace, int n) {
  // The store stays locked until the end, and the single commit makes the tags visible together: a
  // pass finds all of them or none.
  auto lock = store.lock().value();
  auto& conn = lock.conn();
  auto tx = Transaction::begin(conn).value();
  for (int i = 0; i < n; ++i) {
    // A fresh stamp for each tag, shared by its three fields and the op itself.
    Hlc at = next_hlc(conn).value();
    std::vector<FieldOp> fields{{"workspaceId", workspace, at}, {"name", "tag " + std::to_string(i), at},
                                {"color", "#ffffff", at}};
    ASSERT_TRUE(record_sync_op(conn, workspace, "labels", new_uuid_v4(), OpKind::Insert, std::move(fields), at));
  }
  ASSERT_TRUE(tx.commit());
}

// Signed out while a pass pushes 25 batches, with a service that still takes
// the token (its logout failed): the pass stops and says so, and nothing is
// written after the sign-out; what it marked sent is on the service, the
// rest waits.
TEST_F(SyncTest, SigningOutDuringAPassStopsIt) {
  auto a = device("a");
  const std::string ws = shared(*a);
  a->ok("sync_now");
  // 5,000 ops make 25 batches of 200, long enough for the sign-out to fall in the middle.
  queue_tags(*a->store, ws, 5000);
  const std::size_t before = service_ops(ws);
  // With the logout refused, the token still works on the service. The pass therefore has to
  // notice the sign-out on the device itself and cannot count on being turned away.
  control("fail", {{"path", "/api/auth/logout"}, {"status", 500}});
  auto run = std::async(std::launch::async, [&] { return a->call("sync_now"); });
  // Waits up to 30 seconds (6,000 times 5 ms) for the first batch to arrive, so that the sign-out
  // meets a pass that is really under way.
  for (int i = 0; i < 6000 && service_ops(ws) == before; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_GT(service_ops(ws), before);
  a->ok("sign_out");
  // One text per op, its id with ":1" when marked as sent and ":0" when not, in a fixed order so
  // that two readings can be compared directly.
  auto journal = [&] {
    auto lock = a->store->lock().value();
    return query_all(lock.conn(), "SELECT id || ':' || (pushed_at IS NOT NULL) FROM sync_ops ORDER BY id", text_column)
        .value();
  };
  // Read as soon as the sign-out has answered, while the pass may still be running. The same
  // reading after the pass has ended must not differ.
  const auto at_sign_out = journal();
  const auto cursor = a->setting("sync_cursor_seq:" + ws);

  EXPECT_EQ(run.get().text, error_json("signed-out", kSignedOutText));
  EXPECT_EQ(journal(), at_sign_out);
  EXPECT_EQ(a->setting("sync_cursor_seq:" + ws), cursor);
  std::set<std::string> on_service;
  const json::Value service_state = double_->state().snapshot();
  for (const auto& w : service_state["workspaces"])
    if (w["id"] == ws)
      for (const auto& op : w["ops"]) on_service.insert(op["id"].get<std::string>());
  std::size_t marked = 0;
  for (const auto& entry : at_sign_out) {
    if (!entry.ends_with(":1")) continue;
    ++marked;
    // The two characters of ":1" are cut off to get the id back. Only this direction is checked: a
    // batch may have reached the service without being marked here.
    EXPECT_TRUE(on_service.contains(entry.substr(0, entry.size() - 2))) << entry;
  }
  // Some ops must still be waiting; otherwise the pass had finished before the sign-out and
  // nothing was shown.
  EXPECT_LT(marked, at_sign_out.size());
  json::Value status = a->ok("sync_status");
  EXPECT_EQ(status["signedIn"], false);
}

}  // namespace
}  // namespace wenlo::online::test
