/*
 * Reads regular files up to a size cap and replaces files in one step. The readers all end in
 * read_open_prefix, which checks the open descriptor before reading. write_file_atomically follows
 * links to the real target, settles the mode, fills a temporary file beside it and renames that
 * over the target, so other programs see the old content or the new, never a part. Failures come
 * back as text, mostly from os_error_text.
 */
#include "core/util/file_io.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <utility>

#include "core/util/unique_fd.hpp"

namespace wenlo {

namespace {

std::unexpected<std::string> os_failure(int error) { return std::unexpected(os_error_text(error)); }

bool write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const auto put = ::write(fd, bytes.data(), bytes.size());
    // A signal may interrupt the call before anything is written; that is no failure. On a real
    // one errno is left for the caller.
    if (put < 0 && errno == EINTR) continue;
    if (put < 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(put));
  }
  return true;
}

// The mode a replaced file keeps, a new file's, or why none may be written.
// A link's target must be there: a dangling link may point anywhere.
std::expected<mode_t, std::string> mode_to_write(const std::string& path, bool linked) {
  struct stat existing {};
  // lstat does not follow links, so a link still standing at the resolved path is seen as one and
  // refused below.
  if (::lstat(path.c_str(), &existing) != 0) {
    if (errno == ENOENT && linked) return std::unexpected(std::string("not a regular file"));
    // The temporary file starts out private to its owner, so the usual mode for a new file is
    // worked out here: a umask of 022 gives 0644.
    if (errno == ENOENT) return static_cast<mode_t>(0666 & ~process_umask());
    return os_failure(errno);
  }
  if (S_ISDIR(existing.st_mode)) return os_failure(EISDIR);
  if (!S_ISREG(existing.st_mode)) return std::unexpected(std::string("not a regular file"));
  return static_cast<mode_t>(existing.st_mode & 07777);
}

}  // namespace

std::string os_error_text(int error) {
  return std::string(std::strerror(error)) + " (os error " + std::to_string(error) + ")";
}

namespace {

std::expected<std::string, std::string> read_open_prefix(int fd, std::size_t cap) {
  struct stat info {};
  // Asking the descriptor and not the path means the file checked is the file read, even if the
  // path is replaced meanwhile.
  if (::fstat(fd, &info) != 0) return os_failure(errno);
  if (!S_ISREG(info.st_mode)) return std::unexpected(std::string("not a regular file"));
  std::string bytes(cap, '\0');
  std::size_t filled = 0;
  // One read may return less than asked for, so only a result of zero counts as the end. The
  // reported size is not used, as files under /proc give zero.
  while (filled < cap) {
    const auto got = ::read(fd, bytes.data() + filled, cap - filled);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return os_failure(errno);
    if (got == 0) break;
    filled += static_cast<std::size_t>(got);
  }
  bytes.resize(filled);
  return bytes;
}

}  // namespace

std::expected<std::string, std::string> read_regular_file_prefix(const std::string& path, std::size_t cap,
                                                                  bool follow_links) {
  // Without O_NONBLOCK, opening a FIFO that has no writer would hang before the regular-file check
  // could refuse it.
  const int flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | (follow_links ? 0 : O_NOFOLLOW);
  UniqueFd fd(::open(path.c_str(), flags));
  if (fd.get() < 0) return os_failure(errno);
  return read_open_prefix(fd.get(), cap);
}

std::expected<std::string, std::string> read_open_regular_file(int fd, std::size_t cap) {
  // The one byte beyond the cap tells a file of exactly `cap` bytes from a larger one.
  auto bytes = read_open_prefix(fd, cap + 1);
  if (bytes && bytes->size() > cap)
    return std::unexpected("the file is larger than " + std::to_string(cap) + " bytes");
  return bytes;
}

std::expected<std::string, std::string> read_regular_file(const std::string& path, std::size_t cap) {
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (fd.get() < 0) return os_failure(errno);
  return read_open_regular_file(fd.get(), cap);
}

std::expected<void, std::string> write_file_atomically(const std::string& path, std::string_view bytes) {
  // Renaming over the link itself would replace the link and leave the file it points to
  // unchanged.
  const std::filesystem::path target = final_link_target(path);
  const auto mode = mode_to_write(target.string(), target != std::filesystem::path(path));
  if (!mode) return std::unexpected(mode.error());
  // It must be in the target's own folder, since rename cannot cross file systems. mkostemp needs
  // the six X's last and writes the chosen name over them.
  std::string temp = (target.parent_path() / ("." + target.filename().string() + ".XXXXXX")).string();
  UniqueFd fd(::mkostemp(temp.data(), O_CLOEXEC));
  if (fd.get() < 0) return os_failure(errno);
  int failure = 0;
  // The data is flushed before the rename, or a crash could leave the new name on an incomplete
  // file. The chain stops at the first failure, so errno belongs to that step.
  if (::fchmod(fd.get(), *mode) != 0 || !write_all(fd.get(), bytes) || ::fsync(fd.get()) != 0) failure = errno;
  if (fd.close() != 0 && failure == 0) failure = errno;
  if (failure == 0 && ::rename(temp.c_str(), target.c_str()) != 0) failure = errno;
  if (failure != 0) {
    ::unlink(temp.c_str());
    return os_failure(failure);
  }
  // Flushes the folder entry so the rename outlasts a crash; by now the file is replaced, so a
  // failure here is not reported.
  sync_folder(target.parent_path());
  return {};
}

void sync_folder(const std::filesystem::path& folder) {
  // A bare file name has an empty parent path, which stands for the current folder.
  UniqueFd dir(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.get() >= 0) ::fsync(dir.get());
}

std::filesystem::path final_link_target(const std::filesystem::path& path) {
  namespace fs = std::filesystem;
  fs::path at = path;
  // The limit ends a loop of links; the path reached by then is returned as it is.
  for (int hops = 0; hops < 40; ++hops) {
    std::error_code ec;
    if (!fs::is_symlink(at, ec)) return at;
    fs::path to = fs::read_symlink(at, ec);
    if (ec) return at;
    // A relative target counts from the folder of the link: /a/b pointing to ../c becomes /a/../c.
    at = to.is_absolute() ? to : at.parent_path() / to;
  }
  return at;
}

// The kernel shows the mask in /proc/self/status; umask(2) alone cannot
// read it without setting it, and a file another thread creates meanwhile
// would get the mask set. Where the line cannot be read, the strictest
// mask is assumed.
mode_t process_umask() {
  const auto status = read_regular_file_prefix("/proc/self/status", 1u << 16);
  // The leading newline ties the match to the start of a line.
  constexpr std::string_view kLine = "\nUmask:";
  const auto at = status ? status->find(kLine) : std::string::npos;
  if (at == std::string::npos) return 077;
  mode_t mask = 0;
  for (std::size_t i = at + kLine.size(); i < status->size() && (*status)[i] != '\n'; ++i) {
    const char c = (*status)[i];
    // Digits build up in octal and the tab before them is passed over: "0022" becomes 2 * 8 + 2 =
    // 18, which is 022.
    if (c >= '0' && c <= '7') mask = static_cast<mode_t>(mask * 8 + static_cast<mode_t>(c - '0'));
  }
  return mask & 0777;
}

}  // namespace wenlo
