// Noticing commits of other processes: the database's data version moves
// only when another connection commits, so our own writes never count.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "commands/runtime.hpp"
#include "core/store/store.hpp"

namespace wenlo::app {

class StoreWatch {
 public:
  using Reader = std::function<Result<std::int64_t>()>;
  explicit StoreWatch(Store store) : read_([store = std::move(store)] { return data_version(store); }) {}
  // Reads the version with `read` (a test's script of values and failures).
  explicit StoreWatch(Reader read) : read_(std::move(read)) {}

  // One probe: true when the version moved since the last successful one.
  // The first success only sets the baseline; a failed probe keeps it.
  bool changed();

 private:
  Reader read_;
  std::optional<std::int64_t> seen_;
};

// Probes every `period` for as long as the runtime runs: the timer waits on
// the runtime, each probe is a job on the blocking pool, and the next wait
// starts when the probe is done. `on_change` runs on a pool thread. Stop the
// runtime before the watcher goes.
class StoreWatcher {
 public:
  StoreWatcher(commands::Runtime& runtime, Store store, std::function<void()> on_change,
               std::chrono::milliseconds period = std::chrono::seconds(2));
  ~StoreWatcher();
  void start();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Files the repeating work that has fallen due, as the local user, and logs
// what it did. Runs once per start.
void sweep_recurrences(const Store& store);

}  // namespace wenlo::app
