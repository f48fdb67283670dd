#pragma once
// The "opener" plugin: addresses and paths to the system's default handlers. The
// commands, their arguments, the URL scope and the answers are kept here; the calls
// that hand something to the system are the backend's Launcher.
#include <shell/expected.hpp>
#include <shell/plugin.hpp>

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

std::shared_ptr<Plugin> make_plugin(std::unique_ptr<Launcher> launcher);

}  // namespace shell::opener
