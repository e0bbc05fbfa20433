/*
 * Ties NoteFile's members to their JSON keys in a RecordDef without a store table, placed ahead of
 * the macro that names the type.
 */
#include "core/json/record.hpp"
#include "core/notes/note_file.hpp"

using wenlo::NoteFile;
using wenlo::json::field;

template <>
struct wenlo::json::RecordDef<NoteFile> {
  static constexpr std::string_view name = "NoteFile";
  static constexpr auto fields = std::make_tuple(field("title", &NoteFile::title), field("text", &NoteFile::text),
                                                 field("canvasObjects", &NoteFile::canvas_objects));
};
WENLO_JSON_DEFINE_RECORD(wenlo::NoteFile)
