// Secrets as files where no keyring exists (headless machines, CI). The
// folder and the files are this user's alone, and each is checked on every
// read, since another program may have loosened them since.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>

#include "core/util/file_io.hpp"
#include "core/util/random.hpp"
#include "core/util/unique_fd.hpp"
#include "online/secrets/credential_store.hpp"

namespace wenlo::online {

namespace {

// The longest value get() accepts: 65536 bytes pass, 65537 are refused.
constexpr std::size_t kMaxSecretBytes = 64 * 1024;

// Entry names become file names: a fixed, harmless alphabet only.
bool valid_entry_name(std::string_view name) {
  // Without a dot or slash in the alphabet, a name can't climb out of the folder ("../x" is
  // refused) and can't equal one of set()'s temporary files, which begin with a dot.
  if (name.empty() || name.size() > 64) return false;
  for (char c : name) {
    bool ok = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
    if (!ok) return false;
  }
  return true;
}

// Wraps a failure so that one return statement fits every CredentialResult, whatever its value
// type.
std::unexpected<Unreachable> unreachable(std::string detail) { return std::unexpected(Unreachable{std::move(detail)}); }

// This user's, and nobody else may read or write it.
CredentialResult<void> check_private(const struct stat& st, std::string_view what) {
  // The effective user is compared, since that is whose rights the program opens files with.
  if (st.st_uid != geteuid()) return unreachable(std::string(what) + " belongs to another user");
  // 077 covers all group and other bits: 0600 & 077 is 0 and passes, 0640 & 077 is 040 and is
  // refused.
  if ((st.st_mode & 077) != 0) return unreachable(std::string(what) + " is open to other users");
  return {};
}

// Each operation checks the name first where it takes one, then the folder through check_folder,
// and only then touches an entry. The object holds nothing but the path, so what other programs
// write is seen at the next call.
class FileStore final : public CredentialStore {
 public:
  explicit FileStore(std::filesystem::path folder) : folder_(std::move(folder)) {}

  std::string_view kind() const override { return "file"; }

  CredentialResult<std::optional<std::string>> get(std::string_view name) override {
    if (!valid_entry_name(name)) return unreachable("not a credential name");
    auto folder = check_folder(false);
    if (!folder) return std::unexpected(folder.error());
    // No folder means nothing was stored yet, which is an empty answer and not a failure.
    if (!*folder) return std::optional<std::string>();
    // O_NOFOLLOW makes a symbolic link in the entry's place fail to open, so it ends as
    // unreachable instead of reading the link's target.
    UniqueFd fd(::open(path_of(name).c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (!fd) {
      if (errno == ENOENT) return std::optional<std::string>();
      return unreachable("credential file: " + os_error_text(errno));
    }
    struct stat st {};
    // The checks use the open descriptor, not the path, so they describe the same file that is
    // read below even if the name is replaced meanwhile.
    if (::fstat(fd.get(), &st) != 0) return unreachable("credential file: " + os_error_text(errno));
    if (!S_ISREG(st.st_mode)) return unreachable("credential file is not a regular file");
    if (auto ok = check_private(st, "credential file"); !ok) return std::unexpected(ok.error());
    std::string value;
    std::array<char, 4096> chunk;
    for (;;) {
      ssize_t n = ::read(fd.get(), chunk.data(), chunk.size());
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return unreachable("credential file: " + os_error_text(errno));
      if (n == 0) break;
      value.append(chunk.data(), static_cast<std::size_t>(n));
      // Checked after each chunk, so a huge file stops the loop at most 4096 bytes past the limit
      // instead of filling memory.
      if (value.size() > kMaxSecretBytes) return unreachable("credential file is too large");
    }
    return std::optional<std::string>(std::move(value));
  }

  CredentialResult<void> set(std::string_view name, std::string_view value) override {
    if (!valid_entry_name(name)) return unreachable("not a credential name");
    // This is the one caller that lets check_folder make the folder; reading and removing leave
    // the disk as they found it.
    auto folder = check_folder(true);
    if (!folder) return std::unexpected(folder.error());
    // A private temporary file beside the entry, renamed over it: a reader
    // sees the old value or the new one, never a part.
    std::array<std::uint8_t, 8> tag{};
    secure_random_bytes(tag);
    std::string temp = folder_ / ("." + std::string(name) + ".");
    // The low four bits of each random byte pick one hex digit, so 0xA7 gives '7' and the eight
    // bytes give eight digits.
    for (auto b : tag) temp += "0123456789abcdef"[b & 15];
    // O_EXCL refuses a name already in use, so two writers can't share one temporary file. The
    // mode is given at creation, leaving no moment when others could open it.
    UniqueFd fd(::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!fd) return unreachable("credential file: " + os_error_text(errno));
    std::size_t done = 0;
    while (done < value.size()) {
      // write() may take fewer bytes than asked, so the loop goes on from `done`; an empty value
      // skips it and stores an empty file.
      ssize_t n = ::write(fd.get(), value.data() + done, value.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        // Kept before unlink(), which may overwrite errno and hide the real cause.
        int e = errno;
        ::unlink(temp.c_str());
        return unreachable("credential file: " + os_error_text(e));
      }
      done += static_cast<std::size_t>(n);
    }
    // The data is flushed before the rename, so that the entry's name doesn't come to point at
    // contents still missing from the disk after a crash. If fsync fails, the rename isn't tried
    // and the old value stays.
    if (::fsync(fd.get()) != 0 || ::rename(temp.c_str(), path_of(name).c_str()) != 0) {
      int e = errno;
      ::unlink(temp.c_str());
      return unreachable("credential file: " + os_error_text(e));
    }
    return {};
  }

  CredentialResult<void> remove(std::string_view name) override {
    if (!valid_entry_name(name)) return unreachable("not a credential name");
    auto folder = check_folder(false);
    if (!folder) return std::unexpected(folder.error());
    if (!*folder) return {};
    // ENOENT counts as success, as the entry is gone either way.
    if (::unlink(path_of(name).c_str()) != 0 && errno != ENOENT)
      return unreachable("credential file: " + os_error_text(errno));
    return {};
  }

  std::filesystem::path lock_file() const override { return folder_.parent_path() / "credentials.lock"; }

  CredentialResult<std::vector<std::string>> names() override {
    std::vector<std::string> out;
    auto folder = check_folder(false);
    if (!folder) return std::unexpected(folder.error());
    if (!*folder) return out;
    std::error_code ec;
    // If the folder can't be opened, the iterator starts at its end, the body doesn't run and `ec`
    // is reported below.
    for (const auto& entry : std::filesystem::directory_iterator(folder_, ec)) {
      std::string n = entry.path().filename().string();
      // The same rule as for get() drops leftover temporary files and foreign names, so each name
      // listed is one that get() accepts.
      if (valid_entry_name(n)) out.push_back(std::move(n));
    }
    if (ec) return unreachable("credentials folder: " + ec.message());
    std::ranges::sort(out);
    return out;
  }

 private:
  std::string path_of(std::string_view name) const { return folder_ / std::string(name); }

  // Whether the folder exists (made when `create`), after checking it is private.
  CredentialResult<bool> check_folder(bool create) {
    struct stat st {};
    // lstat doesn't follow links, so a link to a folder fails the S_ISDIR test below.
    if (::lstat(folder_.c_str(), &st) != 0) {
      if (errno != ENOENT) return unreachable("credentials folder: " + os_error_text(errno));
      if (!create) return false;
      std::error_code ec;
      std::filesystem::create_directories(folder_.parent_path(), ec);
      // EEXIST is accepted because another program may have made the folder since the lstat. An
      // error from create_directories isn't looked at, since mkdir then fails too and reports it.
      if (::mkdir(folder_.c_str(), 0700) != 0 && errno != EEXIST)
        return unreachable("credentials folder: " + os_error_text(errno));
      // Fills `st` again for the checks below, which then judge a folder someone else just made by
      // the same rules.
      if (::lstat(folder_.c_str(), &st) != 0) return unreachable("credentials folder: " + os_error_text(errno));
    }
    if (!S_ISDIR(st.st_mode)) return unreachable("credentials folder is not a folder");
    if (auto ok = check_private(st, "credentials folder"); !ok) return std::unexpected(ok.error());
    return true;
  }

  std::filesystem::path folder_;
};

}  // namespace

// Touches no disk; the folder is made by the first set().
std::unique_ptr<CredentialStore> make_file_store(std::filesystem::path folder) {
  return std::make_unique<FileStore>(std::move(folder));
}

// For stores without a folder of their own. It gives the same path as a file store in the default
// folder, so programs using either kind lock the same file.
std::filesystem::path CredentialStore::lock_file() const {
  return default_credentials_folder().parent_path() / "credentials.lock";
}

std::filesystem::path default_credentials_folder() {
  std::filesystem::path base;
  // A relative or empty XDG_CONFIG_HOME is ignored, as the XDG rules ask, and HOME is tried next:
  // /home/u leads to /home/u/.config.
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg == '/') {
    base = xdg;
  } else if (const char* home = std::getenv("HOME"); home && *home) {
    base = std::filesystem::path(home) / ".config";
  } else {
    base = ".config";
  }
  return base / std::string(kCredentialService) / "credentials";
}

}  // namespace wenlo::online
