#pragma once
// A private X server for one test: Xvfb on a free display number, ended with the object.
#include <string>
#include <sys/types.h>

namespace hook_test {

class Xvfb {
 public:
  Xvfb();  // throws when the server does not come up
  Xvfb(const Xvfb&) = delete;
  Xvfb& operator=(const Xvfb&) = delete;
  ~Xvfb();
  const std::string& display() const { return display_; }  // e.g. ":5"

 private:
  pid_t pid_ = -1;
  std::string display_;
};

}  // namespace hook_test
