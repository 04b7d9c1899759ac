// Internal edge and internal face loads: a force or moment per unit length (area) along
// an auxiliary line (surface) element whose points lie inside the loaded element. The
// load is first integrated into nodal loads at the auxiliary points, which then reach
// the loaded element's nodes as internal point loads do.
#include <cmath>
#include <cstdio>

#include "elements/kernel.h"
#include "loads/load_kernel.h"
#include "model/outputcontrol.h"

namespace {

// Converts loads spread along a line or over a surface inside an element into that element's nodal
// loads. The dispatchers reject a missing integration type and unsuitable element types, then pass
// the record to the edge or face routine; the per-type entry points call those routines directly.
// Either routine checks the record, integrates intensity times direction over the auxiliary
// element into Fa, with six components per auxiliary node, and checks the sums. CarryAuxPointLoads
// then treats each auxiliary node as a loaded point and brings Fa to Fe. The record checks must
// come first, because the auxiliary element number is used as an index right after them.
bool IsPlane(int type) { return type == _PLANE_STRESS_QUAD || type == _PLANE_STRAIN_QUAD; }

// Marked noreturn because errexit ends the run; the dispatchers rely on this and go on as if the
// type were valid.
[[noreturn]] void RefuseIntegrationTypeNone(const char* heading, const char* block, int lc) {
  std::fflush(stdout);
  std::fprintf(stderr, "\n");
  // The heading is printed through %s, so a percent sign in it would be plain text.
  std::fprintf(stderr, "%s", heading);
  std::fprintf(stderr, "   -> Load case: %d\n", lc);
  std::fprintf(stderr, "   -> Block name: %s\n", block);
  std::fprintf(stderr, "   -> Specified integration type : %s\n", "_NONE");
  errexit("The specified integration type is not compatible with specified type of load.", 0);
}

// The checks of a record's auxiliary element, generalized force and direction shared by
// both kinds. Returns the force offset (0 force, 3 moment).
int CheckAuxRecord(const LoadReportContext& c, const InternalSurfLoad& rec, int type, const MeshData* mesh,
                   bool faceLoad, const char* directionHeading) {
  char line[192];
  // Elements are numbered from 1 to nElements. This test comes first because the callers index
  // ElemNodeCount and ElemNodes with the number once the checks have passed.
  if (rec.AuxElement < 1 || rec.AuxElement > mesh->nElements) {
    std::snprintf(line, sizeof line, "   -> Auxiliary element with the load: %d\n", rec.AuxElement);
    RefuseLoad(c, line, "The specified auxiliary element does not exist.");
  }
  // Plane and solid elements take forces only. A record of kind 2 is thus refused on _SOLID_HEXA
  // but accepted on a shell or slab, while kind 3 is refused on every type.
  const bool forcesOnly = IsPlane(type) || type == _SOLID_HEXA;
  if (rec.ForceKind != 1 && (rec.ForceKind != 2 || forcesOnly)) {
    if (rec.ForceKind == 2)
      std::snprintf(line, sizeof line,
                    "   -> Auxiliary element with the load: %d\n   -> Specified type of generalized force : _MOM\n",
                    rec.AuxElement);
    else
      std::snprintf(line, sizeof line,
                    "   -> Auxiliary element with the load: %d\n   -> Specified type of generalized force : %d\n",
                    rec.AuxElement, rec.ForceKind);
    RefuseLoad(c, line, "The specified type of generalized force is not valid.");
  }
  // A force along x1 has no component in the plane of a plane element.
  if (IsPlane(type) && rec.DirKind == 'G' && rec.DirCode == 1) {
    // Works on a copy, so the other refusals keep the heading of the caller's context.
    LoadReportContext cd = c;
    cd.heading = directionHeading;
    std::snprintf(line, sizeof line,
                  "   -> Auxiliary element with the load: %d\n   -> Specified direction vector: %s\n", rec.AuxElement,
                  "_XG1");
    RefuseLoad(cd, line, "The specified direction vector is not valid.");
  }
  // The vector computed here is not used. The call is made so that a direction that cannot be
  // resolved is refused before any integration starts.
  double g[4];
  // For face loads, kind 'E' refers to axes that are found at each integration point, so there is
  // no single vector to compute yet and only the code is checked: 1 to 3, and not on plane
  // elements. Edge loads of any kind take the other branch.
  if (faceLoad && rec.DirKind == 'E') {
    if (IsPlane(type) || rec.DirCode < 1 || rec.DirCode > 3) RefuseLoadDirection(c, rec.DirKind, rec.DirCode);
  } else {
    LoadGlobalDirection(c, rec.DirKind, rec.DirCode, mesh, g);
  }
  // Added to the component index in Fa: a force fills slots 1 to 3 of a node, a moment slots 4 to
  // 6.
  return rec.ForceKind == 2 ? 3 : 0;
}

// ---- internal edge loads ----

void IntEdgeLoadElement(int type, int Size, int Element, int r, int lc, int n, const char* OutputControl,
                        const LoadCaseParameters* params, const MeshData* mesh, double* Fe,
                        const InternalEdgeLoad* loads, const char* PointTypes, const int* ElemPropIndex,
                        const PointList* adj) {
  const LoadReportContext c = IntEdgeLoadReportContext(lc, r, Element, type);
  const InternalEdgeLoad& rec = loads[r];
  if (Size != 6 * n) InternalError(__FILE__, __LINE__);
  const char* dirHeading = type == _PLANE_STRAIN_QUAD
                               ? "Calculating the internal edge load contribution to\n\t\tthe global load vector:\n"
                               : c.heading;
  // Must run before the next lines, which use rec.AuxElement as an array index.
  const int offset = CheckAuxRecord(c, rec, type, mesh, false, dirHeading);
  const int A = rec.AuxElement;
  const int nA = mesh->ElemNodeCount[A];
  char auxLine[96];
  std::snprintf(auxLine, sizeof auxLine, "   -> Auxiliary line element with the load: %d\n", A);
  // Refusals about the auxiliary line name it between the element and its type.
  LoadReportContext cl = c;
  cl.heading = "Calculating the internal edge load contribution to the global load vector:\n";
  // cl keeps a pointer to the local buffer auxLine, so the context must not outlive this call.
  cl.afterElement = auxLine;
  // Besides ruling out other shapes, this limit protects the fixed arrays below: q, points, N and
  // dN have four entries, enough for three nodes counted from 1.
  if (nA != 2 && nA != 3) {
    char line[64];
    std::snprintf(line, sizeof line, "   -> Number of nodes of the auxiliary element: %d\n", nA);
    RefuseLoad(cl, line, "The auxiliary line element must have 2 or 3 nodes.");
  }
  double q[4];
  // Brings the record's values to one intensity per auxiliary node, q[1] to q[nA], which the shape
  // functions then interpolate.
  LoadNodalValues(cl, rec.ValueCount, rec.Values, nA, "line", q);
  int counts[2];
  GetLoadRulePointCounts(cl, params, mesh, 1, counts);
  const double *a, *w;
  GetLoadLineRule(cl, params->IntegrationType, counts[1], &a, &w);
  double **Xa, *Fa;
  allocd2(&Xa, nA, 3);
  allocd1(&Fa, 6 * nA);
  int points[4];
  for (int k = 1; k <= nA; k++) {
    // The global point numbers are kept because CarryAuxPointLoads needs to know which points
    // carry the rows of Fa.
    points[k] = mesh->ElemNodes[A][k];
    // All three coordinates are taken for every element type, so the length of the line is
    // measured in space.
    copyd1(Xa[k], mesh->PointCoord[points[k]], 3);
  }
  double d[4], N[4], dN[4], t[4];
  // An edge load's direction is the same all along the line, so it is found once outside the loop.
  // The face routine has to find it at every point.
  LoadGlobalDirection(c, rec.DirKind, rec.DirCode, mesh, d);
  zerod1(Fa, 6 * nA);
  for (int i = 1; i <= counts[1]; i++) {
    CalcShapeFuncLine(nA, a[i], N);
    // Intensity at the integration point: nodal values 10 and 20 give 15 in the middle of a
    // two-node line.
    const double qs = dotd1(N, q, nA);
    // J is the length of line per unit of the natural coordinate, 2 for a straight two-node line
    // of length 4. It is taken as a norm, so the node order of the line does not change the sign
    // of the load.
    const double J = LoadLineJacobianNorm(cl, nA, 3, a[i], Xa, dN, t);
    // Continuing with qs = 15 and J = 2, a point in the middle with weight 2 gives each node 0.5 *
    // 2 * 15 * 2 = 30 along d, together 60, the mean intensity times the length.
    for (int k = 1; k <= nA; k++)
      for (int j = 1; j <= 3; j++) Fa[6 * (k - 1) + offset + j] += N[k] * d[j] * w[i] * qs * J;
  }
  // The pointer is shifted by whole nodes, so that entries 1 to 6 seen by the check are the
  // components of auxiliary node k.
  for (int k = 1; k <= nA; k++)
    CheckLoadComponents("<INTERNAL_EDGE_LOADS>", c.counterFormat, lc, r, Element, type, Fa + 6 * (k - 1));
  // Fe is not touched before this call. Up to here the load exists only at the auxiliary points.
  CarryAuxPointLoads(c, nA, points, Fa, type, Element, n, OutputControl, mesh, ElemPropIndex, PointTypes, adj, Fe);
  freed1(Fa);
  freed2(Xa);
}

// ---- internal face loads ----

void IntFaceLoadElement(int type, int Size, int Element, int r, int lc, int n, const char* OutputControl,
                        const LoadCaseParameters* params, const MeshData* mesh, double* Fe,
                        const InternalFaceLoad* loads, const char* PointTypes, const int* ElemPropIndex,
                        const PointList* adj) {
  const LoadReportContext c = IntFaceLoadReportContext(lc, r, Element, type);
  const InternalFaceLoad& rec = loads[r];
  if (Size != 6 * n) InternalError(__FILE__, __LINE__);
  const char* oneLine = "Calculating the internal face load contribution to the global load vector:\n";
  // Passing true admits directions of kind 'E' here, which are resolved later at each integration
  // point.
  const int offset = CheckAuxRecord(c, rec, type, mesh, true, oneLine);
  const int A = rec.AuxElement;
  const int nA = mesh->ElemNodeCount[A];
  char auxLine[96];
  std::snprintf(auxLine, sizeof auxLine, "   -> Auxiliary surface element with the load: %d\n", A);
  LoadReportContext cs = c;
  // cs names the auxiliary surface in refusals about its nodes, values or rule, while c stays in
  // use for refusals about the record itself.
  cs.heading = oneLine;
  cs.afterElement = auxLine;
  // The limit of nine nodes also bounds q and points, which have ten entries because they are
  // counted from 1.
  if (nA != 4 && nA != 8 && nA != 9) {
    char line[64];
    std::snprintf(line, sizeof line, "   -> Number of nodes of the auxiliary element: %d\n", nA);
    RefuseLoad(cs, line, "The auxiliary surface element must have 4, 8 or 9 nodes.");
  }
  double q[10];
  LoadNodalValues(cs, rec.ValueCount, rec.Values, nA, "surface", q);
  // Two directions, since the integration runs over a surface even when the loaded element is a
  // solid.
  const TensorRule rule = GetLoadTensorRule(cs, params, mesh, 2);
  // The area of the auxiliary surface: in the element's plane for plane and slab
  // elements (its node order only describes the area, so the determinant's sign is
  // dropped), in space otherwise.
  const bool planar = IsPlane(type) || type == _MINDLIN_SLAB_QUAD;
  // Sets the columns of Xa and the rows of J. With 2 the Jacobian is square and has a determinant;
  // with 3 it holds two tangent vectors in space.
  const int dim = planar ? 2 : 3;
  double **Xa, **Xa3, **dN, **J, **T, *N, *Fa;
  allocd2(&Xa, nA, dim);
  allocd2(&Xa3, nA, 3);
  allocd2(&dN, nA, 2);
  allocd2(&J, dim, 2);
  allocd2(&T, 3, 3);
  allocd1(&N, nA);
  allocd1(&Fa, 6 * nA);
  int points[10];
  for (int k = 1; k <= nA; k++) points[k] = mesh->ElemNodes[A][k];
  // The coordinates in space are needed in every case, because SurfaceLoadDirection works with
  // them even when the area is measured in the plane.
  CalcMat_ElemNodeCoordXYZ(A, nA, mesh->ElemNodes, Xa3, mesh->PointCoord);
  if (planar)
    CalcMat_ElemNodeCoord(A, type, nA, mesh->ElemNodes, Xa, mesh->PointCoord);
  else
    copyd2(Xa, Xa3, nA, 3);
  LoadReportContext cc = cs;  // the null-area refusal has no element-type line
  cc.typeKeyword = nullptr;
  double d[4];
  // Cleared because the loop adds to it, and because the three slots per node that offset does not
  // select must stay zero.
  zerod1(Fa, 6 * nA);
  // The order in which points are visited fixes the order of the additions, and with it the
  // rounding of the sums.
  ForEachRulePoint(rule, RuleOrder::kLastFastest, [&](const RulePoint& pt) {
    CalcShapeFuncQuad(nA, N, pt.s);
    const double qs = dotd1(N, q, nA);
    CalcShapeFuncDerivQuad(nA, dN, pt.s);
    CalcMat_Jacobian(nA, dim, 2, Xa, dN, J);
    double dA;
    if (planar) {
      dA = std::fabs(detd2(J, 2));
    } else {
      // J is 3 by 2 here and has no determinant, so the area per unit of natural coordinates comes
      // from its two columns.
      dA = SurfaceAreaFactor(J);
    }
    // Dropping the sign above does not hide a collapsed surface: a zero area stays zero and is
    // refused here, before it is used.
    if (JacobianIsNull(dA, dim, 2, J))
      RefuseLoad(cc, nullptr,
                 "Jacobian determinant is null:\nelement face geometry and/or mesh connectivity must be changed.");
    // Evaluated at every point because element axes can turn over a curved surface. Only the slab
    // is passed under its own type; all others, plane and solid elements included, use the shell's
    // type to find the direction.
    SurfaceLoadDirection(c, rec.DirKind, rec.DirCode, A,
                         type == _MINDLIN_SLAB_QUAD ? _MINDLIN_SLAB_QUAD : _MINDLIN_SHELL_QUAD, nA,
                         OutputControl[OC_PRINT_MAT_T_QUAD], pt.s, Xa3, mesh, T, d);
    // The part common to all nodes and components. Weight 1, intensity 5 and area factor 0.25 give
    // 1.25, of which a node with N = 0.25 receives 0.3125 along d.
    const double fac = pt.weight * qs * dA;
    // For node 2 and direction 3, a force goes to entry 6 + 0 + 3 = 9 and a moment to entry 6 + 3
    // + 3 = 12.
    for (int k = 1; k <= nA; k++)
      for (int l = 1; l <= 3; l++) Fa[6 * (k - 1) + offset + l] += N[k] * d[l] * fac;
  });
  // The check runs on the finished sums and before they are carried over, so a rejected component
  // never reaches Fe.
  for (int k = 1; k <= nA; k++)
    CheckLoadComponents("<INTERNAL_FACE_LOADS>", c.counterFormat, lc, r, Element, type, Fa + 6 * (k - 1));
  // From here on edge and face loads are alike: a set of points with six components each, carried
  // to the n nodes of the loaded element.
  CarryAuxPointLoads(c, nA, points, Fa, type, Element, n, OutputControl, mesh, ElemPropIndex, PointTypes, adj, Fe);
  freed1(Fa);
  freed1(N);
  freed2(T);
  freed2(J);
  freed2(dN);
  freed2(Xa3);
  freed2(Xa);
}

}  // namespace

// ---- dispatchers ------------------------------------------------------------------------------

void Calc_Fg_IntEdgeLoad(int Size, int Element, int ElementType, int Record, int LoadCaseNumber, int nNodes,
                         int PropIndex, const char* OutputControl, const LoadCaseParameters* Params,
                         const MeshData* Mesh, const int* ElemPropIndex, double* Fe, const char* PointTypes,
                         const InternalEdgeLoad* IntEdgeLoads, const PointList* PointElemAdjacency) {
  (void)PropIndex;
  // The comparison relies on the numeric order of the type codes between _TRUSS_2D and _FRAME_3D.
  // Load case 0 stops here for any type outside that range; other load case numbers pass.
  if (LoadCaseNumber == 0 && (ElementType < _TRUSS_2D || ElementType > _FRAME_3D)) InternalError(__FILE__, __LINE__);
  // These loads can only be integrated numerically, so type 0 is refused, and this happens before
  // the element type is looked at.
  if (Params->IntegrationType == 0)
    RefuseIntegrationTypeNone("Calculating the internal edge load contribution to\nthe global load vector:\n",
                              "<INTERNAL_EDGE_LOADS>", LoadCaseNumber);
  // This switch refuses unsuitable types with a message for the user, the next one dispatches. A
  // type added to one must be added to the other: listed only here it would end in InternalError,
  // listed only below it would still be refused.
  switch (ElementType) {
    case _TIMOSHENKO_BEAM_3D: case _PLANE_STRESS_QUAD: case _PLANE_STRAIN_QUAD: case _MINDLIN_SLAB_QUAD: case _MINDLIN_SHELL_QUAD: case _AHMAD_SHELL_QUAD: case _SOLID_HEXA: break;
    default: RefuseLoadOnElementType(IntEdgeLoadReportContext(LoadCaseNumber, Record, Element, ElementType));
  }
  switch (ElementType) {
    case _TIMOSHENKO_BEAM_3D:
    case _PLANE_STRESS_QUAD:
    case _PLANE_STRAIN_QUAD:
    case _MINDLIN_SLAB_QUAD:
    case _MINDLIN_SHELL_QUAD:
    case _AHMAD_SHELL_QUAD:
    case _SOLID_HEXA:
      IntEdgeLoadElement(ElementType, Size, Element, Record, LoadCaseNumber, nNodes, OutputControl, Params, Mesh, Fe,
                         IntEdgeLoads, PointTypes, ElemPropIndex, PointElemAdjacency);
      return;
    default: InternalError(__FILE__, __LINE__);
  }
}

// Works like the edge dispatcher, but without the test on load case 0 and without the beam, which
// takes internal edge loads but no internal face loads.
void Calc_Fg_IntFaceLoad(int Size, int Element, int ElementType, int Record, int LoadCaseNumber, int nNodes,
                         int PropIndex, const char* OutputControl, const LoadCaseParameters* Params,
                         const MeshData* Mesh, const int* ElemPropIndex, double* Fe, const char* PointTypes,
                         const InternalFaceLoad* IntFaceLoads, const PointList* PointElemAdjacency) {
  (void)PropIndex;
  if (Params->IntegrationType == 0)
    RefuseIntegrationTypeNone("Calculating the internal face load contribution to\nthe global load vector:\n",
                              "<INTERNAL_FACE_LOADS>", LoadCaseNumber);
  // The beam is missing from this list on purpose of the code's two-way split: it falls to the
  // default and is refused here, never reaching the second switch.
  switch (ElementType) {
    case _PLANE_STRESS_QUAD: case _PLANE_STRAIN_QUAD: case _MINDLIN_SLAB_QUAD: case _MINDLIN_SHELL_QUAD: case _AHMAD_SHELL_QUAD: case _SOLID_HEXA: break;
    default: RefuseLoadOnElementType(IntFaceLoadReportContext(LoadCaseNumber, Record, Element, ElementType));
  }
  // All accepted types share one routine, and the type passed on selects the differences inside
  // it.
  switch (ElementType) {
    case _PLANE_STRESS_QUAD:
    case _PLANE_STRAIN_QUAD:
    case _MINDLIN_SLAB_QUAD:
    case _MINDLIN_SHELL_QUAD:
    case _AHMAD_SHELL_QUAD:
    case _SOLID_HEXA:
      IntFaceLoadElement(ElementType, Size, Element, Record, LoadCaseNumber, nNodes, OutputControl, Params, Mesh, Fe,
                         IntFaceLoads, PointTypes, ElemPropIndex, PointElemAdjacency);
      return;
    default: InternalError(__FILE__, __LINE__);
  }
}

// ---- element routines -----------------------------------------------------------------------------

void Calc_Fg_IntEdgeLoadTimoshenkoBeam3D(int Size, int Element, int Record, int LoadCaseNumber, int nNodes,
                                         const char* OutputControl, const LoadCaseParameters* Params,
                                         const MeshData* Mesh, const int* ElemPropIndex, double* Fe,
                                         const char* PointTypes, const InternalEdgeLoad* IntEdgeLoads,
                                         const PointList* PointElemAdjacency) {
  // Direct entry that skips the dispatcher, so Params->IntegrationType == 0 has not been refused
  // beforehand. The beam takes both forces and moments. The same precondition holds for the other
  // entry points below.
  IntEdgeLoadElement(_TIMOSHENKO_BEAM_3D, Size, Element, Record, LoadCaseNumber, nNodes, OutputControl, Params, Mesh,
                     Fe, IntEdgeLoads, PointTypes, ElemPropIndex, PointElemAdjacency);
}

// The type restricts the record to forces and rules out global direction 1, which has no component
// in the element's plane.
void Calc_Fg_IntEdgeLoadPlaneStressQuad(int Size, int Element, int Record, int LoadCaseNumber, int nNodes,
                                        const char* OutputControl, const LoadCaseParameters* Params,
                                        const MeshData* Mesh, const int* ElemPropIndex, double* Fe,
                                        const char* PointTypes, const InternalEdgeLoad* IntEdgeLoads,
                                        const PointList* PointElemAdjacency) {
  IntEdgeLoadElement(_PLANE_STRESS_QUAD, Size, Element, Record, LoadCaseNumber, nNodes, OutputControl, Params, Mesh, Fe,
                     IntEdgeLoads, PointTypes, ElemPropIndex, PointElemAdjacency);
}

// Same restrictions as plane stress. Within the edge routine the type only changes the heading
// used when the direction is refused.
void Calc_Fg_IntEdgeLoadPlaneStrainQuad(int Size, int Element, int Record, int LoadCaseNumber, int nNodes,
                                        const char* OutputControl, const LoadCaseParameters* Params,
                                        const MeshData* Mesh, const int* ElemPropIndex, double* Fe,
                                        const char* PointTypes, const InternalEdgeLoad* IntEdgeLoads,
                                        const PointList* PointElemAdjacency) {
  IntEdgeLoadElement(_PLANE_STRAIN_QUAD, Size, Element, Record, LoadCaseNumber, nNodes, OutputControl, Params, Mesh, Fe,
                     IntEdgeLoads, PointTypes, ElemPropIndex, PointElemAdjacency);
}

// Unlike the plane types, the slab accepts moments and global direction 1.
void Calc_Fg_IntEdgeLoadMindlinSlabQuad(int Size, int Element, int Record, int LoadCaseNumber, int nNodes,
                                        const char* OutputControl, const LoadCaseParameters* Params,
                                        const MeshData* Mesh, const int* ElemPropIndex, double* Fe,
                                        const char* PointTypes, const InternalEdgeLoad* IntEdgeLoads,
                                        const PointList* PointElemAdjacency) {
  IntEdgeLoadElement(_MINDLIN_SLAB_QUAD, Size, Element, Record, LoadCaseNumber, nNodes, OutputControl, Params, Mesh, Fe,
                     IntEdgeLoads, PointTypes, ElemPropIndex, PointElemAdjacency);
}

void Calc_Fg_IntEdgeLoadMindlinShellQuad(int Size, int Element, int Record, int LoadCaseNumber, int nNodes,
                                         const char* OutputControl, const LoadCaseParameters* Params,
                                         const MeshData* Mesh, const int* ElemPropIndex, double* Fe,
                                         const char* PointTypes, const InternalEdgeLoad* IntEdgeLoads,
                                         const PointList* PointElemAdjacency) {
  IntEdgeLoadElement(_MINDLIN_SHELL_QUAD, Size, Element, Record, LoadCaseNumber, nNodes, OutputControl, Params, Mesh,
                     Fe, IntEdgeLoads, PointTypes, ElemPropIndex, PointElemAdjacency);
}

// PointTypes, ElemPropIndex and PointElemAdjacency play no part in the integration along the line;
// they are passed through to CarryAuxPointLoads.
void Calc_Fg_IntEdgeLoadAhmadShellQuad(int Size, int Element, int Record, int LoadCaseNumber, int nNodes,
                                       const char* OutputControl, const LoadCaseParameters* Params,
                                       const MeshData* Mesh, const int* ElemPropIndex, double* Fe,
                                       const char* PointTypes, const InternalEdgeLoad* IntEdgeLoads,
                                       const PointList* PointElemAdjacency) {
  IntEdgeLoadElement(_AHMAD_SHELL_QUAD, Size, Element, Record, LoadCaseNumber, nNodes, OutputControl, Params, Mesh, Fe,
                     IntEdgeLoads, PointTypes, ElemPropIndex, PointElemAdjacency);
}

// Takes forces only, like the plane types, but in any of the three global directions.
void Calc_Fg_IntEdgeLoadSolidHexa(int Size, int Element, int Record, int LoadCaseNumber, int nNodes,
                                  const char* OutputControl, const LoadCaseParameters* Params, const MeshData* Mesh,
                                  const int* ElemPropIndex, double* Fe, const char* PointTypes,
                                  const InternalEdgeLoad* IntEdgeLoads, const PointList* PointElemAdjacency) {
  IntEdgeLoadElement(_SOLID_HEXA, Size, Element, Record, LoadCaseNumber, nNodes, OutputControl, Params, Mesh, Fe,
                     IntEdgeLoads, PointTypes, ElemPropIndex, PointElemAdjacency);
}

// The area is measured in the element's plane, and directions in element axes are refused in
// addition to moments and global direction 1.
void Calc_Fg_IntFaceLoadPlaneStressQuad(int Size, int Element, int Record, int LoadCaseNumber, int nNodes,
                                        const char* OutputControl, const LoadCaseParameters* Params,
                                        const MeshData* Mesh, const int* ElemPropIndex, double* Fe,
                                        const char* PointTypes, const InternalFaceLoad* IntFaceLoads,
                                        const PointList* PointElemAdjacency) {
  IntFaceLoadElement(_PLANE_STRESS_QUAD, Size, Element, Record, LoadCaseNumber, nNodes, OutputControl, Params, Mesh, Fe,
                     IntFaceLoads, PointTypes, ElemPropIndex, PointElemAdjacency);
}

void Calc_Fg_IntFaceLoadPlaneStrainQuad(int Size, int Element, int Record, int LoadCaseNumber, int nNodes,
                                        const char* OutputControl, const LoadCaseParameters* Params,
                                        const MeshData* Mesh, const int* ElemPropIndex, double* Fe,
                                        const char* PointTypes, const InternalFaceLoad* IntFaceLoads,
                                        const PointList* PointElemAdjacency) {
  IntFaceLoadElement(_PLANE_STRAIN_QUAD, Size, Element, Record, LoadCaseNumber, nNodes, OutputControl, Params, Mesh, Fe,
                     IntFaceLoads, PointTypes, ElemPropIndex, PointElemAdjacency);
}

// Measures the area in the plane like the plane types, yet accepts moments and element axes, and
// is the one type whose directions are found as for a slab.
void Calc_Fg_IntFaceLoadMindlinSlabQuad(int Size, int Element, int Record, int LoadCaseNumber, int nNodes,
                                        const char* OutputControl, const LoadCaseParameters* Params,
                                        const MeshData* Mesh, const int* ElemPropIndex, double* Fe,
                                        const char* PointTypes, const InternalFaceLoad* IntFaceLoads,
                                        const PointList* PointElemAdjacency) {
  IntFaceLoadElement(_MINDLIN_SLAB_QUAD, Size, Element, Record, LoadCaseNumber, nNodes, OutputControl, Params, Mesh, Fe,
                     IntFaceLoads, PointTypes, ElemPropIndex, PointElemAdjacency);
}

// The area is measured in space from all three coordinates, so the auxiliary surface may be
// inclined or curved.
void Calc_Fg_IntFaceLoadMindlinShellQuad(int Size, int Element, int Record, int LoadCaseNumber, int nNodes,
                                         const char* OutputControl, const LoadCaseParameters* Params,
                                         const MeshData* Mesh, const int* ElemPropIndex, double* Fe,
                                         const char* PointTypes, const InternalFaceLoad* IntFaceLoads,
                                         const PointList* PointElemAdjacency) {
  IntFaceLoadElement(_MINDLIN_SHELL_QUAD, Size, Element, Record, LoadCaseNumber, nNodes, OutputControl, Params, Mesh,
                     Fe, IntFaceLoads, PointTypes, ElemPropIndex, PointElemAdjacency);
}

// Directions are found with the Mindlin shell's type; the Ahmad type itself matters for the
// refusal texts and for carrying the loads to the nodes.
void Calc_Fg_IntFaceLoadAhmadShellQuad(int Size, int Element, int Record, int LoadCaseNumber, int nNodes,
                                       const char* OutputControl, const LoadCaseParameters* Params,
                                       const MeshData* Mesh, const int* ElemPropIndex, double* Fe,
                                       const char* PointTypes, const InternalFaceLoad* IntFaceLoads,
                                       const PointList* PointElemAdjacency) {
  IntFaceLoadElement(_AHMAD_SHELL_QUAD, Size, Element, Record, LoadCaseNumber, nNodes, OutputControl, Params, Mesh, Fe,
                     IntFaceLoads, PointTypes, ElemPropIndex, PointElemAdjacency);
}

// The auxiliary surface lies inside the solid and its area is measured in space. Moments are
// refused, but directions in the surface's own axes are accepted.
void Calc_Fg_IntFaceLoadSolidHexa(int Size, int Element, int Record, int LoadCaseNumber, int nNodes,
                                  const char* OutputControl, const LoadCaseParameters* Params, const MeshData* Mesh,
                                  const int* ElemPropIndex, double* Fe, const char* PointTypes,
                                  const InternalFaceLoad* IntFaceLoads, const PointList* PointElemAdjacency) {
  IntFaceLoadElement(_SOLID_HEXA, Size, Element, Record, LoadCaseNumber, nNodes, OutputControl, Params, Mesh, Fe,
                     IntFaceLoads, PointTypes, ElemPropIndex, PointElemAdjacency);
}
