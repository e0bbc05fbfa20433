// The inside of a Connection, on the heap and shared with the statements,
// transactions and savepoints it made: a cached statement finds its way back
// to the cache even after the Connection handle moved, and the database
// closes when the last of them goes. Private to the sqlite layer.
#pragma once

#include <chrono>
#include <list>
#include <string>
#include <string_view>
#include <utility>

#include "core/base/clock.hpp"
#include "core/base/core_error.hpp"

struct sqlite3;
struct sqlite3_stmt;

namespace wenlo::sqlite {

struct ConnectionState {
  sqlite3* db = nullptr;
  // Most recently used first.
  std::list<std::pair<std::string, sqlite3_stmt*>> cache;
  Clock clock;
  // The busy handler's limit, and when the wait for the lock now held
  // elsewhere began.
  std::chrono::milliseconds busy_limit{0};
  std::chrono::steady_clock::time_point busy_since;

  ConnectionState() = default;
  ConnectionState(const ConnectionState&) = delete;
  ConnectionState& operator=(const ConnectionState&) = delete;
  ~ConnectionState();

  sqlite3_stmt* take_cached(std::string_view sql);
  void give_back(std::string sql, sqlite3_stmt* stmt);
  CoreError error(int rc) const;
  Status execute_batch(std::string_view sql);
  bool in_transaction() const;
};

}  // namespace wenlo::sqlite
