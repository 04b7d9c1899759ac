// The exits through which every error of the system is reported, and the faults of an
// iterate that a driver may take back.
#include "numcore/numcore.h"

#include <cstdio>
#include <cstdlib>
#include <utility>

void errexit(const char* msg, int line) {
  std::fflush(stdout);
  std::fprintf(stderr, "\nERROR:\n%s\n", msg);
  if (line > 0) std::fprintf(stderr, "Line n. %8d\n", line);
  std::fprintf(stderr, "\n");
  std::exit(1);
}

void warnmsg(const char* msg, int line) {
  std::fflush(stdout);
  std::fprintf(stderr, "\nWARNING:\n%s\n", msg);
  if (line > 0) std::fprintf(stderr, "Line n. %8d\n", line);
  std::fflush(stderr);
}

static void PrintInternalError(const char* file, int line) {
  std::fflush(stdout);
  std::fprintf(stderr, "\nINTERNAL ERROR\n   File: %s\n   Line: %d\n\n", file, line);
}

void interror(const char* file, int line) {
  PrintInternalError(file, line);
  std::exit(1);
}

void InternalError(const char* file, int line) {
  PrintInternalError(file, line);
  std::fprintf(stderr,
               "The program reached a state that valid data cannot reach.\n"
               "Please report this fault together with the data file of the run.\n\n");
  std::exit(1);
}

namespace {
int faultScopes = 0;  // IterateFaultScopes held
}  // namespace

IterateFaultScope::IterateFaultScope() { faultScopes++; }
IterateFaultScope::~IterateFaultScope() { faultScopes--; }

namespace {
// Inside an attempt the fault fails the iterate; outside it ends the run with its words.
[[noreturn]] void FailIterateOrStop(IterateFailure f) {
  if (faultScopes > 0) throw std::move(f);
  std::fflush(stdout);
  std::fputs(f.context.c_str(), stderr);
  errexit(f.message.c_str(), 0);
}
}  // namespace

void IterateFault(const std::string& context, const char* msg, int equation, std::vector<double> motion) {
  FailIterateOrStop(IterateFailure{context, msg, equation, std::move(motion), "", false, {}});
}

void IterateFault(const std::string& context, const std::string& msg, const std::string& stepNote, bool runaway) {
  FailIterateOrStop(IterateFailure{context, msg + stepNote, 0, {}, stepNote, runaway || !stepNote.empty(), {}});
}

void LawLimitFault(const std::string& context, const std::string& msg, const std::string& stepNote,
                   const LawLimitFacts& facts) {
  FailIterateOrStop(IterateFailure{context, msg + stepNote, 0, {}, stepNote, true, facts});
}
