// A type's TypeScript form, read off the same tables as its JSON conversions
// (field.hpp, record.hpp), so that the front-end's types cannot drift from
// what the commands write and read. Each record and tagged sum adds its
// form where its conversions are defined; enumerations carry their words.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <typeindex>
#include <typeinfo>
#include <vector>

#include "core/base/timestamp.hpp"
#include "core/json/boxed_value.hpp"
#include "core/json/codec.hpp"
#include "core/json/patch.hpp"
#include "core/json/value.hpp"

namespace wenlo::json {

class Shapes;

// How a described type declares itself: its name, and the declaration of
// that name (naming, and so queuing, the types it holds).
struct ShapeEntry {
  std::string_view name;
  std::string (*declare)(Shapes&);
};

// The described types of this program, added before main by their .cpp files.
bool add_shape(std::type_index type, ShapeEntry entry);
const ShapeEntry* find_shape(std::type_index type);

// Which way a record travels. What the commands write has every key it always
// writes; what they read may leave out what the reader fills in.
enum class Form : std::uint8_t { Written, Read };

// The declarations of one generated file: each type once, under its name.
class Shapes {
 public:
  // The TypeScript name of a described type, declaring it (and what it holds)
  // in `form` unless it is declared already. A type without a form is noted
  // in `missing` and named `unknown`.
  std::string described(std::type_index type, Form form);
  std::string described(std::type_index type) { return described(type, form_); }
  std::string enumeration(std::string_view name, std::span<const std::string_view> words);
  Form form() const { return form_; }

  // Every declaration, ordered by name.
  std::string text() const;
  const std::set<std::string>& missing() const { return missing_; }

 private:
  Form form_ = Form::Written;
  std::map<std::string, std::string, std::less<>> declared_;
  std::set<std::string> missing_;
};

// A TypeScript text, in quotes; a key, in quotes only where it must be.
std::string ts_string(std::string_view text);
std::string ts_key(std::string_view key);
// "export interface Name { … }", or a type joining the flattened parts.
std::string declare_record(std::string_view name, const std::vector<std::string>& members,
                           const std::vector<std::string>& parts);
// "{ a: string; b: number }", joined with its parts.
std::string inline_record(const std::vector<std::string>& members, const std::vector<std::string>& parts);
// "export type Name = | … | …;"
std::string declare_union(std::string_view name, const std::vector<std::string>& variants);

// The TypeScript type of a member; a member type without one fails to compile.
template <class T>
struct TsType;

#define WENLO_TS_PLAIN(T, ts) \
  template <>                 \
  struct TsType<T> {          \
    static std::string of(Shapes&) { return ts; } \
  };
WENLO_TS_PLAIN(std::string, "string")
WENLO_TS_PLAIN(bool, "boolean")
WENLO_TS_PLAIN(std::int32_t, "number")
WENLO_TS_PLAIN(std::int64_t, "number")
WENLO_TS_PLAIN(std::uint32_t, "number")
WENLO_TS_PLAIN(std::uint64_t, "number")
WENLO_TS_PLAIN(double, "number")
WENLO_TS_PLAIN(Timestamp, "string")
WENLO_TS_PLAIN(Value, "unknown")
WENLO_TS_PLAIN(BoxedValue, "unknown")
#undef WENLO_TS_PLAIN

inline std::string ts_or_null(std::string inner) { return inner == "unknown" ? inner : inner + " | null"; }

template <class T>
struct TsType<std::optional<T>> {
  static std::string of(Shapes& s) { return ts_or_null(TsType<T>::of(s)); }
};

template <class T>
struct TsType<Patch<T>> {
  static std::string of(Shapes& s) { return ts_or_null(TsType<T>::of(s)); }
};

template <class T>
struct TsType<std::vector<T>> {
  static std::string of(Shapes& s) {
    std::string inner = TsType<T>::of(s);
    return inner.find(' ') == std::string::npos ? inner + "[]" : "(" + inner + ")[]";
  }
};

template <class T>
struct TsType<std::map<std::string, T>> {
  static std::string of(Shapes& s) { return "Record<string, " + TsType<T>::of(s) + ">"; }
};

template <Enumeration E>
struct TsType<E> {
  static std::string of(Shapes& s) { return s.enumeration(Traits<E>::name, Traits<E>::words); }
};

template <Described T>
struct TsType<T> {
  static std::string of(Shapes& s) { return s.described(typeid(T)); }
};

}  // namespace wenlo::json
