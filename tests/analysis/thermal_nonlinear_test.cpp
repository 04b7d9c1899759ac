// Transient heat conduction with temperature-dependent materials run end to end with both
// solvers: adiabatic hydration against its closed-form recurrence, the Eurocode
// conductivity and heat capacity of fire-exposed concrete against their integrals, a
// radiating face against the balance of conduction and radiation, restarts that repeat
// the uninterrupted run, and the refusals of the set-up.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "model/material.h"
#include "model/mesh.h"
#include "static_run.h"
#include "support/result_readers.h"
#include "support/testfiles.h"
#include "thermal_bar.h"

using staticrun::Solver;

namespace {

constexpr double kSigma = 5.670374419e-8;

// "<NLMM401>": rho, S, k, c, p5, p6, Ea, p8, AlphaT0, the rows (AlphaT, f), R.
tw::Rec Hydrating(double S, double Ea, const std::vector<std::pair<double, double>>& f) {
  tw::Rec r;
  r.S("hydrating").D(1.0).I(static_cast<int>(S)).Ds({1.0, 1.0, 1.0, 100.0, Ea, 1000.0}).D(0.0);
  r.I(static_cast<int>(f.size()));
  for (auto [a, v] : f) r.D(a).D(v);
  return r.D(8.314);
}

// "<NLMM451>": density law and rho, rho20; conductivity law and k; specific heat law, c
// and moisture u (law 1 constant, 2 the Eurocode curve).
tw::Rec FireConcrete(int kLaw, int cLaw) {
  return tw::Rec().S("fire").I(1).D(1.0).D(1.0).I(kLaw).D(1.0).I(cLaw).D(1.0).D(0.0);
}

// n hexahedra along x1 of one material, run nonlinear with alpha = 1 for the given steps.
ThermalBar NonlinearBar(int n, int kind, const tw::Rec& material, const std::vector<double>& steps) {
  ThermalBar b;
  tw::MainParams& m = b.model.main;
  m.analysisType = 6;
  m.materNonlinear = 1;
  m.thermalTheta = 1.0;
  m.thermalSteppingMethod = 2;
  m.convergenceCriterion = 2;
  m.tolerance = 1e-10;
  m.maxIterations = 30;
  m.precondResidualDecay = 1e-14;
  const char* block = kind == MAT_NLMM401 ? "<NLMM401>" : kind == MAT_NLMM451 ? "<NLMM451>" : "<THERMAL_ISOTROPIC_MATERIALS>";
  tw::AddRecord(b.model, block, material);
  AddHexaBar(b, n, tw::ElementProperty(1, n, _SOLID_HEXA_THERMAL, kind, 1, 0, 0));
  b.model.loadCases = {tw::LoadCase{}};
  AddSteps(b, steps);
  return b;
}

void InitialTemperature(ThermalBar& b, double T) {
  for (size_t i = 0; i < b.x.size(); i++)
    tw::AddRecord(b.model, "<THERMAL_TRANSIENT_INITIAL_CONDITIONS>", tw::Rec().I(static_cast<int>(i) + 1).D(T));
}

// Both ends held by load case 1 (or only the start when atEnd is false).
void HoldEnds(ThermalBar& b, double T0, double T1, bool atEnd = true) {
  b.Fix(true, atEnd);
  std::vector<tw::Rec> held = b.Prescribe(0.0, T0);
  if (atEnd)
    for (const tw::Rec& r : b.Prescribe(1.0, T1)) held.push_back(r);
  b.model.loadCases[0].blocks["<PRESCRIBED_POINT_TEMPERATURES>"] = held;
}

struct Outcome {
  ChildResult run;
  resultfile::DisplReactFile tq;
  resultfile::NonlinearExecParams ep;
};

class ThermalNonlinearRun : public staticrun::LinearStaticRun {
 protected:
  Outcome Run(ThermalBar& b, const Solver& s, const std::string& name = "job1") {
    b.model.main.storageTechnique = s.storage;
    b.model.main.linEqAlgorithm = s.algorithm;
    Outcome o;
    o.run = RunThermalJob(dir_, name, b, exe_);
    o.tq = resultfile::ReadDisplReact(dir_ + "/" + name + "_tq.bin", b.nF(), b.nP(), false, true);
    o.ep = resultfile::ReadNonlinearExecParams(dir_ + "/" + name + "_ep.bin", b.nF(), b.nP());
    return o;
  }
  static void ExpectSound(const Outcome& o, size_t steps) {
    ASSERT_EQ(o.run.status, 0) << o.run.out << o.run.err;
    ASSERT_TRUE(o.tq.error.empty()) << o.tq.error;
    ASSERT_TRUE(o.tq.closed);
    ASSERT_EQ(o.tq.records.size(), steps);
    ASSERT_TRUE(o.ep.error.empty()) << o.ep.error;
    ASSERT_TRUE(o.ep.closed);
    ASSERT_EQ(o.ep.entries.size(), steps);
  }
};

double T(const ThermalBar& b, const resultfile::DisplReactRecord& r, int p) {
  const size_t i = static_cast<size_t>(b.Index(p));
  return b.fixed[p - 1] ? r.presc.at(i) : r.free.at(i);
}

// Sum of the boundary heat fluxes of the held points at x.
double Flux(const ThermalBar& b, const resultfile::DisplReactRecord& r, double x) {
  double sum = 0.0;
  for (size_t i = 0; i < b.x.size(); i++)
    if (b.fixed[i] && b.x[i] == x) sum += r.react.at(static_cast<size_t>(b.Index(static_cast<int>(i) + 1)));
  return sum;
}

TEST_F(ThermalNonlinearRun, AdiabaticHydrationFollowsItsRecurrence) {
  // f(a) = 1 - a, p6 = 100, p8 = 1000, rho c = 1, dt = 1: a_{n+1} = a_n + 0.1 (1 - a_n) and
  // T_{n+1} - T_n = 100 (1 - a_n), so T_n - T_0 = 1000 (1 - 0.9^n).
  for (const Solver& s : staticrun::kSolvers) {
    SCOPED_TRACE(s.name);
    ThermalBar b = NonlinearBar(1, MAT_NLMM401, Hydrating(0, 0.0, {{0.0, 1.0}, {1.0, 0.0}}), std::vector<double>(10, 1.0));
    InitialTemperature(b, 20.0);
    const Outcome o = Run(b, s);
    ExpectSound(o, 10);
    if (HasFailure()) return;
    for (int n = 1; n <= 10; n++) {
      const double expected = 20.0 + 1000.0 * (1.0 - std::pow(0.9, n));
      for (int p = 1; p <= 8; p++) EXPECT_NEAR(T(b, o.tq.records[n - 1], p), expected, 1e-9) << "step " << n;
      EXPECT_EQ(o.ep.entries[n - 1].nIterations, 1) << "step " << n;
    }
    EXPECT_NEAR(T(b, o.tq.records[9], 1) - 20.0, 651.3215599, 1e-7);
    // The degree of hydration closes the history file: AlphaT, Q, Qdot of the last point.
    const std::vector<uint8_t> hd = resultfile::WithoutStamp(resultfile::ReadFileBytes(dir_ + "/job1_NLMM401_HD.bin"));
    const size_t closing = 4 + std::string("</HISTORICAL_DATA_OF_NONLINEAR_MATERIAL_MODEL>").size() + 1;
    ASSERT_GT(hd.size(), closing + 24);
    double alphaT;
    std::memcpy(&alphaT, hd.data() + hd.size() - closing - 24, 8);
    EXPECT_NEAR(alphaT, 0.6513215599, 1e-10);
  }
}

TEST_F(ThermalNonlinearRun, FireExposedConcreteFollowsTheEurocodeIntegrals) {
  for (const Solver& s : staticrun::kSolvers) {
    SCOPED_TRACE(s.name);
    // Conductivity: at the steady state the flux is int_20^600 lambda d(theta) = 690.7390133
    // and Phi = int lambda d(theta) is linear in x, which puts 261.13733 at mid-length.
    ThermalBar bar = NonlinearBar(20, MAT_NLMM451, FireConcrete(2, 1), {1e9, 1e9, 1e9});
    HoldEnds(bar, 600.0, 20.0);
    const Outcome o = Run(bar, s);
    ExpectSound(o, 3);
    if (HasFailure()) return;
    const resultfile::DisplReactRecord& last = o.tq.records.back();
    EXPECT_NEAR(T(bar, last, 41), 261.13733, 1e-5);
    EXPECT_NEAR(Flux(bar, last, 0.0), 690.7390133, 1e-6);
    EXPECT_NEAR(Flux(bar, last, 1.0), -690.7390133, 1e-6);

    // Heat capacity: heated by q = 1000 without losses from 20 degrees, the unit cube takes
    // int_20^300 c d(theta) / q = 269.5 to reach 300 (rho c(T) T would give 297.0): the
    // step stores the enthalpy, exactly.
    ThermalBar cube = NonlinearBar(1, MAT_NLMM451, FireConcrete(1, 2), std::vector<double>(539, 0.5));
    InitialTemperature(cube, 20.0);
    cube.model.loadCases[0].blocks["<VOLUMETRIC_INTERNAL_HEAT_GENERATION>"] = {tw::Rec().I(1).D(1000.0)};
    const Outcome h = Run(cube, s, "cube");
    ExpectSound(h, 539);
    if (HasFailure()) return;
    for (int p = 1; p <= 8; p++) EXPECT_NEAR(T(cube, h.tq.records.back(), p), 300.0, 1e-6);
  }
}

TEST_F(ThermalNonlinearRun, RadiatingFaceBalancesTheConduction) {
  // k = 1, T(0) = 100, black-body radiation to 0 degrees at x = 1: 100 - Ts equals
  // sigma ((Ts + 273.15)^4 - 273.15^4) at Ts = 16.505473.
  const double Ts = 16.505473;
  ASSERT_NEAR(100.0 - Ts, kSigma * (std::pow(Ts + 273.15, 4) - std::pow(273.15, 4)), 1e-5);
  // _THERMAL_ISO also in millimetres (sigma in W/(mm2 K4)): the same temperatures and
  // fluxes in as many iterations.
  struct Case {
    const char* name;
    int kind;
    double L;
  };
  const Case cases[] = {{"_NLMM451", MAT_NLMM451, 1.0},
                        {"_THERMAL_ISO", MAT_THERMAL_ISO, 1.0},
                        {"_THERMAL_ISO in mm", MAT_THERMAL_ISO, 1e3}};
  for (const Solver& s : staticrun::kSolvers) {
    std::vector<int> iterations;
    std::vector<double> metres;  // flux at x = 0, then the temperatures
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(s.name) + " " + c.name);
      const double L = c.L;
      const tw::Rec material = c.kind == MAT_NLMM451
                                   ? FireConcrete(1, 1)
                                   : tw::Material("thermal", "ddd", {1.0 / (L * L * L), 1.0 / L, 1.0});
      ThermalBar b = NonlinearBar(10, c.kind, material, {1e9, 1e9, 1e9});
      ScaleLengths(b, L);
      HoldEnds(b, 100.0, 0.0, false);
      tw::AddRecord(b.model, "<SURFACE_RADIATION_HEAT_TRANSFER>",
                    tw::Rec().Is({0, 0, 0, 10, b.endFace}).C(1).C(0).DList({1.0}).D(kSigma / (L * L)));
      b.model.loadCases[0].blocks["<SURFACE_FLUID_TEMPERATURE>"] = {
          tw::Rec().I(10).I(b.endFace).I(0).I(1).DList({0.0})};
      const Outcome o = Run(b, s);
      ExpectSound(o, 3);
      if (HasFailure()) return;
      const resultfile::DisplReactRecord& last = o.tq.records.back();
      for (int p = 41; p <= 44; p++) EXPECT_NEAR(T(b, last, p), Ts, 1e-6);
      EXPECT_NEAR(Flux(b, last, 0.0), 100.0 - Ts, 1e-6);
      std::vector<int> its;
      for (const resultfile::CombinationEntry& e : o.ep.entries) its.push_back(e.nIterations);
      std::vector<double> field = {Flux(b, last, 0.0)};
      for (int p = 1; p <= 44; p++) field.push_back(T(b, last, p));
      if (c.L != 1.0) {
        EXPECT_EQ(its, iterations);
        for (size_t i = 0; i < field.size(); i++) EXPECT_NEAR(field[i], metres[i], 1e-9 * 100.0) << i;
      }
      iterations = its;
      metres = field;
    }
  }
}

// rho c of Eurocode concrete (rho20 2300, moisture u percent), written out afresh from
// EN 1992-1-2: 3.3.2 (specific heat with the moisture peak) and 3.3.3 (density).
double EurocodeRhoC(double T, double u) {
  double c = 900.0;
  if (T > 100.0 && T <= 115.0) {
    const double c0 = 900.0 + (T - 100.0);
    c = u <= 1.5 ? c0 + (1470.0 - c0) * u / 1.5 : 1470.0 + (u - 1.5) * (2020.0 - 1470.0) / 1.5;
  } else if (T > 115.0 && T <= 200.0) {
    // From the peak at 115 down to 1000 at 200 (the 1.5 percent line with the law's
    // rounded intercept 2106).
    const double c0 = 900.0 + (T - 100.0), c15 = 2106.0 - 470.0 / 85.0 * T,
                 c30 = 2020.0 - (2020.0 - 1000.0) * (T - 115.0) / 85.0;
    c = u <= 1.5 ? c0 + (c15 - c0) * u / 1.5 : c15 + (u - 1.5) * (c30 - c15) / 1.5;
  } else if (T > 200.0 && T <= 400.0) {
    c = 1000.0 + (T - 200.0) / 2.0;
  } else if (T > 400.0) {
    c = 1100.0;
  }
  double r = 1.0;
  if (T > 115.0 && T <= 200.0) r = 1.0 - 0.02 * (T - 115.0) / 85.0;
  else if (T > 200.0 && T <= 400.0) r = 0.98 - 0.03 * (T - 200.0) / 200.0;
  else if (T > 400.0) r = 0.95 - 0.07 * (T - 400.0) / 800.0;
  return 2300.0 * r * c;
}

// A block of fire-exposed concrete, 0.2 m deep and 1 x 1 m across, in 40 hexahedra, from
// 20 degrees heated on its face x = 0.2 for 30 minutes in steps of 30 s (backward Euler)
// by convection (25 W/m2K) and radiation (emissivity 0.7) from the standard fire curve
// 20 + 345 log10(8 t + 1), t in minutes, the gas temperature of each step at its end.
// Through the moisture peak of the heat capacity near 100 degrees the iterations converge
// for u = 0, 1.5 and 3 percent (1.5 also with the conjugate gradient), and every step
// stores what its face takes in: the enthalpy gained at the points of the elements
// equals 30 s of the face's heat flow at the end of the step.
TEST_F(ThermalNonlinearRun, FireOnMoistConcreteStoresTheHeatItTakesIn) {
  const int n = 40, steps = 60;
  const double L = 0.2, dt = 30.0, h = 25.0, emissivity = 0.7;
  const auto fire = [](double t) { return 20.0 + 345.0 * std::log10(8.0 * t / 60.0 + 1.0); };
  struct Case {
    double u;
    const Solver* solver;
  };
  for (const Case& k : {Case{0.0, &staticrun::kGauss}, Case{1.5, &staticrun::kGauss}, Case{3.0, &staticrun::kGauss},
                        Case{1.5, &staticrun::kJPCG}}) {
    const double u = k.u;
    SCOPED_TRACE(std::to_string(u) + " " + k.solver->name);
    ThermalBar b =
        NonlinearBar(n, MAT_NLMM451, tw::Rec().S("fire").I(2).D(2300.0).D(2300.0).I(2).D(1.0).I(2).D(900.0).D(u), {});
    b.model.main.tolerance = 1e-9;
    std::vector<tw::Rec>& points = b.model.blocks["<POINT_COORDINATES>"];
    for (size_t i = 0; i < points.size(); i++) points[i] = tw::Rec().D(L * b.x[i]).D(i & 1).D((i >> 1) & 1);
    InitialTemperature(b, 20.0);
    tw::AddRecord(b.model, "<SURFACE_CONVECTION_HEAT_TRANSFER>",
                  tw::Rec().Is({0, 0, 0, n, b.endFace}).C(1).C(0).DList({h}));
    tw::AddRecord(b.model, "<SURFACE_RADIATION_HEAT_TRANSFER>",
                  tw::Rec().Is({0, 0, 0, n, b.endFace}).C(1).C(0).DList({emissivity}).D(kSigma));
    b.model.loadCases[0].blocks["<SURFACE_FLUID_TEMPERATURE>"] = {tw::Rec().I(n).I(b.endFace).I(1).I(1).DList({1.0})};
    for (int k = 1; k <= steps; k++) {
      tw::Combination c;
      c.duration = dt;
      c.factors = {{1, fire(k * dt)}};
      b.model.combinations.push_back(c);
    }
    const Outcome o = Run(b, *k.solver);
    ExpectSound(o, steps);
    if (HasFailure()) return;

    // Enthalpy from 0 degrees on a grid of 0.05 degrees that holds the break points of the
    // laws (midpoints: the jump at 100 degrees stays on its side), interpolated.
    std::vector<double> H(1, 0.0);
    const double dT = 0.05;
    for (int i = 1; i <= 24000; i++) H.push_back(H.back() + dT * EurocodeRhoC((i - 0.5) * dT, u));
    const auto enthalpy = [&](double T) {
      const size_t i = static_cast<size_t>(T / dT);
      return H[i] + (T - i * dT) / dT * (H[i + 1] - H[i]);
    };
    // Station temperatures (points 4 s + 1 .. 4 s + 4 alike) and the heat at the points
    // 1/2 -+ 1/(2 sqrt 3) of each element.
    const auto stored = [&](const resultfile::DisplReactRecord* r) {
      double sum = 0.0;
      for (int e = 0; e < n; e++)
        for (double g : {-1.0, 1.0}) {
          const double w = 0.5 + g * 0.5 / std::sqrt(3.0);
          const double Ta = r ? T(b, *r, 4 * e + 1) : 20.0, Tb = r ? T(b, *r, 4 * e + 5) : 20.0;
          sum += 0.5 * (L / n) * enthalpy(Ta + w * (Tb - Ta));
        }
      return sum;
    };
    double before = stored(nullptr), maxError = 0.0, total = 0.0;
    int iterations = 0;
    for (int k = 1; k <= steps; k++) {
      const resultfile::DisplReactRecord& r = o.tq.records[k - 1];
      const double Ts = T(b, r, 4 * n + 1), Tf = fire(k * dt);
      const double in =
          dt * (h * (Tf - Ts) + emissivity * kSigma * (std::pow(Tf + 273.15, 4) - std::pow(Ts + 273.15, 4)));
      const double after = stored(&r);
      maxError = std::max(maxError, std::fabs(after - before - in) / in);
      total += in;
      before = after;
      iterations = std::max(iterations, o.ep.entries[k - 1].nIterations);
    }
    EXPECT_LT(maxError, 1e-6);
    EXPECT_NEAR(before - stored(nullptr), total, 1e-6 * total);
    // Through the peak without cycling: a few Newton iterations per step.
    EXPECT_LE(iterations, 12);
  }
}

// Summary records and equilibrium-path records of two runs, equal but for the seconds.
void ExpectSameCourse(const resultfile::NonlinearExecParams& a, const resultfile::NonlinearExecParams& b) {
  ASSERT_EQ(a.entries.size(), b.entries.size());
  for (size_t k = 0; k < a.entries.size(); k++) {
    const resultfile::CombinationEntry &x = a.entries[k], &y = b.entries[k];
    EXPECT_EQ(x.offset, y.offset);
    EXPECT_EQ(x.combination, y.combination);
    ASSERT_EQ(x.nIterations, y.nIterations) << "entry " << k;
    for (size_t i = 0; i < x.iters.size(); i++) {
      EXPECT_EQ(x.iters[i].nTermsKFF, y.iters[i].nTermsKFF);
      EXPECT_EQ(x.iters[i].nTermsNCSB, y.iters[i].nTermsNCSB);
      EXPECT_EQ(x.steps[i].nIterJPCG, y.steps[i].nIterJPCG);
      EXPECT_EQ(x.steps[i].residualNorm, y.steps[i].residualNorm);
    }
    EXPECT_EQ(x.path.n, y.path.n);
    EXPECT_EQ(x.path.d1, 0.0);
    EXPECT_EQ(x.path.extF, y.path.extF);
    EXPECT_EQ(x.path.extP, y.path.extP);
  }
}

// Ten steps of a hydrating bar (heat capacity and conductivity follow the degree of
// hydration, Arrhenius rate) cooled at one end.
ThermalBar HydratingBar() {
  ThermalBar b = NonlinearBar(10, MAT_NLMM401, Hydrating(1, 5000.0, {{0.0, 1.0}, {1.0, 0.0}}),
                              std::vector<double>(10, 1.0));
  InitialTemperature(b, 20.0);
  HoldEnds(b, 20.0, 0.0, false);
  return b;
}

TEST_F(ThermalNonlinearRun, RestartAfterAnyStepRepeatsTheUninterruptedRun) {
  struct Case {
    int strategy;
    const Solver* solver;
  };
  const Case cases[] = {{1, &staticrun::kGauss}, {2, &staticrun::kGauss}, {3, &staticrun::kGauss},
                        {5, &staticrun::kGauss}, {2, &staticrun::kJPCG},  {4, &staticrun::kGauss}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.solver->name) + " strategy " + std::to_string(c.strategy));
    ThermalBar b = HydratingBar();
    b.model.main.iterativeAlgorithm = c.strategy;
    const Outcome fresh = Run(b, *c.solver, "fresh");
    ExpectSound(fresh, 10);
    ASSERT_EQ(Run(b, *c.solver, "bar").run.status, 0);
    b.model.main.nCombBeforeRestart = 6;
    const Outcome restarted = Run(b, *c.solver, "bar");
    ExpectSound(restarted, 10);
    if (HasFailure()) return;
    const std::string f = dir_ + "/fresh", r = dir_ + "/bar";
    if (c.strategy == 4) {
      // Strategy 4 reads the matrices of the first step back where the uninterrupted run
      // keeps those of the step before: the same temperatures to the tolerance.
      for (size_t k = 0; k < 10; k++)
        for (size_t i = 0; i < fresh.tq.records[k].free.size(); i++)
          EXPECT_NEAR(restarted.tq.records[k].free[i], fresh.tq.records[k].free[i], 1e-6);
      continue;
    }
    for (const char* suffix : {"_tq.bin", "_iq.bin", "_NLMM401_HD.bin", "_lcc.aux"})
      EXPECT_EQ(resultfile::WithoutStamp(resultfile::ReadFileBytes(r + suffix)),
                resultfile::WithoutStamp(resultfile::ReadFileBytes(f + suffix)))
          << suffix;
    ExpectSameCourse(restarted.ep, fresh.ep);
  }

  // A restart at the last converged step finds nothing left to do; one step beyond is
  // refused.
  ThermalBar b = HydratingBar();
  ASSERT_EQ(Run(b, staticrun::kGauss, "bar").run.status, 0);
  b.model.main.nCombBeforeRestart = 10;
  const Outcome atEnd = Run(b, staticrun::kGauss, "bar");
  ExpectSound(atEnd, 10);
  WriteTextFile(dir_ + "/bar_lcc.aux", "LAST_CONVERGED_COMBINATION = 6 ;\n");
  b.model.main.nCombBeforeRestart = 7;
  const Outcome beyond = Run(b, staticrun::kGauss, "bar");
  EXPECT_EQ(beyond.run.status, 1);
  EXPECT_NE(beyond.run.err.find("Restarting problem:\n   -> N. of combinations before restart = 7\n"
                                "   -> Last converged combination = 6\n"),
            std::string::npos)
      << beyond.run.err;
  EXPECT_NE(beyond.run.err.find("The n. of combinations before restart cannot exceed\nthe last converged combination."),
            std::string::npos);
}

// A restart that stops cuts the files of the earlier run back to its restart point first:
// the hydrating bar run through its ten steps, restarted after step 6 with an iteration
// limit that step 7 cannot meet, holds steps 1 to 6 in its temperature, heat-force and
// history files, no closing tag, and _lcc.aux names 6; restarted after 6 again, it ends as
// the uninterrupted run.
TEST_F(ThermalNonlinearRun, RestartThatStopsLeavesNoStepBeyondItsRestartPoint) {
  UseSanitizedProgram();
  ThermalBar b = HydratingBar();
  const Outcome fresh = Run(b, staticrun::kGauss, "fresh");
  ExpectSound(fresh, 10);
  ASSERT_EQ(Run(b, staticrun::kGauss, "bar").run.status, 0);
  b.model.main.nCombBeforeRestart = 6;
  b.model.main.maxIterations = 1;
  b.model.main.tolerance = 1e-30;
  const Outcome stopped = Run(b, staticrun::kGauss, "bar");
  EXPECT_EQ(stopped.run.status, 1);
  EXPECT_NE(stopped.run.err.find("   -> Combination: 7\n"), std::string::npos) << stopped.run.err;
  EXPECT_EQ(stopped.tq.error, "");
  EXPECT_FALSE(stopped.tq.closed);
  ASSERT_EQ(stopped.tq.records.size(), 6u);
  for (size_t k = 0; k < 6; k++) EXPECT_EQ(stopped.tq.records[k].free, fresh.tq.records[k].free);
  const resultfile::InternalForcesFile iq =
      resultfile::ReadInternalForces(dir_ + "/bar_iq.bin", b.nF(), b.nP(), true);
  EXPECT_FALSE(iq.closed);
  EXPECT_EQ(iq.records.size(), 6u);
  const std::vector<uint8_t> hd = resultfile::ReadFileBytes(dir_ + "/bar_NLMM401_HD.bin");
  const std::vector<uint8_t> whole = resultfile::ReadFileBytes(dir_ + "/fresh_NLMM401_HD.bin");
  // Six of the ten blocks of one size, after the heading.
  const size_t heading = 5 + std::strlen("<HISTORICAL_DATA_OF_NONLINEAR_MATERIAL_MODEL>");
  const size_t closing = heading + 1 + 34;
  ASSERT_EQ((whole.size() - heading - closing) % 10, 0u);
  ASSERT_EQ(hd.size(), heading + 6 * (whole.size() - heading - closing) / 10);
  EXPECT_TRUE(std::equal(hd.begin(), hd.end(), whole.begin()));
  const std::vector<uint8_t> lcc = resultfile::ReadFileBytes(dir_ + "/bar_lcc.aux");
  EXPECT_EQ(std::string(lcc.begin(), lcc.end()), "LAST_CONVERGED_COMBINATION = 6 ;\n");

  b.model.main.maxIterations = 30;
  b.model.main.tolerance = 1e-10;
  const Outcome restarted = Run(b, staticrun::kGauss, "bar");
  ExpectSound(restarted, 10);
  for (const char* suffix : {"_tq.bin", "_iq.bin", "_NLMM401_HD.bin", "_lcc.aux"})
    EXPECT_EQ(resultfile::WithoutStamp(resultfile::ReadFileBytes(dir_ + "/bar" + suffix)),
              resultfile::WithoutStamp(resultfile::ReadFileBytes(dir_ + "/fresh" + suffix)))
        << suffix;
}

// Restarted after every step, 1 to 3 of 4, the run repeats the uninterrupted one byte
// for byte: the hydrating bar (matrices that follow the temperatures), and a bar of
// constant conductivity and capacity by the trapezoidal rule with changing step lengths
// (matrices and factor kept from one step to the next, residual from the global
// matrices), under every stiffness update that can repeat it, with both solvers. (The
// restart of strategy 4 reads the saved matrices at every later step, where the
// uninterrupted run keeps those of its last update.)
TEST_F(ThermalNonlinearRun, RestartAfterEveryStepRepeatsTheUninterruptedRun) {
  const auto hydrating = [] {
    ThermalBar b = NonlinearBar(6, MAT_NLMM401, Hydrating(1, 5000.0, {{0.0, 1.0}, {1.0, 0.0}}), {1.0, 1.0, 1.0, 1.0});
    InitialTemperature(b, 20.0);
    HoldEnds(b, 20.0, 0.0, false);
    return b;
  };
  const auto constantOf = [](int kind) {
    ThermalBar b = kind == MAT_NLMM451
                       ? NonlinearBar(6, MAT_NLMM451, FireConcrete(1, 1), {0.01, 0.012, 0.012, 0.01})
                       : NonlinearBar(6, MAT_THERMAL_ISO, tw::Material("thermal", "ddd", {1.0, 1.0, 1.0}),
                                      {0.01, 0.012, 0.012, 0.01});
    b.model.main.thermalTheta = 0.5;
    b.model.main.thermalSteppingMethod = 3;
    for (size_t i = 0; i < b.x.size(); i++)
      tw::AddRecord(b.model, "<THERMAL_TRANSIENT_INITIAL_CONDITIONS>",
                    tw::Rec().I(static_cast<int>(i) + 1).D(100.0 * std::sin(3.0 * b.x[i])));
    HoldEnds(b, 0.0, 100.0 * std::sin(3.0));
    return b;
  };
  const auto constant = [constantOf] { return constantOf(MAT_THERMAL_ISO); };
  const auto constant451 = [constantOf] { return constantOf(MAT_NLMM451); };
  struct Case {
    const char* model;
    std::function<ThermalBar()> build;
    std::vector<int> strategies;
    bool history;
  };
  const Case cases[] = {{"hydrating", hydrating, {1, 2, 3, 4, 5}, true},
                        {"constant _THERMAL_ISO", constant, {1, 2, 3, 4, 5}, false},
                        {"constant _NLMM451", constant451, {1, 2, 3, 4, 5}, false}};
  for (const Case& c : cases)
    for (const Solver* s : {&staticrun::kGauss, &staticrun::kJPCG})
      for (int strategy : c.strategies) {
        SCOPED_TRACE(std::string(c.model) + " " + s->name + " strategy " + std::to_string(strategy));
        ThermalBar b = c.build();
        b.model.main.iterativeAlgorithm = strategy;
        const Outcome fresh = Run(b, *s, "fresh");
        ExpectSound(fresh, 4);
        ASSERT_EQ(Run(b, *s, "bar").run.status, 0);
        for (int r = 3; r >= 1; r--) {
          SCOPED_TRACE("restarted after step " + std::to_string(r));
          b.model.main.nCombBeforeRestart = r;
          const Outcome restarted = Run(b, *s, "bar");
          ExpectSound(restarted, 4);
          if (HasFailure()) return;
          const std::string f = dir_ + "/fresh", g = dir_ + "/bar";
          for (const char* suffix : {"_tq.bin", "_iq.bin", "_lcc.aux"})
            EXPECT_EQ(resultfile::WithoutStamp(resultfile::ReadFileBytes(g + suffix)),
                      resultfile::WithoutStamp(resultfile::ReadFileBytes(f + suffix)))
                << suffix;
          if (c.history) {
            EXPECT_EQ(resultfile::WithoutStamp(resultfile::ReadFileBytes(g + "_NLMM401_HD.bin")),
                      resultfile::WithoutStamp(resultfile::ReadFileBytes(f + "_NLMM401_HD.bin")));
          }
          ExpectSameCourse(restarted.ep, fresh.ep);
        }
      }
}

TEST_F(ThermalNonlinearRun, HeldEndsBelowAlphaHalfGiveTheLinearDriversTemperaturesAndFluxes) {
  // T = sin(pi x) with both ends held at 0 decays; k = rho c = 1. The free rows do not
  // involve the fluxes, and the fluxes of the forward rule and of alpha < 1/2 come from
  // the end-of-step balance: both drivers agree, and the flux through each end stays
  // k pi T(1/2) of the decaying mode, leaving the bar (to the discretisation error). In W
  // in metres and in millimetres alike.
  const double kPi = std::acos(-1.0);
  struct Case {
    double alpha;
    int method;
  };
  for (const LengthUnit& unit : kLengthUnits)
    for (const Case c : {Case{0.0, 1}, Case{1.0 / 3.0, 3}})
      for (const Solver& s : staticrun::kSolvers) {
        SCOPED_TRACE(std::string(s.name) + " alpha " + std::to_string(c.alpha) + ", " + unit.name);
        const double L = unit.L;
        Outcome o[2];
        for (int nonlinear = 0; nonlinear <= 1; nonlinear++) {
          const tw::Rec material = tw::Material("thermal", "ddd", {1.0 / (L * L * L), 1.0 / L, 1.0});
          ThermalBar b = NonlinearBar(20, MAT_THERMAL_ISO, material, std::vector<double>(40, 1e-4));
          ScaleLengths(b, L);
          b.model.main.storageTechnique = s.storage;
          b.model.main.linEqAlgorithm = s.algorithm;
          b.model.main.materNonlinear = nonlinear;
          b.model.main.thermalTheta = c.alpha;
          b.model.main.thermalSteppingMethod = c.method;
          for (size_t i = 0; i < b.x.size(); i++)
            tw::AddRecord(b.model, "<THERMAL_TRANSIENT_INITIAL_CONDITIONS>",
                          tw::Rec().I(static_cast<int>(i) + 1).D(std::sin(kPi * b.x[i])));
          HoldEnds(b, 0.0, 0.0);
          const std::string name = nonlinear ? "nl" : "lin";
          o[nonlinear].run = RunThermalJob(dir_, name, b, exe_);
          o[nonlinear].tq = resultfile::ReadDisplReact(dir_ + "/" + name + "_tq.bin", b.nF(), b.nP(), false, true);
          ASSERT_EQ(o[nonlinear].run.status, 0) << o[nonlinear].run.out << o[nonlinear].run.err;
          ASSERT_EQ(o[nonlinear].tq.records.size(), 40u);
          if (!nonlinear) continue;
          for (size_t k = 0; k < 40; k++) {
            const resultfile::DisplReactRecord& lin = o[0].tq.records[k];
            const resultfile::DisplReactRecord& nl = o[1].tq.records[k];
            for (size_t i = 0; i < lin.free.size(); i++) ASSERT_NEAR(nl.free[i], lin.free[i], 1e-9);
            for (size_t i = 0; i < lin.react.size(); i++) ASSERT_NEAR(nl.react[i], lin.react[i], 1e-8);
            const double mid = T(b, nl, 41);
            EXPECT_NEAR(Flux(b, nl, 0.0), -kPi * mid, 0.01 * kPi * mid) << "step " << k + 1;
            EXPECT_NEAR(Flux(b, nl, 1.0), -kPi * mid, 0.01 * kPi * mid) << "step " << k + 1;
          }
        }
      }
}

TEST_F(ThermalNonlinearRun, RefusedModels) {
  UseSanitizedProgram();
  struct Case {
    const char* name;
    void (*edit)(ThermalBar&);
    const char* message;
  };
  const Case cases[] = {
      {"path-dependent hydration", [](ThermalBar& b) { b.model.main.pathBehavior = 2; },
       "The degree of hydration of _NLMM401 advances once per step only\nwith PATH_BEHAVIOR _INDEPENDENT."},
      {"displacement norm", [](ThermalBar& b) { b.model.main.convergenceCriterion = 1; },
       "converges on the heat\nforce norm only: choose _FORCE_NORM."},
      {"negative step", [](ThermalBar& b) { b.model.combinations[3].duration = -1.0; },
       "The step duration of a combination of the thermal transient analysis\nmust be positive."},
      {"iteration limit",
       [](ThermalBar& b) {
         b.model.main.maxIterations = 1;
         b.model.main.tolerance = 1e-30;
       },
       "Main Newton-Raphson algorithm:\n   -> Combination: 1\n   -> Iteration: 1\n"
       "The maximum n. of iterations was reached without convergence.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ThermalBar b = HydratingBar();
    c.edit(b);
    const Outcome o = Run(b, staticrun::kGauss);
    EXPECT_EQ(o.run.status, 1) << o.run.out;
    EXPECT_NE(o.run.err.find(c.message), std::string::npos) << o.run.err;
  }
}

}  // namespace
