// Sticky notes and their pictures. A note is saved whole in one statement; a
// picture is added in one transaction with its position and the note's
// updated time, so the note moves to the top of its owner's list.
#include "core/records/stickies.hpp"

#include <algorithm>
#include <cstdio>

#include "core/base/clock.hpp"
#include "core/base/try.hpp"
#include "core/json/codec.hpp"
#include "core/model/sticky.hpp"
#include "core/model/sticky_fields.hpp"
#include "core/store/query.hpp"
#include "core/store/record_rows.hpp"
#include "core/store/row_mappers.hpp"
#include "core/store/store.hpp"
#include "core/util/base64.hpp"
#include "core/util/random.hpp"
#include "core/util/unicode.hpp"

namespace wenlo {

namespace {

// Entries must be lower case and without parameters: `normalise_note_image_mime` lower-cases its
// input and then compares whole strings. So "image/jpg" and "image/png; q=1" are both refused.
constexpr std::string_view kNoteImageTypes[] = {"image/png", "image/jpeg", "image/gif", "image/webp"};

// Both texts hold a run of eighteen spaces in the middle, as written.
constexpr const char* kNotAPicture =
    "A note takes a PNG, JPEG, GIF or WebP. Anything a browser might                  read as a document — an "
    "SVG most of all — is not a picture here.";
// The order of the two conversions is the order of the arguments in `too_large_error`: a double
// for `%.1f`, then an unsigned long long for `%llu`. Changing one means changing the other.
constexpr const char* kTooLarge =
    "That is %.1fMB. A note takes up to %lluMB — past that, a link to                  the file is the honest answer.";

constexpr std::uint64_t kMebibyte = 1'048'576;

// The size is told in units of 1,048,576 bytes with one decimal: 6,291,456 bytes reads as 6.0MB,
// against a limit of 4MB.
CoreError too_large_error(std::uint64_t size) {
  char text[256];
  std::snprintf(text, sizeof text, kTooLarge, static_cast<double>(size) / kMebibyte,
                static_cast<unsigned long long>(kMaxNoteImageBytes / kMebibyte));
  return invalid_error(text);
}

// The length of the canonical Base64 text of the largest picture.
constexpr std::uint64_t kMaxNoteImageBase64 = (kMaxNoteImageBytes + 2) / 3 * 4;

// Lists what a second save of the same id may overwrite. `workspace_id`, `owner_id` and
// `created_at` are left out, so a stored note keeps them. A column added to the table must be
// added here as well, or saving an existing note will leave its old value in place.
constexpr const char* kStickyConflict =
    " ON CONFLICT(id) DO UPDATE SET kind = excluded.kind, title = excluded.title, "
    "title_edited = excluded.title_edited, content = excluded.content, boxes = excluded.boxes, "
    "theme = excluded.theme, issue_id = excluded.issue_id, x = excluded.x, y = excluded.y, "
    "width = excluded.width, height = excluded.height, pinned = excluded.pinned, dismissed = excluded.dismissed, "
    "updated_at = excluded.updated_at";

// Reads by position, so the SELECT in `load_note_image` must keep mime first and bytes second.
Result<NoteImageData> row_to_note_image_data(const sqlite::Row& row) {
  NoteImageData d;
  d.mime = TRY(row.text(0));
  d.bytes = TRY(row.blob(1));
  return d;
}

// Positions start at 0: with no pictures MAX gives NULL, COALESCE makes it -1, and one is added.
// After 0, 1, 2 the next is 3, even when 1 has been deleted, so gaps are not refilled. Call it in
// the transaction that inserts the picture, so that no other write takes the position in between.
Result<std::int64_t> next_note_image_position(sqlite::Connection& conn, std::string_view sticky_id) {
  return require_row(query_first(conn, "SELECT COALESCE(MAX(position), -1) + 1 FROM note_images WHERE sticky_id = ?1",
                                 integer_column, sticky_id),
                     sqlite::no_rows_error());
}

// A note's stamps strictly increase: one millisecond on when the clock has
// not moved past the last one.
Timestamp just_after(Timestamp t) {
  // With nanos below one second the sum stays under 1,001,000,000 and fits 32 bits, so one carry
  // is enough. For example 5 s and 999,500,000 ns becomes 6 s and 500,000 ns.
  std::uint32_t nanos = t.nanos() + 1'000'000;
  return nanos >= 1'000'000'000 ? Timestamp::from_parts(t.seconds() + 1, nanos - 1'000'000'000)
                                : Timestamp::from_parts(t.seconds(), nanos);
}

}  // namespace

// " Image/PNG " comes back as "image/png". The result, not the caller's text, is what
// `add_note_image` stores and `load_note_image` later answers.
Result<std::string> normalise_note_image_mime(std::string_view mime) {
  std::string normal = ascii_lower(trim_white_space(mime));
  if (std::find(std::begin(kNoteImageTypes), std::end(kNoteImageTypes), normal) == std::end(kNoteImageTypes))
    return fail(invalid_error(kNotAPicture));
  return normal;
}

// The limit itself is allowed: 4,194,304 bytes pass and 4,194,305 do not.
Status check_note_image_size(std::uint64_t size) {
  if (size == 0) return fail(invalid_error("That image is empty."));
  if (size > kMaxNoteImageBytes) return fail(too_large_error(size));
  return {};
}

// The longest text let through is 5,592,408 characters. Without padding that many can decode to
// 4,194,306 bytes, two over the limit, so the exact limit is held by `check_note_image_size`,
// which `add_note_image` runs on the decoded bytes.
Result<sqlite::Bytes> decode_note_image(std::string_view base64) {
  // Refused by its length alone, so a huge text is never decoded; the size
  // told is what it would decode to.
  if (base64.size() > kMaxNoteImageBase64) return fail(too_large_error(base64.size() / 4 * 3));
  auto bytes = base64_decode(base64);
  if (!bytes) return fail(invalid_error("That image could not be read."));
  return std::move(*bytes);
}

// Creates the note or overwrites the one with its id, without comparing `updated_at`: the last
// save wins. A window that may hold an outdated copy goes through `save_sticky_window` instead.
Status save_sticky(const Store& store, const Sticky& s) {
  // All four geometry columns are set together, or all four are NULL.
  return with_connection(store, [&](sqlite::Connection& conn) { return insert_row(conn, s, kStickyConflict); });
}

// Leaves kind, title and issue link as stored, even where `s` holds other values. The stored stamp
// is compared with `base` in the same transaction as the write, so a save made by someone else in
// between is not overwritten unnoticed.
Result<Timestamp> save_sticky_window(const Store& store, const Sticky& s, Timestamp base, Timestamp now) {
  auto geometry = s.geometry;
  return in_transaction(store, [&](sqlite::Connection& conn) -> Result<Timestamp> {
    auto stored = TRY(read_sticky(conn, s.id));
    if (!stored) return fail(not_found_error("sticky", s.id));
    if (stored->updated_at != base) return fail(conflict_error("This note was changed elsewhere."));
    // With `base` at 10.000 s, a `now` of 9.500 s or of 10.0004 s gives 10.001 s, while 12 s is
    // taken as it is. The stamp must differ from `base`, or the next check could not tell that a
    // save took place.
    Timestamp stamp = std::max(now, just_after(base));
    TRY(run_sql(conn,
                "UPDATE stickies SET content = ?2, boxes = ?3, theme = ?4, pinned = ?5, dismissed = ?6, x = ?7, y = ?8, "
                "width = ?9, height = ?10, updated_at = ?11 WHERE id = ?1",
                s.id, s.content, s.boxes, s.theme, s.pinned, s.dismissed,
                geometry ? std::optional(geometry->x) : std::nullopt, geometry ? std::optional(geometry->y) : std::nullopt,
                geometry ? std::optional(geometry->width) : std::nullopt,
                geometry ? std::optional(geometry->height) : std::nullopt, stamp));
    // The caller must keep this as its next `base`, since `s` still carries its old stamp; saving
    // again over the old one ends in the conflict above.
    return stamp;
  });
}

Result<Sticky> load_sticky(const Store& store, std::string_view id) {
  return with_connection(store, [&](sqlite::Connection& conn) {
    return require_row(read_sticky(conn, id), not_found_error("sticky", id));
  });
}

// The id settles the order of notes with equal stamps, so the list does not shuffle between reads.
Result<std::vector<Sticky>> load_stickies(const Store& store, std::string_view owner_id) {
  return load_all(store, "SELECT * FROM stickies WHERE owner_id = ?1 ORDER BY updated_at DESC, id", row_to_sticky,
                  owner_id);
}

Status delete_sticky(const Store& store, std::string_view id) {
  return with_connection(store, [&](sqlite::Connection& conn) -> Status {
    // Its pictures go with it (schema).
    if (TRY(execute(conn, "DELETE FROM stickies WHERE id = ?1", id)) == 0) return fail(not_found_error("sticky", id));
    return {};
  });
}

// Type and size are checked before the transaction opens, so a refused picture costs the database
// nothing. The name is only trimmed and may be empty.
Result<NoteImage> add_note_image(const Store& store, std::string_view sticky_id, std::string_view name,
                                 std::string_view mime, const sqlite::Bytes& bytes) {
  NoteImage image;
  image.mime = TRY(normalise_note_image_mime(mime));
  TRY(check_note_image_size(bytes.size()));
  image.id = new_uuid_v4();
  image.sticky_id = std::string(sticky_id);
  image.name = std::string(trim_white_space(name));
  // In `NoteImage` this is the number of bytes; the bytes themselves go to the INSERT from the
  // parameter.
  image.bytes = bytes.size();
  image.created_at = store.now();
  return in_transaction(store, [&](sqlite::Connection& conn) -> Result<NoteImage> {
    if (TRY(require_row(query_first(conn, "SELECT count(*) FROM stickies WHERE id = ?1", integer_column, sticky_id),
                        sqlite::no_rows_error())) == 0)
      return fail(not_found_error("note", sticky_id));
    image.position = TRY(next_note_image_position(conn, sticky_id));
    TRY(run_sql(conn,
                "INSERT INTO note_images (id, sticky_id, name, mime, bytes, position, created_at) "
                "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)",
                image.id, image.sticky_id, image.name, image.mime, bytes, image.position, image.created_at));
    // The note takes the picture's creation time as its stamp. A window that last saw an earlier
    // one gets a conflict from `save_sticky_window` until it reads the note again.
    TRY(run_sql(conn, "UPDATE stickies SET updated_at = ?2 WHERE id = ?1", sticky_id, image.created_at));
    return image;
  });
}

// An unknown note gives an empty list, not an error.
Result<std::vector<NoteImage>> load_note_images(const Store& store, std::string_view sticky_id) {
  return with_connection(store, [&](sqlite::Connection& conn) {
    // The bytes stay unread: only their length is asked for.
    return query_all(conn,
                     "SELECT id, sticky_id, name, mime, length(bytes) AS size, position, created_at FROM note_images "
                     "WHERE sticky_id = ?1 ORDER BY position, id",
                     row_to_note_image, sticky_id);
  });
}

Result<NoteImageData> load_note_image(const Store& store, std::string_view id) {
  return with_connection(store, [&](sqlite::Connection& conn) {
    return require_row(query_first(conn, "SELECT mime, bytes FROM note_images WHERE id = ?1", row_to_note_image_data, id),
                       not_found_error("image", id));
  });
}

// The other pictures keep their positions, so the order of those left does not change.
Status delete_note_image(const Store& store, std::string_view id) {
  return with_connection(store, [&](sqlite::Connection& conn) -> Status {
    // The note's updated time stays: removing a picture does not bring it forward.
    if (TRY(execute(conn, "DELETE FROM note_images WHERE id = ?1", id)) == 0) return fail(not_found_error("image", id));
    return {};
  });
}

}  // namespace wenlo
