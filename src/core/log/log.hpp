// Structured logging: each event has a level, a target named after the module
// that emits it, a message and named fields, and is written as one line.
// This header is all that emitting code needs; the sink behind it is set up
// once per program (logger.hpp).
#pragma once

#include <charconv>
#include <concepts>
#include <cstdint>
#include <initializer_list>
#include <source_location>
#include <string_view>

namespace wenlo::log {

enum class Level : std::uint8_t { Trace, Debug, Info, Warn, Error, Off };

// The targets of the code base; a target's events are filtered by its name
// and by every "::"-separated prefix of it.
namespace target {
inline constexpr std::string_view kApp = "wenlo_app_lib";
inline constexpr std::string_view kCommands = "wenlo_app_lib::commands";
inline constexpr std::string_view kSync = "wenlo_app_lib::sync";
inline constexpr std::string_view kLive = "wenlo_app_lib::live";
inline constexpr std::string_view kIntegrations = "wenlo_app_lib::integrations";
inline constexpr std::string_view kSecrets = "wenlo_app_lib::secrets";
inline constexpr std::string_view kStore = "wenlo_core::store::sqlite";
inline constexpr std::string_view kMigrations = "wenlo_core::store::migrations";
inline constexpr std::string_view kClassify = "wenlo_core::classify";
inline constexpr std::string_view kStickies = "wenlo_stickies";
inline constexpr std::string_view kMcp = "wenlo_mcp";
}  // namespace target

// One named field. A number is written into the field itself, so a field
// stays valid when copied and costs no allocation.
class Field {
 public:
  Field(std::string_view name, std::string_view value) : name_(name), text_(value) {}
  Field(std::string_view name, const char* value) : name_(name), text_(value) {}
  template <std::integral I>
    requires(!std::same_as<I, bool> && !std::same_as<I, char>)
  Field(std::string_view name, I value) : name_(name) {
    digits_len_ = static_cast<std::uint8_t>(std::to_chars(digits_, digits_ + sizeof digits_, value).ptr - digits_);
  }
  Field(std::string_view name, bool value) : name_(name), text_(value ? "true" : "false") {}

  std::string_view name() const { return name_; }
  std::string_view value() const { return digits_len_ ? std::string_view(digits_, digits_len_) : text_; }

 private:
  std::string_view name_;
  std::string_view text_;
  char digits_[24];
  std::uint8_t digits_len_ = 0;
};

using Fields = std::initializer_list<Field>;

// Whether an event of this level and target would be written; lets a caller
// skip building costly fields.
bool enabled(Level level, std::string_view target);

void event(Level level, std::string_view target, std::string_view message, Fields fields = {},
           std::source_location where = std::source_location::current());

// log::info(target, message, {{"field", value}, ...}) and its kin.
template <Level L>
struct AtLevel {
  void operator()(std::string_view target, std::string_view message, Fields fields = {},
                  std::source_location where = std::source_location::current()) const {
    event(L, target, message, fields, where);
  }
};
inline constexpr AtLevel<Level::Debug> debug;
inline constexpr AtLevel<Level::Info> info;
inline constexpr AtLevel<Level::Warn> warn;
inline constexpr AtLevel<Level::Error> error;

}  // namespace wenlo::log
