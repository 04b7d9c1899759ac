/*
 * Starts the program under test with posix_spawn and gives back what it did, along with the
 * scratch directories, environment settings and paths such runs need. RunProgram waits for the
 * child and collects its output, while StartProgram returns at once and leaves the process to
 * WaitProgram. Both prepare the standard streams as file actions and hand them to Spawn, which
 * adds the change of directory, launches the child and destroys the actions.
 */
#include "support/run_program.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

std::string OptimisedProgram() { return VOLDE_OPT_EXE; }

std::string SanitizedProgram() { return VOLDE_EXE; }

std::string MakeScratchDirectory() {
  std::string pattern = testing::TempDir() + "volde_run_XXXXXX";
  // mkdtemp writes the chosen name over the X's, so it needs a writable buffer ending in NUL.
  std::vector<char> buf(pattern.begin(), pattern.end());
  buf.push_back('\0');
  if (mkdtemp(buf.data()) == nullptr) {
    ADD_FAILURE() << "mkdtemp failed for " << pattern;
    return testing::TempDir();
  }
  return std::string(buf.data());
}

// With VOLDE_KEEP_RUNS=<dir> set, a scratch directory is moved there instead of removed: its
// job files form a corpus to replay with two builds of the program (tests/tools/same-results.sh).
void RemoveDirectory(const std::string& dir) {
  std::error_code ec;
  if (const char* keep = std::getenv("VOLDE_KEEP_RUNS"); keep != nullptr && *keep != '\0') {
    std::filesystem::create_directories(keep, ec);
    std::filesystem::rename(dir, std::filesystem::path(keep) / std::filesystem::path(dir).filename(), ec);
    // A failed move, for example to another file system, falls through to the removal.
    if (!ec) return;
  }
  std::filesystem::remove_all(dir, ec);
}

namespace {

// Starts exe in dir by posix_spawn (no copy of this process's page tables, which under the
// sanitizers is most of a fork), the actions `fa` setting up its standard streams. A program
// that cannot start ends as one whose exec failed: status 127.
pid_t Spawn(const std::string& exe, const std::vector<std::string>& args, const std::string& dir,
            posix_spawn_file_actions_t* fa) {
  // The pointers borrow the characters of exe and args, which outlive the call; the null pointer
  // ends the list.
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(exe.c_str()));
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  // Actions run in the order they were added, so the change of directory comes after the caller's
  // redirections: a relative log path is opened from the directory of the tests, not from dir.
  posix_spawn_file_actions_addchdir_np(fa, dir.c_str());
  std::fflush(stdout);
  std::fflush(stderr);
  pid_t pid = -1;
  const int rc = posix_spawn(&pid, exe.c_str(), fa, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(fa);
  return rc == 0 ? pid : -1;
}

}  // namespace

ChildResult RunProgram(const std::string& exe, const std::vector<std::string>& args,
                       const std::string& dir, const std::string& input) {
  const ChildStreams io(input);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, fileno(io.in), 0);
  posix_spawn_file_actions_adddup2(&fa, fileno(io.out), 1);
  posix_spawn_file_actions_adddup2(&fa, fileno(io.err), 2);
  const pid_t pid = Spawn(exe, args, dir, &fa);
  if (pid <= 0) return ChildResult{127, "", ""};
  int wstatus = 0;
  // The output is complete only once the child has ended, so the wait comes before Result.
  waitpid(pid, &wstatus, 0);
  return io.Result(wstatus);
}

int StartProgram(const std::string& exe, const std::vector<std::string>& args, const std::string& dir,
                 const std::string& log) {
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  // This must follow the open of descriptor 1: both streams then share one open log, and their
  // lines keep the order of writing.
  posix_spawn_file_actions_adddup2(&fa, 1, 2);
  const pid_t pid = Spawn(exe, args, dir, &fa);
  if (pid < 0) ADD_FAILURE() << "cannot start " << exe;
  return pid;
}

int WaitProgram(int pid) {
  // waitpid takes 0 or a negative number as a group or any child, so the -1 of a failed start must
  // not reach it.
  if (pid <= 0) return -1;
  int wstatus = 0;
  if (waitpid(pid, &wstatus, 0) != pid) return -1;
  return WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
}

std::vector<std::string> ListDirectory(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir))
    names.push_back(e.path().filename().string());
  // The directory iterator gives no fixed order.
  std::sort(names.begin(), names.end());
  return names;
}

ChildLeakCheckOff::ChildLeakCheckOff() {
  const char* asan = std::getenv("ASAN_OPTIONS");
  had_ = asan != nullptr;
  saved_ = had_ ? asan : "";
  // The option goes last because a later setting overrides an earlier one: "detect_leaks=1"
  // becomes "detect_leaks=1:detect_leaks=0".
  setenv("ASAN_OPTIONS", (saved_.empty() ? std::string("detect_leaks=0") : saved_ + ":detect_leaks=0").c_str(), 1);
}

ChildLeakCheckOff::~ChildLeakCheckOff() {
  if (had_)
    setenv("ASAN_OPTIONS", saved_.c_str(), 1);
  else
    unsetenv("ASAN_OPTIONS");
}

std::string FindPython3() {
  const char* path = std::getenv("PATH");
  std::string dirs = path != nullptr ? path : "";
  size_t start = 0;
  while (start <= dirs.size()) {
    const size_t end = std::min(dirs.find(':', start), dirs.size());
    const std::string candidate = dirs.substr(start, end - start) + "/python3";
    // An empty PATH entry (end == start) is skipped, as it would otherwise turn into "/python3" at
    // the root.
    if (end > start && access(candidate.c_str(), X_OK) == 0) return candidate;
    start = end + 1;
  }
  return "";
}

// Three steps up from this source file, through support and tests, lead to the source tree.
std::string DocsPath(const std::string& name) {
  // Absolute: the scripts run in scratch directories of their own.
  return std::filesystem::absolute(std::filesystem::path(__FILE__).parent_path().parent_path().parent_path() / "docs" /
                                   name)
      .string();
}
