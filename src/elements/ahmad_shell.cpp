// Ahmad shell (type 22): a degenerate solid swept along nodal directors. Geometry and
// layer kernels shared by every Ahmad shell routine, the linear stiffness and the
// consistent mass.
#include <cmath>
#include <cstdio>
#include <initializer_list>

#include "elements/behaviour.h"
#include "elements/kernel.h"
#include "elements/members.h"
#include "elements/point_rules.h"
#include "elements/shell_solid.h"
#include "materials/elastic.h"
#include "materials/material_point.h"
#include "model/outputcontrol.h"
#include "numcore/numcore.h"

namespace {

// Phi (3 x 3): change of the director of node i per unit rotation dof, from rows V1, V2
// of the nodal axes: 'G' global rotation vector, 'A' or 'M' (a coplanar point of Ahmad or
// Mindlin shells) rotations about V1, V2, V3.
void NodeDirectorMap(char kind, double** V, double Phi[4][4]) {
  // Both cases give the small change of the director V3 = V1 x V2 under a rotation w, which is w x
  // V3 = V1 (V2 . w) - V2 (V1 . w). They differ only in the axes in which the components of w are
  // counted.
  switch (kind) {
    case 'G':
      // Columns are global rotation components. With V1 = (1,0,0) and V2 = (0,1,0), Phi[1][2] = 1
      // and Phi[2][1] = -1: a rotation about global y tips the director towards +x, one about
      // global x towards -y.
      for (int a = 1; a <= 3; a++)
        for (int b = 1; b <= 3; b++) Phi[a][b] = V[1][a] * V[2][b] - V[2][a] * V[1][b];
      return;
    case 'A':
    case 'M':
      for (int a = 1; a <= 3; a++) {
        Phi[a][1] = -V[2][a];
        Phi[a][2] = V[1][a];
        // A turn about the director itself does not move it, so the third rotation dof of such a
        // node gets zero columns in G and in the shape matrix, and with them neither stiffness nor
        // mass from this element.
        Phi[a][3] = 0.0;
      }
      return;
    default:
      InternalError(__FILE__, __LINE__);
  }
}

// Thickness of layer property q at each node (tau[1..nn]).
void LayerNodeThickness(int q, int nn, double* tau, const GeometryPattern* geomPatterns,
                        const LaminateThickness* lamThicks, const LayerProperty* layerProps) {
  // The thickness comes either from a pattern with one record per node, which allows a tapered
  // layer, or from a single record used for the whole element.
  const LayerProperty& lp = layerProps[q];
  switch (lp.GeometryKind) {
    case GEOM_PATT: {
      const GeometryPattern& g = geomPatterns[lp.GeometryNumber];
      // The pattern may list more entries than the element has nodes, in which case the surplus is
      // ignored; fewer would make the loop below read past its records.
      if (g.Kind != GEOM_LAM_THICK || g.nEntries < nn) {
        std::fflush(stdout);
        std::fprintf(stderr, "\n");
        std::fprintf(stderr, "Reading the thickness of layer property record n. %d\n", q);
        errexit("The geometry pattern of the layer must list one _LAM_THICK\nrecord for every element node.", 0);
      }
      // Entry i of the pattern belongs to local node i, so the order of the element's connectivity
      // decides which corner gets which thickness.
      for (int i = 1; i <= nn; i++) tau[i] = lamThicks[g.Record[i]].Thickness;
      return;
    }
    case GEOM_LAM_THICK:
      for (int i = 1; i <= nn; i++) tau[i] = lamThicks[lp.GeometryNumber].Thickness;
      return;
    default:
      InternalError(__FILE__, __LINE__);
  }
}

}  // namespace

// Fills Tgn[i] with the axes of node i, rows V1, V2 and the director V3. For an 'A' or 'M' point
// they are computed from the point, without naming this element; for a 'G' point they come from
// this element's own normal at the node, so X must already hold the node coordinates.
void CalcShellNodeTriads(int elem, int nn, char printFlag, const int* ElemPropIndex, const int* ElemNodeCount,
                         int** ElemNodes, double*** Tgn, double** X, double** PointCoord, const char* PointTypes,
                         const PointList* PointElementList, const ElementProperty* props) {
  double** S;
  allocd2(&S, nn, 2);
  CalcNatCoord(nn, S);
  for (int i = 1; i <= nn; i++) {
    zerod2(Tgn[i], 3, 3);
    const int p = ElemNodes[elem][i];
    switch (PointTypes[p]) {
      case 'A':
      case 'M':
        CalcMat_T_GCStoCCS_Point(p, nullptr, ElemPropIndex, ElemNodeCount, ElemNodes, Tgn[i], PointCoord,
                                 PointElementList, props);
        break;
      case 'G': {
        // Natural coordinates are 1-based like the other vectors, so slot 0 is a filler and the
        // node's pair sits in s[1] and s[2].
        const double s[3] = {0.0, S[i][1], S[i][2]};
        CalcMat_T_ElemNormal(elem, 0, nn, printFlag, s, Tgn[i], X);
        break;
      }
      default:
        InternalError(__FILE__, __LINE__);
    }
  }
  freed2(S);
}

void CalcMat_Tgn_AhmadShellQuad(int elem, int d3, int nn, const char* OutputControl, const int* ElemPropIndex,
                                const int* ElemNodeCount, int** ElemNodes, double*** Tgn, double** X,
                                double** PointCoord, const char* PointTypes, const PointList* PointElementList,
                                const ElementProperty* props) {
  if (d3 != 3) InternalError(__FILE__, __LINE__);
  CalcShellNodeTriads(elem, nn, OutputControl[OC_PRINT_MAT_T_QUAD], ElemPropIndex, ElemNodeCount, ElemNodes, Tgn, X,
                      PointCoord, PointTypes, PointElementList, props);
  for (int i = 1; i <= nn; i++) {
    if (OutputControl[OC_PRINT_MAT_TNG_AHMAD_SHELL_QUAD] == 'Y') {
      std::printf("\n");
      std::printf("Transformation matrix T (_AHMAD_SHELL_QUAD):\n");
      std::printf("Element n. %d\tNode n. %d\n", elem, i);
      printd2(Tgn[i], 3, 3, stdout, "CSV", "NoNumbers", "", 1, 'E', 18, 10);
    }
  }
}

// J[a][k] = dx_a/ds_k of the position x = sum N_i (X_i + s3 t_i/2 V3_i), with global components in
// the rows and natural coordinates in the columns. For a flat element of uniform thickness 0.2 and
// equal directors, the third column is 0.1 V3, half the thickness, since s3 runs from -1 to 1.
void CalcMat_J_AhmadShell(int d3, int nn, double** dNds, double** J, const double* N, const double* s,
                          double*** Tgn, double** X, const double* t) {
  if (d3 != 3) InternalError(__FILE__, __LINE__);
  zerod2(J, 3, 3);
  for (int i = 1; i <= nn; i++) {
    double** V = Tgn[i];
    const double h = 0.5 * t[i];
    for (int a = 1; a <= 3; a++) {
      // Point on the director of node i at height s3. Away from the middle surface the in-plane
      // columns therefore also contain the change of director and thickness between the nodes.
      const double x = X[i][a] + s[3] * h * V[3][a];
      J[a][1] += dNds[i][1] * x;
      J[a][2] += dNds[i][2] * x;
      J[a][3] += N[i] * h * V[3][a];
    }
  }
}

// G holds the natural derivatives of the displacement u = sum N_i (u_i + s3 t_i/2 Phi_i r_i),
// where r_i are the node's three rotation dofs. It consists of three blocks of ndof columns, one
// for each of s1, s2 and s3, and each block has a column per element dof.
void CalcMat_du_ds_AhmadShell(int elem, int n3ndof, int d3, int ndof, int dofsPerNode, int d3b, int nn,
                              int** ElemNodes, double** dNds, double** G, const double* N, const double* s,
                              double*** Tgn, const double* t, const char* PointTypes) {
  if (d3 != 3 || d3b != 3 || dofsPerNode != 6 || ndof != 6 * nn || n3ndof != 3 * ndof)
    InternalError(__FILE__, __LINE__);
  zerod2(G, 3, n3ndof);
  double Phi[4][4];
  for (int i = 1; i <= nn; i++) {
    const int b = 6 * (i - 1);
    NodeDirectorMap(PointTypes[ElemNodes[elem][i]], Tgn[i], Phi);
    for (int k = 1; k <= 3; k++) {
      // Start of node i in block k. For four nodes ndof is 24, so the s3 block of node 2 starts
      // after column 48 + 6 = 54 and its first rotation dof is column 58.
      const int off = (k - 1) * ndof + b;
      // Derivative of N_i s3 with respect to s_k: s3 dN_i/ds_k in the plane and N_i through the
      // thickness.
      const double ck = k < 3 ? s[3] * dNds[i][k] : N[i];
      for (int a = 1; a <= 3; a++) {
        // The translational part does not depend on s3, so its columns in the third block keep the
        // zeros set above.
        if (k < 3) G[a][off + a] = dNds[i][k];
        for (int j = 4; j <= 6; j++) G[a][off + j] = 0.5 * ck * t[i] * Phi[a][j - 3];
      }
    }
  }
}

// C[k][q] = ds_k/dx'_q, the product of Jinv (ds_k/dx_j) and the transpose of theta, whose rows are
// the lamina axes in global components. It depends on the point but not on the dof, so it is
// formed once for all columns of B.
void CalcLaminaAxesInverse(double** theta, double** Jinv, double C[4][4]) {
  for (int k = 1; k <= 3; k++)
    for (int q = 1; q <= 3; q++) C[k][q] = Jinv[k][1] * theta[q][1] + Jinv[k][2] * theta[q][2] + Jinv[k][3] * theta[q][3];
}

// For a unit value of dof c, dU[a][q] is the derivative along lamina axis q of the displacement
// component along lamina axis a. The global components are first projected on theta, then the
// chain rule with C turns natural derivatives into lamina ones.
void CalcLaminaDisplDeriv(int ndof, int c, double** G, double** theta, const double C[4][4], double dU[4][4]) {
  double A[4][4];  // A[a][k] = theta_a . G(:, k, c)
  for (int k = 1; k <= 3; k++) {
    // The three natural derivatives for the same dof lie ndof columns apart in G.
    const int col = (k - 1) * ndof + c;
    for (int a = 1; a <= 3; a++) A[a][k] = theta[a][1] * G[1][col] + theta[a][2] * G[2][col] + theta[a][3] * G[3][col];
  }
  for (int a = 1; a <= 3; a++)
    for (int q = 1; q <= 3; q++) dU[a][q] = A[a][1] * C[1][q] + A[a][2] * C[2][q] + A[a][3] * C[3][q];
}

// Builds strain rows in lamina axes. Mode 'M' gives e11, e22 and g12, mode 'S' gives g23 and g13
// in that order; the normal strain e33 has no row, in keeping with the plane-stress material
// matrix.
void CalcMat_B_AhmadShell(int d3, int ndof, int n3ndof, int f, int l, int stride, int d3b, int nn, int m, char mode,
                          double** B, double** G, double** theta, double** Jinv) {
  if (d3 != 3 || d3b != 3 || n3ndof != 3 * ndof) InternalError(__FILE__, __LINE__);
  if (mode != 'M' && mode != 'S') InternalError(__FILE__, __LINE__);
  double C[4][4];
  CalcLaminaAxesInverse(theta, Jinv, C);
  auto derivs = [&](int c, double dU[4][4]) { CalcLaminaDisplDeriv(ndof, c, G, theta, C, dU); };
  double dU[4][4];
  if (mode == 'M') {
    // Only columns f to l of each node, repeated every stride columns, are written. With f = 1, l
    // = 2 and stride = 6 these would be 1-2, 7-8 and so on, and the other columns keep their
    // content, so the caller clears B first. The calls here use 1, 6, 6, which covers every dof.
    for (int g = 1; g <= nn; g++)
      for (int c = f + stride * (g - 1); c <= l + stride * (g - 1); c++) {
        derivs(c, dU);
        for (int r = 1; r <= m; r++) {
          switch (r) {
            case 1: B[r][c] = dU[1][1]; break;
            case 2: B[r][c] = dU[2][2]; break;
            case 3: B[r][c] = dU[2][1] + dU[1][2]; break;
            default: B[r][c] = 0.0; break;
          }
        }
      }
    return;
  }
  // The shear mode fills all ndof columns and does not use f, l and stride.
  for (int c = 1; c <= ndof; c++) {
    derivs(c, dU);
    for (int r = 1; r <= m; r++) {
      switch (r) {
        case 1: B[r][c] = dU[3][2] + dU[2][3]; break;
        case 2: B[r][c] = dU[1][3] + dU[3][1]; break;
        default: B[r][c] = 0.0; break;
      }
    }
  }
}

// Material matrices of the linear element: plane-stress Dm for the three 'M' strain rows and Ds
// for the two 'S' rows. A material that is not linear isotropic ends the run.
void CalcMat_D_AhmadShell(int propIndex, int nDm, int nDs, int nDm2, int nDs2, double** Dm, double** Ds,
                          const MaterialRecord* linIso, const ElementProperty* props) {
  if (nDm != 3 || nDs != 2 || nDm2 != 3 || nDs2 != 2) InternalError(__FILE__, __LINE__);
  const ElementProperty& p = props[propIndex];
  if (LinearElasticity(p.MaterialKind) != kElasticIsotropic) errexit("Ahmad shell element: invalid material type.", 0);
  const MaterialRecord& m = linIso[p.MaterialNumber];
  const double E = IsotropicConstants(m).E, nu = IsotropicConstants(m).nu;
  CalcPlateIsoD("Ahmad shell", E, nu, Dm);
  zerod2(Ds, 2, 2);
  // Shear modulus E / (2 (1 + nu)) times the shear correction factor 5/6, since 2 x 1.2 = 2.4. For
  // E = 26 and nu = 0.3 the modulus is 10 and the entry 8.333.
  Ds[1][1] = Ds[2][2] = E / (2.4 * (1.0 + nu));
}

// Shape matrix that gives the three global displacements at a point from the element dofs, with
// the same kinematics as G. Because the rotation columns carry s3, integrating their product over
// the thickness yields the rotary inertia t^3/12 per unit density and area, for example 6.67e-4
// for t = 0.2.
void CalcMat_N_AhmadShell(int elem, int d3, int ndof, int dofsPerNode, int d3b, int nn, int** ElemNodes,
                          double** Nmat, const double* N, const double* s, double*** Tgn, const double* t,
                          const char* PointTypes) {
  if (d3 != 3 || d3b != 3 || dofsPerNode != 6 || ndof != 6 * nn) InternalError(__FILE__, __LINE__);
  zerod2(Nmat, 3, ndof);
  double Phi[4][4];
  for (int i = 1; i <= nn; i++) {
    const int b = 6 * (i - 1);
    NodeDirectorMap(PointTypes[ElemNodes[elem][i]], Tgn[i], Phi);
    for (int a = 1; a <= 3; a++) {
      Nmat[a][b + a] = N[i];
      for (int j = 1; j <= 3; j++) Nmat[a][b + 3 + j] = 0.5 * t[i] * N[i] * s[3] * Phi[a][j];
    }
  }
}

// Total thickness at each node as the sum over the layers. The sum is added to what t already
// holds, so the caller must clear t beforehand.
void CalcNodeElementThick_Layered(int nL, int layerPattern, int nn, double* t, const GeometryPattern* geomPatterns,
                                  const LaminateThickness* lamThicks, const LayerPattern* layerPatterns,
                                  const LayerProperty* layerProps) {
  double* tau;
  allocd1(&tau, nn);
  for (int L = 1; L <= nL; L++) {
    LayerNodeThickness(layerPatterns[layerPattern].Layer[L], nn, tau, geomPatterns, lamThicks, layerProps);
    addd1(t, tau, nn);
  }
  freed1(tau);
}

// Thickness tL and mid-height z of each layer at an in-plane point, plus the total T, from nodal
// thicknesses interpolated with N. Heights are measured from the middle of the whole stack, and
// layer 1 lies on the negative s3 side.
void CalcLayerGeomProp_Ahmad(int nL, int layerPattern, int nn, double* T, const double* N, double* z, double* tL,
                             const GeometryPattern* geomPatterns, const LaminateThickness* lamThicks,
                             const LayerPattern* layerPatterns, const LayerProperty* layerProps) {
  double* tau;
  allocd1(&tau, nn);
  *T = 0.0;
  for (int L = 1; L <= nL; L++) {
    LayerNodeThickness(layerPatterns[layerPattern].Layer[L], nn, tau, geomPatterns, lamThicks, layerProps);
    tL[L] = dotd1(N, tau, nn);
    *T += tL[L];
  }
  // A second loop is needed because z refers to half of the finished total. For layers of 0.1 and
  // 0.3, T = 0.4, and the running sum S gives z = 0.1 - 0.05 - 0.2 = -0.15 and 0.4 - 0.15 - 0.2 =
  // 0.05.
  double S = 0.0;
  for (int L = 1; L <= nL; L++) {
    S += tL[L];
    z[L] = S - tL[L] / 2.0 - *T / 2.0;
  }
  freed1(tau);
}

void CalcLayerThicknessPoints_Ahmad(double T, double z, double tL, double* s3, double* w) {
  const double mid = 2.0 * z / T, half = tL / T;
  s3[1] = mid - half / std::sqrt(3.0);
  s3[2] = mid + half / std::sqrt(3.0);
  *w = half;
}

// Linear stiffness as the sum of a membrane-bending part and a transverse-shear part, each with
// its own integration rule. A lower in-plane order for the shear part is the usual means against
// shear locking in thin shells.
void CalcStiffAhmadShellQuad(int ndof, int elem, int nn, int propIndex, const char* OutputControl,
                             const MeshData* mesh, const int* ElemPropIndex, double** K, const char* PointTypes,
                             const PointList* PointElementList) {
  if (ndof != 6 * nn) InternalError(__FILE__, __LINE__);
  const ElementProperty& p = mesh->ElemProps[propIndex];
  const int n3 = 3 * ndof;
  double **Dm, **Ds, **X, **dNds, **J, **Jinv, **G, **theta, **B, **DB;
  double ***Tgn, *t, *N;
  allocd2(&Dm, 3, 3);
  allocd2(&Ds, 2, 2);
  allocd2(&X, nn, 3);
  allocd2(&dNds, nn, 2);
  allocd2(&J, 3, 3);
  allocd2(&Jinv, 3, 3);
  allocd2(&G, 3, n3);
  allocd2(&theta, 3, 3);
  allocd2(&B, 3, ndof);
  allocd2(&DB, 3, ndof);
  allocd3(&Tgn, nn, 3, 3);
  allocd1(&t, nn);
  allocd1(&N, nn);

  CalcMat_D_AhmadShell(propIndex, 3, 2, 3, 2, Dm, Ds, ElasticRecords(mesh, kElasticIsotropic), mesh->ElemProps);
  // Coordinates come before the triads, because the axes of 'G' nodes are taken from the element
  // normal computed with X.
  CalcMat_ElemNodeCoord(elem, _AHMAD_SHELL_QUAD, nn, mesh->ElemNodes, X, mesh->PointCoord);
  CalcShellNodeThickness(nn, propIndex, t, mesh->GeomPatterns, mesh->LamThicks, mesh->ElemProps);
  CalcMat_Tgn_AhmadShellQuad(elem, 3, nn, OutputControl, ElemPropIndex, mesh->ElemNodeCount, mesh->ElemNodes, Tgn, X,
                             mesh->PointCoord, PointTypes, PointElementList, mesh->ElemProps);
  zerod2(K, ndof, ndof);

  // Membrane-bending rule (the M counts, which must equal the B counts) and shear rule.
  int cmb[4] = {0, 2, 2, 2}, cs[4] = {0, 2, 2, 2};
  // Integration number 0 keeps the default of two points in each direction for both parts.
  if (p.IntegrationNumber != 0) {
    const NumericalIntegration& r = mesh->Integrations[p.IntegrationNumber];
    bool same = true;
    for (int d = 1; d <= 3; d++) {
      cmb[d] = IntegPoints(r, 'M', d);
      cs[d] = IntegPoints(r, 'S', d);
      // Membrane and bending are not separated here: both come from the same strain rows sampled
      // through the thickness, so a single rule has to serve them and different counts cannot be
      // honoured.
      if (IntegPoints(r, 'B', d) != cmb[d]) same = false;
    }
    if (!same) {
      std::fflush(stdout);
      std::fprintf(stderr, "\n");
      std::fprintf(stderr, kCtxStiffness, elem);
      std::fprintf(stderr, "N. of integration points to evaluate the membrane stiffness matrix: %d\n",
                   IntegPoints(r, 'M', 1));
      std::fprintf(stderr, "N. of integration points to evaluate the bending stiffness matrix:. %d\n",
                   IntegPoints(r, 'B', 1));
      errexit("The n. of integration points for evaluating the membrane\nand bending stiffness components must be "
              "equal.",
              0);
    }
  }

  // Part 1 uses Dm and the 'M' rows, part 2 Ds and the 'S' rows. Both add to the same K, which is
  // why it is cleared once, before this loop.
  for (int part = 1; part <= 2; part++) {
    const int* c = part == 1 ? cmb : cs;
    const TensorRule rule = ElementTensorRule(elem, p, 3, c);
    zerod2(B, 3, ndof);
    ForEachRulePoint(rule, RuleOrder::kLastFastest, [&](const RulePoint& q) {
      CalcShapeFuncQuad(nn, N, q.s);
      CalcShapeFuncDerivQuad(nn, dNds, q.s);
      CalcMat_J_AhmadShell(3, nn, dNds, J, N, q.s, Tgn, X, t);
      // The returned determinant is that of the full 3 x 3 Jacobian, so weight times d is a volume
      // element and no separate thickness factor is needed.
      const double d = CalcInvJacobian(elem, kCtxStiffness, 3, J, Jinv);
      CalcMat_du_ds_AhmadShell(elem, n3, 3, ndof, 6, 3, nn, mesh->ElemNodes, dNds, G, N, q.s, Tgn, t, PointTypes);
      // The lamina axes are evaluated at each integration point, so on a curved element the
      // strains follow the local tangent plane. They have to be set before the strain rows, which
      // are expressed in them.
      CalcMat_T_ElemNormal(elem, _AHMAD_SHELL_QUAD, nn, OutputControl[OC_PRINT_MAT_T_QUAD], q.s, theta, X);
      if (part == 1) {
        CalcMat_B_AhmadShell(3, ndof, n3, 1, 6, 6, 3, nn, 3, 'M', B, G, theta, Jinv);
        AddScaledBtDB(3, ndof, q.weight * d, B, Dm, DB, K);
      } else {
        CalcMat_B_AhmadShell(3, ndof, n3, 1, 6, 6, 3, nn, 2, 'S', B, G, theta, Jinv);
        AddScaledBtDB(2, ndof, q.weight * d, B, Ds, DB, K);
      }
    });
  }

  PrintElementStiffMat(ndof, elem, _AHMAD_SHELL_QUAD, OutputControl[OC_PRINT_MAT_KG_AHMAD_SHELL_QUAD], K);

  freed1(N);
  freed1(t);
  freed3(Tgn);
  freed2(DB);
  freed2(B);
  freed2(theta);
  freed2(G);
  freed2(Jinv);
  freed2(J);
  freed2(dNds);
  freed2(X);
  freed2(Ds);
  freed2(Dm);
}

// Consistent mass, the volume integral of rho N^T N with the full shell kinematics, so
// translational and rotary inertia and their coupling come from one expression.
void CalcMassMatAhmadShellQuad(int ndof, int elem, int nn, int propIndex, const char* OutputControl,
                               const MeshData* mesh, const int* ElemPropIndex, double** M, const char* PointTypes,
                               const PointList* PointElementList) {
  if (ndof != 6 * nn) InternalError(__FILE__, __LINE__);
  const ElementProperty& p = mesh->ElemProps[propIndex];
  const double rho = ElemMaterialDensity(elem, _AHMAD_SHELL_QUAD, propIndex, mesh);
  double **X, **dNds, **J, **Jinv, **Nm, **NtN;
  double ***Tgn, *t, *N;
  allocd2(&X, nn, 3);
  allocd2(&dNds, nn, 2);
  allocd2(&J, 3, 3);
  allocd2(&Jinv, 3, 3);
  allocd2(&Nm, 3, ndof);
  allocd2(&NtN, ndof, ndof);
  allocd3(&Tgn, nn, 3, 3);
  allocd1(&t, nn);
  allocd1(&N, nn);

  CalcMat_ElemNodeCoord(elem, _AHMAD_SHELL_QUAD, nn, mesh->ElemNodes, X, mesh->PointCoord);
  CalcShellNodeThickness(nn, propIndex, t, mesh->GeomPatterns, mesh->LamThicks, mesh->ElemProps);
  CalcMat_Tgn_AhmadShellQuad(elem, 3, nn, OutputControl, ElemPropIndex, mesh->ElemNodeCount, mesh->ElemNodes, Tgn, X,
                             mesh->PointCoord, PointTypes, PointElementList, mesh->ElemProps);
  zerod2(M, ndof, ndof);
  // In the plane the shape functions' order; through the thickness N is linear.
  const int order = nn == 4 ? 1 : 2;
  // Polynomial degree of the shape matrix in each natural direction, from which the number of
  // integration points is derived; index 0 is unused. Four nodes give {1, 1, 1} and larger
  // elements {2, 2, 1}.
  const int degree[4] = {0, order, order, 1};
  int c[4];
  CalcElemMassIntegrationCounts(3, degree, propIndex, mesh->Integrations, mesh->ElemProps, c);
  ForEachRulePoint(ElementTensorRule(elem, p, 3, c), RuleOrder::kLastFastest, [&](const RulePoint& q) {
    CalcShapeFuncQuad(nn, N, q.s);
    CalcShapeFuncDerivQuad(nn, dNds, q.s);
    CalcMat_J_AhmadShell(3, nn, dNds, J, N, q.s, Tgn, X, t);
    const double f = q.weight * CalcInvJacobian(elem, kCtxMass, 3, J, Jinv);
    CalcMat_N_AhmadShell(elem, 3, ndof, 6, 3, nn, mesh->ElemNodes, Nm, N, q.s, Tgn, t, PointTypes);
    MatTMatMultSmall(NtN, Nm, Nm, 3, ndof);
    scaled2(NtN, ndof, ndof, f);
    addd2(M, NtN, ndof, ndof);
  });
  // The density is uniform over the element, so it is applied once after the integration.
  scaled2(M, ndof, ndof, rho);
  PrintElementMassMat(ndof, elem, _AHMAD_SHELL_QUAD, OutputControl[OC_PRINT_MAT_MG_AHMAD_SHELL_QUAD], M);

  freed1(N);
  freed1(t);
  freed3(Tgn);
  freed2(NtN);
  freed2(Nm);
  freed2(Jinv);
  freed2(J);
  freed2(dNds);
  freed2(X);
}

// ---- layered shell of a materially nonlinear analysis ------------------------------------

double CalcInplaneDet_AhmadShell(int elem, int nn, char printFlag, const double* s, const double* N, double** dNds,
                                 double** X, double*** Tgn, const double* t, double** theta, double** XlOut,
                                 double** JlOut) {
  // Callers that need the lamina-axes coordinates or Jacobian pass arrays for them; otherwise work
  // arrays are made here and released before returning. The axes theta are an output in either
  // case.
  double **Xl = XlOut, **Jl = JlOut, ***Tl;
  if (XlOut == nullptr) allocd2(&Xl, nn, 3);
  if (JlOut == nullptr) allocd2(&Jl, 3, 3);
  allocd3(&Tl, nn, 3, 3);
  CalcMat_T_ElemNormal(elem, _AHMAD_SHELL_QUAD, nn, printFlag, s, theta, X);
  // Coordinates and nodal axes are both rotated into the lamina axes, so the ordinary Jacobian
  // routine then returns dx'/ds without change.
  MatMatTMultSmall(3, nn, X, Xl, theta);
  for (int i = 1; i <= nn; i++) MatMatTMultSmall(3, 3, Tgn[i], Tl[i], theta);
  CalcMat_J_AhmadShell(3, nn, dNds, Jl, N, s, Tl, Xl, t);
  // Only the in-plane block enters: it is the ratio of area in the lamina plane to area in (s1,
  // s2). A flat 2 x 4 rectangle gives 1 x 2 = 2, and times the 4 of the natural square this is its
  // area of 8.
  const double d2 = Jl[1][1] * Jl[2][2] - Jl[1][2] * Jl[2][1];
  freed3(Tl);
  if (JlOut == nullptr) freed2(Jl);
  if (XlOut == nullptr) freed2(Xl);
  return d2;
}

void CalcNodeData_AhmadShellLayered(int elem, int nn, int pattern, int nL, const char* OutputControl,
                                    const int* ElemPropIndex, const char* PointTypes,
                                    const PointList* PointElementList, const MeshData* mesh, double** X,
                                    double*** Tgn, double* t) {
  // The layer sum below accumulates into t.
  zerod1(t, nn);
  CalcNodeElementThick_Layered(nL, pattern, nn, t, mesh->GeomPatterns, mesh->LamThicks, mesh->LayerPatterns,
                               mesh->LayerProps);
  CalcMat_ElemNodeCoord(elem, _AHMAD_SHELL_QUAD, nn, mesh->ElemNodes, X, mesh->PointCoord);
  CalcMat_Tgn_AhmadShellQuad(elem, 3, nn, OutputControl, ElemPropIndex, mesh->ElemNodeCount, mesh->ElemNodes, Tgn, X,
                             mesh->PointCoord, PointTypes, PointElementList, mesh->ElemProps);
}

namespace {

// Ends the run with an element message. The context must be a printf format that takes the element
// number as its one integer; stdout is flushed first so that earlier output is not left behind in
// its buffer.
[[noreturn]] void AhmadLayerFault(const char* context, int elem, const char* msg) {
  std::fflush(stdout);
  std::fprintf(stderr, "\n");
  std::fprintf(stderr, context, elem);
  errexit(msg, 0);
}

// Messages of the Jacobian checks: stiffness (both passes), forces membrane-bending pass,
// forces transverse-shear pass.
struct AhmadJacobianTexts {
  const char* null;
  const char* negative;
  const char* invert;
};
constexpr AhmadJacobianTexts kStiffTexts = {
    "Jacobian determinant is null:\n\t\t\telement geometry and/or mesh connectivity must be changed.",
    "Jacobian determinant is negative:\n\t\t\telement geometry and/or mesh connectivity must be changed.",
    "Unable to invert the Jacobian matrix:\n\t\t\telement geometry and/or mesh connectivity must be changed."};
// Indexed directly by the pass number 1 or 2, so entry 0 is a placeholder.
constexpr AhmadJacobianTexts kForceTexts[3] = {
    {nullptr, nullptr, nullptr},
    {"Inplane Jacobian determinant is null:\n\t\t\telement geometry and/or mesh connectivity must be changed.",
     "Inplane Jacobian determinant is negative:\n\t\t\telement geometry and/or mesh connectivity must be changed.",
     "Unable to invert the Jacobian matrix:\n\t\t\t\telement geometry and/or mesh connectivity must be changed."},
    {"Inplane Jacobian determinant is null:\n\t\t\t\telement geometry and/or mesh connectivity must be changed.",
     "Inplane Jacobian determinant is negative:\n\t\t\t\telement geometry and/or mesh connectivity must be "
     "changed.",
     "Unable to invert the Jacobian matrix:\n\t\t\t\telement geometry and/or mesh connectivity must be changed."}};

// One call of the layered Ahmad shell: the element, what is asked of it, its layer stack
// and its work arrays. X, Tgn, t the nodes, their directors and thicknesses; z, tL the
// layers' middle and thickness at the in-plane point; Bm the strain rows at a nonlinear
// layer's middle surface, B those at a point through a layer; Dt the layer's tangent of
// the pass; Xl, Jl, J2inv, dNdxl the lamina-axes geometry of the point for Oliver's band of
// the crack layers.
struct AhmadLayered {
  LayerStackCall call;
  // Displacement increment and total displacement of the element; both are null in a stiffness
  // call, whose path does not read them.
  const double *da, *a;
  double** K;
  double* F;
  int n3 = 0;
  // J, Jinv, G and theta are overwritten from one point to the next and pass results between the
  // helpers below, so the order of the calls matters. Jw is scratch for the inversion of the
  // in-plane block.
  double **X{}, **dNds{}, **J{}, **Jinv{}, **Jw{}, **G{}, **theta{}, **Bm{}, **B{}, **DB{}, **De{}, **Dse{}, **Dt{},
      **Xl{}, **Jl{}, **J2inv{}, **dNdxl{};
  double ***Tgn{}, *t{}, *N{}, *z{}, *tL{};
  // Crack-band data for Oliver options 4 and 5, stored at index option - 4.
  QuadCrackBand bands[2]{};
  LayeredRules rules{};
};

// A layer at an in-plane point: pass (1 membrane-bending, 2 transverse shear), its strain
// rows m, rule indices, the point's number in the record order, the layer; the natural
// coordinates of the in-plane point and of the layer's middle surface.
struct AhmadPoint {
  int pass, m, i1, i2, ip, L;
  double s2d[3], s[4];
};

// A layer's material at the point and, for the forces of a nonlinear layer, the strain and
// the stress of its middle surface (3 membrane or 2 transverse-shear components).
struct AhmadLayerState {
  bool linear;
  // Zero for a linear layer and for a stiffness call, which leave them unset.
  double eps[4], sig[4];
};

// Needs call.nL and n3 to be final, since they size z, tL and G.
void AllocAhmadLayered(AhmadLayered& el) {
  const LayerStackCall& c = el.call;
  const int nn = c.nNodes, ndof = c.ndof, nL = c.nL;
  allocd2(&el.X, nn, 3);
  allocd2(&el.dNds, nn, 2);
  allocd2(&el.J, 3, 3);
  allocd2(&el.Jinv, 3, 3);
  allocd2(&el.Jw, 3, 3);
  allocd2(&el.G, 3, el.n3);
  allocd2(&el.theta, 3, 3);
  allocd2(&el.Bm, 3, ndof);
  allocd2(&el.B, 3, ndof);
  allocd2(&el.DB, 3, ndof);
  allocd2(&el.De, 3, 3);
  allocd2(&el.Dse, 2, 2);
  allocd2(&el.Dt, 3, 3);
  allocd2(&el.Xl, nn, 3);
  allocd2(&el.Jl, 3, 3);
  allocd2(&el.J2inv, 2, 2);
  allocd2(&el.dNdxl, nn, 2);
  // The band is asked for only while stresses are updated, so a stiffness call starts both entries
  // with option 0 instead of 4 and 5.
  StartQuadCrackBand(c.stiffness ? 0 : 4, nn, &el.bands[0]);
  StartQuadCrackBand(c.stiffness ? 0 : 5, nn, &el.bands[1]);
  allocd3(&el.Tgn, nn, 3, 3);
  allocd1(&el.t, nn);
  allocd1(&el.N, nn);
  allocd1(&el.z, nL);
  allocd1(&el.tL, nL);
}

void FreeAhmadLayered(AhmadLayered& el) {
  for (double* v : {el.tL, el.z, el.N, el.t}) freed1(v);
  freed3(el.Tgn);
  FreeQuadCrackBand(&el.bands[1]);
  FreeQuadCrackBand(&el.bands[0]);
  for (double** A : {el.dNdxl, el.J2inv, el.Jl, el.Xl, el.Dt, el.Dse, el.De, el.DB, el.B, el.Bm, el.theta, el.G,
                     el.Jw, el.Jinv, el.J, el.dNds, el.X})
    freed2(A);
}

// The Jacobian at s (checked as the linear element's), the displacement derivatives G and
// the strain rows of the pass in the lamina axes theta of the point into B; det J.
double AhmadStrainRows(AhmadLayered& el, const double* s, int pass, double** B) {
  // Relies on N and dNds of the current in-plane point and on theta left by AhmadLayerMiddle. The
  // axes are thus those of the layer's middle surface even when s is a point above or below it,
  // which keeps the strains in the axes of De, Dse and Dt.
  const LayerStackCall& c = el.call;
  CalcMat_J_AhmadShell(3, c.nNodes, el.dNds, el.J, el.N, s, el.Tgn, el.X, el.t);
  const double d = CalcInvJacobian(c.elem, c.context, 3, el.J, el.Jinv);
  CalcMat_du_ds_AhmadShell(c.elem, el.n3, 3, c.ndof, 6, 3, c.nNodes, c.mesh->ElemNodes, el.dNds, el.G, el.N, s,
                           el.Tgn, el.t, c.PointTypes);
  CalcMat_B_AhmadShell(3, c.ndof, el.n3, 1, 6, 6, 3, c.nNodes, pass == 1 ? 3 : 2, pass == 1 ? 'M' : 'S', B, el.G,
                       el.theta, el.Jinv);
  return d;
}

// Oliver's band at the point, for a crack layer that measures it on the element: dN/dx'
// of the in-plane block of the lamina-axes Jacobian.
const CrackBandGeometry* AhmadLayerBand(AhmadLayered& el, const AhmadPoint& pt, int oliver, int code,
                                        const AhmadJacobianTexts& msg) {
  const LayerStackCall& c = el.call;
  // The inversion works on a copy of the in-plane block, so Jl itself is not handed to it.
  for (int i = 1; i <= 2; i++)
    for (int j = 1; j <= 2; j++) el.Jw[i][j] = el.Jl[i][j];
  if (!invertd2(el.J2inv, el.Jw, 2)) AhmadLayerFault(c.context, c.elem, msg.invert);
  CalcCartesianDeriv(c.nNodes, 2, el.dNds, el.J2inv, el.dNdxl);
  const double wp[3] = {0.0, CrackZoneWeight(2, c.nNodes, el.rules.c[1], el.rules.w1, pt.i1),
                        CrackZoneWeight(2, c.nNodes, el.rules.c[2], el.rules.w2, pt.i2)};
  // The option chooses the entry started for it in AllocAhmadLayered: 4 uses bands[0] and 5 uses
  // bands[1].
  const OliverPointContext at{c.comb, c.iter, c.elem, pt.ip, MaterialKindName(code)};
  return QuadCrackBandAt(&el.bands[oliver - 4], at, el.Xl, el.dNdxl, pt.s2d, wp);
}

// The layer at its middle surface: the lamina axes and the in-plane checks there, its
// elastic matrices in those axes and its tangent of the pass into Dt (the elastic matrix of
// a linear layer). For the forces of a nonlinear layer its record is advanced there first:
// in the plane by the strain increment, in transverse shear from the total strain.
AhmadLayerState AhmadLayerMiddle(AhmadLayered& el, const AhmadPoint& pt, const AhmadJacobianTexts& msg) {
  const LayerStackCall& c = el.call;
  // Has to come first: it fills theta, Xl and Jl, which the elastic matrices, the strain rows and
  // the crack band below all use.
  const double d2 = CalcInplaneDet_AhmadShell(c.elem, c.nNodes, c.oc[OC_PRINT_MAT_T_QUAD], pt.s, el.N, el.dNds, el.X,
                                              el.Tgn, el.t, el.theta, el.Xl, el.Jl);
  // The null test precedes the sign test so that a slightly negative, practically zero determinant
  // is reported as null.
  if (JacobianIsNull(d2, 2, 2, el.Jl)) AhmadLayerFault(c.context, c.elem, msg.null);
  if (d2 < 0.0) AhmadLayerFault(c.context, c.elem, msg.negative);
  const int q = c.mesh->LayerPatterns[c.pattern].Layer[pt.L];
  const int code = c.mesh->LayerProps[q].MaterialKind;
  const MaterialRecord& mat = MaterialOf(c.mesh, code, c.mesh->LayerProps[q].MaterialNumber);
  CalcMat_D_MindlinShell_NL(c.elem, q, code, 3, 2, 3, 2, el.De, el.Dse, el.theta, c.mesh);
  AhmadLayerState ls{};
  ls.linear = LinearElasticity(code) != kElasticNone;
  // A linear layer has no history to look up, so it returns before a point record is sought.
  if (ls.linear) {
    copyd2(el.Dt, pt.pass == 1 ? el.De : el.Dse, pt.m, pt.m);
    return ls;
  }
  // The in-plane point is numbered alike in both passes, so a layer's membrane-bending and shear
  // calls address the same record.
  const int r = LayerPointRecord(c.indexHD, c.elemToHD, c.elem, pt.ip, pt.L);
  const PointContext at{pt.ip, c.comb, c.elem, c.iter, pt.L};
  // The stress update runs before the tangent below is taken, so in a force call Dt belongs to the
  // state just reached. A stiffness call skips the update and uses the records as it finds them.
  if (!c.stiffness) {
    AhmadStrainRows(el, pt.s, pt.pass, el.Bm);
    multd2d1(ls.eps, el.Bm, el.a, pt.m, c.ndof);
    if (pt.pass == 1) {
      // The band is attached to a copy of the context, so only the stress update receives it; the
      // tangent call below gets the plain one.
      PointContext pc = at;
      const int oliver = LayerOliverOption(code, mat);
      if (oliver != 0) pc.band = AhmadLayerBand(el, pt, oliver, code, msg);
      double de[4];
      multd2d1(de, el.Bm, el.da, 3, c.ndof);
      ShellLayerStress(code, pc, mat, c.hd, r, el.De, de, ls.sig);
    } else {
      ShellLayerShearStress(code, at, mat, c.hd, r, el.Dse, ls.eps, ls.sig);
    }
  }
  if (pt.pass == 1)
    ShellLayerTangent(code, at, mat, c.hd, r, el.De, el.Dt);
  else
    ShellLayerShearTangent(code, at, mat, c.hd, r, el.Dse, el.Dt);
  return ls;
}

// Layer L at the in-plane point of the pass, integrated through its thickness by two Gauss
// points. A linear layer's stress there is the elastic one of the total strain; a
// nonlinear layer's is the stress of its middle surface carried across the layer by its
// tangent, sigma_m + Dt (eps - eps_m), so that the layer bends with the stiffness of its
// state; its tangent is Dt at both points.
void AhmadLayerPoint(AhmadLayered& el, AhmadPoint& pt, double T, const AhmadJacobianTexts& msg) {
  const LayerStackCall& c = el.call;
  const int L = pt.L, m = pt.m;
  // Written as a negated comparison so that a NaN thickness is caught as well as a zero one. It
  // must precede the divisions by T here and in the thickness rule.
  if (!(std::fabs(T) >= kSmall)) LayerThicknessFault(c.context, c.elem, pt.ip, L);
  pt.s[0] = 0.0;
  pt.s[1] = pt.s2d[1];
  pt.s[2] = pt.s2d[2];
  // Natural coordinate of the layer's middle: height z over the half thickness T/2. For z = 0.05
  // and T = 0.4 this is 0.25.
  pt.s[3] = 2.0 * el.z[L] / T;
  const AhmadLayerState ls = AhmadLayerMiddle(el, pt, msg);
  double s3[3], h;
  CalcLayerThicknessPoints_Ahmad(T, el.z[L], el.tL[L], s3, &h);
  for (int j = 1; j <= 2; j++) {
    const double s[4] = {0.0, pt.s2d[1], pt.s2d[2], s3[j]};
    // Volume weight of the point: the two in-plane weights, the layer's half width h in s3, and
    // the 3 x 3 determinant returned with the strain rows.
    const double w = el.rules.w1[pt.i1] * el.rules.w2[pt.i2] * h * AhmadStrainRows(el, s, pt.pass, el.B);
    if (c.stiffness) {
      AddScaledBtDB(m, c.ndof, w, el.B, el.Dt, el.DB, el.K);
      continue;
    }
    double e[4], sig[4];
    multd2d1(e, el.B, el.a, m, c.ndof);
    // For a nonlinear layer e becomes the deviation from the middle surface. With eps_m = 0.001,
    // point strains 0.0008 and 0.0012 and a tangent of 100, the stresses are sigma_m - 0.02 and
    // sigma_m + 0.02: under equal weights the layer force stays that of sigma_m while the
    // difference carries the layer's bending.
    if (!ls.linear)
      for (int i = 1; i <= m; i++) e[i] -= ls.eps[i];
    multd2d1(sig, el.Dt, e, m, m);
    if (!ls.linear)
      for (int i = 1; i <= m; i++) sig[i] += ls.sig[i];
    // Adds w B^T sigma, the point's contribution to the internal forces.
    for (int k = 1; k <= c.ndof; k++) {
      double f = 0.0;
      for (int i = 1; i <= m; i++) f += el.B[i][k] * sig[i];
      el.F[k] += w * f;
    }
  }
}

// One pass over the in-plane points in record order (s1 fastest) and their layers.
void AhmadLayeredPass(AhmadLayered& el, int pass) {
  const LayerStackCall& c = el.call;
  const AhmadJacobianTexts& msg = c.stiffness ? kStiffTexts : kForceTexts[pass];
  zerod2(el.B, 3, c.ndof);
  zerod2(el.Bm, 3, c.ndof);
  // Restarted in each pass, and both passes run over the same rule. With two points per direction,
  // i1 = 1 and i2 = 2 is point 3.
  int ip = 0;
  for (int i2 = 1; i2 <= el.rules.c[2]; i2++)
    for (int i1 = 1; i1 <= el.rules.c[1]; i1++) {
      AhmadPoint pt{pass, pass == 1 ? 3 : 2, i1, i2, ++ip, 0, {0.0, el.rules.a1[i1], el.rules.a2[i2]}, {}};
      // The shape functions depend on s1 and s2 only, so one evaluation serves all layers and
      // thickness points below.
      CalcShapeFuncQuad(c.nNodes, el.N, pt.s2d);
      CalcShapeFuncDerivQuad(c.nNodes, el.dNds, pt.s2d);
      double T;
      // Repeated at each in-plane point because layer thicknesses may vary between the nodes,
      // which moves the layers' middles too.
      CalcLayerGeomProp_Ahmad(c.nL, c.pattern, c.nNodes, &T, el.N, el.z, el.tL, c.mesh->GeomPatterns,
                              c.mesh->LamThicks, c.mesh->LayerPatterns, c.mesh->LayerProps);
      for (pt.L = 1; pt.L <= c.nL; pt.L++) AhmadLayerPoint(el, pt, T, msg);
    }
}

// Tangent stiffness (K != null) or internal forces (F != null, of the increment da and the
// total displacement a) of a layered Ahmad shell: a membrane-bending pass, then a
// transverse-shear pass over the same sampling points (in-plane point p, layer L).
void AhmadShellLayered(int comb, int ndof, int elem, int iter, int nn, int prop, const char* oc,
                       const Index_HD* indexHD, const MeshData* mesh, NLMM_HD* hd, const int* elemToHD,
                       const int* ElemPropIndex, const char* PointTypes, const PointList* PointElementList,
                       const double* da, const double* a, double** K, double* F) {
  if (ndof != 6 * nn) InternalError(__FILE__, __LINE__);
  // A non-null K selects the stiffness branch throughout; F is then not touched.
  const bool stiffness = K != nullptr;
  AhmadLayered el{{comb, ndof, elem, iter, nn, prop, oc, indexHD, mesh, hd, elemToHD, PointTypes, stiffness, false,
                   stiffness ? kCtxStiffness : kCtxIntForces},
                  da, a, K, F};
  // The layer pattern and layer count are not among the values given above, and the allocation and
  // node data below read them, so the stack is looked up first.
  FindLayerStack(&el.call, _AHMAD_SHELL_QUAD);
  el.n3 = 3 * ndof;
  AllocAhmadLayered(el);
  CalcNodeData_AhmadShellLayered(elem, nn, el.call.pattern, el.call.nL, oc, ElemPropIndex, PointTypes,
                                 PointElementList, mesh, el.X, el.Tgn, el.t);
  // The passes only accumulate, so the result array is cleared here and its previous content is
  // lost.
  if (stiffness)
    zerod2(K, ndof, ndof);
  else
    zerod1(F, ndof);
  FetchLayeredRules(el.call, &el.rules);
  // The membrane-bending pass finishes all points and layers before the shear pass begins, so in a
  // force call the shear updates meet records whose in-plane update is already done.
  for (int pass = 1; pass <= 2; pass++) AhmadLayeredPass(el, pass);
  if (stiffness) PrintElementStiffMat(ndof, elem, _AHMAD_SHELL_QUAD, oc[OC_PRINT_MAT_KG_AHMAD_SHELL_QUAD], K);
  FreeAhmadLayered(el);
}

}  // namespace

// Tangent stiffness from the state held in the point records; no displacements are passed because
// the tangent path does not need them.
void CalcStiffAhmadShellQuad_NL(int comb, int ndof, int elem, int iter, int nn, int prop, const char* oc,
                                const Index_HD* indexHD, const MeshData* mesh, NLMM_HD* hd, const int* elemToHD,
                                const int* ElemPropIndex, double** K, const char* PointTypes,
                                const PointList* PointElementList) {
  AhmadShellLayered(comb, ndof, elem, iter, nn, prop, oc, indexHD, mesh, hd, elemToHD, ElemPropIndex, PointTypes,
                    PointElementList, nullptr, nullptr, K, nullptr);
}

// Internal forces for the total displacements a. The increment da drives the in-plane stress
// update of nonlinear layers, while linear layers and transverse shear work from a.
void CalcInt_Fg_AhmadShellQuad_NL(int comb, int ndof, int elem, int iter, int nn, int prop, const char* oc,
                                  const Index_HD* indexHD, const MeshData* mesh, NLMM_HD* hd, const int* elemToHD,
                                  const int* ElemPropIndex, const double* da, const double* a, double* F,
                                  const char* PointTypes, const PointList* PointElementList) {
  AhmadShellLayered(comb, ndof, elem, iter, nn, prop, oc, indexHD, mesh, hd, elemToHD, ElemPropIndex, PointTypes,
                    PointElementList, da, a, nullptr, F);
}

// ---- behaviour-row adapters ----
void AhmadShellQuadStiffness(const ElementCall& c, double** K) {
  // Here c.n is the number of element dofs; the routine stops with an internal error unless it is
  // six per node.
  CalcStiffAhmadShellQuad(c.n, c.element, c.nNodes, c.property, c.OutputControl, c.mesh, c.ElemPropIndex, K,
                          c.PointTypes, c.PointElemAdjacency);
}
// The matrix argument receives the mass, although it is named K to match the other matrix
// adapters.
void AhmadShellQuadMass(const ElementCall& c, double** K) {
  CalcMassMatAhmadShellQuad(c.n, c.element, c.nNodes, c.property, c.OutputControl, c.mesh, c.ElemPropIndex, K,
                            c.PointTypes, c.PointElemAdjacency);
}
void AhmadShellQuadTangent(const ElementCall& c, double** K) {
  CalcStiffAhmadShellQuad_NL(c.combination, c.n, c.element, c.iteration, c.nNodes, c.property, c.OutputControl, c.index,
                             c.mesh, c.table, c.elemToHD, c.ElemPropIndex, K, c.PointTypes, c.PointElemAdjacency);
}
void AhmadShellQuadForces(const ElementCall& c, double* F) {
  CalcInt_Fg_AhmadShellQuad_NL(c.combination, c.n, c.element, c.iteration, c.nNodes, c.property, c.OutputControl,
                               c.index, c.mesh, c.table, c.elemToHD, c.ElemPropIndex, c.da, c.a, F, c.PointTypes,
                               c.PointElemAdjacency);
}
