// Every law with a peak (tensile or compressive strength, yield, bond strength, spring
// strength) driven monotonically through it in tiny steps, 1e-9 and 1e-10 of strain (of
// slip, opening or displacement for the interfaces and springs): the stress never passes
// the strength by more than one step's worth, and past the peak the point stands where
// one step and ten steps to the same strain leave it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "materials/interface/bond_laws.h"
#include "materials/spring_laws.h"
#include "model/material.h"
#include "model/mesh.h"
#include "model/stress_state.h"
#include "support/material_driver.h"
#include "support/testfiles.h"

namespace {

// The stress after each total strain of a monotonic path, from a fresh point.
using PathStress = std::function<std::vector<double>(const std::vector<double>&)>;

struct Law {
  std::string name;
  PathStress run;
  double strength;  // the peak stress (magnitude)
  double peak;      // strain at the peak, signed as driven
  double modulus;   // steepest slope before the peak: one step moves the stress by modulus * h
  double after;     // a strain on the branch past the peak
  int coarse = 1;   // steps of the coarse path to the same strain
};

PathStress Uniaxial(int code, const MaterialRecord& m) {
  return [code, m](const std::vector<double>& strains) {
    std::vector<matdriver::Step> p;
    for (double e : strains) p.push_back({e, 3});
    std::vector<double> out;
    for (const matdriver::Response& r : matdriver::DriveUniaxial(code, m, p)) out.push_back(r.stress);
    return out;
  };
}

// sigma_x of a plane or solid point strained along x, the other stresses held at zero
// (lateral free) or the other strains at zero.
PathStress Continuum(int code, int type, const MaterialRecord& m, bool lateralFree = true) {
  return [code, type, m, lateralFree](const std::vector<double>& strains) {
    matdriver::ContinuumPoint p(code, type, m);
    const size_t n = static_cast<size_t>(p.n());
    std::vector<bool> free(n, lateralFree);
    free[0] = false;
    std::vector<double> out;
    double at = 0.0;
    for (double e : strains) {
      std::vector<double> d(n, 0.0);
      d[0] = e - at;
      at = e;
      out.push_back(p.Path(d, free, 1)[0]);
    }
    return out;
  };
}

// A bond or interface law of total relative displacements w (1-based, slips first):
// component k driven, the others at `rest`; the stress of component k.
template <typename R>
PathStress Interface(R start, std::function<void(R&, const double*, double*)> law, int k, double rest = 0.0) {
  return [start, law, k, rest](const std::vector<double>& strains) {
    R r = start;
    std::vector<double> out;
    for (double e : strains) {
      double w[4] = {0, rest, rest, rest}, sigma[4];
      w[k] = e;
      law(r, w, sigma);
      out.push_back(sigma[k]);
    }
    return out;
  };
}

// _NLMM320 by increments of its n relative displacements on an element of `type`.
PathStress Plastic320(const MaterialRecord& m, int type, int k) {
  return [m, type, k](const std::vector<double>& strains) {
    NLMM320_HD r{};
    r.State = 1;
    const int n = type == _INTERFACE_LINE_2D ? 2 : 3;
    std::vector<double> out;
    double at = 0.0;
    for (double e : strains) {
      double dw[4] = {0, 0, 0, 0}, sigma[4];
      dw[k] = e - at;
      at = e;
      CalcStress_NLMM320(PointContext{1, 1, 1, 1, 0}, m, StressStateOfType(type), n, r, dw, sigma);
      out.push_back(sigma[k]);
    }
    return out;
  };
}

MaterialRecord Record320(int kind, const std::vector<double>& v) { return matdriver::KindThenValues(kind, v); }

// A spring acting while d >= 0.
PathStress Spring(int kind, const MaterialRecord& m) {
  return [kind, m](const std::vector<double>& strains) {
    NLSMM_HDRecord r{};
    r.InUse = 1;
    std::vector<double> out;
    for (double d : strains) out.push_back(SpringLawForce(kind, m, -1.0, d, r));
    return out;
  };
}

constexpr double kE = 30000.0;

std::vector<Law> Laws() {
  std::vector<Law> laws;
  // Steel: the yield point (201 then a rising plateau, 202 and the smeared bars 145 a
  // smooth knee below fy).
  const MaterialRecord k201 = matdriver::Record({7.85e-9, 1.2e-5, 0.002, 400, 0.01, 420, 0.1, 600, 2});
  const MaterialRecord k202 = matdriver::Record({7.85e-9, 1.2e-5, 200000, 5000, 0.002, 400, 0.01, 0, 0.1, 600});
  const MaterialRecord k145 = matdriver::Record({7.85e-9, 1.2e-5, 200000, 5000, 0.002, 400, 0.02, 0, 0.1, 600, 0});
  laws.push_back({"201", Uniaxial(MAT_NLMM201, k201), 400, 0.002, 2e5, 0.005});
  laws.push_back({"202", Uniaxial(MAT_NLMM202, k202), 400, 0.002, 2e5, 0.005});
  laws.push_back({"145", Continuum(MAT_NLMM145, _PLANE_STRESS_QUAD, k145, false), 400, 0.002, 2e5, 0.005});
  // Fibre concrete: f_c 30 at 0.002, f_t 3 at 1.5e-4 (210) and 1e-4 (298, 299); 220 of
  // type 1 rises to 1.3389 f_c at 1.6049 eps_c and drops to nothing, type 2 peaks at f_c.
  const MaterialRecord k210 = matdriver::Record({2.4, 1e-5, 30000, 0.002, 30, 0.004, -0.00015, -3, -0.0006});
  const auto k220 = [](int type) {
    return matdriver::RecordWithInts(
        {double(type), 2.4, 1e-5, 30000, 0.002, 30, 0, -5000, 0.0035, 20, 0.0, 0.002, 38, 0, 0, 0}, {1});
  };
  const MaterialRecord k298 = matdriver::Record({2.4, 1e-5, 30000, 3, 30, 0.0035, 2e5, 1.5});
  const MaterialRecord k299 = matdriver::Record({2.4, 1e-5, 30000, 3, 30, 0.002, 0.0035});
  laws.push_back({"210 tension", Uniaxial(MAT_NLMM210, k210), 3, 0.00015, kE, 0.0003});
  laws.push_back({"210 compression", Uniaxial(MAT_NLMM210, k210), 30, -0.002, kE, -0.003});
  laws.push_back({"220 type 1", Uniaxial(MAT_NLMM220, k220(1)), 1.3389 * 30, -1.6049 * 0.002, kE, -0.004});
  laws.push_back({"220 type 2", Uniaxial(MAT_NLMM220, k220(2)), 30, -0.002, kE, -0.003});
  laws.push_back({"298 tension", Uniaxial(MAT_NLMM298, k298), 3, 1e-4, kE, 2e-4});
  laws.push_back({"299 tension", Uniaxial(MAT_NLMM299, k299), 3, 1e-4, kE, 2e-4});
  laws.push_back({"299 compression", Uniaxial(MAT_NLMM299, k299), 30, -0.002, kE, -0.003});
  // Plane rotating cracks, nu 0.2, uniaxial stress. The lateral strain of one step of
  // -0.002 from the start does not settle: the coarse paths take 10 and 100 steps.
  const MaterialRecord k211 = matdriver::RecordWithInts(
      {2.4e-9, 1e-5, 0.2, 30000, 0.002, 30, 0.01, -3, 0.1, 0.5, 0.4, 0.2, 0.05, 1, 1}, {14});
  laws.push_back({"211 tension", Continuum(MAT_NLMM211, _PLANE_STRESS_QUAD, k211), 3, 1e-4, kE, 2e-4});
  laws.push_back({"211 compression", Continuum(MAT_NLMM211, _PLANE_STRESS_QUAD, k211), 30, -0.002, kE, -0.003, 10});
  // Concrete plasticity in uniaxial compression (f_c 30, eps_c1 0.0022, alpha0 0.3). The
  // peaks of 122, 123 and 125 lie off f_c, where their surfaces meet the uniaxial path
  // (found with steps of 1e-10).
  const std::vector<double> v = {0.0, 0.0, 0.2, kE, 30, 3, 0.0022, 0.3};
  const MaterialRecord k121 = matdriver::Record({0.0, 0.0, 0.2, kE, 30, 0.0022, 0.3, 0.0});
  const MaterialRecord k122 = matdriver::Record({0.0, 0.0, 0.2, kE, 30, 3, 0.0022, 0.3});
  const auto k123 = [](int law) {
    return matdriver::RecordWithInts({0.0, 0.0, 0.2, kE, 30, 3, 0.0022, 0.3, double(law)}, {9});
  };
  const MaterialRecord k125 =
      matdriver::RecordWithInts({0.0, 0.0, 0.2, kE, 30, 3, 0.0022, 0.3, 1.0, 0, 0, 7, 8, 9}, {9});
  laws.push_back({"121", Continuum(MAT_NLMM121, _PLANE_STRESS_QUAD, k121), 30, -0.0022, kE, -0.004});
  laws.push_back({"122", Continuum(MAT_NLMM122, _SOLID_HEXA, k122), 29.8349563, -0.002202, kE, -0.004});
  laws.push_back({"123 plane", Continuum(MAT_NLMM123, _PLANE_STRESS_QUAD, k123(1)), 29.8349563, -0.002202, kE, -0.004});
  laws.push_back({"123 law 2", Continuum(MAT_NLMM123, _SOLID_HEXA, k123(2)), 29.8349592, -0.002202, kE, -0.004});
  laws.push_back({"125", Continuum(MAT_NLMM125, _SOLID_HEXA, k125), 29.8879373, -0.0022, kE, -0.004});
  // Frictional plasticity in uniaxial tension, c0 10 softening exponentially (kappa_c
  // 0.002), phi 0.5: Mohr-Coulomb and the cone of criterion 2 meet at 2 c cos(phi) /
  // (1 + sin(phi)); the cone of criterion 3 at k0 c / (1/sqrt(3) + alpha), w = 3 - sin(phi).
  const double sn = std::sin(0.5), cs = std::cos(0.5), w3 = 3.0 - sn;
  const double ftMC = 2 * 10 * cs / (1 + sn);
  const double ft3 = 6 / std::sqrt(3.0) * cs / w3 * 10 / (1 / std::sqrt(3.0) + 2 / std::sqrt(3.0) * sn / w3);
  for (int crit : {1, 2, 3}) {
    const MaterialRecord m =
        matdriver::RecordWithInts({0.0, 0.0, 0.2, kE, double(crit), 2, 10, 0.002, 1, 0.5, 0.5, 1}, {5, 6, 9});
    const double f = crit == 3 ? ft3 : ftMC;
    for (int type : {_SOLID_HEXA, _PLANE_STRESS_QUAD})
      laws.push_back({"124 criterion " + std::to_string(crit) + (type == _SOLID_HEXA ? " solid" : " plane"),
                      Continuum(MAT_NLMM124, type, m), f, f / kE, kE, 0.001});
  }
  // Bond and interfaces: 301 tau_max 5 at the slip 0.02 (slope alpha tau_max / s2 there);
  // 302 f_t 3 at the opening 3e-6; 303 the plateau tau_1 2 ending at 0.5; 305 under the
  // normal stress -2, 1 + 0.5 * 2; 306 tau_c 1 at 0.02, closed without pressure; 320
  // kind 1 the cohesion 1 at the slip 1e-4, kind 2 the tensile strength 1 at the opening
  // 1e-4 (line) and 5e-5 (surface).
  const PointContext at{1, 1, 1, 1, 0};
  const MaterialRecord k301 = matdriver::Record({0.01, 0.02, 5, 0.4, 0.3, 100});
  const MaterialRecord k302 = matdriver::Record({1e6, 1e6, 3, 0.02, 0.3, 0.1, 0.1, 0.2});
  const MaterialRecord k303 = matdriver::Record({0.4, 0.01, 0.5, 2, 1, 0.5, 200, 1e4, 0, 0});
  const MaterialRecord k305 = matdriver::Record({0.001, 0.002, 1, std::atan(0.5), 0.5, 0.5, 1000});
  MaterialRecord k306 = matdriver::Record({0.01, 0.02, 1, 0.4, 0.3, 2, 0.6, 1, 0.5, 1e6});
  std::snprintf(k306.Name2, sizeof k306.Name2, "%s", TestJobName().c_str());
  NLMM302_HD r302{};
  r302.InUse = 1;
  NLMM303_HD r303{};
  r303.RuleNumber = 1;
  NLMM304_HD r306{};
  r306.S = 1;
  laws.push_back({"301", Interface<NLMM301_HD>({}, [k301](NLMM301_HD& r, const double* w, double* s) {
                    CalcStress_NLMM301(k301, r, w, s);
                  }, 1), 5, 0.02, 100, 0.03});
  laws.push_back({"302", Interface<NLMM302_HD>(r302, [k302](NLMM302_HD& r, const double* w, double* s) {
                    CalcStress_NLMM302(k302, r, w, s);
                  }, 2), 3, 3e-6, 1e6, 0.01});
  laws.push_back({"303", Interface<NLMM303_HD>(r303, [k303, at](NLMM303_HD& r, const double* w, double* s) {
                    double secant;
                    CalcStress_NLMM303(at, k303, r, w[1], &s[1], &secant);
                  }, 1), 2, 0.5, 1000, 0.75});
  laws.push_back({"305", Interface<NLMM305_HD>({}, [k305](NLMM305_HD& r, const double* w, double* s) {
                    const double p[3] = {0, w[1], -0.002};
                    CalcStress_NLMM305(k305, kStateInterfaceLine2D, r, p, s);
                  }, 1), 2, 0.002, 2000, 0.004});
  laws.push_back({"306", Interface<NLMM304_HD>(r306, [k306, at](NLMM304_HD& r, const double* w, double* s) {
                    const double p[3] = {0, w[1], -1e-300};
                    CalcStress_NLMM306(at, k306, kStateInterfaceLine2D, r, p, s);
                  }, 1), 1, 0.02, 100, 0.04});
  const MaterialRecord shear320 = Record320(1, {0, 1, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0.05, 1e4, 2e4, 3e4, 1});
  const MaterialRecord surface320 =
      Record320(2, {1, 2, 2, 1, 0.6, 0.3, 0.4, 0.2, 1, 2, 0.5, 0.05, 0.5, 1e4, 1e4, 2e4, 1});
  laws.push_back({"320 shear", Plastic320(shear320, _INTERFACE_LINE_2D, 1), 1, 1e-4, 1e4, 0.002});
  laws.push_back({"320 tension line", Plastic320(surface320, _INTERFACE_LINE_2D, 2), 1, 1e-4, 1e4, 2e-3});
  laws.push_back({"320 tension surface", Plastic320(surface320, _INTERFACE_QUAD, 3), 1, 5e-5, 2e4, 0.002});
  // Springs: 101 of shape 1.5 peaks at 15 at 0.015; 102 at F2 12 at d2 0.002.
  laws.push_back({"spring 101", Spring(SPRMAT_NLSMM101, matdriver::RecordWithInts({1000, 10, 1.5, 2}, {4})), 15,
                  0.015, 1000, 0.0175});
  laws.push_back({"spring 102",
                  Spring(SPRMAT_NLSMM102, matdriver::RecordWithInts({1, 0.001, 10, 0.002, 12, 0.01, 4, 2}, {1})), 12,
                  0.002, 1e4, 0.005});
  return laws;
}

// The stress at e after `steps` equal steps from the start, and at `then` one step on.
double Coarse(const PathStress& run, double e, int steps, double then, double* after) {
  std::vector<double> p;
  for (int k = 1; k <= steps; k++) p.push_back(e * k / steps);
  p.push_back(then);
  const std::vector<double> s = run(p);
  *after = s.back();
  return s[s.size() - 2];
}

// 20 steps to 1000 h before the peak, 2000 steps of h through it, one step to `after`;
// the same strains in one and in ten steps (the law's coarse counts).
TEST(TinyStepPeak, TinyStepsStayWithinTheStrengthAndReachTheStateOfOneStep) {
  for (const Law& law : Laws()) {
    for (double h : {1e-9, 1e-10}) {
      SCOPED_TRACE(testing::Message() << law.name << ", steps of " << h);
      const double sign = law.peak > 0 ? 1.0 : -1.0;
      const double from = law.peak - sign * 1000 * h;
      std::vector<double> p;
      for (int k = 1; k <= 20; k++) p.push_back(from * k / 20);
      for (int k = 1; k <= 2000; k++) p.push_back(from + sign * k * h);
      const double mid = p.back();
      p.push_back(law.after);
      const std::vector<double> s = law.run(p);
      const double tinyMid = s[s.size() - 2], tinyAfter = s.back();
      double top = 0.0;
      for (size_t k = 0; k + 1 < s.size(); k++) top = std::max(top, sign * s[k]);
      const double tol = 1e-7 * law.strength;
      for (int steps : {law.coarse, 10 * law.coarse}) {
        double after;
        const double atMid = Coarse(law.run, mid, steps, law.after, &after);
        // A rising branch past the peak (the plateau of 201) lifts the bound to it.
        EXPECT_LE(top, std::max(law.strength, sign * atMid) + law.modulus * h + 1e-12 * law.strength);
        EXPECT_NEAR(tinyMid, atMid, tol) << steps << " steps";
        EXPECT_NEAR(tinyAfter, after, tol) << steps << " steps";
      }
    }
  }
  std::remove((TestJobName() + "_wrn306.out").c_str());
}

}  // namespace
