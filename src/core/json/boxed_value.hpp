// A JSON value held behind a pointer, so that a record with a value member
// needs only the forward declaration of the tree (value.hpp), not all of
// nlohmann. It reads as the value it holds; an empty box is null.
#pragma once

#include <concepts>
#include <memory>
#include <type_traits>
#include <utility>

#include "core/json/codec.hpp"
#include "core/json/value.hpp"

namespace wenlo::json {

class BoxedValue {
 public:
  BoxedValue() noexcept;
  // From anything a Value is made from; the code doing it needs the whole tree.
  template <class T>
    requires(!std::same_as<std::remove_cvref_t<T>, BoxedValue>)
  BoxedValue(T&& v) : value_(std::make_unique<Value>(std::forward<T>(v))) {}
  BoxedValue(const BoxedValue& other);
  BoxedValue(BoxedValue&& other) noexcept;
  BoxedValue& operator=(const BoxedValue& other);
  BoxedValue& operator=(BoxedValue&& other) noexcept;
  ~BoxedValue();

  static BoxedValue empty_object();

  const Value& get() const;
  Value& get();  // fills an empty box with null first
  operator const Value&() const { return get(); }
  const Value& operator*() const { return get(); }
  Value& operator*() { return get(); }
  const Value* operator->() const { return &get(); }
  Value* operator->() { return &get(); }

  // Boxes only: a box compared with a Value goes through the Value's own
  // comparison, which the conversion above reaches.
  template <std::same_as<BoxedValue> B>
  friend bool operator==(const B& a, const B& b) {
    return equal(a, b);
  }

 private:
  static bool equal(const BoxedValue& a, const BoxedValue& b);
  std::unique_ptr<Value> value_;
};

template <>
struct Codec<BoxedValue> {
  template <class W>
  static void write(W& w, const BoxedValue& v) {
    w.value(*v);
  }
  template <class R>
  static bool read(R& r, BoxedValue& out) {
    return r.read_value(*out);
  }
};

}  // namespace wenlo::json
