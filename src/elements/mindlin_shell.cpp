// Mindlin shell (type 20): plane-stress membrane, Reissner-Mindlin bending and transverse
// shear on the curved mid-surface of the element. Through the thickness the element is the
// degenerate solid x = x0 + z d, d the interpolated nodal directors, its strains taken in
// the lamina axes of each point and linearised in z (membrane strains and curvatures);
// the rotations of a node turn its director. The linear stiffness, the consistent mass,
// and the layer matrices of the layered shell, whose element routine is in
// mindlin_shell_layered.cpp.
#include <cmath>
#include <cstdio>

#include "elements/behaviour.h"
#include "elements/kernel.h"
#include "elements/members.h"
#include "elements/shell_solid.h"
#include "materials/elastic.h"
#include "materials/material_point.h"
#include "model/outputcontrol.h"
#include "numcore/numcore.h"

void CalcMat_D_MindlinShellIso(int nD, int nDs, int nD2, int nDs2, double E, double nu, double** D, double** Ds) {
  if (nD != 3 || nDs != 2 || nD2 != 3 || nDs2 != 2) InternalError(__FILE__, __LINE__);
  CalcPlateIsoD("Mindlin shell", E, nu, D);
  zerod2(Ds, 2, 2);
  Ds[1][1] = Ds[2][2] = E / (2.4 * nu + 2.4);
}

void CalcMat_T_MatAxes(double alpha, double** Tm, double** Ts) {
  const double c = std::cos(alpha), s = std::sin(alpha);
  Tm[1][1] = c * c;
  Tm[1][2] = s * s;
  Tm[1][3] = s * c;
  Tm[2][1] = s * s;
  Tm[2][2] = c * c;
  Tm[2][3] = -s * c;
  Tm[3][1] = -2.0 * s * c;
  Tm[3][2] = 2.0 * s * c;
  Tm[3][3] = c * c - s * s;
  // (gamma_2z, gamma_1z) of the material axes from (gamma_yz, gamma_xz).
  Ts[1][1] = c;
  Ts[1][2] = -s;
  Ts[2][1] = s;
  Ts[2][2] = c;
}

void CalcMat_D_MindlinShellOrtho(int coordSys, int elem, int nD, int nDs, int nD2, int nDs2, double E1, double E2,
                                 double nu12, double nu21, double G12, double Gb, double Ga, const char* name,
                                 double** D, double** Ds, double** T, const AuxiliaryVector* auxVectors,
                                 const CoordinateSystem* coordSystems) {
  if (nD != 3 || nDs != 2 || nD2 != 3 || nDs2 != 2) InternalError(__FILE__, __LINE__);
  double alpha;
  CalcMat_D_MatCoordSys(coordSys, elem, name, &alpha, T, auxVectors, coordSystems);
  double **Tm, **Ts, **Dmat, **Dsmat;
  allocd2(&Tm, 3, 3);
  allocd2(&Ts, 2, 2);
  allocd2(&Dmat, 3, 3);
  allocd2(&Dsmat, 2, 2);
  CalcMat_T_MatAxes(alpha, Tm, Ts);
  const double d = 1.0 - nu12 * nu21;
  if (!(std::fabs(d) > kSmall)) {
    std::fflush(stdout);
    std::fprintf(stderr, "\n");
    std::fprintf(stderr, "Calculating the elasticity matrix of element n. %d\n", elem);
    std::fprintf(stderr, "Specified material: %s\n", name);
    errexit("The interaction between Poisson's coefficients is null.\nThe Poisson's coefficients value must be changed.",
            0);
  }
  zerod2(Dmat, 3, 3);
  Dmat[1][1] = E1 / d;
  Dmat[1][2] = Dmat[2][1] = nu12 * E2 / d;
  Dmat[2][2] = E2 / d;
  Dmat[3][3] = G12;
  btabd2(D, Dmat, Tm, 3, 3);
  zerod2(Dsmat, 2, 2);
  Dsmat[1][1] = Ga * 5.0 / 6.0;
  Dsmat[2][2] = Gb * 5.0 / 6.0;
  btabd2(Ds, Dsmat, Ts, 2, 2);
  freed2(Dsmat);
  freed2(Dmat);
  freed2(Ts);
  freed2(Tm);
}

namespace {

// D and Ds of orthotropic constants c in the axes T (rows) of a point, after the moduli
// check.
void OrthotropicShellD(int elem, const char* name, const LayerElastic& c, double** D, double** Ds, double** T,
                       const AuxiliaryVector* auxVectors, const CoordinateSystem* coordSystems) {
  if (!(std::fabs(c.E1) > kSmall) || !(std::fabs(c.E2) > kSmall)) {
    std::fflush(stdout);
    std::fprintf(stderr, "\n");
    std::fprintf(stderr, "Calculating the elasticity matrix of element n. %d\n", elem);
    std::fprintf(stderr, "Specified material: %s\n", name);
    errexit("Young's modulus value must be changed.", 0);
  }
  CalcMat_D_MindlinShellOrtho(c.coordSystem, elem, 3, 2, 3, 2, c.E1, c.E2, c.nu12, c.nu12 * c.E2 / c.E1, c.G12, c.Gb,
                              c.Ga, name, D, Ds, T, auxVectors, coordSystems);
}

// The material axes of an orthotropic material must come from an existing coordinate
// system.
void CheckMaterialAxesRecord(int elem, const char* name, int cs, int nCoordSystems) {
  if (cs >= 1 && cs <= nCoordSystems) return;
  std::fflush(stdout);
  std::fprintf(stderr, "\n");
  std::fprintf(stderr, "Calculating the elasticity matrix of element n. %d\n", elem);
  std::fprintf(stderr, "Specified material: %s\n", name);
  errexit("The orthotropic material must name an existing coordinate system\n"
          "(<COORDINATE_SYSTEMS> record) for its material axes.",
          0);
}

}  // namespace

void CalcMat_D_MindlinShell(int elem, int propIndex, int nD, int nDs, int nD2, int nDs2, double** D, double** Ds,
                            double** T, const AuxiliaryVector* auxVectors, const CoordinateSystem* coordSystems,
                            const MaterialRecord* linIso, const MaterialRecord* linOrtho,
                            const ElementProperty* props) {
  const ElementProperty& p = props[propIndex];
  switch (LinearElasticity(p.MaterialKind)) {
    case kElasticIsotropic: {
      const MaterialRecord& m = linIso[p.MaterialNumber];
      CalcMat_D_MindlinShellIso(nD, nDs, nD2, nDs2, IsotropicConstants(m).E, IsotropicConstants(m).nu, D, Ds);
      return;
    }
    case kElasticOrthotropic: {
      const MaterialRecord& m = linOrtho[p.MaterialNumber];
      OrthotropicShellD(elem, m.Name, LayerElasticConstants(MAT_LIN_ORTHO, m), D, Ds, T, auxVectors, coordSystems);
      return;
    }
    default:
      errexit("Mindlin shell element: invalid material type.", 0);
  }
}

void OpenMindlinShellNodes(int elem, int n, const char* OutputControl, const int* ElemPropIndex,
                           const char* PointTypes, const PointList* PointElementList, const MeshData* mesh,
                           MindlinShellNodes* g) {
  g->elem = elem;
  g->n = n;
  g->ndof = 6 * n;
  g->mesh = mesh;
  g->PointTypes = PointTypes;
  allocd2(&g->X, n, 3);
  allocd2(&g->T, 3, 3);
  allocd2(&g->theta, 3, 3);
  allocd3(&g->Tgn, n, 3, 3);
  allocd1(&g->unit, n);
  allocd1(&g->N, n);
  allocd2(&g->dNds, n, 2);
  allocd2(&g->J0, 3, 3);
  allocd2(&g->Jinv, 3, 3);
  allocd2(&g->G0, 3, 3 * g->ndof);
  allocd2(&g->G1, 3, 3 * g->ndof);
  CalcMat_ElemNodeCoord(elem, _MINDLIN_SHELL_QUAD, n, mesh->ElemNodes, g->X, mesh->PointCoord);
  const double s0[3] = {0.0, 0.0, 0.0};
  CalcMat_T_ElemNormal(elem, _MINDLIN_SHELL_QUAD, n, OutputControl[OC_PRINT_MAT_T_QUAD], s0, g->T, g->X);
  CalcShellNodeTriads(elem, n, 'N', ElemPropIndex, mesh->ElemNodeCount, mesh->ElemNodes, g->Tgn, g->X,
                      mesh->PointCoord, PointTypes, PointElementList, mesh->ElemProps);
  // The kernels of the degenerate solid sweep t/2 along the director: a nodal "thickness"
  // of 2 makes their thickness coordinate the distance z along it.
  for (int k = 1; k <= n; k++) g->unit[k] = 2.0;
}

void CloseMindlinShellNodes(MindlinShellNodes* g) {
  freed2(g->G1);
  freed2(g->G0);
  freed2(g->Jinv);
  freed2(g->J0);
  freed2(g->dNds);
  freed1(g->N);
  freed1(g->unit);
  freed3(g->Tgn);
  freed2(g->theta);
  freed2(g->T);
  freed2(g->X);
}

namespace {

// Bb (3 x ndof) at s, after MindlinShellPoint has formed G0, J0^-1 and the lamina axes:
// the derivative along z of du/dx = (du/ds) J^-1, with du/ds = A0 + z A1 and J = J0 + z J1,
// is (A1 - A0 J0^-1 J1) J0^-1. A1 holds the derivatives of the director change along s1,
// s2, J1 those of the director d (the curvature of the surface); per unit distance along
// the normal, which the thickness measures.
void CurvatureRows(MindlinShellNodes* g, const double* s, double** Bb) {
  const int n = g->n, ndof = g->ndof, n3 = 3 * ndof;
  const double top[4] = {0.0, s[1], s[2], 1.0};
  CalcMat_du_ds_AhmadShell(g->elem, n3, 3, ndof, 6, 3, n, g->mesh->ElemNodes, g->dNds, g->G1, g->N, top, g->Tgn,
                           g->unit, g->PointTypes);
  double J1[4][3] = {};
  for (int i = 1; i <= n; i++)
    for (int a = 1; a <= 3; a++)
      for (int k = 1; k <= 2; k++) J1[a][k] += g->dNds[i][k] * g->Tgn[i][3][a];
  for (int c = 1; c <= ndof; c++) {
    double L0[4][4];  // du_a/dx_m on the mid-surface per unit value of column c
    for (int a = 1; a <= 3; a++)
      for (int m = 1; m <= 3; m++) {
        double v = 0.0;
        for (int k = 1; k <= 3; k++) v += g->G0[a][(k - 1) * ndof + c] * g->Jinv[k][m];
        L0[a][m] = v;
      }
    for (int a = 1; a <= 3; a++) {
      for (int k = 1; k <= 2; k++) {
        const int col = (k - 1) * ndof + c;
        g->G1[a][col] -= g->G0[a][col] + L0[a][1] * J1[1][k] + L0[a][2] * J1[2][k] + L0[a][3] * J1[3][k];
      }
      g->G1[a][2 * ndof + c] = 0.0;
    }
  }
  CalcMat_B_AhmadShell(3, ndof, n3, 1, 6, 6, 3, n, 3, 'M', Bb, g->G1, g->theta, g->Jinv);
  for (int i = 1; i <= 3; i++)
    for (int c = 1; c <= ndof; c++) Bb[i][c] /= g->fibre;
}

}  // namespace

double MindlinShellPoint(MindlinShellNodes* g, const double* s, const char* context, const char* part,
                         const MindlinShellRows& r) {
  const int n = g->n, ndof = g->ndof, n3 = 3 * ndof;
  int** nodes = g->mesh->ElemNodes;
  CalcShapeFuncQuad(n, g->N, s);
  CalcShapeFuncDerivQuad(n, g->dNds, s);
  // J0 = (x,1  x,2  d) on the mid-surface; the lamina axes of its normal.
  const double mid[4] = {0.0, s[1], s[2], 0.0};
  CalcMat_J_AhmadShell(3, n, g->dNds, g->J0, g->N, mid, g->Tgn, g->X, g->unit);
  double g1[4], g2[4], gn[4];
  for (int a = 1; a <= 3; a++) {
    g1[a] = g->J0[a][1];
    g2[a] = g->J0[a][2];
  }
  // A folded element turns its surface against the element axes of its centre: the map
  // of the surface onto the plane of those axes must keep its orientation.
  double buf[3][3], inv[3][3];
  double *Jc[3] = {nullptr, buf[1], buf[2]}, *Jci[3] = {nullptr, inv[1], inv[2]};
  for (int i = 1; i <= 2; i++) {
    Jc[i][1] = dotd1(g->T[i], g1, 3);
    Jc[i][2] = dotd1(g->T[i], g2, 3);
  }
  CalcInvJacobianPart(g->elem, part, Jc, Jci, context, 2);
  CalcInvJacobianPart(g->elem, part, g->J0, g->Jinv, context, 3);
  crossd1(gn, g1, g2);
  const double area = normd1(gn, 3);
  CalcMat_T_ElemNormal(g->elem, _MINDLIN_SHELL_QUAD, n, 'N', s, g->theta, g->X);
  // z runs along d: the normal distance is z (n . d), below 1 where the directors lean
  // (the averaged normal of a coplanar point on a faceted surface).
  g->fibre = g->theta[3][1] * g->J0[1][3] + g->theta[3][2] * g->J0[2][3] + g->theta[3][3] * g->J0[3][3];
  double C[4][4];
  CalcLaminaAxesInverse(g->theta, g->Jinv, C);
  // G0: du/ds on the mid-surface (translations along s1, s2; director change along z).
  CalcMat_du_ds_AhmadShell(g->elem, n3, 3, ndof, 6, 3, n, nodes, g->dNds, g->G0, g->N, mid, g->Tgn, g->unit,
                           g->PointTypes);
  if (r.Bm != nullptr) CalcMat_B_AhmadShell(3, ndof, n3, 1, 6, 6, 3, n, 3, 'M', r.Bm, g->G0, g->theta, g->Jinv);
  if (r.Bs != nullptr) CalcMat_B_AhmadShell(3, ndof, n3, 1, 6, 6, 3, n, 2, 'S', r.Bs, g->G0, g->theta, g->Jinv);
  if (r.Gs != nullptr)
    for (int c = 1; c <= ndof; c++) {
      double dU[4][4];
      CalcLaminaDisplDeriv(ndof, c, g->G0, g->theta, C, dU);
      r.Gs[1][c] = dU[3][1];
      r.Gs[2][c] = dU[3][2];
    }
  if (r.Bb != nullptr) CurvatureRows(g, s, r.Bb);
  if (r.dNdx != nullptr)
    for (int i = 1; i <= n; i++)
      for (int m = 1; m <= 2; m++) r.dNdx[i][m] = g->dNds[i][1] * C[1][m] + g->dNds[i][2] * C[2][m];
  if (r.Xl != nullptr)
    for (int i = 1; i <= n; i++)
      for (int m = 1; m <= 2; m++)
        r.Xl[i][m] = g->X[i][1] * g->theta[m][1] + g->X[i][2] * g->theta[m][2] + g->X[i][3] * g->theta[m][3];
  return area;
}

void CalcStiffMindlinShellQuad(int ndof, int elem, int nNodes, int propIndex, const char* OutputControl,
                               const MeshData* mesh, double** K, const char* PointTypes, const int* ElemPropIndex,
                               const PointList* PointElementList) {
  if (ndof != 6 * nNodes) InternalError(__FILE__, __LINE__);
  const ElementProperty& p = mesh->ElemProps[propIndex];
  double **B, **D, **Ds, **DB;
  double* t;
  allocd2(&B, 3, ndof);
  allocd2(&D, 3, 3);
  allocd2(&Ds, 2, 2);
  allocd2(&DB, 3, ndof);
  allocd1(&t, nNodes);
  MindlinShellNodes g;
  OpenMindlinShellNodes(elem, nNodes, OutputControl, ElemPropIndex, PointTypes, PointElementList, mesh, &g);
  CalcShellNodeThickness(nNodes, propIndex, t, mesh->GeomPatterns, mesh->LamThicks, mesh->ElemProps);
  if (LinearElasticity(p.MaterialKind) == kElasticOrthotropic) {
    const MaterialRecord& m = ElasticRecords(mesh, kElasticOrthotropic)[p.MaterialNumber];
    CheckMaterialAxesRecord(elem, m.Name, OrthotropicCoordSystem(m), mesh->nCoordSystems);
  }
  zerod2(K, ndof, ndof);

  // Point counts of the membrane, bending and shear rules along s1 and s2.
  int c[4][3] = {{0, 0, 0}, {0, 2, 2}, {0, 2, 2}, {0, 2, 2}};
  static const char kPattern[4] = {0, 'M', 'B', 'S'};
  static const char* const kPart[4] = {nullptr, "membrane", "bending", "shear"};
  if (p.IntegrationNumber != 0) {
    const NumericalIntegration& r = mesh->Integrations[p.IntegrationNumber];
    for (int part = 1; part <= 3; part++)
      for (int d = 1; d <= 2; d++) c[part][d] = IntegPoints(r, kPattern[part], d);
  }
  for (int part = 1; part <= 3; part++) {
    const double *a1, *w1, *a2, *w2;
    GetLineIntegrationRule(elem, p.IntegrationType, p.IntegrationNumber, c[part][1], &a1, &w1);
    GetLineIntegrationRule(elem, p.IntegrationType, p.IntegrationNumber, c[part][2], &a2, &w2);
    MindlinShellRows rows;
    (part == 1 ? rows.Bm : part == 2 ? rows.Bb : rows.Bs) = B;
    for (int i = 1; i <= c[part][1]; i++)
      for (int j = 1; j <= c[part][2]; j++) {
        const double s[3] = {0.0, a1[i], a2[j]};
        const double w = w1[i] * w2[j] * MindlinShellPoint(&g, s, kCtxStiffness, kPart[part], rows);
        const double h = dotd1(g.N, t, nNodes);
        // The material axes of an orthotropic material are measured from x' of the point.
        CalcMat_D_MindlinShell(elem, propIndex, 3, 2, 3, 2, D, Ds, g.theta, mesh->AuxVectors, mesh->CoordSystems,
                               ElasticRecords(mesh, kElasticIsotropic), ElasticRecords(mesh, kElasticOrthotropic),
                               mesh->ElemProps);
        switch (part) {
          case 1: AddScaledBtDB(3, ndof, w * h, B, D, DB, K); break;
          case 2: AddScaledBtDB(3, ndof, w * h * h * h / 12.0, B, D, DB, K); break;
          default: AddScaledBtDB(2, ndof, w * h, B, Ds, DB, K); break;
        }
      }
  }

  PrintElementStiffMat(ndof, elem, _MINDLIN_SHELL_QUAD, OutputControl[OC_PRINT_MAT_KG_MINDLIN_SHELL_QUAD], K);

  CloseMindlinShellNodes(&g);
  freed1(t);
  freed2(DB);
  freed2(Ds);
  freed2(D);
  freed2(B);
}

void CalcMassMatMindlinShellQuad(int ndof, int elem, int nNodes, int propIndex, const char* OutputControl,
                                 const MeshData* mesh, double** M, const char* PointTypes, const int* ElemPropIndex,
                                 const PointList* PointElementList) {
  if (ndof != 6 * nNodes) InternalError(__FILE__, __LINE__);
  const ElementProperty& p = mesh->ElemProps[propIndex];
  const double rho = ElemMaterialDensity(elem, _MINDLIN_SHELL_QUAD, propIndex, mesh);
  double **Nm, **Nt, **Nr, **I3, **DB;
  double* t;
  allocd2(&Nm, 3, ndof);
  allocd2(&Nt, 3, ndof);
  allocd2(&Nr, 3, ndof);
  allocd2(&I3, 3, 3);
  allocd2(&DB, 3, ndof);
  allocd1(&t, nNodes);
  MindlinShellNodes g;
  OpenMindlinShellNodes(elem, nNodes, OutputControl, ElemPropIndex, PointTypes, PointElementList, mesh, &g);
  CalcShellNodeThickness(nNodes, propIndex, t, mesh->GeomPatterns, mesh->LamThicks, mesh->ElemProps);
  zerod2(M, ndof, ndof);
  zerod2(I3, 3, 3);
  for (int a = 1; a <= 3; a++) I3[a][a] = 1.0;
  const int order = nNodes == 4 ? 1 : 2;
  const int degree[3] = {0, order, order};
  int c[3];
  CalcElemMassIntegrationCounts(2, degree, propIndex, mesh->Integrations, mesh->ElemProps, c);
  const double *a1, *w1, *a2, *w2;
  GetLineIntegrationRule(elem, p.IntegrationType, p.IntegrationNumber, c[1], &a1, &w1);
  GetLineIntegrationRule(elem, p.IntegrationType, p.IntegrationNumber, c[2], &a2, &w2);
  for (int i = 1; i <= c[1]; i++)
    for (int j = 1; j <= c[2]; j++) {
      const double s[3] = {0.0, a1[i], a2[j]};
      const double w = w1[i] * w2[j] * MindlinShellPoint(&g, s, kCtxMass, nullptr, MindlinShellRows{});
      const double h = dotd1(g.N, t, nNodes), hz = h / g.fibre;
      // u = u0 + z (the change of the director): the translations weigh rho h, the
      // director's turn rho h^3/12 per unit normal distance; the drill of a coplanar
      // point turns nothing.
      const double unitZ[4] = {0.0, s[1], s[2], 1.0};
      CalcMat_N_AhmadShell(elem, 3, ndof, 6, 3, nNodes, mesh->ElemNodes, Nm, g.N, unitZ, g.Tgn, g.unit, PointTypes);
      for (int a = 1; a <= 3; a++)
        for (int k = 1; k <= ndof; k++) {
          const bool rotation = (k - 1) % 6 >= 3;
          Nt[a][k] = rotation ? 0.0 : Nm[a][k];
          Nr[a][k] = rotation ? Nm[a][k] : 0.0;
        }
      AddScaledBtDB(3, ndof, w * rho * h, Nt, I3, DB, M);
      AddScaledBtDB(3, ndof, w * rho * h * hz * hz / 12.0, Nr, I3, DB, M);
    }

  PrintElementMassMat(ndof, elem, _MINDLIN_SHELL_QUAD, OutputControl[OC_PRINT_MAT_MG_MINDLIN_SHELL_QUAD], M);

  CloseMindlinShellNodes(&g);
  freed1(t);
  freed2(DB);
  freed2(I3);
  freed2(Nr);
  freed2(Nt);
  freed2(Nm);
}

// ---- layers of the layered shell of a nonlinear analysis --------------------------------

void CalcMat_D_MindlinShell_NL(int elem, int layerProp, int kind, int nD, int nDs, int nD2, int nDs2, double** De,
                               double** Dse, double** T, const MeshData* mesh) {
  if (nD != 3 || nDs != 2 || nD2 != 3 || nDs2 != 2) InternalError(__FILE__, __LINE__);
  const LayerProperty& lp = mesh->LayerProps[layerProp];
  if (lp.MaterialKind != kind) InternalError(__FILE__, __LINE__);
  const MaterialRecord& m = MaterialOf(mesh, kind, lp.MaterialNumber);
  const LayerElastic c = LayerElasticConstants(kind, m);
  switch (c.form) {
    case kLayerIsotropic:
      CalcMat_D_MindlinShellIso(3, 2, 3, 2, c.E, c.nu, De, Dse);
      return;
    case kLayerOrthotropic:
      CheckMaterialAxesRecord(elem, m.Name, c.coordSystem, mesh->nCoordSystems);
      OrthotropicShellD(elem, m.Name, c, De, Dse, T, mesh->AuxVectors, mesh->CoordSystems);
      return;
    case kLayerBar: {
      // Uniaxial stiffness along the bar: E v^T v with v the strain of the bar direction.
      const double a = c.barAngle * 3.14159265358979323846 / 180.0;
      const double v[4] = {0.0, std::cos(a) * std::cos(a), std::sin(a) * std::sin(a), std::sin(a) * std::cos(a)};
      for (int i = 1; i <= 3; i++)
        for (int j = 1; j <= 3; j++) De[i][j] = c.E * v[i] * v[j];
      zerod2(Dse, 2, 2);
      return;
    }
  }
  InternalError(__FILE__, __LINE__);
}

// ---- behaviour-row adapters ----
void MindlinShellQuadStiffness(const ElementCall& c, double** K) {
  CalcStiffMindlinShellQuad(c.n, c.element, c.nNodes, c.property, c.OutputControl, c.mesh, K, c.PointTypes,
                            c.ElemPropIndex, c.PointElemAdjacency);
}
void MindlinShellQuadMass(const ElementCall& c, double** K) {
  CalcMassMatMindlinShellQuad(c.n, c.element, c.nNodes, c.property, c.OutputControl, c.mesh, K, c.PointTypes,
                              c.ElemPropIndex, c.PointElemAdjacency);
}
