/*
 * Keeps a marked block of habit rules inside an instructions file that otherwise belongs to the
 * user, and finds the file to keep it in. managed_block_text builds the block from the table,
 * upsert_managed_block puts it in, swaps it or takes it out, and habits_in_file reads the habits
 * back by looking for the same rule texts. The file is the only record of the choice here, so
 * writer and reader must share the table. Callers check has_stray_markers first, since
 * find_managed_block simply takes the first begin marker and the first end after it.
 */
#include "core/integrations/managed_block.hpp"

#include <algorithm>

#include "core/integrations/entry_formats.hpp"
#include "core/json/value_tree.hpp"

namespace wenlo::integrations {

namespace {

struct HabitRow {
  Habit habit;
  std::string_view id;
  std::string_view label;
  std::string_view explanation;
  // Both the line written to the file and the text habits_in_file searches for. After a change of
  // wording, a block written with the old words no longer counts as having that habit until it is
  // written again.
  std::string_view rule;
};

// row_of uses the enum's number as the index, so the rows must stand in the order of the enum, one
// for each value.
constexpr HabitRow kHabitRows[] = {
    {Habit::CheckFirst, "checkFirst", "Check Wenlo before starting",
     "Looks at the current project and its open tasks before doing anything, so it works on what is actually planned.",
     "- Before starting work, call `workspace_overview` and `list_work` to see the current project and what is open. "
     "Prefer work that is already planned."},
    {Habit::OfferToClose, "offerToClose", "Offer to close finished work",
     "When it finishes something that matches an open task, it asks whether to mark that task done. It asks — it "
     "does not close anything by itself.",
     "- When you finish something that matches an open task, say which task and ask whether to move it to a done "
     "column. Do not move it without being asked."},
    {Habit::SuggestStatus, "suggestStatus", "Suggest moving tasks along",
     "Suggests moving a task to another column when the work has plainly moved, taking priority into account.",
     "- When work has plainly moved on — started, blocked, finished — say so and suggest the column it belongs in. "
     "Take priority into account: urgent work sitting in a backlog column is worth mentioning."},
    {Habit::BranchNames, "branchNames", "Use Wenlo's branch names",
     "Asks Wenlo for the branch name for a task, so commits can be traced back to it.",
     "- Before creating a branch for a task, call `branch_for_task` and use the name it gives, so the commits can be "
     "traced back to the task."},
    {Habit::FileFindings, "fileFindings", "File what turns up",
     "Files a task for anything worth fixing that it notices in passing, rather than mentioning it once and moving on.",
     "- If you notice something worth fixing that is outside what you were asked to do, file it with `create_task` "
     "rather than only mentioning it. Put it in the project you are working in."},
};

// Sets the order of the rules in a block and of the lists that come from all_habits and
// habits_in_file. A habit left out here would be neither written nor read back.
constexpr Habit kAllHabits[] = {Habit::CheckFirst, Habit::OfferToClose, Habit::SuggestStatus, Habit::BranchNames,
                                Habit::FileFindings};

const HabitRow& row_of(Habit habit) { return kHabitRows[static_cast<std::size_t>(habit)]; }

// The habits in table order, each once.
std::vector<Habit> in_table_order(std::span<const Habit> habits) {
  std::vector<Habit> out;
  for (Habit h : kAllHabits)
    if (std::ranges::find(habits, h) != habits.end()) out.push_back(h);
  return out;
}

std::size_t leading_breaks(std::string_view s) {
  std::size_t n = 0;
  while (n < s.size() && s[n] == '\n') ++n;
  return n;
}

std::size_t trailing_breaks(std::string_view s) {
  std::size_t n = 0;
  while (n < s.size() && s[s.size() - 1 - n] == '\n') ++n;
  return n;
}

// The block taken out; the run of line breaks where it stood loses one in
// every three, and the rest of the file is left as it is.
std::string without_block(std::string_view text, BlockPlace block) {
  std::string_view before = text.substr(0, block.start);
  std::string_view after = text.substr(block.end);
  std::size_t tail = trailing_breaks(before);
  std::size_t head = leading_breaks(after);
  std::size_t run = tail + head;
  std::string out(before.substr(0, before.size() - tail));
  // With two breaks before the block and one after, the run is 3 and 2 remain; a run of 4 leaves
  // 3, and a run of 1 or 2 is kept whole.
  out.append(run - run / 3, '\n');
  out += after.substr(head);
  // A file that held only the block becomes empty text; it is not deleted.
  return is_blank(out) ? std::string() : out;
}

// A plain file name inside the folder: no separator, not "." or "..".
bool is_plain_file_name(std::string_view name) {
  // A NUL would end the name early once the path is passed to the system as a C string.
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
         name.find('\0') == std::string_view::npos;
}

// The context file Gemini CLI's settings name, when they name a plain one.
std::optional<std::string> gemini_context_file(const AssistantPlace& place) {
  // Reads the home folder without a check: instructions_file_path has already returned when there
  // is none.
  auto settings = place.files->read(*place.home / ".gemini/settings.json");
  if (!settings.text) return std::nullopt;
  auto tree = json::parse(*settings.text);
  if (!tree || !tree->is_object()) return std::nullopt;
  const json::Value* candidate = nullptr;
  // context.fileName wins over contextFileName by being present, whatever its type. If it is a
  // list, for example, the result is none and the other key is not tried.
  if (auto ctx = tree->find("context"); ctx != tree->end() && ctx->is_object() && ctx->contains("fileName"))
    candidate = &(*ctx)["fileName"];
  else if (auto name = tree->find("contextFileName"); name != tree->end())
    candidate = &*name;
  if (!candidate || !candidate->is_string()) return std::nullopt;
  std::string name = candidate->get<std::string>();
  if (!is_plain_file_name(name)) return std::nullopt;
  return name;
}

}  // namespace

std::span<const Habit> all_habits() { return kAllHabits; }
std::string_view habit_id(Habit habit) { return row_of(habit).id; }

// Keeps the caller's order and any repeats, unlike in_table_order.
std::vector<HabitOption> habit_option_list(std::span<const Habit> habits) {
  std::vector<HabitOption> out;
  for (Habit h : habits) {
    const auto& row = row_of(h);
    out.push_back({std::string(row.id), std::string(row.label), std::string(row.explanation)});
  }
  return out;
}

std::vector<Habit> parse_habit_ids(std::span<const std::string> ids) {
  std::vector<Habit> out;
  for (const auto& id : ids) {
    // Ids must match exactly. Unknown ones are dropped without an error and repeats are kept, so a
    // caller that needs a set has to make one, as write_client_habits does.
    auto row = std::ranges::find(kHabitRows, std::string_view(id), &HabitRow::id);
    if (row != std::end(kHabitRows)) out.push_back(row->habit);
  }
  return out;
}

// No habits gives no block at all, not an empty one; upsert_managed_block takes that as the order
// to remove it. The text ends right at the end marker, without a line break, so it can replace a
// found block exactly.
std::optional<std::string> managed_block_text(std::span<const Habit> habits) {
  if (habits.empty()) return std::nullopt;
  std::string out(kBlockBegin);
  out += "\n## Wenlo\n\nWenlo is this person's task tracker, reachable through its MCP tools. Follow these while you "
         "work.\n\n";
  for (Habit h : in_table_order(habits)) {
    out += row_of(h).rule;
    out += '\n';
  }
  out += "\nThese lines are managed by Wenlo. Edit them there rather than here.\n";
  out += kBlockEnd;
  return out;
}

std::optional<BlockPlace> find_managed_block(std::string_view text) {
  std::size_t begin = text.find(kBlockBegin);
  if (begin == std::string_view::npos) return std::nullopt;
  std::size_t end = text.find(kBlockEnd, begin);
  if (end == std::string_view::npos) return std::nullopt;
  // The end is one past the end marker, so substr(start, end - start) is the block with both
  // markers.
  return BlockPlace{begin, end + kBlockEnd.size()};
}

bool has_stray_markers(std::string_view text) {
  std::size_t begin = text.find(kBlockBegin);
  if (begin == std::string_view::npos) return false;
  // With two begin markers, the first could be paired with the second one's end, and an edit would
  // swallow the user's text between them. A lone end marker is not reported, since
  // find_managed_block ignores it.
  if (text.find(kBlockBegin, begin + 1) != std::string_view::npos) return true;
  return text.find(kBlockEnd, begin) == std::string_view::npos;
}

// Missing text is treated like empty text. An existing block is replaced where it stands, and the
// text on both sides is kept byte for byte.
std::string upsert_managed_block(std::optional<std::string_view> text, std::span<const Habit> habits) {
  std::string_view old = text.value_or("");
  auto block = managed_block_text(habits);
  auto place = find_managed_block(old);
  if (place && !block) return without_block(old, *place);
  if (place) return std::string(old.substr(0, place->start)) + *block + std::string(old.substr(place->end));
  if (!block) return std::string(old);
  if (is_blank(old)) return *block + "\n";
  // Leaves one empty line before the block: both "a" and "a" with a line break become "a", two
  // breaks and the block. A file that already ends in more breaks keeps them and gains one.
  return std::string(old) + (old.ends_with('\n') ? "\n" : "\n\n") + *block + "\n";
}

std::vector<Habit> habits_in_file(std::string_view text) {
  std::vector<Habit> out;
  auto place = find_managed_block(text);
  if (!place) return out;
  // Searches only between the markers, so the same sentence in the user's own text does not count.
  std::string_view block = text.substr(place->start, place->end - place->start);
  for (Habit h : kAllHabits)
    if (block.find(row_of(h).rule) != std::string_view::npos) out.push_back(h);
  return out;
}

std::optional<std::filesystem::path> instructions_file_path(const AssistantPlace& place, const AiClientSpec& client) {
  if (!place.home || client.instructions_file.empty()) return std::nullopt;
  if (client.id == "gemini-cli") {
    // Without a usable name in the settings this falls through to the path in the client table.
    if (auto name = gemini_context_file(place)) return *place.home / ".gemini" / *name;
  }
  if (client.id == "codex") {
    auto over = *place.home / ".codex/AGENTS.override.md";
    // The override file is chosen only when it already exists; otherwise the table's AGENTS.md is
    // used, and may be created by the write.
    if (place.files->exists(over)) return over;
  }
  return *place.home / client.instructions_file;
}

}  // namespace wenlo::integrations
