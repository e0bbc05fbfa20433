// The field tables of notes and their pictures: each field's JSON key and, for a stored
// record, its table and column, in one place for the JSON forms and the store.
#pragma once

#include <string_view>
#include <tuple>

#include "core/json/field.hpp"
#include "core/model/sticky.hpp"

// Describes a note, its window geometry and its pictures as tuples of JSON key and member pointer,
// which sticky.cpp uses to define the JSON forms. Of the three, only Sticky names a database
// table. The geometry is a record of its own that a note holds as an optional member.
template <>
struct wenlo::json::RecordDef<wenlo::StickyGeometry> {
  static constexpr std::string_view name = "StickyGeometry";
  static constexpr auto fields =
      std::make_tuple(field("x", &StickyGeometry::x), field("y", &StickyGeometry::y),
                      field("width", &StickyGeometry::width), field("height", &StickyGeometry::height));
};

template <>
struct wenlo::json::RecordDef<wenlo::Sticky> {
  static constexpr std::string_view name = "Sticky";
  static constexpr std::string_view table = "stickies";
  // geometry is the one entry marked with spread(), and boxes the one made with field_default.
  // boxes is a std::string member, so the JSON array in it is handled here as text, not as a
  // nested value.
  static constexpr auto fields = std::make_tuple(
      field("id", &Sticky::id), field("workspaceId", &Sticky::workspace_id), field("ownerId", &Sticky::owner_id),
      field("kind", &Sticky::kind), field("title", &Sticky::title), field("titleEdited", &Sticky::title_edited),
      field("content", &Sticky::content), field_default("boxes", &Sticky::boxes), field("theme", &Sticky::theme),
      field("issueId", &Sticky::issue_id), field("geometry", &Sticky::geometry).spread(),
      field("pinned", &Sticky::pinned), field("dismissed", &Sticky::dismissed), field("createdAt", &Sticky::created_at),
      field("updatedAt", &Sticky::updated_at));
};

template <>
struct wenlo::json::RecordDef<wenlo::NoteImage> {
  static constexpr std::string_view name = "NoteImage";
  // bytes is a number, the picture's size and not its contents, and its entry carries the second
  // name "size".
  static constexpr auto fields = std::make_tuple(
      field("id", &NoteImage::id), field("stickyId", &NoteImage::sticky_id), field("name", &NoteImage::name),
      field("mime", &NoteImage::mime), field("bytes", &NoteImage::bytes).in("size"),
      field("position", &NoteImage::position), field("createdAt", &NoteImage::created_at));
};
