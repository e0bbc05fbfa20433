// The block of standing instructions Wenlo keeps in an assistant's
// instructions file, between its two marker lines, and the habits it holds.
#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/integrations/client_table.hpp"
#include "core/messages/results_tools.hpp"

namespace wenlo::integrations {

enum class Habit : unsigned char { CheckFirst, OfferToClose, SuggestStatus, BranchNames, FileFindings };

using wenlo::HabitOption;

// The five habits in their fixed order.
std::span<const Habit> all_habits();
std::string_view habit_id(Habit habit);

std::vector<HabitOption> habit_option_list(std::span<const Habit> habits);
// Exact ids in the given order; texts naming no habit are skipped.
std::vector<Habit> parse_habit_ids(std::span<const std::string> ids);

inline constexpr std::string_view kBlockBegin = "<!-- wenlo:begin -->";
inline constexpr std::string_view kBlockEnd = "<!-- wenlo:end -->";

// Lines joined by single line breaks, none after the last; none without habits.
std::optional<std::string> managed_block_text(std::span<const Habit> habits);

struct BlockPlace {
  std::size_t start;
  std::size_t end;  // one past the end marker
};
std::optional<BlockPlace> find_managed_block(std::string_view text);
// Markers an edit cannot work around: a begin marker with no end marker
// after it, or more than one begin marker. Editing such a file would cut
// the user's text up to the next end marker.
bool has_stray_markers(std::string_view text);

std::string upsert_managed_block(std::optional<std::string_view> text, std::span<const Habit> habits);
// The habits whose rule lines the block holds, in table order.
std::vector<Habit> habits_in_file(std::string_view text);

// The file the client reads its standing instructions from; none for a
// client that reads none, or without a home folder.
std::optional<std::filesystem::path> instructions_file_path(const AssistantPlace& place, const AiClientSpec& client);

}  // namespace wenlo::integrations
