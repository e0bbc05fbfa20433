// Three replicas edit one workspace at random and exchange their changes in
// random splits, orders and duplicates; once all changes are everywhere they
// must hold the same data. Seeds are reproducible: a failure names its seed.
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "core/base/clock.hpp"
#include "core/model/enums.hpp"
#include "core/model/issue.hpp"
#include "core/model/planning.hpp"
#include "core/model/workspace.hpp"
#include "core/sqlite/query.hpp"
#include "core/store/columns.hpp"
#include "core/store/issue_changes.hpp"
#include "core/store/labels_links.hpp"
#include "core/sync/entity_specs.hpp"
#include "core/sync/replicas.hpp"

namespace wenlo {
namespace {

// Drives three replicas through random edits and exchanges, then compares full dumps of their
// databases. Each seed makes one team and one shared task, and each step either lets a replica
// push and some replica pull, or has an Editor make one random edit through the store. After a
// settle, two last edits of the shared task are made on different replicas and settled again; then
// the dumps must match and the integrity queries must find nothing. One generator feeds the
// choices of a run, so an added or removed draw changes what every later step of that seed does.
// The queries here return one text column per row.
std::vector<std::string> dump_rows(const Store& store, const std::string& sql) {
  auto lock = store.lock();
  auto st = lock->conn().prepare(sql);
  EXPECT_TRUE(st) << sql << ": " << st.error().display();
  if (!st) return {};
  auto rows = st->all([](const sqlite::Row& r) { return r.text(0); });
  EXPECT_TRUE(rows) << sql;
  return rows.value_or(std::vector<std::string>());
}

// Every replicated column of every row, as SQL quotes them. A task's or a
// cycle's number is left out: a number taken here by another row is renumbered.
std::vector<std::string> replicated_state(const Store& store) {
  std::vector<std::string> out;
  for (const EntitySpec& spec : ENTITY_SPECS) {
    if (spec.table == "workspaces") continue;
    // Builds one SQL text expression per table. For issues with a column title it reads 'issues '
    // || id || ' title=' || quote(title). The quote call matters for nulls: it gives the text
    // NULL, while a bare null would turn the whole concatenated row into null.
    std::string cols = "'" + std::string(spec.table) + " ' || id";
    std::vector<std::string_view> seen;
    for (auto group : {spec.required, spec.insert_only, spec.mutable_columns})
      for (const ColumnSpec& c : group) {
        // A column may be listed in more than one group, and is printed once.
        if (c.column == "number" || std::ranges::find(seen, c.column) != seen.end()) continue;
        seen.push_back(c.column);
        cols += " || ' " + std::string(c.column) + "=' || quote(" + std::string(c.column) + ")";
      }
    for (auto& row : dump_rows(store, "SELECT " + cols + " FROM " + std::string(spec.table) + " ORDER BY id"))
      out.push_back(std::move(row));
  }
  // Ordering by the composed text makes the dump independent of the order in which each replica
  // inserted its rows.
  const char* extras[] = {
      "SELECT 'tag ' || issue_id || ' ' || label_id FROM issue_labels ORDER BY 1",
      "SELECT 'link ' || from_issue_id || ' ' || to_issue_id || ' ' || kind FROM issue_relations ORDER BY 1",
      "SELECT 'goal ' || initiative_id || ' ' || project_id FROM initiative_projects ORDER BY 1",
      "SELECT 'text ' || id || ' ' || quote(description) FROM issues ORDER BY id",
  };
  for (const char* sql : extras)
    for (auto& row : dump_rows(store, sql)) out.push_back(std::move(row));
  return out;
}

// Random local edits of one replica, each through the store's own operations.
class Editor {
 public:
  Editor(test::Replica& r, std::mt19937& rng, int step) : r_(r), store_(*r.store), rng_(rng), step_(step) {}

  std::vector<std::string> ids(const std::string& sql) { return dump_rows(store_, sql); }
  // Returns a pointer into the given vector, or null when it is empty. The vector must outlive the
  // pointer, so callers keep the list in a local variable instead of passing a temporary.
  template <class T>
  const T* pick(const std::vector<T>& from) {
    return from.empty() ? nullptr : &from[rng_() % from.size()];
  }
  std::string word() { return "w" + std::to_string(rng_() % 1000); }
  // Unique within a run, because a step has at most one editor: user u1 at step 17 gives "ru1-17".
  // Replicas therefore do not create tags of the same name.
  std::string label() { return "r" + r_.user + "-" + std::to_string(step_); }

  void edit() {
    // The number of cases sets the odds: 3 in 14 create a task, 2 in 14 edit one, and each other
    // action has 1 in 14.
    switch (rng_() % 14) {
      case 0: case 1: case 2: return create_task();
      case 3: case 4: return edit_task();
      case 5: return tag_task();
      case 6: return create_tag();
      case 7: return link_tasks();
      case 8: return comment();
      case 9: return delete_something();
      case 10: return column();
      case 11: return cycle();
      case 12: return describe_task();
      default: return jump_clock();
    }
  }

 private:
  // Draws a team and copies its id into team_, since the list it came from ends with this call.
  // Callers must check for null before they use team_, which is empty when the replica has no team
  // yet.
  const std::string* team() {
    static const std::string none;
    auto teams = ids("SELECT id FROM teams ORDER BY id");
    team_ = teams.empty() ? none : teams[rng_() % teams.size()];
    return teams.empty() ? nullptr : &team_;
  }
  std::vector<std::string> tasks() { return ids("SELECT id FROM issues ORDER BY id"); }

  void create_task() {
    if (!team()) return;
    NewIssue n;
    n.workspace_id = test::kSharedWorkspace;
    n.team_id = team_;
    n.title = "Task " + word();
    n.description = rng_() % 2 ? "About " + word() : "";
    n.creator_id = r_.user;
    auto columns = ids("SELECT id FROM workflow_states WHERE team_id = '" + team_ + "' ORDER BY id");
    if (auto c = pick(columns)) n.state_id = *c;
    auto all = tasks();
    if (rng_() % 3 == 0)
      if (auto p = pick(all)) n.parent_id = *p;
    auto users = ids("SELECT id FROM users ORDER BY id");
    if (rng_() % 2)
      if (auto u = pick(users)) n.assignee_id = *u;
    (void)store_.create_issue(n);
  }

  // Each field is changed or left alone by its own draw, so concurrent edits of one task overlap
  // in some fields and differ in others. A patch may also end up with no field set.
  void edit_task() {
    auto all = tasks();
    auto id = pick(all);
    if (!id) return;
    IssuePatch p;
    if (rng_() % 2) p.title = "Renamed " + word();
    if (rng_() % 2) p.priority = static_cast<Priority>(rng_() % 5);
    if (rng_() % 3 == 0) p.estimate = json::Patch<std::int64_t>::set(rng_() % 8);
    if (rng_() % 3 == 0) p.due_date = json::Patch<Timestamp>::set(Timestamp::from_unix_millis(1'700'000'000'000 + (rng_() % 1000) * 86'400'000));
    // Only a task named as its own parent is filtered out. Longer loops, such as two tasks that
    // name each other, do reach update_issue, whose result is ignored.
    if (rng_() % 4 == 0)
      if (auto other = pick(all); other && *other != *id) p.parent_id = json::Patch<std::string>::set(*other);
    if (rng_() % 4 == 0) {
      // The join limits the choice to columns of the task's own team.
      auto columns = ids("SELECT s.id FROM workflow_states s JOIN issues i ON i.team_id = s.team_id WHERE i.id = '" +
                         *id + "' ORDER BY s.id");
      if (auto c = pick(columns)) p.state_id = *c;
    }
    (void)store_.update_issue(*id, r_.user, p);
  }

  void describe_task() {
    auto all = tasks();
    auto id = pick(all);
    if (!id) return;
    auto text = ids("SELECT description FROM issues WHERE id = '" + *id + "'");
    IssuePatch p;
    std::string now = text.empty() ? "" : text.front();
    // Insert a word somewhere, so that concurrent edits interleave.
    std::size_t at = now.empty() ? 0 : rng_() % (now.size() + 1);
    // Keeps the old text and only adds to it: "abc" cut at 1 with the word "w7" becomes "a w7bc".
    // The cut is a byte offset, which cannot split a character because the descriptions written
    // here are plain ASCII.
    p.description = now.substr(0, at) + " " + word() + now.substr(at);
    (void)store_.update_issue(*id, r_.user, p);
  }

  void tag_task() {
    auto all = tasks();
    auto id = pick(all);
    if (!id) return;
    // Hands over a whole new set instead of one change, so a single call can add some tags and
    // drop others, or drop them all.
    std::vector<std::string> chosen;
    for (auto& tag : ids("SELECT id FROM labels ORDER BY id"))
      if (rng_() % 2) chosen.push_back(tag);
    (void)store_.set_issue_labels(*id, chosen);
  }

  void create_tag() { (void)store_.create_label(test::kSharedWorkspace, label(), "#123456"); }

  void link_tasks() {
    auto all = tasks();
    auto a = pick(all);
    auto b = pick(all);
    if (!a || !b || *a == *b) return;
    // Draws the values 0 to 2; a relation kind beyond these would not be exercised.
    auto kind = static_cast<RelationKind>(rng_() % 3);
    if (rng_() % 3 == 0) {
      (void)store_.unrelate_issues(*a, *b, kind);
    } else {
      (void)store_.relate_issues(*a, *b, kind);
    }
  }

  void comment() {
    auto all = tasks();
    auto id = pick(all);
    if (!id) return;
    auto comments = ids("SELECT id FROM comments WHERE issue_id = '" + *id + "' AND deleted_at IS NULL ORDER BY id");
    if (!comments.empty() && rng_() % 4 == 0) {
      (void)store_.delete_comment(*pick(comments));
      return;
    }
    // Views a string owned by the comments list, which lives until add_comment has returned. The
    // list holds comments of this task only, as a reply has to stay on its parent's task.
    std::optional<std::string_view> parent;
    if (!comments.empty() && rng_() % 2) parent = *pick(comments);
    (void)store_.add_comment(*id, r_.user, "Note " + word(), parent);
  }

  void delete_something() {
    // One draw in three is for a tag, and ends there even when no tag exists; the others delete a
    // task.
    if (rng_() % 3 == 0) {
      auto tags = ids("SELECT id FROM labels ORDER BY id");
      if (auto t = pick(tags)) (void)store_.delete_label(*t);
      return;
    }
    auto all = tasks();
    if (auto id = pick(all)) (void)store_.delete_issue(*id);
  }

  void column() {
    if (!team()) return;
    auto columns = ids("SELECT id FROM workflow_states WHERE team_id = '" + team_ + "' ORDER BY id");
    if (rng_() % 2 && !columns.empty()) {
      std::string name = "Col " + word();
      (void)store_.update_column(*pick(columns), name, std::nullopt, std::nullopt, std::nullopt);
      return;
    }
    NewBoardColumn c;
    c.team_id = team_;
    c.name = "Col " + word();
    c.kind = static_cast<StateKind>(rng_() % 5);
    c.color = "#abcdef";
    (void)store_.create_column(c);
  }

  void cycle() {
    if (!team()) return;
    auto cycles = ids("SELECT id FROM cycles WHERE team_id = '" + team_ + "' ORDER BY id");
    auto all = ids("SELECT id FROM issues WHERE team_id = '" + team_ + "' ORDER BY id");
    // Both lists are of the same team, so a task is only put into a cycle of its own team. Without
    // a cycle or a task a new cycle is made instead.
    if (!cycles.empty() && !all.empty() && rng_() % 2) {
      (void)store_.set_issue_cycle(*pick(all), r_.user, *pick(cycles));
      return;
    }
    CreateCycleArgs args;
    args.team_id = team_;
    // Starts fall on one of 100,000 days, so the seven-day cycles of a team seldom overlap. The
    // cast comes first because that many days in milliseconds do not fit 32 bits.
    args.starts_at = Timestamp::from_unix_millis(1'700'000'000'000 + std::int64_t(rng_() % 100000) * 86'400'000);
    args.ends_at = *args.starts_at.plus_seconds(7 * 86'400);
    (void)store_.create_cycle(args);
  }

  // The device's clock runs ahead for a while: its edits carry later clocks.
  void jump_clock() {
    auto lock = store_.lock();
    // Less than one hour ahead of the real time. The upsert keeps the larger of the stored and the
    // new value, so a small draw never sets the clock back.
    const std::int64_t ahead = current_time().unix_millis() + std::int64_t(rng_() % 3'600'000);
    (void)run_sql(lock->conn(),
                  "INSERT INTO sync_remote_clock (id, hlc_wall, hlc_counter) VALUES (1, ?1, 0) ON CONFLICT (id) "
                  "DO UPDATE SET hlc_wall = MAX(hlc_wall, excluded.hlc_wall)",
                  ahead);
  }

  test::Replica& r_;
  const Store& store_;
  // Shared with run_seed, not copied: a copy would repeat the same draws in the next step.
  std::mt19937& rng_;
  int step_;
  std::string team_;
};

// One seed: a team made on the first replica, then random edits and exchanges.
void run_seed(unsigned seed, int steps) {
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 rng(seed);
  test::Replicas replicas(3);
  // Only the first replica makes the team. The others receive it in the settle below, and until a
  // replica has a team its task, column and cycle edits return early.
  ASSERT_TRUE(replicas[0].store->create_team(test::kSharedWorkspace, "Core", "CORE"));
  // Two edits of different fields of one task, made apart, must both survive.
  NewIssue n;
  n.workspace_id = test::kSharedWorkspace;
  n.team_id = replicas[0].store->load_teams(test::kSharedWorkspace).value().front().id;
  n.title = "Shared";
  n.creator_id = replicas[0].user;
  const std::string shared = replicas[0].store->create_issue(n).value().id;
  replicas.settle();

  for (int step = 0; step < steps; ++step) {
    test::Replica& r = replicas[rng() % replicas.size()];
    if (rng() % 4 == 0) {
      replicas.push(r);
      // The puller is drawn separately from the pusher, so a replica may go on editing for many
      // steps without having seen what others pushed.
      replicas.pull_shuffled(replicas[rng() % replicas.size()], rng);
    } else {
      Editor(r, rng, step).edit();
    }
  }
  // Once each replica has seen every clock, edits of two fields made on two
  // replicas without seeing each other must both survive.
  replicas.settle();
  IssuePatch title;
  title.title = "Shared " + std::to_string(seed);
  (void)replicas[1].store->update_issue(shared, replicas[1].user, title);
  IssuePatch estimate;
  // At least 100, while random edits set estimates of 0 to 7, so a leftover random value cannot
  // pass for this one. Seed 7 gives the title "Shared 7" and the estimate 107.
  estimate.estimate = json::Patch<std::int64_t>::set(seed % 50 + 100);
  (void)replicas[2].store->update_issue(shared, replicas[2].user, estimate);
  replicas.settle();

  const auto expected = replicated_state(*replicas[0].store);
  // Replica 0 is the reference for the comparison, but the loop still includes it for the checks
  // that follow.
  for (std::size_t i = 0; i < replicas.size(); ++i) {
    const Store& store = *replicas[i].store;
    if (i > 0) {
      auto got = replicated_state(store);
      // Finds the first differing row for the message. When one dump is the beginning of the
      // other, one iterator is at its end, hence the end checks below.
      auto diff = std::ranges::mismatch(expected, got);
      ASSERT_EQ(got, expected) << "replica " << i << " first differs at: "
                               << (diff.in1 == expected.end() ? "<end>" : *diff.in1) << " vs "
                               << (diff.in2 == got.end() ? "<end>" : *diff.in2);
    }
    // Compared with an empty list rather than tested for emptiness, so that a failure prints the
    // rows left over.
    EXPECT_EQ(dump_rows(store, "SELECT entity || ' ' || entity_id || ' ' || payload FROM sync_parked"),
              std::vector<std::string>())
        << "replica " << i;
    EXPECT_TRUE(dump_rows(store, "SELECT \"table\" || ' ' || rowid FROM pragma_foreign_key_check").empty());
    // Deletes dominate: no deleted row is back anywhere.
    EXPECT_TRUE(dump_rows(store, "SELECT t.entity_id FROM sync_tombstones t WHERE t.entity = 'issues' AND "
                                 "EXISTS (SELECT 1 FROM issues i WHERE i.id = t.entity_id)")
                    .empty());
    auto shared_row = dump_rows(store, "SELECT title || ' ' || estimate FROM issues WHERE id = '" + shared + "'");
    // A random edit may have deleted the shared task, and then there is no row to check.
    if (!shared_row.empty())
      EXPECT_EQ(shared_row.front(), "Shared " + std::to_string(seed) + " " + std::to_string(seed % 50 + 100));
  }
}

// A value that does not begin with a number counts as 0, not as the fallback.
int env_or(const char* name, int fallback) {
  const char* v = std::getenv(name);
  return v ? std::atoi(v) : fallback;
}

TEST(Convergence, ThreeReplicasHoldTheSameDataOnceAllChangesArrived) {
  // `make soak` raises both.
  const int seeds = env_or("WENLO_SYNC_SEEDS", 200);
  const int steps = env_or("WENLO_SYNC_STEPS", 40);
  // To run one failing seed again, set this to that seed and WENLO_SYNC_SEEDS to 1, with the same
  // number of steps.
  const unsigned first = static_cast<unsigned>(env_or("WENLO_SYNC_FIRST_SEED", 1));
  for (unsigned seed = first; seed < first + static_cast<unsigned>(seeds); ++seed) {
    run_seed(seed, steps);
    // A failed assertion in run_seed only leaves that function, so the loop has to look for it to
    // stop at the first failing seed.
    if (HasFatalFailure() || HasNonfatalFailure()) return;
  }
}

}  // namespace
}  // namespace wenlo
