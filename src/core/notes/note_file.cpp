/*
 * Turns the bytes of a note file into a title, one plain text and a count of canvas objects.
 * read_note_file inflates gzip data, parses the JSON, then takes the note body and the texts found
 * by collect_object_texts, both stripped of HTML. Only bytes that inflate too far or do not parse
 * are refused; absent or wrongly typed members read as empty.
 */
#include "core/notes/note_file.hpp"

#include <nlohmann/json.hpp>

#include "core/json/value_tree.hpp"
#include "core/notes/gzip.hpp"
#include "core/notes/html_text.hpp"
#include "core/util/unicode.hpp"

namespace wenlo {
namespace {

using Json = nlohmann::ordered_json;

bool is_text_key(std::string_view key) { return key == "text" || key == "label" || key == "content"; }

// The member `key` of `object`, or none when `object` is none or not an object.
const Json* member(const Json* object, const char* key) {
  if (!object || !object->is_object()) return nullptr;
  const auto it = object->find(key);
  return it == object->end() ? nullptr : &*it;
}

std::string string_member(const Json* object, const char* key) {
  const Json* value = member(object, key);
  return value && value->is_string() ? value->get<std::string>() : std::string();
}

std::string joined(const std::vector<std::string>& texts) {
  std::string out;
  for (const auto& text : texts) {
    if (!out.empty()) out.push_back('\n');
    out.append(text);
  }
  return out;
}

}  // namespace

bool is_note_file(std::string_view path) {
  const auto dot = path.rfind('.');
  // Without a dot the whole path counts as the extension, so a file called just "plm" is accepted.
  const auto extension = dot == std::string_view::npos ? path : path.substr(dot + 1);
  return equals_ascii_ignore_case(extension, "plm");
}

std::string note_title_from_path(std::string_view path) {
  const auto slash = path.find_last_of("/\\");
  auto name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  // The order matters: "a.PLM.plm" becomes "a", but "a.plm.PLM" becomes "a.plm", as ".plm" is not
  // tried again.
  for (std::string_view ending : {".plm", ".PLM"}) {
    while (name.ends_with(ending)) name.remove_suffix(ending.size());
  }
  return std::string(name);
}

Result<NoteFile> read_note_file(std::string_view bytes) {
  std::string inflated;
  // The gzip magic bytes. The casts matter where char is signed, since 0x8B would then compare as
  // a negative number.
  if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0x1F && static_cast<unsigned char>(bytes[1]) == 0x8B) {
    auto data = gunzip(bytes, kMaxInflatedNoteBytes);
    if (data) {
      inflated = std::move(*data);
      // `bytes` now views `inflated`, which is declared outside this block so that it lives until
      // the parse.
      bytes = inflated;
    } else if (data.error() == GunzipFailure::TooLarge) {
      return fail(invalid_error(kNotAPellamNote));
    }
    // Damaged gzip data is read as it stands, and then fails as JSON.
  }

  const auto parsed = json::parse(bytes);
  if (!parsed) return fail(invalid_error(kNotAPellamNote));
  const Json& root = *parsed;

  NoteFile note;
  note.title = std::string(trim_white_space(string_member(&root, "activeNoteTitle")));
  const Json* note_object = member(&root, "note");
  note.text = html_to_text(string_member(note_object, "content"));

  const Json* objects = member(note_object, "objects");
  if (objects && objects->is_array()) {
    std::vector<std::string> texts;
    collect_object_texts(*objects, texts);
    if (!texts.empty()) {
      // The newline goes in only between two non-empty parts: body "Plan" with texts "A" and "B"
      // gives "Plan\nA\nB".
      if (!note.text.empty()) note.text.push_back('\n');
      note.text.append(joined(texts));
    }
    // Counts the top-level entries, including those that hold no text.
    note.canvas_objects = objects->size();
  }
  return note;
}

void collect_object_texts(const nlohmann::ordered_json& value, std::vector<std::string>& texts) {
  // An explicit stack: canvas objects come from files and may nest deeper
  // than the call stack would allow.
  struct Frame {
    const Json* node;
    Json::const_iterator next;
  };
  if (!value.is_structured()) return;
  std::vector<Frame> stack{{&value, value.cbegin()}};
  while (!stack.empty()) {
    Frame& top = stack.back();
    if (top.next == top.node->cend()) {
      stack.pop_back();
      continue;
    }
    // Advancing before a child is pushed lets the parent resume at the next sibling once the
    // child's frame is popped.
    const auto it = top.next++;
    // is_object has to come first, because key() throws on an array's iterator. A text key that
    // holds an object or array is descended into below.
    if (top.node->is_object() && is_text_key(it.key()) && it->is_string()) {
      auto text = html_to_text(it->get_ref<const std::string&>());
      if (!text.empty()) texts.push_back(std::move(text));
    } else if (it->is_structured()) {
      stack.push_back({&*it, it->cbegin()});  // `top` is not used past this point
    }
  }
}

}  // namespace wenlo
