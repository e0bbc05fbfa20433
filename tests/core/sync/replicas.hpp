// Replicas of one workspace on real database files, joined by a stand-in
// for the sync service: a log every replica pushes into and pulls from.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "core/model/sync.hpp"
#include "core/model/workspace.hpp"
#include "core/store/store.hpp"
#include "core/store/sync_exchange.hpp"
#include "core/store/sync_pull.hpp"
#include "core/store/sync_queue.hpp"
#include "core/store/temp_dir.hpp"
#include "core/sync/hlc.hpp"

namespace wenlo::test {

inline constexpr const char* kSharedWorkspace = "w-shared";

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
    for (int i = 0; i < count; ++i) {
      const std::string path = dir_.file("replica" + std::to_string(i) + ".db");
      std::filesystem::copy_file(seed, path);
      Replica r;
      r.store.emplace(open_store_file(path).value());
      r.user = "u" + std::to_string(i);
      User user;
      user.id = r.user;
      user.email = r.user + "@example.com";
      user.display_name = "User " + std::to_string(i);
      EXPECT_TRUE(r.store->upsert_user(user));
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

  // Every replica pushes, then every replica pulls everything, twice over.
  void settle() {
    for (int round = 0; round < 2; ++round) {
      for (Replica& r : replicas_) push(r);
      for (Replica& r : replicas_) apply(r, news(r));
    }
  }

 private:
  // Migrated once per run: every set of replicas copies it.
  static const std::string& seed_file() {
    static TempDir dir;
    static const std::string path = [] {
      std::string p = dir.file("seed.db");
      auto s = open_store_file(p);
      EXPECT_TRUE(s) << s.error().display();
      EXPECT_TRUE(s->ensure_workspace(kSharedWorkspace, "Shared"));
      return p;
    }();
    return path;
  }

  TempDir dir_;
  std::vector<Replica> replicas_;
  std::vector<SyncOp> log_;
};

}  // namespace wenlo::test
