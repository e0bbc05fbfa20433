// Note files of the notes application pellam (".plm"): gzip-compressed or
// plain JSON whose note body and canvas objects hold HTML.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "core/base/core_error.hpp"
#include "core/json/traits.hpp"

namespace wenlo {

// A note as read from its file; JSON form {"title", "text", "canvasObjects"}.
struct NoteFile {
  std::string title;
  std::string text;
  std::uint64_t canvas_objects = 0;  // entries of the note's canvas object list

  friend bool operator==(const NoteFile&, const NoteFile&) = default;
};

inline constexpr std::string_view kNotAPellamNote = "That is not a Pellam note.";
// The most a compressed note may inflate to; note files are small documents.
inline constexpr std::size_t kMaxInflatedNoteBytes = 64 * 1024 * 1024;

// True when the text after the path's last "." is "plm" in any ASCII case.
bool is_note_file(std::string_view path);

// The file name without its folders and without trailing ".plm", then
// ".PLM", endings; may be empty.
std::string note_title_from_path(std::string_view path);

// The note held by a file's bytes, or Invalid kNotAPellamNote when they are
// not (compressed) JSON or inflate beyond kMaxInflatedNoteBytes.
Result<NoteFile> read_note_file(std::string_view bytes);

// Appends, depth first and in file order, the plain text of every string
// under a "text", "label" or "content" key inside `value`.
void collect_object_texts(const nlohmann::ordered_json& value, std::vector<std::string>& texts);

}  // namespace wenlo

WENLO_JSON_TYPE(wenlo::NoteFile)
