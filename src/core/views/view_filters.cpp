/*
 * Decides whether a task passes a view's filters. The constructor turns each filter into a
 * Prepared record, so that text is lowered and words are parsed once rather than per task. For
 * each task, matches applies the archived rule and then runs the records through passes until one
 * fails. The records point into the caller's filter list and the lookup is held by reference, so
 * both must outlive the object.
 */
#include "core/views/view_filters.hpp"

#include <algorithm>
#include <type_traits>

#include "core/model/enums.hpp"
#include "core/util/unicode.hpp"

namespace wenlo {
namespace {

// Merges several lambdas into one callable, so that std::visit picks the body by the filter's
// type.
template <class... Ts>
struct Overloaded : Ts... {
  using Ts::operator()...;
};

char ascii_lower_char(char ch) { return ch >= 'A' && ch <= 'Z' ? static_cast<char>(ch - 'A' + 'a') : ch; }

// Lowers only the text, so `query` must already be lower-case; it must also not be empty, since
// its first byte is read unconditionally.
bool ascii_lower_contains(std::string_view text, std::string_view query) {
  if (query.size() > text.size()) return false;
  // The last start at which the query still fits: 5 bytes of text and 3 of query give starts 0 to
  // 2. The size check above keeps the subtraction from wrapping.
  const std::size_t last = text.size() - query.size();
  for (std::size_t i = 0; i <= last; ++i) {
    if (ascii_lower_char(text[i]) != query[0]) continue;
    std::size_t j = 1;
    while (j < query.size() && ascii_lower_char(text[i + j]) == query[j]) ++j;
    if (j == query.size()) return true;
  }
  return false;
}

// Bit i set for every list word that is the i-th word of E; other words match nothing.
template <class E>
std::uint32_t word_bits(const std::vector<std::string>& words) {
  // Each enumerator must be below 32 to have a bit here. Words for values 1 and 3 give binary
  // 1010; a list without a known word gives 0, which matches no task.
  std::uint32_t bits = 0;
  for (const auto& word : words)
    if (auto value = parse_word<E>(word)) bits |= 1u << static_cast<unsigned>(*value);
  return bits;
}

template <class E>
bool has_bit(std::uint32_t bits, E value) {
  return (bits >> static_cast<unsigned>(value)) & 1u;
}

template <class List, class Value>
bool listed(const List& list, const Value& value) {
  return std::find(list.begin(), list.end(), value) != list.end();
}

}  // namespace

bool lower_contains(std::string_view text, std::string_view lowered_query) {
  // A text filter whose query is only white space is trimmed to nothing and so passes every task.
  if (lowered_query.empty()) return true;
  if (is_ascii(text)) return ascii_lower_contains(text, lowered_query);
  // The whole text is mapped first because characters outside ASCII can lower into it: the Kelvin
  // sign U+212A becomes "k", which a plain query can then find.
  return to_lower(text).find(lowered_query) != std::string::npos;
}

ViewFilters::ViewFilters(const std::vector<Filter>& filters, const ViewLookup& lookup) : lookup_(lookup) {
  filters_.reserve(filters.size());
  for (const auto& filter : filters) {
    Prepared prepared{&filter, {}, 0};
    if (const auto* text = std::get_if<filter::Text>(&filter)) prepared.query = to_lower(trim_white_space(text->query));
    if (const auto* kinds = std::get_if<filter::StateKind>(&filter)) prepared.words = word_bits<StateKind>(kinds->in);
    if (const auto* priorities = std::get_if<filter::Priority>(&filter))
      prepared.words = word_bits<Priority>(priorities->in);
    // One such filter set to true admits archived tasks for the whole list. It does not demand
    // them: passes answers true for this type, so tasks that are not archived still show.
    if (const auto* archived = std::get_if<filter::Archived>(&filter); archived && archived->value)
      archived_allowed_ = true;
    filters_.push_back(std::move(prepared));
  }
}

bool ViewFilters::matches(const Issue& task) const {
  if (task.archived_at && !archived_allowed_) return false;
  return std::all_of(filters_.begin(), filters_.end(),
                     [&](const Prepared& prepared) { return passes(prepared, task); });
}

bool ViewFilters::passes(const Prepared& prepared, const Issue& task) const {
  return std::visit(
      Overloaded{
          [&](const filter::State& f) { return listed(f.in, task.state_id); },
          [&](const filter::StateKind&) {
            // A task whose state has no loaded column fails this filter, whichever kinds are
            // listed.
            const auto* column = lookup_.column(task.state_id);
            return column && has_bit(prepared.words, column->kind);
          },
          [&](const filter::Assignee& f) { return listed(f.in, task.assignee_id); },
          [&](const filter::Creator& f) { return listed(f.in, task.creator_id); },
          [&](const filter::Priority&) { return has_bit(prepared.words, task.priority); },
          [&](const filter::Label& f) {
            const auto* tags = lookup_.tags_of(task);
            return tags && std::any_of(tags->begin(), tags->end(), [&](const auto& tag) { return listed(f.in, tag); });
          },
          [&](const filter::Project& f) { return listed(f.in, task.project_id); },
          [&](const filter::Cycle& f) { return listed(f.in, task.cycle_id); },
          [&](const filter::Milestone& f) { return listed(f.in, task.milestone_id); },
          [&](const filter::Team& f) { return listed(f.in, task.team_id); },
          [&](const filter::Text&) {
            return lower_contains(task.title, prepared.query) || lower_contains(task.description, prepared.query);
          },
          [&](const filter::DueBefore& f) { return task.due_date && *task.due_date < f.date; },
          [&](const filter::DueAfter& f) { return task.due_date && *task.due_date > f.date; },
          [&](const filter::HasParent& f) { return task.parent_id.has_value() == f.value; },
          [](const filter::Archived&) { return true; },
      },
      *prepared.filter);
}

bool issue_matches_filters(const std::vector<Filter>& filters, const ViewInputs& inputs, const Issue& task) {
  // Indexes the inputs anew on each call; for many tasks, one ViewFilters used throughout does
  // that work once.
  const ViewLookup lookup(inputs);
  return ViewFilters(filters, lookup).matches(task);
}

}  // namespace wenlo
