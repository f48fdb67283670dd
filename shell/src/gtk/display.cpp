#include "display.hpp"

#include <gtk/gtk.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

namespace shell::gtk {

std::vector<std::string> command_line() {
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  std::string raw((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::string> args;
  std::string::size_type start = 0;
  while (start < raw.size()) {
    auto end = raw.find('\0', start);
    if (end == std::string::npos) end = raw.size();
    args.push_back(raw.substr(start, end - start));
    start = end + 1;
  }
  return args;
}

Expected<void> open_display(const std::vector<std::string>& args) {
  gdk_set_allowed_backends("x11");
  // GTK may remove the options it knows (--display, ...) from argv.
  std::vector<std::string> copy = args;
  std::vector<char*> argv;
  for (auto& a : copy) argv.push_back(a.data());
  argv.push_back(nullptr);
  int argc = static_cast<int>(copy.size());
  char** argv_ptr = argv.data();
  if (gtk_init_check(&argc, &argv_ptr)) return {};
  const char* name = gdk_get_display_arg_name();
  if (!name) name = std::getenv("DISPLAY");
  return Unexpected(std::string("cannot open display: ") + (name && *name ? name : "unset"));
}

}  // namespace shell::gtk
