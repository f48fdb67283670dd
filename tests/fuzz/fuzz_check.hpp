#pragma once
// A failed property in a fuzz target: say which, then abort so that libFuzzer keeps
// the input as a crash.
#include <cstdio>
#include <cstdlib>

#define FUZZ_CHECK(condition, what)                                                                              \
  do {                                                                                                           \
    if (!(condition)) {                                                                                          \
      std::fprintf(stderr, "fuzz check failed at %s:%d: %s (%s)\n", __FILE__, __LINE__, #condition, what);       \
      std::abort();                                                                                              \
    }                                                                                                            \
  } while (false)
