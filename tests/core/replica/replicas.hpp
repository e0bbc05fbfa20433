// Replicas of one workspace on real database files, joined by a stand-in
// for the sync service: a log every replica pushes into and pulls from.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "core/model/issue.hpp"
#include "core/model/sync.hpp"
#include "core/model/workspace.hpp"
#include "core/records/issue_create.hpp"
#include "core/records/teams.hpp"
#include "core/records/users.hpp"
#include "core/base/timestamp.hpp"
#include "core/store/store.hpp"
#include "core/replica/exchange.hpp"
#include "core/replica/pull.hpp"
#include "core/replica/queue.hpp"
#include "core/store/temp_dir.hpp"
#include "core/store/test_store.hpp"
#include "core/replica/hlc.hpp"
#include "core/replica/entity_specs.hpp"
#include "core/sqlite/sqlite.hpp"

namespace wenlo::test {

inline constexpr const char* kSharedWorkspace = "w-shared";

// The time every replica reads: a fixed start, moved only by the test and
// by a microsecond each read, so a run replays exactly.
struct World {
  std::int64_t micros = 1'750'000'000'000'000;
};

struct Replica {
  std::optional<Store> store;
  std::string user;
  std::string device;
  std::size_t cursor = 0;  // how far into the service's log it has pulled
};

class Replicas {
 public:
  // Each replica starts from a copy of one migrated file holding the
  // workspace, and adds its own user.
  explicit Replicas(int count) {
    const std::string& seed = seed_file();
    for (int i = 0; i < count; ++i) skew_.push_back(std::make_shared<std::int64_t>(0));
    for (int i = 0; i < count; ++i) {
      const std::string path = dir_.file("replica" + std::to_string(i) + ".db");
      std::filesystem::copy_file(seed, path);
      Replica r;
      r.store.emplace(open_store_file(path).value());
      r.store->lock()->conn().set_clock([world = world_, skew = skew_[i]] {
        const std::int64_t at = world->micros++ + *skew * 1000;
        return Timestamp::from_parts(at / 1'000'000, static_cast<std::uint32_t>(at % 1'000'000) * 1000);
      });
      r.user = "u" + std::to_string(i);
      User user;
      user.id = r.user;
      user.email = r.user + "@example.com";
      user.display_name = "User " + std::to_string(i);
      EXPECT_TRUE(upsert_user(*r.store, user));
      EXPECT_TRUE(journal_linked_user(*r.store, kSharedWorkspace, r.user));
      auto lock = r.store->lock();
      // Many replicas a second: the files stay real, only their flushes go.
      EXPECT_TRUE(lock->conn().execute_batch("PRAGMA synchronous = OFF"));
      r.device = ensure_device_id(lock->conn()).value();
      replicas_.push_back(std::move(r));
    }
  }

  Replica& operator[](std::size_t i) { return replicas_[i]; }
  std::size_t size() const { return replicas_.size(); }

  // Migrated once per run: every set of replicas copies it.
  static const std::string& seed_file() {
    static TempDir dir;
    static const std::string path = [] {
      std::string p = dir.file("seed.db");
      auto s = open_test_store(p);
      EXPECT_TRUE(s) << s.error().display();
      EXPECT_TRUE(ensure_workspace(*s, kSharedWorkspace, "Shared"));
      return p;
    }();
    return path;
  }

  // Time passes for every device alike.
  void advance(std::int64_t ms) { world_->micros += ms * 1000; }
  // The device's clock runs `ms` ahead of the world's (behind when negative).
  void set_skew(std::size_t i, std::int64_t ms) { *skew_[i] = ms; }
  // The time the device's clock shows.
  std::int64_t wall_of(std::size_t i) const { return world_->micros / 1000 + *skew_[i]; }

  // Everything the replica has not pushed goes to the log, in pages.
  void push(Replica& r, std::int64_t page = 200) {
    for (;;) {
      auto ops = unpushed_ops(*r.store, page);
      ASSERT_TRUE(ops) << ops.error().display();
      if (ops->empty()) return;
      std::vector<std::string> ids;
      for (const SyncOp& op : *ops) {
        ids.push_back(op.id);
        log_.push_back(op);
      }
      ASSERT_TRUE(mark_sync_ops_pushed(*r.store, ids));
    }
  }

  // What others pushed since the replica's last pull, in the log's order.
  std::vector<SyncOp> news(Replica& r) {
    std::vector<SyncOp> out;
    for (std::size_t i = r.cursor; i < log_.size(); ++i)
      if (log_[i].at.device != r.device) out.push_back(log_[i]);
    r.cursor = log_.size();
    return out;
  }

  void apply(Replica& r, const std::vector<SyncOp>& ops) {
    auto state = apply_pulled_ops(*r.store, ops);
    ASSERT_TRUE(state) << state.error().display();
  }

  // The new part of the log in random splits, in random order at times, with
  // some changes delivered twice.
  void pull_shuffled(Replica& r, std::mt19937& rng) {
    std::vector<SyncOp> ops = news(r);
    std::vector<std::vector<SyncOp>> pulls;
    for (std::size_t i = 0; i < ops.size();) {
      std::size_t n = std::min<std::size_t>(ops.size() - i, 1 + rng() % 200);
      pulls.emplace_back(ops.begin() + static_cast<std::ptrdiff_t>(i), ops.begin() + static_cast<std::ptrdiff_t>(i + n));
      i += n;
    }
    if (pulls.size() > 1 && rng() % 3 == 0) std::shuffle(pulls.begin(), pulls.end(), rng);
    for (auto& pull : pulls) {
      if (rng() % 4 == 0 && !ops.empty()) pull.push_back(ops[rng() % ops.size()]);
      if (rng() % 4 == 0) std::shuffle(pull.begin(), pull.end(), rng);
      apply(r, pull);
    }
  }

  // A team "CORE" made on the first replica and one task of it by its user,
  // not yet pushed; answers the task's id.
  std::string team_and_task(const std::string& title) {
    Store& store = *replicas_[0].store;
    EXPECT_TRUE(create_team(store, kSharedWorkspace, "Core", "CORE"));
    NewIssue n;
    n.workspace_id = kSharedWorkspace;
    n.team_id = load_teams(store, kSharedWorkspace).value().front().id;
    n.title = title;
    n.creator_id = replicas_[0].user;
    return create_issue(store, n).value().id;
  }

  // Every replica pushes, then every replica pulls everything, twice over and
  // then until no pull leaves anything new to push.
  void settle() {
    for (int round = 0; round < 16; ++round) {
      for (Replica& r : replicas_) push(r);
      if (round >= 2 && std::ranges::all_of(replicas_, [&](Replica& r) { return r.cursor == log_.size(); })) return;
      for (Replica& r : replicas_) apply(r, news(r));
    }
    ADD_FAILURE() << "pulls still answered with changes after 16 rounds";
  }

  // Only the replicas named push and then pull, in that order.
  void exchange(std::initializer_list<std::size_t> who) {
    for (std::size_t i : who) push(replicas_[i]);
    for (std::size_t i : who) apply(replicas_[i], news(replicas_[i]));
  }

 private:
  TempDir dir_;
  std::shared_ptr<World> world_ = std::make_shared<World>();
  std::vector<std::shared_ptr<std::int64_t>> skew_;
  std::vector<Replica> replicas_;
  std::vector<SyncOp> log_;
};

inline std::vector<std::string> dump_rows(const Store& store, const std::string& sql) {
  auto lock = store.lock();
  auto st = lock->conn().prepare(sql);
  EXPECT_TRUE(st) << sql << ": " << st.error().display();
  if (!st) return {};
  auto rows = st->all([](const sqlite::Row& r) { return r.text(0); });
  EXPECT_TRUE(rows) << sql;
  return rows.value_or(std::vector<std::string>());
}

// Every replicated column of every row, as SQL quotes them, and the time
// each task was filed.
inline std::vector<std::string> replicated_state(const Store& store) {
  std::vector<std::string> out;
  for (const EntitySpec& spec : ENTITY_SPECS) {
    if (spec.table == "workspaces") continue;
    std::string cols = "'" + std::string(spec.table) + " ' || id";
    std::vector<std::string_view> seen;
    for (auto group : {spec.required, spec.insert_only, spec.mutable_columns})
      for (const ColumnSpec& c : group) {
        if (std::ranges::find(seen, c.column) != seen.end()) continue;
        seen.push_back(c.column);
        cols += " || ' " + std::string(c.column) + "=' || quote(" + std::string(c.column) + ")";
      }
    for (auto& row : dump_rows(store, "SELECT " + cols + " FROM " + std::string(spec.table) + " ORDER BY id"))
      out.push_back(std::move(row));
  }
  const char* extras[] = {
      "SELECT 'tag ' || issue_id || ' ' || label_id FROM issue_labels ORDER BY 1",
      "SELECT 'link ' || from_issue_id || ' ' || to_issue_id || ' ' || kind FROM issue_relations ORDER BY 1",
      "SELECT 'goal ' || initiative_id || ' ' || project_id FROM initiative_projects ORDER BY 1",
      "SELECT 'text ' || id || ' ' || quote(description) FROM issues ORDER BY id",
      "SELECT 'filed ' || id || ' ' || created_at FROM issues ORDER BY id",
  };
  for (const char* sql : extras)
    for (auto& row : dump_rows(store, sql)) out.push_back(std::move(row));
  return out;
}


// Every replica holds what the first does, and nothing waits anywhere.
inline void expect_converged(Replicas& replicas) {
  const auto expected = replicated_state(*replicas[0].store);
  for (std::size_t i = 0; i < replicas.size(); ++i) {
    if (i > 0) {
      auto got = replicated_state(*replicas[i].store);
      auto diff = std::ranges::mismatch(expected, got);
      EXPECT_EQ(got, expected) << "replica " << i << " first differs at: "
                               << (diff.in1 == expected.end() ? "<end>" : *diff.in1) << " vs "
                               << (diff.in2 == got.end() ? "<end>" : *diff.in2);
    }
    EXPECT_EQ(dump_rows(*replicas[i].store, "SELECT entity || ' ' || entity_id || ' ' || payload FROM sync_parked"),
              std::vector<std::string>())
        << "replica " << i;
  }
}

}  // namespace wenlo::test
