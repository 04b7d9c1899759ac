// Solid hexahedron (type 24, 8 or 20 nodes): linear stiffness and consistent mass.
#include <cstdio>

#include "elements/behaviour.h"
#include "elements/kernel.h"
#include "elements/members.h"
#include "elements/point_rules.h"
#include "elements/shell_solid.h"
#include "materials/elastic.h"
#include "model/outputcontrol.h"
#include "numcore/numcore.h"

// Integrates the stiffness and mass matrices of a solid hexahedron over the points of a tensor
// rule. Both routines open a HexaPointWork, which loads the node coordinates once, and overwrite
// its shape functions, derivatives and Jacobian at each point. The stiffness goes on to the strain
// matrix B, while the mass stops at the shape functions and the determinant. Each open must be
// paired with a close, which frees the arrays.
void OpenHexaPointWork(int elem, int n, const MeshData* mesh, HexaPointWork* w) {
  w->n = n;
  allocd2(&w->X, n, 3);
  allocd2(&w->dN, n, 3);
  allocd2(&w->dNdx, n, 3);
  allocd2(&w->J, 3, 3);
  allocd2(&w->Jinv, 3, 3);
  allocd2(&w->B, 6, 3 * n);
  allocd1(&w->N, n);
  CalcMat_ElemNodeCoord(elem, _SOLID_HEXA, n, mesh->ElemNodes, w->X, mesh->PointCoord);
  zerod2(w->B, 6, 3 * n);
}

void CloseHexaPointWork(HexaPointWork* w) {
  freed1(w->N);
  freed2(w->B);
  freed2(w->Jinv);
  freed2(w->J);
  freed2(w->dNdx);
  freed2(w->dN);
  freed2(w->X);
}

// Needs the coordinates already loaded in w->X. It leaves N, dN and J for the point s, so the
// results of the previous point are lost.
void HexaPointJacobian(const double* s, HexaPointWork* w) {
  CalcShapeFuncSolidHexa(w->n, w->N, s);
  CalcShapeFuncDerivSolidHexa(w->n, w->dN, s);
  CalcMat_Jacobian(w->n, 3, 3, w->X, w->dN, w->J);
}

// The inversion is passed in as a callable so that it carries the element number and context. The
// value returned is the determinant by which callers scale the point weight.
double HexaPointB(int elem, const char* context, const double* s, HexaPointWork* w) {
  return HexaPointGeometry(s, w, [&](double** J, double** Jinv) { return CalcInvJacobian(elem, context, 3, J, Jinv); });
}

void CalcStiffSolidHexa(int nDofs, int elem, int nNodes, int propIndex, const char* OutputControl,
                        const MeshData* mesh, double** Kg) {
  // B is allocated with 3 * nNodes columns and is later read with nDofs of them, so the two must
  // agree: 24 for 8 nodes, 60 for 20.
  if (nDofs != 3 * nNodes) InternalError(__FILE__, __LINE__);
  const ElementProperty& p = mesh->ElemProps[propIndex];
  double **D, **DB;
  allocd2(&D, 6, 6);
  allocd2(&DB, 6, nDofs);
  HexaPointWork hw;
  OpenHexaPointWork(elem, nNodes, mesh, &hw);

  // D is computed once, before the loop, because it is the same at every point of the element.
  CalcMat_D_Solid(elem, propIndex, 6, 6, D, ElasticRecords(mesh, kElasticIsotropic),
                  ElasticRecords(mesh, kElasticOrthotropic), mesh->ElemProps);
  zerod2(Kg, nDofs, nDofs);

  // Entry 0 is unused, as directions count from 1. Without an integration record the rule is 2 x 2
  // x 2, or 8 points, for both node counts.
  int c[4] = {0, 2, 2, 2};
  if (p.IntegrationNumber != 0) {
    const NumericalIntegration& r = mesh->Integrations[p.IntegrationNumber];
    c[1] = Integ_G_S1(r);
    c[2] = Integ_G_S2(r);
    c[3] = Integ_G_S3(r);
  }
  ForEachRulePoint(ElementTensorRule(elem, p, 3, c), RuleOrder::kLastFastest, [&](const RulePoint& q) {
    const double det = HexaPointB(elem, kCtxStiffness, q.s, &hw);
    AddScaledBtDB(6, nDofs, q.weight * det, hw.B, D, DB, Kg);
  });

  PrintElementStiffMat(nDofs, elem, _SOLID_HEXA, OutputControl[OC_PRINT_MAT_KG_SOLID_HEXA], Kg);

  CloseHexaPointWork(&hw);
  freed2(DB);
  freed2(D);
}

void CalcMassMatSolidHexa(int nDofs, int elem, int nNodes, int propIndex, const char* OutputControl,
                          const MeshData* mesh, double** M) {
  if (nDofs != 3 * nNodes) InternalError(__FILE__, __LINE__);
  const ElementProperty& p = mesh->ElemProps[propIndex];
  const double rho = ElemMaterialDensity(elem, _SOLID_HEXA, propIndex, mesh);
  HexaPointWork hw;
  OpenHexaPointWork(elem, nNodes, mesh, &hw);
  zerod2(M, nDofs, nDofs);
  // The degree follows the element: 2 along each direction with 20 nodes, otherwise 1.
  const int order = nNodes == 20 ? 2 : 1;
  const int degree[4] = {0, order, order, order};
  int c[4];
  CalcElemMassIntegrationCounts(3, degree, propIndex, mesh->Integrations, mesh->ElemProps, c);
  ForEachRulePoint(ElementTensorRule(elem, p, 3, c), RuleOrder::kLastFastest, [&](const RulePoint& q) {
    HexaPointJacobian(q.s, &hw);
    // Only the determinant is used here; the inverse is a by-product, since the mass needs no
    // strain matrix.
    const double det = CalcInvJacobian(elem, kCtxMass, 3, hw.J, hw.Jinv);
    // N^T N couples a direction of one node with the same direction of another only: the
    // term N_i N_j on the diagonal of each 3 x 3 block, the other terms zero.
    const double w = q.weight * det;
    for (int i = 1; i <= nNodes; i++)
      for (int j = 1; j <= nNodes; j++) {
        const double t = hw.N[i] * hw.N[j] * w;
        // For i = 2 and j = 1 this adds t to M[4][1], M[5][2] and M[6][3].
        for (int r = 1; r <= 3; r++) M[3 * (i - 1) + r][3 * (j - 1) + r] += t;
      }
  });
  // The density is uniform over the element, so it multiplies the finished sum once.
  scaled2(M, nDofs, nDofs, rho);
  PrintElementMassMat(nDofs, elem, _SOLID_HEXA, OutputControl[OC_PRINT_MAT_MG_SOLID_HEXA], M);
  CloseHexaPointWork(&hw);
}
