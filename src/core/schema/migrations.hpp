// The numbered schema migrations; the file's user_version is the number of
// the last one applied.
#pragma once

#include <cstdint>
#include <functional>
#include <span>

#include "core/base/core_error.hpp"
#include "core/sqlite/sqlite.hpp"

namespace wenlo {

struct Migration {
  std::uint32_t version;
  const char* name;
  const char* sql;
  // A migration that makes a table again runs with the references unchecked
  // (dropping the old table must not take the rows hanging on it), and every
  // reference is checked before it commits.
  bool remakes_table = false;
};

// In the order they are applied.
std::span<const Migration> migrations();
inline constexpr std::int32_t kSchemaVersion = 21;

// Applies every migration newer than the file, each in its own transaction
// with its version number; answers the version now in force. A file newer than
// this program is left as it is.
Result<std::int32_t> run_migrations(sqlite::Connection& conn,
                                    const std::function<void(const Migration&)>& observer = {});

}  // namespace wenlo
