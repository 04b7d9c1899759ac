// The two direct factors on small symmetric matrices: the same solutions, the same count
// of negative pivots (the matrix's negative eigenvalues, by the law of inertia), the
// product with the matrix, a motion of negative energy, and the vanished pivot of a
// singular matrix with its null vector.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "numcore/direct_factor.h"
#include "numcore/numcore.h"
#include "numcore/profile.h"
#include "sparse_fixtures.h"

namespace {

// A chain of n springs of stiffness k (i, i+1) with a ground spring g at every point:
// tridiagonal 2k + g, -k; with g < 0 on a few points, an indefinite stiffness (a chain
// whose supports pull away as a softened spring does). Extra couplings c between i and
// i + 5 widen the profile.
void ChainMatrix(double** A, int n, double k, const std::vector<double>& ground, double c) {
  zerod2(A, n, n);
  for (int i = 1; i <= n; i++) {
    A[i][i] = (i > 1 ? k : 0.0) + (i < n ? k : 0.0) + ground[static_cast<size_t>(i)] + (i + 5 <= n ? c : 0.0) +
              (i - 5 >= 1 ? c : 0.0);
    if (i < n) A[i][i + 1] = A[i + 1][i] = -k;
    if (i + 5 <= n) A[i][i + 5] = A[i + 5][i] = -c;
  }
}

int NegativeEigenvalues(double** A, int n) {
  double **B, **V, *lambda;
  allocd2(&B, n, n);
  allocd2(&V, n, n);
  allocd1(&lambda, n);
  for (int i = 1; i <= n; i++)
    for (int j = 1; j <= n; j++) B[i][j] = A[i][j];
  int nrot;
  double offmax;
  EXPECT_TRUE(eigjacobi(B, n, lambda, V, &nrot, &offmax));
  int negative = 0;
  for (int i = 1; i <= n; i++) negative += lambda[i] < 0.0;
  freed1(lambda);
  freed2(V);
  freed2(B);
  return negative;
}

struct Case {
  const char* name;
  std::vector<int> softened;  // points whose ground spring is negative
  double ground;              // the ground spring elsewhere
};

constexpr int kKinds[] = {kDirectProfile, kDirectSparse};

}  // namespace

// Definite and indefinite chains: both factors solve to 1e-10 of each other and of the
// matrix, count the negative eigenvalues, give y = A x, and, where the matrix is
// indefinite, a motion whose energy x^T A x is negative.
TEST(DirectFactor, BothFactorsSolveAndCountTheNegativeEigenvalues) {
  const Case cases[] = {{"definite", {}, 0.5}, {"one softened point", {20}, 0.5}, {"three softened", {3, 17, 31}, 0.1}};
  const int n = 40;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<double> ground(n + 1, c.ground);
    for (int p : c.softened) ground[static_cast<size_t>(p)] = -260.0;  // beyond the springs around it
    double** A;
    allocd2(&A, n, n);
    ChainMatrix(A, n, 100.0, ground, 10.0);
    const int expected = NegativeEigenvalues(A, n);
    EXPECT_EQ(expected, static_cast<int>(c.softened.size()));
    RowList R = UpperFromDense(A, n);
    std::vector<std::vector<double>> x;
    for (int kind : kKinds) {
      SCOPED_TRACE(DirectFactorName(kind));
      DirectFactor f;
      ASSERT_EQ(FactorDirect(&f, kind, n, R.count, R.col, R.val, kPivotStiffness, "test matrix"), 0);
      EXPECT_EQ(DirectNegativePivots(&f), expected);
      std::vector<double> b(n + 1), y(n + 1);
      for (int i = 1; i <= n; i++) b[static_cast<size_t>(i)] = std::sin(0.3 * i) + 0.1 * i;
      std::vector<double> sol(b);
      SolveDirect(&f, sol.data());
      DirectProduct(&f, y.data(), sol.data());
      for (int i = 1; i <= n; i++) EXPECT_NEAR(y[static_cast<size_t>(i)], b[static_cast<size_t>(i)], 1e-10);
      x.push_back(sol);
      if (expected > 0) {
        std::vector<double> mode(n + 1, 0.0);
        EXPECT_LT(DirectNegativeMode(&f, 6, mode.data()), 0.0);
        double largest = 0.0;
        for (int i = 1; i <= n; i++) largest = std::max(largest, std::fabs(mode[static_cast<size_t>(i)]));
        EXPECT_DOUBLE_EQ(largest, 1.0);
      }
      FreeDirectFactor(&f);
    }
    double scale = 0.0;
    for (int i = 1; i <= n; i++) scale = std::max(scale, std::fabs(x[0][static_cast<size_t>(i)]));
    for (int i = 1; i <= n; i++)
      EXPECT_NEAR(x[1][static_cast<size_t>(i)], x[0][static_cast<size_t>(i)], 1e-10 * scale) << i;
    FreeRowList(&R);
    freed2(A);
  }
}

// A chain without ground springs moves freely as a whole: both factors refuse a pivot,
// name an equation of the chain, and give the motion nothing holds there, a null vector
// (the rigid translation: all its terms alike).
TEST(DirectFactor, SingularChainRefusesAPivotWithItsNullVector) {
  const int n = 12;
  std::vector<double> ground(n + 1, 0.0);
  double** A;
  allocd2(&A, n, n);
  ChainMatrix(A, n, 100.0, ground, 0.0);
  RowList R = UpperFromDense(A, n);
  for (int kind : kKinds) {
    SCOPED_TRACE(DirectFactorName(kind));
    DirectFactor f;
    const int eq = FactorDirect(&f, kind, n, R.count, R.col, R.val, kPivotStiffness, "test matrix");
    ASSERT_GE(eq, 1);
    ASSERT_LE(eq, n);
    std::vector<double> y(n + 1, 0.0);
    DirectRefusedPivotVector(&f, eq, y.data());
    ASSERT_NE(y[static_cast<size_t>(eq)], 0.0);
    for (int i = 1; i <= n; i++) EXPECT_NEAR(y[static_cast<size_t>(i)] / y[static_cast<size_t>(eq)], 1.0, 1e-9) << i;
    FreeDirectFactor(&f);
  }
  FreeRowList(&R);
  freed2(A);
}

// The pivot rule of the modal factorisations (relative to the largest term) refuses a
// shifted matrix that is singular: a ground spring of -k (2 - 2 cos(pi/(n+1))) makes the
// lowest eigenvalue of the chain zero.
TEST(DirectFactor, ShiftOnAnEigenvalueIsRefusedByBoth) {
  const int n = 10;
  const double k = 100.0, lowest = 2.0 * k * (1.0 - std::cos(M_PI / (n + 1)));
  std::vector<double> ground(n + 1, -lowest);
  ground[1] = ground[static_cast<size_t>(n)] = k - lowest;  // held at both ends
  double** A;
  allocd2(&A, n, n);
  ChainMatrix(A, n, k, ground, 0.0);
  RowList R = UpperFromDense(A, n);
  for (int kind : kKinds) {
    SCOPED_TRACE(DirectFactorName(kind));
    DirectFactor f;
    EXPECT_GE(FactorDirect(&f, kind, n, R.count, R.col, R.val, kPivotRelative, "test matrix"), 1);
    FreeDirectFactor(&f);
  }
  FreeRowList(&R);
  freed2(A);
}

// VOLDE_DIRECT_SOLVER forces either factor; another value stops the run.
TEST(DirectFactor, EnvironmentForcesTheFactor) {
  setenv("VOLDE_DIRECT_SOLVER", "sparse", 1);
  EXPECT_EQ(ForcedDirectFactor(), kDirectSparse);
  setenv("VOLDE_DIRECT_SOLVER", "profile", 1);
  EXPECT_EQ(ForcedDirectFactor(), kDirectProfile);
  setenv("VOLDE_DIRECT_SOLVER", "auto", 1);
  EXPECT_EQ(ForcedDirectFactor(), 0);
  setenv("VOLDE_DIRECT_SOLVER", "mumps", 1);
  EXPECT_EXIT(ForcedDirectFactor(), ::testing::ExitedWithCode(1), "VOLDE_DIRECT_SOLVER must be");
  unsetenv("VOLDE_DIRECT_SOLVER");
}

// A factorisation that needs more memory than there is stops before it starts, saying
// what it needs and what there is.
TEST(DirectFactor, FactorBeyondTheMemoryIsRefusedNamingBoth) {
  EXPECT_GT(AvailableMemoryBytes(), 1e6);
  EXPECT_EXIT(RefuseFactorBeyondMemory(1e18, "sparse factorisation of the global stiffness matrix (KFF)"),
              ::testing::ExitedWithCode(1),
              "too large for the memory of this machine: the sparse factorisation of the global stiffness "
              "matrix \\(KFF\\) needs 1000000000.00 GB, and [0-9]+\\.[0-9][0-9] GB are available");
}
