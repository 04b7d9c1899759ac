// Shells on curved and warped surfaces end to end, whole models: the Scordelis-Lo roof, the
// twisted beam, the pinched hemisphere and the pinched cylinder against their published
// values and against the Ahmad shell on the same mesh; the 9-node shells with the full
// rule; the layered Mindlin shell of one elastic layer (materially nonlinear, and with
// large deflections) against the linear element, and the layered Ahmad shell of elastic
// layers against the linear one on the Raasch hook (its large deflections refused); the
// same numbers with the model turned in space; faceted roofs, whose folds of a few degrees
// leave the answer to approach the curved one from above as the facets multiply; a heated
// cylinder that expands freely and the bending of a roof by a temperature difference
// across it; the vibration modes.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "element_models.h"
#include "model/material.h"
#include "model/mesh.h"
#include "static_run.h"
#include "support/result_readers.h"

namespace tw = testmodel;
using linmodel::Job;
using linmodel::LatticeJob;

namespace {

constexpr int kMindlin = 20, kAhmad = 22;
constexpr double kPi = std::numbers::pi;

// A benchmark model: the job, its loaded point, the direction of the displacement asked
// for and the published value of that displacement.
struct Bench {
  LatticeJob lj;
  int point = 0;
  std::array<double, 3> dir{};
  double published = 0.0;
};

// Elements of type `type` on the rule of 3 x 3 points in the plane (the Ahmad shell 2
// through the thickness) for every part.
void FullRule(Job& j, int type) {
  const int s3 = type == kAhmad ? 2 : 0;
  tw::AddRecord(j.model, "<NUMERICAL_INTEGRATION>",
                linmodel::IntegrationPattern("full", {3, 3, s3}, {3, 3, s3}, {3, 3, s3}, {3, 3, s3}));
  const int n = static_cast<int>(j.model.elements.size());
  j.model.blocks["<ELEMENT_PROPERTIES>"] = {tw::ElementProperty(1, n, type, MAT_LIN_ISO, 1, GEOM_LAM_THICK, 1, 1, 1)};
}

// Components (or dofs) of x1, x2, x3 moved to x2, x3, x1: the model turned by a third of
// a turn about (1, 1, 1).
std::array<double, 3> Permuted(const std::array<double, 3>& x) { return {x[2], x[0], x[1]}; }
std::string Permuted(const std::string& f) { return {f[2], f[0], f[1], f[5], f[3], f[4]}; }

// Roof R 25, L 50, 80 degrees, t 0.25, E 4.32e8, nu 0, 90 per unit area of self weight,
// on rigid diaphragms, nx elements along and ny across: the free edge's midpoint sinks
// 0.3024. Lattice I along x1, J across from one free edge to the other; the crown of the
// middle section holds the roof along x1 (no force by symmetry). Faceted: flat elements;
// permuted: the whole model turned by Permuted.
Bench Roof(int type, int nn, int nx, int ny, bool faceted = false, bool permuted = false) {
  const double R = 25.0, phi0 = 40.0 * kPi / 180.0, t = 0.25;
  auto onArc = [&](double u, double v) {
    const double phi = (2.0 * v - 1.0) * phi0;
    return std::array<double, 3>{50.0 * u - 25.0, R * std::sin(phi), R * std::cos(phi)};
  };
  auto map = [&](double u, double v) {
    // Faceted: the nodes between the element's corner arcs lie on their chord.
    const double J = v * 2 * ny;
    if (!faceted || std::fabs(J - std::round(J)) > 1e-9 || static_cast<int>(std::lround(J)) % 2 == 0)
      return onArc(u, v);
    const auto a = onArc(u, v - 0.5 / ny), b = onArc(u, v + 0.5 / ny);
    return std::array<double, 3>{0.5 * (a[0] + b[0]), 0.5 * (a[1] + b[1]), 0.5 * (a[2] + b[2])};
  };
  const auto turn = [permuted](const auto& x) { return permuted ? Permuted(x) : x; };
  const std::array<double, 3> down = turn(std::array<double, 3>{0.0, 0.0, -1.0});
  Bench b{linmodel::QuadMesh(
              type, nn, nx, ny, [&](double u, double v) { return turn(map(u, v)); }, 4.32e8, 0.0, 90.0 / t, t,
              [&](int I, int J, int) {
                if (I == 0 || I == 2 * nx) return turn(std::string("011000"));
                return turn(std::string(I == nx && J == ny ? "100000" : "000000"));
              }),
          0, down, 0.3024};
  b.lj.job.model.loadCases = {linmodel::ElementLoads({}, {}, {}, {}, down)};
  b.point = b.lj.At(nx, 2 * ny);
  return b;
}

// Twisted beam L 12, width 1.1, t 0.32, twisted 90 degrees, E 29e6, nu 0.22, clamped, a
// unit tip load along `dir` spread over the tip edge: 5.424e-3 along x3 (in the plane of
// the tip), 1.754e-3 along x2 (across it).
Bench Twisted(int type, int nn, int nx, int ny, const std::array<double, 3>& dir) {
  Bench b{linmodel::QuadMesh(
              type, nn, nx, ny,
              [](double u, double v) {
                const double w = 1.1 * (v - 0.5), a = 0.5 * kPi * u;
                return std::array<double, 3>{12.0 * u, w * std::cos(a), w * std::sin(a)};
              },
              29e6, 0.22, 0.0, 0.32, [](int I, int, int) { return std::string(I == 0 ? "111111" : "000000"); }),
          0,
          dir,
          dir[2] != 0.0 ? 5.424e-3 : 1.754e-3};
  std::vector<tw::Rec> loads;
  for (int J = 0; J <= 2 * ny; J++) {
    const double share = (J % 2 == 1 ? 4.0 : (J == 0 || J == 2 * ny ? 1.0 : 2.0)) / (6.0 * ny);
    loads.push_back(tw::PointLoad(b.lj.At(2 * nx, J), {share * dir[0], share * dir[1], share * dir[2], 0, 0, 0}));
  }
  b.lj.job.model.loadCases = {linmodel::ElementLoads(loads)};
  b.point = b.lj.At(2 * nx, ny);
  return b;
}

// Hemisphere R 10 with an 18-degree hole, t 0.04, E 6.825e7, nu 0.3, 4n x n elements,
// loads of 2 along the radius at the equator, out at 0 and 180 degrees, in at 90 and 270:
// 0.094 outwards under a load. Three equator points hold it statically determinate.
Bench Hemisphere(int type, int nn, int n) {
  Bench b{linmodel::QuadMesh(
              type, nn, 4 * n, n,
              [](double u, double v) {
                const double phi = 2.0 * kPi * u, th = 72.0 * kPi / 180.0 * v;
                return std::array<double, 3>{10.0 * std::cos(th) * std::cos(phi),
                                             10.0 * std::cos(th) * std::sin(phi), 10.0 * std::sin(th)};
              },
              6.825e7, 0.3, 0.0, 0.04,
              [n](int I, int J, int) {
                if (J != 0) return std::string("000000");
                return std::string(I == n ? "111000" : I == 5 * n ? "011000" : I == 3 * n ? "001000" : "000000");
              },
              0, true),
          0,
          {1.0, 0.0, 0.0},
          0.094};
  const double f[4][3] = {{2, 0, 0}, {0, -2, 0}, {-2, 0, 0}, {0, 2, 0}};
  std::vector<tw::Rec> loads;
  for (int k = 0; k < 4; k++) loads.push_back(tw::PointLoad(b.lj.At(2 * n * k, 0), {f[k][0], f[k][1], f[k][2], 0, 0, 0}));
  b.lj.job.model.loadCases = {linmodel::ElementLoads(loads)};
  b.point = b.lj.At(0, 0);
  return b;
}

// Cylinder R 300, L 600, t 3, E 3e6, nu 0.3 on rigid diaphragms, pinched at midlength by
// two opposite unit loads: 1.8248e-5 under a load. nAround x nAlong elements.
Bench Pinched(int type, int nn, int nAround, int nAlong) {
  Bench b{linmodel::QuadMesh(
              type, nn, nAround, nAlong,
              [](double u, double v) {
                const double phi = 2.0 * kPi * u;
                return std::array<double, 3>{600.0 * v - 300.0, 300.0 * std::cos(phi), 300.0 * std::sin(phi)};
              },
              3e6, 0.3, 0.0, 3.0,
              [nAlong](int I, int J, int) {
                if (J == 0 || J == 2 * nAlong) return std::string("011000");
                return std::string(I == 0 && J == nAlong ? "100000" : "000000");
              },
              0, true),
          0,
          {0.0, 0.0, -1.0},
          1.8248e-5};
  b.lj.job.model.loadCases = {linmodel::ElementLoads({tw::PointLoad(b.lj.At(nAround / 2, nAlong), {0, 0, -1, 0, 0, 0}),
                                                      tw::PointLoad(b.lj.At(3 * nAround / 2, nAlong), {0, 0, 1, 0, 0, 0})})};
  b.point = b.lj.At(nAround / 2, nAlong);
  return b;
}

// Raasch hook: a strip 20 wide, t 2, E 3300, nu 0.35, along an arc of R 14 over 60 degrees
// and on, curving the other way, an arc of R 46 over 150 degrees; clamped at one end, a
// unit shear across the strip (along x3) spread over the other: 5.027 there. nx elements
// along (a sixth of them on the first arc), ny across.
Bench Hook(int type, int nn, int nx, int ny) {
  const double a1 = kPi / 3.0, a2 = 5.0 * kPi / 6.0;
  const double c2x = 60.0 * std::sin(a1), c2y = 14.0 - 60.0 * std::cos(a1);
  Bench b{linmodel::QuadMesh(
              type, nn, nx, ny,
              [=](double u, double v) {
                const double z = 20.0 * v - 10.0;
                if (u <= 1.0 / 6.0) {
                  const double th = 6.0 * a1 * u;
                  return std::array<double, 3>{14.0 * std::sin(th), 14.0 - 14.0 * std::cos(th), z};
                }
                const double psi = a1 - a2 * (u - 1.0 / 6.0) * 1.2;
                return std::array<double, 3>{c2x - 46.0 * std::sin(psi), c2y + 46.0 * std::cos(psi), z};
              },
              3300.0, 0.35, 0.0, 2.0, [](int I, int, int) { return std::string(I == 0 ? "111111" : "000000"); }),
          0,
          {0.0, 0.0, 1.0},
          5.027};
  std::vector<tw::Rec> loads;
  for (int J = 0; J <= 2 * ny; J++) {
    const double share = (J % 2 == 1 ? 4.0 : (J == 0 || J == 2 * ny ? 1.0 : 2.0)) / (6.0 * ny);
    loads.push_back(tw::PointLoad(b.lj.At(2 * nx, J), {0, 0, share, 0, 0, 0}));
  }
  b.lj.job.model.loadCases = {linmodel::ElementLoads(loads)};
  b.point = b.lj.At(2 * nx, ny);
  return b;
}

class CurvedShellRun : public staticrun::LinearStaticRun {
 protected:
  // The displacement of the bench's point along its direction, after a sound linear run.
  double Displacement(const Bench& b) {
    staticrun::Outcome o = Run(b.lj.job, staticrun::kGauss);
    ExpectSound(o, staticrun::kGauss, 1);
    if (o.dr.records.size() != 1) return NAN;
    staticrun::Record r{o.dr.records[0], b.lj.job.layout};
    return r.U(b.point, 1) * b.dir[0] + r.U(b.point, 2) * b.dir[1] + r.U(b.point, 3) * b.dir[2];
  }
  // The same from a nonlinear run of one combination of the load case times `factor`,
  // divided by it.
  double NonlinearDisplacement(const Bench& b, double factor) {
    const std::string job = "nl";
    tw::WriteDataFile(dir_ + "/" + job, b.lj.job.model);
    WriteTextFile(dir_ + "/" + job + "_ctrl.dat", "<OUTPUT_CONTROL>\n</OUTPUT_CONTROL>\n");
    const ChildResult run = RunProgram(OptimisedProgram(), {job}, dir_);
    EXPECT_EQ(run.status, 0) << run.err;
    const resultfile::DisplReactFile dr =
        resultfile::ReadDisplReact(dir_ + "/" + job + "_dr.bin", b.lj.job.layout.nF, b.lj.job.layout.nP);
    if (dr.records.size() != 1) {
      ADD_FAILURE() << "records: " << dr.records.size();
      return NAN;
    }
    staticrun::Record r{dr.records[0], b.lj.job.layout};
    return (r.U(b.point, 1) * b.dir[0] + r.U(b.point, 2) * b.dir[1] + r.U(b.point, 3) * b.dir[2]) / factor;
  }
};

// The element's own layered section: `layers` equal elastic layers of the element's
// material making up its thickness t, the rule of `points` x `points` (0: the layered
// shell's own 3 x 3), a materially nonlinear run (with large deflections when geometric) of
// one combination of the load case times `factor`.
void Layered(Job& j, int points, bool geometric, double factor, int type = kMindlin, int layers = 1, double t = 0.0) {
  int ply = 1;  // the element's own thickness record
  if (layers > 1) {
    tw::AddRecord(j.model, "<LAMINATE_THICKNESSES>", tw::LaminateThickness("ply", t / layers));
    ply = static_cast<int>(j.model.blocks["<LAMINATE_THICKNESSES>"].size());
  }
  tw::AddRecord(j.model, "<LAYER_PROPERTIES>", tw::Rec().S("elastic").I(MAT_LIN_ISO).I(1).I(GEOM_LAM_THICK).I(ply));
  tw::AddRecord(j.model, "<LAYER_PATTERNS>", tw::Rec().S("layers").IList(std::vector<int32_t>(layers, 1)));
  int rule = 0;
  if (points != 0) {
    tw::AddRecord(j.model, "<NUMERICAL_INTEGRATION>", linmodel::IntegrationPattern("G", {points, points, 0}));
    rule = static_cast<int>(j.model.blocks["<NUMERICAL_INTEGRATION>"].size());
  }
  const int n = static_cast<int>(j.model.elements.size());
  j.model.blocks["<ELEMENT_PROPERTIES>"] = {tw::ElementProperty(1, n, type, MAT_LAY_PATT, 1, 0, 0, 1, rule)};
  j.model.main.materNonlinear = 1;
  j.model.main.geomNonlinear = geometric ? 1 : 0;
  j.model.main.tolerance = 1e-9;
  tw::Combination c;
  c.factors = {{1, factor}};
  j.model.combinations = {c};
}

}  // namespace

// Coarse meshes: the 8-node Mindlin shell gives the 8-node Ahmad shell's answer (the
// default rules) on every benchmark and load; on the finer mesh of each it is within 2 %
// of the published value. Formerly built flat in the plane of its centre: 0.92 on the
// roof, 0.45 and 0.62 on the twisted beam, 0.15 on the hemisphere.
TEST_F(CurvedShellRun, EightNodeShellsGiveTheAhmadShellsAnswerAndThePublishedValues) {
  struct Case {
    const char* name;
    std::function<Bench(int type)> coarse, fine;
  };
  const std::vector<Case> cases = {
      {"roof", [](int t) { return Roof(t, 8, 8, 8); }, [](int t) { return Roof(t, 8, 16, 16); }},
      {"twisted beam, in plane", [](int t) { return Twisted(t, 8, 12, 2, {0, 0, 1}); },
       [](int t) { return Twisted(t, 8, 24, 4, {0, 0, 1}); }},
      {"twisted beam, across", [](int t) { return Twisted(t, 8, 12, 2, {0, 1, 0}); }, nullptr},
      {"hemisphere", [](int t) { return Hemisphere(t, 8, 4); }, [](int t) { return Hemisphere(t, 8, 8); }},
      {"pinched cylinder", [](int t) { return Pinched(t, 8, 16, 8); }, [](int t) { return Pinched(t, 8, 32, 16); }}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Bench m = c.coarse(kMindlin);
    const double wm = Displacement(m), wa = Displacement(c.coarse(kAhmad));
    EXPECT_NEAR(wm / wa, 1.0, 1e-3) << wm << " " << wa;
    EXPECT_NEAR(wm / m.published, 1.0, c.fine ? 0.2 : 0.02) << wm;
    if (!c.fine) continue;
    const Bench f = c.fine(kMindlin);
    const double w = Displacement(f);
    EXPECT_NEAR(w / f.published, 1.0, 0.02) << w;
    // Never away from the published value as the mesh is refined.
    EXPECT_LE(std::fabs(w / f.published - 1.0), std::fabs(wm / m.published - 1.0) + 1e-3) << w << " " << wm;
  }
}

// 9-node elements with the full rule (3 x 3) lock in membrane on a curved surface, the
// Ahmad shell as much as the Mindlin shell: on the same mesh the Mindlin shell is as close
// to the published value (formerly 0.350 on the pinched cylinder where the Ahmad shell
// gave 0.905).
TEST_F(CurvedShellRun, NineNodeShellsOfTheFullRuleAreAsCloseAsTheAhmadShell) {
  for (const auto& make : std::vector<std::function<Bench(int)>>{[](int t) { return Roof(t, 9, 8, 8); },
                                                                   [](int t) { return Pinched(t, 9, 16, 8); }}) {
    Bench m = make(kMindlin), a = make(kAhmad);
    FullRule(m.lj.job, kMindlin);
    FullRule(a.lj.job, kAhmad);
    const double wm = Displacement(m) / m.published, wa = Displacement(a) / a.published;
    EXPECT_NEAR(wm / wa, 1.0, 1e-3) << wm << " " << wa;
    EXPECT_LE(std::fabs(wm - 1.0), std::fabs(wa - 1.0) + 1e-4) << wm << " " << wa;
  }
}

// A layered Mindlin shell of one elastic layer gives the linear element's numbers on the
// roof: with the layered rule of 2 x 2 points those of the linear element's default rule,
// with its own 3 x 3 those of the linear element on the full rule; with large deflections
// too, under a load small enough for the slopes to leave the answer.
TEST_F(CurvedShellRun, LayeredShellOfAnElasticLayerGivesTheLinearElementsNumbers) {
  const double reduced = Displacement(Roof(kMindlin, 8, 6, 6));
  Bench full = Roof(kMindlin, 8, 6, 6);
  FullRule(full.lj.job, kMindlin);
  const double locked = Displacement(full);
  EXPECT_LT(locked, 0.9 * reduced);  // the full rule locks on the coarse mesh
  struct Case {
    int points;
    bool geometric;
    double factor, expected;
  };
  for (const Case& c : {Case{2, false, 1.0, reduced}, Case{0, false, 1.0, locked}, Case{2, true, 1e-4, reduced}}) {
    SCOPED_TRACE(std::to_string(c.points) + (c.geometric ? " geometric" : ""));
    Bench b = Roof(kMindlin, 8, 6, 6);
    Layered(b.lj.job, c.points, c.geometric, c.factor);
    EXPECT_NEAR(NonlinearDisplacement(b, c.factor) / c.expected, 1.0, c.geometric ? 1e-4 : 1e-8);
  }
}

// The layered Ahmad shell integrates each layer through its thickness: n equal elastic
// layers give the linear Ahmad shell's numbers under the same rule on the Raasch hook of
// 12 x 2 elements (R/t 7 and 23), with 2 x 2 points (the linear element's default) and
// with the layered default of 3 x 3 (the linear element with 3 x 3 x 2 points, which locks
// in membrane on this mesh). Its layers sampled at their middle surfaces, one layer
// stopped the 2 x 2 run for a support missing at the loaded end and gave 64 times the
// deflection at 3 x 3; n layers 1/(1 - 1/n^2) of it.
TEST_F(CurvedShellRun, LayeredAhmadShellOfElasticLayersGivesTheLinearElementsNumbers) {
  for (int points : {2, 0}) {
    Bench lin = Hook(kAhmad, 8, 12, 2);
    if (points == 0) FullRule(lin.lj.job, kAhmad);
    const double linear = Displacement(lin);
    if (points == 2) {
      EXPECT_NEAR(linear / lin.published, 1.0, 0.03) << linear;
    }
    for (int layers : {1, points == 2 ? 16 : 3}) {
      SCOPED_TRACE(std::to_string(points) + " points, " + std::to_string(layers) + " layers");
      Bench b = Hook(kAhmad, 8, 12, 2);
      Layered(b.lj.job, points, false, 1.0, kAhmad, layers, 2.0);
      EXPECT_NEAR(NonlinearDisplacement(b, 1.0) / linear, 1.0, 1e-3);
    }
  }
  // It has no large-deflection strains: such a run is refused before any work, not run on
  // the small-deflection ones.
  Bench g = Hook(kAhmad, 8, 12, 2);
  Layered(g.lj.job, 2, true, 1.0, kAhmad, 4, 2.0);
  tw::WriteDataFile(dir_ + "/geo", g.lj.job.model);
  const ChildResult run = RunProgram(OptimisedProgram(), {"geo"}, dir_);
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("   -> Element type: _AHMAD_SHELL_QUAD\n\nERROR:\nThis type of element has no geometrically "
                         "nonlinear formulation"),
            std::string::npos)
      << run.err;
}

// The same numbers with the model turned in space: the roof with its axes permuted (x1 to
// x2, x2 to x3, x3 to x1), the supports and the weight with them (its element axes and
// point axes, taken from x3, all change); the clamped twisted beam turned by a general
// rotation, its tip load with it.
TEST_F(CurvedShellRun, TurnedModelsGiveTheSameNumbers) {
  for (int nn : {8, 9}) {
    SCOPED_TRACE(nn);
    Bench plain = Roof(kMindlin, nn, 6, 6), turned = Roof(kMindlin, nn, 6, 6, false, true);
    if (nn == 9) {
      FullRule(plain.lj.job, kMindlin);
      FullRule(turned.lj.job, kMindlin);
    }
    EXPECT_NEAR(Displacement(turned) / Displacement(plain), 1.0, 1e-9);
  }
  const linmodel::Turn q(0.3, -0.7, 1.1);
  for (const std::array<double, 3> dir : {std::array<double, 3>{0, 0, 1}, std::array<double, 3>{0, 1, 0}}) {
    const double w0 = Displacement(Twisted(kMindlin, 8, 12, 2, dir));
    Bench turned = Twisted(kMindlin, 8, 12, 2, q.Of(dir));
    linmodel::MovePoints(turned.lj.job, [&](const std::array<double, 3>& x) { return q.Of(x); });
    EXPECT_NEAR(Displacement(turned) / w0, 1.0, 1e-9);
  }
}

// A roof of flat facets, 8 along and 8 to 64 across the arc (folds of 10 to 1.25
// degrees): the answer approaches that of the curved elements from above without turning
// back. Where the shells met as folds with a free drill the facets of 2.5 and 1.25 degrees
// came out 1.7 % and 6.8 % too soft.
TEST_F(CurvedShellRun, FacetedRoofApproachesTheCurvedOneAsTheFacetsMultiply) {
  const double curved = Displacement(Roof(kMindlin, 8, 8, 64));
  double last = INFINITY;
  for (int ny : {8, 16, 32, 64}) {
    const double w = Displacement(Roof(kMindlin, 8, 8, ny, true));
    EXPECT_LT(w, last) << ny;
    EXPECT_GT(w, curved * (1.0 - 1e-4)) << ny;
    last = w;
  }
  EXPECT_NEAR(last / curved, 1.0, 1e-3);
}

// A cylinder R 10, L 20, t 0.1 of 16 x 4 elements, heated uniformly by 100 (alpha 1e-5)
// and held statically determinate, expands freely: u = alpha dT x along its middle, to
// 5e-4 (the curvature that the expansion changes bends the shell a little where the
// elements' surface leaves the circle, and at its free ends); the Ahmad shell alike. A
// temperature difference of 50 across the roof bends it as it bends the Ahmad shell.
TEST_F(CurvedShellRun, TemperatureLoadsAgreeWithTheStiffness) {
  const double a = 1e-5, dT = 100.0;
  for (int type : {kMindlin, kAhmad}) {
    SCOPED_TRACE(type);
    LatticeJob lj = linmodel::QuadMesh(
        type, 8, 16, 4,
        [](double u, double v) {
          return std::array<double, 3>{20.0 * v - 10.0, 10.0 * std::cos(2 * kPi * u), 10.0 * std::sin(2 * kPi * u)};
        },
        2e5, 0.3, 0.0, 0.1,
        [](int I, int J, int) {
          if (J != 4) return std::string("000000");
          return std::string(I == 0 || I == 16 ? "101000" : I == 8 ? "110000" : "000000");
        },
        0, true);
    tw::Model& m = lj.job.model;
    m.blocks["<LINEAR_ISOTROPIC_MATERIALS>"] = {tw::LinIsoMaterial("steel", 0.0, a, 2e5, 0.3)};
    std::vector<tw::Rec> temps;
    for (int e = 1; e <= static_cast<int>(m.elements.size()); e++) temps.push_back(tw::TemperatureVariation(e, {dT}));
    m.loadCases = {linmodel::ElementLoads({}, {}, {}, temps)};
    staticrun::Outcome o = Run(lj.job, staticrun::kGauss);
    ExpectSound(o, staticrun::kGauss, 1);
    if (o.dr.records.size() != 1) continue;
    staticrun::Record r{o.dr.records[0], lj.job.layout};
    for (const auto& [key, p] : lj.at) {
      if (key[1] != 4) continue;  // the middle, away from the bending at the free ends
      const auto& x = lj.job.coords[static_cast<size_t>(p - 1)];
      for (int d = 1; d <= 3; d++) EXPECT_NEAR(r.U(p, d), a * dT * x[d - 1], 5e-4 * a * dT * 10.0) << p << " " << d;
    }
  }
  double w[2];
  for (int k = 0; k < 2; k++) {
    Bench b = Roof(k == 0 ? kMindlin : kAhmad, 8, 6, 6);
    tw::Model& m = b.lj.job.model;
    m.blocks["<LINEAR_ISOTROPIC_MATERIALS>"] = {tw::LinIsoMaterial("roof", 0.0, a, 4.32e8, 0.0)};
    std::vector<tw::Rec> temps;
    for (int e = 1; e <= static_cast<int>(m.elements.size()); e++)
      temps.push_back(tw::DiffTemperatureVariation(e, 3, {50.0}));
    tw::LoadCase lc;
    lc.blocks["<DIFFERENTIAL_TEMPERATURE_VARIATION>"] = temps;
    m.loadCases = {lc};
    w[k] = Displacement(b);
  }
  EXPECT_GT(std::fabs(w[0]), 1e-4);
  EXPECT_NEAR(w[0] / w[1], 1.0, 2e-3) << w[0] << " " << w[1];
}

// The vibration modes of the roof (8-node elements, 6 x 6, its self weight as mass): the
// four lowest frequencies of the Mindlin shell are those of the Ahmad shell.
TEST_F(CurvedShellRun, VibrationModesAreThoseOfTheAhmadShell) {
  std::vector<double> lambda[2];
  for (int k = 0; k < 2; k++) {
    Bench b = Roof(k == 0 ? kMindlin : kAhmad, 8, 6, 6);
    tw::Model& m = b.lj.job.model;
    m.main.analysisType = 3;
    m.dynamic.vibrationModeType = 1;
    m.loadCases.clear();
    tw::AddRecord(m, "<FREQUENCY_RANGES>", tw::Rec().D(0.0).I(4).D(0.0).D(0.0));
    const std::string job = k == 0 ? "modes20" : "modes22";
    tw::WriteDataFile(dir_ + "/" + job, m);
    WriteTextFile(dir_ + "/" + job + "_ctrl.dat", "<OUTPUT_CONTROL>\n</OUTPUT_CONTROL>\n");
    const ChildResult run = RunProgram(OptimisedProgram(), {job}, dir_);
    ASSERT_EQ(run.status, 0) << run.err;
    const resultfile::ModeReport rep = resultfile::ReadModeReport(dir_ + "/" + job + "_vm.dat");
    ASSERT_EQ(rep.selected.size(), 4u) << rep.error;
    for (const auto& s : rep.selected) lambda[k].push_back(s.lambda);
  }
  for (size_t i = 0; i < 4; i++) EXPECT_NEAR(lambda[0][i] / lambda[1][i], 1.0, 2e-3) << i;
}
