// Declares a type's JSON forms. Record, enumeration and tagged-sum headers
// use the macros below; the definitions live in the record's .cpp file
// (see record.hpp), so users of a record do not compile its reader.
#pragma once

#include <string_view>

namespace wenlo::json {

class TextWriter;
class ValueWriter;
class TextReader;
class ValueReader;

template <class T>
struct Traits;

}  // namespace wenlo::json

// A record or a tagged sum (std::variant) with the four conversions.
#define WENLO_JSON_TYPE(T)                                                    \
  template <>                                                                 \
  struct wenlo::json::Traits<T> {                                             \
    static constexpr bool is_enum = false;                                    \
    static void write(wenlo::json::TextWriter& w, const T& v);                \
    static void write(wenlo::json::ValueWriter& w, const T& v);               \
    /* the members alone, for a record flattened into another */              \
    static void write_fields(wenlo::json::TextWriter& w, const T& v);         \
    static void write_fields(wenlo::json::ValueWriter& w, const T& v);        \
    static bool read(wenlo::json::TextReader& r, T& out);                     \
    static bool read(wenlo::json::ValueReader& r, T& out);                    \
  };

// A plain enumeration travelling as one of its words, in declaration order.
#define WENLO_JSON_ENUM(E, Name, ...)                                         \
  template <>                                                                 \
  struct wenlo::json::Traits<E> {                                             \
    static constexpr bool is_enum = true;                                     \
    static constexpr std::string_view name = Name;                            \
    static constexpr std::string_view words[] = {__VA_ARGS__};               \
  };
