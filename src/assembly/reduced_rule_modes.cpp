// The zero-energy modes of reduced integration rules as the cause of a singular stiffness:
// the null vector of the refused pivot given to each element under a reduced rule, with its
// own rule and with the full one.
#include "assembly/reduced_rule_modes.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "assembly/assembly.h"
#include "assembly/residual.h"
#include "assembly/solvers.h"
#include "assembly/topology.h"
#include "elements/kernel.h"
#include "model/material.h"
#include "elements/stiffness_rule.h"
#include "model/mesh.h"
#include "model/outputcontrol.h"
#include "numcore/numcore.h"
#include "numcore/profile.h"

namespace {

// A motion deforms an element when its energy under the full rule is above this share of
// its measure in the diagonal of that stiffness (a rigid motion leaves rounding, a mode
// of the rule a share of order 0.01 to 1); it is a mode of the element's own rule when
// the energy under that rule is below this share of the energy under the full one (a
// stiff deformation keeps the same order under both rules).
constexpr double kDeforms = 1e-6;
constexpr double kWithoutEnergy = 1e-6;
// Elements the motion moves by less than this share of its largest value are not looked at.
constexpr double kMoved = 1e-9;

// The model as the note measures it: the model's records, with every group under a reduced
// rule given one of its own (the rule it takes) or the full rule (3 points along every
// direction of every part, as record nIntegrations + 1). A layered shell's group stands
// in as the linear shell of its type and rule, of an elastic material (E 1, nu 0.3) and
// the layers' thickness: the strains that vanish at the points of a rule are the same
// whatever the material, so the linear element tells its modes.
struct RuleModel {
  MeshData mesh;
  std::vector<NumericalIntegration> integrations;
  std::vector<ElementProperty> props;
  std::vector<MaterialRecord> elastic;
  std::vector<LaminateThickness> thicknesses;
};

// The layers' total thickness at the first node of the first element of group g.
double LayersThickness(const MeshData* mesh, const MainWorkArrays* w, int g) {
  int e = 1;
  while (e < mesh->nElements && w->ElemPropIndex[e] != g) e++;
  const int n = mesh->ElemNodeCount[e], nL = mesh->LayerPatterns[mesh->ElemProps[g].MaterialNumber].nLayers;
  std::vector<double> N(static_cast<size_t>(n) + 1, 0.0), zb(static_cast<size_t>(nL) + 1), zm(zb), zt(zb), h(zb);
  N[1] = 1.0;
  double total = 0.0;
  CalcLayerGeomProp(nL, mesh->ElemProps[g].MaterialNumber, n, &total, N.data(), zb.data(), zm.data(), zt.data(),
                    h.data(), mesh->GeomPatterns, mesh->LamThicks, mesh->LayerPatterns, mesh->LayerProps);
  return total;
}

void BuildRuleModel(const MeshData* mesh, const MainWorkArrays* w, const std::vector<char>& reduced, bool full,
                    RuleModel* f) {
  const int ni = mesh->nIntegrations, nIso = mesh->nMaterials[MAT_LIN_ISO], nT = mesh->nLamThicks;
  f->integrations.assign(static_cast<size_t>(ni) + 2, NumericalIntegration{});
  for (int k = 1; k <= ni; k++) f->integrations[static_cast<size_t>(k)] = mesh->Integrations[k];
  NumericalIntegration& all = f->integrations[static_cast<size_t>(ni) + 1];
  std::snprintf(all.Name, sizeof all.Name, "full rule");
  for (int k = 2; k <= 17; k++) all.v[k] = 3;  // triangle points, then G, M, B, S, T along s1, s2, s3
  f->elastic.assign(static_cast<size_t>(nIso) + 2, MaterialRecord{});
  for (int k = 1; k <= nIso; k++) f->elastic[static_cast<size_t>(k)] = mesh->Materials[MAT_LIN_ISO][k];
  MaterialRecord& unit = f->elastic[static_cast<size_t>(nIso) + 1];
  std::snprintf(unit.Name, sizeof unit.Name, "stand-in of the layers");
  unit.nValues = 4;
  unit.Value[3] = 1.0;  // E, after the density and the expansion coefficient
  unit.Value[4] = 0.3;
  for (int k = 1; k <= 4; k++) unit.ValueType[k] = 'd';
  f->thicknesses.assign(static_cast<size_t>(nT) + 1, LaminateThickness{});
  for (int k = 1; k <= nT; k++) f->thicknesses[static_cast<size_t>(k)] = mesh->LamThicks[k];
  f->props.assign(static_cast<size_t>(mesh->nElemProps) + 1, ElementProperty{});
  for (int g = 1; g <= mesh->nElemProps; g++) {
    ElementProperty& p = f->props[static_cast<size_t>(g)];
    p = mesh->ElemProps[g];
    if (!reduced[static_cast<size_t>(g)]) continue;
    if (p.MaterialKind == MAT_LAY_PATT) {
      LaminateThickness t{};
      std::snprintf(t.Name, sizeof t.Name, "layers of group %d", g);
      t.Thickness = LayersThickness(mesh, w, g);
      f->thicknesses.push_back(t);
      if (!full) {
        // The linear shell under the layered one's rule in every part.
        NumericalIntegration own{};
        std::snprintf(own.Name, sizeof own.Name, "rule of group %d", g);
        for (int d = 1; d <= 2; d++) {
          const int c = p.IntegrationNumber == 0 ? 3 : IntegPoints(mesh->Integrations[p.IntegrationNumber], 'G', d);
          for (int part = 0; part < 5; part++) own.v[3 + 3 * part + d - 1] = c;
        }
        for (int part = 0; part < 5; part++) own.v[3 + 3 * part + 2] = 2;  // through the Ahmad shell's thickness
        f->integrations.push_back(own);
        p.IntegrationNumber = static_cast<int32_t>(f->integrations.size()) - 1;
      }
      p.MaterialKind = MAT_LIN_ISO;
      p.MaterialNumber = nIso + 1;
      p.GeometryKind = GEOM_LAM_THICK;
      p.GeometryNumber = static_cast<int32_t>(f->thicknesses.size()) - 1;
    }
    if (full) p.IntegrationNumber = ni + 1;
  }
  f->mesh = *mesh;
  f->mesh.nIntegrations = static_cast<int32_t>(f->integrations.size()) - 1;
  f->mesh.Integrations = f->integrations.data();
  f->mesh.ElemProps = f->props.data();
  f->mesh.nMaterials[MAT_LIN_ISO] = nIso + 1;
  f->mesh.Materials[MAT_LIN_ISO] = f->elastic.data();
  f->mesh.nLamThicks = static_cast<int32_t>(f->thicknesses.size()) - 1;
  f->mesh.LamThicks = f->thicknesses.data();
}

// reduced[g] set for the property records whose active elements take a reduced rule;
// false where none does.
bool ReducedGroups(const MeshData* mesh, const MainWorkArrays* w, std::vector<char>* reduced) {
  reduced->assign(static_cast<size_t>(mesh->nElemProps) + 1, 0);
  bool any = false;
  for (int e = 1; e <= mesh->nElements; e++) {
    const int g = w->ElemPropIndex[e];
    StiffnessRule r;
    if (g == 0 || (*reduced)[static_cast<size_t>(g)] || !ElementStiffnessRule(mesh, g, mesh->ElemNodeCount[e], &r))
      continue;
    if (StiffnessRuleReduced(r)) (*reduced)[static_cast<size_t>(g)] = any = true;
  }
  return any;
}

struct Deformation {
  int element = 0;
  int property = 0;
  int count = 0;
  double energy = 0.0;  // under the full rule, of the element named
  StiffnessRule rule{};
};

}  // namespace

std::string ReducedRuleModeNote(const MeshData* mesh, const MainWorkArrays* w, const double* y) {
  if (mesh == nullptr || w == nullptr || y == nullptr || w->nF < 1) return "";
  double ymax = 0.0;
  for (int i = 1; i <= w->nF; i++) ymax = std::fmax(ymax, std::fabs(y[i]));
  if (!(ymax > 0.0) || !std::isfinite(ymax)) return "";

  std::vector<char> reduced;
  if (!ReducedGroups(mesh, w, &reduced)) return "";
  RuleModel own, full;
  BuildRuleModel(mesh, w, reduced, false, &own);
  BuildRuleModel(mesh, w, reduced, true, &full);

  // The motion at the points, in the components of their equations.
  double** U;
  allocd2(&U, w->nPoints, 6);
  for (int p = 1; p <= w->nPoints; p++)
    for (int d = 1; d <= 6; d++)
      U[p][d] = w->PointDofCodes[p][d] == 'F' ? y[w->PointDofNumbers[p][d]] : 0.0;

  char noPrint[kOutputControlSize];
  std::memset(noPrint, 'N', sizeof noPrint);
  Deformation found;
  for (int e = 1; e <= mesh->nElements; e++) {
    const int g = w->ElemPropIndex[e];
    if (g == 0 || !reduced[static_cast<size_t>(g)]) continue;
    const int nn = mesh->ElemNodeCount[e];
    StiffnessRule rule;
    if (!ElementStiffnessRule(mesh, g, nn, &rule) || !StiffnessRuleReduced(rule)) continue;
    const int type = mesh->ElemProps[g].ElementType;
    const int n = ElemMatSize(type, nn);
    double* a;
    allocd1(&a, n);
    CalcElemNodalDispl(e, type, nn, 1, mesh, w, U, a);
    double amax = 0.0;
    for (int i = 1; i <= n; i++) amax = std::fmax(amax, std::fabs(a[i]));
    if (amax > kMoved * ymax) {
      double **Kown, **Kfull;
      Calc_Kg(e, nn, g, noPrint, &own.mesh, w->ElemPropIndex, &Kown, w->PointTypes, w->PointElemAdjacency);
      Calc_Kg(e, nn, g, noPrint, &full.mesh, w->ElemPropIndex, &Kfull, w->PointTypes, w->PointElemAdjacency);
      double measure = 0.0;
      for (int i = 1; i <= n; i++) measure += std::fabs(Kfull[i][i]) * a[i] * a[i];
      const double eFull = bilind2(a, Kfull, a, n, n), eOwn = bilind2(a, Kown, a, n, n);
      if (measure > 0.0 && eFull > kDeforms * measure && std::fabs(eOwn) <= kWithoutEnergy * eFull) {
        found.count++;
        if (eFull > found.energy) {
          found.element = e;
          found.property = g;
          found.energy = eFull;
          found.rule = rule;
        }
      }
      freed2(Kfull);
      freed2(Kown);
    }
    freed1(a);
  }
  freed2(U);
  if (found.count == 0) return "";

  const StiffnessRule& r = found.rule;
  std::string more;
  if (found.count == 2) more = ", and so does 1 more element";
  if (found.count > 2) more = ", and so do " + std::to_string(found.count - 1) + " more elements";
  char text[1200];
  std::snprintf(text, sizeof text,
                "\nThe cause is the zero-energy modes of a reduced integration rule: element n. %d\n"
                "(%s, %d nodes) deforms in this motion, which nothing holds, without strain energy\n"
                "at the points of its rule%s.\n"
                "Its element property record n. %d takes %s;\n"
                "give it the full rule, %s,\n"
                "or a mesh that holds these modes (see docs/elements.md).",
                found.element, GetElementTypeInfo(r.type).keyword, r.nNodes, more.c_str(), found.property,
                StiffnessRuleCounts(r).c_str(), StiffnessRuleRemedy(r).c_str());
  return text;
}

std::string ReducedRulePivotNote(const MainWorkArrays* w, int eq, const double* y) {
  if (w == nullptr || w->mesh == nullptr) return "";
  const std::string note = ReducedRuleModeNote(w->mesh, w, y);
  if (note.empty()) return "";
  const std::string dof = EquationDofText(w, eq);
  return (dof.empty() ? "" : "\nIt is " + dof + ".") + note;
}

std::string ReducedRuleRowNote(const MainWorkArrays* w, int eq) {
  if (w == nullptr || eq < 1 || eq > w->nF) return "";
  std::vector<double> y(static_cast<size_t>(w->nF) + 1, 0.0);
  y[static_cast<size_t>(eq)] = 1.0;
  return ReducedRulePivotNote(w, eq, y.data());
}

void CheckReducedRuleModesHeld(const MainWorkArrays* w, const SparseRowMatrix* KFF) {
  const MeshData* mesh = w->mesh;
  const int n = KFF->n;
  std::vector<char> reduced;
  if (mesh == nullptr || n < 1 || !ReducedGroups(mesh, w, &reduced)) return;
  for (int i = 1; i <= n; i++)
    if (KFF->count[i] < 1 || KFF->cols[i][1] != i) return;  // a row without stiffness: not this check's
  std::vector<int> last(static_cast<size_t>(n) + 1);
  const int* order = PatternProfileOrder(n, KFF->count, KFF->cols, nullptr);
  OrderedProfileEnds(n, KFF->count, KFF->cols, order, last.data());
  double** A;
  AllocOrderedProfile(&A, n, last.data(), order);
  CopyRowsToOrderedProfile(A, n, KFF->count, KFF->cols, KFF->vals);
  ProfileFactorResult r;
  FactorProfile(A, n, last.data(), kPivotStiffness, 'N', 0, 0, &r);
  std::string note;
  if (r.failure == kPivotBelowDiagonal) {
    std::vector<double> y(static_cast<size_t>(n) + 1);
    ProfileRefusedPivotVector(A, n, last.data(), r.row, y.data());
    note = ReducedRulePivotNote(w, ProfileEquationOfRow(A, n, r.row), y.data());
  }
  freeprofd2(A, n);
  if (note.empty()) return;
  errexit(("The global stiffness matrix (KFF) is singular: the masses would carry a motion\n"
           "without strain energy, which the loads of the time steps would make drift." +
           note)
              .c_str(),
          0);
}
