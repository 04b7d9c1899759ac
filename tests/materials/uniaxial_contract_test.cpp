// Every uniaxial law through both of its hosts, the bar and the beam fibre: the same
// stresses along loading, unloading and reversed paths, a tangent that matches the slope
// of the stress, and the two tangent policies.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <vector>

#include "materials/material_point.h"
#include "materials/uniaxial/uniaxial_law.h"
#include "support/material_driver.h"

namespace {

using matdriver::Host;

struct LawCase {
  int code;
  MaterialRecord m;
  // Strains (tension positive) of a loading path past the elastic range, of an unloading
  // after it, and of a reversal through zero; the slope is checked at each path's end.
  std::vector<double> load, unload, reverse;
  // Paths (bit 1 load, 2 unload, 4 reverse) whose stored tangent is not the slope by the
  // law's own choice.
  int notSlope = 0;
};

std::vector<LawCase> Cases() {
  const MaterialRecord k220 = matdriver::RecordWithInts(
      {2.0, 2.4, 1e-5, 30000, 0.002, 30, 0, -5000, 0.0035, 20, 0.0, 0.002, 38, 0, 0, 0}, {1});
  return {
      {MAT_LIN_ISO, matdriver::Record({7.85e-9, 1.2e-5, 2e5, 0.3}), {0.001}, {0.002, 0.001}, {0.002, -0.001}},
      {MAT_NLMM201, matdriver::Record({7.85e-9, 1.2e-5, 0.002, 400, 0.01, 420, 0.1, 600, 2}),
       {0.0005, 0.02, 0.03},
       {0.02, 0.03, 0.029},
       {0.02, 0.03, -0.01}},
      {MAT_NLMM202, matdriver::Record({7.85e-9, 1.2e-5, 200000, 5000, 0.002, 400, 0.01, 0, 0.1, 600}),
       {0.001, 0.015, 0.02},
       {0.015, 0.02, 0.0195},
       {0.015, 0.02, -0.005},
       2},  // the stored tangent of a reversal branch is not the branch's slope
      {MAT_NLMM210, matdriver::Record({2.4, 1e-5, 30000, 0.002, 30, 0.004, -0.00015, -3, -0.0006}),
       {-0.0005, -0.001, -0.0015},
       {-0.001, -0.0015, -0.0013},
       {-0.001, -0.0015, 0.0001}},
      {MAT_NLMM220, k220, {-0.0005, -0.001, -0.0015}, {-0.001, -0.0015, -0.0013}, {-0.001, -0.0015, 0.0001}},
      {MAT_NLMM298, matdriver::Record({2.4, 1e-5, 30000, 3, 30, 0.0035, 2e5, 1.5}),
       {-0.0005, -0.001},
       {-0.0005, -0.001, -0.0007},
       {-0.0005, -0.001, 0.00005}},
      {MAT_NLMM299, matdriver::Record({2.4, 1e-5, 30000, 3, 30, 0.002, 0.0035}),
       {-0.0005, -0.001},
       {-0.0005, -0.001, -0.0007},
       {-0.0005, -0.001, 0.00005},
       1},  // the initial modulus on the compression curve, a stable tangent
  };
}

std::vector<matdriver::Step> Path(const std::vector<double>& strains) {
  std::vector<matdriver::Step> p;
  for (double e : strains) p.push_back({e, 3});
  return p;
}

TEST(UniaxialContract, EveryLawGivesTheSameStressThroughBothHostsAndItsTangentIsTheSlope) {
  const std::vector<LawCase> cases = Cases();
  std::set<int> covered;
  for (const LawCase& c : cases) {
    covered.insert(c.code);
    const UniaxialLaw* law = UniaxialLawOf(c.code);
    ASSERT_NE(law, nullptr) << c.code;
    const double E0 = UniaxialInitialModulus(c.code, c.m);
    const char* names[3] = {"load", "unload", "reverse"};
    const std::vector<double>* paths[3] = {&c.load, &c.unload, &c.reverse};
    for (int k = 0; k < 3; k++) {
      SCOPED_TRACE(testing::Message() << MaterialKindName(c.code) << " " << names[k]);
      const std::vector<matdriver::Step> p = Path(*paths[k]);
      const auto bar = matdriver::DriveUniaxial(c.code, c.m, p, Host::kBar);
      const auto fibre = matdriver::DriveUniaxial(c.code, c.m, p, Host::kFibre);
      for (size_t i = 0; i < p.size(); i++) {
        EXPECT_NEAR(bar[i].stress, fibre[i].stress, 1e-12 * E0 * std::fabs(p[i].strain)) << i;
        EXPECT_NEAR(bar[i].pointTangent, fibre[i].pointTangent, 1e-9 * E0) << i;
      }
      const size_t last = p.size() - 1;
      for (Host h : {Host::kBar, Host::kFibre}) {
        const double slope = matdriver::FiniteDifferenceSlope(c.code, c.m, p, last, 1e-8, h);
        if ((c.notSlope & (1 << k)) == 0) {
          EXPECT_NEAR(bar[last].pointTangent, slope, 1e-5 * E0);
        }
      }
      // The policies: the bar takes the law's tangent from its third iteration on, the
      // fibre after its first step, kept off zero by its share.
      EXPECT_EQ(bar[last].tangent, law->source == kTangentElastic ? E0 : bar[last].pointTangent);
      EXPECT_EQ(fibre[0].tangent, law->source == kTangentOfBranch ? fibre[0].pointTangent : E0);
      EXPECT_EQ(fibre[last].tangent, std::max(fibre[last].pointTangent, law->fibreShare * E0));
    }
  }
  for (const int* code = UniaxialLawCodes(); *code != 0; code++) EXPECT_EQ(covered.count(*code), 1u) << *code;
}

TEST(UniaxialContract, TheBarTakesTheInitialModulusInItsFirstTwoIterations) {
  for (const LawCase& c : Cases()) {
    if (UniaxialLawOf(c.code)->source != kTangentStored) continue;
    const double E0 = UniaxialInitialModulus(c.code, c.m);
    std::vector<matdriver::Step> p = Path(c.load);
    for (int it : {1, 2}) {
      p.back().iteration = it;
      EXPECT_EQ(matdriver::DriveUniaxial(c.code, c.m, p, Host::kBar).back().tangent, E0) << c.code;
    }
  }
}

}  // namespace

// Small reversals of the cyclic steel in the yielded range, as the iterates past a snap
// give its bars: branches whose target lies on the straight line from their origin (its
// tangent the secant) once ended in an internal error. The stress stays within the
// ultimate strength and no step changes it faster than the initial modulus allows.
TEST(UniaxialContract, SteelReversingOnItsElasticLineStaysOnItsCurves) {
  const MaterialRecord m = matdriver::Record({7.85e-9, 1.2e-5, 200000, 5000, 0.002, 400, 0.01, 0, 0.1, 600});
  const std::vector<std::vector<double>> histories = {
      {-0.00137900906, -0.00468659958, -0.00392786086, -0.00464809892, -0.00430404417, -0.00442686578,
       -0.00377442353, -0.0029994171, -0.00365273642, -0.00252274706, -0.00264842976, -0.00322647759},
      {-0.000361723776, -0.0029009244, -0.00239446183, -0.002711037, -0.00240554797, -0.00275756286,
       -0.00292343384, -0.00204906118, -0.00196726481, -0.00208325429, -0.00175741984, -0.00248729157}};
  for (const std::vector<double>& h : histories)
    for (Host host : {Host::kBar, Host::kFibre}) {
      const std::vector<matdriver::Response> r = matdriver::DriveUniaxial(MAT_NLMM202, m, Path(h), host);
      double strain = 0.0, stress = 0.0;
      for (size_t i = 0; i < h.size(); i++) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(std::isfinite(r[i].stress) && std::isfinite(r[i].pointTangent));
        EXPECT_LE(std::fabs(r[i].stress), 600.0);
        EXPECT_LE(std::fabs(r[i].stress - stress), 200000.0 * std::fabs(h[i] - strain) * (1.0 + 1e-9));
        strain = h[i];
        stress = r[i].stress;
      }
    }
}

