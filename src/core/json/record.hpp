// Describing a record once, by a table of its fields (field.hpp), gives all
// four JSON conversions and its TypeScript form (shape.hpp). Include this
// only in the .cpp that defines a record:
//
//   template <> struct wenlo::json::RecordDef<Team> { ... };  // or its fields header
//   WENLO_JSON_DEFINE_RECORD(Team)
//
// Tagged sums are std::variant types described by TaggedDef (see below).
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <variant>

#include "core/json/boxed_value.hpp"
#include "core/json/codec.hpp"
#include "core/json/error_text.hpp"
#include "core/json/field.hpp"
#include "core/json/shape.hpp"
#include "core/json/text_reader.hpp"
#include "core/json/text_writer.hpp"
#include "core/json/value_reader.hpp"
#include "core/json/value_writer.hpp"

namespace wenlo::json {

// How a record reads and writes through its field table. The same code
// serves records and the variants of tagged sums.
namespace detail {

inline std::string with_elements(std::string_view what, std::size_t m) {
  return std::string(what) + " with " + std::to_string(m) + (m == 1 ? " element" : " elements");
}

template <class W, class F>
void write_member(W& w, const F& f, const typename F::Owner& v) {
  using M = typename F::Member;
  const M& m = v.*(f.member);
  if (f.rule == Rule::Flatten) {
    if constexpr (Described<M>) Traits<M>::write_fields(w, m);
    return;
  }
  if constexpr (is_optional_v<M>) {
    if (f.rule == Rule::OmitIfAbsent && !m) return;
  }
  // An unchanged patch field is left out, so the form reads back the same.
  if constexpr (is_patch_v<M>) {
    if (m.is_unchanged()) return;
  }
  w.key(f.key);
  Codec<M>::write(w, m);
}

template <class W, class O, class Tuple>
void write_fields(W& w, const O& v, const Tuple& fields) {
  std::apply([&](const auto&... f) { (write_member(w, f, v), ...); }, fields);
}

template <class F>
void set_default(const F& f, typename F::Owner& out) {
  using M = typename F::Member;
  out.*(f.member) = f.make_default ? f.make_default() : M{};
}

// After the members: defaults for what was missing, or the missing-field failure.
template <class R, class F>
bool finish_member(R& r, const F& f, typename F::Owner& out, bool seen) {
  if (seen) return true;
  switch (f.rule) {
    case Rule::Required: return r.fail(missing_field(f.key));
    case Rule::Flatten: return true;
    default: set_default(f, out); return true;
  }
}

template <class Tuple, std::size_t... Is>
constexpr bool has_flatten(const Tuple& fields, std::index_sequence<Is...>) {
  return ((std::get<Is>(fields).rule == Rule::Flatten) || ... || false);
}

template <class R, class O, class Tuple, std::size_t... Is>
bool read_map(R& r, typename R::RecordState& st, O& out, const Tuple& fields, std::index_sequence<Is...>) {
  constexpr std::size_t N = sizeof...(Is);
  const bool flattening = has_flatten(fields, std::index_sequence<Is...>{});
  bool seen[N + 1] = {};
  BoxedValue held;  // members the record does not know, for its flattened parts
  if (flattening) held = BoxedValue::empty_object();
  std::string_view key;
  for (;;) {
    int k = r.map_next_key(st, key);
    if (k < 0) return false;
    if (k == 0) break;
    std::size_t idx = N;
    ((idx == N && std::get<Is>(fields).rule != Rule::Flatten && std::get<Is>(fields).key == key ? (idx = Is) : 0), ...);
    if (idx == N) {
      if (!flattening) {
        if (!r.map_skip_value(st)) return false;
        continue;
      }
      std::string name(key);
      if (!r.map_value(st) || !r.read_value(add_member(*held, std::move(name)), true)) return false;
      continue;
    }
    if (seen[idx]) return r.fail(duplicate_field(key));
    seen[idx] = true;
    if (!r.map_value(st)) return false;
    bool ok = true;
    ((idx == Is ? (ok = Codec<typename std::tuple_element_t<Is, Tuple>::Member>::read(
                       r, out.*(std::get<Is>(fields).member)))
                : false),
     ...);
    if (!ok) return false;
  }
  bool ok = true;
  ((ok = ok && finish_member(r, std::get<Is>(fields), out, seen[Is])), ...);
  if (!ok || !flattening) return ok;
  // Each flattened part reads what the record's own keys left over.
  auto read_flat = [&](const auto& f) {
    using M = typename std::remove_cvref_t<decltype(f)>::Member;
    if (f.rule != Rule::Flatten) return true;
    if constexpr (Described<M>) {
      ValueReader sub(*held, true);
      if (!Traits<M>::read(sub, out.*(f.member))) return r.fail(sub.error().message);
    }
    return true;
  };
  return std::apply([&](const auto&... f) { return (read_flat(f) && ...); }, fields);
}

template <class R, class O, class Tuple, std::size_t... Is>
bool read_seq(R& r, typename R::RecordState& st, O& out, const Tuple& fields, std::string_view what,
              std::index_sequence<Is...>) {
  bool ended = false;
  auto one = [&](const auto& f, std::size_t position) {
    using M = typename std::remove_cvref_t<decltype(f)>::Member;
    int n = ended ? 0 : r.seq_next(st);
    if (n < 0) return false;
    if (n == 0) {
      ended = true;
      if (f.rule == Rule::Default || f.rule == Rule::OmitIfAbsent) {
        set_default(f, out);
        return true;
      }
      return r.fail(invalid_length(position, with_elements(what, std::tuple_size_v<Tuple>)));
    }
    return Codec<M>::read(r, out.*(f.member));
  };
  return (one(std::get<Is>(fields), Is) && ...);
}

// Reads a record's body from an object or an array. `what` is "struct Name"
// (or "struct variant Enum::Variant").
template <class R, class O, class Tuple>
bool read_record(R& r, O& out, const Tuple& fields, std::string_view what) {
  constexpr auto seq = std::make_index_sequence<std::tuple_size_v<Tuple>>{};
  const bool flattening = has_flatten(fields, seq);
  typename R::RecordState st;
  auto shape = r.begin_record(st, what, !flattening);
  if (shape == R::Shape::Fail) return false;
  bool ok = shape == R::Shape::Map ? read_map(r, st, out, fields, seq) : read_seq(r, st, out, fields, what, seq);
  return r.end_record(st, ok);
}

}  // namespace detail

template <class T>
struct RecordCodec {
  using Def = RecordDef<T>;
  template <class W>
  static void write(W& w, const T& v) {
    w.begin_object();
    detail::write_fields(w, v, Def::fields);
    w.end_object();
  }
  template <class W>
  static void write_fields(W& w, const T& v) {
    detail::write_fields(w, v, Def::fields);
  }
  template <class R>
  static bool read(R& r, T& out) {
    static const std::string what = "struct " + std::string(Def::name);
    return detail::read_record(r, out, Def::fields, what);
  }
};

// ---------------------------------------------------------------- tagged sums

// One variant: its word, its type name in failure texts, and its fields.
template <class A, class Tuple>
struct VariantDef {
  using Alternative = A;
  std::string_view word;
  std::string_view type_name;
  Tuple fields;
};

template <class A, class... F>
constexpr auto variant(std::string_view word, std::string_view type_name, F... fields) {
  return VariantDef<A, std::tuple<F...>>{word, type_name, std::tuple<F...>{fields...}};
}

template <class T>
struct TaggedDef;

template <class T>
struct TaggedCodec {
  using Def = TaggedDef<T>;
  static constexpr std::size_t N = std::tuple_size_v<decltype(Def::variants)>;

  static constexpr std::array<std::string_view, N> words() {
    return std::apply([](const auto&... v) { return std::array<std::string_view, N>{v.word...}; }, Def::variants);
  }
  static constexpr std::array<std::string_view, N> kWords = words();

  template <class W>
  static void write_fields(W& w, const T& v) {
    w.key(Def::tag);
    write_variant(w, v, std::make_index_sequence<N>{});
  }
  template <class W>
  static void write(W& w, const T& v) {
    w.begin_object();
    write_fields(w, v);
    w.end_object();
  }

  template <class R>
  static bool read(R& r, T& out) {
    static const std::string expected = "internally tagged enum " + std::string(Def::name);
    std::size_t index = 0;
    BoxedValue rest;
    if (!r.read_tagged(Def::tag, kWords, expected, index, *rest)) return false;
    ValueReader sub(*rest, true);
    if (!read_variant(sub, *rest, index, out, std::make_index_sequence<N>{}))
      return r.fail_without_position(sub.error());
    return true;
  }

 private:
  template <class W, std::size_t... Is>
  static void write_variant(W& w, const T& v, std::index_sequence<Is...>) {
    ((v.index() == Is ? (w.string(std::get<Is>(Def::variants).word),
                         detail::write_fields(w, std::get<Is>(v), std::get<Is>(Def::variants).fields), 0)
                      : 0),
     ...);
  }

  template <std::size_t I>
  static bool read_one(ValueReader& sub, const Value& rest, T& out) {
    const auto& def = std::get<I>(Def::variants);
    using A = typename std::remove_cvref_t<decltype(def)>::Alternative;
    A a{};
    if constexpr (std::tuple_size_v<decltype(def.fields)> == 0) {
      // A variant without fields ignores other members but takes no elements.
      if (const std::size_t n = element_count(rest); n > 0) return sub.fail(invalid_length(n, "0 elements in sequence"));
    } else {
      std::string what = "struct variant " + std::string(Def::name) + "::" + std::string(def.type_name);
      if (!detail::read_record(sub, a, def.fields, what)) return false;
    }
    out.template emplace<I>(std::move(a));
    return true;
  }

  template <std::size_t... Is>
  static bool read_variant(ValueReader& sub, const Value& rest, std::size_t index, T& out, std::index_sequence<Is...>) {
    bool ok = false;
    ((index == Is ? (ok = read_one<Is>(sub, rest, out), 0) : 0), ...);
    return ok;
  }
};

// ---------------------------------------------------------------- TypeScript forms

namespace detail {

// One member as "key: type" (or "key?: type" where the form may leave it
// out); a flattened member is a part the record joins instead.
template <class F>
void declare_member(Shapes& s, const F& f, std::vector<std::string>& members, std::vector<std::string>& parts) {
  using M = typename F::Member;
  if (f.rule == Rule::Flatten) {
    if constexpr (Described<M>) parts.push_back(s.described(typeid(M)));
    return;
  }
  const bool written = s.form() == Form::Written;
  const bool may_miss = written ? f.rule == Rule::OmitIfAbsent || is_patch_v<M> : f.rule != Rule::Required;
  std::string type;
  // Written, an absent value is left out rather than null.
  if constexpr (is_optional_v<M>) {
    type = written && f.rule == Rule::OmitIfAbsent ? TsType<typename M::value_type>::of(s) : TsType<M>::of(s);
  } else {
    type = TsType<M>::of(s);
  }
  members.push_back(ts_key(f.key) + (may_miss ? "?: " : ": ") + type);
}

template <class Tuple>
void declare_members(Shapes& s, const Tuple& fields, std::vector<std::string>& members,
                     std::vector<std::string>& parts) {
  std::apply([&](const auto&... f) { (declare_member(s, f, members, parts), ...); }, fields);
}

}  // namespace detail

template <class T>
struct RecordShape {
  static constexpr std::string_view name = RecordDef<T>::name;
  static std::string declare(Shapes& s) {
    std::vector<std::string> members, parts;
    detail::declare_members(s, RecordDef<T>::fields, members, parts);
    return declare_record(name, members, parts);
  }
};

template <class T>
struct TaggedShape {
  static constexpr std::string_view name = TaggedDef<T>::name;
  static std::string declare(Shapes& s) {
    std::vector<std::string> variants;
    std::apply([&](const auto&... v) { (variants.push_back(one(s, v)), ...); }, TaggedDef<T>::variants);
    return declare_union(name, variants);
  }

 private:
  template <class V>
  static std::string one(Shapes& s, const V& v) {
    std::vector<std::string> members{ts_key(TaggedDef<T>::tag) + ": " + ts_string(v.word)}, parts;
    detail::declare_members(s, v.fields, members, parts);
    return inline_record(members, parts);
  }
};

// Added once per described type, before main, where its table is seen.
template <class S, class T>
inline const bool shape_added = add_shape(typeid(T), ShapeEntry{S::name, &S::declare});

}  // namespace wenlo::json

#define WENLO_JSON_DEFINE_WITH(T, Codec)                                                                        \
  void wenlo::json::Traits<T>::write(wenlo::json::TextWriter& w, const T& v) { Codec<T>::write(w, v); }          \
  void wenlo::json::Traits<T>::write(wenlo::json::ValueWriter& w, const T& v) { Codec<T>::write(w, v); }         \
  void wenlo::json::Traits<T>::write_fields(wenlo::json::TextWriter& w, const T& v) {                          \
    Codec<T>::write_fields(w, v);                                                                               \
  }                                                                                                             \
  void wenlo::json::Traits<T>::write_fields(wenlo::json::ValueWriter& w, const T& v) {                         \
    Codec<T>::write_fields(w, v);                                                                               \
  }                                                                                                             \
  bool wenlo::json::Traits<T>::read(wenlo::json::TextReader& r, T& out) { return Codec<T>::read(r, out); }       \
  bool wenlo::json::Traits<T>::read(wenlo::json::ValueReader& r, T& out) { return Codec<T>::read(r, out); }

// Defines the conversions of a record described by RecordDef<T>.
#define WENLO_JSON_DEFINE_RECORD(T)                   \
  WENLO_JSON_DEFINE_WITH(T, wenlo::json::RecordCodec) \
  template const bool wenlo::json::shape_added<wenlo::json::RecordShape<T>, T>;
// Defines the conversions of a tagged sum described by TaggedDef<T>.
#define WENLO_JSON_DEFINE_TAGGED(T)                   \
  WENLO_JSON_DEFINE_WITH(T, wenlo::json::TaggedCodec) \
  template const bool wenlo::json::shape_added<wenlo::json::TaggedShape<T>, T>;
