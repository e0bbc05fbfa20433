/*
 * Sets which habits a client's instructions file carries by editing only the managed block in it.
 * write_client_habits turns the ids into an ordered set, takes the process-wide lock and runs
 * write_habits_once up to kEditTries times. Each attempt reads the file afresh, builds the new
 * text with upsert_managed_block, writes it through careful_write and compares the habits found in
 * the read-back with those wanted.
 */
#include "core/integrations/assistants.hpp"
#include <algorithm>
#include "core/integrations/careful_write.hpp"
#include "core/integrations/entry_formats.hpp"

namespace wenlo::integrations {

namespace {

std::string habits_sentence(std::string_view name, std::size_t n) {
  if (n == 0) return "Wenlo removed its notes from " + std::string(name) + ".";
  if (n == 1) return std::string(name) + " will follow one Wenlo habit.";
  return std::string(name) + " will follow " + std::to_string(n) + " Wenlo habits.";
}

// Walks all_habits rather than the input, so order and repeats vanish: fileFindings, checkFirst,
// checkFirst becomes CheckFirst, FileFindings. The check after the write relies on this, since
// habits_in_file returns the same order and vectors compare element by element.
std::vector<Habit> as_set(std::vector<Habit> habits) {
  std::vector<Habit> out;
  for (Habit h : all_habits())
    if (std::ranges::find(habits, h) != habits.end()) out.push_back(h);
  return out;
}

// The outer optional is empty when the file changed between the read and the replace, and the
// caller should start over. Otherwise it holds the final result, success or refusal.
std::optional<std::expected<ClientChange, std::string>> write_habits_once(const AssistantPlace& place,
                                                                          const AiClientSpec& client,
                                                                          const std::filesystem::path& file,
                                                                          std::span<const Habit> wanted) {
  auto before = place.files->read(file);
  if (before.unreadable())
    return std::unexpected("Wenlo left " + shown(file) + " alone: it could not read it as text (" + before.error +
                           "). Fix the file and try again.");
  if (before.text && has_stray_markers(*before.text))
    return std::unexpected("Wenlo left " + shown(file) + " alone: its Wenlo markers are out of place (a \"" +
                           std::string(kBlockBegin) + "\" without its \"" + std::string(kBlockEnd) +
                           "\", or two of them). Fix them by hand and try again.");
  std::string text = upsert_managed_block(before.text, wanted);
  // Asking for what the file already says ends here, with no write, no backup and no restart hint.
  if (before.text && text == *before.text)
    return ClientChange{true, "Nothing to change.", {}, std::nullopt, std::nullopt};

  std::optional<std::string> backup_extension;
  // A missing or blank file has no content to lose, so it gets no backup.
  if (before.text && !is_blank(*before.text)) backup_extension = ".md";
  auto written = careful_write(place, {file, before.text, text, backup_extension, "could not read it back to check"});
  if (!written) {
    if (written.error().changed_meanwhile) return std::nullopt;
    return std::unexpected(std::move(written.error().sentence));
  }
  if (habits_in_file(written->read_back) != std::vector<Habit>(wanted.begin(), wanted.end()))
    return std::unexpected(restore_config_file(place, file, before.text));
  ClientChange out{true, habits_sentence(client.name, wanted.size()), {}, std::nullopt, std::string(client.restart_hint)};
  if (written->backup) out.backup = shown(*written->backup);
  return out;
}

}  // namespace

std::expected<ClientChange, std::string> write_client_habits(const AssistantPlace& place, std::string_view id,
                                                             std::span<const std::string> habits) {
  auto client = find_ai_client(id);
  if (!client) return std::unexpected(client.error());
  auto file = instructions_file_path(place, **client);
  if (!file) return std::unexpected(std::string((*client)->name) + " does not read a standing instructions file, so there is nothing to set.");
  auto wanted = as_set(parse_habit_ids(habits));
  // Held across all attempts, so a retry here can only be caused by another program or by code
  // that does not take the lock.
  std::lock_guard lock(assistant_files_lock());
  for (int attempt = 0; attempt < kEditTries; ++attempt) {
    if (auto done = write_habits_once(place, **client, *file, wanted)) return std::move(*done);
  }
  return std::unexpected(kept_changing_sentence((*client)->name, *file));
}

}  // namespace wenlo::integrations
