/*
 * Does the file work mostly with POSIX calls and turns the error of a failed step into a text for
 * the caller. read takes in a whole file or says why it could not, and replace calls it again on
 * its target, through holds, to see whether the expected text is still there. create_new refuses a
 * taken name, while replace builds the new content in a temporary file that is unlinked when a
 * later step fails.
 */
#include "core/integrations/file_layer.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <utility>

#include "core/util/file_io.hpp"
#include "core/util/unique_fd.hpp"
#include "core/util/utf8.hpp"

namespace wenlo::integrations {

namespace {

namespace fs = std::filesystem;

std::string errno_text(int error) { return std::strerror(error); }

bool write_all(int fd, std::string_view text) {
  while (!text.empty()) {
    ssize_t n = ::write(fd, text.data(), text.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    // write may take fewer bytes than asked: if 4 of 10 go out, the next round sends the remaining
    // 6.
    text.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

bool holds(const FileText& now, const std::optional<std::string>& expected) {
  // An unreadable file matches neither case: it exists, so it is not the expected absence, and it
  // has no text to compare. A replace therefore gives way to it.
  if (!expected) return !now.exists;
  return now.text && *now.text == *expected;
}

}  // namespace

FileText FileLayer::read(const path& file) const {
  FileText out;
  // Without blocking: a FIFO would wait for a writer for ever.
  UniqueFd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (fd.get() < 0) {
    int error = errno;
    // With any other error, such as missing permission, the file counts as existing without text,
    // so callers see it as unreadable and do not take it for a new file.
    out.exists = error != ENOENT && error != ENOTDIR;
    if (out.exists) out.error = errno_text(error);
    return out;
  }
  out.exists = true;
  auto text = read_open_regular_file(fd.get(), kMostAssistantFileBytes);
  if (!text) {
    out.error = std::move(text.error());
    return out;
  }
  if (!is_valid_utf8(*text)) {
    out.error = "the file is not valid UTF-8";
    return out;
  }
  out.text = std::move(*text);
  return out;
}

bool FileLayer::exists(const path& file) const {
  std::error_code ec;
  return fs::exists(file, ec);
}

std::expected<bool, std::string> FileLayer::create_new(const path& file, std::string_view text) const {
  UniqueFd fd(::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
  if (fd.get() < 0) {
    if (errno == EEXIST) return false;
    return std::unexpected(errno_text(errno));
  }
  if (!write_all(fd.get(), text) || ::fsync(fd.get()) != 0) return std::unexpected(errno_text(errno));
  return true;
}

std::expected<void, std::string> FileLayer::make_folders(const path& folder) const {
  std::error_code ec;
  // Returns false for folders that are already there, which is no failure, so only the error code
  // is looked at.
  fs::create_directories(folder, ec);
  if (ec) return std::unexpected(ec.message());
  return {};
}

std::expected<Replaced, std::string> FileLayer::replace(const path& file, std::string_view text,
                                                        const std::optional<std::string>* expected) const {
  fs::path target = final_link_target(file);
  fs::path folder = target.parent_path();
  mode_t mode = 0600;
  struct stat st {};
  if (::stat(target.c_str(), &st) == 0) mode = st.st_mode & 07777;

  // Beside the target because rename cannot cross filesystems.
  std::string temp = (folder / ("." + target.filename().string() + ".wenlo-XXXXXX")).string();
  UniqueFd fd(::mkstemp(temp.data()));
  if (fd.get() < 0) return std::unexpected(errno_text(errno));
  // Takes the error as an argument because unlink may overwrite errno.
  auto drop_temp = [&](int error) {
    ::unlink(temp.c_str());
    return std::unexpected(errno_text(error));
  };
  // mkstemp creates the file with mode 0600, so the old mode has to be set here. The sync comes
  // before the rename so that a crash cannot leave the name on content that never reached the
  // disk.
  if (::fchmod(fd.get(), mode) != 0 || !write_all(fd.get(), text) || ::fsync(fd.get()) != 0) return drop_temp(errno);
  if (fd.close() != 0) return drop_temp(errno);

  if (expected && !holds(read(target), *expected)) {
    ::unlink(temp.c_str());
    return Replaced::ChangedMeanwhile;
  }
  if (::rename(temp.c_str(), target.c_str()) != 0) return drop_temp(errno);
  sync_folder(folder);
  return Replaced::Done;
}

std::expected<void, std::string> FileLayer::remove(const path& file) const {
  if (::unlink(file.c_str()) != 0) return std::unexpected(errno_text(errno));
  sync_folder(file.parent_path());
  return {};
}

const FileLayer& system_files() {
  static const FileLayer files;
  return files;
}

}  // namespace wenlo::integrations
