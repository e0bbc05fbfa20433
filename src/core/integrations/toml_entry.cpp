// The TOML side: toml11 keeping comments and file order. An edit first
// splices the entry's own lines and leaves every other byte as it was; only
// when that cannot be shown to give the intended document does the whole
// file go through toml11's writer (comments kept, layout not).
#include <toml.hpp>
#include <tsl/ordered_map.h>

#include <sstream>
#include <vector>

#include "core/integrations/entry_formats.hpp"
#include "core/integrations/toml_nesting.hpp"
#include "core/json/text_writer.hpp"

namespace wenlo::integrations {

namespace {

using TomlValue = toml::basic_value<toml::preserve_comments, tsl::ordered_map, std::vector>;

constexpr std::string_view kTomlServersKey = "mcp_servers";
constexpr std::string_view kEntryHeader = "[mcp_servers.wenlo]";

std::string one_line(std::string text) {
  std::string out;
  bool space = false;
  for (char c : text) {
    if (c == '\n' || c == '\r' || c == ' ' || c == '\t') {
      space = !out.empty();
      continue;
    }
    if (space) out += ' ';
    space = false;
    out += c;
  }
  return out;
}

std::expected<TomlValue, std::string> read_toml(std::string_view text) {
  if (auto refusal = toml_refusal(text)) return std::unexpected(std::move(*refusal));
  try {
    std::istringstream in{std::string(text)};
    return toml::parse<toml::preserve_comments, tsl::ordered_map, std::vector>(in, "config.toml");
  } catch (const std::exception& e) {
    return std::unexpected(one_line(e.what()));
  }
}

std::expected<std::string, std::string> write_toml(const TomlValue& tree) {
  try {
    return toml::format(tree);
  } catch (const std::exception& e) {
    return std::unexpected(one_line(e.what()));
  }
}

// A TOML basic string: the JSON escapes are TOML's too; TOML also refuses a raw DEL.
std::string toml_string(std::string_view s) {
  std::string json;
  json::TextWriter::append_string(json, s);
  std::string out;
  for (char c : json) out += c == '\x7f' ? std::string("\\u007F") : std::string(1, c);
  return out;
}

// The entry table as it is written: `command` alone.
TomlValue entry_table(std::string_view command) {
  TomlValue entry(typename TomlValue::table_type{});
  entry.as_table()["command"] = TomlValue(std::string(command));
  return entry;
}

// The servers table, or why the tree has none that can be edited.
std::expected<TomlValue*, std::string> servers_of(TomlValue& tree) {
  auto& root = tree.as_table();
  auto it = root.find(std::string(kTomlServersKey));
  if (it == root.end()) return nullptr;
  if (!it->second.is_table()) return std::unexpected("mcp_servers is not a table");
  return &it.value();
}

// The tree with the edit made: the entry set (in its place, or last) or taken out.
std::expected<TomlValue, std::string> edited_tree(TomlValue tree, std::optional<std::string_view> command) {
  auto servers = servers_of(tree);
  if (!servers) return std::unexpected(servers.error());
  if (command) {
    if (!*servers) tree.as_table()[std::string(kTomlServersKey)] = TomlValue(typename TomlValue::table_type{});
    auto& table = tree.as_table()[std::string(kTomlServersKey)].as_table();
    table[std::string("wenlo")] = entry_table(*command);
  } else if (*servers) {
    (*servers)->as_table().erase(std::string("wenlo"));
  }
  return tree;
}

// Equal values, and tables with their keys in the same order. Comments are
// left out: a splice keeps every comment line, but one may now belong to a
// neighbouring key.
bool same_tree(const TomlValue& a, const TomlValue& b) {
  if (a.type() != b.type()) return false;
  if (a.is_table()) {
    const auto& ta = a.as_table();
    const auto& tb = b.as_table();
    if (ta.size() != tb.size()) return false;
    for (auto ia = ta.begin(), ib = tb.begin(); ia != ta.end(); ++ia, ++ib) {
      if (ia->first != ib->first || !same_tree(ia->second, ib->second)) return false;
    }
    return true;
  }
  if (a.is_array()) {
    const auto& xa = a.as_array();
    const auto& xb = b.as_array();
    if (xa.size() != xb.size()) return false;
    for (std::size_t i = 0; i < xa.size(); ++i)
      if (!same_tree(xa[i], xb[i])) return false;
    return true;
  }
  TomlValue x = a, y = b;
  x.comments().clear();
  y.comments().clear();
  return x == y;
}

// The text cut into lines, each with its line break.
std::vector<std::string_view> lines_of(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    std::size_t end = text.find('\n');
    std::size_t n = end == std::string_view::npos ? text.size() : end + 1;
    lines.push_back(text.substr(0, n));
    text.remove_prefix(n);
  }
  return lines;
}

std::string_view trimmed(std::string_view line) {
  std::size_t b = line.find_first_not_of(" \t\r\n");
  if (b == std::string_view::npos) return {};
  std::size_t e = line.find_last_not_of(" \t\r\n");
  return line.substr(b, e - b + 1);
}

bool is_header(std::string_view line) { return trimmed(line).starts_with('['); }
bool is_filler(std::string_view line) {
  auto t = trimmed(line);
  return t.empty() || t.starts_with('#');
}
bool is_entry_header(std::string_view line) {
  auto t = trimmed(line);
  if (!t.starts_with(kEntryHeader)) return false;
  auto rest = trimmed(t.substr(kEntryHeader.size()));
  return rest.empty() || rest.starts_with('#');
}

// The servers are set only through section headers: a `mcp_servers = {…}`
// or a dotted `mcp_servers.x = …` could not take a new section after it.
bool servers_only_in_headers(const std::vector<std::string_view>& lines) {
  for (auto line : lines) {
    auto t = trimmed(line);
    bool names_servers = t.starts_with(kTomlServersKey) || t.starts_with("\"mcp_servers\"");
    if (names_servers && t.find('=') != std::string_view::npos) return false;
  }
  return true;
}

// The text with only the entry's lines changed, when the entry is a plain
// section (or missing); none when the file is not laid out that way.
std::optional<std::string> spliced_text(std::string_view text, std::optional<std::string_view> command) {
  auto lines = lines_of(text);
  if (!servers_only_in_headers(lines)) return std::nullopt;
  std::string eol = text.find("\r\n") != std::string_view::npos ? "\r\n" : "\n";
  std::optional<std::size_t> header;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (!is_entry_header(lines[i])) continue;
    if (header) return std::nullopt;
    header = i;
  }
  std::string entry = command ? std::string(kEntryHeader) + eol + "command = " + toml_string(*command) + eol : "";
  if (!header) {
    if (!command) return std::string(text);
    if (is_blank(text)) return entry;
    std::string out(text);
    if (!out.ends_with('\n')) out += eol;
    return out + eol + entry;
  }
  // The section runs to its last line of content before the next header;
  // comments and blank lines after that belong to what follows.
  std::size_t last = *header;
  for (std::size_t i = *header + 1; i < lines.size() && !is_header(lines[i]); ++i) {
    if (!is_filler(lines[i])) last = i;
  }
  std::size_t after = last + 1;
  std::size_t keep = *header;
  // A section removed from the end takes the blank lines before it along.
  if (!command && after == lines.size())
    while (keep > 0 && is_blank(lines[keep - 1])) --keep;
  std::string out;
  for (std::size_t i = 0; i < keep; ++i) out += lines[i];
  if (command) {
    out += lines[*header];
    if (!lines[*header].ends_with('\n')) out += eol;
    out += "command = " + toml_string(*command) + eol;
  } else if (after < lines.size() && is_blank(lines[after]) && (*header == 0 || is_blank(lines[*header - 1]))) {
    ++after;  // no double blank line where the section stood
  }
  for (std::size_t i = after; i < lines.size(); ++i) out += lines[i];
  return out;
}

// Whether `text` reads as `expected`, the entry compared on its own: its
// comments may differ, its value is `command` alone.
bool reads_as(std::string_view text, TomlValue expected, std::optional<std::string_view> command) {
  auto got = read_toml(text);
  if (!got) return false;
  if (command) {
    // The entry in the same place, holding `command` alone; the rest equal.
    auto& want = expected.as_table().at(std::string(kTomlServersKey)).as_table();
    auto& have_servers = got->as_table();
    auto hs = have_servers.find(std::string(kTomlServersKey));
    if (hs == have_servers.end() || !hs->second.is_table()) return false;
    auto& have = hs.value().as_table();
    auto wi = want.find("wenlo");
    auto hi = have.find("wenlo");
    if (hi == have.end() || (wi - want.begin()) != (hi - have.begin())) return false;
    TomlValue entry = hi->second;
    if (!entry.is_table() || entry.as_table().size() != 1 || !entry.as_table().contains("command") ||
        !entry.as_table().at("command").is_string() || entry.as_table().at("command").as_string().str != *command)
      return false;
    want.erase("wenlo");
    have.erase("wenlo");
  } else {
    // A servers table left empty by the removal may be gone from the text.
    auto& root = expected.as_table();
    auto it = root.find(std::string(kTomlServersKey));
    if (it != root.end() && it->second.is_table() && it->second.as_table().empty() &&
        !got->as_table().contains(std::string(kTomlServersKey)))
      root.erase(it);
  }
  return same_tree(expected, *got);
}

}  // namespace

std::expected<ConfigFacts, std::string> toml_config_facts(std::string_view text) {
  auto tree = read_toml(text);
  if (!tree) return std::unexpected(tree.error());
  ConfigFacts facts;
  auto servers = servers_of(*tree);
  if (!servers) {
    facts.unreadable = servers.error();
    return facts;
  }
  if (!*servers) return facts;
  for (const auto& [name, value] : (*servers)->as_table()) facts.names.push_back(name);
  const auto& table = (*servers)->as_table();
  if (auto it = table.find("wenlo"); it != table.end() && it->second.is_table()) {
    const auto& entry = it->second.as_table();
    if (auto c = entry.find("command"); c != entry.end() && c->second.is_string()) facts.command = c->second.as_string().str;
  }
  return facts;
}

EntryEditResult toml_entry_edit(std::string_view text, std::optional<std::string_view> command) {
  using Kind = EntryEditError::Kind;
  auto tree = read_toml(text);
  if (!tree) return std::unexpected(EntryEditError{Kind::Unreadable, tree.error()});
  std::vector<std::string> names;
  if (auto servers = servers_of(*tree); servers && *servers)
    for (const auto& [name, value] : (*servers)->as_table()) names.push_back(name);
  auto expected = edited_tree(*tree, command);
  if (!expected) {
    if (command) return std::unexpected(EntryEditError{Kind::Unreadable, expected.error()});
    return entry_edit_of(std::string(text), names);  // nothing to take out
  }
  if (auto spliced = spliced_text(text, command); spliced && reads_as(*spliced, *expected, command))
    return entry_edit_of(std::move(*spliced), names);
  auto written = write_toml(*expected);
  if (!written) return std::unexpected(EntryEditError{command ? Kind::Unreadable : Kind::Worse, written.error()});
  if (text.find("\r\n") == std::string_view::npos) return entry_edit_of(std::move(*written), names);
  std::string crlf;
  for (char c : *written) {
    if (c == '\n') crlf += '\r';
    crlf += c;
  }
  return entry_edit_of(std::move(crlf), names);
}

}  // namespace wenlo::integrations
