/*
 * Makes one attempt at changing a file and tells the caller how far it got. careful_write takes
 * the text read earlier, copies it to a backup named with backup_stamp and backup_file_path,
 * replaces the file only if it still holds that text, and hands back what it then reads. It does
 * not judge the read-back: the habits writer holds assistant_files_lock, starts over on
 * changed_meanwhile, compares the result itself and calls restore_config_file when it is wrong.
 */
#include "core/integrations/careful_write.hpp"

#include <ctime>

#include "core/integrations/client_table.hpp"

namespace wenlo::integrations {

namespace {

// Backups may hold other servers' keys: never shared, never replacing one
// made in the same second (a counter follows the stamp then).
std::expected<std::filesystem::path, std::string> make_backup(const AssistantPlace& place, const WriteStep& step) {
  std::string stamp = "wenlo-backup-" + backup_stamp(place);
  // The first name carries no counter and later ones run from -2 to -99. A taken name comes back
  // as false and moves on to the next, while a real error ends the search at once.
  for (int n = 1; n < 100; ++n) {
    std::string suffix = n == 1 ? stamp : stamp + "-" + std::to_string(n);
    auto path = backup_file_path(step.file, suffix + *step.backup_extension);
    auto made = place.files->create_new(path, *step.previous);
    if (!made) return std::unexpected(made.error());
    if (*made) return path;
  }
  return std::unexpected("too many backups in one second");
}

}  // namespace

std::mutex& assistant_files_lock() {
  // Not recursive: code that already holds it must not call write_client_habits, which locks it
  // too.
  static std::mutex lock;
  return lock;
}

std::string backup_stamp(const AssistantPlace& place) {
  std::time_t at = static_cast<std::time_t>((place.clock ? place.clock() : current_time()).seconds());
  std::tm local{};
  localtime_r(&at, &local);
  char out[32];
  std::strftime(out, sizeof out, "%Y%m%d-%H%M%S", &local);
  return out;
}

std::filesystem::path backup_file_path(const std::filesystem::path& file, std::string_view suffix) {
  std::string name = file.filename().string();
  std::size_t dot = name.rfind('.');
  // With the suffix x.json, settings.json gives settings.x.json, .claude.json gives
  // .claude.x.json, and .profile keeps its whole name as .profile.x.json.
  std::string stem = dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
  return file.parent_path() / (stem + "." + std::string(suffix));
}

std::expected<Written, WriteFailure> careful_write(const AssistantPlace& place, const WriteStep& step) {
  auto failure = [](std::string sentence) { return std::unexpected(WriteFailure{false, std::move(sentence)}); };
  Written out;
  if (step.previous && step.backup_extension) {
    auto backup = make_backup(place, step);
    if (!backup) return failure("Wenlo could not make a backup, so it changed nothing: " + backup.error());
    out.backup = std::move(*backup);
  }
  // A backup is kept only for a write that took place: attempts that fail
  // or give way would otherwise leave a copy each.
  auto nothing_written = [&](WriteFailure why) {
    if (out.backup) (void)place.files->remove(*out.backup);
    return std::unexpected(std::move(why));
  };
  auto folder = step.file.parent_path();
  if (auto made = place.files->make_folders(folder); !made)
    return nothing_written({false, "Wenlo could not make " + shown(folder) + ": " + made.error()});
  // Passes the address of the optional, not its value: a null pointer would mean no check at all,
  // while a pointer to an empty optional demands that the file still be absent.
  auto replaced = place.files->replace(step.file, step.text, &step.previous);
  if (!replaced) return nothing_written({false, "Wenlo could not write " + shown(step.file) + ": " + replaced.error()});
  if (*replaced == Replaced::ChangedMeanwhile) return nothing_written({true, {}});
  auto back = place.files->read(step.file);
  // The new text is in place from here on, so this goes through failure and not nothing_written:
  // the backup has to stay as the copy of the old text.
  if (!back.text) {
    std::string why = back.exists ? back.error : "the file is gone";
    return failure("Wenlo wrote " + shown(step.file) + " and " + std::string(step.read_back_words) + ": " + why);
  }
  out.read_back = std::move(*back.text);
  return out;
}

std::string restore_config_file(const AssistantPlace& place, const std::filesystem::path& file,
                                const std::optional<std::string>& previous) {
  std::string head = "Wenlo wrote " + shown(file) + " and it did not read back as expected";
  if (previous) {
    // No expected text is passed, because the file now holds what was just written and a
    // comparison with previous would refuse the restore.
    auto put = place.files->replace(file, *previous);
    if (put) return head + ", so the original was restored.";
    return head + ". Putting it back also failed: " + put.error() + ". Check that file — it may be left as Wenlo wrote it.";
  }
  auto gone = place.files->remove(file);
  if (gone) return head + ", so the file it had created was removed.";
  return head + ". Putting it back also failed: " + gone.error() + ". Check that file — it may be left as Wenlo wrote it.";
}

std::string kept_changing_sentence(std::string_view name, const std::filesystem::path& file) {
  return std::string(name) + " kept changing " + shown(file) +
         " while Wenlo was writing it, so Wenlo changed nothing. Try again in a moment.";
}

}  // namespace wenlo::integrations
