// Runs of one job that meet: a second run of a job at work in the same directory, a run
// interrupted between its combinations and restarted, files an earlier run left behind.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "element_models.h"
#include "linear_model.h"
#include "model/material.h"
#include "support/datafile_writer.h"
#include "support/nonlinear_run.h"
#include "support/result_readers.h"
#include "support/run_program.h"
#include "support/testfiles.h"

namespace tw = testmodel;
using linmodel::Job;

namespace {

// A 1 x 1 x 1 hexahedron of Ottosen concrete (E 30000, fc 30) on rollers, shortened along
// x1 step by step to a strain of 0.0032, through its peak into softening: 32 converged
// combinations, each with its record of history data. Without `concrete` the cube keeps
// the linear material of HexaBar.
constexpr int kCombinations = 32;

Job ConcreteCube(bool concrete = true) {
  const int nx = 1;
  linmodel::LatticeJob lj = linmodel::HexaBar(8, nx, nx, 0.0, 0.0, 30000.0, 0.2, 0.0, false, [nx](int I, int J, int K) {
    return std::string(I == 0 || I == 2 * nx ? "1" : "0") + (J == 0 ? "1" : "0") + (K == 0 ? "1" : "0") + "000";
  });
  Job j = lj.job;
  std::vector<tw::Rec> shortening;
  for (int J : {0, 2})
    for (int K : {0, 2}) shortening.push_back(tw::PrescribedDisplacement(lj.At(2 * nx, J, K), 1, -1.0 * nx));
  j.model.loadCases = {linmodel::ElementLoads({}, {}, {}, {}, {0, 0, 0}, shortening)};
  if (!concrete) return j;
  tw::AddRecord(j.model, "<NLMM122>", tw::Rec().S("concrete").Ds({0.0, 0.0, 0.2, 30000.0, 30.0, 3.0, 0.0022, 0.3}));
  j.model.blocks["<ELEMENT_PROPERTIES>"] = {tw::ElementProperty(1, nx, 24, MAT_NLMM122, 1, 0, 0)};
  nonlinrun::Iterate(j.model.main, 1e-6, 100);
  std::vector<double> f;
  for (int k = 1; k <= kCombinations; k++) f.push_back(1e-4 * k);
  nonlinrun::Factors(j.model, f);
  return j;
}

std::string TextOf(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Waits until the text file holds a line for which `ready` says yes; false after a
// minute without one.
template <class Ready>
bool WaitFor(const std::string& path, Ready ready) {
  for (int k = 0; k < 60000; k++) {
    if (ready(TextOf(path))) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

// The combination number of a "LAST_CONVERGED_COMBINATION = n ;" file (0 before).
int LastConverged(const std::string& text) {
  int n = 0;
  return std::sscanf(text.c_str(), "LAST_CONVERGED_COMBINATION = %d", &n) == 1 ? n : 0;
}

// Runs at work side by side, stopped and resumed: under the sanitizers.
class JobRuns : public nonlinrun::RunFixture {
 protected:
  JobRuns() { UseSanitizedProgram(); }
  void Write(const Job& j, const std::string& name) const {
    tw::WriteDataFile(Path("", name), j.model);
    WriteTextFile(Path("_ctrl.dat", name), "<OUTPUT_CONTROL>\n</OUTPUT_CONTROL>\n");
  }
  int StartJob(const std::string& name) const { return StartProgram(Program(), {name}, dir_, Path(".log", name)); }
};

const char* const kResultSuffixes[] = {"_dr.bin", "_if.bin", "_NLMM122_HD.bin", "_lcc.aux"};

}  // namespace

// A second run of a job at work stops at once with a message naming the job and the run
// that holds it; the first run's files come out equal to those of a run alone.
TEST_F(JobRuns, SecondRunOfAJobAtWorkStopsAndLeavesTheFirstIntact) {
  const Job j = ConcreteCube();
  Write(j, "job1");
  const int first = StartJob("job1");
  // Held still once it has its lock and a converged combination, so that the second run
  // meets it at work whatever the speed of the machine.
  ASSERT_TRUE(WaitFor(Path("_lcc.aux"), [](const std::string& t) { return LastConverged(t) >= 1; }));
  ASSERT_EQ(kill(first, SIGSTOP), 0);
  const ChildResult second = RunProgram(Program(), {"job1"}, dir_);
  ASSERT_EQ(kill(first, SIGCONT), 0);
  EXPECT_EQ(second.status, 1);
  EXPECT_EQ(second.err, "\nERROR:\nAnother run of job job1 is at work in this directory (process " +
                            std::to_string(first) +
                            "):\nit holds job1.lock. Wait until it ends, or stop it, and run the job again.\n\n");
  EXPECT_EQ(second.out.find("Reading file"), std::string::npos) << second.out;
  ASSERT_EQ(WaitProgram(first), 0) << TextOf(Path(".log"));

  // A name past the short-string length: its lock goes with its run too.
  const std::string alone = "run_alone_under_a_long_name";
  Write(j, alone);
  ASSERT_EQ(WaitProgram(StartJob(alone)), 0) << TextOf(Path(".log", alone));
  for (const char* suffix : kResultSuffixes) EXPECT_EQ(Bytes("job1", suffix), Bytes(alone, suffix)) << suffix;
  EXPECT_EQ(Results("job1", j.layout.nF, j.layout.nP).records.size(), static_cast<size_t>(kCombinations));
  // The lock goes with the run.
  EXPECT_FALSE(std::ifstream(Path(".lock")).good());
  EXPECT_FALSE(std::ifstream(Path(".lock", alone)).good());
}

// SIGINT in the middle of a run with its output redirected: the run ends after the
// combination in progress; its log holds every combination up to it and names it as
// the last converged one, which is the number of records on disk; the restart from it
// gives the uninterrupted run byte for byte.
TEST_F(JobRuns, InterruptedRunNamesItsLastCombinationAndRestartsFromIt) {
  Job j = ConcreteCube();
  Write(j, "job1");
  const int pid = StartJob("job1");
  ASSERT_TRUE(WaitFor(Path("_lcc.aux"), [](const std::string& t) { return LastConverged(t) >= 2; }));
  ASSERT_EQ(kill(pid, SIGINT), 0);
  EXPECT_EQ(WaitProgram(pid), 128 + SIGINT);

  const std::string log = TextOf(Path(".log"));
  const std::string named = "The last converged combination written is ";
  const size_t at = log.find(named);
  ASSERT_NE(at, std::string::npos) << log;
  const int last = std::atoi(log.c_str() + at + named.size());
  ASSERT_GE(last, 2);
  ASSERT_LT(last, kCombinations);
  EXPECT_NE(log.find("INTERRUPTED (SIGINT):\nThe last converged combination written is " + std::to_string(last) +
                     ": the result and history files of job job1\nhold combinations 1 to " + std::to_string(last) +
                     ".\nTo go on from it, set NUMBER_OF_COMBINATIONS_BEFORE_RESTART = " + std::to_string(last) +
                     " in <MAIN_PARAMETERS>\nof job1_gl.bin and run the job again.\n"),
            std::string::npos)
      << log;
  // The console output reached the log up to the last converged combination.
  EXPECT_NE(log.find("## Combination number = " + std::to_string(last) + "\n"), std::string::npos) << log;
  EXPECT_EQ(log.find("## Combination number = " + std::to_string(last + 1) + "\n"), std::string::npos) << log;
  EXPECT_EQ(Results("job1", j.layout.nF, j.layout.nP).records.size(), static_cast<size_t>(last));
  EXPECT_EQ(LastConverged(TextOf(Path("_lcc.aux"))), last);

  j.model.main.nCombBeforeRestart = last;
  Write(j, "job1");
  ASSERT_EQ(WaitProgram(StartJob("job1")), 0) << TextOf(Path(".log"));
  j.model.main.nCombBeforeRestart = 0;
  Write(j, "fresh");
  ASSERT_EQ(WaitProgram(StartJob("fresh")), 0) << TextOf(Path(".log", "fresh"));
  ExpectSameFiles("job1", "fresh", {"_dr.bin", "_if.bin", "_NLMM122_HD.bin", "_lcc.aux"});
}

namespace {

// The ends of the blocks of a history file, in order: the int64 end of each block chains
// them from the end of the heading; a block left open (end 0) or cut ends the list.
std::vector<size_t> HistoryBlockEnds(const std::vector<uint8_t>& b) {
  std::vector<size_t> ends;
  resultfile::Cursor c{b, 0, ""};
  c.Str("heading");
  while (c.error.empty() && c.Left() >= 8) {
    const int64_t end = c.I64("block end");
    if (end <= static_cast<int64_t>(c.pos) || end > static_cast<int64_t>(b.size())) break;
    ends.push_back(static_cast<size_t>(end));
    c.pos = static_cast<size_t>(end);
  }
  return ends;
}

}  // namespace

// A restart that stops leaves nothing of the earlier run beyond its restart point. The
// concrete cube run through six combinations, restarted after 2 into a load beyond the
// range of the numbers in combination 3: its displacement, internal-force and history
// files hold combinations 1 and 2 of the uninterrupted run and nothing after them (no
// closing tag, no stamp), _ep.bin two converged entries, and _lcc.aux names 2. Restarted
// after 2 again with a sound combination 3 and the stop in 4: 1 to 3. Restarted after 3
// to the end: the uninterrupted run.
TEST_F(JobRuns, RestartThatStopsLeavesNothingBeyondItsRestartPoint) {
  Job j = ConcreteCube();
  const std::vector<double> factors = {1e-4, 2e-4, 3e-4, 4e-4, 5e-4, 6e-4};
  nonlinrun::Factors(j.model, factors);
  Run(j, "fresh");
  Run(j, "job1");
  const resultfile::DisplReactFile fresh = Results("fresh", j.layout.nF, j.layout.nP);
  const std::vector<size_t> freshBlocks = HistoryBlockEnds(Bytes("fresh", "_NLMM122_HD.bin"));
  ASSERT_EQ(freshBlocks.size(), factors.size());
  for (int stopAt : {3, 4}) {
    SCOPED_TRACE("stopped in combination " + std::to_string(stopAt));
    std::vector<double> f = factors;
    f[static_cast<size_t>(stopAt) - 1] = 1e300;
    nonlinrun::Factors(j.model, f);
    j.model.main.nCombBeforeRestart = 2;
    const ChildResult r = Start(j.model, "job1");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("The loads of combination " + std::to_string(stopAt)), std::string::npos) << r.err;
    const size_t kept = static_cast<size_t>(stopAt) - 1;
    const resultfile::DisplReactFile dr = Results("job1", j.layout.nF, j.layout.nP);
    EXPECT_EQ(dr.error, "");
    EXPECT_FALSE(dr.closed);
    ASSERT_EQ(dr.records.size(), kept);
    for (size_t k = 0; k < kept; k++) {
      EXPECT_EQ(dr.records[k].id, fresh.records[k].id);
      EXPECT_EQ(dr.records[k].free, fresh.records[k].free);
      EXPECT_EQ(dr.records[k].react, fresh.records[k].react);
    }
    const resultfile::InternalForcesFile iff =
        resultfile::ReadInternalForces(Path("_if.bin"), j.layout.nF, j.layout.nP);
    EXPECT_EQ(iff.error, "");
    EXPECT_FALSE(iff.closed);
    EXPECT_EQ(iff.records.size(), kept);
    const std::vector<uint8_t> hd = Bytes("job1", "_NLMM122_HD.bin"), whole = Bytes("fresh", "_NLMM122_HD.bin");
    ASSERT_EQ(hd.size(), freshBlocks[kept - 1]);
    EXPECT_TRUE(std::equal(hd.begin(), hd.end(), whole.begin()));
    const resultfile::NonlinearExecParams ep = resultfile::ReadNonlinearExecParams(Path("_ep.bin"), j.layout.nF, j.layout.nP);
    EXPECT_EQ(ep.error, "");
    EXPECT_FALSE(ep.closed);
    size_t converged = 0;
    for (const resultfile::CombinationEntry& e : ep.entries) converged += e.converged ? 1 : 0;
    EXPECT_EQ(converged, kept);
    EXPECT_EQ(LastConverged(TextOf(Path("_lcc.aux"))), static_cast<int>(kept));
  }
  nonlinrun::Factors(j.model, factors);
  j.model.main.nCombBeforeRestart = 3;
  Run(j, "job1");
  ExpectSameFiles("job1", "fresh", {"_dr.bin", "_if.bin", "_NLMM122_HD.bin", "_lcc.aux"});
}

// A full disk: the concrete cube run under a limit of the file size at 0.3 and 0.6 of its
// largest result file (SIGXFSZ ignored, so that the write fails with EFBIG) stops naming
// the file and "File too large", its record file perhaps one record ahead of the others
// or cut in the middle of one; the restart from the combination _lcc.aux names cuts every
// file back to it and ends as the uninterrupted run.
TEST_F(JobRuns, FullDiskStopNamesTheFileAndItsRestartEqualsTheUninterruptedRun) {
  Job j = ConcreteCube();
  Run(j, "fresh");
  int64_t largest = 0;
  for (const char* suffix : kResultSuffixes)
    largest = std::max(largest, static_cast<int64_t>(Bytes("fresh", suffix).size()));
  for (double share : {0.3, 0.6}) {
    SCOPED_TRACE(share);
    j.model.main.nCombBeforeRestart = 0;
    Write(j, "job1");
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit limit = saved;
    limit.rlim_cur = static_cast<rlim_t>(share * static_cast<double>(largest));
    void (*handler)(int) = signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    const ChildResult r = RunProgram(VOLDE_EXE, {"job1"}, dir_);
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, handler);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("\nERROR:\nUnable to write to the following output file:\njob1_"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("\n(File too large)\n"), std::string::npos) << r.err;
    const int last = LastConverged(TextOf(Path("_lcc.aux")));
    ASSERT_GE(last, 1);
    ASSERT_LT(last, kCombinations);
    j.model.main.nCombBeforeRestart = last;
    Run(j, "job1");
    ExpectSameFiles("job1", "fresh", {"_dr.bin", "_if.bin", "_NLMM122_HD.bin", "_lcc.aux"});
  }
}

// A run that does not go on from an earlier one removes the earlier run's result files
// as it starts: one that stops on its data leaves nothing that reads as its own. A restart keeps them (they are its state).
TEST_F(JobRuns, EarlierResultFilesGoWhenARunStarts) {
  const std::vector<std::string> earlier = {"_NLMM121_HD.bin", "_NLSMM101_HD.bin", "_GSM.bin", "_al.bin",
                                            "_KFF_ev.bin"};
  auto EarlierRun = [&] {
    Job j = ConcreteCube();
    nonlinrun::Factors(j.model, {1e-4, 2e-4});
    const ChildResult r = Start(j.model, "job1");
    ASSERT_EQ(r.status, 0) << r.err;
    for (const std::string& s : earlier) WriteTextFile(Path(s), "an earlier run");
    WriteTextFile(Path("_vm.bin"), "modes of an earlier modal analysis");
  };
  // The modes stay: no static run writes them, and a later modal run may start from them.
  const std::vector<std::string> inputs = {"job1_ctrl.dat", "job1_gl.bin", "job1_vm.bin"};
  {
    SCOPED_TRACE("stopped by its data");
    EarlierRun();
    Job broken = ConcreteCube();
    broken.model.blocks["<ELEMENT_PROPERTIES>"] = {tw::ElementProperty(1, 1, 24, MAT_NLMM122, 7, 0, 0)};
    const ChildResult r = Start(broken.model, "job1");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(ListDirectory(dir_), inputs);
  }
  {
    SCOPED_TRACE("a linear run after a nonlinear one");
    EarlierRun();
    const ChildResult r = Start(ConcreteCube(false).model, "job1");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_FALSE(std::filesystem::exists(Path("_NLMM122_HD.bin")));
    EXPECT_FALSE(std::filesystem::exists(Path("_lcc.aux")));
    EXPECT_FALSE(std::filesystem::exists(Path("_if.bin")));
  }
}
