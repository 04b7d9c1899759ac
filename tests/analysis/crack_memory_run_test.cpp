// A cracked bar crushed and pulled back. Crushed within reason (strains of -0.2 and -0.4)
// it keeps its crack: every point comes back to the states of the bar unloaded to zero
// instead, on the laws whose compression is elastic. Crushed by an absurd step (a
// combination factor of -1e4 or -1e6: strains of -100 and beyond) the step is refused in
// words, on the laws whose compression is elastic past a strain of -1 and on the cyclic
// plane concrete past its strain limit: never a state computed from it. One element of
// crack_bars.h (ft 2.97, both ends prescribed), and two (ft 2.97 and 3) with a free
// middle node, where an equilibrium that passes on the crushed step's forces would leave
// the pulled-back bar out of balance.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "crack_bars.h"
#include "model/material.h"
#include "support/nonlinear_run.h"

using namespace crackbars;
using linmodel::Job;

namespace {

struct Law {
  int code;
  bool solid;
  bool cyclic;  // the cyclic plane concrete: refused past its strain limit, 0.232
};
constexpr Law kLaws[] = {{MAT_NLMM101, false, false}, {MAT_NLMM104, false, false}, {MAT_NLMM102, true, false},
                         {MAT_NLMM111, true, false},  {MAT_NLMM211, false, true}};

class CrackMemoryRun : public nonlinrun::RunFixture {
 protected:
  // The end force over the section in every combination of the element of `law` pulled
  // by u; `run` takes the run's outcome.
  std::vector<double> Stresses(const Law& law, int nx, const std::vector<double>& u, const std::string& name,
                               ChildResult* run) const {
    Job j;
    std::vector<int> end;
    int dof = 1;
    if (law.solid) {
      const Bar bar(law.code, nx, 2.97, 1, u);
      j = bar.lj.job;
      end = bar.end;
    } else {
      PlaneBar bar(law.code == MAT_NLMM211 ? MAT_NLMM101 : law.code, 1, nx, 2.97, 1, u);
      if (law.code == MAT_NLMM211) {
        Use211(bar.job, "<NLMM101>", 1, false, 0);
        if (nx == 1) bar.job.model.blocks["<ELEMENT_PROPERTIES>"].pop_back();
      }
      j = bar.job;
      end = bar.end;
      dof = 2;
    }
    const resultfile::DisplReactFile dr = Run(j, nonlinrun::kSolvers[0], name, run);
    std::vector<double> s = EndForces(dr, j, end, dof);
    for (double& x : s) x /= kArea;
    return s;
  }
};

}  // namespace

TEST_F(CrackMemoryRun, CrushedBarPulledBackKeepsItsCrackOrIsRefusedInWords) {
  for (const Law& law : kLaws)
    for (int nx : {1, 2}) {
      SCOPED_TRACE(law.code);
      SCOPED_TRACE(nx);
      ChildResult sound;
      const std::vector<double> unloaded = Stresses(law, nx, {0.01, 0.02, 0.0, 0.02, 0.03}, "unloaded", &sound);
      ASSERT_EQ(sound.status, 0) << sound.err;
      ASSERT_EQ(unloaded.size(), 5u);
      // Cracked and softening at 0.02 mm.
      EXPECT_LT(unloaded[1], 0.7 * 2.97);
      if (!law.cyclic) {
        ChildResult r;
        const std::vector<double> s = Stresses(law, nx, {0.01, 0.02, -20.0, 0.02, 0.03}, "crushed", &r);
        ASSERT_EQ(r.status, 0) << r.err;
        ASSERT_EQ(s.size(), 5u);
        for (size_t k : {3u, 4u}) EXPECT_NEAR(s[k], unloaded[k], 1e-5 * unloaded[1]) << k;
      }
      for (double crush : {-1e4, -1e6}) {
        SCOPED_TRACE(crush);
        ChildResult r;
        const std::vector<double> s = Stresses(law, nx, {0.01, 0.02, crush, 0.02, 0.03}, "crushed", &r);
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find("ERROR:"), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find("INTERNAL ERROR"), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("Combination 3"), std::string::npos) << r.err;
        if (!law.cyclic) {
          EXPECT_NE(r.err.find("pressed\npast its own length"), std::string::npos) << r.err;
          EXPECT_NE(r.err.find("combination is absurd"), std::string::npos) << r.err;
          EXPECT_NE(r.err.find("Sampling point"), std::string::npos) << r.err;
        }
        EXPECT_EQ(s.size(), 2u);
      }
    }
}
