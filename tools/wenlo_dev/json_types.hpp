// The types `wenlo-dev json read` knows, by their record names. Each group
// of records lists its own in a file of its own (json_types_<group>.cpp).
// `json types` declares the pages' records (json_types_wire.cpp) in TypeScript.
#pragma once

#include <span>
#include <typeindex>
#include <string>
#include <string_view>

#include "core/json/shape.hpp"
#include "core/json/text.hpp"
#include "core/json/value_tree.hpp"

namespace wenlo_dev {

struct JsonType {
  const char* name;
  // Compact form of what was read, or the failure text; `ok` tells which.
  std::string (*from_text)(std::string_view text, bool& ok);
  std::string (*from_value)(const wenlo::json::Value& value, bool& ok);
};

template <class T>
constexpr JsonType json_type(const char* name) {
  return JsonType{
      name,
      [](std::string_view text, bool& ok) -> std::string {
        auto r = wenlo::json::from_text<T>(text);
        ok = r.has_value();
        return ok ? wenlo::json::to_text(*r) : r.error().text();
      },
      [](const wenlo::json::Value& value, bool& ok) -> std::string {
        auto r = wenlo::json::from_value<T>(value);
        ok = r.has_value();
        return ok ? wenlo::json::to_text(*r) : r.error().text();
      },
  };
}

std::span<const JsonType> entity_json_types();
std::span<const JsonType> journal_json_types();
std::span<const JsonType> message_json_types();

struct WireType {
  std::type_index type;
  wenlo::json::Form form;
  // The record's reader: naming it links the record's .cpp from its static
  // library, and with it the record's form.
  const void* reader;
};

std::span<const WireType> wire_types();

}  // namespace wenlo_dev
