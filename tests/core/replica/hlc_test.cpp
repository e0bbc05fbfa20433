/*
 * Tests the clocks that stamp journal entries, first as plain values and then drawn from a store.
 * The plain tests give advance_hlc and compare_hlc fixed inputs. The store tests draw clocks with
 * next_hlc and journal entries through the stamp helper, since the next clock follows from what
 * this device has journalled so far.
 */
#include "core/replica/hlc.hpp"

#include <gtest/gtest.h>

#include <limits>

#include "core/base/clock.hpp"
#include "core/sqlite/transaction.hpp"
#include "core/store/store_fixture.hpp"
#include "core/replica/journal.hpp"

namespace wenlo {
namespace {

constexpr std::uint32_t kMaxCounter = std::numeric_limits<std::uint32_t>::max();

TEST(Hlc, AdvanceMovesWithTheWallOrCountsUp) {
  struct Case {
    std::optional<Hlc> previous;
    std::int64_t now;
    std::int64_t wall;
    std::uint32_t counter;
  };
  // Each row is the previous clock, now, and the expected wall and counter. Unless the counter is
  // full, the wall is the larger of the two times; the counter restarts at 0 when the wall rises
  // and otherwise goes up by one, as from 5 to 6.
  const Case cases[] = {
      {std::nullopt, 1000, 1000, 0},
      {make_hlc(900, 5, "other"), 1000, 1000, 0},
      {make_hlc(1000, 5, "d"), 1000, 1000, 6},         // same millisecond
      {make_hlc(1200, 5, "d"), 1000, 1200, 6},         // the system clock went back
      {make_hlc(1000, kMaxCounter, "d"), 1000, 1001, 0},  // no overflow: the wall moves on
      {make_hlc(1000, kMaxCounter, "d"), 900, 1001, 0},
      {make_hlc(-5, 0, "d"), -10, -5, 1},
  };
  for (const Case& c : cases) {
    Hlc h = advance_hlc(c.previous, c.now, "dev");
    EXPECT_EQ(h, make_hlc(c.wall, c.counter, "dev")) << c.now;
    if (c.previous) {
      // The previous device id is put in so that only wall and counter can decide. With "dev" left
      // in, a clock that had not moved would still pass, because "d" sorts before "dev".
      EXPECT_EQ(compare_hlc(*c.previous, make_hlc(h.wall, h.counter, c.previous->device)), std::strong_ordering::less);
    }
  }
}

TEST(Hlc, OrderIsWallThenCounterThenDeviceBytes) {
  struct Case {
    Hlc a, b;
    std::strong_ordering order;
  };
  const Case cases[] = {
      {make_hlc(1, 9, "z"), make_hlc(2, 0, "a"), std::strong_ordering::less},
      {make_hlc(-1, 0, "a"), make_hlc(0, 0, "a"), std::strong_ordering::less},
      {make_hlc(2, 1, "z"), make_hlc(2, 2, "a"), std::strong_ordering::less},
      {make_hlc(2, 2, "a"), make_hlc(2, 2, "b"), std::strong_ordering::less},
      {make_hlc(2, 2, "a"), make_hlc(2, 2, "ab"), std::strong_ordering::less},  // a prefix first
      {make_hlc(2, 2, "\xc3\xa9"), make_hlc(2, 2, "z"), std::strong_ordering::greater},  // bytes are unsigned
      {make_hlc(2, 2, "d"), make_hlc(2, 2, "d"), std::strong_ordering::equal},
      {make_hlc(0, kMaxCounter, "d"), make_hlc(1, 0, "d"), std::strong_ordering::less},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(compare_hlc(c.a, c.b), c.order) << c.a.wall << "/" << c.a.counter << "/" << c.a.device;
  }
}

class NextHlcTest : public test::StoreFixture {
 protected:
  // Draws a clock at `now` and journals an entry with it, as a change would.
  Hlc stamp(sqlite::Connection& conn, std::int64_t now) {
    auto h = next_hlc(conn, now);
    EXPECT_TRUE(h) << h.error().display();
    EXPECT_TRUE(record_sync_op(conn, "w", "issues", "i", OpKind::Delete, {}, *h));
    return *h;
  }
};

TEST_F(NextHlcTest, FollowsTheNewestEntryOfThisDevice) {
  auto lock = store().lock();
  auto& conn = lock->conn();
  struct Step {
    std::int64_t now;
    std::int64_t wall;
    std::uint32_t counter;
  };
  const Step steps[] = {
      {5000, 5000, 0}, {5000, 5000, 1},  // the same millisecond
      {4000, 5000, 2}, {4500, 5000, 3},  // the clock went back
      {5001, 5001, 0},                   // and passed the last wall again
  };
  std::string device;
  for (const Step& s : steps) {
    // Each step builds on the entry the step before it journalled, so the order of the rows
    // matters.
    Hlc h = stamp(conn, s.now);
    EXPECT_EQ(h.wall, s.wall) << s.now;
    EXPECT_EQ(h.counter, s.counter) << s.now;
    if (device.empty()) device = h.device;
    EXPECT_EQ(h.device, device);
  }
  // Another device's newer entries take no part in this device's clock.
  ASSERT_TRUE(record_sync_op(conn, "w", "issues", "i", OpKind::Delete, {}, make_hlc(9000, 7, "elsewhere")));
  // The newest entry of this device is 5001 with counter 0, so counter 1 follows; counting the
  // foreign entry would give wall 9000.
  EXPECT_EQ(next_hlc(conn, 5001).value(), make_hlc(5001, 1, device));

  // A replaced device id starts a sequence of its own.
  ASSERT_TRUE(conn.execute_batch("UPDATE settings SET value = 'new-device' WHERE key = 'device_id'"));
  // 3000 lies below the old id's 5001, so this wall with counter 0 shows that the old entries no
  // longer count.
  EXPECT_EQ(next_hlc(conn, 3000).value(), make_hlc(3000, 0, "new-device"));
}

TEST_F(NextHlcTest, EntriesOfOneTransactionRiseStrictly) {
  auto lock = store().lock();
  auto tx = Transaction::begin(lock->conn());
  Hlc last = stamp(lock->conn(), 7000);
  for (int i = 0; i < 5; ++i) {
    Hlc h = stamp(lock->conn(), 7000);
    // The wall stays at 7000, so the counter has to rise past entries that are written but not yet
    // committed.
    EXPECT_EQ(compare_hlc(last, h), std::strong_ordering::less);
    last = h;
  }
  ASSERT_TRUE(tx->commit());
}

TEST_F(NextHlcTest, TheFirstEntryTakesTheSystemTimeAndCounterZero) {
  auto lock = store().lock();
  // Read before the draw and again after it, so the wall is bracketed without a fixed time.
  std::int64_t before = current_time().unix_millis();
  Hlc h = next_hlc(lock->conn()).value();
  EXPECT_GE(h.wall, before);
  EXPECT_LE(h.wall, current_time().unix_millis());
  EXPECT_EQ(h.counter, 0u);
}

}  // namespace
}  // namespace wenlo
