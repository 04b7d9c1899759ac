// Models of the runs that end where their path ends (path_stops_run_test.cpp).
#pragma once

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "element_models.h"
#include "linear_model.h"
#include "model/material.h"
#include "support/datafile_writer.h"

namespace pathstops {

namespace tw = testmodel;
using linmodel::Job;

constexpr int kBeam = 8;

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
  int top;  // the loaded point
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
  const double a = b / 2;
  tw::FibrousMesh fm;
  std::vector<std::pair<double, double>> grid;
  for (double z : {-a, 0.0, a})
    for (double y : {-a, 0.0, a}) grid.push_back({y, z});
  fm.sections = {grid};
  const auto p = [](int i, int k) { return k * 3 + i + 1; };
  for (int k = 0; k < 2; k++)
    for (int i = 0; i < 2; i++) fm.elements.push_back({p(i, k), p(i + 1, k), p(i + 1, k + 1), p(i, k + 1)});
  fm.properties = {tw::Rec().Is({1, 4, 1, 4, MAT_NLMM201, 1, 1, 0})};
  fm.angles = {0.0, 0.0, 0.0};
  j.model.fibrousMeshes.push_back(fm);
  tw::AddRecord(j.model, "<ELEMENT_PROPERTIES>", tw::ElementProperty(1, nElem, kBeam, MAT_FIB_MESH, 1, 0, 0, 1, 1));
  j.model.loadCases = {linmodel::LoadCase({tw::PointLoad(f.top, {1, 0, 0, 0, 0, 0})})};
  f.plasticMoment = 300.0 * b * b * b / 4.0;
  return f;
}

}  // namespace pathstops
