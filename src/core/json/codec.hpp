// How each kind of field value is written and read. Records, enumerations
// and tagged sums declare their forms through traits.hpp; everything else
// (texts, numbers, timestamps, optionals, lists, maps, any value) is here.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/base/timestamp.hpp"
#include "core/json/patch.hpp"
#include "core/json/traits.hpp"
#include "core/json/value.hpp"

namespace wenlo::json {

template <class T>
struct Codec;

template <class T>
concept Enumeration = requires { Traits<T>::is_enum; } && Traits<T>::is_enum;

template <class T>
concept Described = requires { Traits<T>::is_enum; } && !Traits<T>::is_enum;

// The word of an enumeration value.
template <Enumeration E>
constexpr std::string_view word_of(E e) {
  return Traits<E>::words[static_cast<std::size_t>(e)];
}

template <>
struct Codec<std::string> {
  template <class W>
  static void write(W& w, const std::string& v) {
    w.string(v);
  }
  template <class R>
  static bool read(R& r, std::string& out) {
    return r.read_string(out);
  }
};

template <>
struct Codec<bool> {
  template <class W>
  static void write(W& w, bool v) {
    w.boolean(v);
  }
  template <class R>
  static bool read(R& r, bool& out) {
    return r.read_bool(out);
  }
};

template <>
struct Codec<std::int64_t> {
  template <class W>
  static void write(W& w, std::int64_t v) {
    w.integer(v);
  }
  template <class R>
  static bool read(R& r, std::int64_t& out) {
    return r.read_i64(out);
  }
};

template <>
struct Codec<std::int32_t> {
  template <class W>
  static void write(W& w, std::int32_t v) {
    w.integer(v);
  }
  template <class R>
  static bool read(R& r, std::int32_t& out) {
    return r.read_i32(out);
  }
};

template <>
struct Codec<std::uint32_t> {
  template <class W>
  static void write(W& w, std::uint32_t v) {
    w.unsigned_integer(v);
  }
  template <class R>
  static bool read(R& r, std::uint32_t& out) {
    return r.read_u32(out);
  }
};

template <>
struct Codec<std::uint64_t> {
  template <class W>
  static void write(W& w, std::uint64_t v) {
    w.unsigned_integer(v);
  }
  template <class R>
  static bool read(R& r, std::uint64_t& out) {
    return r.read_u64(out);
  }
};

template <>
struct Codec<double> {
  template <class W>
  static void write(W& w, double v) {
    w.number(v);
  }
  template <class R>
  static bool read(R& r, double& out) {
    return r.read_f64(out);
  }
};

template <>
struct Codec<Timestamp> {
  template <class W>
  static void write(W& w, const Timestamp& v) {
    w.timestamp(v);
  }
  template <class R>
  static bool read(R& r, Timestamp& out) {
    return r.read_timestamp(out);
  }
};

// Any JSON value, unchanged.
template <>
struct Codec<Value> {
  template <class W>
  static void write(W& w, const Value& v) {
    w.value(v);
  }
  template <class R>
  static bool read(R& r, Value& out) {
    return r.read_value(out);
  }
};

template <class T>
struct Codec<std::optional<T>> {
  template <class W>
  static void write(W& w, const std::optional<T>& v) {
    if (v)
      Codec<T>::write(w, *v);
    else
      w.null();
  }
  template <class R>
  static bool read(R& r, std::optional<T>& out) {
    int n = r.take_null();
    if (n < 0) return false;
    if (n == 1) {
      out.reset();
      return true;
    }
    T v{};
    if (!Codec<T>::read(r, v)) return false;
    out = std::move(v);
    return true;
  }
};

template <class T>
struct Codec<Patch<T>> {
  template <class W>
  static void write(W& w, const Patch<T>& v) {
    if (v.is_set())
      Codec<T>::write(w, v.value);
    else
      w.null();
  }
  template <class R>
  static bool read(R& r, Patch<T>& out) {
    int n = r.take_null();
    if (n < 0) return false;
    if (n == 1) {
      out = Patch<T>::cleared();
      return true;
    }
    out.state = Patch<T>::State::Set;
    return Codec<T>::read(r, out.value);
  }
};

template <class T>
struct Codec<std::vector<T>> {
  template <class W>
  static void write(W& w, const std::vector<T>& v) {
    w.begin_array();
    for (const auto& e : v) Codec<T>::write(w, e);
    w.end_array();
  }
  template <class R>
  static bool read(R& r, std::vector<T>& out) {
    typename R::ListState st;
    if (!r.begin_list(st, "a sequence")) return false;
    out.clear();
    bool ok = true;
    for (;;) {
      int n = r.list_next(st);
      if (n <= 0) {
        ok = n == 0;
        break;
      }
      T e{};
      if (!Codec<T>::read(r, e)) {
        ok = false;
        break;
      }
      out.push_back(std::move(e));
    }
    return r.end_list(st, ok);
  }
};

// A map from texts to values; a repeated key keeps its last value.
template <class T>
struct Codec<std::map<std::string, T>> {
  using Map = std::map<std::string, T>;
  template <class W>
  static void write(W& w, const Map& v) {
    w.begin_object();
    for (const auto& [k, e] : v) {
      w.key(k);
      Codec<T>::write(w, e);
    }
    w.end_object();
  }
  template <class R>
  static bool read(R& r, Map& out) {
    typename R::RecordState st;
    if (r.begin_record(st, "a map", false) == R::Shape::Fail) return false;
    out.clear();
    bool ok = true;
    std::string key;
    for (;;) {
      std::string_view k;
      int n = r.map_next_key(st, k);
      if (n <= 0) {
        ok = n == 0;
        break;
      }
      key.assign(k);
      T v{};
      if (!r.map_value(st) || !Codec<T>::read(r, v)) {
        ok = false;
        break;
      }
      out[std::move(key)] = std::move(v);
    }
    return r.end_record(st, ok);
  }
};

template <Enumeration E>
struct Codec<E> {
  template <class W>
  static void write(W& w, E v) {
    w.string(word_of(v));
  }
  template <class R>
  static bool read(R& r, E& out) {
    std::size_t index = 0;
    if (!r.read_word(Traits<E>::words, index)) return false;
    out = static_cast<E>(index);
    return true;
  }
};

template <Described T>
struct Codec<T> {
  template <class W>
  static void write(W& w, const T& v) {
    Traits<T>::write(w, v);
  }
  template <class R>
  static bool read(R& r, T& out) {
    return Traits<T>::read(r, out);
  }
};

}  // namespace wenlo::json
