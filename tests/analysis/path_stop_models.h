// Models of the runs that end where their path ends (path_stops_run_test.cpp).
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "element_models.h"
#include "linear_model.h"
#include "model/material.h"
#include "model/mesh.h"
#include "support/datafile_writer.h"

namespace pathstops {

namespace tw = testmodel;
using linmodel::Job;

constexpr int kBeam = 8;

// Section b x h (along local 2 and 3) in four quadrants of 2 x 2 fibres of one material.
inline tw::FibrousMesh QuadrantFibres(double b, double h, int material) {
  tw::FibrousMesh fm;
  std::vector<std::pair<double, double>> grid;
  for (double z : {-h / 2, 0.0, h / 2})
    for (double y : {-b / 2, 0.0, b / 2}) grid.push_back({y, z});
  fm.sections = {grid};
  const auto p = [](int i, int k) { return k * 3 + i + 1; };
  for (int k = 0; k < 2; k++)
    for (int i = 0; i < 2; i++) fm.elements.push_back({p(i, k), p(i + 1, k), p(i + 1, k + 1), p(i, k + 1)});
  fm.properties = {tw::Rec().Is({1, 4, 1, 4, material, 1, 1, 0})};
  fm.angles = {0.0, 0.0, 0.0};
  return fm;
}

// Steel portal of 3-D Timoshenko beams with fibre sections in the x1-x3 plane (N, mm):
// columns of height h at x1 = 0 and x1 = span with fixed bases, a beam between their tops,
// n elements a member, the end elements of every member 1/20 of the others so that the
// sections at their one axial point stand next to the joints and bases. Square steel
// section b x b (f_y 300, E 200000, elastic-perfectly plastic) meshed in four quadrants,
// whose fibres at 2 x 2 points give the plastic moment f_y b^3 / 4 exactly. Out of its
// plane the frame is held. Load case 1: a unit sway load along x1 at the top of the left
// column.
struct PortalFrame {
  Job job;
  double plasticMoment;
  double sectionOffset;  // largest offset of the axial point of an end element from its joint or base
  int top;               // the loaded point
};

inline PortalFrame SteelPortal(double h, double span, double b, int n) {
  PortalFrame f;
  Job& j = f.job;
  // Stations along a member of length L: the end elements short.
  const auto stations = [n](double L) {
    const double small = L / (20.0 * (n - 2) + 2.0);
    std::vector<double> x = {0.0, small};
    for (int k = 1; k <= n - 2; k++) x.push_back(small + 20.0 * small * k);
    x.push_back(L);
    return x;
  };
  const std::string held = "010101";
  const std::vector<double> up = stations(h), across = stations(span);
  for (double z : up) linmodel::AddPoint3D(j, 0.0, 0.0, z, linmodel::kSixMask, z == 0.0 ? "111111" : held);
  f.top = static_cast<int>(up.size());
  for (size_t k = 1; k < across.size(); k++) linmodel::AddPoint3D(j, across[k], 0.0, h, linmodel::kSixMask, held);
  for (size_t k = 1; k < up.size(); k++) {
    const double z = h - up[k];
    linmodel::AddPoint3D(j, span, 0.0, z, linmodel::kSixMask, z == 0.0 ? "111111" : held);
  }
  const int nElem = static_cast<int>(j.coords.size()) - 1;
  for (int e = 1; e <= nElem; e++) tw::AddElement(j.model, {e, e + 1});
  const std::array<int, 3> one{1, 0, 0};
  tw::AddRecord(j.model, "<NUMERICAL_INTEGRATION>", linmodel::IntegrationPattern("rule", one, one, one, one, one));
  tw::AddRecord(j.model, "<NLMM201>", tw::Rec().S("steel").Ds({7.85e-9, 1e-5, 0.0015, 300, 0.0015, 300, 0.5, 300, 1}));
  j.model.fibrousMeshes.push_back(QuadrantFibres(b, b, MAT_NLMM201));
  tw::AddRecord(j.model, "<ELEMENT_PROPERTIES>", tw::ElementProperty(1, nElem, kBeam, MAT_FIB_MESH, 1, 0, 0, 1, 1));
  j.model.loadCases = {linmodel::LoadCase({tw::PointLoad(f.top, {1, 0, 0, 0, 0, 0})})};
  f.plasticMoment = 300.0 * b * b * b / 4.0;
  f.sectionOffset = std::max(up[1], across[1]) / 2.0;
  return f;
}


// Slit annular plate (inner radius 6, outer 10, thickness 0.03, E 21e6, nu 0) of layered
// 9-node Mindlin shells, eight elastic layers, in nr x nt elements over the radius and the
// angle from 0 to 2 pi: the edge at angle 0 clamped, the drilling rotations held, the line force P (along x3) spread
// over the points of the slit's other edge. Large deflections, the total Lagrangian
// description, the force norm.
constexpr int kMindlinShell = 20;
inline linmodel::LatticeJob SlitPlate(int nr, int nt, double P) {
  constexpr double kPi = 3.14159265358979323846;
  linmodel::LatticeJob lj = linmodel::QuadMesh(
      kMindlinShell, 9, nr, nt,
      [](double a, double b) {
        const double r = 6.0 + 4.0 * a, th = 2.0 * kPi * b;
        return std::array<double, 3>{r * std::cos(th), r * std::sin(th), 0.0};
      },
      21e6, 0.0, 0.0, 0.03, [](int, int J, int) { return std::string(J == 0 ? "111111" : "000001"); });
  Job& j = lj.job;
  tw::AddRecord(j.model, "<NLMM121>", tw::Rec().S("elastic").Ds({0.0, 0.0, 0.0, 21e6, 2e7, 1.0, 1.0, 0.0}));
  j.model.blocks["<LAMINATE_THICKNESSES>"] = {tw::LaminateThickness("ply", 0.03 / 8)};
  tw::AddRecord(j.model, "<LAYER_PROPERTIES>", tw::Rec().S("layer").I(MAT_NLMM121).I(1).I(GEOM_LAM_THICK).I(1));
  tw::AddRecord(j.model, "<LAYER_PATTERNS>", tw::Rec().S("section").IList(std::vector<int32_t>(8, 1)));
  tw::AddRecord(j.model, "<NUMERICAL_INTEGRATION>", linmodel::IntegrationPattern("3x3", {3, 3, 0}));
  j.model.blocks["<ELEMENT_PROPERTIES>"] = {
      tw::ElementProperty(1, nr * nt, kMindlinShell, MAT_LAY_PATT, 1, 0, 0, 1, 1)};
  // Consistent nodal forces of a uniform line load on the 9-node edges: 1/6, 2/3, 1/6.
  std::vector<tw::Rec> loads;
  for (int I = 0; I <= 2 * nr; I++) {
    const double w = (I % 2 == 1 ? 4.0 : (I == 0 || I == 2 * nr ? 1.0 : 2.0)) / (6.0 * nr);
    loads.push_back(tw::PointLoad(lj.At(I, 2 * nt), {0, 0, P * w, 0, 0, 0}));
  }
  j.model.loadCases = {linmodel::ElementLoads(loads)};
  j.model.main.geomNonlinear = 1;
  j.model.main.kinematicDescription = 1;
  return lj;
}

// Column of cyclic concrete fibres (E_c 30000, eps_c 0.002, f_c 30, softening past the
// peak to crushing at 0.01), L = 1 along x1 in nElem elements of one axial point, fixed at
// its base; square section 0.2 x 0.2 in four quadrants of 2 x 2 fibres each. Its tip is
// shortened by u per unit factor, free in every other dof: past the peak the straight
// column may bend, one side unloading while the other softens.
inline Job FibreColumn(int nElem, double u) {
  Job j;
  for (int i = 0; i <= nElem; i++)
    linmodel::AddPoint3D(j, static_cast<double>(i) / nElem, 0.0, 0.0, linmodel::kSixMask,
                         i == 0 ? "111111" : (i == nElem ? "100000" : "000000"));
  for (int e = 1; e <= nElem; e++) tw::AddElement(j.model, {e, e + 1});
  const std::array<int, 3> one{1, 0, 0};
  tw::AddRecord(j.model, "<NUMERICAL_INTEGRATION>", linmodel::IntegrationPattern("rule", one, one, one, one, one));
  tw::AddRecord(j.model, "<NLMM210>",
                tw::Rec().S("concrete").Ds({2.4, 1e-5, 30000, 0.002, 30, 0.01, -0.00015, -3, -0.0006}));
  j.model.fibrousMeshes.push_back(QuadrantFibres(0.2, 0.2, MAT_NLMM210));
  tw::AddRecord(j.model, "<ELEMENT_PROPERTIES>", tw::ElementProperty(1, nElem, 8, MAT_FIB_MESH, 1, 0, 0, 1, 1));
  j.model.loadCases = {linmodel::LoadCase({}, {}, {tw::PrescribedDisplacement(nElem + 1, 1, -u)})};
  return j;
}

// Steel cantilever of one fibre element, L = 1 along x1, fixed at its base, one axial point;
// section b x h (along local 2 and 3) in four quadrants of 2 x 2 fibres (f_y 300,
// E 200000, elastic-perfectly plastic). Load case 1: the tip force (0, fy, fz).
inline Job SteelCantilever(double b, double h, double fy, double fz) {
  Job j;
  linmodel::AddPoint3D(j, 0.0, 0.0, 0.0, linmodel::kSixMask, "111111");
  linmodel::AddPoint3D(j, 1.0, 0.0, 0.0, linmodel::kSixMask, "000000");
  tw::AddElement(j.model, {1, 2});
  const std::array<int, 3> one{1, 0, 0};
  tw::AddRecord(j.model, "<NUMERICAL_INTEGRATION>", linmodel::IntegrationPattern("rule", one, one, one, one, one));
  tw::AddRecord(j.model, "<NLMM201>", tw::Rec().S("steel").Ds({7.85, 1e-5, 0.0015, 300, 0.0015, 300, 0.5, 300, 1}));
  j.model.fibrousMeshes.push_back(QuadrantFibres(b, h, MAT_NLMM201));
  tw::AddRecord(j.model, "<ELEMENT_PROPERTIES>", tw::ElementProperty(1, 1, 8, MAT_FIB_MESH, 1, 0, 0, 1, 1));
  j.model.loadCases = {linmodel::LoadCase({tw::PointLoad(2, {0, fy, fz, 0, 0, 0})})};
  return j;
}

}  // namespace pathstops
