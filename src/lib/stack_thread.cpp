#include "stack_thread.hpp"

#include <pthread.h>

namespace velmoor {

namespace {

// Owns a pthread attribute object.
class ThreadAttr {
 public:
  ThreadAttr() : ok_(pthread_attr_init(&attr_) == 0) {}
  ~ThreadAttr() {
    if (ok_) pthread_attr_destroy(&attr_);
  }
  ThreadAttr(const ThreadAttr&) = delete;
  ThreadAttr& operator=(const ThreadAttr&) = delete;
  bool ok() const { return ok_; }
  pthread_attr_t* get() { return &attr_; }

 private:
  pthread_attr_t attr_{};
  bool ok_ = false;
};

struct Job {
  const char* name;
  std::function<void()> body;
};

void* thread_main(void* data) {
  auto* job = static_cast<Job*>(data);
  pthread_setname_np(pthread_self(), job->name);
  try {
    job->body();
  } catch (...) {
  }
  return nullptr;
}

}  // namespace

bool run_on_stack_thread(std::size_t stack_bytes, const char* name, std::function<void()> body) {
  ThreadAttr attr;
  if (!attr.ok() || pthread_attr_setstacksize(attr.get(), stack_bytes) != 0) return false;
  Job job{name, std::move(body)};
  pthread_t thread{};
  if (pthread_create(&thread, attr.get(), &thread_main, &job) != 0) return false;
  pthread_join(thread, nullptr);
  return true;
}

}  // namespace velmoor
