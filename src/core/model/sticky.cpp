/*
 * Gives notes, their window geometry, pictures and colour themes their JSON forms. Three field
 * tables come from sticky_fields.hpp; the one for StickyTheme is written here, ahead of its macro
 * line, and names no database table.
 */
#include "core/model/sticky.hpp"

#include "core/json/record.hpp"
#include "core/model/sticky_fields.hpp"

using namespace wenlo;
using wenlo::json::field;
using wenlo::json::field_default;

WENLO_JSON_DEFINE_RECORD(StickyGeometry)

WENLO_JSON_DEFINE_RECORD(Sticky)

WENLO_JSON_DEFINE_RECORD(NoteImage)

template <>
struct wenlo::json::RecordDef<StickyTheme> {
  static constexpr std::string_view name = "StickyTheme";
  static constexpr auto fields = std::make_tuple(
      field("key", &StickyTheme::key), field("label", &StickyTheme::label), field("swatch", &StickyTheme::swatch),
      field("shell", &StickyTheme::shell), field("toolbar", &StickyTheme::toolbar),
      field("surface", &StickyTheme::surface), field("text", &StickyTheme::text), field("muted", &StickyTheme::muted),
      field("accent", &StickyTheme::accent));
};
WENLO_JSON_DEFINE_RECORD(StickyTheme)
