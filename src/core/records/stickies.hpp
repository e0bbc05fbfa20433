// Sticky notes and their pictures: what a picture must be before it is stored.
// Notes and pictures stay on this machine: nothing here is journalled.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include <vector>
#include "core/base/core_error.hpp"
#include "core/base/timestamp.hpp"
#include "core/model/sticky.hpp"
#include "core/sqlite/sqlite.hpp"

namespace wenlo {

class Store;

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

// Operations on the store handle, each taking its lock itself.
// None of these is journalled. The caller stamps `updated_at`; a saved
// note keeps its workspace, owner and creation time.
Status save_sticky(const Store& store, const Sticky& sticky);
// What a note's window changes (content, boxes, theme, pinned, geometry,
// dismissed) over the stamp the window last saw, `base`. Answers the new
// stamp: `now`, or just after `base` when the clock is not past it. NotFound
// "sticky"; Conflict when the note was saved since `base`.
Result<Timestamp> save_sticky_window(const Store& store, const Sticky& sticky, Timestamp base, Timestamp now);
// NotFound "sticky".
Result<Sticky> load_sticky(const Store& store, std::string_view id);
// In every workspace, dismissed ones included, most recently updated first.
Result<std::vector<Sticky>> load_stickies(const Store& store, std::string_view owner_id);
// Its pictures go with it.
Status delete_sticky(const Store& store, std::string_view id);
// After the note's last picture; brings the note to the top of its owner's list.
Result<NoteImage> add_note_image(const Store& store, std::string_view sticky_id, std::string_view name,
                                 std::string_view mime, const sqlite::Bytes& bytes);
// Sizes only, the bytes unread; by position, then id.
Result<std::vector<NoteImage>> load_note_images(const Store& store, std::string_view sticky_id);
// NotFound "image".
Result<NoteImageData> load_note_image(const Store& store, std::string_view id);
Status delete_note_image(const Store& store, std::string_view id);

}  // namespace wenlo
