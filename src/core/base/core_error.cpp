/*
 * Builds errors by kind and turns them into text. Each factory fills only the fields its kind
 * uses, and display() and diagnostic() switch on that kind to pick the fields to read. One string,
 * text_, serves two purposes: the looked-up id for NotFound, and the sentence for Invalid,
 * Conflict and Forbidden.
 */
#include "core/base/core_error.hpp"

namespace wenlo {

std::string JsonError::text() const {
  if (!line) return message;
  // Real columns count from 1, so column 0 means that only the line was known.
  return message + " at line " + std::to_string(*line) + " column " + std::to_string(column.value_or(0));
}

CoreError CoreError::not_found(const char* entity, std::string id) {
  CoreError e(ErrorKind::NotFound);
  // Only the pointer is kept, so the entity word must outlive the error and its copies, as a
  // string literal does.
  e.entity_ = entity;
  e.text_ = std::move(id);
  return e;
}

CoreError CoreError::invalid(std::string message) {
  CoreError e(ErrorKind::Invalid);
  e.text_ = std::move(message);
  return e;
}

CoreError CoreError::conflict(std::string message) {
  CoreError e(ErrorKind::Conflict);
  e.text_ = std::move(message);
  return e;
}

CoreError CoreError::forbidden(std::string message) {
  CoreError e(ErrorKind::Forbidden);
  e.text_ = std::move(message);
  return e;
}

CoreError CoreError::db(DbError error) {
  CoreError e(ErrorKind::Db);
  e.db_ = std::move(error);
  return e;
}

CoreError CoreError::serialization(JsonError error) {
  CoreError e(ErrorKind::Serialization);
  e.json_ = std::move(error);
  return e;
}

std::string CoreError::display() const {
  switch (kind_) {
    case ErrorKind::NotFound: return std::string(entity_) + " not found";
    case ErrorKind::Invalid:
    case ErrorKind::Conflict: return text_;
    case ErrorKind::Forbidden: return "not permitted: " + text_;
    case ErrorKind::Db: return "database error: " + db_.message;
    case ErrorKind::Serialization: return "serialization error: " + json_.text();
  }
  // Reached only if kind_ holds no named ErrorKind; a new kind needs a case here and in
  // diagnostic().
  return {};
}

namespace {
std::string quoted(const std::string& s) {
  std::string out = "\"";
  for (char c : s) {
    // Only quotes and backslashes are escaped: a"b becomes "a\"b", while line breaks pass through
    // unchanged.
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}
}  // namespace

std::string CoreError::diagnostic() const {
  switch (kind_) {
    case ErrorKind::NotFound: return "NotFound { entity: " + quoted(entity_) + ", id: " + quoted(text_) + " }";
    case ErrorKind::Invalid: return "Invalid(" + quoted(text_) + ")";
    case ErrorKind::Conflict: return "Conflict(" + quoted(text_) + ")";
    case ErrorKind::Forbidden: return "Forbidden(" + quoted(text_) + ")";
    case ErrorKind::Db: return "Db(" + quoted(db_.message) + ")";
    case ErrorKind::Serialization: return "Serialization(" + quoted(json_.text()) + ")";
  }
  return {};
}

CoreError invalid_error(std::string_view message) { return CoreError::invalid(std::string(message)); }
CoreError conflict_error(std::string_view message) { return CoreError::conflict(std::string(message)); }
CoreError not_found_error(const char* entity, std::string_view id) {
  return CoreError::not_found(entity, std::string(id));
}

}  // namespace wenlo
