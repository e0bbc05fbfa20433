// A field of a change request with three states: left out (unchanged),
// null (cleared) or a value (set).
#pragma once

#include <cstdint>
#include <utility>

namespace wenlo::json {

template <class T>
struct Patch {
  enum class State : std::uint8_t { Unchanged, Cleared, Set };
  State state = State::Unchanged;
  T value{};

  static Patch unchanged() { return {}; }
  static Patch cleared() { return {State::Cleared, T{}}; }
  static Patch set(T v) { return {State::Set, std::move(v)}; }

  bool is_unchanged() const { return state == State::Unchanged; }
  bool is_cleared() const { return state == State::Cleared; }
  bool is_set() const { return state == State::Set; }

  friend bool operator==(const Patch&, const Patch&) = default;
};

}  // namespace wenlo::json
