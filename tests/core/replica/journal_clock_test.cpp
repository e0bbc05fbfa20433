// Random runs of every kind of store operation that journals, on one file:
// whatever the mix, this device's clocks are unique and rise with the
// journal's rows, so a merge elsewhere never depends on arrival order.
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "core/base/clock.hpp"
#include "core/base/try.hpp"
#include "core/messages/results_tools.hpp"
#include "core/model/automation.hpp"
#include "core/model/issue.hpp"
#include "core/model/planning.hpp"
#include "core/model/view.hpp"
#include "core/model/workspace.hpp"
#include "core/records/attachments.hpp"
#include "core/records/columns.hpp"
#include "core/records/comments.hpp"
#include "core/records/cycles.hpp"
#include "core/records/first_run.hpp"
#include "core/records/goals.hpp"
#include "core/records/import.hpp"
#include "core/model/issue_changes.hpp"
#include "core/records/issue_create.hpp"
#include "core/records/issue_edit.hpp"
#include "core/records/labels_links.hpp"
#include "core/records/milestones.hpp"
#include "core/records/projects.hpp"
#include "core/records/recurrences.hpp"
#include "core/records/rules.hpp"
#include "core/records/teams.hpp"
#include "core/records/templates.hpp"
#include "core/records/time_entries.hpp"
#include "core/records/views.hpp"
#include "core/sqlite/query.hpp"
#include "core/replica/pull.hpp"
#include "core/replica/snapshot.hpp"
#include "core/store/task_fixture.hpp"
#include "core/replica/hlc.hpp"

namespace wenlo {
namespace {

// One journal row's clock. The defaulted comparison goes through the members in this order, device
// first, then wall, then counter; reordering them would change what the final check means.
struct Clock {
  std::string device;
  std::int64_t wall;
  std::int64_t counter;
  auto operator<=>(const Clock&) const = default;
};

// GoogleTest finds this function by its name and prints clocks with it when an assertion fails.
void PrintTo(const Clock& c, std::ostream* out) { *out << c.device << "/" << c.wall << "/" << c.counter; }

class JournalClockTest : public test::TaskFixture {
 protected:
  // Ignores refusals (a deleted task, a taken name): only what was journalled counts.
  template <class R>
  static void attempt(const R&) {}

  // The list must not be empty. Deleted tasks stay in tasks_, so a step may draw one and be
  // refused.
  const std::string& any(const std::vector<std::string>& ids) { return ids[pick(ids.size())]; }
  // n must be at least 1: for 0, n - 1 wraps round to the largest size_t and the draw could be
  // almost any index.
  std::size_t pick(std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng_); }
  // made_ grows for the whole test and does not restart with a seed, so a name is not used twice.
  std::string name(const char* what) { return std::string(what) + " " + std::to_string(++made_); }

  void file_task(const std::string& creator) {
    NewIssue n = new_issue(name("task"));
    n.creator_id = creator;
    // pick(2) is 0 or 1, so each optional part is present in about half the tasks.
    if (pick(2)) n.assignee_id = kBen;
    if (pick(2)) n.description = "with a description";
    // Only a task that was really created is kept for later steps to work on.
    if (auto i = create_issue(store(), n)) tasks_.push_back(i->id);
  }

  // A change from elsewhere, stamped an hour ahead of this machine's clock.
  void pull() {
    SyncOp op;
    op.id = name("pulled");
    op.workspace_id = kWorkspace;
    op.entity = "labels";
    op.entity_id = op.id;
    op.op = OpKind::Insert;
    // 3'600'000 ms is an hour. The device is "peer", so a journal that took up the pulled entry
    // itself would fail the one-device check.
    op.at = make_hlc(current_time().unix_millis() + 3'600'000, static_cast<std::uint32_t>(pick(4)), "peer");
    op.fields = {{"id", op.id, op.at},
                 {"workspaceId", kWorkspace, op.at},
                 {"name", op.id, op.at},
                 {"color", "#123456", op.at}};
    attempt(apply_pulled_ops(store(), {op}));
  }

  void import_batch() {
    ImportPreview preview;
    preview.labels = {"imported"};
    for (int i = 0; i < 3; ++i) {
      ImportRow row;
      row.title = name("imported");
      // The middle one of the three rows goes without the label, so one batch holds both sorts.
      if (i != 1) row.labels = {"imported"};
      preview.tasks.push_back(row);
    }
    attempt(apply_import(store(), kWorkspace, kTeam, kCai, preview, {}));
  }

  void run_recurrence() {
    IssueTemplate payload;
    payload.title = name("repeating");
    // The recurrence takes the template's id, so a refused template ends the step.
    auto t = create_template(store(), kWorkspace, std::nullopt, payload.title, payload);
    if (!t) return;
    attempt(create_recurrence(store(), kWorkspace, kTeam, t->id, Cadence::Daily, 1, current_time()));
    User ana;
    ana.id = kAna;
    attempt(run_due_recurrences(store(), current_time(), ana));
  }

  // Every operation kind that writes journal entries, each a step a run may take.
  std::vector<std::function<void()>> steps() {
    return {
        [&] {
          file_task(any({kAna, kBen, kCai}));
        },
        [&] {
          User you;
          you.id = name("u-local");
          you.display_name = "You";
          // The task is filed under the id of the user that the claim returned, which need not be
          // the one made up above.
          if (auto u = claim_local_user(store(), you)) file_task(u->id);
        },
        [&] {
          IssuePatch p;
          p.title = name("renamed");
          p.assignee_id = json::Patch<std::string>::set(kCai);
          attempt(update_issue(store(), any(tasks_), kAna, p));
        },
        [&] {
          attempt(move_issue(store(), any(tasks_), kAna, any({kTodo, kDoing, kDone}), std::nullopt, std::nullopt));
        },
        [&] { attempt(delete_issue(store(), any(tasks_))); },
        [&] {
          // Labels gather in labels_ over the steps, and the task gets one of those made so far,
          // not necessarily the new one.
          if (auto l = create_label(store(), kWorkspace, name("tag"), "#ff0000")) labels_.push_back(l->id);
          if (!labels_.empty()) attempt(set_issue_labels(store(), any(tasks_), {any(labels_)}));
        },
        [&] { attempt(relate_issues(store(), any(tasks_), any(tasks_), RelationKind::Blocks)); },
        [&] { attempt(unrelate_issues(store(), any(tasks_), any(tasks_), RelationKind::Blocks)); },
        [&] {
          auto c = add_comment(store(), any(tasks_), kBen, "a comment", std::nullopt);
          // About half the comments are deleted again at once, so an insert and a delete follow
          // each other closely.
          if (c && pick(2)) attempt(delete_comment(store(), c->id));
        },
        [&] {
          auto team = create_team(store(), kWorkspace, name("team"), "K" + std::to_string(made_));
          if (team) attempt(rename_team(store(), team->id, name("team")));
        },
        [&] {
          NewBoardColumn c;
          c.team_id = kTeam;
          c.name = name("column");
          auto made = create_column(store(), c);
          if (made && pick(2)) attempt(delete_column(store(), made->id, std::string(kTodo)));
        },
        [&] { attempt(create_view(store(), kWorkspace, kAna, name("view"), ViewSpec{}, std::nullopt, true)); },
        [&] {
          NewProject p;
          p.workspace_id = kWorkspace;
          p.name = name("project");
          // A milestone needs the id of its project, so it is tried only after the project was
          // created.
          if (auto made = create_project(store(), p))
            attempt(create_milestone(store(), NewMilestone{made->id, name("milestone"), std::nullopt}));
        },
        [&] {
          if (auto g = create_initiative(store(), kWorkspace, name("goal")))
            attempt(rename_initiative(store(), g->id, name("goal")));
        },
        [&] { run_recurrence(); },
        [&] {
          attempt(start_timer(store(), any(tasks_), kAna));
          attempt(stop_timer(store(), kAna));
          attempt(log_time(store(), any(tasks_), kBen, 15, "logged"));
        },
        [&] {
          // Read once, so both ends of the cycle come from the same instant; 7 * 86'400 seconds is
          // seven days.
          Timestamp start = current_time();
          attempt(create_cycle(store(), {kTeam, name("cycle"), start, *start.plus_seconds(7 * 86'400)}));
        },
        [&] { attempt(add_attachment(store(), "issue", any(tasks_), "notes.txt", "text/plain", "aGVsbG8=")); },
        [&] { import_batch(); },
        [&] { pull(); },
        [&] { attempt(export_workspace_snapshot(store(), kWorkspace)); },
        [&] {
          NewAutomation rule{kTeam, name("rule"), trigger::Created{}, {}, {action::SetPriority{Priority::High}}};
          attempt(create_automation(store(), rule));
        },
    };
  }

  std::vector<Clock> clocks_in_row_order() {
    std::vector<Clock> out;
    auto lock = store().lock();
    // rowid gives the order of insertion. Sorting by clock instead would hide the very disorder
    // the test looks for.
    auto rows = query_all(lock->conn(), "SELECT device_id, hlc_wall, hlc_counter FROM sync_ops ORDER BY rowid",
                          [](const sqlite::Row& r) -> Result<Clock> {
                            return Clock{TRY(r.text(0)), TRY(r.integer(1)), TRY(r.integer(2))};
                          });
    EXPECT_TRUE(rows) << rows.error().display();
    // A failed read gives an empty list, which the size check in the test then stops at.
    return rows.value_or(std::vector<Clock>{});
  }

  // Until a seed is set it starts from the generator's fixed default, so the first task is the
  // same in each run.
  std::mt19937 rng_;
  int made_ = 0;
  std::vector<std::string> tasks_;
  std::vector<std::string> labels_;
};

TEST_F(JournalClockTest, EveryEntryOfTheDeviceRisesInTheOrderItWasWritten) {
  // The steps draw from tasks_ without checking it, so one task has to exist before the first
  // step.
  file_task(kAna);
  auto all = steps();
  // The store is kept between seeds: each round adds to the same journal, and the whole of it is
  // checked again. To replay seed 3, seeds 1 and 2 have to run first.
  for (std::uint32_t seed : {1u, 2u, 3u, 4u, 5u}) {
    rng_.seed(seed);
    // Collects the step numbers, which are indexes into all, for the failure message.
    std::string trail;
    for (int i = 0; i < 40; ++i) {
      std::size_t step = pick(all.size());
      trail += std::to_string(step) + " ";
      all[step]();
    }
    const std::vector<Clock> clocks = clocks_in_row_order();
    // Refused steps write nothing, so this makes sure that enough was journalled for the order
    // check to mean something.
    ASSERT_GT(clocks.size(), 40u);
    for (std::size_t i = 1; i < clocks.size(); ++i) {
      // Checked before the order, because the comparison looks at the device first. With equal
      // devices the next line compares wall, then counter, and two equal clocks fail it.
      ASSERT_EQ(clocks[i].device, clocks[0].device) << "the journal holds this device's entries only";
      ASSERT_LT(clocks[i - 1], clocks[i]) << "entry " << i << " after seed " << seed << " steps " << trail;
    }
  }
}

}  // namespace
}  // namespace wenlo
