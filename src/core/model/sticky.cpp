#include "core/model/sticky.hpp"

#include "core/json/json.hpp"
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

namespace wenlo {

std::string sticky_to_json(const Sticky& v) { return json::to_text(v); }
std::string sticky_geometry_to_json(const StickyGeometry& v) { return json::to_text(v); }
std::string note_image_to_json(const NoteImage& v) { return json::to_text(v); }
std::string sticky_theme_to_json(const StickyTheme& v) { return json::to_text(v); }

// The value readers take either shape; both names serve the callers that
// tell the object and array forms apart.
std::expected<Sticky, JsonError> sticky_from_json_value(const json::Value& object) {
  return json::from_value<Sticky>(object);
}
std::expected<Sticky, JsonError> sticky_from_json_array(const json::Value& array) {
  return json::from_value<Sticky>(array);
}
std::expected<StickyGeometry, JsonError> sticky_geometry_from_json_value(const json::Value& object) {
  return json::from_value<StickyGeometry>(object);
}
std::expected<StickyGeometry, JsonError> sticky_geometry_from_json_array(const json::Value& array) {
  return json::from_value<StickyGeometry>(array);
}

}  // namespace wenlo
