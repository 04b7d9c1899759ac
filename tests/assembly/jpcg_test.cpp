// Jacobi-preconditioned conjugate gradient.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <fstream>
#include <sstream>

#include "assembly/solvers.h"
#include "sparse_fixture.h"

namespace {

struct CgResult {
  std::vector<double> x;
  int iterations;
  double norm;
};

CgResult SolveByCG(const Dense& K, const std::vector<double>& f, double tol,
                   const std::string& flags = Flags(), const char* job = "cg",
                   const char* tag = "", bool indefinite = false) {
  const int n = K.n;
  SparseRowMatrix S = MakeRows(K, true);
  std::vector<double> b(n + 1);
  std::copy(f.begin(), f.end(), b.begin() + 1);
  CgResult res;
  double seconds;
  SolveIterJacPreConjGrad(n, &res.iterations, &seconds, tol, &res.norm, job, tag, flags.c_str(),
                          S.count, S.cols, b.data(), S.vals, nullptr, indefinite);
  FreeRows(&S);
  res.x.assign(b.begin() + 1, b.end());
  return res;
}

std::string ReadFile(const std::string& name) {
  std::ifstream in(name);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

Dense TwoByTwo(double a, double b, double c) {
  Dense K(2, 2);
  K(1, 1) = a; K(1, 2) = b; K(2, 1) = b; K(2, 2) = c;
  return K;
}

}  // namespace

TEST(JPCG, SolvesTwoByTwo) {
  CgResult r = SolveByCG(TwoByTwo(4, 2, 3), {6, 5}, 1e-12);
  EXPECT_NEAR(r.x[0], 1.0, 1e-12);
  EXPECT_NEAR(r.x[1], 1.0, 1e-12);
  EXPECT_LE(r.iterations, 2);
}

// Random SPD systems against a dense solve. With r the preconditioned residual and
// A = M K M: |a - a*| / |a*| <= cond(A) (max M / min M) tol, cond(A) bounded by Gershgorin.
TEST(JPCG, RandomSPDAgreesWithDenseSolveWithinToleranceTimesCondition) {
  struct Case { int n, reach; unsigned seed; double tol; };
  for (Case c : {Case{60, 5, 11u, 1e-6}, Case{250, 30, 12u, 1e-10}, Case{400, 60, 13u, 1e-8}}) {
    Dense K = RandomSPD(c.n, c.reach, c.seed);
    double rho = 0.0, dmin = 1e300, dmax = 0.0;
    for (int i = 1; i <= c.n; i++) {
      double s = 0.0;
      for (int j = 1; j <= c.n; j++)
        if (j != i) s += std::fabs(K(i, j)) / std::sqrt(K(i, i) * K(j, j));
      rho = std::max(rho, s);
      dmin = std::min(dmin, K(i, i));
      dmax = std::max(dmax, K(i, i));
    }
    ASSERT_LT(rho, 1.0);
    const double cond = (1.0 + rho) / (1.0 - rho) * std::sqrt(dmax / dmin);
    std::vector<double> f(c.n);
    for (int i = 0; i < c.n; i++) f[i] = std::cos(0.3 * i);
    std::vector<double> ref = DenseSolve(K, f);
    CgResult r = SolveByCG(K, f, c.tol);
    double e = 0.0, s = 0.0;
    for (int i = 0; i < c.n; i++) {
      e += (r.x[i] - ref[i]) * (r.x[i] - ref[i]);
      s += ref[i] * ref[i];
    }
    EXPECT_LE(std::sqrt(e / s), c.tol * cond) << "n = " << c.n;
    EXPECT_LE(r.norm, c.tol * std::sqrt(std::inner_product(f.begin(), f.end(), f.begin(), 0.0)));
  }
}

// Zero load: the initial residual is 0 <= its share 0, no iteration, a zero solution, and the
// history file holds its first line only.
TEST(JPCG, ZeroRightHandSideMakesNoIteration) {
  const std::string job = testing::TempDir() + "jpcg_zero";
  const std::string flags = Flags({OC_EXPORT_ITERATIVE_JPCG_HIST});
  testing::internal::CaptureStdout();
  CgResult r = SolveByCG(TwoByTwo(4, 2, 3), {0, 0}, 1e-8, flags, job.c_str(), "_Comb1_Iter2");
  const std::string out = testing::internal::GetCapturedStdout();
  const std::string name = job + "_Comb1_Iter2_ih.g2d";
  EXPECT_EQ(out, "\nWriting file: " + name + "\n");
  EXPECT_EQ(r.iterations, 0);
  EXPECT_EQ(r.norm, 0.0);
  EXPECT_EQ(r.x[0], 0.0);
  EXPECT_EQ(r.x[1], 0.0);
  EXPECT_EQ(ReadFile(name), "         0   0.000000e+00\n");
  std::remove(name.c_str());
}

// History and echo: one history line per iteration from 0, the last one the returned
// norm; the bound is the tolerance's share of the initial residual.
TEST(JPCG, HistoryAndEchoFollowTheIterations) {
  const int n = 30;
  Dense K = RandomSPD(n, 6, 21u);
  std::vector<double> f(n, 1.0);
  const std::string job = testing::TempDir() + "jpcg_hist";
  const std::string flags = Flags({OC_EXPORT_ITERATIVE_JPCG_HIST, OC_PRINT_ITERATIVE_JPCG_INFO});
  testing::internal::CaptureStdout();
  CgResult r = SolveByCG(K, f, 1e-14, flags, job.c_str(), "_T");
  const std::string out = testing::internal::GetCapturedStdout();
  ASSERT_GE(r.iterations, 2);

  std::istringstream hist(ReadFile(job + "_T_ih.g2d"));
  std::string line;
  int k = 0;
  char last[64] = "";
  double norm0 = -1.0;
  while (std::getline(hist, line)) {
    int it = -1;
    double v;
    ASSERT_EQ(std::sscanf(line.c_str(), "%d %le", &it, &v), 2);
    if (k == 0) norm0 = v;
    EXPECT_EQ(it, k++);
    std::snprintf(last, sizeof last, "%10d %14.6le", it, v);
    EXPECT_EQ(line, last);
  }
  EXPECT_EQ(k, r.iterations + 1);
  char expectLast[64];
  std::snprintf(expectLast, sizeof expectLast, "%10d %14.6le", r.iterations, r.norm);
  EXPECT_STREQ(last, expectLast);
  std::remove((job + "_T_ih.g2d").c_str());

  EXPECT_EQ(out.rfind("\nConjugate gradient method (Luenberger version) with preconditioning\n"
                      "\nWriting file: " + job + "_T_ih.g2d\n"
                      "\nPreconditioned residual norm (initial solution) = ", 0), 0u);
  EXPECT_NE(out.find("\n-------------------------------------------------------------------\n\n"
                     "Iter.          1 => Prec. residual norm = "),
            std::string::npos);
  EXPECT_LE(r.norm, 1e-14 * norm0 * (1.0 + 1e-6));  // norm0 as the history prints it
  char bound[32];
  std::snprintf(bound, sizeof bound, " (%11.3le)\n", 1e-14 * norm0);
  EXPECT_NE(out.find(bound), std::string::npos) << bound;
  char tail[64];
  std::snprintf(tail, sizeof tail, "\nN. of iterations = %10d\n", r.iterations);
  EXPECT_EQ(out.substr(out.size() - std::string(tail).size()), tail);
}

// A diagonal of -4 is taken as 4 after the warning (scaling 1/2): with F = (2, 6), M F lies
// on an eigenvector of M K M and one iteration solves.
TEST(JPCG, NegativeDiagonalIsScaledByItsMagnitude) {
  const std::string flags = Flags({OC_PRINT_ITERATIVE_JPCG_INFO});
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  CgResult r = SolveByCG(TwoByTwo(-4, 3, 4), {2, 6}, 1e-10, flags);
  const std::string err = testing::internal::GetCapturedStderr();
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(err, "\nWARNING:\nNegative value in the main diagonal of the global stiffness matrix.\nEquation n. 1.\n");
  EXPECT_NE(out.find("(initial solution) =   3.162e+00\n"), std::string::npos);
  EXPECT_EQ(r.iterations, 1);
  EXPECT_NEAR(r.x[0], 0.4, 1e-14);
  EXPECT_NEAR(r.x[1], 1.2, 1e-14);
}

// The diagonal scaling needs no floor: a row of 1e-12 (a stiffness in small units) is
// scaled by 1e6 without a word, and the system diag(1e-12, 1) solves in one iteration
// like the identity.
TEST(JPCG, TinyDiagonalIsScaledLikeAnyOther) {
  const std::string flags = Flags({OC_PRINT_ITERATIVE_JPCG_INFO});
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  CgResult r = SolveByCG(TwoByTwo(1e-12, 0, 1), {1e-12, 0}, 1e-6, flags);
  const std::string err = testing::internal::GetCapturedStderr();
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(err, "");
  EXPECT_NE(out.find("(initial solution) =   1.000e-06\n"), std::string::npos);
  EXPECT_EQ(r.iterations, 1);
  EXPECT_NEAR(r.x[0], 1.0, 1e-12);
  EXPECT_EQ(r.x[1], 0.0);
}

TEST(JPCGDeathTest, MisplacedDiagonalStops) {
  Dense K(2, 2);
  K(1, 2) = 1.0;
  K(2, 2) = 1.0;
  EXPECT_EXIT(SolveByCG(K, {1, 1}, 1e-8), testing::ExitedWithCode(1),
              "^\nERROR:\nNull value in the main diagonal of the global stiffness matrix\\.\nEquation n\\. 1\n\n$");
}

TEST(JPCGDeathTest, NonFiniteRightHandSideStops) {
  EXPECT_EXIT(SolveByCG(TwoByTwo(4, 2, 3), {1, std::nan("")}, 1e-8), testing::ExitedWithCode(1),
              "^\nERROR:\nConjugate gradient method failed:\n"
              "the right-hand side holds a value that is not a finite number\\.\n\n$");
}

// Singular and indefinite matrices stop on the curvature guard instead of looping or
// returning rounding noise as a solution.
TEST(JPCGDeathTest, CurvatureGuardStopsSingularAndIndefiniteMatrices) {
  const char* msg = "^\nERROR:\nConjugate gradient method failed at iteration %d:\n"
                    "the curvature .* of the search direction is null, negative, not finite\n"
                    "or at the level of rounding errors\\.\n"
                    "The global stiffness matrix \\(KFF\\) is not positive definite\n"
                    "\\(singular, indefinite or too ill-conditioned\\)\\.\n"
                    "A softening tangent makes it indefinite: Gaussian elimination, or a\n"
                    "stiffness-update strategy that keeps a positive-definite matrix \\(for\n"
                    "instance the initial stiffness of _NEWTON_RAPHSON_MOD_1\\), can solve it\\.\n\n$";
  char re[1024];
  // Rank one: the load is the null vector, the curvature is exactly 0.
  std::snprintf(re, sizeof re, msg, 1);
  EXPECT_EXIT(SolveByCG(TwoByTwo(1, 1, 1), {1, -1}, 1e-8), testing::ExitedWithCode(1), re);
  // Indefinite: negative curvature.
  EXPECT_EXIT(SolveByCG(TwoByTwo(1, 2, 1), {1, -1}, 1e-8), testing::ExitedWithCode(1), re);
  // Unsupported chain of springs under a tip load: once the part in the range of K is
  // spent (n iterations), the direction lies in the null space and its curvature is
  // rounding noise. Unguarded, the method then reports convergence on a meaningless vector.
  const int n = 20;
  Dense K(n, n);
  for (int e = 1; e < n; e++) {
    const double k = 1.0 + 0.37 * (e % 3);
    K(e, e) += k; K(e + 1, e + 1) += k; K(e, e + 1) -= k; K(e + 1, e) -= k;
  }
  std::vector<double> f(n, 0.0);
  f[n - 1] = 1.0;
  std::snprintf(re, sizeof re, msg, n);
  EXPECT_EXIT(SolveByCG(K, f, 1e-8), testing::ExitedWithCode(1), re);
}

// The tangent of a Newton iterate past a peak: a chain of springs held at its first point,
// one spring of negative stiffness (a softening element), loaded at every point, is
// indefinite but not singular. The conjugate gradient meets a negative curvature and the
// minimal residual method solves it to the tolerance, as a dense solve does; a singular
// matrix (rank one, or an indefinite one whose null vector the load has a share of) still
// stops on the curvature guard.
TEST(JPCGDeathTest, IndefiniteTangentIsSolvedWhereItIsNotSingular) {
  const int n = 30;
  Dense K(n, n);
  for (int e = 1; e <= n; e++) {
    const double k = e == 17 ? -0.35 : 1.0 + 0.37 * (e % 3);
    K(e, e) += k;
    if (e > 1) { K(e - 1, e - 1) += k; K(e - 1, e) -= k; K(e, e - 1) -= k; }
  }
  std::vector<double> f(n);
  for (int i = 0; i < n; i++) f[i] = 1.0 + 0.1 * i;
  const std::vector<double> ref = DenseSolve(K, f);
  double scale = 0.0;
  for (double v : ref) scale = std::max(scale, std::fabs(v));
  const CgResult r = SolveByCG(K, f, 1e-12, Flags(), "cg", "", true);
  for (int i = 0; i < n; i++) EXPECT_NEAR(r.x[i], ref[i], 1e-9 * scale) << i;
  const CgResult two = SolveByCG(TwoByTwo(1, 2, 1), {1, -1}, 1e-12, Flags(), "cg", "", true);
  EXPECT_NEAR(two.x[0], -1.0, 1e-12);
  EXPECT_NEAR(two.x[1], 1.0, 1e-12);
  // K = 2 v1 v1' - v2 v2' with v1 = (1, 1, 1)/sqrt 3, v2 = (1, -1, 0)/sqrt 2: its null
  // vector (1, 1, -2) takes a share of the load (1, 0, 0).
  Dense S(3, 3);
  const double rows[3][3] = {{1.0 / 6, 7.0 / 6, 2.0 / 3}, {7.0 / 6, 1.0 / 6, 2.0 / 3}, {2.0 / 3, 2.0 / 3, 2.0 / 3}};
  for (int i = 1; i <= 3; i++)
    for (int j = 1; j <= 3; j++) S(i, j) = rows[i - 1][j - 1];
  const char* stop = "Conjugate gradient method failed at iteration";
  EXPECT_EXIT(SolveByCG(S, {1, 0, 0}, 1e-8, Flags(), "cg", "", true), testing::ExitedWithCode(1), stop);
  EXPECT_EXIT(SolveByCG(TwoByTwo(1, 1, 1), {1, -1}, 1e-8, Flags(), "cg", "", true), testing::ExitedWithCode(1),
              stop);
}

// A nearly singular chain (spring stiffnesses over eight decades) with a residual bound of
// 1e-14 (the initial residual is 1/sqrt(1e-3)) needs more than the old cap of max(10 n, 1000) iterations: no
// longer stopped, it converges.
TEST(JPCG, NearlySingularChainConvergesBeyondTheOldIterationCap) {
  const int n = 300;
  Dense K(n, n);
  for (int e = 1; e <= n; e++) {
    const double k = std::pow(10.0, -(e % 9));
    K(e, e) += k;
    if (e > 1) { K(e - 1, e - 1) += k; K(e - 1, e) -= k; K(e, e - 1) -= k; }
  }
  std::vector<double> f(n, 0.0);
  f[n - 1] = 1.0;
  CgResult r = SolveByCG(K, f, 1e-14 * std::sqrt(1e-3));
  EXPECT_GT(r.iterations, 3000);
  EXPECT_LE(r.norm, 1e-14 * (1.0 + 1e-12));
}

// A history file that cannot be written (here: a file size limit of 200 bytes) stops the
// run with the output-file message, like every other write.
TEST(JPCGDeathTest, FailedHistoryWriteStops) {
  const std::string job = testing::TempDir() + "jpcg_full";
  const std::string flags = Flags({OC_EXPORT_ITERATIVE_JPCG_HIST});
  const int n = 30;
  Dense K = RandomSPD(n, 6, 21u);
  std::vector<double> f(n, 1.0);
  auto run = [&] {
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit;
    limit.rlim_cur = limit.rlim_max = 200;  // room for the message, not for the history
    setrlimit(RLIMIT_FSIZE, &limit);
    SolveByCG(K, f, 1e-10, flags, job.c_str(), "_T");
  };
  EXPECT_EXIT(run(), testing::ExitedWithCode(1),
              "\nERROR:\nUnable to write to the following output file:\n" + job +
                  "_T_ih.g2d\n\\(File too large\\)\n\n$");
  std::remove((job + "_T_ih.g2d").c_str());
}
