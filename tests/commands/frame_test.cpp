/*
 * Checks the way a call travels through the host: lookup by name, handler, job, answer, nudge and
 * log line, and the registry that holds the commands. Small commands made for the purpose fail,
 * throw or note their thread, and the fixture serves them together with the settings commands,
 * which provide real store work. A handler either answers at once or hands back a job to be run
 * elsewhere. A job that returns counts one nudge even when its result is an error, while one that
 * throws counts none. The thread ids pass through a global, so a test must make its call before it
 * reads them.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <stdexcept>
#include <thread>
#include <vector>

#include "commands/args.hpp"
#include "commands/command_table.hpp"
#include "commands/ops_job.hpp"
#include "commands/store_job.hpp"
#include "core/log/log_capture.hpp"
#include "host_fixture.hpp"

namespace wenlo::commands {
namespace {

// ---- commands that exercise the frame ----

// The job fails with the core error named by `kind`.
Plan fail_as(Args& args) {
  // Read in the handler and copied into the job, which runs later on another thread and should not
  // lean on the call's arguments.
  auto kind = args.required<std::string>("kind");
  return store_job([kind](const JobContext&) -> Status {
    if (kind == "not-found") return fail(not_found_error("task", "t-1"));
    if (kind == "invalid") return fail(invalid_error("A task needs a title."));
    if (kind == "conflict") return fail(conflict_error("That name is taken."));
    if (kind == "forbidden") return fail(CoreError::forbidden("only the owner can do that"));
    if (kind == "db") return fail(CoreError::db(DbError{5, "database is locked"}));
    return fail(CoreError::serialization(JsonError{"expected value", 1, 9}));
  });
}

// The job throws: the message's text when one is given, else something that is no exception class.
Plan explode(Args& args) {
  // A null message leaves this empty and so leads to the second throw.
  auto message = args.optional<std::string>("message");
  return store_job([message](const JobContext&) -> Status {
    if (message) throw std::runtime_error(*message);
    // An int does not derive from std::exception, so a handler for that class alone would let it
    // through.
    throw 42;
  });
}

// Where each part of a call ran.
struct Threads {
  // Atomic because the ids are written on the host's threads and read on the test's.
  std::atomic<std::thread::id> handler;
  std::atomic<std::thread::id> job;
};
// A global, since handlers are plain functions and cannot capture anything. The ids stay from one
// test to the next.
Threads g_threads;

Plan where_sync(Args&) {
  g_threads.handler = std::this_thread::get_id();
  // The answer's text is JSON already, so the quotes are written by hand. The asynchronous twin
  // returns a plain string, which the frame turns into JSON.
  return Answer::value("\"sync\"");
}

Plan where_async(Args&) {
  g_threads.handler = std::this_thread::get_id();
  return store_job([](const JobContext&) -> Result<std::string> {
    g_threads.job = std::this_thread::get_id();
    return std::string("async");
  });
}

// The call's clock and the store's, as one list.
Plan now(Args&) {
  return store_job([](const JobContext& cx) -> Result<std::vector<Timestamp>> {
    // The two clocks are read side by side, so a store running on a different clock would show as
    // a second, different time.
    return std::vector<Timestamp>{cx.clock(), cx.store.now()};
  });
}

// The acting user of a fresh operations context.
Plan acting_user(Args&) {
  return ops_job([](OpsContext& ops) { return acting_user_id(ops); });
}

constexpr Command kFrameCommands[] = {
    {"fail_as", CommandKind::Async, fail_as},        {"explode", CommandKind::Async, explode},
    {"where_sync", CommandKind::Sync, where_sync},   {"where_async", CommandKind::Async, where_async},
    {"now", CommandKind::Async, now},                {"acting_user", CommandKind::Async, acting_user},
};

// Joins both tables into one, because a host is started with a single list of commands.
std::vector<Command> frame_and_settings_commands() {
  std::vector<Command> all(std::begin(kFrameCommands), std::end(kFrameCommands));
  std::ranges::copy(settings_commands(), std::back_inserter(all));
  return all;
}

class FrameTest : public test::HostFixture {
 protected:
  void SetUp() override {
    commands_ = frame_and_settings_commands();
    start(commands_);
  }
  // Kept after SetUp because the fixed clock test starts a second host from the same commands.
  std::vector<Command> commands_;
};

TEST_F(FrameTest, CoreErrorsAnswerTheirCodeAndShownTextAfterANudge) {
  struct Case {
    const char* kind;
    const char* answer;
  };
  // The texts show what reaches the user: the id "t-1" and the database's number 5 are left out,
  // invalid and conflict messages pass unchanged, and the others gain a prefix.
  const Case cases[] = {
      {"not-found", R"({"code":"not-found","message":"task not found"})"},
      {"invalid", R"({"code":"invalid","message":"A task needs a title."})"},
      {"conflict", R"({"code":"conflict","message":"That name is taken."})"},
      {"forbidden", R"({"code":"forbidden","message":"not permitted: only the owner can do that"})"},
      {"db", R"({"code":"database-error","message":"database error: database is locked"})"},
      {"serialization",
       R"({"code":"serialization-error","message":"serialization error: expected value at line 1 column 9"})"},
  };
  std::uint64_t expected_nudges = 0;
  for (const Case& c : cases) {
    Answer a = call("fail_as", std::string(R"({"kind":")") + c.kind + "\"}");
    EXPECT_EQ(a.kind, Answer::Kind::Error) << c.kind;
    EXPECT_EQ(a.text, c.answer) << c.kind;
    // The expected count goes up before the comparison, so every failed job must add exactly one.
    EXPECT_EQ(nudges(), ++expected_nudges) << c.kind;
  }
}

TEST_F(FrameTest, AJobThatThrowsAnswersInternalWithoutANudgeAndLaterCallsWork) {
  Answer a = call("explode", R"({"message":"disk on fire"})");
  EXPECT_EQ(a.kind, Answer::Kind::Error);
  EXPECT_TRUE(a.text.starts_with(R"({"code":"internal","message":"background task failed: task )")) << a.text;
  // The quotes around the message are escaped, as they sit inside a JSON string.
  EXPECT_TRUE(a.text.ends_with(R"( panicked with message \"disk on fire\""})")) << a.text;

  Answer b = call("explode", R"({"message":null})");
  EXPECT_TRUE(b.text.starts_with(R"({"code":"internal","message":"background task failed: task )")) << b.text;
  EXPECT_TRUE(b.text.ends_with(R"( panicked"})")) << b.text;
  EXPECT_NE(a.text.substr(0, 70), b.text.substr(0, 70)) << "each job has its own number";
  EXPECT_EQ(nudges(), 0u);

  EXPECT_EQ(call("set_setting", R"({"key":"theme","value":"dark"})").text, "null");
  EXPECT_EQ(call("get_setting", R"({"key":"theme"})").text, R"("dark")");
  // A read nudges as well: one for the set, one for the get, and none for the two jobs that threw.
  EXPECT_EQ(nudges(), 2u);
}

TEST_F(FrameTest, SynchronousCommandsAnswerOnTheCallingThreadBeforeDispatchReturns) {
  bool answered = false;
  // The callback writes to a local without any locking, which is sound only because it runs on
  // this thread before dispatch returns.
  ASSERT_TRUE(host_->dispatch(Call{"where_sync", "{}", [&](Answer a) {
                                    EXPECT_EQ(a.text, "\"sync\"");
                                    answered = true;
                                  }}));
  EXPECT_TRUE(answered);
  EXPECT_EQ(g_threads.handler.load(), std::this_thread::get_id());
  EXPECT_EQ(nudges(), 0u);
}

TEST_F(FrameTest, AsynchronousCommandsRunAsATaskWithTheirJobOnThePool) {
  // The call returns once the answer is in, so both ids have been stored by the time they are
  // loaded. Caller, handler and job must be on three different threads.
  EXPECT_EQ(call("where_async").text, R"("async")");
  std::thread::id task = g_threads.handler.load();
  std::thread::id job = g_threads.job.load();
  EXPECT_NE(task, std::this_thread::get_id());
  EXPECT_NE(job, std::this_thread::get_id());
  EXPECT_NE(job, task) << "store work never runs on the runtime's threads";
  EXPECT_EQ(nudges(), 1u);
}

TEST_F(FrameTest, ManyCallsAtOnceEachAnswerOnce) {
  constexpr int kCalls = 64;
  std::atomic<int> answers{0};
  std::promise<void> all_in;
  for (int i = 0; i < kCalls; ++i) {
    std::string args = R"({"key":"k)" + std::to_string(i) + R"(","value":"v"})";
    ASSERT_TRUE(host_->dispatch(Call{"set_setting", args, [&](Answer a) {
                                       EXPECT_TRUE(a.ok()) << a.text;
                                       // The atomic increment gives each callback a different
                                       // number, so just one of them sees 64 and fulfils the
                                       // promise; a second set_value would throw.
                                       if (++answers == kCalls) all_in.set_value();
                                     }}));
  }
  // The callbacks refer to locals of this test, so it must not return before the last answer.
  all_in.get_future().wait();
  EXPECT_EQ(nudges(), std::uint64_t{kCalls});
}

TEST_F(FrameTest, NamesMatchExactlyOrNotAtAll) {
  for (const char* name : {"get_Setting", "get_setting ", " get_setting", "", "get_settings", "get"}) {
    bool answered = false;
    // An unknown name gives false and the callback is never run, so it is up to the caller to
    // report the error.
    EXPECT_FALSE(host_->dispatch(Call{name, "{}", [&](Answer) { answered = true; }})) << '"' << name << '"';
    EXPECT_FALSE(answered);
  }
  EXPECT_EQ(command_not_found_text("get_Setting"), "Command get_Setting not found");
  EXPECT_EQ(nudges(), 0u);
}

// Arguments and answers may hold passwords and tokens: the log has only the
// command's name and how it ended.
TEST_F(FrameTest, TheLogNamesCommandAndOutcomeNeverArgumentsOrAnswers) {
  // Must exist before the first call, or that call's line would be missed.
  wenlo::test::LogCapture captured;
  call("set_setting", R"({"key":"sync_access_token","value":"s3cr3t-token"})");
  call("get_setting", R"({"key":"sync_access_token"})");
  // A number where text is expected fails on its arguments, which gives the third outcome in the
  // list below.
  call("set_setting", R"({"key":"sync_access_token","value":12345})");
  call("fail_as", R"({"kind":"forbidden"})");
  call("explode", R"({"message":"boom s3cr3t-token"})");
  host_->dispatch(Call{"no_such_command", "{}", [](Answer) {}});

  auto lines = captured.lines();
  const char* expected[] = {
      " DEBUG wenlo_app_lib::commands: dispatcher.cpp:",
      ": command finished command=set_setting outcome=ok",
      ": command finished command=get_setting outcome=ok",
      ": command finished command=set_setting outcome=invalid-arguments",
      ": command finished command=fail_as outcome=forbidden",
      "ERROR wenlo_app_lib::commands: ",
      ": command finished command=explode outcome=internal",
  };
  std::string text = captured.text();
  // Each piece is looked for on its own in the whole text, so this does not check the order of the
  // lines.
  for (const char* e : expected) EXPECT_NE(text.find(e), std::string::npos) << e << "\n" << text;
  EXPECT_EQ(lines.size(), 6u) << text;
  for (const std::string& line : lines) {
    // Setting keys and error messages are kept out too, not only values: "not permitted" is from
    // the answer and "boom" from the exception.
    for (const char* secret : {"s3cr3t", "12345", "sync_access_token", "boom", "not permitted"})
      EXPECT_EQ(line.find(secret), std::string::npos) << line;
  }
}

TEST_F(FrameTest, AFixedClockIsTheTimeOfEveryJobAndStoreOperation) {
  // SetUp has already started a host without this clock, so that one is ended before another is
  // started.
  host_.reset();
  // 1,700,000,000 seconds after the start of 1970 is 2023-11-14 at 22:13:20 UTC, the time expected
  // twice below.
  const Timestamp at = Timestamp::from_parts(1'700'000'000, 0);
  start(commands_, fixed_clock(at));
  EXPECT_EQ(call("now").text, R"(["2023-11-14T22:13:20Z","2023-11-14T22:13:20Z"])");
}

// Each job gets a context of its own; the local user is made once and found after.
TEST_F(FrameTest, OperationJobsActAsTheOneLocalUser) {
  Answer first = call("acting_user");
  Answer second = call("acting_user");
  ASSERT_TRUE(first.ok()) << first.text;
  EXPECT_EQ(first.text, second.text);
  // The id is stored as a setting, which is how a later job with a fresh context finds the same
  // user.
  EXPECT_EQ(call("get_setting", R"({"key":"local_user_id"})").text, first.text);
  EXPECT_EQ(nudges(), 3u);
}

// ---- the registry ----

TEST(CommandRegistry, ServesTheWholeTableOrANamedSubset) {
  auto all = CommandRegistry::of(kFrameCommands);
  ASSERT_TRUE(all);
  EXPECT_EQ(all->commands().size(), std::size(kFrameCommands));
  EXPECT_EQ(all->find("explode")->handler, &explode);
  EXPECT_EQ(all->find("Explode"), nullptr);

  const std::string_view names[] = {"now", "where_sync"};
  auto some = CommandRegistry::subset(kFrameCommands, names);
  ASSERT_TRUE(some);
  ASSERT_EQ(some->commands().size(), 2u);
  // The subset follows the order of the names asked for: in the full table where_sync stands
  // before now.
  EXPECT_EQ(some->commands()[0]->name, "now");
  EXPECT_EQ(some->find("explode"), nullptr);

  // One unknown name fails the whole subset; the known one is not served alone.
  const std::string_view unknown[] = {"now", "no_such_command"};
  auto missing = CommandRegistry::subset(kFrameCommands, unknown);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().display(), "command not found");

  const Command twice[] = {kFrameCommands[0], kFrameCommands[0]};
  auto duplicate = CommandRegistry::of(twice);
  ASSERT_FALSE(duplicate);
  EXPECT_EQ(duplicate.error().kind(), ErrorKind::Conflict);
}

TEST(CommandTable, NamesAreUniqueSnakeCaseAscii) {
  // Building the registry fails on a repeated name, so this line is the check for uniqueness.
  ASSERT_TRUE(CommandRegistry::of(all_commands()));
  for (const Command& c : all_commands()) {
    EXPECT_FALSE(c.name.empty());
    // Plain ranges rather than isalnum, whose answer depends on the locale.
    for (char ch : c.name) EXPECT_TRUE((ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9') || ch == '_') << c.name;
    EXPECT_NE(c.handler, nullptr) << c.name;
  }
}

}  // namespace
}  // namespace wenlo::commands
