// The core's one error type and the small value types it carries.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace wenlo {

// A failed JSON read or write. `line`/`column` are set when JSON text was
// being read (both counted from 1).
struct JsonError {
  std::string message;
  std::optional<std::uint32_t> line;
  std::optional<std::uint32_t> column;

  // The message, followed by " at line <l> column <c>" when a position is known.
  std::string text() const;
};

// An error reported by SQLite: its extended result code and its own text.
struct DbError {
  int code = 0;
  std::string message;
};

enum class ErrorKind : std::uint8_t { NotFound, Invalid, Conflict, Forbidden, Db, Serialization };

class CoreError {
 public:
  static CoreError not_found(const char* entity, std::string id);
  static CoreError invalid(std::string message);
  static CoreError conflict(std::string message);
  static CoreError forbidden(std::string message);
  static CoreError db(DbError error);
  static CoreError serialization(JsonError error);

  ErrorKind kind() const { return kind_; }
  // NotFound only: the entity word and the id that was looked up.
  const char* entity() const { return entity_; }
  const std::string& id() const { return text_; }
  // Invalid, Conflict, Forbidden: the sentence.
  const std::string& message() const { return text_; }
  const DbError& db_error() const { return db_; }
  const JsonError& json_error() const { return json_; }

  // The text shown to the user; never contains a NotFound's id.
  std::string display() const;
  // The kind's name and what it carries; for internal failure reports only.
  std::string diagnostic() const;

 private:
  explicit CoreError(ErrorKind kind) : kind_(kind) {}
  ErrorKind kind_;
  const char* entity_ = "";
  std::string text_;
  DbError db_;
  JsonError json_;
};

template <class T>
using Result = std::expected<T, CoreError>;
using Status = std::expected<void, CoreError>;

inline std::unexpected<CoreError> fail(CoreError e) { return std::unexpected<CoreError>(std::move(e)); }

// Builders the store and the services use to report a broken rule.
CoreError invalid_error(std::string_view message);
CoreError conflict_error(std::string_view message);
CoreError not_found_error(const char* entity, std::string_view id);

}  // namespace wenlo
