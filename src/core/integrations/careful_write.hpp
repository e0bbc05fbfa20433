// Changing a file that belongs to another program, one careful step at a
// time: a backup of the old text, the folder, an atomic replace that gives
// way when the file changed since it was read, the read-back, and putting
// the old state back. Every failure is a sentence for the user.
#pragma once

#include <expected>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "core/integrations/assistant_place.hpp"

namespace wenlo::integrations {

// Orders every edit of assistants' files in this process: a start-up
// re-point may overlap a user's connect of the same client.
std::mutex& assistant_files_lock();

// "%Y%m%d-%H%M%S" of the place's clock in local time.
std::string backup_stamp(const AssistantPlace& place);

// The name cut at its last "." with the suffix after the dot; a name without
// one (or whose only dot leads) gets "." and the suffix.
std::filesystem::path backup_file_path(const std::filesystem::path& file, std::string_view suffix);

struct WriteStep {
  std::filesystem::path file;
  std::optional<std::string> previous;  // none: there was no file
  std::string text;
  // Before the extension of the backup: "wenlo-backup-<stamp>" and this.
  std::optional<std::string> backup_extension;  // none: no backup
  std::string_view read_back_words;              // "could not read it back" and the rest
};

struct Written {
  std::optional<std::filesystem::path> backup;
  std::string read_back;
};

struct WriteFailure {
  bool changed_meanwhile = false;  // start over: the file is not as it was read
  std::string sentence;
};

std::expected<Written, WriteFailure> careful_write(const AssistantPlace& place, const WriteStep& step);

// Puts the file back as it was (deletes it when there was none) and says so.
std::string restore_config_file(const AssistantPlace& place, const std::filesystem::path& file,
                                const std::optional<std::string>& previous);

// How many times an edit starts over before it gives up.
inline constexpr int kEditTries = 4;
std::string kept_changing_sentence(std::string_view name, const std::filesystem::path& file);

}  // namespace wenlo::integrations
