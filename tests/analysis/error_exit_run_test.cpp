// Runs stopped by an error after their set-up: a load beyond the range of the numbers is
// refused before any solve, naming its combination, and the run leaves no block that the
// leak check finds unheld (the history tables and the profile store among them).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "crack_bars.h"
#include "linear_model.h"
#include "model/material.h"
#include "support/datafile_writer.h"
#include "support/nonlinear_run.h"

namespace tw = testmodel;

class ErrorExitRun : public nonlinrun::RunFixture {
 protected:
  // The run of the model, its leak check on (the test environment's ASAN_OPTIONS).
  ChildResult Run(const tw::Model& m) { return Start(m, "job1"); }
};

// The solid crack bar cracked in combination 1, then a factor of +-1e300 (and 1e151, just
// past the limit): the words name combination 2 and the limit, where the solver blamed the
// matrix of the overflowing iterate. 1e100 passes the check and the crack return stops the
// run in its words. Every stop, with the history tables, the matrices and the profile
// held, leaves nothing the leak check finds unheld. Gaussian elimination (the profile
// store) and the conjugate gradient.
TEST_F(ErrorExitRun, AnOverflowingLoadIsRefusedNamingItsCombination) {
  UseSanitizedProgram();
  for (int solver : {1, 2})
    for (double factor : {1e300, -1e300, 1e151, 1e100}) {
      SCOPED_TRACE(std::to_string(solver) + " " + std::to_string(factor));
      crackbars::Bar bar(MAT_NLMM111, 1, 3.0, 1, {0.02, factor});
      tw::Model& m = bar.lj.job.model;
      m.main.storageTechnique = m.main.linEqAlgorithm = solver;
      if (solver == 2) m.main.precondResidualDecay = 1e-12;
      const ChildResult r = Run(m);
      EXPECT_EQ(r.err.find("LeakSanitizer"), std::string::npos) << r.err;
      EXPECT_EQ(r.err.find("INTERNAL ERROR"), std::string::npos) << r.err;
      EXPECT_EQ(r.status, 1);
      if (factor == 1e100) {  // within the range: the crack return refuses the step itself
        EXPECT_EQ(r.err.find("The loads of combination"), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("the load step is far too large"), std::string::npos) << r.err;
        continue;
      }
      char reach[32];
      std::snprintf(reach, sizeof reach, "%g", std::fabs(factor));
      EXPECT_NE(r.err.find(std::string("\nERROR:\nThe loads of combination 2 (its load cases times their factors, with "
                                       "the prescribed\ndisplacements) reach ") +
                           reach + ": beyond 1e150, or not a number, the iterations overflow.\n"),
                std::string::npos)
          << r.err;
    }
}
