// Internal point loads: a force and moment at an auxiliary point inside an element (on
// the axis of a beam, on the reference surface of a shell). The point is located by
// inverse mapping and each node takes the load times its shape function there. Trusses
// and frames take their closed forms; the dispatcher by element type.
#include <cmath>
#include <cstdio>

#include "elements/kernel.h"
#include "loads/load_kernel.h"

namespace {

// The block name and counter line are shared by the checks here, so a refused record is reported
// in the same form from the dispatcher and from the mapped elements. The counter line is used as a
// printf format and must keep exactly one integer conversion.
const char* const kBlock = "<INTERNAL_POINT_LOADS>";
const char* const kCounterLine = "   -> Internal point load counter: %d\n";

// Common path of the element types whose load point is found by inverse mapping: check the
// components, locate the point, spread the load with the shape functions, then turn the moments of
// coplanar shell nodes. Fe is overwritten, not added to, so each record needs its own assembly
// before the next call. OutputControl, PointTypes, ElemPropIndex and adj are read only in the
// shell part, which is why the other types can pass null for them.
void IntPointLoadElement(int type, int Size, int Element, int r, int lc, int n, const char* OutputControl,
                         const MeshData* mesh, double* Fe, const InternalPointLoad* loads, const char* PointTypes,
                         const int* ElemPropIndex, const PointList* adj) {
  const LoadReportContext c = IntPointLoadReportContext(lc, r, Element, type);
  const InternalPointLoad& rec = loads[r];
  // Fe has six slots per node whatever dofs the type uses, so an element with 8 nodes needs Size
  // 48. Dof d of node i sits at 6 * (i - 1) + d, counted from 1.
  if (Size != 6 * n) InternalError(__FILE__, __LINE__);
  char line[256];
  // This test comes before the general component check because that one stops at the first
  // component it rejects, while this message shows the three moment values together with the
  // auxiliary point.
  if (type == _SOLID_HEXA &&
      (std::fabs(rec.Load[4]) > kSmall || std::fabs(rec.Load[5]) > kSmall || std::fabs(rec.Load[6]) > kSmall)) {
    std::snprintf(line, sizeof line,
                  "   -> Auxiliary point with the load: %d\n   -> Specified moment - XG1: %lf\n"
                  "   -> Specified moment - XG2: %lf\n   -> Specified moment - XG3: %lf\n",
                  rec.AuxPoint, rec.Load[4], rec.Load[5], rec.Load[6]);
    RefuseLoad(c, line, "The specified moment component(s) must be null.");
  }
  // The spreading loop below skips dofs outside the mask without a word. This check makes sure
  // that a component larger than kSmall is refused rather than lost there.
  CheckLoadComponents(kBlock, kCounterLine, lc, r, Element, type, rec.Load);
  // InverseMappingFailureText writes up to 512 characters into this buffer, so the two sizes must
  // change together.
  char failText[512];
  InverseMappingFailureText(c, failText);
  double s[4], *N;
  allocd1(&N, n);
  // Only N is used afterwards; s is needed by the search itself. The comparison with the beam type
  // selects the wording for a single nonlinear equation instead of a system.
  LocateLoadPoint(c, failText, rec.AuxPoint, type, Element, n, mesh, type == _TIMOSHENKO_BEAM_3D, s, N);
  const char* mask = GetElementTypeInfo(type).dofMask;
  zerod1(Fe, Size);
  // Because the shape functions add up to 1, the nodal shares add up to the applied load. At the
  // centre of a 4-node quadrilateral each N is 0.25, so a force of 12 along direction 3 gives 3
  // per node, stored for node 2 in Fe[9].
  for (int i = 1; i <= n; i++)
    for (int d = 1; d <= 6; d++)
      if (mask[d] == '1') Fe[6 * (i - 1) + d] = N[i] * rec.Load[d];
  freed1(N);
  if (type != _MINDLIN_SHELL_QUAD && type != _AHMAD_SHELL_QUAD) return;
  // Moments at coplanar points: into the point's coplanar axes, without a drill part.
  double** T;
  allocd2(&T, 3, 3);
  double m[4], mp[4];
  for (int i = 1; i <= n; i++) {
    // Points marked 'G' keep their moments in global axes. At the others the moments must be
    // expressed in the point's own coplanar axes before assembly.
    if (PointTypes[mesh->ElemNodes[Element][i]] == 'G') continue;
    ShellCoplanarRotation(Element, type, i, OutputControl, mesh, ElemPropIndex, adj, T);
    // The offset makes node[1..3] the moments of node i: for node 2 it is Fe + 9, so node[1] is
    // Fe[10]. The forces in the slots before it are left in global axes.
    double* node = Fe + 6 * (i - 1) + 3;
    copyd1(m, node, 3);
    multd2d1(mp, T, m, 3, 3);
    // After the turn the third component is the drill moment, about the normal of the coplanar
    // elements. The test is on the node's share, after multiplication by its shape function, so a
    // node whose shape function is zero at the load point cannot cause a refusal.
    if (std::fabs(mp[3]) > kSmall) {
      std::snprintf(line, sizeof line, "   -> Auxiliary point with the load: %d\n", rec.AuxPoint);
      RefuseLoad(c, line, kDrillMomentMessage);
    }
    copyd1(node, mp, 3);
  }
  freed2(T);
}

}  // namespace

// Chooses the routine by element type; the result stays in Fe and adding it to the global vector
// is a separate step. The range tests need the truss and frame constants to be contiguous, from
// _TRUSS_2D to _FRAME_3D, so a type inserted between them would be treated as one of these.
void Calc_Fg_IntPointLoad(int Size, int Element, int ElementType, int Record, int LoadCaseNumber, int nNodes,
                          int PropIndex, const char* OutputControl, const MeshData* Mesh, const int* ElemPropIndex,
                          double* Fe, const char* PointTypes, const InternalPointLoad* IntPointLoads,
                          const PointList* PointElemAdjacency) {
  // Load case 0 is accepted only for trusses and frames; for the other types it is an internal
  // error, not a data error.
  if ((ElementType < _TRUSS_2D || ElementType > _FRAME_3D) && LoadCaseNumber == 0) InternalError(__FILE__, __LINE__);
  // The mapped types make this check inside IntPointLoadElement. Trusses and frames do not pass
  // through it, so their components are checked here, before the closed forms are called.
  if (ElementType >= _TRUSS_2D && ElementType <= _FRAME_3D)
    CheckLoadComponents(kBlock, kCounterLine, LoadCaseNumber, Record, Element, ElementType, IntPointLoads[Record].Load);
  switch (ElementType) {
    case _TRUSS_2D:
      Calc_Fg_IntPointLoadTruss2D(Size, Element, Record, LoadCaseNumber, nNodes, OutputControl, Mesh, Fe,
                                  IntPointLoads);
      return;
    case _TRUSS_3D:
      Calc_Fg_IntPointLoadTruss3D(Size, Element, Record, LoadCaseNumber, nNodes, OutputControl, Mesh, Fe,
                                  IntPointLoads);
      return;
    case _FRAME_2D:
      Calc_Fg_IntPointLoadFrame2D(Size, Element, Record, LoadCaseNumber, nNodes, OutputControl, Mesh, Fe,
                                  IntPointLoads);
      return;
    // Of the routines called here, only this one receives PropIndex.
    case _FRAME_3D:
      Calc_Fg_IntPointLoadFrame3D(Size, Element, Record, LoadCaseNumber, nNodes, PropIndex, OutputControl, Mesh, Fe,
                                  IntPointLoads);
      return;
    case _TIMOSHENKO_BEAM_3D:
      Calc_Fg_IntPointLoadTimoshenkoBeam3D(Size, Element, Record, LoadCaseNumber, nNodes, Mesh, Fe, IntPointLoads);
      return;
    case _PLANE_STRESS_QUAD:
      Calc_Fg_IntPointLoadPlaneStressQuad(Size, Element, Record, LoadCaseNumber, nNodes, Mesh, Fe, IntPointLoads);
      return;
    case _PLANE_STRAIN_QUAD:
      Calc_Fg_IntPointLoadPlaneStrainQuad(Size, Element, Record, LoadCaseNumber, nNodes, Mesh, Fe, IntPointLoads);
      return;
    case _MINDLIN_SLAB_QUAD:
      Calc_Fg_IntPointLoadMindlinSlabQuad(Size, Element, Record, LoadCaseNumber, nNodes, Mesh, Fe, IntPointLoads);
      return;
    case _MINDLIN_SHELL_QUAD:
      Calc_Fg_IntPointLoadMindlinShellQuad(Size, Element, Record, LoadCaseNumber, nNodes, OutputControl, Mesh, Fe,
                                           PointTypes, ElemPropIndex, IntPointLoads, PointElemAdjacency);
      return;
    case _AHMAD_SHELL_QUAD:
      Calc_Fg_IntPointLoadAhmadShellQuad(Size, Element, Record, LoadCaseNumber, nNodes, OutputControl, Mesh, Fe,
                                         PointTypes, ElemPropIndex, IntPointLoads, PointElemAdjacency);
      return;
    case _SOLID_HEXA:
      Calc_Fg_IntPointLoadSolidHexa(Size, Element, Record, LoadCaseNumber, nNodes, Mesh, Fe, IntPointLoads);
      return;
    // Cables, interfaces and the types without element routines carry no internal point load.
    default:
      RefuseLoadOnElementType(LoadReportContext{
          "Calculating the internal point load contribution to the global load vector:\n", LoadCaseNumber, kBlock,
          kCounterLine, Record, Element, GetElementTypeInfo(ElementType).keyword, nullptr});
  }
}

// The null arguments stand for the shell data, which the common routine does not reach for this
// type.
void Calc_Fg_IntPointLoadPlaneStressQuad(int Size, int Element, int Record, int LoadCaseNumber, int nNodes,
                                         const MeshData* Mesh, double* Fe, const InternalPointLoad* IntPointLoads) {
  IntPointLoadElement(_PLANE_STRESS_QUAD, Size, Element, Record, LoadCaseNumber, nNodes, nullptr, Mesh, Fe,
                      IntPointLoads, nullptr, nullptr, nullptr);
}

void Calc_Fg_IntPointLoadPlaneStrainQuad(int Size, int Element, int Record, int LoadCaseNumber, int nNodes,
                                         const MeshData* Mesh, double* Fe, const InternalPointLoad* IntPointLoads) {
  IntPointLoadElement(_PLANE_STRAIN_QUAD, Size, Element, Record, LoadCaseNumber, nNodes, nullptr, Mesh, Fe,
                      IntPointLoads, nullptr, nullptr, nullptr);
}

// The slab is located in its plane by two natural coordinates, like the plane elements, so no
// distance from a surface is tested.
void Calc_Fg_IntPointLoadMindlinSlabQuad(int Size, int Element, int Record, int LoadCaseNumber, int nNodes,
                                         const MeshData* Mesh, double* Fe, const InternalPointLoad* IntPointLoads) {
  IntPointLoadElement(_MINDLIN_SLAB_QUAD, Size, Element, Record, LoadCaseNumber, nNodes, nullptr, Mesh, Fe,
                      IntPointLoads, nullptr, nullptr, nullptr);
}

// Specified moments above kSmall are refused for this type, with their values, before the point is
// located.
void Calc_Fg_IntPointLoadSolidHexa(int Size, int Element, int Record, int LoadCaseNumber, int nNodes,
                                   const MeshData* Mesh, double* Fe, const InternalPointLoad* IntPointLoads) {
  IntPointLoadElement(_SOLID_HEXA, Size, Element, Record, LoadCaseNumber, nNodes, nullptr, Mesh, Fe, IntPointLoads,
                      nullptr, nullptr, nullptr);
}

// The point must lie on the beam axis within the tolerance of LocateLoadPoint; an eccentric point
// is refused, not replaced by a force and a moment on the axis.
void Calc_Fg_IntPointLoadTimoshenkoBeam3D(int Size, int Element, int Record, int LoadCaseNumber, int nNodes,
                                          const MeshData* Mesh, double* Fe, const InternalPointLoad* IntPointLoads) {
  IntPointLoadElement(_TIMOSHENKO_BEAM_3D, Size, Element, Record, LoadCaseNumber, nNodes, nullptr, Mesh, Fe,
                      IntPointLoads, nullptr, nullptr, nullptr);
}

// Shells need the point types and the adjacency because the axes for the moments belong to the
// mesh point and not to this element alone.
void Calc_Fg_IntPointLoadMindlinShellQuad(int Size, int Element, int Record, int LoadCaseNumber, int nNodes,
                                          const char* OutputControl, const MeshData* Mesh, double* Fe,
                                          const char* PointTypes, const int* ElemPropIndex,
                                          const InternalPointLoad* IntPointLoads,
                                          const PointList* PointElemAdjacency) {
  IntPointLoadElement(_MINDLIN_SHELL_QUAD, Size, Element, Record, LoadCaseNumber, nNodes, OutputControl, Mesh, Fe,
                      IntPointLoads, PointTypes, ElemPropIndex, PointElemAdjacency);
}

void Calc_Fg_IntPointLoadAhmadShellQuad(int Size, int Element, int Record, int LoadCaseNumber, int nNodes,
                                        const char* OutputControl, const MeshData* Mesh, double* Fe,
                                        const char* PointTypes, const int* ElemPropIndex,
                                        const InternalPointLoad* IntPointLoads, const PointList* PointElemAdjacency) {
  IntPointLoadElement(_AHMAD_SHELL_QUAD, Size, Element, Record, LoadCaseNumber, nNodes, OutputControl, Mesh, Fe,
                      IntPointLoads, PointTypes, ElemPropIndex, PointElemAdjacency);
}
