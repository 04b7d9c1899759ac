// A combination divided after a failed iterate ends where the undivided one ends: each
// kind of failure (the conjugate gradient, the profile elimination, a return mapping, an
// inverted element, the iteration limit), made to happen at each iteration of a
// combination through the fault probe of the library, gives the run without the failure,
// record for record, its parts taking every point from the combination's start (the runs
// converge to 1e-8: the parts reach the combination's state by other iterates than the
// undivided attempt, and the two agree to what that accuracy leaves). In a model of crack
// laws the parts are combinations of their own, and the run is that of its parts given as
// combinations. A failure of the tangent of iteration 1 (the converged start's, which no
// smaller step changes) stops the run at once.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "analysis/entry.h"
#include "analysis/nonlinear_run.h"
#include "crack_bars.h"
#include "element_models.h"
#include "linear_model.h"
#include "model/material.h"
#include "model/mesh.h"
#include "numcore/fault_probe.h"
#include "support/datafile_writer.h"
#include "support/nonlinear_run.h"
#include "support/result_readers.h"
#include "support/testfiles.h"

namespace tw = testmodel;
using linmodel::Job;

namespace {

// The failure the probe makes: at `site`, once, in the first attempt at combination c,
// iteration it; for the convergence test, in every iteration of that attempt (the
// iteration limit), or of every attempt at c (everyAttempt: the combination divided down
// to its smallest part). element: the element whose points fail (return mapping, inversion).
struct Target {
  FaultSite site;
  int c, it, element;
  bool everyAttempt = false;
};
Target target;
int atCombination, atIteration, attempts;
bool fired;
// The point whose stress the residual has just updated: an inversion is made there, in the
// residual (the tangent takes the same deformation gradients before it).
int returnElement, returnPoint;

// The jumps of a limit point (to the state kept, or by a push) are refused: the stride on
// past the combination is what is left; its attempts are let converge (stride: it began).
bool refuseJumps, stride;
// The stride is refused as well: the relaxation is what is left (stride: it began).
bool refuseStride;
// The stride's steps back toward the combination's end are refused: it overshoots.
bool refuseStrideBack;
// Every step of the relaxation fails in the plain iterations, its points flipping: it is
// taken again with them held.
bool refusePlainRelaxation;
// The steps of the relaxation left to converge (-1: all may); the later ones are refused.
int relaxStepsLeft;

bool Probe(FaultSite site, int a, int b) {
  if (site == FaultSite::kSnapThrough) {
    stride = refuseJumps;
    return refuseJumps;
  }
  if (site == FaultSite::kStrideThrough) return refuseStride;
  if (site == FaultSite::kStrideBack) return refuseStrideBack;
  if (site == FaultSite::kRelaxStep) {
    if (relaxStepsLeft == 0) return true;
    if (relaxStepsLeft > 0 && b == 0) relaxStepsLeft--;
    return refusePlainRelaxation && b == 0;
  }
  if (site == FaultSite::kConvergence && stride) return false;
  if (site == FaultSite::kIterate) {
    atCombination = a;
    atIteration = b;
    returnElement = returnPoint = 0;
    if (a == target.c && b == 1) attempts++;
    return false;
  }
  if (site == FaultSite::kMaterialReturn) {
    returnElement = a;
    returnPoint = b;
  }
  if (site == FaultSite::kInvertedElement && (a != returnElement || b != returnPoint)) return false;
  if (site != target.site || atCombination != target.c) return false;
  if ((site == FaultSite::kConvergence || site == FaultSite::kHeldBranch) && target.everyAttempt) return true;
  if (attempts != 1) return false;
  if (site == FaultSite::kConvergence) return true;
  if (fired || atIteration != target.it) return false;
  if ((site == FaultSite::kMaterialReturn || site == FaultSite::kInvertedElement) && a != target.element) return false;
  fired = true;
  return true;
}

// Every free displacement and every reaction of a record.
std::vector<double> Values(const resultfile::DisplReactRecord& r) {
  std::vector<double> v = r.free;
  v.insert(v.end(), r.react.begin(), r.react.end());
  return v;
}

// A model of the table: its job, the combination whose iterations fail, the factors of
// its load case and the element whose points fail.
struct Subject {
  const char* name;
  Job job;
  int c;
  std::vector<double> factors;
  int element;
  bool cracks = false;  // a crack law: the parts are combinations of their own
};

// Plane-stress cantilever 3 x 1 (t 0.1) of von Mises plasticity (_NLMM124 cone 2
// without friction, c 1, E 1000, nu 0.3), clamped along x2 = 0, its tip points moved
// across by the factor (pushed: a unit force across at each): a hinge forms at the root.
Subject PlasticCantilever(bool pushed = false) {
  Job j;
  j.model.main.title = "plastic cantilever";
  tw::AddRecord(j.model, "<NLMM124>",
                tw::Rec().S("steel").Ds({0.0, 0.0, 0.3, 1000.0}).I(2).I(1).Ds({1.0, 1.0}).I(1).Ds({0.0, 0.0, 1.0}));
  tw::AddRecord(j.model, "<LAMINATE_THICKNESSES>", tw::LaminateThickness("t", 0.1));
  std::vector<tw::Rec> tip;
  for (int i = 0; i <= 3; i++)
    for (int k = 0; k <= 1; k++) {
      const std::string fix = i == 0 ? "011000" : i == 3 && !pushed ? "001000" : "000000";
      const int p = linmodel::AddPoint2D(j, i, k, linmodel::kPlaneMask, fix);
      if (i == 3)
        tip.push_back(pushed ? tw::PointLoad(p, {0, 0, -1.0, 0, 0, 0}) : tw::PrescribedDisplacement(p, 3, -1.0));
    }
  for (int i = 0; i < 3; i++) tw::AddElement(j.model, {2 * i + 1, 2 * i + 3, 2 * i + 4, 2 * i + 2});
  tw::AddRecord(j.model, "<ELEMENT_PROPERTIES>", tw::ElementProperty(1, 3, 10, MAT_NLMM124, 1, GEOM_LAM_THICK, 1));
  j.model.loadCases = {pushed ? linmodel::LoadCase(tip) : linmodel::ElementLoads({}, {}, {}, {}, {0, 0, 0}, tip)};
  return {"plastic cantilever", j, 2, {0.015, 0.03, 0.045}, 1};
}

// Plane-stress bar of two elements of the fixed smeared crack _NLMM104 (the weaker one at
// x = 0, a constant band of 10 mm), pulled at its end: the weaker element cracks and
// softens, the other unloads.
Subject CrackingBar() {
  crackbars::PlaneBar bar(MAT_NLMM104, 1, 2, 2.97, 1, {1.0});
  bar.job.model.blocks["<NLMM104>"] = {crackbars::P1(MAT_NLMM104, 1, 3.0, 1, 30000.0, 10.0),
                                       crackbars::P1(MAT_NLMM104, 1, 2.97, 1, 30000.0, 10.0)};
  return {"cracking bar", bar.job, 2, {0.02, 0.06, 0.1}, 1, true};
}

// A job of plane-stress Owen-Figueiras concrete (_NLMM121: E 30000, nu 0.2, fc 30,
// eps_c1 0.0022, alpha0 0.3), t 0.1.
Job ConcretePlane(const char* title) {
  Job j;
  j.model.main.title = title;
  tw::AddRecord(j.model, "<NLMM121>", tw::Rec().S("concrete").Ds({0.0, 0.0, 0.2, 30000.0, 30.0, 0.0022, 0.3, 0.0}));
  tw::AddRecord(j.model, "<LAMINATE_THICKNESSES>", tw::LaminateThickness("t", 0.1));
  return j;
}

// A concrete column 2 x 2 (width 1, height 2, t 0.1) of Owen-Figueiras plasticity
// (_NLMM121: E 30000, nu 0.2, fc 30, eps_c1 0.0022, alpha0 0.3) between platens that hold
// its ends across, pressed by the factor at its top: the hardening spreads from the ends,
// and the tangent changes from one combination to the next.
Subject ConcreteColumn(int c) {
  Job j = ConcretePlane("concrete column");
  std::vector<tw::Rec> top;
  for (int k = 0; k <= 2; k++)
    for (int i = 0; i <= 2; i++) {
      const int p = linmodel::AddPoint2D(j, 0.5 * i, k, linmodel::kPlaneMask, k == 1 ? "000000" : "011000");
      if (k == 2) top.push_back(tw::PrescribedDisplacement(p, 3, -2.0));
    }
  for (int k = 0; k < 2; k++)
    for (int i = 0; i < 2; i++) tw::AddElement(j.model, {3 * k + i + 1, 3 * k + i + 2, 3 * k + i + 5, 3 * k + i + 4});
  tw::AddRecord(j.model, "<ELEMENT_PROPERTIES>", tw::ElementProperty(1, 4, 10, MAT_NLMM121, 1, GEOM_LAM_THICK, 1));
  j.model.loadCases = {linmodel::ElementLoads({}, {}, {}, {}, {0, 0, 0}, top)};
  return {"concrete column", j, c, {0.0009, 0.0013, 0.0016}, 4};
}

// How a case runs its model: the failure's kind, the solver, the stiffness-update
// strategy, geometric nonlinearity, ADD_THE_UNBALANCED_FORCES_IN_EACH_COMBINATION.
struct Case {
  const char* name;
  FaultSite site;
  nonlinrun::Solver solver;
  int strategy;
  bool geometric;
  bool carry;
};

constexpr nonlinrun::Solver kGauss = nonlinrun::kSolvers[0], kCG = nonlinrun::kSolvers[1];

// Each kind of failure with the full Newton-Raphson method.
const std::vector<Case> kEveryKind = {
    {"conjugate gradient", FaultSite::kConjugateGradient, kCG, 1, false, false},
    {"profile elimination", FaultSite::kElimination, kGauss, 1, false, false},
    {"return mapping", FaultSite::kMaterialReturn, kGauss, 1, false, false},
    {"inverted element", FaultSite::kInvertedElement, kGauss, 1, true, false},
    {"iteration limit", FaultSite::kConvergence, kGauss, 1, false, false},
};

class DividedCombination : public nonlinrun::RunFixture {
 protected:
  // The run of `name` in the scratch directory, in a child of this process with the probe
  // installed (probe false: none).
  ChildResult RunWithProbe(const tw::Model& model, const std::string& name, bool probe) const {
    attempts = 0;
    fired = false;
    refuseJumps = stride = refuseStride = refuseStrideBack = refusePlainRelaxation = false;
    relaxStepsLeft = -1;
    atCombination = atIteration = returnElement = returnPoint = 0;
    return StartWithProbe(model, name, probe ? Probe : nullptr);
  }

  // The run of `name` where no part of combination 2 converges and its jumps to the state
  // kept or by a push are refused (refuseStrideToo: the stride as well).
  ChildResult RunPastTheLimitPoint(const tw::Model& model, const std::string& name, bool refuseStrideToo,
                                   bool refusePlainSteps = false, int relaxSteps = -1, bool overshoot = false) const {
    target = Target{FaultSite::kConvergence, 2, 0, 0, true};
    attempts = 0;
    fired = false;
    atCombination = atIteration = returnElement = returnPoint = 0;
    refuseJumps = true;
    refuseStride = refuseStrideToo;
    refusePlainRelaxation = refusePlainSteps;
    relaxStepsLeft = relaxSteps;
    refuseStrideBack = overshoot;
    stride = false;
    return StartWithProbe(model, name, Probe);
  }

  // The iterations of each combination of a run, from its console.
  static std::vector<int> IterationsOf(const std::string& out) {
    std::vector<int> n;
    const std::string head = "## Combination number";
    for (size_t at = out.find(head); at != std::string::npos; at = out.find(head, at + 1)) {
      const size_t end = out.find(head, at + 1);
      int count = 0;
      for (size_t k = out.find("Residual norm", at); k != std::string::npos && k < end;
           k = out.find("Residual norm", k + 1))
        count++;
      n.push_back(count);
    }
    return n;
  }

  // The records of two runs of one model agree, record k of `a` with record k + shift of
  // `b` from record `from` on (records before it with the same number), to `tolerance` of
  // each record's largest value.
  static void ExpectSameRecords(const resultfile::DisplReactFile& a, const resultfile::DisplReactFile& b, int from,
                                int shift, double tolerance = 1e-9) {
    ASSERT_EQ(a.records.size() + static_cast<size_t>(shift), b.records.size());
    for (size_t k = 0; k < a.records.size(); k++) {
      const std::vector<double> x = Values(a.records[k]);
      const std::vector<double> y = Values(b.records[k + 1 < static_cast<size_t>(from) ? k : k + shift]);
      ASSERT_EQ(x.size(), y.size());
      double scale = 0.0;
      for (double v : y) scale = std::max(scale, std::fabs(v));
      for (size_t i = 0; i < x.size(); i++)
        EXPECT_NEAR(x[i], y[i], tolerance * scale) << "record " << k + 1 << ", " << i;
    }
  }

  // Each case on the subject: every iteration of its combination c made to fail (the
  // first two and the last where the stiffness is not rebuilt in each; the limit once),
  // the run against the one without the failure; on a crack law, against the one with
  // combination c given as its two halves (converged to 1e-4: a state that a failed attempt
  // leaves behind would change the course of the iterations after it by much more than
  // 1e-9, where the same iterations repeated agree to the rounding).
  void CheckEveryFailure(const Subject& subject, const std::vector<Case>& cases) const {
    const int c = subject.c;
    const int nF = subject.job.layout.nF, nP = subject.job.layout.nP;
    for (const Case& k : cases) {
      SCOPED_TRACE(std::string(subject.name) + ", " + k.name);
      tw::Model m = subject.job.model;
      nonlinrun::UseSolver(m.main, k.solver);
      nonlinrun::Iterate(m.main, subject.cracks ? 1e-4 : 1e-8, 60);
      m.main.iterativeAlgorithm = k.strategy;
      m.main.geomNonlinear = k.geometric ? 1 : 0;
      m.main.addUnbalancedForces = k.carry ? 1 : 0;
      nonlinrun::Factors(m, subject.factors);
      resultfile::DisplReactFile split;
      if (subject.cracks) {
        tw::Model parts = m;
        std::vector<double> halves = subject.factors;
        const double before = c > 1 ? subject.factors[static_cast<size_t>(c - 2)] : 0.0;
        halves.insert(halves.begin() + c - 1, 0.5 * (before + subject.factors[static_cast<size_t>(c - 1)]));
        nonlinrun::Factors(parts, halves);
        const ChildResult ref = RunWithProbe(parts, "parts", false);
        ASSERT_EQ(ref.status, 0) << ref.err;
        split = Results("parts", nF, nP);
      }
      const ChildResult whole = RunWithProbe(m, "whole", false);
      ASSERT_EQ(whole.status, 0) << whole.err;
      const std::string divided = "Combination " + std::to_string(c) + " divided";
      ASSERT_EQ(whole.out.find(divided), std::string::npos);
      const resultfile::DisplReactFile undivided = Results("whole", nF, nP);
      const std::vector<int> iterations = IterationsOf(whole.out);
      ASSERT_EQ(iterations.size(), subject.factors.size());
      const int n = iterations[static_cast<size_t>(c - 1)];
      ASSERT_GE(n, 3);
      std::vector<int> its;
      for (int it = 1; it <= n; it++)
        if (k.strategy == 1 || it <= 2 || it == n) its.push_back(it);
      if (k.site == FaultSite::kConvergence) its = {n};
      // With strategy 5 the elimination runs in iterations 1 and 2 only.
      if (k.site == FaultSite::kElimination && k.strategy == 5) its = {1, 2};
      for (int it : its) {
        SCOPED_TRACE("iteration " + std::to_string(it));
        target = Target{k.site, c, it, subject.element};
        const ChildResult run = RunWithProbe(m, "probed", true);
        const resultfile::DisplReactFile records = Results("probed", nF, nP);
        if (it == 1 && (k.site == FaultSite::kConjugateGradient || k.site == FaultSite::kElimination)) {
          EXPECT_EQ(run.status, 1);
          const std::string why = c == 1 ? ": the stiffness of the unloaded model is singular; no smaller step "
                                           "changes it.\n"
                                         : ": the tangent stiffness of the state it starts from (the last "
                                           "converged one)\nis singular or not positive definite; no smaller step "
                                           "changes it.\n";
          EXPECT_NE(run.err.find("Combination " + std::to_string(c) + why), std::string::npos) << run.err;
          EXPECT_EQ(run.out.find(divided), std::string::npos) << run.out;
          EXPECT_EQ(records.records.size(), static_cast<size_t>(c - 1));
          continue;
        }
        ASSERT_EQ(run.status, 0) << run.err;
        if (k.site != FaultSite::kConvergence) {
          EXPECT_NE(run.out.find("Iteration " + std::to_string(it) + " failed:"), std::string::npos) << run.out;
        }
        const std::string end = subject.cracks ? "\n" : ", every point from its start\n";
        for (const char* part : {": from 0 to 0.5 of its increment", ": from 0.5 to 1 of its increment"})
          EXPECT_NE(run.out.find(divided + part + end), std::string::npos) << run.out;
        if (subject.cracks)
          ExpectSameRecords(records, split, c, 1);
        else
          ExpectSameRecords(records, undivided, 1, 0, 1e-6);
      }
    }
  }
};

}  // namespace

// The plastic hinge of a cantilever: every kind of failure at every iteration of a
// combination gives the run without the failure, at every record to 1e-6, with the full
// Newton-Raphson method and with the initial stiffness (the plastic flow of the hinge
// bends its points' paths, and parts whose points went from their own starts would end
// elsewhere). A failure in the tangent or the solve of iteration 1 stops the run at once,
// the records before kept.
// An attempt is cut where its norms have settled far above the tolerance (the plateau of a
// relaxation step of the shear beam past its diagonal crack, cycling among close iterates),
// never where they still fall, however slowly, swing widely, sit near the tolerance or are
// too few to tell.
TEST(StalledAttempt, IsCutOnAPlateauFarAboveTheToleranceOnly) {
  const auto falling = [](double from, double rate, int n) {
    std::vector<double> v;
    for (int k = 0; k < n; k++) v.push_back(from * std::pow(rate, k));
    return v;
  };
  struct Case {
    const char* what;
    std::vector<double> norms;
    bool stalled;
  };
  const std::vector<double> plateau = {1.0,     4.2e-2,  1.51e-2, 8.25e-3, 4.98e-3, 4.20e-3, 4.96e-3,
                                       4.88e-3, 5.18e-3, 5.06e-3, 5.12e-3, 5.08e-3, 5.10e-3};
  std::vector<double> nearTolerance = plateau;
  for (double& x : nearTolerance) x *= 0.1;  // the plateau at 5e-4, tolerance 1e-4
  const std::vector<double> swinging = {1.0, 5e-2, 1e-2, 5e-2, 1e-2, 5e-2, 1e-2, 5e-2, 1e-2, 5e-2, 1e-2};
  const std::vector<double> tooFew(plateau.begin(), plateau.begin() + 9);
  const Case cases[] = {
      {"plateau", plateau, true},
      {"slow linear convergence", falling(1.0, 0.95, 20), false},
      {"creeping convergence", falling(1e-2, 0.995, 25), false},
      {"plateau near the tolerance", nearTolerance, false},
      {"iterates swinging widely", swinging, false},
      {"too few iterations", tooFew, false},
  };
  for (const Case& c : cases) EXPECT_EQ(NormsStalled(c.norms, 1e-4), c.stalled) << c.what;
}

TEST_F(DividedCombination, PlasticHingeFailingAtEveryIterationGivesTheUndividedRun) {
  std::vector<Case> cases = kEveryKind;
  cases.push_back({"return mapping, initial stiffness", FaultSite::kMaterialReturn, kCG, 2, false, false});
  CheckEveryFailure(PlasticCantilever(), cases);
}

// On a cracking bar every kind of failure gives the run of the combination's two halves,
// at every record to 1e-9: a crack law's parts are combinations of their own.
TEST_F(DividedCombination, CrackFailingAtEveryIterationGivesTheRunOfItsParts) {
  CheckEveryFailure(CrackingBar(), kEveryKind);
}

// The stiffness of iteration 2 kept into the next combination (strategy 4), or rebuilt in
// iterations 1 and 2 with the residual carried on (5): a failed attempt gives back the
// stiffness it replaced, and a part after the first moves its stiffness as a later
// combination would (in combination 1 it takes the stiffness the part before kept).
TEST_F(DividedCombination, KeptStiffnessGoesBackAfterAFailedAttempt) {
  CheckEveryFailure(ConcreteColumn(2),
                    {{"conjugate gradient", FaultSite::kConjugateGradient, kCG, 4, false, false},
                     {"return mapping, residual carried", FaultSite::kMaterialReturn, kGauss, 4, false, true}});
  CheckEveryFailure(ConcreteColumn(1),
                    {{"profile elimination, residual carried", FaultSite::kElimination, kGauss, 5, false, true},
                     {"iteration limit", FaultSite::kConvergence, kCG, 4, false, false}});
}

namespace {

// The Owen-Figueiras plate: two plane-stress squares of _NLMM121 concrete along x2, every
// point's u2 prescribed to -i times the factor (i = 0, 1, 2 along the plate), the lower
// edge held across; middleFree: the middle points' u2 free instead.
Job OwenFigueirasPlate(bool middleFree) {
  Job j = ConcretePlane("Owen-Figueiras plate");
  std::vector<tw::Rec> strain;
  for (int k = 0; k <= 1; k++)
    for (int i = 0; i <= 2; i++) {
      const bool free = middleFree && i == 1;
      const int p = linmodel::AddPoint2D(j, i, k, linmodel::kPlaneMask,
                                         k == 0 ? (free ? "001000" : "011000") : (free ? "000000" : "010000"));
      if (!free) strain.push_back(tw::PrescribedDisplacement(p, 2, -static_cast<double>(i)));
    }
  tw::AddElement(j.model, {1, 2, 5, 4});
  tw::AddElement(j.model, {2, 3, 6, 5});
  tw::AddRecord(j.model, "<ELEMENT_PROPERTIES>", tw::ElementProperty(1, 2, 10, MAT_NLMM121, 1, GEOM_LAM_THICK, 1));
  j.model.loadCases = {linmodel::ElementLoads({}, {}, {}, {}, {0, 0, 0}, strain)};
  nonlinrun::Factors(j.model, {0.0004, 0.001, 0.002, 0.0025, 0.003, 0.0026, 0.003, 0.00341421});
  nonlinrun::Iterate(j.model.main, 1e-9, 30);
  return j;
}

// The Owen-Figueiras plate of two distorted plane-stress quadrilaterals (t 0.2; E 25000,
// nu 0.15, fc 25, eps_c1 0.002, alpha0 0.4): points 1 (0, 0), 2 (0.9, 0), 3 (2, 0),
// 4 (0, 0.5), 5 (1.1, 0.5), 6 (2, 0.5). Load case 1 shortens it along x2 by the unit
// strain (u2 = -x2 at the end points 3 and 6, 0 at 1 and 4), load case 2 strains it
// across by the unit strain (u3 = x3 at every point); only u2 of the middle points 2 and
// 5 is free. Each combination gives the shortening eps and the lateral strain of the
// uniaxial stress state at eps, so that the exact answer is the uniform uniaxial stress
// s(eps) of the law: the end carries R2 = -0.1 s, the edge x3 = 0.5 nothing across.
Job UniaxialPlate() {
  Job j;
  j.model.main.title = "Owen-Figueiras plate in uniaxial compression";
  tw::AddRecord(j.model, "<NLMM121>", tw::Rec().S("concrete").Ds({0.0, 0.0, 0.15, 25000.0, 25.0, 0.002, 0.4, 0.0}));
  tw::AddRecord(j.model, "<LAMINATE_THICKNESSES>", tw::LaminateThickness("t", 0.2));
  std::vector<tw::Rec> along, across;
  const double x2[2][3] = {{0.0, 0.9, 2.0}, {0.0, 1.1, 2.0}};
  for (int k = 0; k <= 1; k++)
    for (int i = 0; i <= 2; i++) {
      const int p = linmodel::AddPoint2D(j, x2[k][i], 0.5 * k, linmodel::kPlaneMask, i == 1 ? "001000" : "011000");
      if (i != 1) along.push_back(tw::PrescribedDisplacement(p, 2, -x2[k][i]));
      across.push_back(tw::PrescribedDisplacement(p, 3, 0.5 * k));
    }
  tw::AddElement(j.model, {1, 2, 5, 4});
  tw::AddElement(j.model, {2, 3, 6, 5});
  tw::AddRecord(j.model, "<ELEMENT_PROPERTIES>", tw::ElementProperty(1, 2, 10, MAT_NLMM121, 1, GEOM_LAM_THICK, 1));
  j.model.loadCases = {linmodel::ElementLoads({}, {}, {}, {}, {0, 0, 0}, along),
                       linmodel::ElementLoads({}, {}, {}, {}, {0, 0, 0}, across)};
  // eps: loading past the peak, unloading to 0.0026, reloading, and on.
  const double eps[8][2] = {{0.0004, 6e-05},
                            {0.001, 0.00027824182094599687},
                            {0.002, 0.0008761146496815287},
                            {0.0025, 0.0012751791401273888},
                            {0.003, 0.0017462579617834398},
                            {0.0026, 0.0016862579617834398},
                            {0.003, 0.0017462579617834398},
                            {0.0034142135623730953, 0.0021910531599397}};
  j.model.combinations.clear();
  for (const auto& e : eps) {
    tw::Combination c;
    c.factors = {{1, e[0]}, {2, e[1]}};
    j.model.combinations.push_back(c);
  }
  j.model.main.convergenceCriterion = 2;
  j.model.main.materNonlinear = 1;
  j.model.main.tolerance = 1e-6;
  j.model.main.maxIterations = 50;
  return j;
}

// The uniaxial stress of the plate's law at the shortening of each combination: past the
// initial yield (alpha0 fc = 10 at eps 0.0004) the hardening h = alpha0 fc + (1 - alpha0)
// fc sqrt(2 x - x^2) of the plastic strain x (eps_c1 - fc/E) up to the peak fc at eps_c1,
// fc (1 - ((eps - eps_c1) / eps_c1)^2) past it, unloading by E.
std::vector<double> UniaxialPlateStress() {
  double lo = 10.0, hi = 25.0;
  for (int i = 0; i < 200; i++) {
    const double s = 0.5 * (lo + hi), x = (0.001 - s / 25000.0) / 0.001;
    (10.0 + 15.0 * std::sqrt(2.0 * x - x * x) > s ? lo : hi) = s;
  }
  return {10.0, 0.5 * (lo + hi), 25.0, 23.4375, 18.75, 8.75, 18.75, 12.5};
}

}  // namespace

// The plate strained uniformly in uniaxial compression through its peak, unloading and
// reloading: every record is the closed form, under Gaussian elimination and under the
// conjugate gradient, and so it stays where an iterate of combination 5 fails (a return
// mapping made to fail in iteration 2, under either solver): the combination is
// divided and its parts take every point from its start, so that it ends where the
// undivided one ends. (Parts that took their points along the straight line between their
// prescribed displacements would leave the uniaxial path at the middle of the step, where
// the lateral strain of the law is not the mean of those at its ends: R2 1.3e-3 off and R3
// 0.5 % of R2 at record 5.) Past the peak the tangent of the softened plate is indefinite
// (the middle points moving together along it release energy): the conjugate gradient
// meets a negative curvature in combination 6 and solves that tangent as the elimination
// does.
TEST_F(DividedCombination, UniaxialPlateEqualsItsClosedFormWhenDivided) {
  const Job j = UniaxialPlate();
  const std::vector<double> s = UniaxialPlateStress();
  const auto expectClosedForm = [&](const std::string& name) {
    const resultfile::DisplReactFile dr = Results(name, j.layout.nF, j.layout.nP);
    ASSERT_EQ(dr.records.size(), s.size()) << name;
    for (size_t k = 0; k < s.size(); k++) {
      EXPECT_NEAR(nonlinrun::Reaction(dr.records[k], j, {3, 6}, 2), -0.1 * s[k], 1e-9 * 0.1 * s[k]) << name << k;
      EXPECT_NEAR(nonlinrun::Reaction(dr.records[k], j, {4, 5, 6}, 3), 0.0, 1e-9 * 0.1 * s[k]) << name << k;
    }
  };
  struct Failure {
    const char* name;
    nonlinrun::Solver solver;
    FaultSite site;  // kIterate: none
  };
  const Failure failures[] = {{"gauss", kGauss, FaultSite::kIterate},
                              {"gauss-return", kGauss, FaultSite::kMaterialReturn},
                              {"cg", kCG, FaultSite::kIterate},
                              {"cg-return", kCG, FaultSite::kMaterialReturn}};
  for (const Failure& f : failures) {
    SCOPED_TRACE(f.name);
    tw::Model m = j.model;
    nonlinrun::UseSolver(m.main, f.solver);
    const bool probed = f.site != FaultSite::kIterate;
    if (probed) target = Target{f.site, 5, 2, 1};
    const ChildResult run = RunWithProbe(m, f.name, probed);
    ASSERT_EQ(run.status, 0) << run.err;
    if (probed) {
      EXPECT_NE(run.out.find("Iteration 2 failed:"), std::string::npos) << run.out;
      EXPECT_NE(run.out.find("Combination 5 divided: from 0.5 to 1 of its increment, every point from its start\n"),
                std::string::npos)
          << run.out;
    } else {
      EXPECT_EQ(run.out.find("divided"), std::string::npos) << run.out;
    }
    expectClosedForm(f.name);
  }
}

// The Owen-Figueiras plate of two plane-stress quadrilaterals, strained uniformly along
// x2 (every point's u2 prescribed, the lateral edge free) to 0.0004, 0.001, 0.002, 0.0025,
// 0.003, 0.0026, 0.003, 0.00341421: with the conjugate gradient failing in iteration 2 of
// combination 5, the divided run equals the profile solver's undivided one at every record
// to 1e-9, the lateral reactions nil.
TEST_F(DividedCombination, OwenFigueirasPlateWithTheConjugateGradientEqualsTheProfileSolver) {
  Job j = OwenFigueirasPlate(false);
  const ChildResult profile = RunWithProbe(j.model, "profile", false);
  ASSERT_EQ(profile.status, 0) << profile.err;
  nonlinrun::UseSolver(j.model.main, kCG);
  target = Target{FaultSite::kConjugateGradient, 5, 2, 0};
  const ChildResult cg = RunWithProbe(j.model, "cg", true);
  ASSERT_EQ(cg.status, 0) << cg.err;
  EXPECT_NE(cg.out.find("Iteration 2 failed:Conjugate gradient method failed"), std::string::npos) << cg.out;
  EXPECT_NE(cg.out.find("Combination 5 divided: from 0.5 to 1 of its increment"), std::string::npos) << cg.out;
  const resultfile::DisplReactFile a = Results("cg", j.layout.nF, j.layout.nP);
  const resultfile::DisplReactFile b = Results("profile", j.layout.nF, j.layout.nP);
  ExpectSameRecords(a, b, 1, 0);
  for (const resultfile::DisplReactRecord& r : a.records) {
    const double end = nonlinrun::Reaction(r, j, {3, 6}, 2);
    EXPECT_NEAR(nonlinrun::Reaction(r, j, {1, 2, 3}, 3), 0.0, 1e-12 * std::fabs(end));
  }
  // The middle points free along x2: past the peak their stiffness along the plate is
  // negative, a tangent that is not positive definite. The conjugate gradient meets its
  // negative curvature and solves it as the elimination does: the run is that of the
  // profile solver at every record.
  Job m = OwenFigueirasPlate(true);
  const ChildResult gauss = RunWithProbe(m.model, "profile2", false);
  ASSERT_EQ(gauss.status, 0) << gauss.err;
  nonlinrun::UseSolver(m.model.main, kCG);
  const ChildResult indefinite = RunWithProbe(m.model, "cg2", false);
  ASSERT_EQ(indefinite.status, 0) << indefinite.err;
  const resultfile::DisplReactFile c = Results("cg2", m.layout.nF, m.layout.nP);
  const resultfile::DisplReactFile d = Results("profile2", m.layout.nF, m.layout.nP);
  ExpectSameRecords(c, d, 1, 0);
}

namespace {

// A plane-stress bar along x2 (depth 10, t 10) of the fixed smeared crack _NLMM104 with a
// band of 10: a short weak element (ft 2.97, from 500 to 510) between long elements that
// stay elastic (ft 10), 1010 long in all, held at x2 = 0. Its end (points 11, 12) is moved
// along the bar (pulled: a unit force along the bar at each end point instead). Past the
// peak the long elastic parts give back more elongation than the weak element's crack
// takes: the structure snaps back.
Job SnapBackBar(bool pulled) {
  Job j;
  j.model.main.title = "snap-back bar";
  tw::AddRecord(j.model, "<NLMM104>", crackbars::P1(MAT_NLMM104, 1, 10.0, 1, 30000.0, 10.0));
  tw::AddRecord(j.model, "<NLMM104>", crackbars::P1(MAT_NLMM104, 1, 2.97, 1, 30000.0, 10.0));
  tw::AddRecord(j.model, "<LAMINATE_THICKNESSES>", tw::LaminateThickness("t", 10.0));
  const double xs[] = {0.0, 250.0, 500.0, 510.0, 760.0, 1010.0};
  std::vector<tw::Rec> end;
  for (int k = 0; k < 6; k++)
    for (int y = 0; y <= 1; y++) {
      const std::string fix = k == 0 ? (y == 0 ? "011000" : "010000") : k == 5 && !pulled ? "010000" : "000000";
      const int p = linmodel::AddPoint2D(j, xs[k], 10.0 * y, linmodel::kPlaneMask, fix);
      if (k == 5) end.push_back(pulled ? tw::PointLoad(p, {0, 1.0, 0, 0, 0, 0}) : tw::PrescribedDisplacement(p, 2, 1.0));
    }
  for (int k = 0; k < 5; k++) tw::AddElement(j.model, {2 * k + 1, 2 * k + 3, 2 * k + 4, 2 * k + 2});
  tw::AddRecord(j.model, "<ELEMENT_PROPERTIES>", tw::ElementProperty(1, 2, 10, MAT_NLMM104, 1, GEOM_LAM_THICK, 1));
  tw::AddRecord(j.model, "<ELEMENT_PROPERTIES>", tw::ElementProperty(3, 3, 10, MAT_NLMM104, 2, GEOM_LAM_THICK, 1));
  tw::AddRecord(j.model, "<ELEMENT_PROPERTIES>", tw::ElementProperty(4, 5, 10, MAT_NLMM104, 1, GEOM_LAM_THICK, 1));
  j.model.loadCases = {pulled ? linmodel::LoadCase(end)
                              : linmodel::ElementLoads({}, {}, {}, {}, {0, 0, 0}, end)};
  nonlinrun::Iterate(j.model.main, 1e-6, 30);
  return j;
}

// The snap-back bar's state in record r, its end moved to `end`: the reactions at its ends
// balance, and the elastic parts (1000 long, E 30000, A 100) carry the force of the moved
// end, the rest of the elongation in the crack. Returns that force.
double ExpectBarInBalance(const resultfile::DisplReactRecord& r, const Job& moved, double end) {
  const double force = nonlinrun::Reaction(r, moved, {11, 12}, 2);
  EXPECT_NEAR(nonlinrun::Reaction(r, moved, {1, 2}, 2), -force, 1e-9 * 297.0);
  const double elastic = force * 1000.0 / (30000.0 * 100.0);
  for (const int p : {5, 6}) EXPECT_NEAR(nonlinrun::U(r, moved, p, 2), 0.5 * elastic, 1e-6) << p;
  for (const int p : {7, 8})
    EXPECT_NEAR(nonlinrun::U(r, moved, p, 2) - nonlinrun::U(r, moved, 5, 2), end - elastic, 1e-6) << p;
  return force;
}

// The bar pulled by 50 per end point, then under the arc-length control from a load of 60
// per end point (the reference increment 10) over `combinations` combinations in all: the
// relative displacement along the bar from point a to point b grown by `increment` in each
// (a = 0: the control is set by the caller).
Job ArcLengthBar(int combinations, int a = 0, int b = 0, double increment = 0.0) {
  Job j = SnapBackBar(true);
  nonlinrun::Factors(j.model, {50.0, 60.0});
  j.model.main.arcLength = 1;
  j.model.main.maxArcLengthCombinations = combinations;
  tw::ArcLengthParams& al = j.model.arcLength;
  al.displDof = 2;
  if (a != 0) {
    al.relActive = 1;
    al.relPointA = a;
    al.relPointB = b;
    al.relIncrement = increment;
  }
  return j;
}

}  // namespace

// The snap-back bar under the arc-length control the stop suggests: a relative
// displacement across the weak element, grown by 2e-4 in each combination from a load of
// 50 per end point (the reference increment 10), passes the peak (the bar's force ft A,
// 297 in all) and follows the path back: the force falls and the end of the bar comes back
// while the crack opens. Its supports hold what the loads put on it.
TEST_F(DividedCombination, TheArcLengthControlFollowsTheSnapBack) {
  Job j = ArcLengthBar(30, 5, 7, 2e-4);
  const ChildResult run = RunWithProbe(j.model, "arc", false);
  ASSERT_EQ(run.status, 0) << run.err;
  const resultfile::DisplReactFile dr = Results("arc", j.layout.nF, j.layout.nP);
  const resultfile::NonlinearExecParams ep =
      resultfile::ReadNonlinearExecParams(Path("_ep.bin", "arc"), j.layout.nF, j.layout.nP);
  ASSERT_EQ(dr.records.size(), 31u);
  ASSERT_EQ(ep.entries.size(), 31u);
  std::vector<double> force, end;
  for (size_t k = 0; k < dr.records.size(); k++) {
    const resultfile::DisplReactRecord& r = dr.records[k];
    const double f = ep.entries[k].path.extF.at(static_cast<size_t>(j.layout.Free(11, 2))) +
                     ep.entries[k].path.extF.at(static_cast<size_t>(j.layout.Free(12, 2)));
    force.push_back(f);
    end.push_back(nonlinrun::U(r, j, 11, 2));
    EXPECT_NEAR(nonlinrun::Reaction(r, j, {1, 2}, 2), -f, 1e-6 * 297.0) << k;
    if (k >= 2) {
      const double opening = nonlinrun::U(r, j, 7, 2) - nonlinrun::U(r, j, 5, 2);
      const double before = nonlinrun::U(dr.records[k - 1], j, 7, 2) - nonlinrun::U(dr.records[k - 1], j, 5, 2);
      EXPECT_NEAR(opening - before, 2e-4, 1e-9) << k;
    }
  }
  const size_t peak = static_cast<size_t>(std::max_element(end.begin(), end.end()) - end.begin());
  ASSERT_LT(peak + 5, end.size());
  EXPECT_NEAR(*std::max_element(force.begin(), force.end()), 297.0, 0.02 * 297.0);
  EXPECT_LT(end.back(), 0.95 * end[peak]);
  EXPECT_LT(force.back(), 0.9 * force[peak]);
}

// The snap-back bar under the arc-length control of the elongation of one of its elastic
// parts (points 3 to 5, 250 long), grown by 2e-3 a combination from a load of 100: that
// elongation is the bar's force over the part's stiffness, and no state of the bar carries
// more than its peak (297, an elongation of 0.02475). At the peak no state lies further
// along the control for even 1/1024 of its step: the run stops in the words of the
// arc-length control (the controlled quantity turns back; the control that passes it), never
// in those of a load-controlled path, which it does not follow. The records before it climb
// to the peak.
TEST_F(DividedCombination, AnArcLengthControlThatTurnsBackStopsInItsOwnWords) {
  UseSanitizedProgram();
  Job j = ArcLengthBar(16, 3, 5, 2e-3);
  const ChildResult run = RunWithProbe(j.model, "arcend", false);
  EXPECT_EQ(run.status, 1);
  for (const char* words : {"Combination 10: divided down to 1/1024 of its increment, it still fails there.\n",
                            "Under the arc-length control no equilibrium state was found near the last converged\n"
                            "one for even 1/1024 of the control's step.",
                            "Control a displacement that keeps growing past this point"})
    EXPECT_NE(run.err.find(words), std::string::npos) << words << "\n" << run.err;
  for (const char* wrong : {"load-controlled path", "collapse load"})
    EXPECT_EQ(run.err.find(wrong), std::string::npos) << wrong << "\n" << run.err;
  const resultfile::DisplReactFile dr = Results("arcend", j.layout.nF, j.layout.nP);
  ASSERT_EQ(dr.records.size(), 9u);
  const double force = -nonlinrun::Reaction(dr.records.back(), j, {1, 2}, 2);
  // 100 and 2e-3 E A / 250 = 24 a combination.
  EXPECT_NEAR(force, 100.0 + 8 * 24.0, 1e-6 * 297.0);
}

// An arc-length combination that fails is divided as a load-controlled one: each part asks
// its share of the combination's growth of the controlled opening (or of its radius) and
// applies its share of the reference increment times the load factor it finds. On the
// snap-back bar the opening across the crack decides the state, so the divided
// combination reaches the state of the whole one and every later record follows it; its
// load factor is the sum of its parts', the load it reached. Under the radius constraint
// the divided combination keeps the radius for the next ones.
TEST_F(DividedCombination, AFailedArcLengthCombinationIsDividedAndReachesTheStateOfTheWhole) {
  for (const bool radius : {false, true}) {
    SCOPED_TRACE(radius ? "radius" : "relative displacement");
    // Under the radius constraint the path of this bar leaves the sphere of combination 11
    // (no real root): eight combinations are run.
    const int nArc = radius ? 8 : 16;
    Job j = radius ? ArcLengthBar(nArc) : ArcLengthBar(nArc, 5, 7, 2e-4);
    if (radius) {
      tw::ArcLengthParams& al = j.model.arcLength;
      al.constantRadius = 1;
      al.radiusFactor = 0.5;
      al.forceDisplScaling = 1e-4;
    }
    const int c = 5;  // under the relative control, the combination in which the crack opens
    const ChildResult whole = RunWithProbe(j.model, "whole", false);
    ASSERT_EQ(whole.status, 0) << whole.err;
    target = Target{FaultSite::kConvergence, c, 0, 0};
    const ChildResult run = RunWithProbe(j.model, "probed", true);
    ASSERT_EQ(run.status, 0) << run.err;
    for (const char* part : {" divided: from 0 to 0.5 of its increment\n", " divided: from 0.5 to 1 of its increment\n"})
      EXPECT_NE(run.out.find("Combination " + std::to_string(c) + part), std::string::npos) << run.out;
    const int nF = j.layout.nF, nP = j.layout.nP;
    const resultfile::DisplReactFile a = Results("whole", nF, nP), b = Results("probed", nF, nP);
    const resultfile::NonlinearExecParams ea = resultfile::ReadNonlinearExecParams(Path("_ep.bin", "whole"), nF, nP),
                                          eb = resultfile::ReadNonlinearExecParams(Path("_ep.bin", "probed"), nF, nP);
    ASSERT_EQ(a.records.size(), nArc + 1u);
    ASSERT_EQ(b.records.size(), nArc + 1u);
    ASSERT_EQ(eb.entries.size(), nArc + 1u);
    const auto force = [&](const resultfile::CombinationEntry& e) {
      return e.path.extF.at(static_cast<size_t>(j.layout.Free(11, 2))) +
             e.path.extF.at(static_cast<size_t>(j.layout.Free(12, 2)));
    };
    for (size_t k = 1; k < b.records.size(); k++) {
      SCOPED_TRACE("combination " + std::to_string(k + 1));
      const auto& e = eb.entries[k];
      // The load of the record is the one before plus eta times the reference increment
      // (10 at each end point), and the supports hold it.
      EXPECT_NEAR(force(e) - force(eb.entries[k - 1]), 20.0 * e.path.d3, 1e-9 * 297.0);
      EXPECT_NEAR(nonlinrun::Reaction(b.records[k], j, {1, 2}, 2), -force(e), 1e-6 * 297.0);
      if (radius) {
        EXPECT_DOUBLE_EQ(e.path.d1, eb.entries[1].path.d1);
      } else {
        EXPECT_NEAR(force(e), force(ea.entries[k]), 1e-6 * 297.0);
        EXPECT_NEAR(nonlinrun::U(b.records[k], j, 11, 2), nonlinrun::U(a.records[k], j, 11, 2), 1e-6 * 0.1);
      }
    }
    if (!radius) {
      EXPECT_NEAR(eb.entries[c - 1].path.d3, ea.entries[c - 1].path.d3, 1e-6 * std::fabs(ea.entries[c - 1].path.d3));
      // The load after it: just past the bar's peak (297), on the falling branch.
      EXPECT_LT(force(ea.entries[c - 1]), 297.0);
      EXPECT_LT(force(ea.entries[c]), force(ea.entries[c - 1]));
    }
  }
}

// Under the radius constraint the snap-back bar's path leaves the sphere of combination 11:
// the constraint has no real root in an iteration there. That iterate fails as any other,
// and the combination is divided, each part asking its share of the radius. On this bar no
// part finds a root either, down to 1/1024 of the increment: the run stops there with the
// constraint's words and the division's, the ten combinations before it whole, their
// supports holding what the loads put on the bar.
TEST_F(DividedCombination, ARootThatTheRadiusConstraintLacksIsDividedBeforeTheRunStops) {
  UseSanitizedProgram();
  Job j = ArcLengthBar(16);
  tw::ArcLengthParams& al = j.model.arcLength;
  al.constantRadius = 1;
  al.radiusFactor = 0.5;
  al.forceDisplScaling = 1e-4;
  const ChildResult run = RunWithProbe(j.model, "radius", false);
  EXPECT_NE(run.status, 0);
  const size_t root = run.out.find("Unable to determine real roots of the quadratic equation");
  ASSERT_NE(root, std::string::npos) << run.out;
  EXPECT_NE(run.out.find("Combination 11 divided: from 0 to 0.5 of its increment\n", root), std::string::npos)
      << run.out;
  EXPECT_NE(run.err.find("Calculating DeltaLambda_Iter:"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("Unable to determine real roots of the quadratic equation\nCombination 11: divided down to "
                         "1/1024 of its increment, it still fails there."),
            std::string::npos)
      << run.err;
  const int nF = j.layout.nF, nP = j.layout.nP;
  const resultfile::DisplReactFile dr = Results("radius", nF, nP);
  const resultfile::NonlinearExecParams ep = resultfile::ReadNonlinearExecParams(Path("_ep.bin", "radius"), nF, nP);
  ASSERT_EQ(dr.records.size(), 10u);
  for (size_t k = 0; k < dr.records.size(); k++) {
    const resultfile::CombinationEntry& e = ep.entries[k];
    const double force = e.path.extF.at(static_cast<size_t>(j.layout.Free(11, 2))) +
                         e.path.extF.at(static_cast<size_t>(j.layout.Free(12, 2)));
    EXPECT_NEAR(nonlinrun::Reaction(dr.records[k], j, {1, 2}, 2), -force, 1e-6 * 297.0) << k;
  }
}

// A plane concrete bar of ten elements pushed together past its compressive peak (0.2 mm):
// the crushing gathers in one element, which the run passes by a snap-through. Where a
// later combination finds no state at all, the stop names the crushing of the state
// reached and the point that went furthest; before the crushing it does not. Once the
// crushed element is past the end of its compression curve (spalled, carrying nothing),
// the stop says so; just past the peak it does not.
TEST_F(DividedCombination, AStopPastTheCrushingOfConcreteNamesIt) {
  UseSanitizedProgram();
  for (const int c : {15, 21, 30}) {
    SCOPED_TRACE(c);
    crackbars::PlaneBar bar(MAT_NLMM101, 1, 10, 2.97, 1, crackbars::Steps(0.0, -0.4, 0.01));
    crackbars::Use211(bar.job, "<NLMM101>", 1, false, 0);
    bar.job.model.blocks["<ELEMENT_PROPERTIES>"] = {
        tw::ElementProperty(1, 1, 10, MAT_NLMM211, 2, GEOM_LAM_THICK, 1, 1, 0),
        tw::ElementProperty(2, 10, 10, MAT_NLMM211, 1, GEOM_LAM_THICK, 1, 1, 0)};
    target = Target{FaultSite::kConvergence, c, 0, 0, true};
    const ChildResult run = RunWithProbe(bar.job.model, "crushed", true);
    EXPECT_EQ(run.status, 1);
    const size_t note = run.err.find("Concrete crushes in the state reached: ");
    EXPECT_EQ(note != std::string::npos, c > 15) << run.err;
    if (c > 15) {
      EXPECT_NE(run.err.find("points of plane elements past the compressive\npeak, the furthest at element ", note),
                std::string::npos)
          << run.err;
      EXPECT_NE(run.err.find("The path past the crushing depends\non the size of the elements that crush, not on the "
                             "concrete alone.\n",
                             note),
                std::string::npos)
          << run.err;
      EXPECT_EQ(run.err.find("of them have passed the end of the compression curve (spalled): pressed further\nthey "
                             "carry nothing, and where nothing else holds the points beside them the path of\nthe "
                             "model ends there.\n",
                             note) != std::string::npos,
                c == 30)
          << run.err;
    }
    EXPECT_NE(run.err.find("The combination moves the model by prescribed displacements alone"), std::string::npos)
        << run.err;
  }
}

// The snap-back bar moved past its peak in one step (0.05 to 0.2), where no part of the
// step is let converge, and the jumps to the state the whole step found and along the
// motion of least stiffness are refused: the run carries the end of the bar on past the
// step (twice its increment, and on), finds a stable state there and follows it back to
// the step's end, where the crack is open through: no force left, the elastic parts back
// at their length, all the elongation in the crack. The run says the structure snaps
// through there. Where its steps back are refused, it overshoots: it takes the state at
// 5 times the increment and unloads from there to the step's end, where the crack, open
// beyond its law's end, leaves the same state.
TEST_F(DividedCombination, AStrideOnPastTheLimitPointFindsThePathBeyondIt) {
  for (const bool overshoot : {false, true}) {
    SCOPED_TRACE(overshoot ? "overshoot" : "followed back");
    Job moved = SnapBackBar(false);
    nonlinrun::Factors(moved.model, {0.05, 0.2});
    const ChildResult run = RunPastTheLimitPoint(moved.model, "stride", false, false, -1, overshoot);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("Combination 2, from 0 of its increment: a stride on to 2 times its increment\n"),
              std::string::npos)
        << run.out;
    if (overshoot) {
      EXPECT_NE(run.out.find("Combination 2, from 5 to 1 of its increment, back from the overshoot\n"),
                std::string::npos)
          << run.out;
      EXPECT_NE(run.err.find("The structure snaps through there and overshoots: the\npath past the snap-back is "
                             "stable from 5 times the increment on, where element 3, sampling point 1\nhas crossed "),
                std::string::npos)
          << run.err;
    } else {
      EXPECT_NE(run.err.find("The structure snaps through there: carried on to 5\ntimes the increment the path "
                             "reaches a stable state, and followed back from there it\nis stable at the end of the "
                             "combination, where element 3, sampling point 1\nhas crossed 1 of its softening "
                             "branch."),
                std::string::npos)
          << run.err;
    }
    const resultfile::DisplReactFile dr = Results("stride", moved.layout.nF, moved.layout.nP);
    ASSERT_EQ(dr.records.size(), 2u);
    // Unloaded from far beyond its law's end, the crack keeps a hair of force (its floor
    // stiffness), which the elastic parts carry.
    const double force = ExpectBarInBalance(dr.records[1], moved, 0.2);
    EXPECT_NEAR(force, 0.0, (overshoot ? 1e-3 : 1e-6) * 297.0);
  }
}

// The same step where the stride is refused as well: the run lets the bar go at the state
// reached and follows a damped flow at the step's end to the state past the snap-back, the
// crack open through (no force, the elastic parts back at their length), and says so. A
// step that ends on the last branch of the softening (0.05 to 0.12) reaches the state of
// equilibrium there: the force F stretches the elastic parts (1000 long) by F L / (E A) and
// the weak element by its crack, 10 eps_u (1 - 3 F / 297) on that branch (eps_u =
// 2 G_f / (0.48 f_t h) = 0.014029): F = 18.78 closes the end's motion. Where the plain
// iterations of every step fail, points flipping between loading and unloading, the steps
// are taken again with those points held and reach the same states.
TEST_F(DividedCombination, ARelaxationPastTheLimitPointFindsTheStateBeyondIt) {
  for (const bool plainFails : {false, true}) {
    for (const double end : {0.2, 0.12}) {
      SCOPED_TRACE(testing::Message() << end << (plainFails ? ", plain steps refused" : ""));
      Job moved = SnapBackBar(false);
      nonlinrun::Factors(moved.model, {0.05, end});
      const ChildResult run = RunPastTheLimitPoint(moved.model, "relax", true, plainFails);
      ASSERT_EQ(run.status, 0) << run.err;
      EXPECT_EQ(run.out.find("a stride on to"), std::string::npos) << run.out;
      EXPECT_NE(run.err.find("The structure snaps through there: let go there, the\nstructure relaxes in "),
                std::string::npos)
          << run.err;
      EXPECT_NE(run.err.find("The run goes on from the state the\nrelaxation reached, not from the static path"),
                std::string::npos)
          << run.err;
      const resultfile::DisplReactFile dr = Results("relax", moved.layout.nF, moved.layout.nP);
      ASSERT_EQ(dr.records.size(), 2u);
      const double force = ExpectBarInBalance(dr.records[1], moved, end);
      EXPECT_LT(force, 0.9 * 297.0);
      // Open through, the crack overshoots by a few 1e-6 on the way.
      if (end == 0.2) {
        EXPECT_NEAR(force, 0.0, 1e-4 * 297.0);
      } else {
        EXPECT_NEAR(force, 18.78, 0.01);
      }
    }
  }
}

// The same snap-back under the arc-length control of the end's displacement (its two points
// linked), pulled by 50 per end point and controlled on to 0.12 in one combination: past
// the peak the end comes back while the crack opens, and no part of the combination
// follows the control. Held at the combination's end displacement with its load free, the
// bar relaxes to a state past the snap-back, on the tail of the crack's softening (a few
// percent of the peak's 297, the crack open by nearly all of the end's motion), its load
// that of the load factors the steps found, and its supports hold it. (Where on the tail
// it lands is the flow's: the prescribed ends above land at 18.78.)
TEST_F(DividedCombination, ARelaxationAtAHeldArcLengthControlFindsTheStateBeyondTheSnapBack) {
  Job j = ArcLengthBar(1);
  tw::AddRecord(j.model, "<INTERNAL_POINT_LINKS>", tw::PointLink(11, 12, "010000"));
  tw::ArcLengthParams& al = j.model.arcLength;
  al.displActive = 1;
  al.displPoint = 11;
  al.displIncrement = 0.12 - 100.0 * 1010.0 / (30000.0 * 100.0);
  const ChildResult run = RunPastTheLimitPoint(j.model, "arcrelax", true);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.err.find("a limit point of the path under its arc-length control\n(where the controlled displacement "
                         "snaps back). The structure snaps through there: held at its\ncontrolled displacement, the "
                         "structure relaxes in "),
            std::string::npos)
      << run.err;
  const int nF = j.layout.nF, nP = j.layout.nP;
  const resultfile::DisplReactFile dr = Results("arcrelax", nF, nP);
  const resultfile::NonlinearExecParams ep = resultfile::ReadNonlinearExecParams(Path("_ep.bin", "arcrelax"), nF, nP);
  ASSERT_EQ(dr.records.size(), 2u);
  ASSERT_EQ(ep.entries.size(), 2u);
  const resultfile::DisplReactRecord& r = dr.records[1];
  EXPECT_NEAR(nonlinrun::U(r, j, 11, 2), 0.12, 1e-9);
  // The load of the two end points, which the link gathers at the controlled one.
  const double load = ep.entries[1].path.extF.at(static_cast<size_t>(j.layout.Free(11, 2)));
  EXPECT_NEAR(nonlinrun::Reaction(r, j, {1, 2}, 2), -load, 1e-6 * 297.0);
  // 100 before, then the reference increment (10 at each end point) times the load factor.
  EXPECT_NEAR(load, 100.0 + 20.0 * ep.entries[1].path.d3, 1e-9 * 297.0);
  EXPECT_GT(load, 0.0);
  EXPECT_LT(load, 0.1 * 297.0);
  EXPECT_GT(nonlinrun::U(r, j, 7, 2) - nonlinrun::U(r, j, 5, 2), 0.9 * 0.12);
}

// The snap-back bar pulled by forces at its end while its held end is moved (a prescribed
// displacement in each combination): loaded past what its crack carries (320 against the
// peak's 297), no part of the combination past the peak converges, and the relaxation at
// the combination's end moves on at a viscous force that stands, the loads driving the
// end away, until 30 such steps end it. The run stops in words that say so: a collapse
// under the held loads, and where the structure moved most.
TEST_F(DividedCombination, ARelaxationThatHeldLoadsDriveOnEndsInTheWordsOfACollapse) {
  Job j = SnapBackBar(true);
  j.model.loadCases = {linmodel::LoadCase({tw::PointLoad(11, {0, 1.0, 0, 0, 0, 0}), tw::PointLoad(12, {0, 1.0, 0, 0, 0, 0})},
                                          {},
                                          {tw::PrescribedDisplacement(1, 2, -1e-5), tw::PrescribedDisplacement(2, 2, -1e-5)})};
  nonlinrun::Factors(j.model, {50.0, 160.0});
  const ChildResult run = RunWithProbe(j.model, "driven", false);
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.out.find("relaxing: step 30 at viscosity"), std::string::npos) << run.out;
  EXPECT_NE(run.err.find("A relaxation at the combination's end found no state of equilibrium: over its last 30\n"
                         "steps its viscous force stood at "),
            std::string::npos)
      << run.err;
  EXPECT_NE(run.err.find("this one is driven by the loads the model holds, which pass\nwhat it carries in the state "
                         "reached: it collapses under them there"),
            std::string::npos)
      << run.err;
  EXPECT_NE(run.err.find("while the structure moved\non (most at dof u2 of point n. "), std::string::npos) << run.err;
  EXPECT_EQ(Results("driven", j.layout.nF, j.layout.nP).records.size(), 1u);
}

// Where the division of a combination runs out: under prescribed displacements alone the
// stop names the snap-back and the arc-length control; under a load whose out-of-balance
// force fell in the iterations it keeps to the softening note (the Tresca cylinder past
// its limit pressure, whose force stands, is in continuum_nonlinear_test.cpp).
TEST_F(DividedCombination, AnExhaustedDivisionNamesWhatItPointsAt) {
  Job moved = SnapBackBar(false);
  nonlinrun::Factors(moved.model, {0.05, 0.2});
  target = Target{FaultSite::kConvergence, 2, 0, 0, true};
  ChildResult run = RunWithProbe(moved.model, "moved", true);
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("Combination 2: divided down to 1/1024 of its increment, it still fails there.\n"),
            std::string::npos)
      << run.err;
  EXPECT_NE(run.err.find("Where the structure snaps back (its load\nand the displacement of its loaded points fall "
                         "together past a peak), a path that no\ndisplacement control can follow, the arc-length "
                         "control follows it"),
            std::string::npos)
      << run.err;
  EXPECT_NE(run.err.find("or held where a crack must open (a plate of\npoints tied together over a crack column "
                         "holds the column's top closed: on quadratic\nelements push the middle point of its top "
                         "edge alone)"),
            std::string::npos)
      << run.err;
  tw::Model m = PlasticCantilever(true).job.model;
  nonlinrun::Factors(m, {0.002, 0.004});
  nonlinrun::Iterate(m.main, 1e-6, 30);
  run = RunWithProbe(m, "pushed", true);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err.find("collapse load"), std::string::npos) << run.err;
  EXPECT_EQ(run.err.find("snaps back"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("Look there for a material softening"), std::string::npos) << run.err;
  // Where the last part converged and its state was refused (held on either branch, a
  // point settles on the other's side), the stop says so, not that the iterations ran out.
  Subject bar = CrackingBar();
  nonlinrun::Factors(bar.job.model, {0.02, 0.06});
  target = Target{FaultSite::kHeldBranch, 2, 0, 0, true};
  run = RunWithProbe(bar.job.model, "held", true);
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("Combination 2: divided down to 1/1024 of its increment, it still fails there.\n"
                         "Its last part converged with a held softening branch the law does not take.\n"
                         "Held on either branch the point settles on the side of its kink that belongs to the\n"
                         "other: no state of the law lies near the last converged one"),
            std::string::npos)
      << run.err;
  EXPECT_NE(run.err.find("the arc-length control (ARC_LENGTH)"), std::string::npos) << run.err;
  EXPECT_EQ(run.err.find("maximum n. of iterations"), std::string::npos) << run.err;
  EXPECT_EQ(Results("held", bar.job.layout.nF, bar.job.layout.nP).records.size(), 1u);
  // A relaxation that took a step and then failed leaves the combination's prescribed
  // increment as it was: the stop still names the snap-back of a displacement control.
  moved = SnapBackBar(false);
  nonlinrun::Factors(moved.model, {0.05, 0.2});
  run = RunPastTheLimitPoint(moved.model, "relaxed", true, false, 1);
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.out.find("relaxing: step 1 at viscosity"), std::string::npos) << run.out;
  EXPECT_NE(run.err.find("Where the structure snaps back (its load\nand the displacement"), std::string::npos)
      << run.err;
}
