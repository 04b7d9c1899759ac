/*
 * Drives whole runs of the program for a test and reads back what they leave, all inside one
 * scratch directory made in SetUp and removed in TearDown. A model becomes a data file and a
 * control file, a child process runs on them, and the resultfile readers parse what lies on disk.
 * A job therefore has to be started before its results are read, and runs that are to be compared
 * need different names.
 */
#include "support/nonlinear_run.h"

#include <unistd.h>

#include <cstdlib>

#include "analysis/entry.h"

#include "support/run_program.h"
#include "support/testfiles.h"

namespace nonlinrun {

void RunFixture::SetUp() { dir_ = MakeScratchDirectory(); }

void RunFixture::TearDown() { RemoveDirectory(dir_); }

void RunFixture::WriteJob(const testmodel::Model& model, const std::string& name, const std::string& ctrl) const {
  testmodel::WriteDataFile(dir_ + "/" + name, model);
  // The closing tag follows ctrl directly, so ctrl has to bring the line end of each of its lines;
  // an empty ctrl gives an empty block.
  WriteTextFile(dir_ + "/" + name + "_ctrl.dat", "<OUTPUT_CONTROL>\n" + ctrl + "</OUTPUT_CONTROL>\n");
}

ChildResult RunFixture::Start(const testmodel::Model& model, const std::string& name, const std::string& ctrl) const {
  WriteJob(model, name, ctrl);
  return RunProgram(exe_, {name}, dir_);
}

ChildResult RunFixture::StartWithProbe(const testmodel::Model& model, const std::string& name,
                                       FaultProbe probe) const {
  WriteJob(model, name, "");
  const std::string dir = dir_;
  // The directory change and the probe happen after the fork, so neither reaches the test process
  // or its later runs.
  return RunCapturedChild("", [&dir, &name, probe] {
    if (chdir(dir.c_str()) != 0) _exit(127);
    SetFaultProbe(probe);
    std::string arg0 = "volde", arg1 = name;
    char* argv[] = {arg0.data(), arg1.data(), nullptr};
    // Exits here with the program's own status, because RunCapturedChild would report 0 if the
    // body returned.
    std::exit(RunVolde(2, argv));
  });
}

std::string RunFixture::Path(const std::string& suffix, const std::string& name) const {
  return dir_ + "/" + name + suffix;
}

resultfile::DisplReactFile RunFixture::Results(const std::string& name, int nF, int nP) const {
  return resultfile::ReadDisplReact(Path("_dr.bin", name), nF, nP);
}

resultfile::DisplReactFile RunFixture::RunSound(const testmodel::Model& model, int nF, int nP,
                                                const std::string& name) const {
  const ChildResult r = Start(model, name);
  // Non-fatal checks, as a function that returns a value needs: after a bad exit status the file
  // is still read, and its error is reported too.
  EXPECT_EQ(r.status, 0) << r.err;
  resultfile::DisplReactFile dr = Results(name, nF, nP);
  EXPECT_EQ(dr.error, "");
  EXPECT_EQ(dr.records.size(), model.combinations.size());
  return dr;
}

std::vector<uint8_t> RunFixture::Bytes(const std::string& name, const char* suffix) const {
  return resultfile::ReadFileBytes(Path(suffix, name));
}

void RunFixture::ExpectSameFiles(const std::string& a, const std::string& b,
                                 std::initializer_list<const char*> suffixes) const {
  // Each file ends, where it is stamped, with the stamp of its own data file; the rest is
  // the same in both.
  for (const char* suffix : suffixes) {
    resultfile::Stamp sa, sb;
    // WithoutStamp also fills sa and sb, which the loop below compares with the data files.
    EXPECT_EQ(resultfile::WithoutStamp(Bytes(a, suffix), &sa), resultfile::WithoutStamp(Bytes(b, suffix), &sb))
        << suffix;
    for (const auto& [name, stamp] : {std::pair{a, sa}, std::pair{b, sb}}) {
      if (stamp.present) {
        EXPECT_EQ(stamp, resultfile::StampOfDataFile(Path("_gl.bin", name))) << name << suffix;
      }
    }
  }
}

Outcome RunFixture::RunOutcome(const testmodel::Model& model, int nF, int nP, const std::string& name,
                               const std::string& ctrl) const {
  Outcome o;
  o.run = Start(model, name, ctrl);
  o.dr = Results(name, nF, nP);
  o.ep = resultfile::ReadNonlinearExecParams(Path("_ep.bin", name), nF, nP);
  o.iff = resultfile::ReadInternalForces(Path("_if.bin", name), nF, nP);
  return o;
}

}  // namespace nonlinrun
