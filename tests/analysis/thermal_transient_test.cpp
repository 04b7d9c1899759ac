// Transient heat conduction run end to end with both solvers: the decay of the first
// mode of a bar against the amplification factors of the backward and trapezoidal rules,
// a steady field that must stay put with its boundary heat fluxes, and the refusals.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "model/mesh.h"
#include "static_run.h"
#include "thermal_bar.h"

using staticrun::Solver;

namespace {

const double kPi = std::acos(-1.0);
const double kRhoC = 1e6;  // rho c and k

// n hexahedra along x1 with rho c = k = 1e6 (diffusivity 1; the scale keeps the terms of
// the factored matrix well above the solve's 1e-8 skip threshold), both ends held by load case 1 at 0 (or at
// T(0), T(1) of the initial field), initial field T0(x) at every point; lengths in m
// over L (L = 1e3: the same bar in millimetres).
template <class F>
ThermalBar TransientBar(int n, double alpha, const std::vector<double>& steps, F T0, double L = 1.0) {
  ThermalBar b;
  b.model.main.analysisType = 6;
  b.model.main.thermalTheta = alpha;
  b.model.main.thermalSteppingMethod = alpha == 0.0 ? 1 : alpha == 1.0 ? 2 : 3;
  tw::AddRecord(b.model, "<THERMAL_ISOTROPIC_MATERIALS>",
                tw::Material("thermal", "ddd", {1e3 / (L * L * L), kRhoC / L, 1e3}));
  AddHexaBar(b, n, tw::ElementProperty(1, n, _SOLID_HEXA_THERMAL, MAT_THERMAL_ISO, 1, 0, 0));
  ScaleLengths(b, L);
  b.Fix(true, true);
  for (size_t i = 0; i < b.x.size(); i++)
    tw::AddRecord(b.model, "<THERMAL_TRANSIENT_INITIAL_CONDITIONS>",
                  tw::Rec().I(static_cast<int>(i) + 1).D(T0(b.x[i])));
  std::vector<tw::Rec> held = b.Prescribe(0.0, T0(0.0));
  for (const tw::Rec& r : b.Prescribe(1.0, T0(1.0))) held.push_back(r);
  tw::LoadCase lc;
  lc.blocks = {{"<PRESCRIBED_POINT_TEMPERATURES>", held}};
  b.model.loadCases = {lc};
  AddSteps(b, steps);
  return b;
}

class ThermalTransientRun : public staticrun::LinearStaticRun {
 protected:
  staticrun::Outcome Run(ThermalBar& b, const Solver& s) {
    b.model.main.storageTechnique = s.storage;
    b.model.main.linEqAlgorithm = s.algorithm;
    b.model.main.precondResidualDecay = 1e-14;
    staticrun::Outcome o;
    o.run = RunThermalJob(dir_, "job1", b, exe_);
    o.dr = resultfile::ReadDisplReact(dir_ + "/job1_tq.bin", b.nF(), b.nP(), false, true);
    o.ep = resultfile::ReadLinearExecParams(dir_ + "/job1_ep.bin");
    return o;
  }
  // A sound run: success, one record per step, the closing tags, the assembly record and
  // one solve record per step from the conjugate gradient only.
  void ExpectSteps(const staticrun::Outcome& o, const Solver& s, size_t steps) {
    ASSERT_EQ(o.run.status, 0) << o.run.out << o.run.err;
    ASSERT_TRUE(o.dr.error.empty()) << o.dr.error;
    ASSERT_TRUE(o.dr.closed);
    ASSERT_EQ(o.dr.records.size(), steps);
    for (size_t k = 0; k < steps; k++) EXPECT_EQ(o.dr.records[k].id, static_cast<int>(k + 1));
    ASSERT_TRUE(o.ep.error.empty()) << o.ep.error;
    EXPECT_TRUE(o.ep.closed);
    EXPECT_GT(o.ep.iter.nTermsKFF, 0);
    EXPECT_EQ(o.ep.steps.size(), s.algorithm == 2 ? steps : 0u);
  }
};

double T(const ThermalBar& b, const resultfile::DisplReactRecord& r, int p) {
  const size_t i = static_cast<size_t>(b.Index(p));
  return b.fixed[p - 1] ? r.presc.at(i) : r.free.at(i);
}

TEST_F(ThermalTransientRun, FirstModeDecaysByTheAmplificationFactorOfTheRule) {
  // sin(pi x) is a mode of the consistent 1-D matrices of the bar: each step multiplies
  // it by the rule's factor of the discrete eigenvalue.
  const double h = 0.05;
  const double lambda = 6.0 / (h * h) * (1.0 - std::cos(kPi * h)) / (2.0 + std::cos(kPi * h));
  ASSERT_NEAR(lambda, 9.889914611, 1e-9);
  const double dt = 1e-3;
  const double backward = std::pow(1.0 + lambda * dt, -100);
  // The start from the loads at t0 (none here) lets the field decay from the first step.
  const double trapezoidal = std::pow((1.0 - lambda * dt / 2) / (1.0 + lambda * dt / 2), 100);
  ASSERT_NEAR(backward, 0.3737631587, 1e-10);
  ASSERT_NEAR(trapezoidal, 0.3719486312, 1e-10);
  struct Case {
    double alpha;
    std::vector<double> steps;
    double factor;
  };
  const Case cases[] = {
      {1.0, std::vector<double>(100, dt), backward},
      {0.5, std::vector<double>(100, dt), trapezoidal},
      // Changing steps rebuild the effective matrix each time.
      {1.0, {1e-3, 2e-3, 1e-3}, 1.0 / ((1 + lambda * 1e-3) * (1 + lambda * 2e-3) * (1 + lambda * 1e-3))},
  };
  // In metres and in millimetres alike.
  for (const LengthUnit& unit : kLengthUnits)
    for (const Solver& s : staticrun::kSolvers)
      for (const Case& c : cases) {
        SCOPED_TRACE(std::string(s.name) + " alpha " + std::to_string(c.alpha) + " steps " +
                     std::to_string(c.steps.size()) + ", " + unit.name);
        ThermalBar b = TransientBar(20, c.alpha, c.steps, [](double x) { return std::sin(kPi * x); }, unit.L);
        const staticrun::Outcome o = Run(b, s);
        ExpectSteps(o, s, c.steps.size());
        if (HasFailure()) return;
        const resultfile::DisplReactRecord& last = o.dr.records.back();
        for (int p = 1; p <= static_cast<int>(b.x.size()); p++)
          EXPECT_NEAR(T(b, last, p), c.factor * std::sin(kPi * b.x[p - 1]), 1e-9) << "point " << p;
        if (c.steps.size() == 100) {
          EXPECT_NEAR(T(b, last, 41), std::exp(-kPi * kPi / 10), 0.003 * 0.3727078);
        }
      }
}

// The decaying first mode over t = 0.1 in 25, 50 and 100 steps against the exact decay
// exp(-lambda t) of the discrete mode: the trapezoidal rule (alpha = 1/2) is second order
// from the first step (the error falls fourfold per halving), the backward rule first
// order (twofold), in both drivers.
TEST_F(ThermalTransientRun, TrapezoidalRuleIsSecondOrderFromTheStart) {
  const double h = 0.05, tEnd = 0.1;
  const double lambda = 6.0 / (h * h) * (1.0 - std::cos(kPi * h)) / (2.0 + std::cos(kPi * h));
  const double exact = std::exp(-lambda * tEnd);
  for (const Solver& s : staticrun::kSolvers)
    for (bool nonlinear : {false, true})
      for (double alpha : {0.5, 1.0}) {
        SCOPED_TRACE(std::string(s.name) + (nonlinear ? " nonlinear" : " linear") + " alpha " + std::to_string(alpha));
        std::vector<double> errors;
        for (int n : {25, 50, 100}) {
          ThermalBar b = TransientBar(20, alpha, std::vector<double>(n, tEnd / n), [](double x) { return std::sin(kPi * x); });
          if (nonlinear) {
            tw::MainParams& m = b.model.main;
            m.materNonlinear = 1;
            m.convergenceCriterion = 2;
            m.tolerance = 1e-12;
            m.maxIterations = 30;
          }
          const staticrun::Outcome o = Run(b, s);
          ASSERT_EQ(o.run.status, 0) << o.run.out << o.run.err;
          ASSERT_EQ(o.dr.records.size(), static_cast<size_t>(n));
          errors.push_back(T(b, o.dr.records.back(), 41) - exact);  // x = 1/2, sin = 1
        }
        const double order = alpha == 0.5 ? 4.0 : 2.0;
        EXPECT_NEAR(errors[0] / errors[1], order, 0.1 * order) << errors[0] << " " << errors[1];
        EXPECT_NEAR(errors[1] / errors[2], order, 0.1 * order) << errors[1] << " " << errors[2];
      }
}

// The nonlinear driver on data whose matrix cannot change (_THERMAL_ISO, and _NLMM451 with
// its constant laws) keeps its factor over the steps of one length and refactorises when
// the length changes: it follows the first mode's decay of the linear driver step by step.
TEST_F(ThermalTransientRun, NonlinearDriverOnConstantMaterialsFollowsTheLinearDriver) {
  UseSanitizedProgram();
  const std::vector<double> steps = {1e-3, 1e-3, 2e-3, 2e-3, 1e-3, 1e-3};
  const auto mode = [](double x) { return std::sin(kPi * x); };
  for (const Solver& s : staticrun::kSolvers) {
    ThermalBar lin = TransientBar(20, 1.0, steps, mode);
    const staticrun::Outcome ref = Run(lin, s);
    ExpectSteps(ref, s, steps.size());
    if (HasFailure()) return;
    for (int kind : {MAT_THERMAL_ISO, MAT_NLMM451}) {
      SCOPED_TRACE(std::string(s.name) + (kind == MAT_NLMM451 ? " _NLMM451" : " _THERMAL_ISO"));
      ThermalBar b = TransientBar(20, 1.0, steps, mode);
      tw::MainParams& m = b.model.main;
      m.materNonlinear = 1;
      m.convergenceCriterion = 2;
      m.tolerance = 1e-10;
      m.maxIterations = 30;
      if (kind == MAT_NLMM451) {
        // rho = 1e3 (law 1), k = 1e6 (law 1), c = 1e3 (law 1): the _THERMAL_ISO values.
        b.model.blocks.erase("<THERMAL_ISOTROPIC_MATERIALS>");
        tw::AddRecord(b.model, "<NLMM451>", tw::Rec().S("fire").I(1).D(1e3).D(1e3).I(1).D(kRhoC).I(1).D(1e3).D(0.0));
        b.model.blocks["<ELEMENT_PROPERTIES>"] = {tw::ElementProperty(1, 20, _SOLID_HEXA_THERMAL, MAT_NLMM451, 1, 0, 0)};
      }
      tw::WriteDataFile(dir_ + "/nl", b.model);
      WriteTextFile(dir_ + "/nl_ctrl.dat", "<OUTPUT_CONTROL>\n</OUTPUT_CONTROL>\n");
      const ChildResult run = RunProgram(exe_, {"nl"}, dir_);
      ASSERT_EQ(run.status, 0) << run.out << run.err;
      const resultfile::DisplReactFile tq = resultfile::ReadDisplReact(dir_ + "/nl_tq.bin", b.nF(), b.nP(), false, true);
      ASSERT_TRUE(tq.error.empty()) << tq.error;
      ASSERT_EQ(tq.records.size(), steps.size());
      for (size_t k = 0; k < steps.size(); k++)
        for (int p = 1; p <= static_cast<int>(b.x.size()); p++)
          EXPECT_NEAR(T(b, tq.records[k], p), T(lin, ref.dr.records[k], p), 1e-9) << "step " << k + 1 << ", point " << p;
    }
  }
}

TEST_F(ThermalTransientRun, SteadyFieldStaysWithItsBoundaryHeatFluxes) {
  // T = 100 (1 - x) held at both ends: k dT/dx = 100 k through the unit section, 25 k per
  // end node, entering at x = 0 and leaving at x = 1, whatever the rule, in W in metres
  // and in millimetres.
  for (const LengthUnit& unit : kLengthUnits)
    for (const Solver& s : staticrun::kSolvers)
      for (double alpha : {1.0, 0.5, 1.0 / 3.0, 0.0}) {
        SCOPED_TRACE(std::string(s.name) + " alpha " + std::to_string(alpha) + ", " + unit.name);
        ThermalBar b =
            TransientBar(20, alpha, std::vector<double>(60, 1e-4), [](double x) { return 100 * (1 - x); }, unit.L);
        const staticrun::Outcome o = Run(b, s);
        ExpectSteps(o, s, 60);
        if (HasFailure()) return;
        for (const resultfile::DisplReactRecord& r : o.dr.records)
          for (int p = 1; p <= static_cast<int>(b.x.size()); p++) {
            const double x = b.x[p - 1];
            ASSERT_NEAR(T(b, r, p), 100 * (1 - x), 1e-9) << "step " << r.id << " point " << p;
            if (!b.fixed[p - 1]) continue;
            const double R = r.react.at(static_cast<size_t>(b.Index(p)));
            ASSERT_NEAR(R, x == 0.0 ? 25 * kRhoC : -25 * kRhoC, 1e-9 * kRhoC) << "step " << r.id << " point " << p;
          }
      }
}

// Below theta = 1/2 the rule is stable for steps up to 2 / ((1 - 2 theta) lambda_max). For
// the held hexahedron bar of unit section the pencil of the trilinear matrices separates
// by axes: lambda_max = 6/h^2 (1 - cos t)/(2 + cos t) at t = (n - 1) pi / n along the bar
// (diffusivity 1) plus 12 for each of the two unit-wide transverse directions. A step
// just inside the limit runs and decays, one just beyond it is refused before its first
// result, naming the step and the limit, in both drivers and with both solvers.
TEST_F(ThermalTransientRun, StepsBeyondTheStableLimitOfTheRuleAreRefused) {
  UseSanitizedProgram();
  const int n = 20;
  const double h = 1.0 / n, t = (n - 1) * kPi / n;
  const double lambdaMax = 6.0 / (h * h) * (1.0 - std::cos(t)) / (2.0 + std::cos(t)) + 24.0;
  for (double alpha : {0.0, 0.25})
    for (int nonlinear = 0; nonlinear <= 1; nonlinear++)
      for (const Solver& s : staticrun::kSolvers)
        for (double ratio : {0.97, 1.03}) {
          SCOPED_TRACE(std::string(s.name) + " alpha " + std::to_string(alpha) + (nonlinear ? " nonlinear" : "") +
                       " step/limit " + std::to_string(ratio));
          const double limit = 2.0 / ((1.0 - 2.0 * alpha) * lambdaMax);
          ThermalBar b = TransientBar(n, alpha, std::vector<double>(20, ratio * limit),
                                      [](double x) { return std::sin(kPi * x); });
          if (nonlinear) {
            tw::MainParams& m = b.model.main;
            m.materNonlinear = 1;
            m.convergenceCriterion = 2;
            m.tolerance = 1e-10;
            m.maxIterations = 30;
          }
          const staticrun::Outcome o = Run(b, s);
          if (ratio < 1.0) {
            ASSERT_EQ(o.run.status, 0) << o.run.out << o.run.err;
            ASSERT_EQ(o.dr.records.size(), 20u);
            for (int p = 1; p <= static_cast<int>(b.x.size()); p++)
              EXPECT_LT(std::fabs(T(b, o.dr.records.back(), p)), 1.0) << "point " << p;
            continue;
          }
          ASSERT_EQ(o.run.status, 1) << o.run.out;
          EXPECT_NE(o.run.err.find("-> Combination: 1\n"), std::string::npos) << o.run.err;
          const std::string head = "The step duration ";
          const size_t at = o.run.err.find(head);
          ASSERT_NE(at, std::string::npos) << o.run.err;
          EXPECT_NEAR(std::stod(o.run.err.substr(at + head.size())), ratio * limit, 1e-6 * limit);
          const std::string word = "stable limit ";
          const size_t w = o.run.err.find(word);
          ASSERT_NE(w, std::string::npos) << o.run.err;
          // Estimated from below: never shorter than the true limit, within a few tenths of
          // a percent (the top modes of the bar lie 12 apart out of 4700).
          const double printed = std::stod(o.run.err.substr(w + word.size()));
          EXPECT_GE(printed, limit * (1.0 - 1e-6));
          EXPECT_LE(printed, limit * 1.005);
          EXPECT_FALSE(o.dr.closed);
          EXPECT_TRUE(o.dr.records.empty());
        }
}

TEST_F(ThermalTransientRun, RefusedModels) {
  UseSanitizedProgram();
  struct Case {
    const char* name;
    void (*edit)(ThermalBar&);
    const char* message;
  };
  const Case cases[] = {
      {"zero step duration", [](ThermalBar& b) { b.model.combinations[1].duration = 0.0; },
       "The step duration of a combination of the thermal transient analysis\nmust be positive."},
      {"initial temperature off the mesh",
       [](ThermalBar& b) {
         tw::AddPoint(b.model, 5.0, 5.0, 5.0);
         b.x.push_back(5.0);
         b.fixed.push_back(false);
         tw::AddRecord(b.model, "<THERMAL_TRANSIENT_INITIAL_CONDITIONS>",
                       tw::Rec().I(static_cast<int>(b.x.size())).D(3.0));
       },
       "An initial temperature is given at a point without temperature"},
      {"no combination", [](ThermalBar& b) { b.model.combinations.clear(); }, "The n. of combinations cannot be null."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ThermalBar b = TransientBar(4, 1.0, {0.1, 0.1}, [](double) { return 0.0; });
    c.edit(b);
    const staticrun::Outcome o = Run(b, staticrun::kGauss);
    EXPECT_EQ(o.run.status, 1) << o.run.out;
    EXPECT_NE(o.run.err.find(c.message), std::string::npos) << o.run.err;
    if (std::string(c.name) == "zero step duration") {
      EXPECT_NE(o.run.err.find("-> Combination: 2"), std::string::npos);
    }
  }
}

}  // namespace

