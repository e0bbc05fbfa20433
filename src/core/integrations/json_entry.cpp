// The JSON side: our strict reader (a repeated key is a fault here, since
// rewriting would keep only one of them) and a pretty writer with two
// spaces a level.
#include <unordered_set>

#include "core/integrations/entry_formats.hpp"
#include "core/json/text_reader.hpp"
#include "core/json/text_writer.hpp"
#include "core/json/value_tree.hpp"

namespace wenlo::integrations {

namespace {

using json::Value;

constexpr std::string_view kJsonServersKey = "mcpServers";

// The first key that an object of the tree holds twice.
std::optional<std::string> repeated_key(const Value& v) {
  if (v.is_array()) {
    for (const auto& e : v)
      if (auto k = repeated_key(e)) return k;
  }
  if (!v.is_object()) return std::nullopt;
  // One set for each object: {"a": {"a": 1}} is fine because the two keys sit in different
  // objects, while {"a": 1, "a": 2} returns a.
  std::unordered_set<std::string_view> seen;
  for (auto it = v.begin(); it != v.end(); ++it) {
    if (!seen.insert(it.key()).second) return it.key();
    if (auto k = repeated_key(it.value())) return k;
  }
  return std::nullopt;
}

// Syntax errors and repeated keys come back the same way, as a text, so a caller refuses both
// before it rewrites anything.
std::expected<Value, std::string> read_tree(std::string_view text) {
  json::TextReader reader(text);
  Value tree;
  if (!reader.read_value(tree, true) || !reader.finish()) return std::unexpected(reader.error().text());
  if (auto key = repeated_key(tree)) return std::unexpected("the key \"" + *key + "\" appears more than once");
  return tree;
}

void indent(std::string& out, int depth) { out.append(static_cast<std::size_t>(depth) * 2, ' '); }

// The caller has already placed the cursor, so a value never indents its own first line; depth
// serves its children and its closing bracket. For {"a": [1]} at depth 0, the key gets 2 spaces,
// the 1 gets 4, the closing square bracket 2 and the closing brace none.
void write_pretty(std::string& out, const Value& v, int depth) {
  if (v.is_object() && !v.empty()) {
    out += "{\n";
    bool first = true;
    for (auto it = v.begin(); it != v.end(); ++it) {
      if (!std::exchange(first, false)) out += ",\n";
      indent(out, depth + 1);
      json::TextWriter::append_string(out, it.key());
      out += ": ";
      write_pretty(out, it.value(), depth + 1);
    }
    out += '\n';
    indent(out, depth);
    out += '}';
  } else if (v.is_array() && !v.empty()) {
    out += "[\n";
    bool first = true;
    for (const auto& e : v) {
      if (!std::exchange(first, false)) out += ",\n";
      indent(out, depth + 1);
      write_pretty(out, e, depth + 1);
    }
    out += '\n';
    indent(out, depth);
    out += ']';
  } else if (v.is_string()) {
    json::TextWriter::append_string(out, v.get_ref<const std::string&>());
  } else {
    // Empty objects and arrays also land here, which keeps them on one line.
    std::string scalar;
    json::TextWriter w(scalar);
    w.value(v);
    out += scalar;
  }
}

// The servers object, or why the tree has none that can be edited.
std::expected<const Value*, std::string> servers_of(const Value& tree) {
  if (!tree.is_object()) return std::unexpected("the file is not a JSON object");
  auto it = tree.find(kJsonServersKey);
  // A null pointer means the key is absent, which is no error: an edit may still add it. The
  // pointer otherwise leads into the tree and is good only while the tree lives unchanged.
  if (it == tree.end()) return nullptr;
  if (!it->is_object()) return std::unexpected("mcpServers is not an object");
  return &*it;
}

}  // namespace

// Text that does not parse is an error, while a tree of the wrong shape is a success with
// `unreadable` set. A wenlo entry without a string command still appears among the names, but
// leaves `command` unset.
std::expected<ConfigFacts, std::string> json_config_facts(std::string_view text) {
  auto tree = read_tree(text);
  if (!tree) return std::unexpected(tree.error());
  ConfigFacts facts;
  auto servers = servers_of(*tree);
  if (!servers) {
    facts.unreadable = servers.error();
    return facts;
  }
  if (!*servers) return facts;
  for (auto it = (*servers)->begin(); it != (*servers)->end(); ++it) facts.names.push_back(it.key());
  if (auto entry = (*servers)->find("wenlo"); entry != (*servers)->end() && entry->is_object()) {
    if (auto c = entry->find("command"); c != entry->end() && c->is_string()) facts.command = c->get<std::string>();
  }
  return facts;
}

EntryEditResult json_entry_edit(std::string_view text, std::optional<std::string_view> command) {
  using Kind = EntryEditError::Kind;
  bool adding = command.has_value();
  Value tree = Value::object();
  // Blank text is accepted only when adding, where it stands for an empty object. A removal always
  // has to parse what is there.
  if (!adding || !is_blank(text)) {
    auto read = read_tree(text);
    if (!read) return std::unexpected(EntryEditError{Kind::Unreadable, read.error()});
    tree = std::move(*read);
  }
  auto servers = servers_of(tree);
  // Only adding needs a usable servers object. A removal finds nothing to erase in a wrong shape
  // and writes the tree back with that value kept.
  if (adding && !servers) return std::unexpected(EntryEditError{Kind::Unreadable, servers.error()});
  // Collected before the edit, because entry_edit_of must report the entries as they stood, and
  // because inserting into the tree may invalidate the servers pointer.
  std::vector<std::string> names;
  if (servers && *servers)
    for (auto it = (*servers)->begin(); it != (*servers)->end(); ++it) names.push_back(it.key());
  if (adding) {
    Value& entries = tree[std::string(kJsonServersKey)];
    // Null only when the line above has just created the key: a null already in the file was
    // refused by servers_of as not an object.
    if (entries.is_null()) entries = Value::object();
    Value entry = Value::object();
    entry["command"] = std::string(*command);
    // Replaces the whole entry, so an existing one keeps none of its other fields.
    entries[std::string("wenlo")] = std::move(entry);
  } else if (servers && *servers) {
    tree[std::string(kJsonServersKey)].erase("wenlo");
  }
  std::string out;
  write_pretty(out, tree, 0);
  out += '\n';
  return entry_edit_of(std::move(out), names);
}

// Walks the top-level keys and skips each value but the servers object, so the rest of a large
// file is never built as a tree.
std::expected<std::vector<std::string>, std::string> json_entry_names(std::string_view text) {
  std::size_t first = text.find_first_not_of(" \t\r\n");
  // Anything that does not start as an object takes the full reading, which supplies the error for
  // text that does not parse.
  if (first == std::string_view::npos || text[first] != '{') {
    auto facts = json_config_facts(text);
    if (!facts) return std::unexpected(facts.error());
    return std::move(facts->names);
  }
  json::TextReader reader(text);
  json::TextReader::RecordState st;
  reader.begin_record(st, "an object", false);
  std::vector<std::string> names;
  bool ok = true;
  for (;;) {
    std::string_view key;
    // Positive for a key, 0 at the end of the object, negative for a fault; only 0 leaves ok true.
    int n = reader.map_next_key(st, key);
    if (n <= 0) {
      ok = n == 0;
      break;
    }
    if (key != kJsonServersKey) {
      if (!(ok = reader.map_skip_value(st))) break;
      continue;
    }
    Value servers;
    if (!(ok = reader.map_value(st) && reader.read_value(servers, true))) break;
    // Should the key come twice, the later object replaces the names of the earlier one instead of
    // adding to them.
    names.clear();
    if (servers.is_object())
      for (auto it = servers.begin(); it != servers.end(); ++it) names.push_back(it.key());
  }
  if (!reader.end_record(st, ok) || !reader.finish()) return std::unexpected(reader.error().text());
  return names;
}

// Empty text counts as blank. Form feed and vertical tab do too, though JSON does not allow them
// as white space.
bool is_blank(std::string_view text) { return text.find_first_not_of(" \t\r\n\f\v") == std::string_view::npos; }

}  // namespace wenlo::integrations
