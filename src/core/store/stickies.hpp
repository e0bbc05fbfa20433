// Sticky notes and their pictures: what a picture must be before it is stored.
// Notes and pictures stay on this machine: nothing here is journalled.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/base/core_error.hpp"
#include "core/store/sqlite.hpp"

namespace wenlo {

// 4 MiB: small enough for a picture to live in its database row.
inline constexpr std::uint64_t kMaxNoteImageBytes = 4'194'304;

// A picture as loaded for serving.
struct NoteImageData {
  std::string mime;
  sqlite::Bytes bytes;
};

// The mime type trimmed and lower-cased (ASCII), when it is one a note takes.
Result<std::string> normalise_note_image_mime(std::string_view mime);
// Refuses no bytes and more than kMaxNoteImageBytes.
Status check_note_image_size(std::uint64_t size);

// A picture's bytes from its strict Base64 text. Text too long to decode to
// at most kMaxNoteImageBytes is refused by its length, before any decoding.
Result<sqlite::Bytes> decode_note_image(std::string_view base64);

}  // namespace wenlo
