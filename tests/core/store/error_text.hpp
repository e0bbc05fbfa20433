// An error as the tests compare it: its kind, then "<entity> <id>" for
// NotFound (whose display leaves the id out), else its display text.
#pragma once

#include <string>

#include "core/base/core_error.hpp"

namespace wenlo::test {

inline std::string error_text(const CoreError& e) {
  static const char* const kKinds[] = {"NotFound", "Invalid", "Conflict", "Forbidden", "Db", "Serialization"};
  std::string kind = kKinds[static_cast<int>(e.kind())];
  if (e.kind() == ErrorKind::NotFound) return kind + ": " + e.entity() + " " + e.id();
  return kind + ": " + e.display();
}

// The error text of a failed result, or "ok" when it succeeded.
template <class R>
std::string outcome(const R& r) {
  return r ? std::string("ok") : error_text(r.error());
}

}  // namespace wenlo::test
