// docs_reader_checks.py writes models with docs/volde_writer.py alone, runs them so that
// results of a stopped run, of a restart that stops and of an earlier data file are left
// beside a data file, and checks what docs/volde_results.py says of them.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/run_program.h"

// A steel cable finished (every file stamped with the CRC-32 and size of its data file, as
// the docs say, and printed without a word), restarted after combination 2 into a load
// beyond the range of the numbers (each file holds combinations 1 and 2 and is named as
// without its closing tag), then into one more converged combination before the stop (1
// to 3), then to its end (the lines of the uninterrupted run); its data file changed after
// the run (each file named as of another data file); the modes of a modal analysis left
// beside a data file refused at read (printed, named as of another data file) and a modal
// job cut at its end (no file written); a cut, a missing and a bare data file and a result
// file that is not one (one sentence each, status 1, no traceback); --help, -h, another
// option and a second job name (the usage).
TEST(Examples, DocsReaderWarnsOfResultsThatAreNotOfTheDataFile) {
  const std::string python = FindPython3();
  if (python.empty()) GTEST_SKIP() << "python3 is not installed";
  const std::string dir = MakeScratchDirectory();
  const std::string script =
      std::filesystem::absolute(std::filesystem::path(__FILE__).parent_path() / "docs_reader_checks.py").string();
  const std::string docs = std::filesystem::path(DocsPath("volde_writer.py")).parent_path().string();
  const ChildResult py = RunProgram(python, {script, docs, SanitizedProgram(), dir}, dir);
  EXPECT_EQ(py.status, 0) << py.out << py.err;
  for (const char* name : {"restart_that_stops ok", "changed_data_file ok", "modes_of_an_earlier_model ok",
                           "unreadable_files ok"})
    EXPECT_NE(py.out.find(std::string(name) + "\n"), std::string::npos) << name << "\n" << py.out;
  RemoveDirectory(dir);
}
