// A dof that nothing holds: the stop names its point and dof, in linear runs at once, in
// nonlinear runs after the combination has been divided, with both solvers, or with the
// reason why the combination cannot be divided.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "element_models.h"
#include "linear_model.h"
#include "model/material.h"
#include "model/mesh.h"
#include "support/datafile_writer.h"
#include "support/nonlinear_run.h"

namespace tw = testmodel;
using linmodel::Job;

namespace {

class UnheldDofs : public nonlinrun::RunFixture {
 protected:
  // The run stops with status 1 and a worded error naming dof `dof` of point `point`
  // (either of `points`) as held by nothing, after the words `before` (when given).
  // loaded: a loaded state, whose words name the laws that lost their stiffness instead.
  static void ExpectNamed(const ChildResult& r, const std::string& dof, const std::vector<int>& points,
                          const std::string& before = "", bool loaded = false) {
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(r.err.find("nternal"), std::string::npos) << r.err;
    bool named = false;
    for (int p : points)
      named = named || r.err.find("It is dof " + dof + " of point n. " + std::to_string(p) +
                                  (loaded ? ", which the supports and links of the unloaded model hold:\nthe laws of "
                                            "the elements around it have lost their stiffness in the state reached"
                                          : ": nothing holds this dof\n(a mechanism, or a point whose elements have "
                                            "all lost their stiffness in it).")) != std::string::npos;
    EXPECT_TRUE(named) << r.err;
    if (!before.empty()) {
      EXPECT_NE(r.err.find(before), std::string::npos) << r.err;
      EXPECT_LT(r.err.find("It is dof"), r.err.find(before)) << r.err;
    }
  }
};

// Two collinear Truss2D bars between pins at (0, 0) and (2, 0), their joint loaded across
// them: nothing holds the joint across the bars.
Job CollinearBars() {
  Job j;
  tw::AddRecord(j.model, "<LINEAR_ISOTROPIC_MATERIALS>", tw::LinIsoMaterial("bar", 0.0, 0.0, 2e11, 0.3));
  tw::AddRecord(j.model, "<CROSS_SECTION_AREAS>", tw::CrossSectionArea("bar", 1e-4));
  linmodel::AddPoint2D(j, 0.0, 0.0, linmodel::kPlaneMask, linmodel::kPlaneMask);
  linmodel::AddPoint2D(j, 1.0, 0.0, linmodel::kPlaneMask);
  linmodel::AddPoint2D(j, 2.0, 0.0, linmodel::kPlaneMask, linmodel::kPlaneMask);
  tw::AddElement(j.model, {1, 2});
  tw::AddElement(j.model, {2, 3});
  tw::AddRecord(j.model, "<ELEMENT_PROPERTIES>", tw::ElementProperty(1, 2, 1, MAT_LIN_ISO, 1, GEOM_CS_AREA, 1));
  j.model.loadCases = {linmodel::LoadCase({tw::PointLoad(2, {0, 0, -1000.0, 0, 0, 0})})};
  return j;
}

// A Truss3D bar (EA/L = 1000) from point 1 to point 2 along x1, held across, held along
// the bar only by an _NLSMM101 spring at point 1 that acts while u <= 0 (k 1000, F_p 10),
// and pulled along x1 at point 2 (+1, then +2): the spring lifts off.
Job BarOnAOneSidedSpring() {
  Job j;
  linmodel::AddPoint3D(j, 0, 0, 0, linmodel::kSpaceMask, "011000");
  linmodel::AddPoint3D(j, 1, 0, 0, linmodel::kSpaceMask, "011000");
  tw::AddRecord(j.model, "<LINEAR_ISOTROPIC_MATERIALS>", tw::LinIsoMaterial("bar", 0.0, 0.0, 1000.0, 0.0));
  tw::AddRecord(j.model, "<CROSS_SECTION_AREAS>", tw::CrossSectionArea("unit", 1.0));
  tw::AddElement(j.model, {1, 2});
  tw::AddRecord(j.model, "<ELEMENT_PROPERTIES>", tw::ElementProperty(1, 1, _TRUSS_3D, MAT_LIN_ISO, 1, GEOM_CS_AREA, 1));
  tw::AddRecord(j.model, "<NLSMM101>", tw::Rec().S("soil").D(1000).D(10).D(1).I(2));
  tw::AddRecord(j.model, "<POINT_SPRINGS>", tw::PointSpring(1, 'G', 1, 1, SPRMAT_NLSMM101, 1, 2));
  j.model.loadCases = {linmodel::LoadCase({tw::PointLoad(2, {1, 0, 0, 0, 0, 0})})};
  nonlinrun::Iterate(j.model.main, 1e-9, 10);
  j.model.main.convergenceCriterion = 2;
  nonlinrun::Factors(j.model, {1.0, 2.0});
  return j;
}

const char* kDivided = "divided down to 1/1024 of its increment, it still fails there.";

}  // namespace

// A linear run stops at once, naming the joint's dof across the bars.
TEST_F(UnheldDofs, LinearMechanismNamesThePointAndDof) {
  for (const nonlinrun::Solver& s : nonlinrun::kSolvers) {
    SCOPED_TRACE(s.algorithm);
    Job j = CollinearBars();
    nonlinrun::UseSolver(j.model.main, s);
    ExpectNamed(Start(j.model, "bars"), "u3", {2});
  }
}

// A steel cable of two elements pulled by its end past yield: both halves on the plateau
// leave nothing to hold the middle point along the cable. The combination is divided
// (the console shows its parts), then the stop names the point and says why.
TEST_F(UnheldDofs, CableWhoseHalvesBothYieldIsDividedThenNamed) {
  for (const nonlinrun::Solver& s : nonlinrun::kSolvers) {
    SCOPED_TRACE(s.algorithm);
    Job j = linmodel::SteelCable3D(2);
    j.model.loadCases = {linmodel::ElementLoads({}, {}, {}, {}, {0, 0, 0}, {tw::PrescribedDisplacement(3, 1, 1e-3)})};
    nonlinrun::Iterate(j.model.main, 1e-10, 30);
    nonlinrun::Factors(j.model, {1.0, 3.0});
    nonlinrun::UseSolver(j.model.main, s);
    const ChildResult r = Start(j.model, "cable");
    ExpectNamed(r, "u1", {2}, kDivided, true);
    EXPECT_NE(r.out.find("Combination 2 divided: from 0 to 0.5 of its increment"), std::string::npos) << r.out;
    // Combination 1 (elastic) stands in the result file.
    EXPECT_EQ(Results(j, "cable").records.size(), 1u);
  }
}

// The same cable cooled by 25, 50, 100, 150 and 200: it reaches the plateau at 150, and at
// 200 the tangent of both halves is null. The combination to 200 starts from the plateau,
// whose null tangent no smaller step changes: the stop names the point and says so.
TEST_F(UnheldDofs, CooledCableWhoseHalvesBothYieldNamesThePoint) {
  Job j = linmodel::SteelCable3D(2);
  j.model.loadCases = {linmodel::ElementLoads({}, {}, {}, {tw::TemperatureVariation(1, {-1.0, -1.0}),
                                                           tw::TemperatureVariation(2, {-1.0, -1.0})})};
  nonlinrun::Iterate(j.model.main, 1e-10, 30);
  nonlinrun::Factors(j.model, {25.0, 50.0, 100.0, 150.0, 200.0});
  for (const nonlinrun::Solver& s : nonlinrun::kSolvers) {
    SCOPED_TRACE(s.algorithm);
    nonlinrun::UseSolver(j.model.main, s);
    ExpectNamed(Start(j.model, "cooled"), "u1", {2},
                "Combination 5: the tangent stiffness of the state it starts from (the last converged one)\n"
                "is singular or not positive definite; no smaller step changes it.",
                true);
    // The combinations before stand in the result file, the last on the plateau.
    const resultfile::DisplReactFile dr = Results(j, "cooled");
    ASSERT_EQ(dr.records.size(), 4u);
    EXPECT_NEAR(nonlinrun::Reaction(dr.records[3], j, {3}, 1), 25000.0, 1e-6 * 25000.0);
  }
}

// A bar held along its axis only by a one-sided spring, pulled to the spring's inactive
// side: divided, then stopped naming a point of the bar along it. The conjugate gradient
// meets the singular tangent as a search direction of null curvature, which names no
// point: its stop is divided alike.
TEST_F(UnheldDofs, OneSidedSpringLoadedOnItsInactiveSideIsDividedThenNamed) {
  for (const nonlinrun::Solver& s : nonlinrun::kSolvers) {
    SCOPED_TRACE(s.algorithm);
    Job j = BarOnAOneSidedSpring();
    nonlinrun::UseSolver(j.model.main, s);
    const ChildResult r = Start(j.model, "spring");
    if (s.algorithm == 1) {
      ExpectNamed(r, "u1", {1, 2}, kDivided, true);
    } else {
      EXPECT_EQ(r.status, 1);
      EXPECT_NE(r.err.find("the curvature 0.000e+00 of the search direction is null"), std::string::npos) << r.err;
      EXPECT_NE(r.err.find(kDivided), std::string::npos) << r.err;
    }
    EXPECT_NE(r.out.find("Combination 1 divided: from 0 to 0.5 of its increment"), std::string::npos) << r.out;
  }
}

namespace {

// Three Cable3D members of _NLMM201 steel (or of linear steel) in one line along
// (1, 1, 0), pinned at both ends, their inner joints (points 2 and 3) loaded along x3.
Job CablesInALine(bool nonlinear) {
  Job j;
  if (nonlinear) {
    tw::AddRecord(j.model, "<NLMM201>", tw::Rec().S("steel").Ds({0.0, 0.0, 0.002, 4e8, 0.01, 4e8, 0.1, 5e8, 4.0}));
    nonlinrun::Iterate(j.model.main, 1e-9, 20);
  } else {
    tw::AddRecord(j.model, "<LINEAR_ISOTROPIC_MATERIALS>", tw::LinIsoMaterial("steel", 0.0, 0.0, 2e11, 0.3));
  }
  tw::AddRecord(j.model, "<CROSS_SECTION_AREAS>", tw::CrossSectionArea("cable", 1e-4));
  for (int k = 0; k <= 3; k++) linmodel::AddPoint3D(j, k, k, 0.0, "111000", k == 0 || k == 3 ? "111000" : "000000");
  for (int k = 1; k <= 3; k++) tw::AddElement(j.model, {k, k + 1});
  tw::AddRecord(j.model, "<ELEMENT_PROPERTIES>",
                tw::ElementProperty(1, 3, _CABLE_3D, nonlinear ? MAT_NLMM201 : MAT_LIN_ISO, 1, GEOM_CS_AREA, 1));
  j.model.loadCases = {linmodel::LoadCase({tw::PointLoad(2, {0, 0, -1e3, 0, 0, 0}),
                                           tw::PointLoad(3, {0, 0, -1e3, 0, 0, 0})})};
  if (nonlinear) nonlinrun::Factors(j.model, {1.0});
  return j;
}

// Two plane-strain squares of Tresca plasticity (_NLMM124, Mohr-Coulomb without friction)
// that meet at one point, (1, 1): the first is held along its edge x2 = 0, the second turns
// freely about that point, loaded at its far corner (point 6).
Job HingedSquares() {
  Job j;
  tw::AddRecord(j.model, "<NLMM124>",
                tw::Rec().S("clay").Ds({0.0, 0.0, 0.3, 1000.0}).I(1).I(1).Ds({10.0, 1.0}).I(1).Ds({0.0, 0.0, 1.0}));
  for (const auto& [x, y] : {std::pair<int, int>{0, 0}, {1, 0}, {1, 1}, {0, 1}, {2, 1}, {2, 2}, {1, 2}})
    linmodel::AddPoint2D(j, x, y, linmodel::kPlaneMask, x == 0 ? "011000" : "000000");
  tw::AddElement(j.model, {1, 2, 3, 4});
  tw::AddElement(j.model, {3, 5, 6, 7});
  tw::AddRecord(j.model, "<ELEMENT_PROPERTIES>", tw::ElementProperty(1, 2, _PLANE_STRAIN_QUAD, MAT_NLMM124, 1, 0, 0));
  j.model.loadCases = {linmodel::LoadCase({tw::PointLoad(6, {0, 0, -1.0, 0, 0, 0})})};
  nonlinrun::Iterate(j.model.main, 1e-9, 20);
  nonlinrun::Factors(j.model, {1.0});
  return j;
}

const char* kUnloaded = "Combination 1: the stiffness of the unloaded model is singular; no smaller step changes it.\n";

}  // namespace

// Cables in one line loaded across: the pins hold every rigid motion, nothing holds the
// inner joints across the line. Linear and nonlinear runs alike stop at once with both
// solvers, naming a joint's dof across the line and what is missing there; the nonlinear
// run neither blames the supports nor divides its first combination.
TEST_F(UnheldDofs, CablesInALineLoadedAcrossStopAtOnceNamingWhatIsMissing) {
  UseSanitizedProgram();
  const std::string across = "joins only cables in one line (along the direction (0.707, 0.707, 0)): straight, "
                             "they resist nothing\nacross it. A support or a link across the line is missing there";
  for (bool nonlinear : {false, true})
    for (const nonlinrun::Solver& s : nonlinrun::kSolvers) {
      SCOPED_TRACE(std::string(nonlinear ? "nonlinear" : "linear") + ", solver " + std::to_string(s.algorithm));
      Job j = CablesInALine(nonlinear);
      nonlinrun::UseSolver(j.model.main, s);
      const ChildResult r = Start(j.model, "cables");
      EXPECT_EQ(r.status, 1) << r.err;
      EXPECT_EQ(r.err.find("nternal"), std::string::npos) << r.err;
      EXPECT_EQ(r.err.find("rigid motion"), std::string::npos) << r.err;
      EXPECT_EQ(r.out.find(" divided: "), std::string::npos) << r.out;
      bool named = false;
      for (int p : {2, 3})
        for (const char* d : {"u1", "u2", "u3"})
          named = named || r.err.find(std::string("It is dof ") + d + " of point n. " + std::to_string(p) +
                                      ": nothing holds this dof") != std::string::npos;
      EXPECT_TRUE(named) << r.err;
      EXPECT_NE(r.err.find(across), std::string::npos) << r.err;
      if (nonlinear) {
        EXPECT_NE(r.err.find(kUnloaded), std::string::npos) << r.err;
        EXPECT_EQ(Results(j, "cables").records.size(), 0u);
      }
    }
}

// A mechanism already in the unloaded model (a square that turns about the one point it
// shares with a held square) stops the nonlinear run at once with both solvers: no
// division, the point named, and what is missing there. The elimination names the dof
// without a pivot; the conjugate gradient the dof that its search direction of null
// curvature moves most, a corner of the free square. With the held edge on rollers across
// it, the model slides along them and turns about a point of that edge: the supports leave
// two rigid motions free, named before any solve.
TEST_F(UnheldDofs, AMechanismOfTheUnloadedModelStopsAtOnce) {
  UseSanitizedProgram();
  for (const nonlinrun::Solver& s : nonlinrun::kSolvers) {
    SCOPED_TRACE(s.algorithm);
    Job j = HingedSquares();
    nonlinrun::UseSolver(j.model.main, s);
    const ChildResult r = Start(j.model, "hinged");
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(r.out.find(" divided: "), std::string::npos) << r.out;
    EXPECT_NE(r.err.find(kUnloaded), std::string::npos) << r.err;
    bool named = false;
    for (int p : {5, 6, 7})
      named = named || r.err.find("A support or a link is missing at point n. " + std::to_string(p) + ", or an "
                                  "element that gives this dof\nstiffness: the elements around it leave it free.") !=
                           std::string::npos;
    EXPECT_TRUE(named) << r.err;
    if (s.algorithm == 2) {
      EXPECT_NE(r.err.find("The search direction moves dof u"), std::string::npos) << r.err;
    }
    // The held edge on rollers: the supports leave a rigid motion free, named before any
    // solve.
    j.model.blocks["<SUPPORTS>"].clear();
    linmodel::AddSupport(j, 1, "001000");
    linmodel::AddSupport(j, 4, "001000");
    const ChildResult free = Start(j.model, "rollers");
    EXPECT_EQ(free.status, 1) << free.err;
    EXPECT_NE(free.err.find("Supports must be added or changed.\nThe supports leave 2 rigid motions free; one is\n"
                            "a translation along x2, which moves point n. 1."),
              std::string::npos)
        << free.err;
  }
}
