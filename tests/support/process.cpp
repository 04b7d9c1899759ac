/*
 * Runs code in a forked child and captures its streams through temporary files, which, unlike
 * pipes, cannot fill up and block the child while the parent waits for it to end.
 */
#include "support/process.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace {

std::string FileText(FILE* f) {
  std::string s;
  std::rewind(f);
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) s.append(buf, n);
  return s;
}

}  // namespace

ChildStreams::ChildStreams(const std::string& input)
    : in(std::tmpfile()), out(std::tmpfile()), err(std::tmpfile()) {
  // The text must be flushed to the descriptor and the offset set back to 0, since the child reads
  // through the descriptor and not through this FILE buffer.
  std::fwrite(input.data(), 1, input.size(), in);
  std::fflush(in);
  std::rewind(in);
}

ChildStreams::~ChildStreams() {
  std::fclose(in);
  std::fclose(out);
  std::fclose(err);
}

ChildResult ChildStreams::Result(int wstatus) const {
  return ChildResult{WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1, FileText(out), FileText(err)};
}

ChildResult RunCapturedChild(const std::string& input, const std::function<void()>& body) {
  const ChildStreams io(input);
  // Text still buffered at the fork would be copied into the child and come out in its captured
  // output as well.
  std::fflush(stdout);
  std::fflush(stderr);
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(fileno(io.in), 0);
    dup2(fileno(io.out), 1);
    dup2(fileno(io.err), 2);
    body();
    std::fflush(stdout);
    std::fflush(stderr);
    // Leaves without the exit handlers inherited from the test process; the flushes above are
    // needed because _exit does not write out stdio buffers.
    _exit(0);
  }
  int wstatus = 0;
  waitpid(pid, &wstatus, 0);
  return io.Result(wstatus);
}

ChildResult RunChild(const std::string& input, void (*fn)()) {
  return RunCapturedChild(input, [fn] {
    // An end-of-input mark inherited from the parent's stdin would hide the new input.
    std::clearerr(stdin);
    fn();
  });
}
