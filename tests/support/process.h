// Test helpers for code that ends the process or talks on the console.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>

// Death-test matcher: the child's whole standard error equals text.
inline testing::Matcher<const std::string&> StderrIs(const std::string& text) {
  return testing::Matcher<const std::string&>(text);
}

// Outcome of a child process: exit status (-1 when it did not exit normally) and what it
// wrote to standard output and standard error.
struct ChildResult {
  int status;
  std::string out;
  std::string err;
};

// Runs fn in a forked child whose standard input holds exactly `input` (then end of
// input) and whose standard output and error are captured. The child exits with 0 when
// fn returns.
ChildResult RunChild(const std::string& input, void (*fn)());
// The same with any child body: the child runs body with its standard streams redirected
// and exits with 0 when body returns.
ChildResult RunCapturedChild(const std::string& input, const std::function<void()>& body);

// The standard streams of a child as temporary files, standard input holding exactly
// `input`.
struct ChildStreams {
  FILE* in;
  FILE* out;
  FILE* err;
  explicit ChildStreams(const std::string& input);
  ~ChildStreams();
  ChildStreams(const ChildStreams&) = delete;
  ChildStreams& operator=(const ChildStreams&) = delete;
  // The child's outcome from its wait status.
  ChildResult Result(int wstatus) const;
};

// In a forked child that stops on purpose holding what it read: no leak check at its exit
// (a death-test child has none in any case).
void NoLeakCheckAtExit();
