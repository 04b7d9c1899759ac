// Models whose stiffness matrix is singular stop with a worded message with both solvers,
// in SI units and in unit stiffness; sound models solve alike whatever the units of the
// stiffness; slender models converge with the conjugate gradient.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "element_models.h"
#include "linear_model.h"
#include "model/material.h"
#include "model/mesh.h"
#include "static_run.h"

namespace tw = testmodel;
using linmodel::Job;
using staticrun::kGauss;
using staticrun::kJPCG;
using staticrun::kSolvers;
using staticrun::Outcome;
using staticrun::Record;
using staticrun::Solver;

namespace {

class SingularModels : public staticrun::LinearStaticRun {
 protected:
  // The run stops with status 1 and a worded error (never the internal error) and
  // writes no displacement record.
  void ExpectRefused(const Outcome& o, const std::string& words) {
    EXPECT_EQ(o.run.status, 1) << o.run.out;
    EXPECT_NE(o.run.err.find("\nERROR:\n"), std::string::npos) << o.run.err;
    EXPECT_NE(o.run.err.find(words), std::string::npos) << o.run.err;
    EXPECT_EQ(o.run.err.find("nternal"), std::string::npos) << o.run.err;
    EXPECT_EQ(o.run.out.find("### Success ###"), std::string::npos);
    EXPECT_TRUE(o.dr.records.empty());
  }
};

// Four Truss2D bars forming a skewed parallelogram without a diagonal, a pin at point 1,
// a roller (x3 held) at point 2, a horizontal load of 1000 at point 4: a mechanism.
Job Parallelogram(double E, double A) {
  Job j;
  tw::AddRecord(j.model, "<LINEAR_ISOTROPIC_MATERIALS>", tw::LinIsoMaterial("bar", 0.0, 0.0, E, 0.3));
  tw::AddRecord(j.model, "<CROSS_SECTION_AREAS>", tw::CrossSectionArea("bar", A));
  linmodel::AddPoint2D(j, 0.0, 0.0, linmodel::kPlaneMask, linmodel::kPlaneMask);
  linmodel::AddPoint2D(j, 4.0, 0.0, linmodel::kPlaneMask, "001000");
  linmodel::AddPoint2D(j, 5.0, 3.0, linmodel::kPlaneMask);
  linmodel::AddPoint2D(j, 1.0, 3.0, linmodel::kPlaneMask);
  tw::AddElement(j.model, {1, 2});
  tw::AddElement(j.model, {2, 3});
  tw::AddElement(j.model, {3, 4});
  tw::AddElement(j.model, {4, 1});
  tw::AddRecord(j.model, "<ELEMENT_PROPERTIES>", tw::ElementProperty(1, 4, 1, MAT_LIN_ISO, 1, GEOM_CS_AREA, 1));
  j.model.loadCases = {linmodel::LoadCase({tw::PointLoad(4, {0.0, 1000.0, 0.0, 0, 0, 0})})};
  return j;
}

// One Frame3D member along (1, 2, 2) / 3 pinned at both ends (translations held, rotations
// free): it spins freely about its axis. Loaded by a bending moment at its second end.
Job PinnedMember(double E, double scale) {
  Job j;
  tw::AddRecord(j.model, "<LINEAR_ISOTROPIC_MATERIALS>", tw::LinIsoMaterial("steel", 0.0, 0.0, E, 0.3));
  tw::AddRecord(j.model, "<FRAME_3D_CROSS_SECTIONS>",
                tw::Frame3DSection("beam", {0.01 * scale, 0, 0, 2e-4 * scale, 1e-4 * scale, 2e-4 * scale, 0, 0, 0.3,
                                            0.5, 0}));
  linmodel::AddPoint3D(j, 0.0, 0.0, 0.0, linmodel::kSixMask, "111000");
  linmodel::AddPoint3D(j, 1.0, 2.0, 2.0, linmodel::kSixMask, "111000");
  tw::AddElement(j.model, {1, 2});
  tw::AddRecord(j.model, "<ELEMENT_PROPERTIES>", tw::ElementProperty(1, 1, 4, MAT_LIN_ISO, 1, GEOM_CS_3D, 1));
  j.model.loadCases = {linmodel::LoadCase({tw::PointLoad(2, {0, 0, 0, 0.0, 2.0 * E * 1e-9, -2.0 * E * 1e-9})})};
  return j;
}

// A Frame3D cantilever along x1 with a null torsion constant: its free end has no
// stiffness about the member axis.
Job CantileverWithoutTorsion(double E) {
  Job j;
  tw::AddRecord(j.model, "<LINEAR_ISOTROPIC_MATERIALS>", tw::LinIsoMaterial("steel", 0.0, 0.0, E, 0.3));
  tw::AddRecord(j.model, "<FRAME_3D_CROSS_SECTIONS>",
                tw::Frame3DSection("beam", {0.01, 0, 0, 0.0, 1e-4, 2e-4, 0, 0, 0.3, 0.5, 0}));
  linmodel::AddPoint3D(j, 0.0, 0.0, 0.0, linmodel::kSixMask, linmodel::kSixMask);
  linmodel::AddPoint3D(j, 3.0, 0.0, 0.0, linmodel::kSixMask);
  tw::AddElement(j.model, {1, 2});
  tw::AddRecord(j.model, "<ELEMENT_PROPERTIES>", tw::ElementProperty(1, 1, 4, MAT_LIN_ISO, 1, GEOM_CS_3D, 1));
  j.model.loadCases = {linmodel::LoadCase({tw::PointLoad(2, {0, 0, -1000.0, 0, 0, 0})})};
  return j;
}

// The two-bar truss without its supports, pulled apart by a balanced pair of loads.
Job FreeTruss(double EA) {
  Job j;
  tw::AddRecord(j.model, "<LINEAR_ISOTROPIC_MATERIALS>", tw::LinIsoMaterial("bar", 0.0, 0.0, EA, 0.3));
  tw::AddRecord(j.model, "<CROSS_SECTION_AREAS>", tw::CrossSectionArea("unit", 1.0));
  linmodel::AddPoint2D(j, -3.0, 0.0, linmodel::kPlaneMask);
  linmodel::AddPoint2D(j, 3.0, 0.0, linmodel::kPlaneMask);
  linmodel::AddPoint2D(j, 0.0, 4.0, linmodel::kPlaneMask);
  tw::AddElement(j.model, {1, 3});
  tw::AddElement(j.model, {2, 3});
  tw::AddRecord(j.model, "<ELEMENT_PROPERTIES>", tw::ElementProperty(1, 2, 1, MAT_LIN_ISO, 1, GEOM_CS_AREA, 1));
  j.model.loadCases = {linmodel::LoadCase(
      {tw::PointLoad(1, {0, -3e-6 * EA, -4e-6 * EA, 0, 0, 0}), tw::PointLoad(3, {0, 3e-6 * EA, 4e-6 * EA, 0, 0, 0})})};
  return j;
}

// A bar pinned at point 1 leads to a triangle of bars; the bar has no property record, so
// the triangle floats free: a rigid motion that the sound support does not reach.
Job TriangleBehindABarWithoutProperty() {
  Job j;
  tw::AddRecord(j.model, "<LINEAR_ISOTROPIC_MATERIALS>", tw::LinIsoMaterial("bar", 0.0, 0.0, 2e11, 0.3));
  tw::AddRecord(j.model, "<CROSS_SECTION_AREAS>", tw::CrossSectionArea("a", 1e-3));
  linmodel::AddPoint2D(j, 0.0, 0.0, linmodel::kPlaneMask, "011000");
  linmodel::AddPoint2D(j, 1.0, 0.0, linmodel::kPlaneMask);
  linmodel::AddPoint2D(j, 2.0, 0.0, linmodel::kPlaneMask);
  linmodel::AddPoint2D(j, 1.5, 1.0, linmodel::kPlaneMask);
  for (const std::vector<int32_t>& bar : {std::vector<int32_t>{1, 2}, {2, 3}, {3, 4}, {4, 2}}) tw::AddElement(j.model, bar);
  tw::AddRecord(j.model, "<ELEMENT_PROPERTIES>", tw::ElementProperty(2, 4, 1, MAT_LIN_ISO, 1, GEOM_CS_AREA, 1));
  j.model.loadCases = {linmodel::LoadCase({tw::PointLoad(3, {0, 1e3, 0, 0, 0, 0})})};
  return j;
}

}  // namespace

TEST_F(SingularModels, MechanismsAndFreeRigidMotionsStopWithBothSolversInAnyUnits) {
  UseSanitizedProgram();
  struct Case {
    const char* name;
    Job job;
    const char* words;  // of the message that must stop the run
  };
  const Case cases[] = {
      {"free truss, SI", FreeTruss(2e9), "The supports do not stop every rigid motion of the model"},
      {"free truss, unit stiffness", FreeTruss(1.0), "The supports do not stop every rigid motion of the model"},
      {"pinned member, SI", PinnedMember(2e11, 1.0), "The supports do not stop every rigid motion of the model"},
      {"pinned member, unit stiffness", PinnedMember(1.0, 1e4),
       "The supports do not stop every rigid motion of the model"},
      {"parallelogram, SI", Parallelogram(2e11, 0.01), "singular"},
      {"element without a property record", TriangleBehindABarWithoutProperty(),
       "Or the element property records are incomplete: 1 element(s) have no\nrecord in <ELEMENT_PROPERTIES> for "
       "this phase and take no part (the first:\nelement n. 1)."},
      {"parallelogram, unit stiffness", Parallelogram(1.0, 1.0), ""},
      // A null torsion constant is refused when the data file is read.
      {"no torsion stiffness, SI", CantileverWithoutTorsion(2e11), "Invalid torsion constant"},
      {"no torsion stiffness, unit stiffness", CantileverWithoutTorsion(1.0), "Invalid torsion constant"},
  };
  for (const Solver& s : kSolvers)
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(s.name) + ", " + c.name);
      ExpectRefused(Run(c.job, s), c.words);
    }
}

// The parallelogram in SI units: the load is not in the range of K, and within a few
// iterations the conjugate gradient meets a search direction of rounding-level curvature.
TEST_F(SingularModels, ParallelogramMechanismInSIUnitsStopsTheConjugateGradient) {
  UseSanitizedProgram();
  const auto t0 = std::chrono::steady_clock::now();
  Outcome o = Run(Parallelogram(2e11, 0.01), kJPCG);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  ExpectRefused(o, "Conjugate gradient method failed at iteration");
  EXPECT_LT(seconds, 30.0);
}

// The two-bar truss with E A = 2e9 and with E A = 2e3: the displacements scale by 1e6,
// the reactions are the same.
TEST_F(SingularModels, ASoundModelSolvesAlikeInSIUnitsAndWithItsStiffnessScaledBy1e6) {
  for (const Solver& s : kSolvers) {
    SCOPED_TRACE(s.name);
    Job si = linmodel::TwoBarTruss(2e9), scaled = linmodel::TwoBarTruss(2e3);
    for (Job* j : {&si, &scaled})
      j->model.loadCases = {linmodel::LoadCase({tw::PointLoad(3, {0.0, 300.0, -1000.0, 0, 0, 0})})};
    Outcome a = Run(si, s);
    ExpectSound(a, s, 1);
    Outcome b = Run(scaled, s);
    ExpectSound(b, s, 1);
    if (a.dr.records.size() != 1 || b.dr.records.size() != 1) continue;
    Record ra{a.dr.records[0], si.layout}, rb{b.dr.records[0], scaled.layout};
    for (int d = 2; d <= 3; d++) EXPECT_NEAR(rb.U(3, d) / (1e6 * ra.U(3, d)), 1.0, 1e-8) << d;
    for (int p = 1; p <= 2; p++)
      for (int d = 2; d <= 3; d++) EXPECT_NEAR(rb.R(p, d), ra.R(p, d), 1e-8 * 1000.0) << p << " " << d;
  }
}

// A cantilever of 400 Frame2D members (1,203 equations) needs more than ten conjugate-
// gradient iterations per equation, and its residual stays above the initial one for
// about five per equation: the method converges to the elimination's answer, P L^3 / 3EI
// at the tip.
TEST_F(SingularModels, SlenderFrameCantileverConvergesWithTheConjugateGradient) {
  const double L = 10.0, E = 2e11, A = 0.01, I = 1e-6, P = 100.0;
  Job job = linmodel::Cantilever(400, L, E, A, I);
  job.model.loadCases = {linmodel::LoadCase({tw::PointLoad(401, {0, 0.0, P, 0, 0, 0})})};
  Outcome g = Run(job, kGauss);
  ExpectSound(g, kGauss, 1);
  Outcome c = Run(job, kJPCG);
  ExpectSound(c, kJPCG, 1);
  if (g.dr.records.size() != 1 || c.dr.records.size() != 1) return;
  EXPECT_GT(c.ep.steps[0].nIterJPCG, 10 * 1203);
  const double tip = P * L * L * L / (3 * E * I);
  EXPECT_NEAR(Record({g.dr.records[0], job.layout}).U(401, 3) / tip, 1.0, 1e-5);  // rounding: kappa eps
  EXPECT_NEAR(Record({c.dr.records[0], job.layout}).U(401, 3) / tip, 1.0, 1e-4);
}

// A finite load of 1e308 on a soft truss overflows the displacements: the run stops with a
// worded message and no result record holds a non-finite number.
TEST_F(SingularModels, OverflowingSolutionsAreRefused) {
  UseSanitizedProgram();
  for (const Solver& s : kSolvers) {
    SCOPED_TRACE(s.name);
    Job job = linmodel::TwoBarTruss(1e-3);
    job.model.loadCases = {linmodel::LoadCase({tw::PointLoad(3, {0.0, 1e308, -1e308, 0, 0, 0})})};
    ExpectRefused(Run(job, s), "not a finite number");
  }
}

namespace {

// A simply supported deep beam of plane-stress quadrilaterals of 9 (or 8) nodes, L = 4
// along x2, depth 1 along x3 in 4 x 2 elements, t = 0.1, E = 1000, nu = 0.25: a pin at
// (0, 0), a roller at (4, 0); load case 1 a point load at the top of the first quarter,
// load case 2 the uniform bending of end moments M = 1 (linear edge loads), whose load no
// mode of the reduced rule takes (the conjugate gradient solves it under either rule).
// Record 0: the default 2 x 2 points; 1: 3 x 3; 2: 1 x 1. Point (i, k) of the grid of half
// elements of the 9-node beam is 5 i + k + 1 (i along x2, k along x3).
Job NineNodeBeam(int record, int nn = 9) {
  Job j;
  const double t = 0.1, H = 1.0, I = t * H * H * H / 12.0;
  tw::AddRecord(j.model, "<LINEAR_ISOTROPIC_MATERIALS>", tw::LinIsoMaterial("m", 0.0, 0.0, 1000.0, 0.25));
  tw::AddRecord(j.model, "<LAMINATE_THICKNESSES>", tw::LaminateThickness("t", t));
  tw::AddRecord(j.model, "<NUMERICAL_INTEGRATION>", linmodel::IntegrationPattern("3x3", {3, 3, 3}));
  tw::AddRecord(j.model, "<NUMERICAL_INTEGRATION>", linmodel::IntegrationPattern("1x1", {1, 1, 1}));
  std::map<std::pair<int, int>, int> at;
  for (int i = 0; i <= 8; i++)
    for (int k = 0; k <= 4; k++)
      if (nn == 9 || i % 2 == 0 || k % 2 == 0)
        at[{i, k}] = linmodel::AddPoint2D(j, 0.5 * i, 0.25 * k, linmodel::kPlaneMask,
                                          i == 0 && k == 0 ? "011000" : i == 8 && k == 0 ? "001000" : "000000");
  auto P = [&at](int i, int k) { return at.at({i, k}); };
  const int q9[9][2] = {{-1, -1}, {0, -1}, {1, -1}, {1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {0, 0}};
  std::vector<tw::Rec> edges;
  for (int e = 0; e < 4; e++)
    for (int f = 0; f < 2; f++) {
      std::vector<int32_t> nodes;
      for (int n = 0; n < nn; n++) nodes.push_back(P(2 * e + 1 + q9[n][0], 2 * f + 1 + q9[n][1]));
      const int32_t elem = tw::AddElement(j.model, nodes);
      // Traction sigma t along the outward normal, sigma = M (x3 - H/2) / I, force per
      // unit length of edge at the edge's nodes (x3 = 0.5 f, + 0.25, + 0.5).
      std::vector<double> v;
      for (int k = 0; k <= 2; k++) v.push_back(1.0 * (0.5 * f + 0.25 * k - 0.5 * H) / I * t);
      if (e == 0) edges.push_back(tw::EdgeLoad(elem, 0, 4, 'G', 2, 1, {-v[0], -v[1], -v[2]}));
      if (e == 3) edges.push_back(tw::EdgeLoad(elem, 0, 2, 'G', 2, 1, v));
    }
  tw::AddRecord(j.model, "<ELEMENT_PROPERTIES>",
                tw::ElementProperty(1, 8, _PLANE_STRESS_QUAD, MAT_LIN_ISO, 1, GEOM_LAM_THICK, 1, 1, record));
  j.model.loadCases = {linmodel::LoadCase({tw::PointLoad(P(2, 4), {0, 0, -1.0, 0, 0, 0})}),
                       linmodel::LoadCase({}, edges)};
  return j;
}

// A steel cantilever 4 x 0.4 x 0.4 along x1 of 4 x 1 x 1 hexahedra of 20 nodes held at
// x1 = 0, a tip load of 1 kN along -x3 at its corner (4, 0.4, 0.4).
Job TwentyNodeRow(bool full) {
  linmodel::LatticeJob lj = linmodel::HexaBlock(20, {4, 1, 1}, {4.0, 0.4, 0.4}, 0.0, 0.0, 210e9, 0.3, 0.0, full,
                                                [](int I, int, int) { return I == 0 ? "111000" : "000000"; });
  lj.job.model.loadCases = {linmodel::LoadCase({tw::PointLoad(lj.At(8, 2, 2), {0, 0, -1000.0, 0, 0, 0})})};
  return lj.job;
}

}  // namespace

// A stiffness singular only through the modes of reduced rules: a row of 20-node
// hexahedra one element across and a beam of 9-node quadrilaterals on a pin and a roller.
// Every point is held by sound elements; the stop of either solver says that the cause is
// the zero-energy modes of the rule, names an element of it and the full rule to give,
// and does not send the engineer after a mechanism. Under the full rule both run: the
// reactions balance the tip load, and the beam bent uniformly by its end moments sags
// M L^2 / (8 E I) at mid-span, exactly (the 9-node element holds pure bending).
TEST_F(SingularModels, ReducedRulesWithModesNothingHoldsAreNamed) {
  struct Case {
    const char* name;
    Job reduced, full;
    const char* element;  // its words in the stop
    const char* rule;
    int loadCases;
  };
  const Case cases[] = {
      {"20-node row", TwentyNodeRow(false), TwentyNodeRow(true), "(_SOLID_HEXA, 20 nodes) deforms in this motion",
       "takes 2 x 2 x 2 points;\ngive it the full rule, 3 x 3 x 3 points", 1},
      {"9-node beam", NineNodeBeam(0), NineNodeBeam(1), "(_PLANE_STRESS_QUAD, 9 nodes) deforms in this motion",
       "takes 2 x 2 points;\ngive it the full rule, 3 x 3 points", 2},
  };
  for (const Solver& s : kSolvers)
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(s.name) + ", " + c.name);
      const Outcome o = Run(c.reduced, s);
      ExpectRefused(o, "\nThe cause is the zero-energy modes of a reduced integration rule: element n. ");
      EXPECT_NE(o.run.err.find(c.element), std::string::npos) << o.run.err;
      EXPECT_NE(o.run.err.find(c.rule), std::string::npos) << o.run.err;
      EXPECT_EQ(o.run.err.find("(a mechanism"), std::string::npos) << o.run.err;
      const Outcome f = Run(c.full, s);
      ExpectSound(f, s, c.loadCases);
      if (f.dr.records.size() != static_cast<size_t>(c.loadCases)) continue;
      const Record r{f.dr.records[c.loadCases - 1], c.full.layout};
      if (std::string(c.name) == "20-node row") {
        const std::array<double, 7> sum = staticrun::ReactionResultant(r, c.full);
        EXPECT_CLOSE(sum[3], 1000.0, s, 1000.0);
        EXPECT_CLOSE(sum[1], 0.0, s, 1000.0);
        EXPECT_CLOSE(sum[2], 0.0, s, 1000.0);
      } else {
        const double EI = 1000.0 * 0.1 / 12.0, sag = 1.0 * 16.0 / (8.0 * EI);
        EXPECT_CLOSE(std::fabs(r.U(21, 3)), sag, s, sag);  // mid-span, bottom: point (4, 0)
        EXPECT_CLOSE(r.U(41, 3), 0.0, s, sag);             // the roller
      }
    }
}

namespace {

// A square plate 1 x 1 of 2 x 2 shells of a type and node count, t 0.01, clamped along
// x1 = 0, a point load at the far corner; `points` per direction in every part.
Job ClampedPlate(int type, int nn, int points) {
  linmodel::LatticeJob lj = linmodel::QuadMesh(
      type, nn, 2, 2, [](double u, double v) { return std::array<double, 3>{u, v, 0.0}; }, 1000.0, 0.3, 0.0, 0.01,
      [](int I, int, int) { return std::string(I == 0 ? "111111" : "000000"); });
  const int c = points;
  tw::AddRecord(lj.job.model, "<NUMERICAL_INTEGRATION>", linmodel::IntegrationPattern("rule", {c, c, 2}, {c, c, 2},
                                                                                     {c, c, 2}, {c, c, 2}));
  lj.job.model.blocks["<ELEMENT_PROPERTIES>"] = {
      tw::ElementProperty(1, 4, type, MAT_LIN_ISO, 1, GEOM_LAM_THICK, 1, 1, 1)};
  lj.job.model.loadCases = {linmodel::LoadCase({tw::PointLoad(lj.At(4, 4), {0, 0, -1e-3, 0, 0, 0})})};
  return lj.job;
}

}  // namespace

// One point per direction gives the corner nodes of 8- and 9-node shells and of 8-node
// plane quadrilaterals no stiffness at all (the derivatives of their shape functions
// vanish at the centre): the row of a corner dof is empty before any solver sees it. The
// stop names the rule, not a missing support; the same models under 3 x 3 points run.
TEST_F(SingularModels, OnePointRulesThatLeaveNodesWithoutStiffnessAreNamed) {
  struct Case {
    Job reduced, full;
    const char* element;
    const char* rule;
    int loadCases;
  };
  const Case cases[] = {
      {ClampedPlate(20, 8, 1), ClampedPlate(20, 8, 3), "(_MINDLIN_SHELL_QUAD, 8 nodes)",
       "takes membrane 1 x 1, bending 1 x 1, shear 1 x 1 points;\n"
       "give it the full rule, 3 x 3 points in membrane, bending and shear",
       1},
      {ClampedPlate(20, 9, 1), ClampedPlate(20, 9, 3), "(_MINDLIN_SHELL_QUAD, 9 nodes)",
       "takes membrane 1 x 1, bending 1 x 1, shear 1 x 1 points;\n", 1},
      {ClampedPlate(22, 8, 1), ClampedPlate(22, 8, 3), "(_AHMAD_SHELL_QUAD, 8 nodes)",
       "takes membrane-bending 1 x 1 x 2, shear 1 x 1 x 2 points;\n"
       "give it the full rule, 3 x 3 x 2 points in membrane-bending and shear",
       1},
      {NineNodeBeam(2, 8), NineNodeBeam(1, 8), "(_PLANE_STRESS_QUAD, 8 nodes)",
       "takes 1 x 1 points;\ngive it the full rule, 3 x 3 points", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.element);
    const Outcome o = Run(c.reduced, kSolvers[0]);
    ExpectRefused(o, "\nThe cause is the zero-energy modes of a reduced integration rule: element n. ");
    EXPECT_NE(o.run.err.find("ERROR:\nNull row in the global stiffness matrix (KFF)\nEquation n. "), std::string::npos)
        << o.run.err;
    EXPECT_NE(o.run.err.find(c.element), std::string::npos) << o.run.err;
    EXPECT_NE(o.run.err.find(c.rule), std::string::npos) << o.run.err;
    EXPECT_EQ(o.run.err.find("A support or a link is missing"), std::string::npos) << o.run.err;
    ExpectSound(Run(c.full, kSolvers[0]), kSolvers[0], c.loadCases);
  }
}

namespace {

// A Frame2D portal (columns 3, beam 4) on rollers that hold its feet vertically only.
Job PortalOnRollers() {
  Job j;
  linmodel::AddFrame2DMaterial(j, 2e11, 0.01, 1e-4);
  const int a = linmodel::AddPoint2D(j, 0.0, 0.0, linmodel::kFrame2DMask, "001000");
  const int b = linmodel::AddPoint2D(j, 0.0, 3.0, linmodel::kFrame2DMask);
  const int c = linmodel::AddPoint2D(j, 4.0, 3.0, linmodel::kFrame2DMask);
  const int d = linmodel::AddPoint2D(j, 4.0, 0.0, linmodel::kFrame2DMask, "001000");
  for (const std::vector<int32_t>& m : {std::vector<int32_t>{a, b}, {b, c}, {c, d}}) tw::AddElement(j.model, m);
  linmodel::AddFrame2DProperty(j, 1, 3);
  j.model.loadCases = {linmodel::LoadCase({tw::PointLoad(c, {0, 0, -1e4, 0, 0, 0})})};
  return j;
}

// Two plane-stress squares side by side on rollers along their lower edge.
Job WallOnRollers() {
  Job j;
  tw::AddRecord(j.model, "<LINEAR_ISOTROPIC_MATERIALS>", tw::LinIsoMaterial("concrete", 0.0, 0.0, 3e10, 0.2));
  tw::AddRecord(j.model, "<LAMINATE_THICKNESSES>", tw::LaminateThickness("t", 0.2));
  for (int k = 0; k <= 1; k++)
    for (int i = 0; i <= 2; i++) linmodel::AddPoint2D(j, i, k, linmodel::kPlaneMask, k == 0 ? "001000" : "000000");
  tw::AddElement(j.model, {1, 2, 5, 4});
  tw::AddElement(j.model, {2, 3, 6, 5});
  tw::AddRecord(j.model, "<ELEMENT_PROPERTIES>", tw::ElementProperty(1, 2, 10, MAT_LIN_ISO, 1, GEOM_LAM_THICK, 1));
  j.model.loadCases = {linmodel::LoadCase({tw::PointLoad(5, {0, 0, -1e4, 0, 0, 0})})};
  return j;
}

// A hexahedron 2 x 1 x 1 whose corner points 1..8 (x1 fastest, then x2, then x3) take the
// supports of fixity(x1, x2, x3).
Job Block(const std::function<std::string(int, int, int)>& fixity) {
  Job j;
  tw::AddRecord(j.model, "<LINEAR_ISOTROPIC_MATERIALS>", tw::LinIsoMaterial("concrete", 0.0, 0.0, 3e10, 0.2));
  for (int z = 0; z <= 1; z++)
    for (const auto& [x, y] : {std::pair<int, int>{0, 0}, {1, 0}, {1, 1}, {0, 1}})
      linmodel::AddPoint3D(j, 2.0 * x, y, z, "111000", fixity(x, y, z));
  tw::AddElement(j.model, {1, 2, 3, 4, 5, 6, 7, 8});
  tw::AddRecord(j.model, "<ELEMENT_PROPERTIES>", tw::ElementProperty(1, 1, 24, MAT_LIN_ISO, 1, 0, 0));
  j.model.loadCases = {linmodel::LoadCase({tw::PointLoad(7, {0, 0, -1e4, 0, 0, 0})})};
  return j;
}

}  // namespace

// A rigid-motion stop names the motion the supports leave free and a point it moves:
// frames, plane and solid meshes, with both solvers. The supports of a motion count only
// where they move with it: a motion that turns about the supported points is free.
TEST_F(SingularModels, RigidMotionStopsNameTheMotionAndThePointItMovesMost) {
  UseSanitizedProgram();
  struct Case {
    const char* name;
    Job job;
    const char* motion;
  };
  const Case cases[] = {
      {"portal on rollers", PortalOnRollers(), "The free motion is a translation along x2; it moves point n. 1."},
      {"wall on rollers", WallOnRollers(), "The free motion is a translation along x2; it moves point n. 1."},
      {"block held at a corner, its base on rollers",
       Block([](int x, int y, int z) { return z > 0 ? "000000" : x + y == 0 ? "111000" : "001000"; }),
       "The free motion is a rotation about an axis along x3; it moves point n. 3."},
      {"block held at the ends of an edge along x1",
       Block([](int, int y, int z) { return y + z == 0 ? "111000" : "000000"; }),
       "The free motion is a rotation about an axis along x1; it moves point n. 7."},
      {"block without supports", Block([](int, int, int) { return "000000"; }),
       "The supports leave 6 rigid motions free; one is\na translation along x1, which moves point n. 1."},
  };
  for (const Solver& s : kSolvers)
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(s.name) + ", " + c.name);
      const Outcome o = Run(c.job, s);
      ExpectRefused(o, "The supports do not stop every rigid motion of the model: the global\nstiffness matrix (KFF) "
                       "is singular (relative strain energy of the free\nmotion ");
      EXPECT_NE(o.run.err.find(std::string("Supports must be added or changed.\n") + c.motion), std::string::npos)
          << o.run.err;
    }
}
