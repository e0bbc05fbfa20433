// Summoning on a real store with the windows stood in for: what comes back,
// in which order, when a fresh note opens instead, and two presses at once.
#include <gtest/gtest.h>

#include <mutex>
#include <set>
#include <thread>

#include "core/records/stickies.hpp"
#include "core/store/temp_dir.hpp"
#include "core/store/test_store.hpp"
#include "ops/sticky_ops.hpp"
#include "stickies/summon.hpp"

namespace wenlo::stickies {
namespace {

class RecordedShelf : public NoteShelf {
 public:
  bool any_note_showing() override {
    std::lock_guard lock(mutex);
    return showing;
  }
  std::expected<void, std::string> open(const Sticky& sticky) override {
    // Opening takes a while, as a window does; a concurrent summon that does
    // not wait for it sees nothing showing yet.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    std::lock_guard lock(mutex);
    opened.push_back(sticky.id);
    if (sticky.id == refused) return std::unexpected("no display");
    showing = true;
    return {};
  }
  std::mutex mutex;
  bool showing = false;
  std::string refused;
  std::vector<std::string> opened;
};

class SummonTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto store = wenlo::test::open_test_store(dir_.file("wenlo.db"));
    ASSERT_TRUE(store) << store.error().display();
    store_.emplace(*store);
    user_ = ensure_local_user(*store_, system_now).value().id;
  }
  // A note changed at `minute` past noon; `dismissed` when closed by the user.
  std::string note(int minute, bool dismissed = false) {
    OpsContext ctx(*store_);
    Sticky made = create_sticky_note(ctx, user_).value();
    made.updated_at = parse_timestamp("2024-06-01T12:" + std::string(minute < 10 ? "0" : "") +
                                      std::to_string(minute) + ":00Z").value();
    made.dismissed = dismissed;
    EXPECT_TRUE(save_sticky(*store_, made));
    return made.id;
  }
  std::size_t note_count() { return load_stickies(*store_, user_).value().size(); }
  Status summon() {
    OpsContext ctx(*store_);
    return summon_stickies(ctx, user_, shelf_);
  }

  wenlo::test::TempDir dir_;
  std::optional<Store> store_;
  std::string user_;
  RecordedShelf shelf_;
};

TEST_F(SummonTest, PutAwayNotesComeBackNewestFirstAndClosedOnesStayAway) {
  std::string older = note(1), closed = note(2, true), newest = note(3), middle = note(2);
  ASSERT_TRUE(summon());
  EXPECT_EQ(shelf_.opened, (std::vector<std::string>{newest, middle, older}));
  EXPECT_EQ(note_count(), 4u) << "nothing made";
}

TEST_F(SummonTest, AFreshNoteWhenOneIsShowingOrNoneIsLeft) {
  std::string closed = note(1, true);
  ASSERT_TRUE(summon());
  ASSERT_EQ(shelf_.opened.size(), 1u);
  EXPECT_NE(shelf_.opened[0], closed) << "every note was closed: a fresh one";
  ASSERT_TRUE(summon());
  ASSERT_EQ(shelf_.opened.size(), 2u);
  EXPECT_NE(shelf_.opened[1], shelf_.opened[0]) << "a note is showing: another fresh one";
  EXPECT_EQ(note_count(), 3u);
}

TEST_F(SummonTest, ANoteThatCannotOpenIsSkipped) {
  std::string first = note(1), second = note(2);
  shelf_.refused = second;
  ASSERT_TRUE(summon());
  EXPECT_EQ(shelf_.opened, (std::vector<std::string>{second, first}));
}

TEST_F(SummonTest, TwoPressesAtOnceNeverOpenOneNoteTwice) {
  std::string a = note(1), b = note(2);
  Summoner summoner(*store_, shelf_);
  std::thread first([&] { summoner.summon(); });
  std::thread second([&] { summoner.summon(); });
  first.join();
  second.join();
  // One press brings both back; the other finds them showing and opens a fresh note.
  ASSERT_EQ(shelf_.opened.size(), 3u);
  std::set<std::string> distinct(shelf_.opened.begin(), shelf_.opened.end());
  EXPECT_EQ(distinct.size(), 3u);
  EXPECT_EQ(note_count(), 3u);
}

}  // namespace
}  // namespace wenlo::stickies
