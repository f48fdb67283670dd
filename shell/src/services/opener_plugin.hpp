#pragma once
// The "opener" plugin: addresses and paths to the system's default handlers. The
// commands, their arguments, the URL scope and the answers are kept here; the calls
// that hand something to the system are the backend's Launcher.
#include <shell/expected.hpp>
#include <shell/plugin.hpp>

#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <string>

namespace shell::opener {

// What a path command handed to the system: named in the answer when that failed.
struct Handed {
  std::string what;
  Expected<void> done;
};

// The platform's calls.
class Launcher {
 public:
  virtual ~Launcher() = default;
  // An address that the URL scope admitted; fails with the reason.
  virtual Expected<void> open_url(const std::string& url) = 0;
  // A file or folder, to its default handler.
  virtual Handed open_path(const std::string& path) = 0;
  // A file's folder, showing the file where the system can.
  virtual Handed reveal(const std::string& path) = 0;
};

// The system's handler takes at most this many addresses within a second: a page
// that opens addresses in a loop opens no more than that.
constexpr std::size_t max_addresses_per_second = 3;

using Clock = std::chrono::steady_clock;
using Now = std::function<Clock::time_point()>;

std::shared_ptr<Plugin> make_plugin(std::unique_ptr<Launcher> launcher, Now now = Clock::now);

}  // namespace shell::opener
