// Four replicas edit one workspace at random, one of them joining halfway,
// and exchange their changes in random splits, orders and duplicates; once
// all changes are everywhere they must hold the same data, and no work that
// any device's journal says should be there may be missing. Seeds are
// reproducible: a failure names its seed.
#include <gtest/gtest.h>
#include <sodium/core.h>
#include <sodium/randombytes.h>
#include <sodium/randombytes_internal_random.h>
#include <sodium/randombytes_sysrandom.h>

#include <cstdlib>
#include <map>
#include <set>
#include <random>
#include <string>
#include <vector>

#include "core/model/enums.hpp"
#include "core/model/issue.hpp"
#include "core/model/planning.hpp"
#include "core/model/workspace.hpp"
#include "core/records/comments.hpp"
#include "core/records/cycles.hpp"
#include "core/records/issue_create.hpp"
#include "core/records/issue_edit.hpp"
#include "core/sqlite/query.hpp"
#include "core/records/columns.hpp"
#include "core/model/issue_changes.hpp"
#include "core/records/labels_links.hpp"
#include "core/records/teams.hpp"
#include "core/json/text.hpp"
#include "core/json/value_tree.hpp"
#include "core/replica/entity_specs.hpp"
#include "core/replica/replicas.hpp"
#include "core/replica/snapshot.hpp"

namespace wenlo {
namespace {

// While it lives, the random source that ids and device ids are made from
// is a stream drawn from the seed, so a seed makes the same rows every run.
class SeededIds {
 public:
  explicit SeededIds(unsigned seed)
      : was_(std::string_view(randombytes_implementation_name()) == "sysrandom"
                 ? &randombytes_sysrandom_implementation
                 : &randombytes_internal_implementation) {
    // Its first start draws from the source: not from the seed's stream.
    EXPECT_GE(sodium_init(), 0);
    stream_ = std::mt19937_64(seed);
    randombytes_set_implementation(&kSeeded);
  }
  ~SeededIds() { randombytes_set_implementation(was_); }
  SeededIds(const SeededIds&) = delete;
  SeededIds& operator=(const SeededIds&) = delete;

 private:
  randombytes_implementation* was_;
  static inline std::mt19937_64 stream_;
  static const char* name() { return "seeded"; }
  static std::uint32_t random() { return static_cast<std::uint32_t>(stream_()); }
  static void buf(void* const out, const std::size_t size) {
    auto* bytes = static_cast<unsigned char*>(out);
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<unsigned char>(stream_());
  }
  static inline randombytes_implementation kSeeded = {&name, &random, nullptr, nullptr, &buf, nullptr};
};

// Random local edits of one replica, each through the store's own operations.
class Editor {
 public:
  Editor(test::Replicas& replicas, std::size_t who, std::mt19937& rng, int step)
      : replicas_(replicas), who_(who), r_(replicas[who]), store_(*r_.store), rng_(rng), step_(step) {}

  std::vector<std::string> ids(const std::string& sql) { return test::dump_rows(store_, sql); }
  template <class T>
  const T* pick(const std::vector<T>& from) {
    return from.empty() ? nullptr : &from[rng_() % from.size()];
  }
  std::string word() { return "w" + std::to_string(rng_() % 1000); }
  std::string label() { return "r" + r_.user + "-" + std::to_string(step_); }

  void edit() {
    switch (rng_() % 18) {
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
      case 13: return delete_column();
      case 14: return create_team();
      case 15: return export_snapshot();
      default: return jump_clock();
    }
  }

 private:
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
    // Some titles the classifier takes for a bug: with auto-tagging on, each
    // device makes its own "Bug" tag for them.
    n.title = rng_() % 3 == 0 ? "Crash " + word() + " error on save" : "Task " + word();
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
    (void)create_issue(store_, n);
  }

  void edit_task() {
    auto all = tasks();
    auto id = pick(all);
    if (!id) return;
    IssuePatch p;
    if (rng_() % 2) p.title = "Renamed " + word();
    if (rng_() % 2) p.priority = static_cast<Priority>(rng_() % 5);
    if (rng_() % 3 == 0) p.estimate = json::Patch<std::int64_t>::set(rng_() % 8);
    if (rng_() % 3 == 0) p.due_date = json::Patch<Timestamp>::set(Timestamp::from_unix_millis(1'700'000'000'000 + (rng_() % 1000) * 86'400'000));
    if (rng_() % 4 == 0)
      if (auto other = pick(all); other && *other != *id) p.parent_id = json::Patch<std::string>::set(*other);
    if (rng_() % 4 == 0) {
      auto columns = ids("SELECT s.id FROM workflow_states s JOIN issues i ON i.team_id = s.team_id WHERE i.id = '" +
                         *id + "' ORDER BY s.id");
      if (auto c = pick(columns)) p.state_id = *c;
    }
    (void)update_issue(store_, *id, r_.user, p);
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
    p.description = now.substr(0, at) + " " + word() + now.substr(at);
    (void)update_issue(store_, *id, r_.user, p);
  }

  void tag_task() {
    auto all = tasks();
    auto id = pick(all);
    if (!id) return;
    std::vector<std::string> chosen;
    for (auto& tag : ids("SELECT id FROM labels ORDER BY id"))
      if (rng_() % 2) chosen.push_back(tag);
    (void)set_issue_labels(store_, *id, chosen);
  }

  // Names devices share, so that two may make one at once, and names of their own.
  void create_tag() {
    static const char* const shared[] = {"Bug", "Idea", "Later"};
    (void)create_label(store_, test::kSharedWorkspace, rng_() % 2 ? label() : shared[rng_() % 3], "#123456");
  }

  void create_team() {
    static const char* const keys[] = {"OPS", "WEB"};
    (void)wenlo::create_team(store_, test::kSharedWorkspace, "Team " + word(), keys[rng_() % 2]);
  }

  // A column goes, its tasks sent to another of the board.
  void delete_column() {
    if (!team()) return;
    auto columns = ids("SELECT id FROM workflow_states WHERE team_id = '" + team_ + "' ORDER BY id");
    if (columns.size() < 3) return;
    const std::string gone = *pick(columns);
    std::string target = *pick(columns);
    if (target == gone) target = columns[(std::ranges::find(columns, gone) - columns.begin() + 1) % columns.size()];
    (void)wenlo::delete_column(store_, gone, target);
  }

  void export_snapshot() {
    if (rng_() % 3 == 0) (void)export_workspace_snapshot(store_, test::kSharedWorkspace);
  }

  void link_tasks() {
    auto all = tasks();
    auto a = pick(all);
    auto b = pick(all);
    if (!a || !b || *a == *b) return;
    auto kind = static_cast<RelationKind>(rng_() % 3);
    if (rng_() % 3 == 0) {
      (void)unrelate_issues(store_, *a, *b, kind);
    } else {
      (void)relate_issues(store_, *a, *b, kind);
    }
  }

  void comment() {
    auto all = tasks();
    auto id = pick(all);
    if (!id) return;
    auto comments = ids("SELECT id FROM comments WHERE issue_id = '" + *id + "' AND deleted_at IS NULL ORDER BY id");
    if (!comments.empty() && rng_() % 4 == 0) {
      (void)delete_comment(store_, *pick(comments));
      return;
    }
    std::optional<std::string_view> parent;
    if (!comments.empty() && rng_() % 2) parent = *pick(comments);
    (void)add_comment(store_, *id, r_.user, "Note " + word(), parent);
  }

  void delete_something() {
    if (rng_() % 3 == 0) {
      auto tags = ids("SELECT id FROM labels ORDER BY id");
      if (auto t = pick(tags)) (void)delete_label(store_, *t);
      return;
    }
    auto all = tasks();
    if (auto id = pick(all)) (void)delete_issue(store_, *id);
  }

  void column() {
    if (!team()) return;
    auto columns = ids("SELECT id FROM workflow_states WHERE team_id = '" + team_ + "' ORDER BY id");
    if (rng_() % 2 && !columns.empty()) {
      std::string name = "Col " + word();
      (void)update_column(store_, *pick(columns), name, std::nullopt, std::nullopt, std::nullopt);
      return;
    }
    NewBoardColumn c;
    c.team_id = team_;
    c.name = "Col " + word();
    c.kind = static_cast<StateKind>(rng_() % 5);
    c.color = "#abcdef";
    (void)create_column(store_, c);
  }

  void cycle() {
    if (!team()) return;
    auto cycles = ids("SELECT id FROM cycles WHERE team_id = '" + team_ + "' ORDER BY id");
    auto all = ids("SELECT id FROM issues WHERE team_id = '" + team_ + "' ORDER BY id");
    if (!cycles.empty() && !all.empty() && rng_() % 2) {
      (void)set_issue_cycle(store_, *pick(all), r_.user, *pick(cycles));
      return;
    }
    CreateCycleArgs args;
    args.team_id = team_;
    args.starts_at = Timestamp::from_unix_millis(1'700'000'000'000 + std::int64_t(rng_() % 100000) * 86'400'000);
    args.ends_at = *args.starts_at.plus_seconds(7 * 86'400);
    (void)create_cycle(store_, args);
  }

  // The device's clock goes off, ahead or behind, for a while: its edits
  // carry later or earlier clocks. Now and then two days off, past what other
  // devices let a clock from elsewhere move theirs.
  void jump_clock() {
    const std::int64_t off = rng_() % 4 == 0 ? 2 * 86'400'000LL : std::int64_t(rng_() % 3'600'000);
    replicas_.set_skew(who_, rng_() % 2 ? off : -off);
  }

  test::Replicas& replicas_;
  std::size_t who_;
  test::Replica& r_;
  const Store& store_;
  std::mt19937& rng_;
  int step_;
  std::string team_;
};

// One journal entry of any replica, as the lost-work check reads it.
struct Entry {
  std::string entity, id, op;
  std::vector<FieldOp> fields;
  Hlc at;
};

std::vector<Entry> journal_of(const Store& store) {
  std::vector<Entry> out;
  for (const std::string& line :
       test::dump_rows(store, "SELECT json_array(entity, entity_id, op, payload, hlc_wall, hlc_counter, device_id) "
                              "FROM sync_ops WHERE entity IN ('teams', 'labels', 'issues', 'comments')")) {
    const json::Value row = json::parse(line).value();
    Entry e{row[0].get<std::string>(), row[1].get<std::string>(), row[2].get<std::string>(), {},
            Hlc{row[4].get<std::int64_t>(), row[5].get<std::uint32_t>(), row[6].get<std::string>()}};
    e.fields = json::from_text<std::vector<FieldOp>>(row[3].get<std::string>()).value();
    out.push_back(std::move(e));
  }
  return out;
}

std::string as_text(const json::Value& v) {
  if (v.is_null()) return "NULL";
  if (v.is_string()) return v.get<std::string>();
  return json::write(v);
}

// Work the journals of all replicas say must be everywhere, worked out from
// the journals alone: every team, tag, task and comment inserted and never
// deleted (nor the team of its task, nor its task), and the newest value by
// clock of each plain field of a task or comment that is there.
void expect_nothing_lost(test::Replicas& replicas) {
  std::vector<Entry> all;
  for (std::size_t i = 0; i < replicas.size(); ++i)
    for (Entry& e : journal_of(*replicas[i].store)) all.push_back(std::move(e));
  std::set<std::string> deleted;
  std::map<std::string, std::string> owner;  // a task's team, a comment's task
  for (const Entry& e : all) {
    if (e.op == "delete") deleted.insert(e.entity + " " + e.id);
    for (const FieldOp& f : e.fields)
      if (e.op == "insert" && ((e.entity == "issues" && f.field == "teamId") ||
                               (e.entity == "comments" && f.field == "issueId")))
        owner[e.entity + " " + e.id] = (e.entity == "issues" ? "teams " : "issues ") + f.value->get<std::string>();
  }
  auto alive = [&](std::string key) {
    for (int depth = 0; depth < 3 && !key.empty(); ++depth) {
      if (deleted.contains(key)) return false;
      auto it = owner.find(key);
      key = it == owner.end() ? std::string() : it->second;
    }
    return true;
  };
  const std::map<std::string, std::map<std::string, std::string>> plain = {
      {"issues", {{"title", "title"}, {"priority", "priority"}, {"estimate", "estimate"}}},
      {"comments", {{"body", "body"}}},
  };
  std::map<std::string, std::pair<Hlc, std::string>> newest;  // "entity id field" -> (clock, value)
  std::set<std::string> rows;
  for (const Entry& e : all) {
    const std::string key = e.entity + " " + e.id;
    if (!alive(key)) continue;
    if (e.op == "insert") rows.insert(key);
    auto kind = plain.find(e.entity);
    if (kind == plain.end()) continue;
    for (const FieldOp& f : e.fields) {
      if (!kind->second.contains(f.field)) continue;
      const Hlc& at = f.at.device.empty() ? e.at : f.at;
      auto [it, fresh] = newest.try_emplace(key + " " + f.field, at, as_text(*f.value));
      if (!fresh && it->second.first < at) it->second = {at, as_text(*f.value)};
    }
  }
  for (std::size_t i = 0; i < replicas.size(); ++i) {
    const Store& store = *replicas[i].store;
    for (const std::string& key : rows) {
      const std::string table = key.substr(0, key.find(' '));
      const std::string id = key.substr(key.find(' ') + 1);
      EXPECT_FALSE(test::dump_rows(store, "SELECT id FROM " + table + " WHERE id = '" + id + "'").empty())
          << key << " is missing on replica " << i;
    }
    for (const auto& [field_key, value] : newest) {
      const std::string table = field_key.substr(0, field_key.find(' '));
      const std::string rest = field_key.substr(field_key.find(' ') + 1);
      const std::string id = rest.substr(0, rest.find(' '));
      const std::string column = plain.at(table).at(rest.substr(rest.find(' ') + 1));
      if (!rows.contains(table + " " + id)) continue;
      EXPECT_EQ(test::dump_rows(store, "SELECT COALESCE(CAST(" + column + " AS TEXT), 'NULL') FROM " + table +
                                           " WHERE id = '" + id + "'"),
                std::vector<std::string>{value.second})
          << field_key << " on replica " << i;
    }
  }
}

// One seed: a team made on the first replica, then random edits and
// exchanges among three replicas; the fourth joins halfway. `replay`, when
// given, receives every journal entry of every replica with its clock.
void run_seed(unsigned seed, int steps, std::vector<std::string>* replay = nullptr) {
  SCOPED_TRACE("seed " + std::to_string(seed));
  // Made once, before the ids of a seed are drawn.
  (void)test::Replicas::seed_file();
  SeededIds ids(seed);
  std::mt19937 rng(seed);
  test::Replicas replicas(4);
  for (std::size_t i = 0; i < replicas.size(); ++i) {
    auto lock = replicas[i].store->lock();
    ASSERT_TRUE(run_sql(lock->conn(), "INSERT INTO settings (key, value) VALUES ('auto_tag', 'on')"));
  }
  // Two edits of different fields of one task, made apart, must both survive.
  const std::string shared = replicas.team_and_task("Shared");
  replicas.exchange({0, 1, 2});

  for (int step = 0; step < steps; ++step) {
    const std::size_t active = step < steps / 2 ? replicas.size() - 1 : replicas.size();
    replicas.advance(rng() % 5000);
    const std::size_t who = rng() % active;
    if (rng() % 4 == 0) {
      replicas.push(replicas[who]);
      replicas.pull_shuffled(replicas[rng() % active], rng);
    } else {
      Editor(replicas, who, rng, step).edit();
    }
  }
  // Once each replica has seen every clock, edits of two fields made on two
  // replicas without seeing each other must both survive.
  replicas.settle();
  IssuePatch title;
  title.title = "Shared " + std::to_string(seed);
  (void)update_issue(*replicas[1].store, shared, replicas[1].user, title);
  IssuePatch estimate;
  estimate.estimate = json::Patch<std::int64_t>::set(seed % 50 + 100);
  (void)update_issue(*replicas[2].store, shared, replicas[2].user, estimate);
  replicas.settle();

  const auto expected = test::replicated_state(*replicas[0].store);
  for (std::size_t i = 0; i < replicas.size(); ++i) {
    const Store& store = *replicas[i].store;
    if (i > 0) {
      auto got = test::replicated_state(store);
      auto diff = std::ranges::mismatch(expected, got);
      ASSERT_EQ(got, expected) << "replica " << i << " first differs at: "
                               << (diff.in1 == expected.end() ? "<end>" : *diff.in1) << " vs "
                               << (diff.in2 == got.end() ? "<end>" : *diff.in2);
    }
    EXPECT_EQ(test::dump_rows(store, "SELECT entity || ' ' || entity_id || ' ' || payload FROM sync_parked"),
              std::vector<std::string>())
        << "replica " << i;
    EXPECT_TRUE(test::dump_rows(store, "SELECT \"table\" || ' ' || rowid FROM pragma_foreign_key_check").empty());
    // Deletes dominate: no deleted row is back anywhere.
    EXPECT_TRUE(test::dump_rows(store, "SELECT t.entity_id FROM sync_tombstones t WHERE t.entity = 'issues' AND "
                                 "EXISTS (SELECT 1 FROM issues i WHERE i.id = t.entity_id)")
                    .empty());
    auto shared_row = test::dump_rows(store, "SELECT title || ' ' || estimate FROM issues WHERE id = '" + shared + "'");
    if (!shared_row.empty()) {
      EXPECT_EQ(shared_row.front(), "Shared " + std::to_string(seed) + " " + std::to_string(seed % 50 + 100));
    }
  }
  expect_nothing_lost(replicas);
  if (replay)
    for (std::size_t i = 0; i < replicas.size(); ++i)
      for (auto& entry : test::dump_rows(*replicas[i].store,
                                         "SELECT entity_id || ' ' || payload || ' ' || hlc_wall || ' ' || hlc_counter "
                                         "|| ' ' || device_id FROM sync_ops ORDER BY rowid"))
        replay->push_back(std::move(entry));
}

int env_or(const char* name, int fallback) {
  const char* v = std::getenv(name);
  return v ? std::atoi(v) : fallback;
}

TEST(Convergence, ReplicasHoldTheSameDataAndLoseNoWorkOnceAllChangesArrived) {
  // `make soak` raises both.
  const int seeds = env_or("WENLO_SYNC_SEEDS", 200);
  const int steps = env_or("WENLO_SYNC_STEPS", 40);
  const unsigned first = static_cast<unsigned>(env_or("WENLO_SYNC_FIRST_SEED", 1));
  for (unsigned seed = first; seed < first + static_cast<unsigned>(seeds); ++seed) {
    run_seed(seed, steps);
    if (HasFatalFailure() || HasNonfatalFailure()) return;
  }
}

// Replicas take their time and their ids from the test: a failing seed run
// again is the same run, clocks included.
TEST(Convergence, ASeedReplaysExactly) {
  std::vector<std::string> first;
  std::vector<std::string> again;
  run_seed(7, 40, &first);
  run_seed(7, 40, &again);
  ASSERT_FALSE(first.empty());
  EXPECT_EQ(first, again);
}

}  // namespace
}  // namespace wenlo
