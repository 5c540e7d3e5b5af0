// min_walk DIR: the reference walker as a program, for timing beside the
// scan and the other tools.  Prints its totals on one line.
#include <cstdio>
#include <string>

#include "min_walk.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: min_walk DIR\n");
    return 2;
  }
  const vardlune_lite::MinWalkTotals t = vardlune_lite::min_walk(argv[1]);
  std::printf("entries=%llu files=%llu dirs=%llu links=%llu other=%llu bytes=%llu errors=%llu\n",
              static_cast<unsigned long long>(t.entries), static_cast<unsigned long long>(t.files),
              static_cast<unsigned long long>(t.dirs), static_cast<unsigned long long>(t.links),
              static_cast<unsigned long long>(t.other), static_cast<unsigned long long>(t.bytes),
              static_cast<unsigned long long>(t.errors));
  return t.errors == 0 ? 0 : 1;
}
