/*
 * These tests run the timer and time-entry functions against a real store and check both what they
 * return and the journal rows they leave. Each test starts with tasks i1 and i2, and the clock is
 * the real one, so old timers are made by writing rows with a start in the past. A row with no end
 * is the running timer, and stopping it fills in that end. The same rule about one running timer
 * per person ties starting, stopping and loading together. Refused or empty calls are checked to
 * leave the journal or the stored entries as they were.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "core/base/clock.hpp"
#include "core/json/value_tree.hpp"
#include "core/log/log_capture.hpp"
#include "core/model/issue.hpp"
#include "core/records/time_entries.hpp"
#include "core/store/error_text.hpp"
#include "core/store/stored_time.hpp"
#include "core/store/task_fixture.hpp"

namespace wenlo {
namespace {

// Looked for inside the captured log, so it has to match the logged sentence character for
// character, the long dash included.
constexpr const char* kCapped = "a timer had been running too long to be real — capped it";

class TimeEntriesTest : public test::TaskFixture {
 protected:
  // The base set-up goes first because the tasks need the store and the rows it prepares.
  void SetUp() override {
    TaskFixture::SetUp();
    insert_task("i1", 1);
    insert_task("i2", 2);
  }
  // A timer of Ana's on i1, started `seconds` ago, written directly.
  std::string insert_running(std::int64_t seconds) {
    // The counter gives a new id per call (e1, e2, ...), so one test can insert several timers
    // without a clash on the key.
    const std::string id = "e" + std::to_string(++entries_);
    // An entry's age comes from moving its start back from the present. Nothing waits, and a
    // 25-hour timer costs no more than a short one.
    Timestamp started = *current_time().plus_seconds(-seconds);
    insert_entry(id, "i1", started, std::nullopt);
    return id;
  }
  // Goes around the record functions, so nothing is journalled for the row and a test can choose
  // ids and times that start_timer would not give. The text is joined straight into the SQL, so
  // ids must not contain a single quote.
  void insert_entry(const std::string& id, const std::string& issue, Timestamp started,
                    std::optional<Timestamp> ended) {
    // NULL has to stay unquoted: quoted, it would be stored as text and the entry would no longer
    // count as running.
    std::string end = ended ? "'" + stored_timestamp_text(*ended) + "'" : "NULL";
    exec("INSERT INTO time_entries (id, issue_id, user_id, started_at, ended_at, note, created_at) VALUES ('" + id +
         "', '" + issue + "', 'u-ana', '" + stored_timestamp_text(started) + "', " + end +
         ", '', '2024-01-01 00:00:00+00:00')");
  }
  // A user's own row is journalled once, the first time a change names them.
  std::int64_t journal_size() { return query_integer("SELECT count(*) FROM sync_ops WHERE entity <> 'users'"); }

  int entries_ = 0;
};

// Having nothing to stop is a success with an empty result, not an error, so callers must look at
// the optional inside the result.
TEST_F(TimeEntriesTest, StoppingWithNoTimerRunningWritesNothing) {
  EXPECT_EQ(stop_timer(store(), kAna).value(), std::nullopt);
  EXPECT_EQ(load_running_timer(store(), kAna).value(), std::nullopt);
  EXPECT_EQ(journal_size(), 0);
}

// The cases pin where the cap begins: 57,630 seconds is still left alone and 57,660 is capped. A
// capped entry ends 57,600 seconds after its start, so the 25-hour timer is stored as 16 hours and
// the last nine are dropped.
TEST_F(TimeEntriesTest, ATimerLeftRunningTooLongEndsSixteenHoursAfterItsStart) {
  struct Case {
    const char* what;
    std::int64_t ran;
    bool capped;
  };
  const Case cases[] = {
      {"15 h 59 min", 15 * 3600 + 59 * 60, false},
      {"16 h 0 min 30 s", 16 * 3600 + 30, false},
      {"16 h 1 min", 57'660, true},
      {"25 h", 25 * 3600, true},
  };
  for (const Case& c : cases) {
    // Every pass stops its timer before the next one is inserted, so Ana has one running at a
    // time.
    const std::string id = insert_running(c.ran);
    // Read back through the store, so the expected end is worked out from the start as the store
    // returns it.
    const TimeEntry running = load_running_timer(store(), kAna).value().value();
    // The stop time is taken somewhere inside the call, so an uncapped end can only be checked
    // against a clock reading on either side of it.
    const Timestamp before = current_time();
    std::string log;
    TimeEntry stopped;
    {
      // The capture lasts for this block only, and its text is copied out before it goes away.
      // Loading the timer stays outside, so the log holds what stopping it wrote.
      test::LogCapture captured;
      stopped = stop_timer(store(), kAna).value().value();
      log = captured.text();
    }
    const Timestamp after = current_time();

    EXPECT_EQ(stopped.id, id);
    ASSERT_TRUE(stopped.ended_at) << c.what;
    if (c.capped) {
      EXPECT_EQ(*stopped.ended_at, *running.started_at.plus_seconds(57'600)) << c.what;
      EXPECT_NE(log.find(kCapped), std::string::npos) << c.what;
      EXPECT_NE(log.find("entry=\"{"), std::string::npos) << log;
    } else {
      EXPECT_GE(*stopped.ended_at, before) << c.what;
      EXPECT_LE(*stopped.ended_at, after) << c.what;
      // An ordinary stop is silent, so an empty log also shows that the cap did not apply.
      EXPECT_EQ(log, "") << c.what;
    }
    EXPECT_EQ(load_running_timer(store(), kAna).value(), std::nullopt);
    auto entries = journal("time_entries", id);
    // The row was inserted directly, so the stop accounts for the one journal entry. It carries
    // the end alone, not the whole record.
    ASSERT_EQ(entries.size(), 1u) << c.what;
    EXPECT_EQ(entries[0].op, "update");
    EXPECT_EQ(entries[0].fields, json::Value::object({{"endedAt", json::to_value(*stopped.ended_at)}})) << c.what;
  }
}

// Starting on i2 while i1 runs gives two writes: an update that ends the first entry and an insert
// for the second. Both are journalled under their own ids.
TEST_F(TimeEntriesTest, StartingATimerEndsTheOneRunningFirst) {
  TimeEntry a = start_timer(store(), "i1", kAna).value();
  EXPECT_EQ(a.ended_at, std::nullopt);
  EXPECT_EQ(a.note, "");
  auto inserted = journal("time_entries", a.id);
  ASSERT_EQ(inserted.size(), 1u);
  EXPECT_EQ(inserted[0].op, "insert");
  EXPECT_EQ(inserted[0].fields, json::to_value(a));
  // A running entry's insert names endedAt with a null instead of leaving the key out.
  EXPECT_TRUE(inserted[0].fields["endedAt"].is_null());

  TimeEntry b = start_timer(store(), "i2", kAna).value();
  auto a_entries = journal("time_entries", a.id);
  // The first of the two is the insert from the start above.
  ASSERT_EQ(a_entries.size(), 2u);
  EXPECT_EQ(a_entries[1].op, "update");
  EXPECT_EQ(a_entries[1].fields.size(), 1u);
  EXPECT_TRUE(a_entries[1].fields.contains("endedAt"));
  auto b_entries = journal("time_entries", b.id);
  ASSERT_EQ(b_entries.size(), 1u);
  EXPECT_GT(b_entries[0].fields.size(), 1u);
  EXPECT_EQ(load_running_timer(store(), kAna).value()->id, b.id);
  // Another person's timer is their own.
  EXPECT_TRUE(start_timer(store(), "i1", kBen));
  EXPECT_EQ(load_running_timer(store(), kAna).value()->id, b.id);

  // A start that fails leaves the running timer running.
  EXPECT_EQ(start_timer(store(), "i9", kAna).error().kind(), ErrorKind::Db);
  // Ending the old timer and inserting the new one stand or fall together. If the end were kept
  // after the insert failed, Ana would be left with no timer at all.
  EXPECT_EQ(load_running_timer(store(), kAna).value()->id, b.id);
  EXPECT_EQ(load_issue_time_entries(store(), "i2").value().size(), 1u);
}

// Both limits are included: 1 and 1,440 minutes are accepted, 0 and 1,441 are not. The two extreme
// integers would overflow when multiplied by 60, so the range has to be settled before any seconds
// are worked out.
TEST_F(TimeEntriesTest, LoggedTimeIsOneMinuteToOneDayEndingNow) {
  const std::int64_t journalled = journal_size();
  struct Case {
    std::int64_t minutes;
    const char* note;
    std::string want;
    // Null for refused cases, which leave the loop before the note is compared.
    const char* stored_note;
  };
  const std::string none = "Invalid: How long did it take?";
  const std::string too_long = "Invalid: That's more than a day. Log it in pieces.";
  const Case cases[] = {
      {1, "  pairing ", "ok", "pairing"},
      {1'440, "   ", "ok", ""},
      {0, "", none, nullptr},
      {-5, "", none, nullptr},
      {std::numeric_limits<std::int64_t>::min(), "", none, nullptr},
      {1'441, "", too_long, nullptr},
      {std::numeric_limits<std::int64_t>::max(), "", too_long, nullptr},
  };
  std::int64_t logged = 0;
  for (const Case& c : cases) {
    auto e = log_time(store(), "i1", kAna, c.minutes, c.note);
    ASSERT_EQ(test::outcome(e), c.want) << c.minutes;
    if (!e) continue;
    ++logged;
    ASSERT_TRUE(e->ended_at);
    EXPECT_EQ(*e->ended_at, *e->started_at.plus_seconds(c.minutes * 60));
    EXPECT_EQ(e->note, c.stored_note);
    auto entries = journal("time_entries", e->id);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].fields, json::to_value(*e));
  }
  // Two cases are accepted, so the journal grows by two and the five refusals add nothing.
  EXPECT_EQ(journal_size(), journalled + logged);
  // Logged time is written with its end already set and so never shows up as a running timer.
  EXPECT_EQ(load_running_timer(store(), kAna).value(), std::nullopt);
}

// e-c starts an hour later and comes first. e-a and e-b share a start, so the id decides; e-b is
// inserted first so that insertion order cannot give the right answer by chance.
TEST_F(TimeEntriesTest, ATasksEntriesComeNewestStartFirstThenById) {
  const Timestamp t = parse_timestamp("2024-05-01T09:00:00Z").value();
  // plus_seconds gives an optional, which fits the end as it is; a start has to be unwrapped.
  insert_entry("e-b", "i1", t, t.plus_seconds(60));
  insert_entry("e-c", "i1", *t.plus_seconds(3600), std::nullopt);  // still running
  insert_entry("e-a", "i1", t, t.plus_seconds(120));
  insert_entry("e-other", "i2", *t.plus_seconds(7200), t.plus_seconds(7260));
  std::vector<std::string> ids;
  auto entries = load_issue_time_entries(store(), "i1").value();
  for (const TimeEntry& e : entries) ids.push_back(e.id);
  EXPECT_EQ(ids, (std::vector<std::string>{"e-c", "e-a", "e-b"}));
}

TEST_F(TimeEntriesTest, DeletingAnEntryJournalsItOnce) {
  TimeEntry e = log_time(store(), "i1", kAna, 30, "").value();
  // Named with another task, the entry stays.
  ASSERT_TRUE(delete_time_entry(store(), e.id, "i2"));
  EXPECT_EQ(load_issue_time_entries(store(), "i1").value().size(), 1u);
  // The second delete finds no row and still succeeds, but must not add another journal entry.
  // That leaves two in all: the insert and one delete.
  for (int i = 0; i < 2; ++i) ASSERT_TRUE(delete_time_entry(store(), e.id, "i1"));
  auto entries = journal("time_entries", e.id);
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[1].op, "delete");
  EXPECT_TRUE(load_issue_time_entries(store(), "i1").value().empty());
}

}  // namespace
}  // namespace wenlo
