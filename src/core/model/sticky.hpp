// Sticky notes on the desktop: the note, its window's place and size, a
// picture on a note and a colour theme. Notes stay on this machine (no sync).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/base/core_error.hpp"
#include "core/base/timestamp.hpp"
#include "core/json/traits.hpp"
#include "core/model/enums.hpp"

namespace wenlo {

// Outer position and size of a note window, in physical pixels.
struct StickyGeometry {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

struct Sticky {
  std::string id;
  std::string workspace_id;
  std::string owner_id;
  StickyKind kind = StickyKind::Note;
  std::string title;
  bool title_edited = false;  // false while the title follows the content
  std::string content;
  std::string boxes;  // the window's own state, a JSON array kept as opaque text
  std::string theme;  // a StickyTheme key
  std::optional<std::string> issue_id;
  std::optional<StickyGeometry> geometry;
  bool pinned = false;
  bool dismissed = false;  // closed with its button, not merely hidden
  Timestamp created_at;
  Timestamp updated_at;
};

// A picture on a note; its bytes stay in the database row.
struct NoteImage {
  std::string id;
  std::string sticky_id;
  std::string name;  // empty for a pasted picture
  std::string mime;
  std::uint64_t bytes = 0;
  std::int64_t position = 0;
  Timestamp created_at;
};

// One colour theme of notes; every colour is a CSS colour text.
struct StickyTheme {
  std::string key;
  std::string label;
  std::string swatch;
  std::string shell;
  std::string toolbar;
  std::string surface;
  std::string text;
  std::string muted;
  std::string accent;
};

}  // namespace wenlo

WENLO_JSON_TYPE(wenlo::StickyGeometry)
WENLO_JSON_TYPE(wenlo::Sticky)
WENLO_JSON_TYPE(wenlo::NoteImage)
WENLO_JSON_TYPE(wenlo::StickyTheme)
