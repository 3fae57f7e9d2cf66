// Test helper: takes the named mutex given as its argument, says "held" on
// standard output and keeps it until it is killed.
#include <unistd.h>

#include <cstdio>

#include "platform/named_mutex.h"

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  platform::NamedMutex mutex(argv[1]);
  if (mutex.Wait(platform::NamedMutex::kInfinite) == platform::MutexWait::Failed) return 1;
  std::puts("held");
  std::fflush(stdout);
  for (;;) pause();
}
