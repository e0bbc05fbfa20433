// A task's time, sticky notes and their pictures, and views run and saved.
#include <gtest/gtest.h>

#include "core/model/view.hpp"
#include "core/records/stickies.hpp"
#include "core/records/teams.hpp"
#include "core/records/users.hpp"
#include "core/records/views.hpp"
#include "core/util/base64.hpp"
#include "ops/planning_fixture.hpp"
#include "ops/sticky_ops.hpp"
#include "ops/time_ops.hpp"
#include "ops/view_ops.hpp"

namespace wenlo {
namespace {

// Runs the timer, sticky note and saved view operations on a prepared store, then checks their
// answers and, where it matters, the rows left behind. The context supplies the clock, so elapsed
// times come from chosen instants and not from waiting. It also says who acts, either through
// explicit_user_id or through the default user when none is set. Steps within a test build on the
// rows of earlier steps: a timer must be started before it can be moved, and a note must be saved
// before it is filed. Refusals are recognised by their display text or their error kind.
class TimeOpsTest : public test::PlanningOps {
 protected:
  void SetUp() override {
    PlanningOps::SetUp();
    insert_task("i1", 1);
    insert_task("i2", 2);
  }
  // Fixes both who acts and what time it is. The contexts share one store, so Ben's context sees
  // the timer that Ana's started.
  OpsContext as(const char* user, std::string_view now) {
    OpsContext ctx = at(now);
    ctx.explicit_user_id = user;
    return ctx;
  }
};

// One toggle has three outcomes, decided by where the acting person's timer runs: nowhere starts
// one here, this task stops it, and another task ends that one and starts one here.
TEST_F(TimeOpsTest, OneButtonStartsStopsAndMovesTheTimer) {
  OpsContext start = as(kAna, "2024-06-01T09:00:00Z");
  auto started = toggle_task_timer(start, "i1").value();
  ASSERT_EQ(started.entries.size(), 1u);
  EXPECT_TRUE(started.mine_is_running);
  EXPECT_TRUE(started.total.running);
  EXPECT_EQ(started.names.at(kAna), "Ana");

  // Ben sees Ana's timer running, but not as his.
  OpsContext ben = as(kBen, "2024-06-01T09:30:00Z");
  auto seen = task_time(ben, "i1").value();
  EXPECT_TRUE(seen.total.running);
  EXPECT_FALSE(seen.mine_is_running);
  // A running entry is counted up to the reader's own clock, so 09:00 to 09:30 gives 30 minutes
  // although the entry has no end yet.
  EXPECT_EQ(seen.total.minutes, 30);

  OpsContext move = as(kAna, "2024-06-01T10:00:00Z");
  // The toggle on i2 also ends Ana's entry on i1 at 10:00, the time of the toggle, so her two
  // timers do not run side by side.
  auto moved = toggle_task_timer(move, "i2").value();
  EXPECT_TRUE(moved.mine_is_running);
  auto left = task_time(move, "i1").value();
  EXPECT_EQ(left.entries[0].ended_at, time("2024-06-01T10:00:00Z"));
  EXPECT_FALSE(left.total.running);

  auto stopped = toggle_task_timer(move, "i2").value();
  EXPECT_FALSE(stopped.mine_is_running);
  EXPECT_FALSE(stopped.total.running);
}

// The cap is judged in whole minutes. From 12:00:00 to 04:00:59 is 960 full minutes, so the end is
// kept to the second; 04:01:00 makes 961, and the end is set back to the start plus 16 hours,
// 04:00:00.
TEST_F(TimeOpsTest, ATimerLeftRunningEndsAtSixteenHours) {
  struct Case {
    const char* stop;
    const char* end;
  } cases[] = {
      {"2024-06-02T04:00:59Z", "2024-06-02T04:00:59Z"},  // 16 h 00 min 59 s: ends now
      {"2024-06-02T04:01:00Z", "2024-06-02T04:00:00Z"},  // 16 h 01 min: capped
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stop);
    // Each case needs an empty table: an entry left by the case before would make the size check
    // below see two.
    exec("DELETE FROM time_entries");
    OpsContext start = as(kAna, "2024-06-01T12:00:00Z");
    ASSERT_TRUE(toggle_task_timer(start, "i1"));
    OpsContext stop = as(kAna, c.stop);
    auto stopped = toggle_task_timer(stop, "i1").value();
    ASSERT_EQ(stopped.entries.size(), 1u);
    EXPECT_EQ(stopped.entries[0].ended_at, time(c.end));
  }
}

// Both bounds are inclusive: 1 and 1440 minutes are logged, while 0 and 1441 are refused, each
// with its own wording. A null refusal marks a length that must be accepted.
TEST_F(TimeOpsTest, LoggedTimeIsOneToADayOfMinutes) {
  struct Case {
    std::int64_t minutes;
    const char* refusal;
  } cases[] = {{0, "How long did it take?"},
               {1441, "That's more than a day. Log it in pieces."},
               {1440, nullptr},
               {1, nullptr}};
  OpsContext ctx = as(kAna, "2024-06-02T12:00:00Z");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.minutes);
    auto logged = log_task_time(ctx, "i1", c.minutes, "work");
    if (c.refusal) {
      ASSERT_FALSE(logged);
      EXPECT_EQ(logged.error().display(), c.refusal);
      continue;
    }
    ASSERT_TRUE(logged) << logged.error().display();
  }
  auto time_now = task_time(ctx, "i1").value();
  // Only the accepted lengths became entries, 1440 + 1 = 1441 minutes. The day-long one was logged
  // first but is listed second.
  ASSERT_EQ(time_now.entries.size(), 2u);
  EXPECT_EQ(time_now.total.minutes, 1441);
  // The day-long entry ends now and started exactly a day before.
  EXPECT_EQ(time_now.entries[1].started_at, time("2024-06-01T12:00:00Z"));
  EXPECT_EQ(time_now.entries[1].ended_at, time("2024-06-02T12:00:00Z"));
}

// With now at 10,000 seconds, Ben has 5,400 s, or 90 minutes. Cai has 1,800 s finished and 1,000 s
// still running, or 46 whole minutes. Ana has 1,800 s, or 30 minutes, and her entry that ends
// before it starts adds nothing instead of taking time off. That makes 166 in all, and a single
// open entry is enough to set running.
TEST_F(TimeOpsTest, TotalsPerPersonPutTheMostMinutesFirst) {
  auto entry = [](const char* user, std::int64_t from, std::int64_t to) {
    return TimeEntry{"e", "i1", user, Timestamp::from_parts(from, 0), Timestamp::from_parts(to, 0), ""};
  };
  Timestamp now = Timestamp::from_parts(10'000, 0);
  auto totals = time_totals({entry(kCai, 0, 1800), entry(kBen, 0, 5400), entry(kAna, 0, 1800), entry(kAna, 600, 0),
                             TimeEntry{"r", "i1", kCai, Timestamp::from_parts(9'000, 0), std::nullopt, ""}},
                            now);
  // Comparing the whole text also pins the key names and the order of people, which the sums alone
  // would not.
  EXPECT_EQ(json::to_text(totals),
            R"({"minutes":166,"byPerson":[{"userId":"u-ben","minutes":90},{"userId":"u-cai","minutes":46},)"
            R"({"userId":"u-ana","minutes":30}],"running":true})");
}

// An entry is deleted only when its id and its task match. A mismatch or an unknown id is no
// error: the call still succeeds, so deleting something already gone does too.
TEST_F(TimeOpsTest, DeletingAnEntryTouchesOnlyTheNamedTask) {
  OpsContext ctx = as(kAna, "2024-06-02T12:00:00Z");
  std::string entry = log_task_time(ctx, "i1", 30, "").value().entries[0].id;
  // Named with another task, the entry stays and that task's picture is answered.
  auto other = delete_task_time_entry(ctx, entry, "i2");
  ASSERT_TRUE(other) << other.error().display();
  EXPECT_TRUE(other->entries.empty());
  EXPECT_EQ(count("time_entries"), 1);
  EXPECT_TRUE(delete_task_time_entry(ctx, "missing", "i1"));
  EXPECT_TRUE(delete_task_time_entry(ctx, entry, "i1").value().entries.empty());
  EXPECT_EQ(count("time_entries"), 0);
}

class StickyOpsTest : public test::PlanningOps {
 protected:
  // The returned note carries the stamp from its creation, not the one its save produced. Load it
  // again before another save, or that save is a conflict.
  Sticky note_with(OpsContext& ctx, const std::string& content) {
    Sticky note = create_sticky_note(ctx, kAna).value();
    note.content = content;
    // EXPECT is needed here because the ASSERT macros can only be used in functions that return
    // void.
    EXPECT_TRUE(save_sticky_note(ctx, note));
    return note;
  }
};

TEST_F(StickyOpsTest, ANewNoteOnAnEmptyDatabaseMakesItsWorkspaceFirst) {
  // Clears the fixture's rows so that the call must first make the user and the workspace that the
  // note refers to.
  exec("DELETE FROM workspaces; DELETE FROM users;");
  OpsContext ctx = context();
  auto note = new_sticky_note(ctx);
  ASSERT_TRUE(note) << note.error().display();
  EXPECT_EQ(note->theme, "dark");
  EXPECT_EQ(note->kind, StickyKind::Note);
  EXPECT_EQ(note->created_at, test::kNow);
  EXPECT_EQ(load_workspace(store(), note->workspace_id).value().name, "My workspace");
  EXPECT_EQ(load_user(store(), note->owner_id).value().display_name, "You");
}

// The first line with text, trimmed, becomes the title. The rest becomes the description, with
// CRLF turned into LF and the trailing line break dropped, so three CRLF lines give a title and
// two lines joined by one LF.
TEST_F(StickyOpsTest, FilingANoteSplitsTitleFromDescription) {
  struct Case {
    const char* content;
    const char* title;
    const char* description;
  } cases[] = {
      {"Buy milk\r\nwhole\r\nnot skimmed\r\n", "Buy milk", "whole\nnot skimmed"},
      {"\n\n  Call Ana  \n\n", "Call Ana", ""},
      {"One\nTwo\nThree", "One", "Two\nThree"},
  };
  OpsContext ctx = context();
  ctx.explicit_user_id = kAna;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.content);
    Sticky note = note_with(ctx, c.content);
    auto task = file_sticky_as_task(ctx, note.id);
    ASSERT_TRUE(task) << task.error().display();
    EXPECT_EQ(task->title, c.title);
    EXPECT_EQ(task->description, c.description);
    // Filing keeps the note and turns it into a reference to its task, so the stored row has to be
    // read again to see the change.
    Sticky filed = load_sticky(store(), note.id).value();
    EXPECT_EQ(filed.issue_id, task->id);
    EXPECT_EQ(filed.kind, StickyKind::IssueRef);
    // Filing again answers the same task.
    std::int64_t tasks = count("issues");
    EXPECT_EQ(file_sticky_as_task(ctx, note.id).value().id, task->id);
    EXPECT_EQ(count("issues"), tasks);
  }
  Sticky blank = note_with(ctx, "  \r\n \n ");
  EXPECT_EQ(file_sticky_as_task(ctx, blank.id).error().display(), "Write something first.");
  // This step comes last because no note can be filed once the workspace has no team.
  exec("DELETE FROM teams WHERE workspace_id = 'w1'");
  Sticky teamless = note_with(ctx, "Anything");
  EXPECT_EQ(file_sticky_as_task(ctx, teamless.id).error().display(), "There's no team to add this to yet.");
}

// A save is accepted only over the stamp the store still holds, so one window cannot silently
// overwrite another. It writes what the window edits, such as content, theme, pinned and geometry,
// and ignores the kind, title and issue_id it is handed.
TEST_F(StickyOpsTest, AWindowSavesItsSixFieldsOverTheStampItSaw) {
  OpsContext ctx = context();
  ctx.explicit_user_id = kAna;
  Sticky note = note_with(ctx, "Call Ana");
  note = load_sticky(store(), note.id).value();
  std::string task = file_sticky_as_task(ctx, note.id).value().id;
  Sticky filed = load_sticky(store(), note.id).value();

  // The window still holds the note as it opened it: what filing changed stays.
  Sticky window = filed;
  window.kind = StickyKind::Note;
  window.title = "from the window";
  window.issue_id.reset();
  window.content = "Call Ana\nand Bo";
  window.theme = "paper";
  window.pinned = true;
  window.geometry = StickyGeometry{-20, 40, 400, 380};
  auto stamp = save_sticky_note(ctx, window);
  ASSERT_TRUE(stamp) << stamp.error().display();
  // If the stamps were equal, the repeated save further down would pass as current instead of
  // being refused.
  EXPECT_GT(*stamp, filed.updated_at) << "stamps strictly increase even when the clock stands still";
  Sticky saved = load_sticky(store(), note.id).value();
  EXPECT_EQ(saved.updated_at, *stamp);
  EXPECT_EQ(saved.content, "Call Ana\nand Bo");
  EXPECT_EQ(saved.theme, "paper");
  EXPECT_TRUE(saved.pinned);
  ASSERT_TRUE(saved.geometry);
  EXPECT_EQ(saved.geometry->x, -20);
  EXPECT_EQ(saved.geometry->height, 380u);
  EXPECT_EQ(saved.kind, StickyKind::IssueRef);
  EXPECT_EQ(saved.title, filed.title);
  EXPECT_EQ(saved.issue_id, task);

  // A second save over the old stamp lost to the first; one over the new one lands.
  auto stale = save_sticky_note(ctx, window);
  ASSERT_FALSE(stale);
  EXPECT_EQ(stale.error().kind(), ErrorKind::Conflict);
  window.updated_at = *stamp;
  // A missing geometry is written like any other value: it clears the stored one and does not mean
  // "leave as it is".
  window.geometry.reset();
  ASSERT_TRUE(save_sticky_note(ctx, window));
  EXPECT_FALSE(load_sticky(store(), note.id).value().geometry);

  // Saving never makes a note.
  Sticky gone = window;
  gone.id = "no-such-note";
  EXPECT_EQ(save_sticky_note(ctx, gone).error().kind(), ErrorKind::NotFound);
  EXPECT_FALSE(load_sticky(store(), "no-such-note"));
}

TEST_F(StickyOpsTest, ANoteWindowOpensWithoutATaskThatIsGone) {
  OpsContext ctx = context();
  ctx.explicit_user_id = kAna;
  Sticky note = note_with(ctx, "Task");
  std::string task = file_sticky_as_task(ctx, note.id).value().id;
  auto opened = sticky_bootstrap_data(ctx, note.id).value();
  ASSERT_TRUE(opened.issue);
  EXPECT_EQ(opened.issue->id, task);
  // This is the theme setting, not the note's own theme: it reads "system" here and "dark" once
  // the setting is written below.
  EXPECT_EQ(opened.theme, "system");
  ASSERT_EQ(opened.themes.size(), 8u);
  EXPECT_EQ(json::to_text(opened.themes[6]),
            R"j({"key":"dark","label":"Dark","swatch":"#111827","shell":"#101827","toolbar":"rgba(255,255,255,.06)",)j"
            R"j("surface":"rgba(255,255,255,.07)","text":"#f8fafc","muted":"#b6c2d3","accent":"#7aa2ff"})j");
  set_setting("theme", "dark");
  exec("UPDATE stickies SET issue_id = NULL; PRAGMA foreign_keys = OFF; UPDATE stickies SET issue_id = 'gone'; "
       "PRAGMA foreign_keys = ON;");
  auto orphan = sticky_bootstrap_data(ctx, note.id);
  ASSERT_TRUE(orphan) << orphan.error().display();
  EXPECT_FALSE(orphan->issue);
  EXPECT_EQ(orphan->theme, "dark");
  EXPECT_EQ(sticky_bootstrap_data(ctx, "missing").error().kind(), ErrorKind::NotFound);
}

// The limit holds for the decoded bytes. 4,194,304 bytes and one byte more both encode to
// 5,592,408 characters, so the length of the text cannot tell the second case from the first and
// its bytes must be counted. A text of 5,592,412 characters is the next valid length and is too
// long whatever it holds.
TEST_F(StickyOpsTest, PicturesUpToFourMebibytesInStrictBase64) {
  OpsContext ctx = context();
  Sticky note = create_sticky_note(ctx, kAna).value();
  std::string largest(kMaxNoteImageBytes, 'x');
  struct Case {
    std::string data;
    const char* refusal;
  } cases[] = {
      {base64_encode(largest), nullptr},
      {base64_encode(largest + "x"), "A note takes up to 4MB"},
      {"aGk", "That image could not be read."},  // "hi" without its padding
      // Too long is told before anything is decoded, even for text that is no Base64.
      {std::string(5'592'412, '!'), "A note takes up to 4MB"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.data.size());
    auto added = attach_note_picture(ctx, note.id, "p.png", "image/png", c.data);
    if (!c.refusal) {
      ASSERT_TRUE(added) << added.error().display();
      EXPECT_EQ(added->bytes, kMaxNoteImageBytes);
      continue;
    }
    ASSERT_FALSE(added);
    EXPECT_NE(added.error().display().find(c.refusal), std::string::npos) << added.error().display();
  }
  // An empty file name is accepted, and the type is trimmed and put in lower case before it is
  // stored, so the data URL below is well formed.
  auto small = attach_note_picture(ctx, note.id, "", " IMAGE/PNG ", "aGk=").value();
  EXPECT_EQ(small.mime, "image/png");
  EXPECT_EQ(note_picture_data_url(ctx, small.id).value(), "data:image/png;base64,aGk=");
  EXPECT_EQ(note_picture_data_url(ctx, "missing").error().kind(), ErrorKind::NotFound);
}

class ViewOpsTest : public test::PlanningOps {};

// Without grouping there is one unnamed group even when it holds no task. Grouping by state yields
// no group for an empty team unless show_empty_groups is set; then kTeam shows five, though this
// test inserts no task.
TEST_F(ViewOpsTest, RunningAViewOfAnEmptyTeam) {
  OpsContext ctx = context();
  ViewSpec spec;
  auto none = run_view_query(ctx, kWorkspace, "t-empty", spec).value();
  ASSERT_EQ(none.groups.size(), 1u);
  EXPECT_EQ(none.groups[0].label, "");
  EXPECT_TRUE(none.groups[0].tasks.empty());
  spec.group_by = GroupBy::State;
  EXPECT_TRUE(run_view_query(ctx, kWorkspace, "t-empty", spec).value().groups.empty());
  spec.show_empty_groups = true;
  EXPECT_EQ(run_view_query(ctx, kWorkspace, kTeam, spec).value().groups.size(), 5u);
}

// No user is named in the context, so the view goes to the default acting user. The name is
// trimmed before it is checked, which is why two spaces count as no name. The count of 1 shows
// that neither refused view left a row.
TEST_F(ViewOpsTest, ASavedViewBelongsToTheActingUserAndItsWorkspace) {
  OpsContext ctx = context();
  auto view = create_user_view(ctx, kWorkspace, std::string_view(kTeam), "  Mine  ", ViewSpec{});
  ASSERT_TRUE(view) << view.error().display();
  EXPECT_EQ(view->name, "Mine");
  EXPECT_EQ(load_user(store(), view->owner_id).value().display_name, "You");
  EXPECT_EQ(create_user_view(ctx, kWorkspace, std::nullopt, "  ", ViewSpec{}).error().display(),
            "A view needs a name.");
  auto elsewhere = create_user_view(ctx, kWorkspace, std::string_view("t9"), "Stray", ViewSpec{});
  ASSERT_FALSE(elsewhere);
  EXPECT_EQ(elsewhere.error().display(), "That team is in a different workspace.");
  EXPECT_EQ(count("views"), 1);
  // With neither argument given the name stays as it was, but the view is still looked up, so an
  // unknown id is NotFound.
  EXPECT_EQ(update_view(ctx.store, view->id, std::nullopt, std::nullopt).value().name, "Mine");
  EXPECT_EQ(update_view(ctx.store, "missing", std::nullopt, std::nullopt).error().kind(), ErrorKind::NotFound);
}

}  // namespace
}  // namespace wenlo
