#include "lib/run.hpp"

int main() { velmoor::run(); }
