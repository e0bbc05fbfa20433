// A text that must never reach a log, a failure text or an answer: a
// password or a session token. It has no stream operator and no JSON
// writer; the one way to its text is `reveal()`, used where it is sent.
#pragma once

#include <ostream>
#include <string>
#include <utility>

#include "core/json/codec.hpp"

namespace wenlo {

class Secret {
 public:
  Secret() = default;
  explicit Secret(std::string text) : text_(std::move(text)) {}

  const std::string& reveal() const { return text_; }
  bool empty() const { return text_.empty(); }

  friend bool operator==(const Secret&, const Secret&) = default;
  // Logging a secret is a compile error rather than a leak.
  friend std::ostream& operator<<(std::ostream&, const Secret&) = delete;

 private:
  std::string text_;
};

}  // namespace wenlo

// Read only: a secret is read from a JSON string and never written back.
template <>
struct wenlo::json::Codec<wenlo::Secret> {
  template <class R>
  static bool read(R& r, wenlo::Secret& out) {
    std::string text;
    if (!r.read_string(text)) return false;
    out = wenlo::Secret(std::move(text));
    return true;
  }
};

namespace wenlo::json {
class Shapes;
template <class T>
struct TsType;
}  // namespace wenlo::json

// Sent as a plain JSON string.
template <>
struct wenlo::json::TsType<wenlo::Secret> {
  static std::string of(Shapes&) { return "string"; }
};
