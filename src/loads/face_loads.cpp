// Face loads: a force (or, on slabs and shells, a moment) per unit area over a plane,
// slab or shell element or over one face of a solid hexahedron, integrated with the load
// case's rule; the dispatcher by element type.
#include <cmath>
#include <cstdio>

#include "elements/kernel.h"
#include "loads/load_kernel.h"
#include "model/outputcontrol.h"

namespace {

// The loaded surface of one record: its nodes (element-local numbers), their coordinates
// for the area factor (m x 2 in the element's plane, or m x 3 in space) and in space.
struct LoadedSurface {
  int type;      // element type code
  int m;         // surface nodes
  int nodes[10];  // [1..m], m <= 9
  // Chooses how IntegrateFace measures area, and is also the number of columns of X.
  int dim;       // 2: signed det J of the plane; 3: |g1 x g2|
  // May be the same array as X3 (shells and solids), and must then be freed once only.
  double** X;    // m x dim
  // Always needed, even with a plane X, because the load direction is worked out from coordinates
  // in space.
  double** X3;   // m x 3
  int typeForT;  // type code named in the print of the local axes
};

void CheckFaceDirection(const LoadReportContext& c, const FaceLoad& rec, const MeshData* mesh) {
  double g[4];
  if (rec.DirKind == 'E') {
    // The element axes are numbered 1 to 3; their directions depend on the point and are left to
    // the integration.
    if (rec.DirCode < 1 || rec.DirCode > 3) RefuseLoadDirection(c, rec.DirKind, rec.DirCode);
    return;
  }
  // Called for its refusals alone; the vector g is dropped, and IntegrateFace finds the direction
  // itself.
  LoadGlobalDirection(c, rec.DirKind, rec.DirCode, mesh, g);
}

// Fe += the integral over the surface of q N_k d (entries offset + 1..3 of each surface
// node), d the record's direction.
void IntegrateFace(const LoadReportContext& c, const FaceLoad& rec, const LoadedSurface& sf, const double* q,
                   int offset, int Element, const char* OutputControl, const LoadCaseParameters* params,
                   const MeshData* mesh, double* Fe) {
  // Two parametric directions, as the domain is a surface even on a solid element.
  const TensorRule rule = GetLoadTensorRule(c, params, mesh, 2);
  double *N, **dN, **J, **T;
  allocd1(&N, sf.m);
  allocd2(&dN, sf.m, 2);
  // J has one row per coordinate and one column per surface direction: 2 x 2 in the plane, 3 x 2
  // in space.
  allocd2(&J, sf.dim, 2);
  allocd2(&T, 3, 3);
  double d[4];
  // The null-area refusal of shells and solids names the face, not the element type.
  char faceLine[64];
  std::snprintf(faceLine, sizeof faceLine, "   -> Face: %d\n", rec.Face);
  // A copy, so that the context c keeps the element type for the other refusals.
  LoadReportContext cFace = c;
  cFace.typeKeyword = nullptr;
  cFace.afterElement = faceLine;
  ForEachRulePoint(rule, RuleOrder::kLastFastest, [&](const RulePoint& pt) {
    CalcShapeFuncQuad(sf.m, N, pt.s);
    // Intensity at the point, interpolated from the nodes: at the centre of a 4-node surface the
    // values 1, 1, 3, 3 give 2.
    const double qs = dotd1(N, q, sf.m);
    CalcShapeFuncDerivQuad(sf.m, dN, pt.s);
    CalcMat_Jacobian(sf.m, sf.dim, 2, sf.X, dN, J);
    double dA;
    if (sf.dim == 2) {
      // The null argument says that no inverse is wanted; only the determinant is used, as the
      // area factor.
      dA = LoadJacobianInverse(c, 2, J, nullptr);
    } else {
      // Length of g1 x g2, the two columns of J: the area in space per unit of parametric area. It
      // is positive whatever the node order.
      dA = SurfaceAreaFactor(J);
      if (JacobianIsNull(dA, 3, 2, J))
        RefuseLoad(cFace, nullptr,
                   "Jacobian determinant is null:\nelement face geometry and/or mesh connectivity must be changed.");
    }
    // Found again at each point because an element axis, such as the normal, turns along a curved
    // surface.
    SurfaceLoadDirection(c, rec.DirKind, rec.DirCode, Element, sf.typeForT, sf.m, OutputControl[OC_PRINT_MAT_T_QUAD],
                         pt.s, sf.X3, mesh, T, d);
    // Weight, intensity and area factor are common to all nodes; only N[k] differs between them.
    const double fac = pt.weight * qs * dA;
    for (int k = 1; k <= sf.m; k++) {
      // sf.nodes leads from the surface node to the element node. Element node 3 with offset 3 has
      // base 15, so entries 16 to 18 receive the moment.
      const int base = 6 * (sf.nodes[k] - 1) + offset;
      for (int l = 1; l <= 3; l++) Fe[base + l] += N[k] * d[l] * fac;
    }
  });
  freed2(T);
  freed2(J);
  freed2(dN);
  freed1(N);
}

// Moments at coplanar shell points go to the point's coplanar axes; a drill moment there
// is refused.
void FaceCoplanarMoments(const FaceLoad& rec, int type, int Element, int n, int lc, const char* OutputControl,
                         const MeshData* mesh, const int* ElemPropIndex, const char* PointTypes, const PointList* adj,
                         double* Fe) {
  double** T;
  allocd2(&T, 3, 3);
  double m[4], mp[4];
  // Goes through all nodes of the element, since on a shell the whole element is the loaded
  // surface.
  for (int a = 1; a <= n; a++) {
    const int p = mesh->ElemNodes[Element][a];
    // Points marked 'G' keep their moments in global axes.
    if (PointTypes[p] == 'G') continue;
    // Takes the local node number a, not the point number p. T is filled again for each coplanar
    // point.
    ShellCoplanarRotation(Element, type, a, OutputControl, mesh, ElemPropIndex, adj, T);
    double* node = Fe + 6 * (a - 1) + 3;  // node[1..3]: the moments
    copyd1(m, node, 3);
    multd2d1(mp, T, m, 3, 3);
    // The third component is the moment about the point's normal, for which the coplanar axes have
    // no dof.
    if (std::fabs(mp[3]) > kSmall) {
      LoadReportContext c = FaceLoadReportContext(lc, 0, Element, type);
      c.counterFormat = nullptr;
      char line[192];
      std::snprintf(line, sizeof line,
                    "   -> Loaded face: %d\n   -> Type of generalized force: _MOM (Moment)\n"
                    "   -> Loaded face point: %d",
                    rec.Face, p);
      RefuseLoad(c, line, kDrillMomentMessage);
    }
    // Overwrites the global moments, so running this twice on the same Fe would turn them twice.
    copyd1(node, mp, 3);
  }
  freed2(T);
}

// Plane (10, 13), slab (18) and shell (20, 22) members: the whole element is the surface.
void FaceLoadQuad(int type, int Size, int Element, int r, int lc, int n, const char* OutputControl,
                  const LoadCaseParameters* params, const MeshData* mesh, double* Fe, const FaceLoad* loads,
                  const int* ElemPropIndex, const char* PointTypes, const PointList* adj) {
  // Checks the record, sets up the surface from the element's nodes, integrates, and for shell
  // moments ends with the turn to coplanar axes. The last three pointers are used only in that
  // final step and may be null for the other types.
  const LoadReportContext c = FaceLoadReportContext(lc, r, Element, type);
  const FaceLoad& rec = loads[r];
  if (n != 4 && n != 8 && n != 9) InternalError(__FILE__, __LINE__);
  // Six entries per node for all types, whichever dofs the element really has.
  if (Size != 6 * n) InternalError(__FILE__, __LINE__);
  const bool shell = type == _MINDLIN_SHELL_QUAD || type == _AHMAD_SHELL_QUAD;
  // The flag is true for the plane types, whose load is a force only. The result is 0 for forces
  // and 3 for moments.
  const int offset = LoadForceOffset(c, rec.ForceKind, type == _PLANE_STRESS_QUAD || type == _PLANE_STRAIN_QUAD);
  double q[10];
  // q is indexed from 1, hence room for 10 with at most 9 nodes.
  LoadNodalValues(c, rec.ValueCount, rec.Values, n, "surface", q);
  CheckFaceDirection(c, rec, mesh);
  LoadedSurface sf;
  sf.type = type;
  sf.m = n;
  // The surface is the element itself, so surface and element numbering agree.
  for (int k = 1; k <= n; k++) sf.nodes[k] = k;
  // A shell may be curved or inclined in space, so its area needs three coordinates; plane and
  // slab elements use two.
  sf.dim = shell ? 3 : 2;
  sf.typeForT = type;
  allocd2(&sf.X3, n, 3);
  CalcMat_ElemNodeCoordXYZ(Element, n, mesh->ElemNodes, sf.X3, mesh->PointCoord);
  if (shell) {
    // Shared, not copied: for shells X and X3 are one array.
    sf.X = sf.X3;
  } else {
    allocd2(&sf.X, n, 2);
    CalcMat_ElemNodeCoord(Element, type, n, mesh->ElemNodes, sf.X, mesh->PointCoord);
  }
  // IntegrateFace only adds to Fe, so it has to start from zero.
  zerod1(Fe, Size);
  IntegrateFace(c, rec, sf, q, offset, Element, OutputControl, params, mesh, Fe);
  // Freed separately only when it was allocated separately; for a shell this would free X3 twice.
  if (!shell) freed2(sf.X);
  freed2(sf.X3);
  // Needs the complete nodal moments, so it follows the integration. Shell forces stay in global
  // axes.
  if (shell && offset == 3)
    FaceCoplanarMoments(rec, type, Element, n, lc, OutputControl, mesh, ElemPropIndex, PointTypes, adj, Fe);
}

}  // namespace

// ---- dispatcher -----------------------------------------------------------------------------

void Calc_Fg_FaceLoad(int Size, int Element, int ElementType, int Record, int LoadCaseNumber, int nNodes, int PropIndex,
                      const char* OutputControl, const LoadCaseParameters* Params, const MeshData* Mesh,
                      const int* ElemPropIndex, double* Fe, const char* PointTypes, const FaceLoad* FaceLoads,
                      const PointList* PointElemAdjacency) {
  (void)PropIndex;
  // Without an integration rule nothing can be integrated, so the run stops with a report before
  // the element type is looked at.
  if (Params->IntegrationType == 0) {
    // Flushes the normal output first so that it appears ahead of the error report.
    std::fflush(stdout);
    std::fprintf(stderr, "\n");
    std::fprintf(stderr, "Calculating the face load contribution to the global load vector:\n");
    std::fprintf(stderr, "   -> Load case: %d\n", LoadCaseNumber);
    std::fprintf(stderr, "   -> Block name: <FACE_LOADS>\n");
    std::fprintf(stderr, "   -> Specified integration type : %s\n", "_NONE");
    errexit("The specified integration type is not compatible with specified type of load.", 0);
  }
  // Refuses unsupported types before the dispatch below. A new element type has to be added to
  // both switches: left out here it is refused, left out below it ends in an internal error.
  switch (ElementType) {
    case _PLANE_STRESS_QUAD: case _PLANE_STRAIN_QUAD: case _MINDLIN_SLAB_QUAD: case _MINDLIN_SHELL_QUAD: case _AHMAD_SHELL_QUAD: case _SOLID_HEXA: break;
    default: RefuseLoadOnElementType(FaceLoadReportContext(LoadCaseNumber, Record, Element, ElementType));
  }
  switch (ElementType) {
    case _PLANE_STRESS_QUAD:
      Calc_Fg_FaceLoadPlaneStressQuad(Size, Element, Record, LoadCaseNumber, nNodes, OutputControl, Params, Mesh, Fe,
                                      FaceLoads);
      return;
    case _PLANE_STRAIN_QUAD:
      Calc_Fg_FaceLoadPlaneStrainQuad(Size, Element, Record, LoadCaseNumber, nNodes, OutputControl, Params, Mesh, Fe,
                                      FaceLoads);
      return;
    case _MINDLIN_SLAB_QUAD:
      Calc_Fg_FaceLoadMindlinSlabQuad(Size, Element, Record, LoadCaseNumber, nNodes, OutputControl, Params, Mesh, Fe,
                                      FaceLoads);
      return;
    case _MINDLIN_SHELL_QUAD:
      // Shells also take the point types, property indices and adjacency, needed to turn moments
      // to coplanar axes.
      Calc_Fg_FaceLoadMindlinShellQuad(Size, Element, Record, LoadCaseNumber, nNodes, OutputControl, Params, Mesh, Fe,
                                       PointTypes, ElemPropIndex, FaceLoads, PointElemAdjacency);
      return;
    case _AHMAD_SHELL_QUAD:
      Calc_Fg_FaceLoadAhmadShellQuad(Size, Element, Record, LoadCaseNumber, nNodes, OutputControl, Params, Mesh, Fe,
                                     PointTypes, ElemPropIndex, FaceLoads, PointElemAdjacency);
      return;
    case _SOLID_HEXA:
      Calc_Fg_FaceLoadSolidHexa(Size, Element, Record, LoadCaseNumber, nNodes, OutputControl, Params, Mesh, Fe,
                                FaceLoads);
      return;
    default: InternalError(__FILE__, __LINE__);
  }
}

// ---- element routines -------------------------------------------------------------------------

void Calc_Fg_FaceLoadPlaneStressQuad(int Size, int Element, int Record, int LoadCaseNumber, int nNodes,
                                     const char* OutputControl, const LoadCaseParameters* Params, const MeshData* Mesh,
                                     double* Fe, const FaceLoad* FaceLoads) {
  // The null pointers belong to the turning of shell moments, a step that plane elements do not
  // reach.
  FaceLoadQuad(_PLANE_STRESS_QUAD, Size, Element, Record, LoadCaseNumber, nNodes, OutputControl, Params, Mesh, Fe,
               FaceLoads, nullptr, nullptr, nullptr);
}

void Calc_Fg_FaceLoadPlaneStrainQuad(int Size, int Element, int Record, int LoadCaseNumber, int nNodes,
                                     const char* OutputControl, const LoadCaseParameters* Params, const MeshData* Mesh,
                                     double* Fe, const FaceLoad* FaceLoads) {
  // Same path as plane stress; the type code alone differs, since the load does not depend on the
  // material law.
  FaceLoadQuad(_PLANE_STRAIN_QUAD, Size, Element, Record, LoadCaseNumber, nNodes, OutputControl, Params, Mesh, Fe,
               FaceLoads, nullptr, nullptr, nullptr);
}

void Calc_Fg_FaceLoadMindlinSlabQuad(int Size, int Element, int Record, int LoadCaseNumber, int nNodes,
                                     const char* OutputControl, const LoadCaseParameters* Params, const MeshData* Mesh,
                                     double* Fe, const FaceLoad* FaceLoads) {
  // Unlike the plane types, a slab may also carry moments; they stay in global axes, so the shell
  // pointers are null here too.
  FaceLoadQuad(_MINDLIN_SLAB_QUAD, Size, Element, Record, LoadCaseNumber, nNodes, OutputControl, Params, Mesh, Fe,
               FaceLoads, nullptr, nullptr, nullptr);
}

void Calc_Fg_FaceLoadMindlinShellQuad(int Size, int Element, int Record, int LoadCaseNumber, int nNodes,
                                      const char* OutputControl, const LoadCaseParameters* Params, const MeshData* Mesh,
                                      double* Fe, const char* PointTypes, const int* ElemPropIndex,
                                      const FaceLoad* FaceLoads, const PointList* PointElemAdjacency) {
  // FaceLoadQuad takes ElemPropIndex before PointTypes, the reverse of this function's own order.
  FaceLoadQuad(_MINDLIN_SHELL_QUAD, Size, Element, Record, LoadCaseNumber, nNodes, OutputControl, Params, Mesh, Fe,
               FaceLoads, ElemPropIndex, PointTypes, PointElemAdjacency);
}

void Calc_Fg_FaceLoadAhmadShellQuad(int Size, int Element, int Record, int LoadCaseNumber, int nNodes,
                                    const char* OutputControl, const LoadCaseParameters* Params, const MeshData* Mesh,
                                    double* Fe, const char* PointTypes, const int* ElemPropIndex,
                                    const FaceLoad* FaceLoads, const PointList* PointElemAdjacency) {
  // The type code also reaches ShellCoplanarRotation, so the coplanar axes are asked for with the
  // Ahmad type.
  FaceLoadQuad(_AHMAD_SHELL_QUAD, Size, Element, Record, LoadCaseNumber, nNodes, OutputControl, Params, Mesh, Fe,
               FaceLoads, ElemPropIndex, PointTypes, PointElemAdjacency);
}

void Calc_Fg_FaceLoadSolidHexa(int Size, int Element, int Record, int LoadCaseNumber, int nNodes,
                               const char* OutputControl, const LoadCaseParameters* Params, const MeshData* Mesh,
                               double* Fe, const FaceLoad* FaceLoads) {
  // Does the job of FaceLoadQuad for one face of a solid: it picks the face nodes, orders them so
  // that the normal points outwards, and then uses the same IntegrateFace.
  const LoadReportContext c = FaceLoadReportContext(LoadCaseNumber, Record, Element, _SOLID_HEXA);
  const FaceLoad& rec = FaceLoads[Record];
  if (nNodes != 8 && nNodes != 20) InternalError(__FILE__, __LINE__);
  if (Size != 6 * nNodes) InternalError(__FILE__, __LINE__);
  if (rec.Face < 1 || rec.Face > 6) {
    char line[64];
    std::snprintf(line, sizeof line, "   -> Specified face: %d\n", rec.Face);
    RefuseLoad(c, line, "The specified face does not exist in the element.");
  }
  // Called to refuse a moment load; a solid takes forces only, so the offset is not kept and 0 is
  // passed below.
  LoadForceOffset(c, rec.ForceKind, true);
  LoadedSurface sf;
  sf.type = _SOLID_HEXA;
  // A face of the 8-node element has 4 nodes, and one of the 20-node element has 8.
  sf.m = nNodes == 8 ? 4 : 8;
  sf.dim = 3;
  sf.typeForT = _SOLID_HEXA;
  unsigned char reverse = 0;
  int listed[9];
  CalcNodeFaceSolidHexa(rec.Face, nNodes, &reverse, listed);
  double qListed[9], q[9];
  // The record's values follow the listed order of the face nodes, so they are read in that order
  // before any reversal.
  LoadNodalValues(c, rec.ValueCount, rec.Values, sf.m, "surface", qListed);
  CheckFaceDirection(c, rec, Mesh);
  // A reversed face keeps its first node and runs backwards, so that g1 x g2 points out
  // of the element; the intensities follow their nodes.
  for (int k = 1; k <= sf.m; k++) {
    // With 4 nodes a reversed face runs 1, 4, 3, 2. With 8 nodes it runs 1, 8, 7, 6, 5, 4, 3, 2,
    // so odd positions stay odd and even ones stay even.
    const int from = (reverse && k > 1) ? sf.m + 2 - k : k;
    sf.nodes[k] = listed[from];
    q[k] = qListed[from];
  }
  allocd2(&sf.X3, sf.m, 3);
  // Uses the reordered nodes, so that coordinates, intensities and shape functions match.
  for (int k = 1; k <= sf.m; k++) copyd1(sf.X3[k], Mesh->PointCoord[Mesh->ElemNodes[Element][sf.nodes[k]]], 3);
  // One array under both names, so it is freed once at the end.
  sf.X = sf.X3;
  zerod1(Fe, Size);
  IntegrateFace(c, rec, sf, q, 0, Element, OutputControl, Params, Mesh, Fe);
  freed2(sf.X3);
}
