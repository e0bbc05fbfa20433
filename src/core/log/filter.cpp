/*
 * Reads the text of a log filter and decides which events pass. Parsing splits at commas, takes
 * each item as a bare level or a `target=level` pair, and gives up at the first bad one, so no
 * half-read filter results. Directives are kept sorted so that the first match in a lookup
 * decides, and the lowest level is worked out once so that events below it are refused without
 * comparing names.
 */
#include "core/log/filter.hpp"

#include <algorithm>
#include <array>
#include <cctype>

namespace wenlo::log {

namespace {

// Indexed by Level, so the order must follow the enum; the words stay lower case because
// parse_level lowers only its input.
constexpr std::array<std::string_view, 6> kLevelWords = {"trace", "debug", "info", "warn", "error", "off"};

std::string_view trim(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

bool is_ident_char(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// Names joined by "::", each of letters, digits and underscores.
bool is_target(std::string_view s) {
  while (true) {
    auto end = std::find_if_not(s.begin(), s.end(), is_ident_char);
    // An empty name fails, which rules out an empty target and a leading or trailing separator:
    // `a::` leaves nothing after its `::`.
    if (end == s.begin()) return false;
    s.remove_prefix(static_cast<std::size_t>(end - s.begin()));
    if (s.empty()) return true;
    if (!s.starts_with("::")) return false;
    s.remove_prefix(2);
  }
}

// `target` is `prefix` or lies under it.
bool names(std::string_view prefix, std::string_view target) {
  // Asking for `::` after the prefix keeps `wenlo_app` from naming `wenlo_app_lib`.
  return target.starts_with(prefix) &&
         (target.size() == prefix.size() || target.substr(prefix.size()).starts_with("::"));
}

}  // namespace

std::optional<Level> parse_level(std::string_view word) {
  for (std::size_t i = 0; i < kLevelWords.size(); ++i) {
    if (std::ranges::equal(word, kLevelWords[i], [](char a, char b) {
          return std::tolower(static_cast<unsigned char>(a)) == b;
        }))
      return static_cast<Level>(i);
  }
  return std::nullopt;
}

std::string_view level_word(Level level) { return kLevelWords[static_cast<std::size_t>(level)]; }

std::optional<Filter> Filter::parse(std::string_view text, Level program_default) {
  Filter filter(program_default);
  bool any = false;
  while (true) {
    auto comma = text.find(',');
    std::string_view item = trim(text.substr(0, comma));
    if (!item.empty()) {
      auto eq = item.find('=');
      auto level = parse_level(trim(eq == std::string_view::npos ? item : item.substr(eq + 1)));
      if (!level) return std::nullopt;
      if (eq == std::string_view::npos) {
        filter.default_ = *level;
      } else {
        std::string_view target = trim(item.substr(0, eq));
        if (!is_target(target)) return std::nullopt;
        filter.add({std::string(target), *level});
      }
      any = true;
    }
    if (comma == std::string_view::npos) break;
    text.remove_prefix(comma + 1);
  }
  // Text of only blanks and commas counts as no filter, though `info,,` reads, as empty items are
  // skipped.
  if (!any) return std::nullopt;
  filter.lowest_ = filter.default_;
  // With a default of warn, `wenlo_app_lib=debug` makes the lowest level debug, so that target's
  // debug events get past the quick test in allows.
  for (const Directive& d : filter.directives_) filter.lowest_ = std::min(filter.lowest_, d.level);
  return filter;
}

Filter Filter::from_text_or(const std::optional<std::string>& text, Level program_default) {
  if (text) {
    if (auto parsed = parse(*text, program_default)) return std::move(*parsed);
  }
  return Filter(program_default);
}

void Filter::add(Directive d) {
  // A later directive for the same target replaces the earlier one.
  std::erase_if(directives_, [&](const Directive& x) { return x.target == d.target; });
  // Inserting before the first shorter target keeps the list longest first. Two different targets
  // of equal length can't both name the same event target, so their order doesn't matter.
  auto at = std::ranges::find_if(directives_, [&](const Directive& x) { return x.target.size() < d.target.size(); });
  directives_.insert(at, std::move(d));
}

Level Filter::level_for(std::string_view target) const {
  for (const Directive& d : directives_) {
    if (names(d.target, target)) return d.level;
  }
  return default_;
}

bool Filter::allows(Level level, std::string_view target) const {
  // Off is the highest level and would pass both comparisons, so it is ruled out separately.
  return level != Level::Off && level >= lowest_ && level >= level_for(target);
}

}  // namespace wenlo::log
