/*
 * Turns one note file into one line of JSON: the bytes are read whole in binary mode and parsed,
 * and a failed read or parse becomes the command's failure text.
 */
#include <fstream>
#include <iterator>

#include "core/json/text.hpp"
#include "core/notes/note_file.hpp"
#include "wenlo_dev/commands.hpp"

namespace wenlo_dev {

Outcome run_note(const Args& args) {
  if (args.size() != 1) return usage_error("note <file>");
  std::ifstream in(args[0], std::ios::binary);
  if (!in) return fail_with("cannot read " + args[0]);
  const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  auto note = wenlo::read_note_file(bytes);
  if (!note) return fail_with(note.error().message());
  return Lines{wenlo::json::to_text(*note)};
}

}  // namespace wenlo_dev
