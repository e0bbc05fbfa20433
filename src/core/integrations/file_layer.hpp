// Every read and write of an assistant's file goes through here, so tests can
// make any step fail. Writes replace a file whole and atomically: a file in
// the same folder, synced, renamed over the old one, the folder synced. A
// symbolic link is followed and its target replaced, so linked dotfiles stay
// links.
#pragma once

#include <cstddef>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace wenlo::integrations {

// What reading a file found: its text, or that it is missing, or why it
// could not be read (permissions, invalid UTF-8, not a regular file, too
// large).
struct FileText {
  bool exists = false;
  std::optional<std::string> text;
  std::string error;

  bool unreadable() const { return exists && !text; }
};

// The most of an assistant's file that is read; a larger one is unreadable.
inline constexpr std::size_t kMostAssistantFileBytes = std::size_t{16} << 20;

enum class Replaced : unsigned char { Done, ChangedMeanwhile };

class FileLayer {
 public:
  using path = std::filesystem::path;
  virtual ~FileLayer() = default;

  virtual FileText read(const path& file) const;
  virtual bool exists(const path& file) const;
  // Creates the file only when no file has its name, mode 0600; false when
  // the name is taken.
  virtual std::expected<bool, std::string> create_new(const path& file, std::string_view text) const;
  virtual std::expected<void, std::string> make_folders(const path& folder) const;
  // Replaces the file with `text`, keeping its mode (0600 for a new file).
  // With `expected`, the file is read again just before the rename and left
  // alone when it no longer holds that text (none: when it has appeared).
  virtual std::expected<Replaced, std::string> replace(const path& file, std::string_view text,
                                                       const std::optional<std::string>* expected = nullptr) const;
  virtual std::expected<void, std::string> remove(const path& file) const;
};

const FileLayer& system_files();

}  // namespace wenlo::integrations
