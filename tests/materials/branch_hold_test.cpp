// Held branches of a softening _NLMM211 point within one attempt: a direction past its
// tensile strength whose iterates flip between its falling envelope and its unloading
// line is held, from iteration 10, on one branch extended past the kink (the envelope's
// line back, the elastic unloading line on); a converged iterate on the other side changes
// the branch once and fails the attempt the second time. Outside an attempt nothing moves.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>

#include "materials/branch_hold.h"
#include "materials/elastic.h"
#include "materials/uniaxial/concrete_cyclic.h"
#include "model/material.h"
#include "numcore/numcore.h"
#include "support/material_driver.h"

namespace {

// nu 0, E 30000, f_t 3, trilinear (0.1, 0.5), (0.4, 0.2), G_f 0.05, band 1: the first
// softening line runs from (1e-4, 3) to (0.1 eps_u, 1.5).
MaterialRecord Concrete() {
  return matdriver::RecordWithInts({2.4e-9, 1e-5, 0.0, 30000, 0.002, 30, 0.01, -3, 0.1, 0.5, 0.4, 0.2, 0.05, 1, 1},
                                   {14});
}

constexpr double kConverged = 0.002;  // strain of the converged state, on the first softening line

// The trilinear envelope's first softening line at the strain e.
double Envelope(double e) {
  const double eu = (3.0 * 0.5 / 30000 + 2.0 * 0.05 / 3.0) / (0.2 + 0.5 * 0.4 + 0.1 - 0.1 * 0.2);
  return 3.0 + (1.5 - 3.0) * (e - 1e-4) / (0.1 * eu - 1e-4);
}

class BranchHold : public ::testing::Test {
 protected:
  void SetUp() override {
    allocd2(&De_, 3, 3);
    CalcMat_De_IsoModel(3, 0.0, 30000, De_);
    converged_.IntA[1] = converged_.IntA[2] = 1;
    converged_.Real2[NLMM211_HD::kCharLength][1] = converged_.Real2[NLMM211_HD::kCharLength][2] = 1.0;
    // Uniaxial strain along x to the converged state past the peak, in two steps.
    for (double e : {0.001, kConverged}) Stress(converged_, e, 1);
  }
  void TearDown() override {
    CloseBranchHolds();
    freed2(De_);
  }
  // sigma_x of the record r taken to the strain e along x in iteration `it`.
  double Stress(NLMM211_HD& r, double e, int it) {
    const double dEps[4] = {0.0, e - r.Real3[NLMM211_HD::kTotalStrain][1], 0.0, 0.0};
    double sigma[4];
    CalcStress_NLMM211(At(it), m_, r, De_, dEps, sigma);
    return sigma[1];
  }
  // An iterate of the attempt: the converged record taken to e.
  double Iterate(double e, int it) {
    NLMM211_HD r = converged_;
    return Stress(r, e, it);
  }
  static PointContext At(int it) { return PointContext{1, 5, 7, it, 0}; }
  // sigma_x, sigma_y, tau_xy of an iterate whose strain has the principal values 0.1 (along
  // the angle phi from x, in degrees) and 3e-5.
  std::array<double, 3> IterateTurned(double phi, int it) {
    NLMM211_HD r = converged_;
    const double c = std::cos(phi * kPi / 180.0), s = std::sin(phi * kPi / 180.0), a = 0.1, b = 3e-5;
    const double* e = r.Real3[NLMM211_HD::kTotalStrain];
    const double dEps[4] = {0.0, a * c * c + b * s * s - e[1], a * s * s + b * c * c - e[2], 2.0 * (a - b) * s * c - e[3]};
    double sigma[4];
    CalcStress_NLMM211(At(it), m_, r, De_, dEps, sigma);
    return {sigma[1], sigma[2], sigma[3]};
  }
  static constexpr double kPi = 3.141592653589793;

  MaterialRecord m_ = Concrete();
  double** De_ = nullptr;
  NLMM211_HD converged_{};
};

TEST_F(BranchHold, ConvergedStateIsOnTheFallingEnvelope) {
  EXPECT_NEAR(Iterate(kConverged, 1), Envelope(kConverged), 1e-9);
  EXPECT_NEAR(Iterate(kConverged + 1e-4, 1), Envelope(kConverged + 1e-4), 1e-9);
  // Back from the converged strain the point unloads, steeper than the secant.
  EXPECT_LT(Iterate(kConverged - 1e-6, 1), Envelope(kConverged) - 1e-6 * Envelope(kConverged) / kConverged);
}

// Flips before iteration 10 are left alone; a flip from then on holds the direction on
// the branch of that iterate, and the branch goes on past the kink: an unloading line held
// while the strain passes the converged one keeps the slope E, a falling envelope held
// while the strain goes back follows the envelope's line.
TEST_F(BranchHold, FlippingDirectionIsHeldAndItsBranchExtended) {
  for (bool fallingLast : {false, true}) {
    SCOPED_TRACE(fallingLast);
    const double back = kConverged - 2e-5, on = kConverged + 2e-5;
    // The law's own stresses, and the unloading line's slope at the converged point.
    const double sBack = Iterate(back, 1), sOn = Iterate(on, 1);
    const double tUnload = (Iterate(kConverged - 1e-9, 1) - Iterate(kConverged - 1e-8, 1)) / 9e-9;
    EXPECT_GT(tUnload, Envelope(kConverged) / kConverged);
    EXPECT_LE(tUnload, 30000 * (1 + 1e-6));
    OpenBranchHolds(true);
    auto strain = [&](int it) { return ((it % 2 == 0) == fallingLast) ? on : back; };
    for (int it = 1; it <= 9; it++) EXPECT_EQ(Iterate(strain(it), it), strain(it) == on ? sOn : sBack);
    EXPECT_EQ(HeldBranchOf(At(10), 1), HeldBranch::kNone);
    EXPECT_FALSE(AnyBranchHeld());
    // Iteration 10 flips once more and is held on the branch it takes.
    Iterate(strain(10), 10);
    ASSERT_EQ(HeldBranchOf(At(10), 1), fallingLast ? HeldBranch::kFalling : HeldBranch::kUnloading);
    EXPECT_TRUE(AnyBranchHeld());
    EXPECT_EQ(HeldBranchOf(At(10), 2), HeldBranch::kNone);
    // The other side of the kink, on the held branch: the envelope's line back, or a
    // straight line on from the converged point with the unloading line's slope there.
    const double d = fallingLast ? -2.5e-5 : 2.5e-5;
    const double s1 = Iterate(kConverged + d, 11), s2 = Iterate(kConverged + 2 * d, 11);
    if (fallingLast) {
      EXPECT_NEAR(s1, Envelope(kConverged + d), 1e-9);
      EXPECT_NEAR(s2, Envelope(kConverged + 2 * d), 1e-9);
    } else {
      EXPECT_NEAR(s2 - s1, s1 - Envelope(kConverged), 1e-5);
      EXPECT_NEAR((s1 - Envelope(kConverged)) / d, tUnload, 0.05 * tUnload);
    }
    CloseBranchHolds();
    // Outside an attempt the law is its own again.
    EXPECT_EQ(HeldBranchOf(At(11), 1), HeldBranch::kNone);
    EXPECT_NEAR(Iterate(kConverged + 5e-5, 11), Envelope(kConverged + 5e-5), 1e-9);
  }
}

// A held direction that converges on the other side of its kink changes its branch once;
// on the wrong side again the attempt fails, naming the direction.
TEST_F(BranchHold, ConvergedOnTheOtherSideChangesOnceThenFails) {
  OpenBranchHolds(true);
  const double back = kConverged - 2e-5, on = kConverged + 2e-5;
  for (int it = 1; it <= 10; it++) Iterate(it % 2 == 1 ? on : back, it);
  ASSERT_EQ(HeldBranchOf(At(10), 1), HeldBranch::kUnloading);
  std::string where;
  EXPECT_EQ(CheckBranchHolds(&where), 0);  // iteration 10 is on its held branch
  Iterate(on, 11);                          // held unloading, strain past the kink
  EXPECT_EQ(CheckBranchHolds(&where), 1);
  EXPECT_EQ(HeldBranchOf(At(12), 1), HeldBranch::kFalling);
  EXPECT_NEAR(Iterate(on, 12), Envelope(on), 1e-9);
  EXPECT_EQ(CheckBranchHolds(&where), 0);
  Iterate(back, 13);
  EXPECT_EQ(CheckBranchHolds(&where), -1);
  EXPECT_EQ(where, " element 7, sampling point 1, principal direction 1");
}

// Which axis each direction takes is a branch too: the direction cracked through keeps the
// principal axis within 45 degrees of its own, and past that the other direction takes
// it, the stresses jumping. Iterates whose axes turn to either side of 45 degrees in turn
// hold the choice from iteration 10, go on with it past the diagonal, and a converged
// iterate on the other side changes it once; on the wrong side again the attempt fails.
TEST_F(BranchHold, AxesTurnedToEitherSideOfTheDiagonalAreHeld) {
  Stress(converged_, 0.05, 1);
  Stress(converged_, 0.1, 1);  // x cracked through
  const double before = 44.99, past = 45.01;
  const auto keep = IterateTurned(before, 1), swap = IterateTurned(past, 1);
  // Kept, the direction not cracked carries E 3e-5 along the smaller strain; handed over, it
  // opens a crack along the larger one and the open crack carries nothing.
  EXPECT_NEAR(keep[0] + keep[1], 0.9, 1e-3);
  EXPECT_NEAR(swap[0] + swap[1], 0.0, 1e-3);
  OpenBranchHolds(true);
  for (int it = 1; it <= 10; it++) IterateTurned(it % 2 == 0 ? past : before, it);
  ASSERT_EQ(HeldBranchOf(At(10), kAxesBranch), HeldBranch::kFalling);
  // Held on the axes taken past the diagonal, the iterate before it stays near that side.
  const auto held = IterateTurned(before, 11);
  for (int k = 0; k < 3; k++) EXPECT_NEAR(held[k], swap[k], 0.01) << k;
  std::string where;
  EXPECT_EQ(CheckBranchHolds(&where), 1);
  EXPECT_EQ(IterateTurned(before, 12), keep);
  EXPECT_EQ(CheckBranchHolds(&where), 0);
  IterateTurned(past, 13);
  EXPECT_EQ(CheckBranchHolds(&where), -1);
  EXPECT_EQ(where, " element 7, sampling point 1, the axes of its principal directions");
}

// Watched only (the plain attempt): the flips are seen, nothing is held.
TEST_F(BranchHold, WatchedAttemptSeesTheFlipsAndHoldsNothing) {
  const double back = kConverged - 2e-5, on = kConverged + 2e-5;
  const double sBack = Iterate(back, 1), sOn = Iterate(on, 1);
  OpenBranchHolds(false);
  for (int it = 1; it <= 12; it++) EXPECT_EQ(Iterate(it % 2 == 1 ? on : back, it), it % 2 == 1 ? sOn : sBack);
  EXPECT_TRUE(LateBranchFlips());
  EXPECT_FALSE(AnyBranchHeld());
  std::string where;
  EXPECT_EQ(CheckBranchHolds(&where), 0);
}

// A compressed direction past its peak, unloaded (rule 3) to the converged strain: a
// strain back past it reloads on another rule (71), with another slope. Only an attempt
// that holds reversals takes that point as a kink: it holds a flipping direction there on
// the rule of iteration 10, extended past the reversal as a straight line, and a converged
// iterate on the other side changes it to the law's own rule.
TEST(BranchHoldReversal, HeldOnlyWhereTheAttemptHoldsReversals) {
  const MaterialRecord m = Concrete();
  double** De;
  allocd2(&De, 3, 3);
  CalcMat_De_IsoModel(3, 0.0, 30000, De);
  auto stress = [&](NLMM211_HD& r, double e, int it) {
    const double dEps[4] = {0.0, e - r.Real3[NLMM211_HD::kTotalStrain][1], 0.0, 0.0};
    double sigma[4];
    CalcStress_NLMM211(PointContext{1, 5, 7, it, 0}, m, r, De, dEps, sigma);
    return sigma[1];
  };
  NLMM211_HD converged{};
  converged.IntA[1] = converged.IntA[2] = 1;
  converged.Real2[NLMM211_HD::kCharLength][1] = converged.Real2[NLMM211_HD::kCharLength][2] = 1.0;
  constexpr double kTurn = -2.1e-3;
  for (double e : {-1e-3, -2e-3, -2.5e-3, -2e-3, -2.6e-3, -2.2e-3, kTurn}) stress(converged, e, 1);
  ASSERT_EQ(converged.IntA[2], 3);  // x is the compressed principal direction 2
  auto iterate = [&](double e, int it) {
    NLMM211_HD r = converged;
    return stress(r, e, it);
  };
  const PointContext at{1, 5, 7, 12, 0};
  const double on = kTurn + 1e-5, back = kTurn - 1e-5, sTurn = iterate(kTurn, 1), sBack = iterate(back, 1);
  for (bool reversals : {false, true}) {
    SCOPED_TRACE(reversals);
    OpenBranchHolds(true, reversals);
    for (int it = 1; it <= 10; it++) iterate(it % 2 == 0 ? on : back, it);
    EXPECT_EQ(LateBranchFlips(), reversals);
    EXPECT_EQ(HeldBranchOf(at, 2), reversals ? HeldBranch::kFalling : HeldBranch::kNone);
    // Back past the reversal, on the held rule: a straight line from the converged point.
    const double s1 = iterate(back, 11), s2 = iterate(kTurn - 2e-5, 11);
    if (reversals) {
      EXPECT_NEAR(s2 - s1, s1 - sTurn, 1e-6 * std::fabs(sTurn));
      EXPECT_GT(std::fabs(s1 - sBack), 1e-4);
      std::string where;
      EXPECT_EQ(CheckBranchHolds(&where), 1);
      EXPECT_EQ(HeldBranchOf(at, 2), HeldBranch::kUnloading);
    }
    EXPECT_EQ(iterate(back, 12), sBack);
    CloseBranchHolds();
  }
  freed2(De);
}

}  // namespace
