// The crack band on whole runs: bars of square elements (side 100 / n, the first weaker,
// ft 2.97) pulled to full opening dissipate Gf A with every band option, on every element
// kind and rule that cracks; sheared bars of linear quadrilaterals run through; rules with
// zero-energy modes are refused at set-up.
// Material S1 / P1 (crack_bars.h): E 30000, nu 0, ft 3, Gf 0.1, the trilinear law, beta
// 0.2; the constant band (option 1) is the element side.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "crack_bars.h"
#include "linear_model.h"
#include "model/material.h"
#include "support/datafile_writer.h"
#include "support/nonlinear_run.h"
#include "support/run_program.h"

namespace tw = testmodel;
using linmodel::Job;
using namespace crackbars;

namespace {

// Element kinds and rules of the bars: _NLMM104 on plane-stress quadrilaterals, _NLMM111
// on hexahedra; rule: points per direction.
struct BarKind {
  bool solid;
  int nn, rule;
};
constexpr BarKind kKinds[] = {{false, 4, 2}, {false, 4, 3}, {false, 8, 3}, {false, 9, 3},
                              {true, 8, 2},  {true, 8, 3},  {true, 20, 3}};

bool Quadratic(const BarKind& k) { return k.nn == 20 || k.nn == 9 || (!k.solid && k.nn == 8); }

// The bar of kind k, n elements, band option `option`, pulled by u; sheared: the bar
// coordinate x += shear y (the cross edges lean, the stress stays uniaxial).
struct BandBar {
  Job job;
  std::vector<int> end;
  int dof;
  std::vector<double> Forces(const resultfile::DisplReactFile& dr) const { return EndForces(dr, job, end, dof); }
};

// code: the crack model (0: _NLMM111 on hexahedra, _NLMM104 on quadrilaterals); weak: the
// weaker element (1, at the held end, unless given).
BandBar CrackBar(const BarKind& k, int n, int option, const std::vector<double>& u, double shear = 0.0,
                 int code = 0, int weak = 1) {
  const double side = 100.0 / n;
  if (code == 0) code = k.solid ? MAT_NLMM111 : MAT_NLMM104;
  const std::string block = "<" + std::string(kMaterialKindKeywords[code]).substr(1) + ">";
  BandBar b;
  if (k.solid) {
    Bar bar(code, n, 2.97, option, u, k.nn, k.rule == 3, side);
    bar.lj.job.model.blocks[block] = {S1(code, 3.0, option, 30000.0, side), S1(code, 2.97, option, 30000.0, side)};
    b = BandBar{bar.lj.job, bar.end, 1};
  } else {
    PlaneBar bar(code, 1, n, 2.97, option, u, k.nn, k.rule == 2 ? 0 : k.rule, side);
    bar.job.model.blocks[block] = {P1(code, 1, 3.0, option, 30000.0, side), P1(code, 1, 2.97, option, 30000.0, side)};
    b = BandBar{bar.job, bar.end, 2};
  }
  if (weak != 1) {
    const auto group = [&](int first, int last, int material) {
      return k.solid ? tw::ElementProperty(first, last, 24, code, material, 0, 0, 1, k.rule == 3 ? 1 : 0)
                     : tw::ElementProperty(first, last, 10, code, material, GEOM_LAM_THICK, 1, 1, k.rule == 3 ? 1 : 0);
    };
    std::vector<tw::Rec> props = {group(1, weak - 1, 1), group(weak, weak, 2)};
    if (weak < n) props.push_back(group(weak + 1, n, 1));
    b.job.model.blocks["<ELEMENT_PROPERTIES>"] = props;
  }
  if (shear != 0.0)
    linmodel::MovePoints(b.job, [shear, &k](const std::array<double, 3>& x) {
      if (k.solid) return std::array<double, 3>{x[0] + shear * x[1], x[1], x[2]};
      return std::array<double, 3>{x[0], x[1] + shear * x[2], x[2]};
    });
  b.job.model.main.tolerance = 1e-5;
  return b;
}

// Steps of the bars: fine through the peak and the softening, then to 0.6 mm.
std::vector<double> BarSteps(double step) {
  std::vector<double> u = Steps(0.0, 0.04, 0.001);  // the peak and the steep first branch
  for (double x : Steps(0.04, 0.3, step)) u.push_back(x);
  for (double x : {0.4, 0.5, 0.6}) u.push_back(x);
  return u;
}

class CrackBandRun : public nonlinrun::RunFixture {
 protected:
  // A bar of kind k and n elements run as job `name` through u: the run, the end forces
  // at every step, Gf A of the bar's section and the share W / (Gf A) of the run.
  struct BarRun {
    ChildResult r;
    std::vector<double> f;
    double gfA = 0.0, share = 0.0;
  };
  void RunBar(const BandBar& bar, const BarKind& k, int n, const std::string& name, const std::vector<double>& u,
              BarRun* out) const {
    out->r = Start(bar.job, name);
    ASSERT_EQ(out->r.status, 0) << out->r.err;
    out->f = bar.Forces(Results(bar.job, name));
    ASSERT_EQ(out->f.size(), u.size());
    const double side = 100.0 / n;
    out->gfA = 0.1 * side * (k.solid ? side : 100.0);
    out->share = Dissipated(u, out->f) / out->gfA;
  }
};

// The straight bars of one element kind and rule: a case of its own, so that the test
// runner runs the kinds side by side.
class CrackBandKindRun : public CrackBandRun, public testing::WithParamInterface<BarKind> {};

std::string KindName(const testing::TestParamInfo<BarKind>& info) {
  const BarKind& k = info.param;
  return std::string(k.solid ? "hexa" : "quad") + std::to_string(k.nn) + "_rule" + std::to_string(k.rule);
}

// The kind in the test runner's listing (not the bytes of the record).
void PrintTo(const BarKind& k, std::ostream* os) {
  *os << (k.solid ? "hexa" : "quad") << k.nn << " rule " << k.rule;
}

}  // namespace

// Element kind x rule x band option x elements along the bar: W / (Gf A) within 2 %; the
// constant band of a quadratic element (the element's width, warned) spends 1/2 or 13/18
// of it, the crack opening one row (two points per direction) or an outer and the middle
// row (three). VOLDE_CRACK_BAND_TABLE=1 runs the
// bars of 4 and 8 elements too, in finer steps, and prints the table.
TEST_P(CrackBandKindRun, EveryBandDissipatesTheFractureEnergyOnStraightBars) {
  const bool full = std::getenv("VOLDE_CRACK_BAND_TABLE") != nullptr;
  const std::vector<double> u = BarSteps(full ? 0.001 : 0.004);
  const std::vector<int> meshes = full ? std::vector<int>{1, 2, 4, 8} : std::vector<int>{1, 2};
  const BarKind& k = GetParam();
  for (int option = 1; option <= 5; option++)
    for (int n : meshes) {
      const std::string name = std::string(k.solid ? "hexa" : "quad") + std::to_string(k.nn) + " rule " +
                               std::to_string(k.rule) + " band " + std::to_string(option) + " n " + std::to_string(n);
      SCOPED_TRACE(name);
      BarRun run;
      ASSERT_NO_FATAL_FAILURE(RunBar(CrackBar(k, n, option, u), k, n, "bar", u, &run));
      const ChildResult& r = run.r;
      const std::vector<double>& f = run.f;
      const double gfA = run.gfA, share = run.share;
      if (full) std::printf("%-28s W/(Gf A) = %.4f\n", name.c_str(), share);
      if (option == 1 && Quadratic(k))
        EXPECT_LT(share, 0.8);  // 1/2 or 13/18 in the fine steps; warned
      else
        EXPECT_NEAR(share, 1.0, 0.02);
      EXPECT_LT(std::fabs(f.back()), 1e-3 * 3.0 * gfA / 0.1);
      const bool warned = r.err.find("the crack band option _CONSTANT") != std::string::npos;
      EXPECT_EQ(warned, option == 1 && Quadratic(k));
      EXPECT_EQ(r.err.find("has its displacement along dof"), std::string::npos);
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, CrackBandKindRun, testing::ValuesIn(kKinds), KindName);

// The crack-plastic models take the band as the crack models do: _NLMM141 and _NLMM142 on
// plane-stress quadrilaterals, _NLMM151 on hexahedra, two elements, the bands they take
// (1 to 3), and layered 9-node shells of _NLMM141 and _NLMM142: W / (Gf A) within 2 %, or
// the constant band's warning on quadratic elements.
// By default one band on the linear elements, the constant band and the point's share on
// the 8-node quadrilateral; VOLDE_CRACK_BAND_TABLE=1 takes every band and adds the other
// quadratic elements (9-node quadrilaterals, 3 x 3 points; 20-node hexahedra, 3 x 3 x 3).
TEST_F(CrackBandRun, CrackPlasticModelsDissipateTheFractureEnergy) {
  const bool full = std::getenv("VOLDE_CRACK_BAND_TABLE") != nullptr;
  const std::vector<double> u = BarSteps(0.004);
  struct Case {
    int code;
    BarKind kind;
  };
  // An open crack of _NLMM141 at every point of an 8-node element: its mid-side nodes
  // keep a stiffness along the bar.
  std::vector<Case> cases = {{MAT_NLMM141, {false, 4, 2}}, {MAT_NLMM142, {false, 4, 2}}, {MAT_NLMM151, {true, 8, 2}},
                             {MAT_NLMM141, {false, 8, 3}}};
  if (full)
    for (const Case& c : std::vector<Case>{{MAT_NLMM142, {false, 8, 3}}, {MAT_NLMM142, {false, 9, 3}},
                                           {MAT_NLMM151, {true, 20, 3}}})
      cases.push_back(c);
  for (const Case& c : cases)
    for (int option : full                ? std::vector<int>{1, 2, 3}
                      : Quadratic(c.kind) ? std::vector<int>{1, 3}
                                          : std::vector<int>{2}) {
      const std::string name = std::string(kMaterialKindKeywords[c.code]) + (c.kind.solid ? " hexa" : " quad") +
                               std::to_string(c.kind.nn) + " band " + std::to_string(option);
      SCOPED_TRACE(name);
      BarRun run;
      ASSERT_NO_FATAL_FAILURE(RunBar(CrackBar(c.kind, 2, option, u, 0.0, c.code), c.kind, 2, "plastic", u, &run));
      const ChildResult& r = run.r;
      const std::vector<double>& f = run.f;
      const double gfA = run.gfA, share = run.share;
      if (full) std::printf("%-28s W/(Gf A) = %.4f\n", name.c_str(), share);
      const bool warned = r.err.find("the crack band option _CONSTANT") != std::string::npos;
      EXPECT_EQ(warned, option == 1 && Quadratic(c.kind));
      if (warned) {
        EXPECT_NE(r.err.find("Use _SQRT_ELEMENT or _SQRT_IP.\n"), std::string::npos) << r.err;
      } else {
        EXPECT_NEAR(share, 1.0, 0.02);
      }
      EXPECT_LT(std::fabs(f.back()), 1e-3 * 3.0 * gfA / 0.1);
    }
  // Layered 9-node Mindlin and Ahmad shells (two layers, 3 x 3 points) pulled in their
  // plane, to the bars' tolerance 1e-9: two square elements with the band of the
  // element's area; the table adds one and four elements and the bands 1 to 3.
  for (int type : {20, 22})
    for (int code : {MAT_NLMM141, MAT_NLMM142})
      for (int n : full ? std::vector<int>{1, 2, 4} : std::vector<int>{2})
        for (int option : full ? std::vector<int>{1, 2, 3} : std::vector<int>{2}) {
          const std::string name = std::string(kMaterialKindKeywords[code]) + (type == 20 ? " mindlin9" : " ahmad9") +
                                   " n " + std::to_string(n) + " band " + std::to_string(option);
          SCOPED_TRACE(name);
          ShellBar bar(type, code, n, 2.97, option, u, 9, 2, 100.0 / n);
          const ChildResult r = Start(bar.job, "shell");
          ASSERT_EQ(r.status, 0) << r.err;
          const std::vector<double> f = bar.Forces(Results(bar.job, "shell"));
          ASSERT_EQ(f.size(), u.size());
          const double gfA = 0.1 * 100.0 * 100.0 / n, share = Dissipated(u, f) / gfA;
          if (full) std::printf("%-28s W/(Gf A) = %.4f\n", name.c_str(), share);
          const bool warned = r.err.find("the crack band option _CONSTANT") != std::string::npos;
          EXPECT_EQ(warned, option == 1);
          if (!warned) {
            EXPECT_NEAR(share, 1.0, 0.02);
          }
          EXPECT_LT(std::fabs(f.back()), 1e-3 * 3.0 * gfA / 0.1);
        }
}

// A crack starts where the stress reaches the strength, whatever the step: a bar of one
// element (ft 2.97, the band its side) pulled through its cracking displacement, 0.0099
// mm, in steps of 1e-7 mm (a strain of 1e-9 a step) carries no more than ft A and is on
// its falling branch past it with the force a single step reaches. A fixed least opening
// of a starting crack refused every such step, and the point went on elastic above its
// strength at any smaller step.
TEST_F(CrackBandRun, ACrackStartsAtItsStrengthInTheSmallestSteps) {
  struct Case {
    int code;
    BarKind kind;
  };
  const Case cases[] = {{MAT_NLMM101, {false, 4, 2}}, {MAT_NLMM104, {false, 4, 2}}, {MAT_NLMM141, {false, 4, 2}},
                        {MAT_NLMM142, {false, 4, 2}}, {MAT_NLMM102, {true, 8, 2}},  {MAT_NLMM111, {true, 8, 2}},
                        {MAT_NLMM151, {true, 8, 2}}};
  std::vector<double> fine = {0.00989};
  for (int k = 1; k <= 300; k++) fine.push_back(0.00989 + 1e-7 * k);
  const std::vector<double> coarse = {0.00989, 0.00992};
  for (const Case& c : cases) {
    const std::string name = std::string(kMaterialKindKeywords[c.code]);
    SCOPED_TRACE(name);
    std::vector<double> f[2];
    for (int k = 0; k < 2; k++) {
      const std::vector<double>& u = k == 0 ? fine : coarse;
      BandBar bar = CrackBar(c.kind, 1, 2, u, 0.0, c.code);
      const ChildResult r = Start(bar.job, "start");
      ASSERT_EQ(r.status, 0) << r.err;
      f[k] = bar.Forces(Results(bar.job, "start"));
      ASSERT_EQ(f[k].size(), u.size());
    }
    const double ftA = 2.97 * 100.0 * 100.0;
    for (size_t k = 0; k < fine.size(); k++) EXPECT_LE(std::fabs(f[0][k]), ftA * (1.0 + 1e-6)) << fine[k];
    EXPECT_LT(std::fabs(f[0].back()), (1.0 - 1e-4) * ftA);
    EXPECT_NEAR(f[0].back(), f[1].back(), 1e-4 * ftA);
  }
}

// Sheared bars of 4-node quadrilaterals (x += 0.3 y, n = 2, 4, 8, the bands of the
// element and of the point) run through to 0.6 mm with both solvers; the fixed crack
// locks (its shear retention carries the shear of the leaning band), the more when the
// weak element is inside the bar, held by elements on both sides, than at its end.
TEST_F(CrackBandRun, ShearedBarsRunThroughWithBothSolvers) {
  const bool full = std::getenv("VOLDE_CRACK_BAND_TABLE") != nullptr;
  // The steps of the straight bars: 0.001 mm through the peak and the steep first branch.
  const std::vector<double> u = BarSteps(full ? 0.001 : 0.004);
  const BarKind quad{false, 4, 2};
  for (const nonlinrun::Solver& s : nonlinrun::kSolvers)
    for (int option : {1, 2, 5})
      for (int n : full ? std::vector<int>{2, 4, 8} : std::vector<int>{2, 4})
        for (int weak : {1, n / 2 + 1}) {
          if (weak > 1 && n == 2) continue;  // the middle of two is the far end
          const std::string name = std::string(s.storage == 1 ? "Gauss" : "JPCG") + ", band " + std::to_string(option) +
                                   ", n " + std::to_string(n) + ", weak element " + std::to_string(weak);
          SCOPED_TRACE(name);
          BandBar bar = CrackBar(quad, n, option, u, 0.3, 0, weak);
          nonlinrun::UseSolver(bar.job.model.main, s);
          const ChildResult r = Start(bar.job, "sheared");
          if (r.status != 0) {
            ADD_FAILURE() << r.err;
            if (full) std::printf("sheared %-40s stopped\n", name.c_str());
            continue;
          }
          const std::vector<double> f = bar.Forces(Results(bar.job, "sheared"));
          ASSERT_EQ(f.size(), u.size());
          const double gfA = 0.1 * 100.0 * 100.0 / n;
          // Locking: more than Gf A, the excess growing with n (fine steps: 1.28 to 1.35 with
          // the weak element at the end, 1.60 to 1.69 inside).
          EXPECT_GT(Dissipated(u, f) / gfA, weak == 1 ? 1.1 : 1.45);
          EXPECT_LT(Dissipated(u, f) / gfA, weak == 1 ? 1.45 : 1.8);
          if (full)
            std::printf("sheared %-40s W/(Gf A) = %.4f, end force %.1f N\n", name.c_str(), Dissipated(u, f) / gfA,
                        f.back());
        }
}

// Leaning bars of quadratic elements (8- and 9-node quadrilaterals with 3 x 3 points,
// 20-node hexahedra with 3 x 3 x 3; x += 0.3 y) with Oliver's bands run through to 0.6 mm
// with both solvers (they stopped at the peak on a singular crack matrix when the band was
// the step of every node: a band without bound). Locking spends more than Gf A: 8 nodes
// 1.01 (n 1), 1.06 (2), 1.33 (8); 9 nodes 1.04, 1.08, 1.13 with the element's band (with
// the point's, steps of 0.004 mm: 1.02, 1.07, 1.36 and 1.05, 1.07, 1.11); 20 nodes 1.88, 1.82, 1.47 with
// the element's band, 2.08, 2.15, 2.24 with the point's (whose rows of opening widths
// 1 : 2 : 1 fit a crack along the rows; across leaning rows the locked middle row, on
// the wider band, softens more slowly).
TEST_F(CrackBandRun, LeaningQuadraticBarsWithOliversBandRunThrough) {
  const bool full = std::getenv("VOLDE_CRACK_BAND_TABLE") != nullptr;
  const std::vector<double> u = BarSteps(0.004);
  for (const nonlinrun::Solver& s : nonlinrun::kSolvers)
    for (const BarKind& k : {BarKind{false, 8, 3}, BarKind{false, 9, 3}, BarKind{true, 20, 3}})
      for (int option : {4, 5})
        for (int n : full ? std::vector<int>{1, 2, 8} : std::vector<int>{1}) {
          const std::string name = std::string(s.storage == 1 ? "Gauss" : "JPCG") + (k.solid ? " hexa" : " quad") +
                                   std::to_string(k.nn) + " band " + std::to_string(option) + " n " + std::to_string(n);
          SCOPED_TRACE(name);
          BandBar bar = CrackBar(k, n, option, u, 0.3);
          nonlinrun::UseSolver(bar.job.model.main, s);
          BarRun run;
          ASSERT_NO_FATAL_FAILURE(RunBar(bar, k, n, "leaning", u, &run));
          const std::vector<double>& f = run.f;
          const double gfA = run.gfA, share = run.share;
          if (full) std::printf("leaning %-28s W/(Gf A) = %.4f, end force %.1f N\n", name.c_str(), share, f.back());
          EXPECT_GT(share, 0.98);
          EXPECT_LT(share, k.nn == 20 && option == 5 ? 2.3 : 1.95);
          EXPECT_LT(f.back(), 0.2 * 2.97 * gfA / 0.1);  // of the peak: locked, not held
        }
}

// One 8-node quadrilateral (3 x 3 points) whose every node has its displacement along the
// bar prescribed (the mid-side nodes by half the end's): its crack cannot localise, every
// row cracks at once and the band of the rows' width spends 18/13 of Gf A; the set-up
// names the element and says what to do.
TEST_F(CrackBandRun, QuadraticElementHeldAtEveryNodeIsWarned) {
  UseSanitizedProgram();
  const std::vector<double> u = BarSteps(0.004);
  for (int option : {2, 4}) {
    SCOPED_TRACE(option);
    PlaneBar bar(MAT_NLMM104, 1, 1, 2.97, option, u, 8, 3);
    Job& j = bar.job;
    // Points of the lattice column by column: the mid-side nodes of the long edges are 4 and 5.
    std::vector<tw::Rec> pulls;
    for (int p : bar.end) pulls.push_back(tw::PrescribedDisplacement(p, 2, 1.0));
    for (int p : {4, 5}) {
      linmodel::AddSupport(j, p, "010000");
      pulls.push_back(tw::PrescribedDisplacement(p, 2, 0.5));
    }
    j.model.loadCases = {linmodel::ElementLoads({}, {}, {}, {}, {0, 0, 0}, pulls)};
    j.model.main.tolerance = 1e-5;
    const ChildResult r = Start(j, "held");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("Element property record 1 (elements 1 to 1, 8 nodes): every node of element 1 (and of\n"
                         "0 more elements of the group) has its displacement along dof 2 prescribed."),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("Leave the nodes inside such an element free, or model it with linear elements."),
              std::string::npos);
    const std::vector<double> f = bar.Forces(Results(j, "held"));
    ASSERT_EQ(f.size(), u.size());
    EXPECT_NEAR(Dissipated(u, f) / (0.1 * 100.0 * 100.0), 18.0 / 13.0, 0.03);
  }
}

// The 8- and 9-node quadrilaterals with 2 x 2 points and the 20-node hexahedron with
// 2 x 2 x 2 points on a crack model, and the quadrilaterals on the rotating cracks of the
// plane cyclic concrete: refused at set-up in words, naming group, type and rule. (A
// cracked bar of two 8-node quadrilaterals with 2 x 2 points, nu 0, pulled by 0.15 mm,
// moved 0.15 mm sideways in the mode of the rule; one of the plane cyclic concrete
// drifted 2.3e-3 mm sideways and stopped soon after cracking.) The crack model inside a
// material pattern (with the temperature model) is refused alike.
TEST_F(CrackBandRun, RulesWithZeroEnergyModesAreRefused) {
  UseSanitizedProgram();
  const std::vector<double> u = {0.001};
  struct Case {
    BarKind k;
    bool plane211;
    bool pattern;
  };
  for (const auto& [k, plane211, pattern] :
       {Case{{false, 8, 2}, false, false}, Case{{false, 9, 2}, false, false}, Case{{true, 20, 2}, false, false},
        Case{{false, 8, 2}, true, false}, Case{{false, 9, 2}, true, false}, Case{{true, 20, 2}, false, true}}) {
    SCOPED_TRACE(std::to_string(k.nn) + (plane211 ? " _NLMM211" : "") + (pattern ? " pattern" : ""));
    BandBar bar = CrackBar(k, 2, 5, u);
    if (plane211) Use211(bar.job, "<NLMM104>", 2, false, 0);
    if (pattern) {
      tw::AddRecord(bar.job.model, "<NLMM175>", tw::Rec().S("heat").Is({0, 0, 0, 0, 0, 0, 0}));
      tw::AddRecord(bar.job.model, "<NLMM_PATTERNS>",
                    tw::Rec().S("pattern").I(2).I(MAT_NLMM175).I(1).I(MAT_NLMM111).I(1));
      bar.job.model.blocks["<ELEMENT_PROPERTIES>"] = {tw::ElementProperty(1, 1, 24, MAT_NLMM_PATT, 1, 0, 0),
                                                      tw::ElementProperty(2, 2, 24, MAT_NLMM_PATT, 1, 0, 0)};
    }
    const ChildResult r = Start(bar.job, "refused");
    EXPECT_NE(r.status, 0);
    const std::string where = k.solid ? "   -> Element type: _SOLID_HEXA, 20 nodes\n   -> Integration rule: 2 x 2 x 2 points\n"
                                      : "   -> Element type: _PLANE_STRESS_QUAD, " + std::to_string(k.nn) +
                                            " nodes\n   -> Integration rule: 2 x 2 points\n";
    EXPECT_NE(r.err.find("   -> Elem. prop. counter: 1 (elements 1 to 1)\n" + where), std::string::npos) << r.err;
    const std::string what = k.nn == 8 ? "The 8-node quadrilateral with 2 x 2 points has a zero-energy mode: a smeared-crack model\n"
                             : k.nn == 9 ? "The 9-node quadrilateral with 2 x 2 points has zero-energy modes: a smeared-crack model\n"
                                         : "The 20-node hexahedron with 2 x 2 x 2 points has zero-energy modes: a smeared-crack model\n";
    EXPECT_NE(r.err.find(what + (k.solid ? "needs 3 x 3 x 3 points on it." : "needs 3 x 3 points on it.")),
              std::string::npos)
        << r.err;
  }
}

// A restart on the softening branch (after u = 0.05 mm) gives the uninterrupted run byte
// for byte on a cracked bar of each family, with the bands of the point and the element,
// on a bar of two layered 9-node shells, on a straight 20-node block with the band of
// the point, and on lone leaning quadratic elements with
// Oliver's bands.
TEST_F(CrackBandRun, RestartOnTheSofteningBranchGivesTheUninterruptedRun) {
  const std::vector<double> u = Steps(0.0, 0.08, 0.005);
  const int after = static_cast<int>(IndexOf(u, 0.05)) + 1;
  struct Case {
    int code, option;
    const char* history;
  };
  for (const Case& c : {Case{MAT_NLMM111, 5, "_NLMM111_HD.bin"}, Case{MAT_NLMM151, 3, "_NLMM151_HD.bin"},
                        Case{MAT_NLMM104, 4, "_NLMM104_HD.bin"}, Case{MAT_NLMM142, 3, "_NLMM142_HD.bin"},
                        Case{MAT_NLMM141, 2, "_NLMM141_HD.bin"}}) {
    SCOPED_TRACE(c.code);
    if (c.code == MAT_NLMM111 || c.code == MAT_NLMM151) {
      Bar bar(c.code, 2, 2.97, c.option, u);
      bar.lj.job.model.main.tolerance = 1e-5;
      ExpectRestartGivesTheUninterruptedRun(bar.lj.job, nonlinrun::kSolvers[0], after, {"_dr.bin", "_if.bin", c.history});
    } else {
      PlaneBar bar(c.code, 1, 2, 2.97, c.option, u);
      bar.job.model.main.tolerance = 1e-5;
      ExpectRestartGivesTheUninterruptedRun(bar.job, nonlinrun::kSolvers[0], after, {"_dr.bin", "_if.bin", c.history});
    }
  }
  // A bar of two layered 9-node Mindlin shells of _NLMM142 (the band of the element).
  {
    SCOPED_TRACE("shell");
    ShellBar bar(20, MAT_NLMM142, 2, 2.97, 2, u, 9, 2, 50.0);
    ExpectRestartGivesTheUninterruptedRun(bar.job, nonlinrun::kSolvers[0], after,
                                          {"_dr.bin", "_if.bin", "_NLMM142_HD.bin"});
  }
  // A straight 20-node block with the band of the point (the rows' opening widths).
  {
    BandBar bar = CrackBar(BarKind{true, 20, 3}, 1, 5, u);
    ExpectRestartGivesTheUninterruptedRun(bar.job, nonlinrun::kSolvers[0], after,
                                          {"_dr.bin", "_if.bin", "_NLMM111_HD.bin"});
  }
  // Leaning quadratic elements with Oliver's bands (their corners' width).
  for (const BarKind& k : {BarKind{false, 8, 3}, BarKind{true, 20, 3}}) {
    SCOPED_TRACE(k.nn);
    BandBar bar = CrackBar(k, 1, k.solid ? 4 : 5, u, 0.3);
    ExpectRestartGivesTheUninterruptedRun(bar.job, nonlinrun::kSolvers[0], after,
                                          {"_dr.bin", "_if.bin", k.solid ? "_NLMM111_HD.bin" : "_NLMM104_HD.bin"});
  }
}

// A 100 mm block of one quadratic element with Oliver's band at the point against its
// twin of one linear element, pulled through the peak to full opening: the same force at
// every record to u = 0.019 mm and the same energy. The 20-node hexahedron (3 x 3 x 3
// points) against the 8-node one (2 x 2 x 2), the 8- and 9-node quadrilaterals (3 x 3)
// against the 4-node one (2 x 2). The crack of the quadratic block opens an outer row of
// points and the middle one by half as much; the band of each point makes their openings
// equal, so every row carries the same stress (with one band for both rows the middle row
// carried 11 % more force at u = 0.019 mm and 10 % less at 0.015 mm, and the
// quadrilaterals spent 0.93 Gf A).
TEST_F(CrackBandRun, QuadraticBlockFollowsItsLinearTwinWithOliversBandAtThePoint) {
  std::vector<double> u = Steps(0.0, 0.04, 0.001);
  for (double x : Steps(0.04, 0.16, 0.01)) u.push_back(x);
  struct Twins {
    BarKind linear, quadratic;
  };
  for (const Twins& t : {Twins{{true, 8, 2}, {true, 20, 3}}, Twins{{false, 4, 2}, {false, 8, 3}},
                         Twins{{false, 4, 2}, {false, 9, 3}}}) {
    std::vector<std::vector<double>> forces;
    for (const BarKind& k : {t.linear, t.quadratic}) {
      SCOPED_TRACE(std::string(k.solid ? "hexa" : "quad") + std::to_string(k.nn));
      const BandBar bar = CrackBar(k, 1, 5, u);
      const ChildResult r = Start(bar.job, "block");
      ASSERT_EQ(r.status, 0) << r.err;
      forces.push_back(bar.Forces(Results(bar.job, "block")));
      ASSERT_EQ(forces.back().size(), u.size());
      EXPECT_NEAR(Dissipated(u, forces.back()) / 1000.0, 1.0, 0.02);
    }
    SCOPED_TRACE(t.quadratic.nn);
    for (size_t i = 0; i <= IndexOf(u, 0.019); i++)
      EXPECT_NEAR(forces[1][i], forces[0][i], 0.02 * std::fabs(forces[0][i])) << u[i];
    EXPECT_NEAR(forces[0][IndexOf(u, 0.019)], 14845.3, 1.0);
  }
}

// The band of the plane cyclic concrete from the element's area (length mode 2) on a
// 100 mm square of one 9-node quadrilateral (3 x 3 points) held at every node along the
// bar, so that every point takes the same strain: at eps = 2e-4 the stress of the first
// softening branch over h = 100 mm, 3 - 1.5 (1e-4) / (0.2 eps_u - 1e-4) with eps_u =
// (5e-5 + 0.2 / (3 h)) / 0.61. (Taken from nodes 1 to 4, a corner and mid-side nodes, the
// area was 2500 mm^2 and the band 50 mm.)
TEST_F(CrackBandRun, PlaneConcreteBandOfTheQuadraticElementsArea) {
  const std::vector<double> u = Steps(0.0, 0.02, 0.001);
  PlaneBar bar(MAT_NLMM104, 1, 1, 3.0, 1, u, 9, 3);
  Job& j = bar.job;
  j.model.blocks.erase("<NLMM104>");
  tw::AddRecord(j.model, "<NLMM211>", Concrete211(3.0, 2));
  j.model.blocks["<ELEMENT_PROPERTIES>"] = {tw::ElementProperty(1, 1, 10, MAT_NLMM211, 1, GEOM_LAM_THICK, 1, 1, 1)};
  // Points of the lattice column by column: the middle column is 4 to 6.
  std::vector<tw::Rec> pulls;
  for (int p : bar.end) pulls.push_back(tw::PrescribedDisplacement(p, 2, 1.0));
  for (int p : {4, 5, 6}) {
    linmodel::AddSupport(j, p, "010000");
    pulls.push_back(tw::PrescribedDisplacement(p, 2, 0.5));
  }
  j.model.loadCases = {linmodel::ElementLoads({}, {}, {}, {}, {0, 0, 0}, pulls)};
  const ChildResult r = Start(j, "area");
  ASSERT_EQ(r.status, 0) << r.err;
  const std::vector<double> f = bar.Forces(Results(j, "area"));
  ASSERT_EQ(f.size(), u.size());
  const double eu = (5e-5 + 0.2 / 300.0) / 0.61;
  EXPECT_NEAR(f.back(), 1e4 * (3.0 - 1.5e-4 / (0.2 * eu - 1e-4)), 1.0);
}

namespace {

class CrackBandDocs : public nonlinrun::RunFixture {};

}  // namespace

// The energies docs/materials.md quotes for the rotating cracks of the plane cyclic
// concrete on quadratic elements: bars of two square 9-node quadrilaterals (side 50,
// 3 x 3 points, the one at the held end weaker) pulled to full opening. The crack opens an
// outer and the middle row of points of the weaker element, 13/18 of it: a constant band
// of 13/18 of the side spends G_f A at nu 0 and 0.2, the side itself 13/18 of it at nu 0.2.
TEST_F(CrackBandDocs, PlaneConcreteOnQuadraticElementsSpendsTheDocumentedEnergy) {
  std::vector<double> u = Steps(0.0, 0.2, 0.001);
  for (double x : {0.3, 0.4}) u.push_back(x);
  const std::string docs = [] {
    std::ifstream in(DocsPath("materials.md"));
    std::stringstream s;
    s << in.rdbuf();
    const std::string text = s.str();
    const size_t from = text.find("### `_NLMM211`");
    return from == std::string::npos ? std::string() : text.substr(from, text.find("### ", from + 4) - from);
  }();
  ASSERT_FALSE(docs.empty());
  struct Case {
    double nu, band, share;  // band: of the side
  };
  for (const Case& c : {Case{0.0, 13.0 / 18.0, 1.0}, Case{0.2, 13.0 / 18.0, 1.0}, Case{0.2, 1.0, 13.0 / 18.0}}) {
    SCOPED_TRACE(testing::Message() << "nu " << c.nu << ", band " << c.band << " of the side");
    PlaneBar bar(MAT_NLMM104, 1, 2, 2.97, 1, u, 9, 3, 50.0);
    Use211(bar.job, "<NLMM104>", 1, false, 1, c.nu, 50.0 * c.band);
    bar.job.model.main.tolerance = 1e-6;
    const ChildResult r = Start(bar.job, "docs");
    ASSERT_EQ(r.status, 0) << r.err.substr(0, 3000);
    const std::vector<double> f = bar.Forces(Results(bar.job, "docs"));
    ASSERT_EQ(f.size(), u.size());
    EXPECT_NEAR(f.back(), 0.0, 1e-6 * 2.97 * 5000.0);  // open through
    const double share = Dissipated(u, f) / (0.1 * 5000.0);
    EXPECT_NEAR(share, c.share, 0.002);
    char quoted[32];
    std::snprintf(quoted, sizeof quoted, "%.3f G_f A", c.share);
    EXPECT_NE(docs.find(quoted), std::string::npos) << quoted << " is not in the _NLMM211 section";
  }
}
