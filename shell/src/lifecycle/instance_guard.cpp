#include "instance_guard.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <system_error>
#include <thread>

namespace shell::instance {

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr std::string_view activate_line = "activate\n";
constexpr std::string_view answer_line = "ok\n";
constexpr std::size_t longest_line = 64;

Unexpected<> errno_text(const std::string& what) { return Unexpected(what + ": " + std::strerror(errno)); }

bool same_user(int fd) {
  ucred peer{};
  socklen_t size = sizeof peer;
  return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && peer.uid == geteuid();
}

std::optional<sockaddr_un> socket_address(const std::filesystem::path& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string& text = path.native();
  if (text.size() >= sizeof address.sun_path) return std::nullopt;
  std::memcpy(address.sun_path, text.c_str(), text.size() + 1);
  return address;
}

// Takes the lock without waiting: the lock, or nothing when another process holds it.
Expected<std::optional<UniqueFd>> try_lock(const std::filesystem::path& path) {
  UniqueFd fd(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
  if (!fd) return errno_text("cannot open " + path.native());
  if (flock(fd.get(), LOCK_EX | LOCK_NB) == 0) return std::optional(std::move(fd));
  if (errno == EWOULDBLOCK) return std::optional<UniqueFd>();
  return errno_text("cannot lock " + path.native());
}

Expected<UniqueFd> listen_at(const std::filesystem::path& path, const sockaddr_un& address) {
  // A socket file left by an instance that crashed; we hold the lock, so nobody
  // listens on it.
  ::unlink(path.c_str());
  UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (!fd) return errno_text("cannot create a socket");
  if (::bind(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
    return errno_text("cannot bind " + path.native());
  ::chmod(path.c_str(), 0600);
  if (::listen(fd.get(), 8) != 0) return errno_text("cannot listen on " + path.native());
  return fd;
}

// One attempt to reach the running instance: true when it answered.
bool ask_to_activate(const sockaddr_un& address, Clock::time_point deadline) {
  UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!fd) return false;
  // Refused or missing: the instance has not started listening yet, or is ending.
  if (::connect(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) return false;
  if (!same_user(fd.get())) return false;
  if (::send(fd.get(), activate_line.data(), activate_line.size(), MSG_NOSIGNAL) !=
      static_cast<ssize_t>(activate_line.size()))
    return false;
  std::string answer;
  char buffer[16];
  while (answer.size() < answer_line.size()) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    pollfd readable{fd.get(), POLLIN, 0};
    if (left <= 0 || ::poll(&readable, 1, static_cast<int>(left)) <= 0) return false;
    const ssize_t n = ::recv(fd.get(), buffer, sizeof buffer, 0);
    if (n <= 0) return false;  // it ended before answering
    answer.append(buffer, static_cast<std::size_t>(n));
  }
  return answer.starts_with(answer_line);
}

}  // namespace

Request::State Request::read() {
  char buffer[longest_line];
  for (;;) {
    const ssize_t n = ::recv(fd_.get(), buffer, sizeof buffer, MSG_DONTWAIT);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return State::pending;
    if (n <= 0) return State::invalid;
    line_.append(buffer, static_cast<std::size_t>(n));
    if (const auto end = line_.find('\n'); end != std::string::npos)
      return line_.substr(0, end + 1) == activate_line ? State::activate : State::invalid;
    if (line_.size() > longest_line) return State::invalid;
  }
}

void Request::acknowledge() { ::send(fd_.get(), answer_line.data(), answer_line.size(), MSG_NOSIGNAL | MSG_DONTWAIT); }

Guard::~Guard() { stop_listening(); }

std::optional<Request> Guard::accept() {
  while (listener_) {
    UniqueFd fd(::accept4(listener_.get(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
    if (!fd) {
      if (errno == EINTR || errno == ECONNABORTED) continue;
      return std::nullopt;  // none waiting (EAGAIN), or out of descriptors: later
    }
    if (same_user(fd.get())) return Request(std::move(fd));
  }
  return std::nullopt;
}

void Guard::stop_listening() {
  if (!listener_) return;
  ::unlink(socket_.c_str());
  listener_ = UniqueFd();
}

std::filesystem::path default_folder() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime && runtime[0] == '/') return runtime;
  const char* cache = std::getenv("XDG_CACHE_HOME");
  if (cache && cache[0] == '/') return cache;
  const char* home = std::getenv("HOME");
  return std::filesystem::path(home && home[0] == '/' ? home : "/tmp") / ".cache";
}

Expected<Claim> claim(const std::filesystem::path& folder, std::string_view identifier,
                      std::chrono::milliseconds patience) {
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error) return Unexpected("cannot create " + folder.native() + ": " + error.message());
  const auto lock_path = folder / (std::string(identifier) + ".lock");
  const auto socket_path = folder / (std::string(identifier) + ".socket");
  const auto address = socket_address(socket_path);
  if (!address) return Unexpected("the socket's path is too long: " + socket_path.native());

  const auto deadline = Clock::now() + patience;
  for (;;) {
    auto lock = try_lock(lock_path);
    if (!lock) return Unexpected(lock.error());
    if (*lock) {
      auto listener = listen_at(socket_path, *address);
      if (!listener) return Unexpected(listener.error());
      return Claim(Guard(std::move(**lock), std::move(*listener), socket_path));
    }
    // Another process holds the lock: it is running, starting or ending.
    if (ask_to_activate(*address, std::min(deadline, Clock::now() + 2s))) return Claim(Activated{});
    if (Clock::now() >= deadline)
      return Unexpected("another instance holds " + lock_path.native() + " but did not answer within " +
                        std::to_string(patience.count()) + " ms");
    std::this_thread::sleep_for(50ms);
  }
}

}  // namespace shell::instance
