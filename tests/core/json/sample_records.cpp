/*
 * Describes how the sample types map to JSON, through specializations of RecordDef and TaggedDef
 * that the JSON library's templates read. Each holds a constexpr tuple of fields or variants,
 * whose order sets the order of written keys and the positions in the array form. Each
 * specialization stands before its DEFINE macro, since C++ requires it to be declared before
 * anything instantiates the template for that type.
 */
#include "sample_records.hpp"

#include "core/json/record.hpp"

using namespace sample;
using wenlo::json::field;
using wenlo::json::field_default;
using wenlo::json::field_omit_absent;
using wenlo::json::flatten;

template <>
struct wenlo::json::RecordDef<Item> {
  static constexpr std::string_view name = "Item";
  // All nine use the plain rule, yet owner may be missing on input because its type is optional.
  // It is still written, as null.
  static constexpr auto fields = std::make_tuple(
      field("id", &Item::id), field("count", &Item::count), field("small", &Item::small), field("owner", &Item::owner),
      field("done", &Item::done), field("ratio", &Item::ratio), field("at", &Item::at), field("tags", &Item::tags),
      field("level", &Item::level));
};
WENLO_JSON_DEFINE_RECORD(Item)

static std::int64_t one() { return 1; }

template <>
struct wenlo::json::RecordDef<Defaults> {
  static constexpr std::string_view name = "Defaults";
  // The third argument of every is a function that supplies its default; note and days have none
  // and fall back to an empty value.
  static constexpr auto fields =
      std::make_tuple(field("title", &Defaults::title), field_default("note", &Defaults::note),
                      field_default("every", &Defaults::every, &one), field_default("days", &Defaults::days));
};
WENLO_JSON_DEFINE_RECORD(Defaults)

template <>
struct wenlo::json::RecordDef<Step> {
  static constexpr std::string_view name = "Step";
  // seq_no is left out of the list, so it is neither read nor written.
  static constexpr auto fields = std::make_tuple(field_omit_absent("seq", &Step::seq), field("id", &Step::id),
                                                 field_omit_absent("sealed", &Step::sealed));
};
WENLO_JSON_DEFINE_RECORD(Step)

template <>
struct wenlo::json::RecordDef<Change> {
  static constexpr std::string_view name = "Change";
  // owner needs no special rule here: its Patch type makes the key optional and carries the three
  // states.
  static constexpr auto fields = std::make_tuple(field("id", &Change::id), field("owner", &Change::owner));
};
WENLO_JSON_DEFINE_RECORD(Change)

template <>
struct wenlo::json::TaggedDef<Trigger> {
  static constexpr std::string_view name = "Trigger";
  static constexpr std::string_view tag = "kind";
  // Each variant gives the tag's value first and then the name used in error messages, as in
  // Trigger::MovedTo. Created lists no fields, so its object is the tag alone.
  static constexpr auto variants = std::make_tuple(
      variant<Created>("created", "Created"), variant<MovedTo>("movedTo", "MovedTo", field("stateId", &MovedTo::state_id)),
      variant<Renamed>("renamed", "Renamed", field("from", &Renamed::from), field("to", &Renamed::to)));
};
WENLO_JSON_DEFINE_TAGGED(Trigger)

template <>
struct wenlo::json::RecordDef<Entry> {
  static constexpr std::string_view name = "Entry";
  // flatten takes no key, because the members of what are written directly into the entry's
  // object.
  static constexpr auto fields =
      std::make_tuple(field("id", &Entry::id), flatten(&Entry::what), field("via", &Entry::via));
};
WENLO_JSON_DEFINE_RECORD(Entry)
