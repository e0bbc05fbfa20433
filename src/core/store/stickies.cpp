// Sticky notes and their pictures. A note is saved whole in one statement; a
// picture is added in one transaction with its position and the note's
// updated time, so the note moves to the top of its owner's list.
#include "core/store/stickies.hpp"

#include <algorithm>
#include <cstdio>

#include "core/base/clock.hpp"
#include "core/base/try.hpp"
#include "core/json/codec.hpp"
#include "core/model/sticky.hpp"
#include "core/store/query.hpp"
#include "core/store/row_mappers.hpp"
#include "core/store/store.hpp"
#include "core/util/base64.hpp"
#include "core/util/random.hpp"
#include "core/util/unicode.hpp"

namespace wenlo {

namespace {

// Compared with text already trimmed and lower-cased, so an entry added here must be lower-case to
// match.
constexpr std::string_view kNoteImageTypes[] = {"image/png", "image/jpeg", "image/gif", "image/webp"};

// Both texts hold a run of eighteen spaces in the middle, as written.
constexpr const char* kNotAPicture =
    "A note takes a PNG, JPEG, GIF or WebP. Anything a browser might                  read as a document — an "
    "SVG most of all — is not a picture here.";
// A printf format: too_large_error must pass a double and then an unsigned long long, in this
// order.
constexpr const char* kTooLarge =
    "That is %.1fMB. A note takes up to %lluMB — past that, a link to                  the file is the honest answer.";

constexpr std::uint64_t kMebibyte = 1'048'576;

// The size is divided as a double to keep its fraction, the limit as an integer: 5,242,880 bytes
// reads as 5.0MB against a limit of 4MB.
CoreError too_large_error(std::uint64_t size) {
  char text[256];
  std::snprintf(text, sizeof text, kTooLarge, static_cast<double>(size) / kMebibyte,
                static_cast<unsigned long long>(kMaxNoteImageBytes / kMebibyte));
  return invalid_error(text);
}

// The length of the canonical Base64 text of the largest picture.
constexpr std::uint64_t kMaxNoteImageBase64 = (kMaxNoteImageBytes + 2) / 3 * 4;

// Saving an existing id keeps the workspace_id, owner_id and created_at of its first insert; the
// other columns take the new values. It updates the row in place, because INSERT OR REPLACE would
// delete the old row and its pictures with it.
constexpr const char* kUpsertSticky =
    "INSERT INTO stickies (id, workspace_id, owner_id, kind, title, title_edited, content, boxes, theme, issue_id, "
    "x, y, width, height, pinned, dismissed, created_at, updated_at) "
    "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16, ?17, ?18) "
    "ON CONFLICT(id) DO UPDATE SET kind = excluded.kind, title = excluded.title, "
    "title_edited = excluded.title_edited, content = excluded.content, boxes = excluded.boxes, "
    "theme = excluded.theme, issue_id = excluded.issue_id, x = excluded.x, y = excluded.y, "
    "width = excluded.width, height = excluded.height, pinned = excluded.pinned, dismissed = excluded.dismissed, "
    "updated_at = excluded.updated_at";

// Reads by position, so the query must select mime first and bytes second.
Result<NoteImageData> row_to_note_image_data(const sqlite::Row& row) {
  NoteImageData d;
  d.mime = TRY(row.text(0));
  d.bytes = TRY(row.blob(1));
  return d;
}

// One past the highest position in use, and 0 for a note without pictures, where MAX is NULL and
// COALESCE gives -1. Positions 0 and 2 give 3, so a gap left by a deletion is not filled. Call it
// in the transaction that inserts the picture, or two writers could get the same position.
Result<std::int64_t> next_note_image_position(sqlite::Connection& conn, std::string_view sticky_id) {
  return require_row(query_first(conn, "SELECT COALESCE(MAX(position), -1) + 1 FROM note_images WHERE sticky_id = ?1",
                                 integer_column, sticky_id),
                     sqlite::no_rows_error());
}

}  // namespace

// The whole text must match: " Image/PNG " becomes "image/png", while "image/jpg" or a type
// followed by parameters is refused.
Result<std::string> normalise_note_image_mime(std::string_view mime) {
  std::string normal = ascii_lower(trim_white_space(mime));
  if (std::find(std::begin(kNoteImageTypes), std::end(kNoteImageTypes), normal) == std::end(kNoteImageTypes))
    return fail(invalid_error(kNotAPicture));
  return normal;
}

Status check_note_image_size(std::uint64_t size) {
  if (size == 0) return fail(invalid_error("That image is empty."));
  if (size > kMaxNoteImageBytes) return fail(too_large_error(size));
  return {};
}

// The longest text let through is 5,592,408 characters. Without padding that decodes to 4,194,306
// bytes, two over the limit, so add_note_image still checks the decoded size. A text of 8,000,000
// characters is refused as 6,000,000 bytes, told as 5.7MB.
Result<sqlite::Bytes> decode_note_image(std::string_view base64) {
  // Refused by its length alone, so a huge text is never decoded; the size
  // told is what it would decode to.
  if (base64.size() > kMaxNoteImageBase64) return fail(too_large_error(base64.size() / 4 * 3));
  auto bytes = base64_decode(base64);
  if (!bytes) return fail(invalid_error("That image could not be read."));
  return std::move(*bytes);
}

Status Store::save_sticky(const Sticky& s) const {
  // All four geometry columns are set together, or all four are NULL.
  std::optional<std::int32_t> x, y;
  std::optional<std::uint32_t> width, height;
  if (s.geometry) {
    x = s.geometry->x;
    y = s.geometry->y;
    width = s.geometry->width;
    height = s.geometry->height;
  }
  return with_connection(*this, [&](sqlite::Connection& conn) {
    // The arguments follow ?1 to ?18 of kUpsertSticky, so a new column changes both. The updated
    // time is the note's own, not the clock's: a caller that wants the note moved up the list sets
    // it first.
    return run_sql(conn, kUpsertSticky, s.id, s.workspace_id, s.owner_id, json::word_of(s.kind), s.title,
                   s.title_edited, s.content, s.boxes, s.theme, s.issue_id, x, y, width, height,
                   s.pinned, s.dismissed, s.created_at, s.updated_at);
  });
}

Result<Sticky> Store::load_sticky(std::string_view id) const {
  return with_connection(*this, [&](sqlite::Connection& conn) {
    return require_row(read_sticky(conn, id), not_found_error("sticky", id));
  });
}

Result<std::vector<Sticky>> Store::load_stickies(std::string_view owner_id) const {
  return with_connection(*this, [&](sqlite::Connection& conn) {
    // Dismissed notes and those of every workspace are included, since only the owner is filtered.
    // The id settles equal times, so the order is the same on each load.
    return query_all(conn, "SELECT * FROM stickies WHERE owner_id = ?1 ORDER BY updated_at DESC, id", row_to_sticky,
                     owner_id);
  });
}

Status Store::delete_sticky(std::string_view id) const {
  return with_connection(*this, [&](sqlite::Connection& conn) -> Status {
    // Its pictures go with it (schema).
    if (TRY(execute(conn, "DELETE FROM stickies WHERE id = ?1", id)) == 0) return fail(not_found_error("sticky", id));
    return {};
  });
}

// Type and size are checked before the transaction opens, so a refused picture never holds up
// other writers.
Result<NoteImage> Store::add_note_image(std::string_view sticky_id, std::string_view name, std::string_view mime,
                                        const sqlite::Bytes& bytes) const {
  NoteImage image;
  image.mime = TRY(normalise_note_image_mime(mime));
  TRY(check_note_image_size(bytes.size()));
  image.id = new_uuid_v4();
  image.sticky_id = std::string(sticky_id);
  image.name = std::string(trim_white_space(name));
  image.bytes = bytes.size();
  // Read once and used for both the picture's created time and the note's updated time, so the two
  // are equal.
  image.created_at = now();
  return in_transaction(*this, [&](sqlite::Connection& conn) -> Result<NoteImage> {
    // The count gives a row even for an unknown note, so zero is what tells that it is missing.
    // Asking inside the transaction keeps the note from being deleted before the insert.
    if (TRY(require_row(query_first(conn, "SELECT count(*) FROM stickies WHERE id = ?1", integer_column, sticky_id),
                        sqlite::no_rows_error())) == 0)
      return fail(not_found_error("note", sticky_id));
    image.position = TRY(next_note_image_position(conn, sticky_id));
    TRY(run_sql(conn,
                "INSERT INTO note_images (id, sticky_id, name, mime, bytes, position, created_at) "
                "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)",
                image.id, image.sticky_id, image.name, image.mime, bytes, image.position, image.created_at));
    // The parameters are numbered, so the id is ?1 although it stands last in the statement.
    TRY(run_sql(conn, "UPDATE stickies SET updated_at = ?2 WHERE id = ?1", sticky_id, image.created_at));
    return image;
  });
}

// An unknown note gives an empty list, just like a note without pictures, not an error.
Result<std::vector<NoteImage>> Store::load_note_images(std::string_view sticky_id) const {
  return with_connection(*this, [&](sqlite::Connection& conn) {
    // The bytes stay unread: only their length is asked for.
    return query_all(conn,
                     "SELECT id, sticky_id, name, mime, length(bytes) AS size, position, created_at FROM note_images "
                     "WHERE sticky_id = ?1 ORDER BY position, id",
                     row_to_note_image, sticky_id);
  });
}

Result<NoteImageData> Store::load_note_image(std::string_view id) const {
  return with_connection(*this, [&](sqlite::Connection& conn) {
    return require_row(query_first(conn, "SELECT mime, bytes FROM note_images WHERE id = ?1", row_to_note_image_data, id),
                       not_found_error("image", id));
  });
}

// The other pictures keep their positions: removing 1 from 0, 1, 2 leaves 0 and 2, which still
// sort correctly.
Status Store::delete_note_image(std::string_view id) const {
  return with_connection(*this, [&](sqlite::Connection& conn) -> Status {
    // The note's updated time stays: removing a picture does not bring it forward.
    if (TRY(execute(conn, "DELETE FROM note_images WHERE id = ?1", id)) == 0) return fail(not_found_error("image", id));
    return {};
  });
}

}  // namespace wenlo
