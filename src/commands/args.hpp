// Reading a call's arguments the way the shell does: by key, in the order the
// handler asks for them. The first key that does not read ends the reading
// with the shell's sentence; later reads answer empty values and the frame
// answers that sentence without running anything.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/core_error.hpp"
#include "core/integrations/assistant_place.hpp"
#include "core/json/value_tree.hpp"

namespace wenlo::commands {

// One key a handler reads, and whether a call must carry it.
struct ArgumentKey {
  std::string name;
  bool required = true;
};

class Args {
 public:
  // `place`: where the assistants' files are for this program; the
  // dispatcher's own unless a caller names one.
  Args(std::string_view command, std::string_view args_json, const integrations::AssistantPlace* place = nullptr);

  template <class T>
  T required(std::string_view key) {
    return required_by<T>(key, [](const json::Value& v) { return json::from_value<T>(v); });
  }

  // Read by a reader of its own: records that carry secrets, whose reader
  // keeps their strings out of the failure text.
  template <class T, class Reader>
  T required_by(std::string_view key, Reader reader) {
    T out{};
    note(key, true);
    if (failed()) return out;
    const json::Value* v = member(key);
    if (!v) {
      fail_missing(key);
      return out;
    }
    auto r = reader(*v);
    if (!r) {
      fail_reason(key, r.error().text());
      return out;
    }
    return std::move(*r);
  }

  // Absent and null both read as none.
  template <class T>
  std::optional<T> optional(std::string_view key) {
    note(key, false);
    if (failed()) return std::nullopt;
    const json::Value* v = member(key);
    if (!v || v->is_null()) return std::nullopt;
    T out{};
    if (!read_into(key, *v, out)) return std::nullopt;
    return out;
  }

  // Fails `key` with the reader's `reason`: a value that read as JSON but
  // not as what the command takes (a date that is no date).
  void reject(std::string_view key, std::string_view reason) {
    if (!failed()) fail_reason(key, reason);
  }

  // Arguments that note every key the handler asks for into `keys` and
  // read none: failed from the start, so that the handler does nothing.
  static Args listing(std::string_view command, std::vector<ArgumentKey>& keys);

  std::string_view command() const { return command_; }
  const integrations::AssistantPlace& assistant_place() const;
  bool failed() const { return failure_.has_value(); }
  // The shell's sentence for the first key that did not read.
  const std::string& failure() const { return *failure_; }

 private:
  const json::Value* member(std::string_view key);
  template <class T>
  bool read_into(std::string_view key, const json::Value& v, T& out) {
    auto r = json::from_value<T>(v);
    if (!r) return fail_reason(key, r.error().text());
    out = std::move(*r);
    return true;
  }
  void note(std::string_view key, bool required);
  void fail_missing(std::string_view key);
  bool fail_reason(std::string_view key, std::string_view reason);

  std::string_view command_;
  std::expected<json::Value, JsonError> args_;
  std::optional<std::string> failure_;
  const integrations::AssistantPlace* place_;
  std::vector<ArgumentKey>* listed_ = nullptr;
};

struct Command;

// The keys a command reads, in the order its handler asks for them. Every
// handler reads its keys before it decides anything, so running it on
// listing arguments finds them all.
std::vector<ArgumentKey> argument_keys(const Command& command);

}  // namespace wenlo::commands
