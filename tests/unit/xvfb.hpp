#pragma once
// A private X server for one test: Xvfb on a free display number, ended with the object.
#include <string>
#include <sys/types.h>

namespace test_x11 {

class Xvfb {
 public:
  // `screen` as Xvfb takes it: width x height x depth. Throws when the server does
  // not come up.
  explicit Xvfb(const char* screen = "800x600x24");
  Xvfb(const Xvfb&) = delete;
  Xvfb& operator=(const Xvfb&) = delete;
  ~Xvfb();
  const std::string& display() const { return display_; }  // e.g. ":5"

 private:
  pid_t pid_ = -1;
  std::string display_;
};

}  // namespace test_x11
