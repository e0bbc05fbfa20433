#include "core/json/boxed_value.hpp"

#include <nlohmann/json.hpp>

namespace wenlo::json {

BoxedValue::BoxedValue() noexcept = default;
BoxedValue::BoxedValue(const BoxedValue& other)
    : value_(other.value_ ? std::make_unique<Value>(*other.value_) : nullptr) {}
BoxedValue::BoxedValue(BoxedValue&& other) noexcept = default;
BoxedValue& BoxedValue::operator=(const BoxedValue& other) {
  if (this != &other) value_ = other.value_ ? std::make_unique<Value>(*other.value_) : nullptr;
  return *this;
}
BoxedValue& BoxedValue::operator=(BoxedValue&& other) noexcept = default;
BoxedValue::~BoxedValue() = default;

BoxedValue BoxedValue::empty_object() { return BoxedValue(Value::object()); }

const Value& BoxedValue::get() const {
  static const Value null_value;
  return value_ ? *value_ : null_value;
}

Value& BoxedValue::get() {
  if (!value_) value_ = std::make_unique<Value>();
  return *value_;
}

bool BoxedValue::equal(const BoxedValue& a, const BoxedValue& b) { return a.get() == b.get(); }

}  // namespace wenlo::json
