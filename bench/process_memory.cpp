#include "process_memory.hpp"

#include <charconv>
#include <filesystem>
#include <fstream>
#include <ios>
#include <iterator>
#include <map>
#include <optional>
#include <sstream>
#include <string>

namespace bench {

namespace {

// The parent id from /proc/<pid>/stat (field 4, after the parenthesised name).
pid_t parent_of(const std::filesystem::path& stat_file) {
  std::string text;
  try {
    std::ifstream in(stat_file);
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  } catch (const std::ios_base::failure&) {
    return -1;  // the process has gone
  }
  auto close = text.rfind(')');
  if (close == std::string::npos) return -1;
  std::istringstream rest(text.substr(close + 1));
  std::string state;
  pid_t parent = -1;
  rest >> state >> parent;
  return parent;
}

}  // namespace

std::vector<pid_t> process_tree(pid_t root) {
  std::multimap<pid_t, pid_t> children;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
    const std::string name = entry.path().filename().string();
    pid_t pid = 0;
    auto [end, err] = std::from_chars(name.data(), name.data() + name.size(), pid);
    if (err != std::errc() || end != name.data() + name.size()) continue;
    pid_t parent = parent_of(entry.path() / "stat");
    if (parent > 0) children.emplace(parent, pid);
  }
  std::vector<pid_t> tree{root};
  for (std::size_t i = 0; i < tree.size(); ++i) {
    auto [first, last] = children.equal_range(tree[i]);
    for (auto it = first; it != last; ++it) tree.push_back(it->second);
  }
  return tree;
}

namespace {

// RSS and PSS of one process; nothing when it has gone (reading then fails with ESRCH,
// which libstdc++ reports by throwing).
std::optional<TreeMemory> process_memory(pid_t pid) {
  try {
    std::ifstream in("/proc/" + std::to_string(pid) + "/smaps_rollup");
    if (!in) return std::nullopt;
    TreeMemory m;
    std::string line;
    while (std::getline(in, line)) {
      std::istringstream fields(line);
      std::string key;
      std::uint64_t kib = 0;
      fields >> key >> kib;
      if (key == "Rss:") m.rss_kib = kib, m.processes = 1;
      if (key == "Pss:") m.pss_kib = kib;
    }
    if (m.processes == 0) return std::nullopt;
    return m;
  } catch (const std::ios_base::failure&) {
    return std::nullopt;
  }
}

}  // namespace

TreeMemory tree_memory(pid_t root) {
  TreeMemory total;
  for (pid_t pid : process_tree(root)) {
    if (auto m = process_memory(pid)) {
      total.rss_kib += m->rss_kib;
      total.pss_kib += m->pss_kib;
      total.processes += m->processes;
    }
  }
  return total;
}

}  // namespace bench
