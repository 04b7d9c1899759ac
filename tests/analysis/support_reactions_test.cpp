// Reactions of nonlinear runs: a steel cable held at both ends and cooled past yield, or
// pulled by its end, and a cube of large displacements cooled past yield carry their
// yield force, whatever the elastic force of their temperature load; loads and reactions
// balance in every direction; the internal forces of <job>_if.bin at the supports are the
// reactions plus the loads applied there; a restart repeats the run.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "element_models.h"
#include "linear_model.h"
#include "model/material.h"
#include "model/mesh.h"
#include "support/datafile_writer.h"
#include "support/nonlinear_run.h"

namespace tw = testmodel;
using linmodel::Job;

namespace {

class SupportReactions : public nonlinrun::RunFixture {};

constexpr double kA = 1e-4, kE = 2e11, kAlpha = 1.2e-5, kFy = 2.5e8, kL = 2.0;

Job SteelCable(int n) {
  Job j = linmodel::SteelCable3D(n);
  nonlinrun::Iterate(j.model.main, 1e-10, 30);
  return j;
}

// Load case 1: every element cooled by 1 degree (the factors give the temperatures).
void Cooled(Job& j, int n) {
  std::vector<tw::Rec> temps;
  for (int e = 1; e <= n; e++) temps.push_back(tw::TemperatureVariation(e, {-1.0, -1.0}));
  j.model.loadCases = {linmodel::ElementLoads({}, {}, {}, temps)};
}

const std::vector<double> kCooling = {25.0, 50.0, 100.0, 150.0, 200.0};
// The cable's force: E A alpha dT while elastic, A f_y on the plateau.
const std::vector<double> kForces = {6000.0, 12000.0, 24000.0, 25000.0, 25000.0};

}  // namespace

// The cooled cable, both solvers: the far support holds the cable's force (+x1), the near
// one the same the other way, loads and reactions balance, and the internal forces of
// <job>_if.bin at the supports are the reactions plus the temperature loads there (0
// while elastic: the load is the elastic force of the free thermal strain).
TEST_F(SupportReactions, CooledCableHeldAtBothEndsCarriesItsYieldForce) {
  for (const nonlinrun::Solver& solver : nonlinrun::kSolvers) {
    SCOPED_TRACE(solver.algorithm == 1 ? "elimination" : "conjugate gradient");
    Job j = SteelCable(1);
    Cooled(j, 1);
    nonlinrun::Factors(j.model, kCooling);
    nonlinrun::UseSolver(j.model.main, solver);
    const nonlinrun::Outcome o = RunOutcome(j.model, j.layout.nF, j.layout.nP, "cable");
    ASSERT_EQ(o.run.status, 0) << o.run.err;
    ASSERT_EQ(o.dr.records.size(), kCooling.size());
    ASSERT_EQ(o.iff.records.size(), kCooling.size());
    ASSERT_EQ(o.ep.entries.size(), kCooling.size());
    for (size_t k = 0; k < kCooling.size(); k++) {
      SCOPED_TRACE("cooled by " + std::to_string(kCooling[k]));
      const resultfile::DisplReactRecord& r = o.dr.records[k];
      const resultfile::EquilibriumPath& path = o.ep.entries[k].path;
      EXPECT_NEAR(nonlinrun::Reaction(r, j, {2}, 1), kForces[k], 1e-6 * kForces[k]);
      EXPECT_NEAR(nonlinrun::Reaction(r, j, {1}, 1), -kForces[k], 1e-6 * kForces[k]);
      for (int d = 1; d <= 3; d++) EXPECT_NEAR(nonlinrun::LoadsAndReactions(r, path, j, d), 0.0, 1e-9 * kForces[k]);
      const resultfile::InternalForcesRecord& f = o.iff.records[k];
      for (size_t q = 0; q < r.react.size(); q++)
        EXPECT_NEAR(f.presc[q], r.react[q] + path.extP[q], 1e-9 * kForces[k]) << q;
      const double thermal = kE * kA * kAlpha * kCooling[k];
      const size_t far = static_cast<size_t>(j.layout.Presc(2, 1));
      EXPECT_NEAR(path.extP[far], -thermal, 1e-9 * thermal);
      EXPECT_NEAR(f.presc[far], kForces[k] - thermal, 1e-6 * thermal);
    }
  }
}

// Large displacements: a unit cube of von Mises steel (E 200000, nu 0, sigma_y 250,
// alpha 1e-5) held along x1 between its end faces, free to shrink sideways, cooled by 50,
// 100, 200 and 300: the end face holds E alpha dT, then sigma_y on the section the cooling
// and the plastic flow leave (within 1 %, where the elastic force would be 60 % above it);
// loads and reactions balance to the rounding, both descriptions and both solvers.
TEST_F(SupportReactions, CooledVonMisesCubeOfLargeDisplacementsHoldsItsYieldForce) {
  const std::vector<double> cooling = {50.0, 100.0, 200.0, 300.0};
  for (int kinematic : {1, 2})
    for (const nonlinrun::Solver& solver : nonlinrun::kSolvers) {
      SCOPED_TRACE(testing::Message() << "kinematic " << kinematic << " solver " << solver.algorithm);
      linmodel::LatticeJob lj = linmodel::HexaBar(8, 1, 1.0, 0.0, 0.0, 200000.0, 0.0, 0.0, false, [](int I, int J, int K) {
        return std::string(I == 0 || I == 2 ? "1" : "0") + (J == 0 ? "1" : "0") + (K == 0 ? "1" : "0") + "000";
      });
      Job& j = lj.job;
      tw::AddRecord(j.model, "<NLMM124>",
                    tw::Rec().S("steel").Ds({0.0, 1e-5, 0.0, 200000.0}).I(2).I(1).Ds({125.0, 1.0}).I(1).Ds({0.0, 0.0, 1.0}));
      j.model.blocks["<ELEMENT_PROPERTIES>"] = {tw::ElementProperty(1, 1, 24, MAT_NLMM124, 1, 0, 0)};
      j.model.loadCases = {linmodel::ElementLoads({}, {}, {}, {tw::TemperatureVariation(1, {-1.0})})};
      nonlinrun::Factors(j.model, cooling);
      nonlinrun::Iterate(j.model.main, 1e-10, 30);
      j.model.main.geomNonlinear = 1;
      j.model.main.kinematicDescription = kinematic;
      nonlinrun::UseSolver(j.model.main, solver);
      const nonlinrun::Outcome o = RunOutcome(j.model, j.layout.nF, j.layout.nP, "cube");
      ASSERT_EQ(o.run.status, 0) << o.run.err;
      ASSERT_EQ(o.dr.records.size(), cooling.size());
      std::vector<int> end;
      for (int J : {0, 2})
        for (int K : {0, 2}) end.push_back(lj.At(2, J, K));
      for (size_t k = 0; k < cooling.size(); k++) {
        SCOPED_TRACE("cooled by " + std::to_string(cooling[k]));
        const double elastic = 200000.0 * 1e-5 * cooling[k];
        const double force = std::fmin(elastic, 250.0);
        EXPECT_NEAR(nonlinrun::Reaction(o.dr.records[k], j, end, 1), force, 1e-2 * force);
        for (int d = 1; d <= 3; d++)
          EXPECT_NEAR(nonlinrun::LoadsAndReactions(o.dr.records[k], o.ep.entries[k].path, j, d), 0.0, 1e-9 * elastic);
      }
    }
}

// The same cable pulled at its far end by a prescribed displacement: the reaction follows
// the law's stress, loads and reactions balance, and the internal forces at the supports
// are the reactions (no load stands there).
TEST_F(SupportReactions, CablePulledByItsEndCarriesTheLawsForce) {
  const std::vector<double> pulls = {1e-3, 2e-3, 3e-3, 6e-3};
  for (const nonlinrun::Solver& solver : nonlinrun::kSolvers) {
    SCOPED_TRACE(solver.algorithm == 1 ? "elimination" : "conjugate gradient");
    Job j = SteelCable(1);
    j.model.loadCases = {linmodel::ElementLoads({}, {}, {}, {}, {0, 0, 0}, {tw::PrescribedDisplacement(2, 1, 1.0)})};
    nonlinrun::Factors(j.model, pulls);
    nonlinrun::UseSolver(j.model.main, solver);
    const nonlinrun::Outcome o = RunOutcome(j.model, j.layout.nF, j.layout.nP, "pulled");
    ASSERT_EQ(o.run.status, 0) << o.run.err;
    ASSERT_EQ(o.dr.records.size(), pulls.size());
    for (size_t k = 0; k < pulls.size(); k++) {
      const double strain = pulls[k] / kL;
      const double force = kA * std::fmin(kE * strain, kFy);
      const resultfile::DisplReactRecord& r = o.dr.records[k];
      EXPECT_NEAR(nonlinrun::Reaction(r, j, {2}, 1), force, 1e-6 * force) << pulls[k];
      for (int d = 1; d <= 3; d++)
        EXPECT_NEAR(nonlinrun::LoadsAndReactions(r, o.ep.entries[k].path, j, d), 0.0, 1e-9 * force);
      for (size_t q = 0; q < r.react.size(); q++) EXPECT_NEAR(o.iff.records[k].presc[q], r.react[q], 1e-9 * force);
    }
  }
}

// A run restarted after the cable has yielded writes what the uninterrupted run writes.
TEST_F(SupportReactions, RestartOfTheCooledCableRepeatsTheRun) {
  UseSanitizedProgram();
  for (const nonlinrun::Solver& solver : nonlinrun::kSolvers) {
    Job j = SteelCable(1);
    Cooled(j, 1);
    nonlinrun::Factors(j.model, kCooling);
    j.model.main.addUnbalancedForces = 1;
    ExpectRestartGivesTheUninterruptedRun(j, solver, 4, {"_dr.bin", "_if.bin"});
  }
}
