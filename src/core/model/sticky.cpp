#include "core/model/sticky.hpp"

#include "core/json/record.hpp"

using namespace wenlo;
using wenlo::json::field;
using wenlo::json::field_default;

template <>
struct wenlo::json::RecordDef<StickyGeometry> {
  static constexpr std::string_view name = "StickyGeometry";
  static constexpr auto fields =
      std::make_tuple(field("x", &StickyGeometry::x), field("y", &StickyGeometry::y),
                      field("width", &StickyGeometry::width), field("height", &StickyGeometry::height));
};
WENLO_JSON_DEFINE_RECORD(StickyGeometry)

template <>
struct wenlo::json::RecordDef<Sticky> {
  static constexpr std::string_view name = "Sticky";
  static constexpr auto fields = std::make_tuple(
      field("id", &Sticky::id), field("workspaceId", &Sticky::workspace_id), field("ownerId", &Sticky::owner_id),
      field("kind", &Sticky::kind), field("title", &Sticky::title), field("titleEdited", &Sticky::title_edited),
      field("content", &Sticky::content), field_default("boxes", &Sticky::boxes), field("theme", &Sticky::theme),
      field("issueId", &Sticky::issue_id), field("geometry", &Sticky::geometry), field("pinned", &Sticky::pinned),
      field("dismissed", &Sticky::dismissed), field("createdAt", &Sticky::created_at),
      field("updatedAt", &Sticky::updated_at));
};
WENLO_JSON_DEFINE_RECORD(Sticky)

template <>
struct wenlo::json::RecordDef<NoteImage> {
  static constexpr std::string_view name = "NoteImage";
  static constexpr auto fields = std::make_tuple(
      field("id", &NoteImage::id), field("stickyId", &NoteImage::sticky_id), field("name", &NoteImage::name),
      field("mime", &NoteImage::mime), field("bytes", &NoteImage::bytes), field("position", &NoteImage::position),
      field("createdAt", &NoteImage::created_at));
};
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
