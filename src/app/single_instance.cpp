/*
 * Keeps one running copy per user by means of a file lock, and carries one-line requests to that
 * copy over a unix socket. The first copy claims the lock, replaces the socket file and calls
 * serve_one whenever the listener becomes readable. A later copy gets no instance from claim and
 * uses ask_running_copy instead. Both ends compare the peer's user with their own before they
 * trust a line from it. The lock lasts as long as its descriptor stays open, so the SingleInstance
 * must be kept for the life of the program.
 */
#include "app/single_instance.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace wenlo::app {

namespace {

constexpr std::string_view kFocus = "focus";
constexpr std::string_view kDone = "ok";
constexpr std::size_t kRequestLimit = 64;
// A reply may list the program's windows.
constexpr std::size_t kReplyLimit = 1 << 20;
// A peer that connects and says nothing must not hold up the window.
constexpr timeval kPeerTimeout{1, 0};
// The running copy answers from its main loop, which may be busy a while
// (making a window, say).
constexpr timeval kReplyTimeout{5, 0};

// Reads errno, so it belongs directly after the call that failed.
std::unexpected<std::string> system_failure(std::string_view what) {
  return std::unexpected(std::string(what) + ": " + std::strerror(errno));
}

std::expected<sockaddr_un, std::string> socket_address(const std::filesystem::path& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string text = path.string();
  // sun_path must also hold the terminating zero: with its 108 bytes on Linux, a path of 107 bytes
  // fits and one of 108 is refused rather than cut short.
  if (text.size() >= sizeof address.sun_path) return std::unexpected("socket path too long: " + text);
  std::memcpy(address.sun_path, text.c_str(), text.size() + 1);
  return address;
}

UniqueFd unix_socket() { return UniqueFd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0)); }

void set_timeouts(int fd, const timeval& timeout = kPeerTimeout) {
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
  ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
}

// The kernel supplies these credentials, so the peer cannot choose what they say.
bool peer_is_us(int fd) {
  ucred cred{};
  socklen_t size = sizeof cred;
  return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &size) == 0 && cred.uid == ::geteuid();
}

// One line of at most `limit` bytes, without its newline; none when the
// peer stopped before the newline.
std::optional<std::string> read_line(int fd, std::size_t limit) {
  std::string line;
  char buffer[4096];
  while (line.size() <= limit) {
    ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
    // Covers a closed connection, an error and a receive that ran into the socket's timeout alike.
    if (got <= 0) return std::nullopt;
    line.append(buffer, static_cast<std::size_t>(got));
    if (auto end = line.find('\n'); end != std::string::npos) {
      // Whatever arrived after the newline is dropped, since a connection carries a single request
      // and a single reply.
      line.resize(end);
      return line;
    }
  }
  return std::nullopt;
}

// MSG_NOSIGNAL turns a vanished peer into a failed send instead of a SIGPIPE that would end the
// program. A partial send counts as failure.
bool write_all(int fd, std::string_view text) {
  return ::send(fd, text.data(), text.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(text.size());
}

}  // namespace

InstancePaths instance_paths(const std::filesystem::path& runtime_dir, std::string_view name) {
  const std::string base(name);
  return {runtime_dir / (base + ".lock"), runtime_dir / (base + ".sock")};
}

std::expected<std::filesystem::path, std::string> session_runtime_dir() {
  if (const char* dir = std::getenv("XDG_RUNTIME_DIR"); dir && *dir) return std::filesystem::path(dir);
  auto dir = std::filesystem::temp_directory_path() / ("wenlo-" + std::to_string(::geteuid()));
  if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return system_failure("cannot create " + dir.string());
  // lstat does not follow a symbolic link, so a link at this path fails the folder test. The mask
  // 077 picks out the rights of group and others: mode 0755 leaves 055 and is refused, 0700 leaves
  // 0 and passes.
  struct stat info{};
  // Somebody else's folder there would let them answer in our place.
  if (::lstat(dir.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid() ||
      (info.st_mode & 077) != 0)
    return std::unexpected(dir.string() + " is not a private folder of this user");
  return dir;
}

std::expected<std::optional<SingleInstance>, std::string> SingleInstance::claim(const InstancePaths& paths) {
  // The lock belongs to this open file, and the kernel drops it when the process dies, so a crash
  // leaves the file behind but not the lock. O_CLOEXEC keeps programs started from here from
  // inheriting the descriptor and holding the lock on.
  UniqueFd lock(::open(paths.lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
  if (!lock) return system_failure("cannot open " + paths.lock.string());
  if (::flock(lock.get(), LOCK_EX | LOCK_NB) != 0) {
    if (errno == EWOULDBLOCK) return std::optional<SingleInstance>();
    return system_failure("cannot lock " + paths.lock.string());
  }
  // The lock is ours, so a socket file left there is a dead copy's.
  ::unlink(paths.socket.c_str());
  auto address = socket_address(paths.socket);
  if (!address) return std::unexpected(address.error());
  UniqueFd listener = unix_socket();
  if (!listener) return system_failure("cannot make a socket");
  if (::bind(listener.get(), reinterpret_cast<const sockaddr*>(&*address), sizeof *address) != 0)
    return system_failure("cannot bind " + paths.socket.string());
  ::chmod(paths.socket.c_str(), 0600);
  // Clients can connect only from this point on; until then their attempts fail and
  // ask_running_copy tries again.
  if (::listen(listener.get(), 8) != 0) return system_failure("cannot listen on " + paths.socket.string());
  return std::optional<SingleInstance>(SingleInstance(std::move(lock), std::move(listener)));
}

bool SingleInstance::serve_one() {
  bool asked = false;
  // The answerer runs before this call returns, so it may capture the local flag by reference. Any
  // request other than kFocus gets no reply and leaves the result false.
  serve_one([&asked](std::string_view request) -> std::optional<std::string> {
    if (request != kFocus) return std::nullopt;
    asked = true;
    return std::string(kDone);
  });
  return asked;
}

void SingleInstance::serve_one(const Answerer& answer) {
  // The listener is a blocking socket, so calling this with nobody waiting would stall the thread;
  // hence the wait for readability first.
  UniqueFd peer(::accept4(listener_.get(), nullptr, nullptr, SOCK_CLOEXEC));
  if (!peer || !peer_is_us(peer.get())) return;
  set_timeouts(peer.get());
  auto request = read_line(peer.get(), kRequestLimit);
  if (!request) return;
  if (auto reply = answer(*request)) write_all(peer.get(), *reply + "\n");
}

std::expected<void, std::string> ask_running_copy(const InstancePaths& paths, std::chrono::milliseconds patience) {
  auto reply = ask_running_copy(paths, patience, kFocus);
  if (!reply) return std::unexpected(reply.error());
  if (*reply != kDone) return std::unexpected("the running copy did not answer");
  return {};
}

std::expected<std::string, std::string> ask_running_copy(const InstancePaths& paths, std::chrono::milliseconds patience,
                                                         std::string_view request) {
  auto address = socket_address(paths.socket);
  if (!address) return std::unexpected(address.error());
  // Patience covers connecting only; after that the socket's own timeouts apply. The deadline is
  // tested after each failed attempt, so there is at least one even with zero patience. With 120
  // ms and connects that fail at once, attempts fall at about 0, 50, 100 and 150 ms, and the last
  // one gives up.
  const auto deadline = std::chrono::steady_clock::now() + patience;
  while (true) {
    UniqueFd fd = unix_socket();
    if (!fd) return system_failure("cannot make a socket");
    if (::connect(fd.get(), reinterpret_cast<const sockaddr*>(&*address), sizeof *address) == 0) {
      set_timeouts(fd.get(), kReplyTimeout);
      if (!peer_is_us(fd.get())) return std::unexpected("the running copy belongs to another user");
      // From here on a failure is returned and not retried, so the request is not sent a second
      // time.
      if (!write_all(fd.get(), std::string(request) + "\n")) return system_failure("cannot reach the running copy");
      auto reply = read_line(fd.get(), kReplyLimit);
      if (!reply) return std::unexpected("the running copy did not answer");
      return *reply;
    }
    if (std::chrono::steady_clock::now() >= deadline) return system_failure("cannot reach the running copy");
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

}  // namespace wenlo::app
