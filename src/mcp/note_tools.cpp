/*
 * Serves the tools that list and read the user's notes. Both tools load the notes through the
 * session's user; read_note_tool narrows them to one with find_note and prints it with note_text,
 * while list_notes_tool prints a short entry for each note up to the limit. Titles and words go
 * through the same helpers in both, so a note looks alike in either answer.
 */
#include <cmath>

#include "core/records/stickies.hpp"
#include "core/util/unicode.hpp"
#include "core/util/utf8.hpp"
#include "mcp/arguments.hpp"
#include "mcp/lookups.hpp"
#include "mcp/notes.hpp"
#include "mcp/tools.hpp"

namespace wenlo::mcp {

namespace {

// Counted in code points, so a preview does not end inside a UTF-8 character.
constexpr std::size_t kNotePreviewLength = 120;

std::string note_title(const Sticky& note) {
  std::string_view title = trim_white_space(note.title);
  return title.empty() ? std::string("Untitled note") : std::string(title);
}

// Trimmed after the markup is gone, so a note holding nothing but tags and spaces comes out empty.
std::string plain_words(const Sticky& note) { return std::string(trim_white_space(strip_markup(note.content))); }

std::string plural(std::size_t n) { return n == 1 ? "" : "s"; }

std::string join_titles(const std::vector<const Sticky*>& notes) {
  std::string out;
  for (const Sticky* s : notes) out += (out.empty() ? "" : ", ") + s->title;
  return out;
}

}  // namespace

// Tries id, then whole title, then part of a title, and stops at the first step that matches.
// Several matches within a step are refused, since picking one could show the wrong note.
Said<FoundNote> find_note(const McpSession& session, std::string_view text) {
  std::string user = TRY(session_user(session));
  std::vector<Sticky> notes = TRY(load_stickies(session.store, user));
  std::string_view t = trim_white_space(text);
  // Points into `notes`, which must stay unchanged until the note is copied into the result.
  const Sticky* found = nullptr;
  for (const Sticky& s : notes)
    if (!found && s.id == t) found = &s;
  if (!found) {
    std::vector<const Sticky*> titled;
    for (const Sticky& s : notes)
      if (equals_ascii_ignore_case(s.title, t)) titled.push_back(&s);
    if (titled.size() > 1) return refuse("More than one note is called " + quoted(t) + ". Use its id instead.");
    if (titled.size() == 1) found = titled.front();
  }
  if (!found) {
    std::string query = to_lower(t);
    std::vector<const Sticky*> partial;
    for (const Sticky& s : notes)
      if (to_lower(s.title).find(query) != std::string::npos) partial.push_back(&s);
    if (partial.empty()) return refuse("No note called " + quoted(t) + ".");
    if (partial.size() > 1)
      return refuse("More than one note matches " + quoted(t) + ": " + join_titles(partial) + ". Say which.");
    found = partial.front();
  }
  auto pictures = TRY(load_note_images(session.store, found->id));
  // Copied, because `notes` ends with this function.
  return FoundNote{*found, std::move(pictures)};
}

std::string note_text(const Sticky& note, const std::vector<NoteImage>& pictures) {
  std::string out = note_title(note) + "\n" + note.id;
  std::string words = plain_words(note);
  out += words.empty() ? std::string("\n\n(no text)") : "\n\n" + words;
  if (pictures.empty()) return out;
  out += "\n\n" + std::to_string(pictures.size()) + " picture" + plural(pictures.size()) + ":";
  for (const NoteImage& p : pictures) {
    // Halves round to even, as "%.0f" does.
    auto kb = static_cast<long long>(std::nearbyint(static_cast<double>(p.bytes) / 1024.0));
    out += "\n  " + (p.name.empty() ? std::string("pasted") : p.name) + " \u2014 " + p.mime + " (" +
           std::to_string(kb) + "KB)";
  }
  return out;
}

ToolAnswer read_note_tool(McpSession& session, const json::Value& arguments) {
  // A blank name is refused here; in find_note an empty query would be part of every title.
  std::string text = TRY(required_text(arguments, "note", "Which note?"));
  FoundNote found = TRY(find_note(session, text));
  return note_text(found.note, found.pictures);
}

ToolAnswer list_notes_tool(McpSession& session, const json::Value& arguments) {
  std::uint64_t limit = limit_argument(arguments, "limit");
  std::string user = TRY(session_user(session));
  std::vector<Sticky> notes = TRY(load_stickies(session.store, user));
  if (notes.empty()) return std::string("No notes yet.");
  std::string out = std::to_string(notes.size()) + " note" + plural(notes.size()) + ":";
  // With 50 notes and a limit of 20, 20 are shown and the last line says 30 more. A limit of 0
  // leaves just the count and that line.
  std::size_t shown = std::min<std::size_t>(notes.size(), limit);
  for (std::size_t i = 0; i < shown; ++i) {
    const Sticky& note = notes[i];
    out += "\n\n" + note_title(note) + "\n  " + note.id;
    // One read per note shown, so the limit also bounds the trips to the store.
    auto pictures = TRY(load_note_images(session.store, note.id));
    if (std::size_t k = pictures.size(); k > 0)
      out += "\n  " + std::to_string(k) + " picture" + plural(k) + " \u2014 read_note to see " + (k == 1 ? "it" : "them");
    if (std::string words = plain_words(note); !words.empty())
      out += "\n  " + std::string(code_point_prefix(words, kNotePreviewLength));
  }
  if (notes.size() > shown) out += "\n\n(" + std::to_string(notes.size() - shown) + " more.)";
  return out;
}

}  // namespace wenlo::mcp
