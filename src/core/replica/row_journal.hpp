// Journal entries of a whole row, built from the row's JSON form: the insert
// of a new row, the update of the fields that changed, or one field set.
// They run on the locked connection inside the writing transaction.
#pragma once

#include <string>
#include <string_view>

#include "core/base/core_error.hpp"
#include "core/json/value.hpp"
#include "core/sqlite/sqlite.hpp"

namespace wenlo {

// Every key of the row but "updatedAt", nulls included.
Status journal_insert(sqlite::Connection& conn, std::string_view workspace_id, std::string_view entity,
                      std::string_view entity_id, const json::Value& row);
// The keys whose values differ; nothing at all when none does.
Status journal_update(sqlite::Connection& conn, std::string_view workspace_id, std::string_view entity,
                      std::string_view entity_id, const json::Value& before, const json::Value& after);
// One field, written whether or not its value changed.
Status journal_field(sqlite::Connection& conn, std::string_view workspace_id, std::string_view entity,
                     std::string_view entity_id, std::string field, json::Value value);

}  // namespace wenlo
