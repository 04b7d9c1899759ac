// Gravity loads of the Mindlin slab, the Mindlin shell and the Ahmad shell, and of the
// layered shells of nonlinear analyses: equivalent nodal forces by integration with the
// load case's rule.
#include <cmath>
#include <cstdio>

#include "elements/kernel.h"
#include "elements/shell_solid.h"
#include "loads/load_kernel.h"
#include "materials/material_table.h"
#include "model/outputcontrol.h"
#include "numcore/numcore.h"

namespace {

// Mindlin shell: GravityPlate over the mid-surface, the load per unit of the nodal values t
// given in global axes.
void GravityMindlinShell(const LoadReportContext& ctx, int Size, int Element, int nNodes,
                         const LoadCaseParameters* Params, const MeshData* Mesh, const double* t, const double* load,
                         double* Fe) {
  double** X;
  allocd2(&X, nNodes, 3);
  CalcMat_ElemNodeCoordXYZ(Element, nNodes, Mesh->ElemNodes, X, Mesh->PointCoord);
  // The trailing 3 matches the three columns of X. The slab routine, whose X has two columns,
  // leaves that argument out.
  GravityPlate(ctx, Size, nNodes, t, Params, Mesh, X, load, Fe, 3);
  freed2(X);
}

}  // namespace

// Weighs the slab by handing GravityPlate the nodal thicknesses t and the weight per unit volume
// f. Their product is a load per unit area, so the integration runs over the mid-surface only.
void Calc_Fg_GravityLoadMindlinSlabQuad(int Size, int Element, int LoadCaseNumber, int nNodes, int PropIndex,
                                        double Density, const LoadCaseParameters* Params, const MeshData* Mesh,
                                        double* Fe, const double* GravityVector) {
  // Every node has six slots in Fe, also where an element type does not use them all.
  if (Size != 6 * nNodes) InternalError(__FILE__, __LINE__);
  double** X;
  double* t;
  allocd2(&X, nNodes, 2);
  allocd1(&t, nNodes);
  CalcMat_ElemNodeCoord(Element, _MINDLIN_SLAB_QUAD, nNodes, Mesh->ElemNodes, X, Mesh->PointCoord);
  CalcShellNodeThickness(nNodes, PropIndex, t, Mesh->GeomPatterns, Mesh->LamThicks, Mesh->ElemProps);
  double f[4];
  for (int c = 1; c <= 3; c++) f[c] = Density * GravityVector[c];
  GravityPlate(GravityReportContext(LoadCaseNumber, Element, _MINDLIN_SLAB_QUAD), Size, nNodes, t, Params, Mesh, X, f,
               Fe);
  freed1(t);
  freed2(X);
}

// Same split as the slab: density goes into the load vector g and thickness into the nodal values
// t. Density must enter through just one of the two; the layered variant puts it into the nodal
// values instead.
void Calc_Fg_GravityLoadMindlinShellQuad(int Size, int Element, int LoadCaseNumber, int nNodes, int PropIndex,
                                         double Density, const char* OutputControl, const LoadCaseParameters* Params,
                                         const MeshData* Mesh, double* Fe, const double* GravityVector) {
  if (Size != 6 * nNodes) InternalError(__FILE__, __LINE__);
  double* t;
  allocd1(&t, nNodes);
  CalcShellNodeThickness(nNodes, PropIndex, t, Mesh->GeomPatterns, Mesh->LamThicks, Mesh->ElemProps);
  double g[4];
  for (int c = 1; c <= 3; c++) g[c] = Density * GravityVector[c];
  (void)OutputControl;
  GravityMindlinShell(GravityReportContext(LoadCaseNumber, Element, _MINDLIN_SHELL_QUAD), Size, Element, nNodes,
                      Params, Mesh, t, g, Fe);
  freed1(t);
}

// Integrates the weight over the shell's volume rather than its mid-surface. The thickness
// therefore enters through the Jacobian, built from t and the nodal axes V, and not as a factor of
// the load.
void Calc_Fg_GravityLoadAhmadShellQuad(int Size, int Element, int LoadCaseNumber, int nNodes, int PropIndex,
                                       double Density, const char* OutputControl, const LoadCaseParameters* Params,
                                       const MeshData* Mesh, const int* ElemPropIndex, double* Fe,
                                       const double* GravityVector, const char* PointTypes,
                                       const PointList* PointElemAdjacency) {
  if (Size != 6 * nNodes) InternalError(__FILE__, __LINE__);
  const LoadReportContext ctx = GravityReportContext(LoadCaseNumber, Element, _AHMAD_SHELL_QUAD);
  int** ElemNodes = Mesh->ElemNodes;
  double** PointCoord = Mesh->PointCoord;
  const ElementProperty* ElemProps = Mesh->ElemProps;
  double **X, **dN, **J, ***V, *t, *N;
  allocd2(&X, nNodes, 3);
  allocd2(&dN, nNodes, 2);
  allocd2(&J, 3, 3);
  allocd3(&V, nNodes, 3, 3);
  allocd1(&t, nNodes);
  allocd1(&N, nNodes);
  // X, t and V must all be filled before the loop, since the Jacobian at each point is formed from
  // the three together. X is also an input to the computation of V.
  CalcMat_ElemNodeCoord(Element, _AHMAD_SHELL_QUAD, nNodes, ElemNodes, X, PointCoord);
  CalcShellNodeThickness(nNodes, PropIndex, t, Mesh->GeomPatterns, Mesh->LamThicks, ElemProps);
  CalcMat_Tgn_AhmadShellQuad(Element, 3, nNodes, OutputControl, ElemPropIndex, Mesh->ElemNodeCount, ElemNodes, V, X,
                             PointCoord, PointTypes, PointElemAdjacency, ElemProps);
  // Three directions, because the rule also runs through the thickness.
  const TensorRule rule = GetLoadTensorRule(ctx, Params, Mesh, 3);
  double f[4];
  for (int c = 1; c <= 3; c++) f[c] = Density * GravityVector[c];
  // Fe is cleared here because the loop only adds to it.
  zerod1(Fe, Size);
  ForEachRulePoint(rule, RuleOrder::kLastFastest, [&](const RulePoint& p) {
    CalcShapeFuncQuad(nNodes, N, p.s);
    CalcShapeFuncDerivQuad(nNodes, dN, p.s);
    CalcMat_J_AhmadShell(3, nNodes, dN, J, N, p.s, V, X, t);
    const double d = detd2(J, 3);
    // Tested before d scales anything, so a degenerate element is caught before it adds to Fe.
    CheckLoadDeterminant(ctx, d, 3, J);
    const double scale = p.weight * d;
    // Only slots 1 to 3 of each node receive weight; slots 4 to 6 keep the zeros set above. For
    // example, node 3 in direction 2 is entry 6 * 2 + 2 = 14.
    for (int n = 1; n <= nNodes; n++)
      for (int c = 1; c <= 3; c++) Fe[6 * (n - 1) + c] += N[n] * f[c] * scale;
  });
  freed1(N);
  freed1(t);
  freed3(V);
  freed2(J);
  freed2(dN);
  freed2(X);
}

// ---- layered shells --------------------------------------------------------------------------

namespace {

// Used as a printf format with the element number as its single argument, so it must keep exactly
// one %d.
constexpr const char* kCtxLayerGravity = "Calculating the gravity load of element n. %d\n";

// Densities rho[1..L] of the layers of the element's layer pattern, after the material
// kind check.
int LayeredGravitySetup(int Element, int ElementType, int PropIndex, const MeshData* Mesh, double** rho) {
  const ElementProperty& p = Mesh->ElemProps[PropIndex];
  // This check has to come before the next line: MaterialNumber is an index into LayerPatterns
  // only when the material kind is MAT_LAY_PATT.
  CheckElemMaterialKind(ElemFaultContext{kCtxLayerGravity, Element, 0, 0}, ElementType, p.MaterialKind, MAT_LAY_PATT);
  const int L = Mesh->LayerPatterns[p.MaterialNumber].nLayers;
  // The array is handed to the caller, who releases it with freed1.
  allocd1(rho, L);
  CalcLayerDensity(L, p.MaterialNumber, *rho, Mesh);
  return L;
}

}  // namespace

// Reduces the layered shell to the single-layer computation: the nodal values passed on are masses
// per unit area instead of thicknesses, so GravityMindlinShell needs no knowledge of layers.
void Calc_Fg_GravityLoadMindlinShellQuad_NL(int Size, int Element, int LoadCaseNumber, int nNodes, int PropIndex,
                                            const char* OutputControl, const LoadCaseParameters* Params,
                                            const MeshData* Mesh, double* Fe, const double* GravityVector) {
  if (Size != 6 * nNodes) InternalError(__FILE__, __LINE__);
  double* rho;
  const int L = LayeredGravitySetup(Element, _MINDLIN_SHELL_QUAD, PropIndex, Mesh, &rho);
  const int P = Mesh->ElemProps[PropIndex].MaterialNumber;
  // The stack is one mass per unit area mu = sum rho_k h_k, linear in the layer
  // thicknesses: its nodal values interpolate it exactly.
  double *mu, *N, *zb, *zm, *zt, *h;
  allocd1(&mu, nNodes);
  allocd1(&N, nNodes);
  allocd1(&zb, L);
  allocd1(&zm, L);
  allocd1(&zt, L);
  allocd1(&h, L);
  for (int a = 1; a <= nNodes; a++) {
    mu[a] = 0.0;
    // Without layers the node has no mass, and the layer geometry is not asked for.
    if (L == 0) continue;
    // Shape functions that are 1 at node a and 0 at the others make CalcLayerGeomProp return the
    // layer thicknesses at that node itself.
    for (int b = 1; b <= nNodes; b++) N[b] = b == a ? 1.0 : 0.0;
    double total;
    CalcLayerGeomProp(L, P, nNodes, &total, N, zb, zm, zt, h, Mesh->GeomPatterns, Mesh->LamThicks,
                      Mesh->LayerPatterns, Mesh->LayerProps);
    // Two layers with densities 2000 and 1000 and thicknesses 0.1 and 0.2 give mu = 200 + 200 =
    // 400.
    for (int k = 1; k <= L; k++) mu[a] += rho[k] * h[k];
  }
  (void)OutputControl;
  // GravityVector goes in unscaled, because the densities are already contained in mu. Multiplying
  // by a density here as well would count it twice.
  GravityMindlinShell(GravityReportContext(LoadCaseNumber, Element, _MINDLIN_SHELL_QUAD), Size, Element, nNodes,
                      Params, Mesh, mu, GravityVector, Fe);
  freed1(h);
  freed1(zt);
  freed1(zm);
  freed1(zb);
  freed1(N);
  freed1(mu);
  freed1(rho);
}

// Integrates layer by layer, since the density changes through the thickness. The load case's rule
// covers the two in-plane directions, and each layer adds two points of its own across its
// thickness.
void Calc_Fg_GravityLoadAhmadShellQuad_NL(int Size, int Element, int LoadCaseNumber, int nNodes, int PropIndex,
                                          const char* OutputControl, const LoadCaseParameters* Params,
                                          const MeshData* Mesh, const int* ElemPropIndex, double* Fe,
                                          const double* GravityVector, const char* PointTypes,
                                          const PointList* PointElemAdjacency) {
  if (Size != 6 * nNodes) InternalError(__FILE__, __LINE__);
  const LoadReportContext ctx = GravityReportContext(LoadCaseNumber, Element, _AHMAD_SHELL_QUAD);
  double* rho;
  const int L = LayeredGravitySetup(Element, _AHMAD_SHELL_QUAD, PropIndex, Mesh, &rho);
  const int P = Mesh->ElemProps[PropIndex].MaterialNumber;
  double **X, **dN, **J, ***V, *t, *N, *z, *tL;
  allocd2(&X, nNodes, 3);
  allocd2(&dN, nNodes, 2);
  allocd2(&J, 3, 3);
  allocd3(&V, nNodes, 3, 3);
  allocd1(&t, nNodes);
  allocd1(&N, nNodes);
  allocd1(&z, L);
  allocd1(&tL, L);
  CalcNodeData_AhmadShellLayered(Element, nNodes, P, L, OutputControl, ElemPropIndex, PointTypes, PointElemAdjacency,
                                 Mesh, X, V, t);
  int p[3];
  const double *a[3], *w[3];
  GetLoadRulePointCounts(ctx, Params, Mesh, 2, p,
                         "Integration pattern is incomplete.\nThe parameters _G_S1_k, _G_S2_k and/or _G_S2_k are "
                         "missing.");
  // Each in-plane direction has its own point count but shares the integration type, so a and w
  // are looked up per direction.
  for (int d = 1; d <= 2; d++) GetLoadLineRule(ctx, Params->IntegrationType, p[d], &a[d], &w[d]);
  zerod1(Fe, Size);
  // Each layer weighs through its thickness at the element's two points in it, with the
  // volume Jacobian of the shell: one layer weighs as the linear element.
  int q = 0;
  for (int i = 1; i <= p[1]; i++)
    for (int j = 1; j <= p[2]; j++) {
      // Running number of the in-plane point, counted from 1 for the thickness fault message. With
      // p[2] = 2, the point i = 2, j = 1 is number 3.
      q++;
      const double s2[3] = {0.0, a[1][i], a[2][j]};
      // N and dN depend on the in-plane position only, so they are computed once here and reused
      // for all layers and thickness points below. N is also needed by the layer geometry call.
      CalcShapeFuncQuad(nNodes, N, s2);
      CalcShapeFuncDerivQuad(nNodes, dN, s2);
      double h = 0.0;
      if (L > 0)
        CalcLayerGeomProp_Ahmad(L, P, nNodes, &h, N, z, tL, Mesh->GeomPatterns, Mesh->LamThicks, Mesh->LayerPatterns,
                                Mesh->LayerProps);
      for (int k = 1; k <= L; k++) {
        // Written as a negated comparison so that a NaN thickness is caught along with one that is
        // too small. With no layers the loop body is not entered, and h = 0 raises no fault.
        if (!(std::fabs(h) >= kSmall)) LayerThicknessFault(kCtxLayerGravity, Element, q, k);
        double s3[3], half;
        CalcLayerThicknessPoints_Ahmad(h, z[k], tL[k], s3, &half);
        for (int m = 1; m <= 2; m++) {
          const double s[4] = {0.0, a[1][i], a[2][j], s3[m]};
          // The Jacobian varies through the thickness, so it is formed anew at each of the layer's
          // two points.
          CalcMat_J_AhmadShell(3, nNodes, dN, J, N, s, V, X, t);
          const double d = detd2(J, 3);
          const char* fault = nullptr;
          // The null test comes before the sign test, so a tiny negative determinant is reported
          // as null, not as negative.
          if (JacobianIsNull(d, 3, 3, J))
            fault = "Jacobian determinant is null:\n element geometry and/or mesh connectivity must be changed.";
          else if (d < 0.0)
            fault = "Jacobian determinant is negative:\n element geometry and/or mesh connectivity must be changed.";
          if (fault != nullptr) {
            // Flushing stdout first keeps the normal output ahead of the error text when both go
            // to the same place.
            std::fflush(stdout);
            std::fprintf(stderr, "\n");
            std::fprintf(stderr, kCtxLayerGravity, Element);
            errexit(fault, 0);
          }
          // half stands where a third rule weight would, the same for both points of the layer.
          // The layer's own density enters here, which is why GravityVector is used unscaled
          // below.
          const double scale = w[1][i] * w[2][j] * half * d * rho[k];
          for (int n = 1; n <= nNodes; n++)
            for (int c = 1; c <= 3; c++) Fe[6 * (n - 1) + c] += N[n] * GravityVector[c] * scale;
        }
      }
    }
  freed1(tL);
  freed1(z);
  freed1(N);
  freed1(t);
  freed3(V);
  freed2(J);
  freed2(dN);
  freed2(X);
  freed1(rho);
}
