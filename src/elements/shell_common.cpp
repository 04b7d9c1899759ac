// Parts shared by the slab, shell and solid elements: nodal thicknesses, the labelled
// Jacobian checks of the plates and shells, the point product B^T D B and the mass
// density of an element's own material.
#include <climits>
#include <cmath>
#include <cstdio>

#include "elements/kernel.h"
#include "elements/members.h"
#include "elements/shell_solid.h"
#include "history/history.h"
#include "materials/material_point.h"
#include "numcore/numcore.h"

// Fetches one thickness record number per node, then reads t[1..n] from those records. Arrays are
// 1-based, so t needs room for index n and t[0] is left untouched.
void CalcShellNodeThickness(int n, int propIndex, double* t, const GeometryPattern* geomPatterns,
                            const LaminateThickness* lamThicks, const ElementProperty* props) {
  const ElementProperty& p = props[propIndex];
  if (p.GeometryKind != GEOM_LAM_THICK && p.GeometryKind != GEOM_PATT) {
    // Flushing stdout first keeps the ordinary output already produced ahead of the message on
    // stderr when both go to the same place.
    std::fflush(stdout);
    std::fprintf(stderr, "\n");
    std::fprintf(stderr, "Reading the thickness of element property record n. %d\n", propIndex);
    errexit("Slab and shell elements take their thickness from\n_LAM_THICK or _GEOM_PATT records.", 0);
  }
  int* rec;
  alloci1(&rec, n);
  // Record numbers were checked against the table when the data file was read.
  CalcPropNodeGeomRecords(n, propIndex, p, GEOM_LAM_THICK, geomPatterns, INT_MAX, rec);
  for (int k = 1; k <= n; k++) {
    t[k] = lamThicks[rec[k]].Thickness;
    // A null or negative thickness would give a singular or indefinite element.
    if (!(t[k] > 0.0)) {
      // A NaN thickness also lands here, because it fails t > 0, whereas a test written as t <= 0
      // would let it through.
      std::fflush(stdout);
      std::fprintf(stderr, "\n");
      std::fprintf(stderr, "Reading the thickness of element property record n. %d\n", propIndex);
      std::fprintf(stderr, "   -> Node: %d\n", k);
      std::fprintf(stderr, "   -> Thickness: %g\n", t[k]);
      errexit("Slab and shell elements need a positive thickness at every node.", 0);
    }
  }
  freei1(rec);
}

// With a part name, the determinant is judged first and the inverse is formed only if it is
// acceptable; without one, all the work and its messages are left to CalcInvJacobian. On return
// Jinv holds the inverse and the result is det J.
double CalcInvJacobianPart(int elem, const char* part, double** J, double** Jinv, const char* context, int m) {
  if (m != 2 && m != 3) InternalError(__FILE__, __LINE__);
  if (part == nullptr) return CalcInvJacobian(elem, context, m, J, Jinv);
  char msg[256];
  const double det = detd2(J, m);
  const char* what = nullptr;
  // The null test comes before the sign test, so a determinant that JacobianIsNull rejects is
  // reported as null even when it is slightly below zero.
  if (JacobianIsNull(det, m, m, J))
    what = "null";
  else if (det < 0.0)
    what = "negative";
  if (what == nullptr) {
    // The extra row and column give 1-based access for m up to 3: W[i][j] is buf[i][j], and index
    // 0 is unused.
    double buf[4][4];
    double* W[4] = {nullptr, buf[1], buf[2], buf[3]};
    // The inversion is given a copy, so the caller's J keeps its values.
    copyd2(W, J, m, m);
    if (invertd2(Jinv, W, m)) return det;
  }
  // Reaching this point with what still null means that the determinant passed both tests but
  // invertd2 failed.
  if (what != nullptr)
    std::snprintf(msg, sizeof msg,
                  "Jacobian determinant (%s) is %s:\nelement geometry and/or mesh connectivity must be changed.", part,
                  what);
  else
    std::snprintf(msg, sizeof msg,
                  "Unable to invert the Jacobian matrix:\nelement geometry and/or mesh connectivity must be changed.");
  std::fflush(stdout);
  std::fprintf(stderr, "\n");
  // The context is itself the format string, so it must hold exactly one %d, filled by the element
  // number.
  std::fprintf(stderr, context, elem);
  errexit(msg, 0);
}

// Forms DB = D B first, then adds scale B^T (DB) to K row by row. DB is overwritten but K is
// accumulated, so the caller clears K before the first integration point. D need not be symmetric,
// and both triangles of K are filled.
void AddScaledBtDB(int nr, int ndof, double scale, double** B, double** D, double** DB, double** K) {
  for (int i = 1; i <= nr; i++)
    for (int c = 1; c <= ndof; c++) {
      double s = 0.0;
      for (int k = 1; k <= nr; k++) s += D[i][k] * B[k][c];
      DB[i][c] = s;
    }
  for (int a = 1; a <= ndof; a++) {
    double* Ka = K[a];
    for (int k = 1; k <= nr; k++) {
      const double bka = B[k][a];
      // A zero entry of B adds nothing to row a, so the whole pass over the columns is skipped.
      if (bka == 0.0) continue;
      // With nr = 1, B = (2, 0), D = 3 and scale = 0.5, DB is (6, 0) and f is 1, so K[1][1] gains
      // 6 and the other terms gain nothing.
      const double f = scale * bka;
      const double* dbk = DB[k];
      for (int c = 1; c <= ndof; c++) Ka[c] += f * dbk[c];
    }
  }
}

// Both bounds are excluded because 1 - nu^2 vanishes at either, and 1 + nu also vanishes at -1;
// these are the divisors in CalcPlateIsoD. A NaN fails the comparison and is refused too.
void CheckPlaneStressPoisson(const char* family, double nu) {
  if (nu > -1.0 && nu < 1.0) return;
  char msg[256];
  std::snprintf(msg, sizeof msg,
                "%s element: Poisson's coefficient must be greater than -1\nand less than 1.\n"
                "The Poisson's coefficient value must be changed.",
                family);
  errexit(msg, 0);
}

void CalcPlateIsoD(const char* family, double E, double nu, double** D) {
  // Must precede the divisions below.
  CheckPlaneStressPoisson(family, nu);
  zerod2(D, 3, 3);
  // For E = 1000 and nu = 0.25, 1 - nu^2 is 0.9375: the diagonal terms are about 1066.7, the
  // coupling terms 266.7 and the shear term 400.
  D[1][1] = D[2][2] = E / (1.0 - nu * nu);
  D[1][2] = D[2][1] = nu * E / (1.0 - nu * nu);
  D[3][3] = E / (2.0 * (1.0 + nu));
}

double ElemMaterialDensity(int elem, int typeCode, int propIndex, const MeshData* mesh) {
  const ElementProperty& p = mesh->ElemProps[propIndex];
  // The range test comes first, so MaterialDensityRule is asked only about kinds from 1 to
  // kMaterialKinds.
  if (p.MaterialKind < 1 || p.MaterialKind > kMaterialKinds || MaterialDensityRule(p.MaterialKind) != kDensityOwn) {
    char detail[96];
    std::snprintf(detail, sizeof detail, "   -> Material type: %s\n", MaterialKindName(p.MaterialKind));
    ElemDataFault(ElemFaultContext{kCtxMass, elem, 0, 0}, typeCode, detail,
                  "The material of the element holds no mass density.");
  }
  return MaterialDensity(p.MaterialKind, MaterialOf(mesh, p.MaterialKind, p.MaterialNumber));
}

// ---- layered shells ----------------------------------------------------------------------

int LayerPointRecord(const Index_HD* indexHD, const int* elemToHD, int elem, int ip, int layer) {
  // Row 0 marks an element without history records; asking for one of its layers is a program
  // error, not a data error.
  if (indexHD == nullptr || elemToHD == nullptr || elemToHD[elem] == 0) InternalError(__FILE__, __LINE__);
  return RecordOfLayer_HD(indexHD, elemToHD[elem], ip, layer);
}

int LayeredShellPattern(const ElemFaultContext& at, int typeCode, int nNodes, int prop, const MeshData* mesh,
                        int* nL) {
  const ElementProperty& p = mesh->ElemProps[prop];
  CheckElemNodeCount(at, typeCode, nNodes, 4, 8, 9);
  // The material number indexes LayerPatterns only for kind _LAY_PATT, so the kind is checked
  // before that table is read.
  CheckElemMaterialKind(at, typeCode, p.MaterialKind, MAT_LAY_PATT);
  *nL = mesh->LayerPatterns[p.MaterialNumber].nLayers;
  CheckShellLayerKinds(at, typeCode, p.MaterialNumber, mesh);
  return p.MaterialNumber;
}

// Fills pattern and nL, which start at 0, so it must run before any code that loops over the
// layers of the call.
void FindLayerStack(LayerStackCall* c, int typeCode) {
  c->pattern = LayeredShellPattern(ElemFaultContext{c->context, c->elem, 0, 0}, typeCode, c->nNodes, c->prop,
                                   c->mesh, &c->nL);
}

void FetchLayeredRules(const LayerStackCall& c, LayeredRules* r) {
  const ElementProperty& p = c.mesh->ElemProps[c.prop];
  // Fills r->c first, since the two rule lookups below take their point counts from c[1] and c[2].
  CalcElemIntegrationCounts(c.elem, c.context, 2, 3, c.prop, c.mesh->Integrations, c.mesh->ElemProps, r->c);
  GetLineIntegrationRule(c.elem, p.IntegrationType, p.IntegrationNumber, r->c[1], &r->a1, &r->w1);
  GetLineIntegrationRule(c.elem, p.IntegrationType, p.IntegrationNumber, r->c[2], &r->a2, &r->w2);
}

int LayerOliverOption(int code, const MaterialRecord& m) {
  // Other crack band options become 0, so callers can test the result directly: option 5 is
  // returned as 5, option 3 as 0.
  const int option = SolidCrackBandOption(code, m);
  return option == 4 || option == 5 ? option : 0;
}

// Layers are tested from 1 upwards, so the fault names the lowest-numbered layer that the type's
// stress state does not admit.
void CheckShellLayerKinds(const ElemFaultContext& at, int typeCode, int pattern, const MeshData* mesh) {
  const LayerPattern& lp = mesh->LayerPatterns[pattern];
  for (int l = 1; l <= lp.nLayers; l++) {
    // Two lookups: the pattern gives the property record of layer l, and that record gives the
    // material kind.
    const int code = mesh->LayerProps[lp.Layer[l]].MaterialKind;
    if (ShellLayerKindServed(code, StressStateOfType(typeCode))) continue;
    char detail[160];
    std::snprintf(detail, sizeof detail, "   -> Layer: %d\n   -> Material kind: %s\n", l, MaterialKindName(code));
    ElemDataFault(at, typeCode, detail, "This type of element cannot take a layer of this material kind.");
  }
}

void LayerThicknessFault(const char* context, int elem, int ip, int layer) {
  std::fflush(stdout);
  std::fprintf(stderr, "\n");
  std::fprintf(stderr, context, elem);
  std::fprintf(stderr, "Integration point (IP) n. %d\n", ip);
  std::fprintf(stderr, "Calculating the position of the middle surface of layer n. %d\n", layer);
  // The header declares this function noreturn, so it relies on errexit ending the run.
  errexit("Null element thickness at this IP.", 0);
}
