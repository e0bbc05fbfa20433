// Deleting one replicated row with its journal entry, for the operations
// whose row names its workspace in one read and goes in one statement.
#pragma once

#include <string_view>

#include "core/base/core_error.hpp"
#include "core/sqlite/sqlite.hpp"

namespace wenlo {

struct JournalledDelete {
  std::string_view entity;         // the journal's entity, the table's name
  const char* missing;             // the NotFound word of an id that names no row
  std::string_view workspace_sql;  // the row's workspace, from ?1 its id
  std::string_view delete_sql;     // removes the row ?1
};

// Inside the caller's transaction: NotFound when there is no such row.
Status delete_journalled(sqlite::Connection& conn, const JournalledDelete& what, std::string_view id);

}  // namespace wenlo
