#include "mcp/readme.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <string_view>

#include "core/util/utf8.hpp"

namespace wenlo::mcp {

namespace {

constexpr std::array<std::string_view, 6> kReadmeNames = {"README.md", "README.markdown", "README.txt",
                                                          "README",    "readme.md",       "Readme.md"};

class FileHandle {
 public:
  explicit FileHandle(int fd) : fd_(fd) {}
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;
  ~FileHandle() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }

 private:
  int fd_;
};

// The whole file, when the name is a regular file itself: a symbolic link in
// a cloned repository could otherwise hand any readable file to the assistant.
std::optional<std::string> read_regular_file(const std::filesystem::path& path) {
  // Not following a link, and not waiting on a pipe someone named README.
  FileHandle file(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  struct stat info {};
  if (file.get() < 0 || ::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  std::string text;
  char buffer[65536];
  for (;;) {
    ssize_t n = ::read(file.get(), buffer, sizeof buffer);
    if (n < 0) return std::nullopt;
    if (n == 0) break;
    text.append(buffer, static_cast<std::size_t>(n));
  }
  return text;
}

}  // namespace

std::optional<ProjectReadme> read_project_readme(const std::string& folder) {
  for (std::string_view name : kReadmeNames) {
    auto text = read_regular_file(std::filesystem::path(folder) / name);
    if (!text || !is_valid_utf8(*text)) continue;
    return ProjectReadme{std::string(name), std::move(*text)};
  }
  return std::nullopt;
}

}  // namespace wenlo::mcp
