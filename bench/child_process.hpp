#pragma once
// A program started in its own process group, ended (the whole group) when the
// handle goes out of scope.
#include <string>
#include <sys/types.h>
#include <vector>

namespace bench {

class ChildProcess {
 public:
  // Starts `argv` (argv[0] searched in PATH); throws std::runtime_error when it cannot.
  explicit ChildProcess(const std::vector<std::string>& argv);
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;
  ~ChildProcess();

  pid_t pid() const { return pid_; }
  // True once the process has exited (reaped).
  bool exited();
  // SIGTERM to the group, then SIGKILL after `grace_ms`; reaps the process.
  void stop(int grace_ms = 3000);

 private:
  pid_t pid_ = -1;
  bool reaped_ = false;
};

}  // namespace bench
