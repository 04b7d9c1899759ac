// Cable elements: Cable2D (type 5, d = 2 dofs per node, in the x2-x3 plane) and Cable3D
// (type 6, d = 3). Straight or curved bars of 2 or 3 nodes that carry axial force only:
// strain, area and local axes are taken at each integration point along the line.
#include <cstdio>

#include "elements/behaviour.h"
#include "elements/kernel.h"
#include "elements/line_elements.h"
#include "materials/material_point.h"
#include "model/material.h"
#include "model/mesh.h"
#include "model/outputcontrol.h"
#include "numcore/numcore.h"

namespace {

// The permitted counts sit at indices 1 and 2, with a filler at 0, because arrays here are read
// from index 1.
constexpr int kCableNodeCounts[3] = {0, 2, 3};

// What tells the two cable types apart.
struct CableType {
  // Coordinates and dofs per node alike, so an element has d x nNodes dofs and T is d x d.
  int d;
  int typeCode;
  // Positions in the output control string: `oc[flagKg]` goes to the stiffness printout,
  // `oc[flagT]` to the routine that forms the local axes.
  int flagKg;
  int flagT;
};
constexpr CableType kCable2D{2, _CABLE_2D, OC_PRINT_MAT_KG_CABLE_2D, OC_PRINT_MAT_T_CABLE_2D};
constexpr CableType kCable3D{3, _CABLE_3D, OC_PRINT_MAT_KG_CABLE_3D, OC_PRINT_MAT_T_CABLE_3D};

// Geometry, integration rule and work arrays of one call.
struct CableWork {
  // OpenCable fills the whole record, and CablePoint then overwrites N, dN, g, tan, b and T at
  // each point, so their values hold only until the next point.
  int nNodes, nDof, nIP;
  // The rule's abscissas and weights are borrowed: CloseCable does not free them.
  const double* abscissa;
  const double* weight;
  double *N, *dN, *g, *tan, *b, *A;
  double **X, **T, **Kl;
};

// Each call must be paired with CloseCable. The node and dof counts are checked before anything is
// allocated, since they size the arrays.
void OpenCable(const CableType& c, int nDof, int elem, int nNodes, int prop, const char* context,
               const MeshData* mesh, CableWork* w) {
  CheckNodeCountLineElem(elem, c.typeCode, nNodes, context, 2, kCableNodeCounts);
  if (nDof != c.d * nNodes) InternalError(__FILE__, __LINE__);
  const ElementProperty& p = mesh->ElemProps[prop];
  w->nNodes = nNodes;
  w->nDof = nDof;
  w->nIP = CalcNumIntPointsLine(elem, context, prop, 'G', mesh);
  GetLineIntegrationRule(elem, p.IntegrationType, p.IntegrationNumber, w->nIP, &w->abscissa, &w->weight);
  allocd1(&w->N, nNodes);
  allocd1(&w->dN, nNodes);
  allocd1(&w->g, nNodes);
  allocd1(&w->tan, c.d);
  allocd1(&w->b, nDof);
  allocd1(&w->A, nNodes);
  allocd2(&w->X, nNodes, c.d);
  allocd2(&w->T, c.d, c.d);
  allocd2(&w->Kl, nDof, nDof);
  CalcMat_ElemNodeCoord(elem, c.typeCode, nNodes, mesh->ElemNodes, w->X, mesh->PointCoord);
  CalcNodalAreasLine(nNodes, prop, mesh, w->A);
  // Cleared once for the whole call: the scatter at each point writes only the axial entries, so
  // the transverse ones keep the zeros set here.
  zerod1(w->b, nDof);
}

void CloseCable(CableWork* w) {
  freed2(w->Kl);
  freed2(w->T);
  freed2(w->X);
  freed1(w->A);
  freed1(w->b);
  freed1(w->tan);
  freed1(w->g);
  freed1(w->dN);
  freed1(w->N);
}

// Kinematics at integration point ip: N, the area A(s), the axial strain row b in local
// axes and the local axes T; returns the Jacobian |dx/ds|.
double CablePoint(const CableType& c, int elem, int ip, const char* context, const char* oc, CableWork* w,
                  double* As) {
  const double s = w->abscissa[ip];
  const int n = w->nNodes;
  CalcShapeFuncLine(n, s, w->N);
  CalcShapeFuncDerivLine(n, s, w->dN);
  *As = dotd1(w->N, w->A, n);
  // The tangent dx/ds is the sum of the nodal coordinates times dN. Nodes at 0 and 4 on a line
  // with dN = -0.5, 0.5 give a length J = 2.
  multtd2d1(w->tan, w->X, w->dN, c.d, n);
  const double J = normd1(w->tan, c.d);
  // Must come before the division by J below. The context line is used as a print format, so it
  // has to take the element number as its one integer.
  if (LineJacobianIsNull(J, n, c.d, w->X)) {
    std::fflush(stdout);
    std::fprintf(stderr, "\n");
    std::fprintf(stderr, context, elem);
    errexit("Jacobian norm is null:\nelement geometry and/or mesh connectivity must be changed.", 0);
  }
  // Turns derivatives along s into derivatives along the length. With J = 2 and dN = -0.5, 0.5, g
  // is -0.25, 0.25; axial displacements 0 and 0.004 then give a strain of 0.001.
  for (int i = 1; i <= n; i++) w->g[i] = w->dN[i] / J;
  // T is formed anew at each point because the axis of a curved bar turns along it. The output
  // control is indexed here, so the force routine needs it as well as the stiffness ones.
  if (c.d == 3) {
    ScatterNodalValuesCable3D(n, w->b, w->g);
    CalcMat_T_Cable3D(elem, n, s, oc[c.flagT], w->T, w->X);
  } else {
    ScatterNodalValuesCable2D(n, w->b, w->g);
    CalcMat_T_Cable2D(elem, n, s, oc[c.flagT], w->T, w->X);
  }
  return J;
}

// Adds (factor) b b^T, turned to global axes node block by node block, to Kg.
void AddAxialStiffness(const CableType& c, double factor, CableWork* w, double** Kg) {
  // Only the axial entries of b are nonzero, so the bar gets no transverse stiffness. For a
  // straight bar of length 4, g = -0.25, 0.25 and factors adding up to 4 E A give end terms of 4 x
  // 0.0625 E A = E A / 4, the familiar E A / L.
  outerd1(w->Kl, w->b, w->b, w->nDof, w->nDof);
  scaled2(w->Kl, w->nDof, w->nDof, factor);
  TransformAddElemMat(c.d, w->nDof, w->nNodes, Kg, w->Kl, w->T);
}

void StiffCable(const CableType& c, int nDof, int elem, int nNodes, int prop, const char* oc, const MeshData* mesh,
                double** Kg) {
  const ElementProperty& p = mesh->ElemProps[prop];
  if (p.MaterialKind != LinearKindOfType(c.typeCode)) InternalError(__FILE__, __LINE__);
  // One modulus serves all points, so it is read once outside the loop.
  const double E = UniaxialInitialModulus(p.MaterialKind, MaterialOf(mesh, p.MaterialKind, p.MaterialNumber));
  CableWork w;
  OpenCable(c, nDof, elem, nNodes, prop, kCtxStiffness, mesh, &w);
  // Kg receives this element alone: whatever it held before the call is lost.
  zerod2(Kg, nDof, nDof);
  for (int ip = 1; ip <= w.nIP; ip++) {
    double A;
    const double J = CablePoint(c, elem, ip, kCtxStiffness, oc, &w, &A);
    // Area times weight times J is the volume the point stands for.
    AddAxialStiffness(c, A * E * w.weight[ip] * J, &w, Kg);
  }
  PrintElementStiffMat(nDof, elem, c.typeCode, oc[c.flagKg], Kg);
  CloseCable(&w);
}

void StiffCableNL(const CableType& c, int nDof, int elem, int iter, int nNodes, int prop, const char* oc,
                  const MeshData* mesh, const Index_HD* indexHD, NLMM_HD* hd, const int* elemToHD, double** Kg) {
  const ElementProperty& p = mesh->ElemProps[prop];
  CableWork w;
  OpenCable(c, nDof, elem, nNodes, prop, kCtxStiffness, mesh, &w);
  zerod2(Kg, nDof, nDof);
  for (int ip = 1; ip <= w.nIP; ip++) {
    double A;
    const double J = CablePoint(c, elem, ip, kCtxStiffness, oc, &w, &A);
    // The kind is examined at every point, so an unsupported one stops at the first.
    if (!NonlinearKindAllowed(p.MaterialKind, c.typeCode)) InternalError(__FILE__, __LINE__);
    // No strain is passed: the tangent can follow the state of the bar only through the point's
    // record. Points must therefore be numbered as in IntForcesCableNL, which hands the strains to
    // the same records.
    const double Et = UniaxialTangent(p.MaterialKind, iter, MaterialOf(mesh, p.MaterialKind, p.MaterialNumber), hd,
                                      LinePointRecord(indexHD, elemToHD, elem, ip));
    AddAxialStiffness(c, Et * A * w.weight[ip] * J, &w, Kg);
  }
  PrintElementStiffMat(nDof, elem, c.typeCode, oc[c.flagKg], Kg);
  CloseCable(&w);
}

// Works from the total displacements, not their increment: the strain is rebuilt in full at each
// call and the law gets the whole mechanical strain.
void IntForcesCableNL(const CableType& c, int nDof, int elem, int nNodes, int prop, const char* oc,
                      const MeshData* mesh, const Index_HD* indexHD, NLMM_HD* hd, const int* elemToHD,
                      const double* elemDispl, double** elemTempVar, double* Fint) {
  const ElementProperty& p = mesh->ElemProps[prop];
  const int kind = p.MaterialKind;
  if (!NonlinearKindAllowed(kind, c.typeCode)) InternalError(__FILE__, __LINE__);
  const MaterialRecord& mat = MaterialOf(mesh, kind, p.MaterialNumber);
  const double alpha = ExpansionCoefficient(kind, mat, 1);
  const double E0 = UniaxialInitialModulus(kind, mat);
  CableWork w;
  OpenCable(c, nDof, elem, nNodes, prop, kCtxIntForces, mesh, &w);
  double* ul;
  allocd1(&ul, nDof);
  zerod1(Fint, nDof);
  // Nodal temperature variations of this element, indexed from 1 like N; the table must be present
  // even when they are all zero.
  const double* dT = elemTempVar[elem];
  for (int ip = 1; ip <= w.nIP; ip++) {
    double A;
    const double J = CablePoint(c, elem, ip, kCtxIntForces, oc, &w, &A);
    // Turns each node's displacements to the local axes. The pointers are shifted by whole nodes
    // so that indices 1..d still apply: in 3D, node 2 has offset 3 and covers entries 4 to 6.
    for (int i = 1; i <= nNodes; i++) multd2d1(ul + (i - 1) * c.d, w.T, elemDispl + (i - 1) * c.d, c.d, c.d);
    const double eps = dotd1(w.b, ul, nDof);
    // The law sees the strain less this thermal part, and E0 epsTh is added back to its stress.
    // With E0 = 200000, eps = 0.001 and epsTh = 0.0004, a law still elastic gives 120 for 0.0006,
    // and adding 80 gives 200 = E0 eps. Temperature thus changes Fint only once the law departs
    // from E0.
    const double epsTh = alpha * dotd1(w.N, dT, nNodes);
    // The record keeps the mechanical strain, the one the law compares the next call with.
    const double sigma =
        UniaxialStress(kind, mat, eps - epsTh, hd, LinePointRecord(indexHD, elemToHD, elem, ip)) + E0 * epsTh;
    const double f = sigma * A * w.weight[ip] * J;
    for (int i = 1; i <= nNodes; i++) {
      // Four entries hold indices 1 to 3, enough for either cable type.
      double fg[4];
      double fli[4];
      for (int k = 1; k <= c.d; k++) fli[k] = w.b[(i - 1) * c.d + k] * f;
      // The transposed T takes the nodal force back to global axes, reversing the turn given to
      // the displacements.
      multtd2d1(fg, w.T, fli, c.d, c.d);
      for (int k = 1; k <= c.d; k++) Fint[(i - 1) * c.d + k] += fg[k];
    }
  }
  // This array is not part of CableWork, so CloseCable does not release it.
  freed1(ul);
  CloseCable(&w);
}

}  // namespace

// Writes entries 1, 3, 5 and leaves the transverse ones as they are, so the caller must have
// cleared b.
void ScatterNodalValuesCable2D(int nNodes, double* b, const double* g) {
  for (int i = 1; i <= nNodes; i++) b[2 * (i - 1) + 1] = g[i];
}

// As in 2D with a stride of three: entries 1, 4, 7.
void ScatterNodalValuesCable3D(int nNodes, double* b, const double* g) {
  for (int i = 1; i <= nNodes; i++) b[3 * (i - 1) + 1] = g[i];
}

void CalcStiffCable2D(int nDof, int elem, int nNodes, int prop, const char* oc, const MeshData* mesh, double** Kg) {
  StiffCable(kCable2D, nDof, elem, nNodes, prop, oc, mesh, Kg);
}

void CalcStiffCable3D(int nDof, int elem, int nNodes, int prop, const char* oc, const MeshData* mesh, double** Kg) {
  StiffCable(kCable3D, nDof, elem, nNodes, prop, oc, mesh, Kg);
}

// The combination is unused and kept so that the signature fits TangentElemRoutine.
void CalcStiffCable2D_NL(int comb, int nDof, int elem, int iter, int nNodes, int prop, const char* oc,
                         const Index_HD* indexHD, const MeshData* mesh, NLMM_HD* nlmmHD, const int* elemToHD,
                         double** Kg) {
  (void)comb;
  StiffCableNL(kCable2D, nDof, elem, iter, nNodes, prop, oc, mesh, indexHD, nlmmHD, elemToHD, Kg);
}

void CalcStiffCable3D_NL(int comb, int nDof, int elem, int iter, int nNodes, int prop, const char* oc,
                         const Index_HD* indexHD, const MeshData* mesh, NLMM_HD* nlmmHD, const int* elemToHD,
                         double** Kg) {
  (void)comb;
  StiffCableNL(kCable3D, nDof, elem, iter, nNodes, prop, oc, mesh, indexHD, nlmmHD, elemToHD, Kg);
}

// Takes the total displacements and the temperature variations, which ForcesElemRoutine has no
// place for, hence the adapters below.
void CalcInt_Fg_Cable2D_NL(int comb, int nDof, int elem, int iter, int nNodes, int prop, const char* oc,
                           const Index_HD* indexHD, const MeshData* mesh, NLMM_HD* nlmmHD, const int* elemToHD,
                           const double* elemDispl, double** elemTempVar, double* Fint) {
  (void)comb;
  (void)iter;
  IntForcesCableNL(kCable2D, nDof, elem, nNodes, prop, oc, mesh, indexHD, nlmmHD, elemToHD, elemDispl, elemTempVar,
                   Fint);
}

void CalcInt_Fg_Cable3D_NL(int comb, int nDof, int elem, int iter, int nNodes, int prop, const char* oc,
                           const Index_HD* indexHD, const MeshData* mesh, NLMM_HD* nlmmHD, const int* elemToHD,
                           const double* elemDispl, double** elemTempVar, double* Fint) {
  (void)comb;
  (void)iter;
  IntForcesCableNL(kCable3D, nDof, elem, nNodes, prop, oc, mesh, indexHD, nlmmHD, elemToHD, elemDispl, elemTempVar,
                   Fint);
}

// ---- behaviour-row adapters ----
void Cable2DForces(const ElementCall& c, double* F) {
  // Passes the total `c.a`, not the increment `c.da`, because the strain is formed from total
  // displacements. Both `a` and `ElemTempVar` must be set in the call record; they are null by
  // default.
  CalcInt_Fg_Cable2D_NL(c.combination, c.n, c.element, c.iteration, c.nNodes, c.property, c.OutputControl, c.index,
                        c.mesh, c.table, c.elemToHD, c.a, c.ElemTempVar, F);
}
void Cable3DForces(const ElementCall& c, double* F) {
  CalcInt_Fg_Cable3D_NL(c.combination, c.n, c.element, c.iteration, c.nNodes, c.property, c.OutputControl, c.index,
                        c.mesh, c.table, c.elemToHD, c.a, c.ElemTempVar, F);
}
