// Eigenvectors by shifted Lanczos per frequency range on assembled models against the
// closed forms of bars and beams, with both linear-equation paths; frequency ranges
// that find new modes only; the refusals of the eigen solve.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "modal_fixture.h"

namespace {

const int kPaths[] = {1, 3};

// Frame2D cantilever along x2 of n elements over L = 1 (E = 1e6, I = 1e-6, A = rho = 1:
// EI = rho A = 1).
tw::Model Cantilever(int n, int algorithm) {
  tw::Model m;
  ModalParameters(m, 1, algorithm);
  // Axial and bending stiffness 1e6 apart: the conjugate gradient stops at rounding level.
  m.main.precondResidualDecay = 1e-10;
  tw::AddRecord(m, "<LINEAR_ISOTROPIC_MATERIALS>", tw::LinIsoMaterial("m", 1.0, 0.0, 1e6, 0.25));
  tw::AddRecord(m, "<FRAME_2D_CROSS_SECTIONS>", tw::Frame2DSection("f2", {1.0, 0.0, 1e-6, 0.1}));
  for (int k = 0; k <= n; k++) tw::AddPoint(m, 0, 1.0 * k / n, 0);
  for (int k = 1; k <= n; k++) tw::AddElement(m, {k, k + 1});
  AddProperty(m, 1, n, _FRAME_2D);
  tw::AddRecord(m, "<SUPPORTS>", tw::Support(1, "011100"));
  return m;
}

// The modes of m (scratch tag `tag`) stop the run; `message` (a regular expression) matches
// what it writes.
void ExpectModesStop(const tw::Model& m, const std::string& tag, const std::string& message) {
  ModalModel mm(m, tag);
  VibrationModes v{};
  EXPECT_EXIT(
      {
        mm.Modes(&v);
      },
      testing::ExitedWithCode(1), message);
}

}  // namespace

// The fixed-free hexahedral bar is a chain of 20 consistent-mass bar elements: the first
// eigenvalues equal the discrete closed form, each mode has a tiny error and the modes
// are M-orthonormal.
TEST(VibrationModes, HexahedralBarMatchesTheDiscreteChain) {
  const double want[] = {0, 2.4686697084, 22.309535092, 62.481754102};
  for (int k = 1; k <= 3; k++) EXPECT_NEAR(ChainEigenvalue(k, 20, 0.05), want[k], 1e-9 * want[k]);
  for (int path : kPaths) {
    SCOPED_TRACE(path);
    tw::Model m = HexaBar(20, 0.05, 1, path);
    AddRange(m, 0.0, 3);
    ModalModel mm(m, std::to_string(path));
    VibrationModes v{};
    mm.Modes(&v);
    ASSERT_EQ(v.nModes, 3);
    for (int k = 1; k <= 3; k++) {
      EXPECT_NEAR(v.lambda[k], want[k], 1e-9 * want[k]) << k;
      EXPECT_LT(v.relError[k], 1e-9) << k;
    }
    EXPECT_LT(mm.MassOrthonormality(v), 1e-9);
    FreeVibrationModes(&v);
  }
}

// EI = rho A = L = 1: lambda = beta^4 for the cantilever's beta L = 1.875104, 4.694091,
// 7.854757; ten elements come within 1e-5, 1e-4 and 1e-3.
TEST(VibrationModes, FrameCantileverMatchesEulerBernoulli) {
  const double beta[] = {0, 1.875104069, 4.694091133, 7.854757438};
  const double tol[] = {0, 1e-5, 1e-4, 1e-3};
  for (int path : kPaths) {
    SCOPED_TRACE(path);
    tw::Model m = Cantilever(10, path);
    AddRange(m, 0.0, 3);
    ModalModel mm(m, std::to_string(path));
    VibrationModes v{};
    mm.Modes(&v);
    ASSERT_EQ(v.nModes, 3);
    for (int k = 1; k <= 3; k++) EXPECT_NEAR(v.lambda[k] / std::pow(beta[k], 4), 1.0, tol[k]) << k;
    EXPECT_LT(mm.MassOrthonormality(v), 1e-9);
    FreeVibrationModes(&v);
  }
}

// A request of at least nR modes gives exactly the nR modes of the problem; a second
// range, with or without a shift, finds the next modes and never the same ones again.
TEST(VibrationModes, RangesFindNewModesOnly) {
  struct Case {
    const char* name;
    int path;
    double shift2;
  };
  const Case cases[] = {{"profile", 1, 0.0}, {"profile shifted", 1, 10.0}, {"iterative", 3, 0.0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tw::Model m = HexaBar(6, 1.0 / 6.0, 1, c.path);
    AddRange(m, 0.0, 2);
    AddRange(m, c.shift2, 2);
    ModalModel mm(m, std::string(c.name, 4) + std::to_string(c.shift2 != 0.0));
    VibrationModes v{};
    mm.Modes(&v);
    ASSERT_EQ(v.nModes, 4);
    for (int k = 1; k <= 4; k++) EXPECT_NEAR(v.lambda[k], ChainEigenvalue(k, 6, 1.0 / 6.0), 1e-9 * v.lambda[k]) << k;
    EXPECT_LT(mm.MassOrthonormality(v), 1e-9);
    FreeVibrationModes(&v);
  }
  for (int path : kPaths) {
    SCOPED_TRACE(path);
    tw::Model m = HexaBar(2, 0.5, 1, path);
    AddRange(m, 0.0, 100);
    ModalModel mm(m, "all" + std::to_string(path));
    VibrationModes v{};
    mm.Modes(&v);
    EXPECT_EQ(v.nModes, mm.w.nF);
    EXPECT_EQ(mm.w.nF, 8);
    EXPECT_LT(mm.MassOrthonormality(v), 1e-9);
    for (int k = 2; k <= v.nModes; k++) EXPECT_GT(v.lambda[k], v.lambda[k - 1] * (1.0 - 1e-12));
    FreeVibrationModes(&v);
  }
}

// A shift on an eigenvalue makes the shifted matrix singular; the iterative path takes
// no shift.
TEST(VibrationModes, SingularShiftAndShiftOnIterativePathAreRefused) {
  {
    tw::Model m = HexaBar(20, 0.05, 1, 1);
    AddRange(m, 2.4686697084, 2);
    ExpectModesStop(m, "singular",
                    Whole("Shift = 2.468670\n\nERROR:\nShifted matrix is singular. Choose different shift\n\n"));
  }
  {
    tw::Model m = HexaBar(4, 0.25, 1, 3);
    AddRange(m, 5.0, 2);
    ExpectModesStop(m, "iterative",
                    Whole("\nShift = 5.000000\n\nERROR:\nThe iterative solver of the modal analysis cannot take a shift:\n"
                          "give every frequency range the shift 0.0 or choose _GAUSS_ELIM.\n\n"));
  }
}

// A decay the conjugate gradient cannot reach (the cantilever's stiffnesses 1e6 apart)
// stops the run at the iteration limit with the decay asked and what to change, not with
// a search for missing masses.
TEST(VibrationModes, IterativePathAtItsLimitNamesTheDecayAsked) {
  tw::Model m = Cantilever(10, 3);
  m.main.precondResidualDecay = 1e-16;
  AddRange(m, 0.0, 3);
  ExpectModesStop(m, "decay",
                  "ERROR:\nThe conjugate gradient reached its limit of [0-9]+ iterations before its residual\n"
                  "decayed by 1\\.000e-16, the residual decay asked in <MAIN_PARAMETERS>\\.\n"
                  "Rounding may keep so small a decay out of reach: ask a larger one \\(1e-8 suits\n"
                  "most models\\) or choose _GAUSS_ELIM\\.\n");
}

// The modes in hand (from the mode files) lead the result and the ranges add new ones.
TEST(VibrationModes, ModesInHandAreKeptAndNotFoundAgain) {
  tw::Model m = HexaBar(6, 1.0 / 6.0, 1, 1);
  AddRange(m, 0.0, 2);
  ModalModel first(m, "first");
  VibrationModes a{};
  first.Modes(&a);
  ASSERT_EQ(a.nModes, 2);
  // Four asked for in all: the two in hand and two more.
  tw::Model more = HexaBar(6, 1.0 / 6.0, 1, 1);
  AddRange(more, 0.0, 4);
  ModalModel second(more, "second");
  VibrationModes b{};
  second.Modes(&b, 2, a.lambda, a.Phi);
  EXPECT_EQ(b.nEarlier, 2);
  ASSERT_EQ(b.nModes, 4);
  for (int k = 1; k <= 4; k++) EXPECT_NEAR(b.lambda[k], ChainEigenvalue(k, 6, 1.0 / 6.0), 1e-9 * b.lambda[k]) << k;
  for (int i = 1; i <= b.nF; i++) EXPECT_EQ(b.Phi[i][1], a.Phi[i][1]);
  EXPECT_LT(second.MassOrthonormality(b), 1e-9);
  FreeVibrationModes(&b);
  FreeVibrationModes(&a);
}

namespace {

const double kTwoPi = 2.0 * M_PI;


// NAFEMS FV32, the cantilevered tapered membrane: the trapezoid (0, 0), (10, 2), (10, 3),
// (0, 5) in x1-x2 of thickness 0.05, E 200e9, nu 0.3, rho 8000, held in x1 and x2 along
// x1 = 0; shells of type `type` held out of their plane (u3, r1, r2) at every point,
// nx x ny elements of 8 nodes, the default rule (record 0) or 3 x 3 points (record 1).
tw::Model TaperedMembrane(int type, int nx, int ny, int record) {
  tw::Model m;
  ModalParameters(m, 1, 1);
  tw::AddRecord(m, "<LINEAR_ISOTROPIC_MATERIALS>", tw::LinIsoMaterial("steel", 8000.0, 0.0, 200e9, 0.3));
  tw::AddRecord(m, "<LAMINATE_THICKNESSES>", tw::LaminateThickness("t", 0.05));
  tw::AddRecord(m, "<NUMERICAL_INTEGRATION>", PointCounts(3));
  std::vector<std::vector<int32_t>> id(2 * nx + 1, std::vector<int32_t>(2 * ny + 1, 0));
  for (int i = 0; i <= 2 * nx; i++)
    for (int j = 0; j <= 2 * ny; j++) {
      if (i % 2 == 1 && j % 2 == 1) continue;
      const double x = 10.0 * i / (2 * nx), bottom = 0.2 * x, top = 5.0 - 0.2 * x;
      id[i][j] = tw::AddPoint(m, x, bottom + (top - bottom) * j / (2 * ny), 0.0);
      tw::AddRecord(m, "<SUPPORTS>", tw::Support(id[i][j], i == 0 ? "111110" : "001110"));
    }
  for (int e = 0; e < nx; e++)
    for (int f = 0; f < ny; f++) {
      const int i = 2 * e, j = 2 * f;
      tw::AddElement(m, {id[i][j], id[i + 1][j], id[i + 2][j], id[i + 2][j + 1], id[i + 2][j + 2], id[i + 1][j + 2],
                         id[i][j + 2], id[i][j + 1]});
    }
  tw::AddRecord(m, "<ELEMENT_PROPERTIES>",
                tw::ElementProperty(1, nx * ny, type, 1, 1, kGeomLamThick, 1, 1, record));
  AddRange(m, 0.0, 6);
  return m;
}

// A steel cantilever 4 x 0.4 x 0.4 along x1 of n x 1 x 1 hexahedra of 20 nodes (E 210e9,
// nu 0.3, rho 7850), every point at x1 = 0 held; the default rule (record 0) or
// 3 x 3 x 3 points (record 1).
tw::Model TwentyNodeCantilever(int n, int record) {
  tw::Model m;
  ModalParameters(m, 1, 1);
  tw::AddRecord(m, "<LINEAR_ISOTROPIC_MATERIALS>", tw::LinIsoMaterial("steel", 7850.0, 0.0, 210e9, 0.3));
  tw::AddRecord(m, "<NUMERICAL_INTEGRATION>", PointCounts(3));
  // Grid of half steps: (i, j, k) with at most one odd index is a node.
  std::map<std::array<int, 3>, int32_t> id;
  for (int i = 0; i <= 2 * n; i++)
    for (int j = 0; j <= 2; j++)
      for (int k = 0; k <= 2; k++) {
        if (i % 2 + j % 2 + k % 2 > 1) continue;
        id[{i, j, k}] = tw::AddPoint(m, 4.0 * i / (2 * n), 0.2 * j, 0.2 * k);
        if (i == 0) tw::AddRecord(m, "<SUPPORTS>", tw::Support(id[{i, j, k}], "111000"));
      }
  const int q8[8][2] = {{-1, -1}, {0, -1}, {1, -1}, {1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}};
  for (int e = 0; e < n; e++) {
    std::vector<int32_t> nodes;
    const int c = 2 * e + 1;
    for (const auto& a : q8) nodes.push_back(id[{c + a[0], 1 + a[1], 0}]);
    for (const auto& a : {std::array<int, 2>{-1, -1}, {1, -1}, {1, 1}, {-1, 1}}) nodes.push_back(id[{c + a[0], 1 + a[1], 1}]);
    for (const auto& a : q8) nodes.push_back(id[{c + a[0], 1 + a[1], 2}]);
    tw::AddElement(m, nodes);
  }
  tw::AddRecord(m, "<ELEMENT_PROPERTIES>", tw::ElementProperty(1, n, _SOLID_HEXA, 1, 1, 0, 0, 1, record));
  AddRange(m, 0.0, 10);
  return m;
}

double Hertz(double lambda) { return std::sqrt(lambda) / kTwoPi; }

}  // namespace

// FV32 on 4 x 2 elements of 8 nodes, both shells. Their masses integrated exactly, the six
// frequencies of the default (reduced) stiffness rule lie within 0.5 % of CalculiX's
// CPS8R on the same nodes, the sixth within 1 %: CalculiX integrates the CPS8R mass with
// the reduced rule too (its 8 x 4 frequencies equal those of a mass so integrated to
// 1e-5), which raises the sixth by 0.9 % on this coarse mesh; the exact mass keeps it
// nearer the converged 391.44 Hz of the benchmark. Under 3 x 3 points they lie within
// 0.2 % of CPS8 (full rule). Before, the mass took the stiffness's 2 x 2 points, was not
// positive definite on this mesh and the run found no mode.
TEST(VibrationModes, TaperedMembraneOfEightNodeShellsMatchesCalculix) {
  // CalculiX 2.x (ccx), CPS8R and CPS8 on the nodes of TaperedMembrane(4 x 2), Hz.
  const double cps8r[] = {44.67099, 130.7579, 162.7251, 252.0912, 392.7943, 408.5596};
  const double cps8[] = {44.71292, 131.1501, 162.7753, 253.3718, 392.5627, 408.1274};
  for (int type : {_MINDLIN_SHELL_QUAD, _AHMAD_SHELL_QUAD})
    for (int record : {0, 1}) {
      SCOPED_TRACE(std::string(GetElementTypeInfo(type).keyword) + (record == 0 ? ", default rule" : ", 3 x 3"));
      ModalModel mm(TaperedMembrane(type, 4, 2, record), std::to_string(type) + "_" + std::to_string(record));
      VibrationModes v{};
      mm.Modes(&v);
      ASSERT_EQ(v.nModes, 6);
      for (int k = 1; k <= 6; k++) {
        const double want = record == 0 ? cps8r[k - 1] : cps8[k - 1];
        const double tol = record == 1 ? 2e-3 : k < 6 ? 5e-3 : 1e-2;
        EXPECT_NEAR(Hertz(v.lambda[k]) / want, 1.0, tol) << "mode " << k << ": " << Hertz(v.lambda[k]) << " Hz";
        EXPECT_LT(v.relError[k], 1e-9) << k;
      }
      EXPECT_LT(mm.MassOrthonormality(v), 1e-9);
      FreeVibrationModes(&v);
    }
}

// The 20-node cantilever one element across (4 x 1 x 1): under 3 x 3 x 3 points its ten
// lowest frequencies are CalculiX's C3D20 on the same nodes; under the default 2 x 2 x 2
// points the modes of the rule leave the stiffness singular, and the stop says so,
// naming an element, its rule and the full one.
TEST(VibrationModes, TwentyNodeCantileverOneElementAcross) {
  // CalculiX 2.x (ccx), C3D20 on the nodes of TwentyNodeCantilever(4), Hz.
  const double c3d20[] = {21.40081, 21.40081, 131.5911, 131.5911, 200.4819,
                          326.2911, 363.9887, 363.9887, 602.1869, 725.3897};
  ModalModel mm(TwentyNodeCantilever(4, 1), "full");
  VibrationModes v{};
  mm.Modes(&v);
  ASSERT_EQ(v.nModes, 10);
  for (int k = 1; k <= 10; k++) EXPECT_NEAR(Hertz(v.lambda[k]) / c3d20[k - 1], 1.0, 5e-6) << k;
  FreeVibrationModes(&v);
  ExpectModesStop(TwentyNodeCantilever(4, 0), "reduced",
                  "Shift = 0\\.000000\n\nERROR:\nShifted matrix is singular\\.\nIt is dof u[123] of point n\\. [0-9]+\\.\n"
                  "The cause is the zero-energy modes of a reduced integration rule: element n\\. [1-4]\n"
                  "\\(_SOLID_HEXA, 20 nodes\\) deforms in this motion, which nothing holds, without strain energy\n"
                  "at the points of its rule.*\\.\n"
                  "Its element property record n\\. 1 takes 2 x 2 x 2 points;\n"
                  "give it the full rule, 3 x 3 x 3 points \\(_G_S1_k, _G_S2_k, _G_S3_k of a "
                  "<NUMERICAL_INTEGRATION> record\\),\n"
                  "or a mesh that holds these modes \\(see docs/elements\\.md\\)\\.\n");
}
