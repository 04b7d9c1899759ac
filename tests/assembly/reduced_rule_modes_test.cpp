// The rule of the linear stiffness of the plane, slab, shell and solid elements and the
// zero-energy modes of its reduced forms: the rule is reduced exactly where the element's
// own stiffness keeps modes without energy besides its rigid motions, and the words on a
// singular stiffness name those modes only for a motion that deforms such elements.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "assembly/assembly.h"
#include "assembly/reduced_rule_modes.h"
#include "assembly/solvers.h"
#include "assembly/summary.h"
#include "assembly/topology_fixture.h"
#include "elements/stiffness_rule.h"
#include "numcore/numcore.h"
#include "numcore/profile.h"
#include "support/output_flags.h"

namespace {

// The records of OneElement: 1 reduced, 2 full, 3 full but 2 x 2 shear points, 4 full but
// one shear point through the thickness, 5 the 2 x 2 rule with one shear point, 6 one
// point everywhere.
constexpr int kRecords = 6;

// One element of a type on a distorted shape (plane elements in the x2-x3 plane, slabs
// and shells in x1-x2, hexahedra a skewed brick), its property on integration record
// `record` (0: the default rule; kRecords).
tw::Model OneElement(int type, int nNodes, int record) {
  tw::Model m = BaseModel();
  tw::AddRecord(m, "<NUMERICAL_INTEGRATION>", PointCounts(2, 2, 2));
  tw::AddRecord(m, "<NUMERICAL_INTEGRATION>", PointCounts(3, 3, 3));
  tw::AddRecord(m, "<NUMERICAL_INTEGRATION>", PointCounts(3, 2, 2));
  tw::AddRecord(m, "<NUMERICAL_INTEGRATION>", PointCounts(3, 3, 1));
  tw::AddRecord(m, "<NUMERICAL_INTEGRATION>", PointCounts(2, 1, 1));
  tw::AddRecord(m, "<NUMERICAL_INTEGRATION>", PointCounts(1, 1, 1));
  std::vector<int32_t> nodes;
  for (const auto& s : NaturalNodes(type == _SOLID_HEXA, nNodes)) {
    const double a = 2.0 + 2.0 * s[0] + 0.3 * s[1] + 0.2 * s[0] * s[1];
    const double b = 1.0 + 0.8 * s[1] + 0.1 * s[0];
    const double c = 0.5 + 0.6 * s[2] + 0.1 * s[0] * s[2];
    if (type == _PLANE_STRESS_QUAD || type == _PLANE_STRAIN_QUAD)
      nodes.push_back(tw::AddPoint(m, 0.0, a, b));
    else if (type == _SOLID_HEXA)
      nodes.push_back(tw::AddPoint(m, a, b, c));
    else
      nodes.push_back(tw::AddPoint(m, a, b, 0.0));
  }
  tw::AddElement(m, nodes);
  int kind, geom;
  GeometryFor(type, &kind, &geom);
  tw::AddRecord(m, "<ELEMENT_PROPERTIES>", tw::ElementProperty(1, 1, type, 1, 1, kind, geom, 1, record));
  return m;
}

// Modes without energy of the element's stiffness: eigenvalues of the Jacobi-scaled
// matrix below 1e-9 of the largest, with the dofs of null diagonal (the shells' drill)
// counted apart and left out.
int ZeroEnergyModes(const Built& b) {
  double** K;
  Flags oc;
  Calc_Kg(1, b.mesh.ElemNodeCount[1], 1, oc, &b.mesh, b.w.ElemPropIndex, &K, b.w.PointTypes, b.w.PointElemAdjacency);
  const int n = ElemMatSize(b.mesh.ElemProps[1].ElementType, b.mesh.ElemNodeCount[1]);
  std::vector<int> kept;
  for (int i = 1; i <= n; i++)
    if (K[i][i] > 0.0) kept.push_back(i);
  const int m = static_cast<int>(kept.size());
  double **A, **V, *lambda;
  allocd2(&A, m, m);
  allocd2(&V, m, m);
  allocd1(&lambda, m);
  for (int i = 1; i <= m; i++)
    for (int j = 1; j <= m; j++)
      A[i][j] = K[kept[i - 1]][kept[j - 1]] / std::sqrt(K[kept[i - 1]][kept[i - 1]] * K[kept[j - 1]][kept[j - 1]]);
  int nrot;
  double offmax;
  EXPECT_TRUE(eigjacobi(A, m, lambda, V, &nrot, &offmax));
  double largest = 0.0;
  for (int i = 1; i <= m; i++) largest = std::max(largest, std::fabs(lambda[i]));
  int zeros = 0;
  for (int i = 1; i <= m; i++) zeros += std::fabs(lambda[i]) < 1e-9 * largest;
  freed1(lambda);
  freed2(V);
  freed2(A);
  freed2(K);
  return zeros;
}

}  // namespace

// Every element type and node count under the default rule, the full rule and rules with
// fewer shear points: the rule is reduced exactly where the element's stiffness has modes
// without energy beyond its rigid motions (3 in the plane and for slabs, 6 in space).
// The 8-node slab and shell keep none under 3 x 3 bending and 2 x 2 shear points, the
// 9-node ones one.
TEST(StiffnessRule, ReducedWhereTheElementHasModesWithoutEnergy) {
  struct Case {
    int type, rigid;
  };
  for (const Case c : {Case{_PLANE_STRESS_QUAD, 3}, Case{_PLANE_STRAIN_QUAD, 3}, Case{_MINDLIN_SLAB_QUAD, 3},
                       Case{_MINDLIN_SHELL_QUAD, 6}, Case{_AHMAD_SHELL_QUAD, 6}, Case{_SOLID_HEXA, 6}})
    for (int nNodes : c.type == _SOLID_HEXA ? std::vector<int>{8, 20} : std::vector<int>{4, 8, 9})
      for (int record = 0; record <= kRecords; record++) {
        const std::string trace = std::string(GetElementTypeInfo(c.type).keyword) + " " + std::to_string(nNodes) +
                                  " nodes, record " + std::to_string(record);
        SCOPED_TRACE(trace);
        Built b(OneElement(c.type, nNodes, record), 1, std::to_string(record));
        StiffnessRule r;
        ASSERT_TRUE(ElementStiffnessRule(&b.mesh, 1, nNodes, &r));
        const int spurious = ZeroEnergyModes(b) - c.rigid;
        EXPECT_GE(spurious, 0);
        EXPECT_EQ(StiffnessRuleReduced(r), spurious > 0) << spurious << " modes without energy, "
                                                        << StiffnessRuleCounts(r);
      }
}

namespace {

// 20-node hexahedra in blocks of nx x ny x nz unit cubes: block b at its origin; points
// that coincide are one point, and those at x1 = 0 are held in every translation.
struct HexaBlock {
  int nx, ny, nz;
  std::array<double, 3> origin;
};

tw::Model TwentyNodeBlocks(const std::vector<HexaBlock>& blocks, int record) {
  tw::Model m = BaseModel();
  tw::AddRecord(m, "<NUMERICAL_INTEGRATION>", PointCounts(3, 3, 3));
  std::vector<std::array<double, 3>> points;
  auto point = [&](const std::array<double, 3>& x) {
    for (size_t k = 0; k < points.size(); k++)
      if (std::fabs(points[k][0] - x[0]) + std::fabs(points[k][1] - x[1]) + std::fabs(points[k][2] - x[2]) < 1e-9)
        return static_cast<int32_t>(k + 1);
    points.push_back(x);
    const int32_t p = tw::AddPoint(m, x[0], x[1], x[2]);
    if (std::fabs(x[0]) < 1e-9) tw::AddRecord(m, "<SUPPORTS>", tw::Support(p, "111000"));
    return p;
  };
  int n = 0;
  for (const HexaBlock& b : blocks)
    for (int i = 0; i < b.nx; i++)
      for (int j = 0; j < b.ny; j++)
        for (int k = 0; k < b.nz; k++) {
          std::vector<int32_t> nodes;
          for (const auto& s : NaturalNodes(true, 20))
            nodes.push_back(point({b.origin[0] + i + 0.5 * (1 + s[0]), b.origin[1] + j + 0.5 * (1 + s[1]),
                                   b.origin[2] + k + 0.5 * (1 + s[2])}));
          tw::AddElement(m, nodes);
          n++;
        }
  tw::AddRecord(m, "<ELEMENT_PROPERTIES>", tw::ElementProperty(1, n, _SOLID_HEXA, 1, 1, 0, 0, 1, record));
  return m;
}

// The assembled KFF of the model eliminated in the store's order: the words of the
// refused pivot's motion, or "regular" when every pivot passes.
std::string NoteOfSingularStiffness(const tw::Model& m, const std::string& tag) {
  Built b(m, 1, tag);
  SparseRowMatrix K{}, KPF{}, KPP{};
  IterSummaryRecord summary{};
  int64_t t1, t2, t3;
  Flags oc;
  testing::internal::CaptureStdout();
  AssembGlobalStiffMat(&t1, &t2, &t3, "job", oc, &summary, &b.mesh, &K, &KPF, &KPP, &b.w);
  testing::internal::GetCapturedStdout();
  const int n = b.w.nF;
  int* last;
  alloci1(&last, n);
  double** A;
  int64_t terms;
  Calc_NCSB_KFF(n, &terms, oc, last, &K, &A);
  ProfileFactorResult r;
  EXPECT_TRUE(FactorProfile(A, n, last, kPivotStiffness, 'N', 0, 1, &r));
  std::string note = "regular";
  if (r.failure == kPivotBelowDiagonal) {
    std::vector<double> y(n + 1);
    ProfileRefusedPivotVector(A, n, last, r.row, y.data());
    note = ReducedRuleModeNote(&b.mesh, &b.w, y.data());
  }
  freeprofd2(A, n);
  freei1(last);
  FreeGlobalStiffMat(&K, &KPF, &KPP);
  return note;
}

}  // namespace

// The motion of the refused pivot of a row of 20-node hexahedra one element across,
// held at one end, deforms them without energy under 2 x 2 x 2 points: the words name an
// element, its rule and the full one; under the full rule the stiffness is regular. A
// mechanism of the same elements (a second block hinged to the held one along an edge)
// and the free rigid motion of an unsupported block move every element rigidly and are
// not laid at the rule's door.
TEST(ReducedRuleModes, NamedOnlyWhereTheMotionDeformsElementsWithoutEnergy) {
  const std::string note = NoteOfSingularStiffness(TwentyNodeBlocks({{3, 1, 1, {0, 0, 0}}}, 0), "row");
  EXPECT_NE(note.find("The cause is the zero-energy modes of a reduced integration rule: element n. "),
            std::string::npos)
      << note;
  EXPECT_NE(note.find("(_SOLID_HEXA, 20 nodes) deforms in this motion"), std::string::npos) << note;
  EXPECT_NE(note.find("Its element property record n. 1 takes 2 x 2 x 2 points;\n"
                      "give it the full rule, 3 x 3 x 3 points (_G_S1_k, _G_S2_k, _G_S3_k"),
            std::string::npos)
      << note;
  EXPECT_EQ(NoteOfSingularStiffness(TwentyNodeBlocks({{3, 1, 1, {0, 0, 0}}}, 1), "full"), "regular");
  EXPECT_EQ(NoteOfSingularStiffness(TwentyNodeBlocks({{3, 2, 2, {0, 0, 0}}}, 0), "held"), "regular");
  // The hinge: a block of 2 x 2 x 2 elements whose edge x1 = x3 = 2 it shares with the
  // second, which turns about it.
  EXPECT_EQ(NoteOfSingularStiffness(TwentyNodeBlocks({{2, 2, 2, {0, 0, 0}}, {2, 2, 2, {2, 0, 2}}}, 0), "hinge"), "");
  EXPECT_EQ(NoteOfSingularStiffness(TwentyNodeBlocks({{2, 2, 2, {1, 0, 0}}}, 0), "free"), "");
}
