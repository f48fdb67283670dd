#pragma once
// Memory of a process and all its descendants, from /proc.
#include <cstdint>
#include <sys/types.h>
#include <vector>

namespace bench {

struct TreeMemory {
  std::uint64_t rss_kib = 0;
  std::uint64_t pss_kib = 0;
  std::size_t processes = 0;
};

// `root` and every process descended from it, found through the parent ids in /proc.
std::vector<pid_t> process_tree(pid_t root);

// RSS and PSS summed from each process's smaps_rollup; processes that vanish are skipped.
TreeMemory tree_memory(pid_t root);

}  // namespace bench
