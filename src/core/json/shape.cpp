/*
 * Builds TypeScript declarations as strings from a process-wide table of per-type entries. A
 * lookup leads to the entry's declare callback, which names its members through the same Shapes
 * object and so declares the types they hold, depth first. Finished texts gather in a map keyed by
 * name until text() joins them. An entry must be in the table before its type is asked for, or the
 * type comes out as unknown.
 */
#include "core/json/shape.hpp"

namespace wenlo::json {

namespace {

// Built on the first call, so entries can be added during static initialisation in whatever order
// the .cpp files run.
std::map<std::type_index, ShapeEntry>& shape_table() {
  static std::map<std::type_index, ShapeEntry> table;
  return table;
}

bool is_identifier(std::string_view key) {
  if (key.empty() || (key[0] >= '0' && key[0] <= '9')) return false;
  for (char c : key) {
    const bool word = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '$';
    if (!word) return false;
  }
  return true;
}

std::string joined(const std::vector<std::string>& items, std::string_view between) {
  std::string out;
  for (const auto& item : items) {
    if (!out.empty()) out += between;
    out += item;
  }
  return out;
}

std::string with_parts(std::string record, const std::vector<std::string>& parts) {
  for (const auto& part : parts) record += " & " + part;
  return record;
}

}  // namespace

// The first entry for a type stays; a second add leaves it alone and returns false.
bool add_shape(std::type_index type, ShapeEntry entry) {
  return shape_table().emplace(type, entry).second;
}

const ShapeEntry* find_shape(std::type_index type) {
  auto& table = shape_table();
  auto it = table.find(type);
  return it == table.end() ? nullptr : &it->second;
}

std::string Shapes::described(std::type_index type, Form form) {
  const ShapeEntry* entry = find_shape(type);
  if (!entry) {
    missing_.insert(type.name());
    return "unknown";
  }
  std::string name(entry->name);
  if (declared_.contains(name)) return name;
  // Held while its members are named, so that a type holding itself ends.
  declared_[name];
  // Members named through the one-argument described() take form_, so it is switched for the
  // callback and then put back for the outer type. A name already declared keeps the form it first
  // got.
  const Form outer = form_;
  form_ = form;
  std::string text = entry->declare(*this);
  form_ = outer;
  declared_[name] = std::move(text);
  return name;
}

std::string Shapes::enumeration(std::string_view name, std::span<const std::string_view> words) {
  std::string key(name);
  if (!declared_.contains(key)) {
    std::vector<std::string> quoted;
    for (auto word : words) quoted.push_back(ts_string(word));
    declared_[key] = "export type " + key + " = " + joined(quoted, " | ") + ";\n";
  }
  return key;
}

std::string Shapes::text() const {
  std::string out;
  for (const auto& [name, declaration] : declared_) {
    // Declarations end in a newline, so this one leaves a blank line between them.
    if (!out.empty()) out += '\n';
    out += declaration;
  }
  return out;
}

std::string ts_string(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

std::string ts_key(std::string_view key) { return is_identifier(key) ? std::string(key) : ts_string(key); }

std::string declare_record(std::string_view name, const std::vector<std::string>& members,
                           const std::vector<std::string>& parts) {
  std::string body = "{\n";
  for (const auto& member : members) body += "  " + member + ";\n";
  body += "}";
  // An interface body cannot be an intersection, so parts turn the declaration into a type alias.
  if (parts.empty()) return "export interface " + std::string(name) + " " + body + "\n";
  return "export type " + std::string(name) + " = " + with_parts(std::move(body), parts) + ";\n";
}

std::string inline_record(const std::vector<std::string>& members, const std::vector<std::string>& parts) {
  return with_parts("{ " + joined(members, "; ") + " }", parts);
}

std::string declare_union(std::string_view name, const std::vector<std::string>& variants) {
  std::string out = "export type " + std::string(name) + " =\n";
  for (const auto& variant : variants) out += "  | " + variant + "\n";
  // The newline after the last variant becomes the closing semicolon.
  out.back() = ';';
  return out + "\n";
}

}  // namespace wenlo::json
