#include "core/store/store_errors.hpp"

#include <sqlite3.h>

#include <string>

#include "core/store/sqlite.hpp"

namespace wenlo {

CoreError not_found_error_str(const char* entity, std::string_view id) { return not_found_error(entity, id); }

CoreError row_error(const CoreError& error) {
  return sqlite::db_error(SQLITE_MISMATCH, "Conversion error from type Text at index: 0, " + error.display());
}

CoreError unreadable(const JsonError& error, Unreadable what) {
  std::string message(unreadable_prefix(what));
  message += error.text();
  return row_error(CoreError::invalid(std::move(message)));
}

std::string_view unreadable_prefix(Unreadable what) {
  switch (what) {
    case Unreadable::Actions: return "unreadable actions: ";
    case Unreadable::Conditions: return "unreadable conditions: ";
    case Unreadable::Trigger: return "unreadable trigger: ";
    case Unreadable::Template: return "unreadable template: ";
    case Unreadable::View: return "unreadable view: ";
    case Unreadable::Update: return "unreadable update: ";
    case Unreadable::Activity: return "unreadable activity: ";
    case Unreadable::Op: return "unreadable op: ";
    case Unreadable::Rule: return "unreadable rule: ";
  }
  return "unreadable: ";
}

}  // namespace wenlo
