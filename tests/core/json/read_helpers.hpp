// Reads a type from text or from a parsed value and gives the compact form
// written back, or the failure text, so cases read as one line each.
#pragma once

#include <string>

#include "core/json/text.hpp"
#include "core/json/value_tree.hpp"

namespace sample {

template <class T>
std::string via_text(std::string_view text) {
  auto r = wenlo::json::from_text<T>(text);
  return r ? wenlo::json::to_text(*r) : "ERR " + r.error().text();
}

template <class T>
std::string via_value(std::string_view text) {
  auto v = wenlo::json::parse(text);
  if (!v) return "PARSE " + v.error().text();
  auto r = wenlo::json::from_value<T>(*v);
  return r ? wenlo::json::to_text(*r) : "ERR " + r.error().text();
}

}  // namespace sample
