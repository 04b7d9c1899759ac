// The main of every test program, and the end of the children its tests fork (death tests,
// runs in process).
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "support/process.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace {

pid_t mainPid = 0;
bool noLeakCheck = false;

bool LeakCheckOff() { return noLeakCheck || testing::internal::InDeathTestChild(); }

// A forked child ends at its exit with its status and its output flushed, its leak check done
// where it applies, but without the destructors of every module: in a sanitized build they
// unregister the globals from the shadow memory, page by page copied from the parent's, and
// cost more than most children's work.
void EndOfChild(int status, void*) {
  if (getpid() == mainPid) return;
  std::fflush(nullptr);
#if defined(__SANITIZE_ADDRESS__)
  if (!LeakCheckOff()) __lsan_do_leak_check();
#endif
  _exit(status);
}

}  // namespace

void NoLeakCheckAtExit() { noLeakCheck = true; }

// A death-test child stops on purpose in the middle of its work, the run's arrays allocated
// by design (some held through shifted pointers that the leak check cannot trace): what it
// holds then is no leak.
extern "C" int __lsan_is_turned_off() { return LeakCheckOff() ? 1 : 0; }

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  mainPid = getpid();
  on_exit(EndOfChild, nullptr);
  return RUN_ALL_TESTS();
}
