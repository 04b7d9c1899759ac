// Edge loads of the Mindlin slab, the Mindlin shell and the Ahmad shell: equivalent
// nodal forces by integration with the load case's rule.
#include <cmath>
#include <cstdio>

#include "elements/kernel.h"
#include "elements/shell_solid.h"
#include "loads/load_kernel.h"
#include "model/outputcontrol.h"
#include "numcore/numcore.h"

namespace {

// What the three surface families need besides the common inputs.
struct EdgeFamily {
  // Selects the family: any code other than the slab's takes the shell path in EdgeLoadQuad. It
  // also names the element type in refusals.
  int typeCode;                 // _MINDLIN_SLAB_QUAD, _MINDLIN_SHELL_QUAD or _AHMAD_SHELL_QUAD
  // Null for the slab, like the three pointers below. ShellEdgeMomentsToPointAxes alone reads
  // these four, and EdgeLoadQuad calls it only for shells.
  const char* OutputControl;    // shells
  const char* PointTypes;       // shells
  const int* ElemPropIndex;     // shells
  const PointList* Adjacency;   // shells
};

// The record's edge, number of values, kind of force and direction.
void CheckEdgeLoadRecord(const LoadReportContext& ctx, const EdgeLoad& rec, int m) {
  // EdgeLoadQuad uses the record's edge, count and direction without checking them again, so it
  // relies on a refusal here not returning.
  auto fault = [&](const char* detail, const char* msg) { RefuseLoad(ctx, detail, msg); };
  char line[200];
  if (rec.Edge < 1 || rec.Edge > 4) {
    std::snprintf(line, sizeof line, "   -> Specified edge: %d\n", rec.Edge);
    fault(line, "The specified edge does not exist in the element.");
  }
  // One value means a uniform load; otherwise there is one value per edge node, so m is 2 for a
  // 4-node element and 3 for 8 or 9 nodes.
  if (rec.ValueCount != 1 && rec.ValueCount != m) {
    std::snprintf(line, sizeof line, "   -> Number of values: %d\n", rec.ValueCount);
    fault(line, "The number of load values must be 1 or the number of nodes of the edge.");
  }
  // 1 is a force and 2 a moment; EdgeLoadQuad turns them into the offsets 0 and 3 within a node's
  // six entries.
  if (rec.ForceKind != 1 && rec.ForceKind != 2) {
    std::snprintf(line, sizeof line, "   -> Type of generalized force: %d\n", static_cast<int>(rec.ForceKind));
    fault(line, "The specified type of generalized force is not valid.");
  }
  // 'G' is a global axis, 'E' an axis of the edge itself (1 tangent, 2 surface normal, 3 in-plane
  // normal), and 'S' an auxiliary vector picked by DirCode.
  const bool dirOk = ((rec.DirKind == 'G' || rec.DirKind == 'E') && rec.DirCode >= 1 && rec.DirCode <= 3) ||
                     rec.DirKind == 'S';
  if (!dirOk) {
    std::snprintf(line, sizeof line, "   -> Direction: %c %d\n", rec.DirKind, rec.DirCode);
    fault(line, "The specified direction is not valid for this element.");
  }
}

// The slab has the dofs u3, r1, r2 only: a load on another dof is refused.
void CheckSlabEdgeLoadDofs(const LoadReportContext& ctx, int nNodes, const double* Fe) {
  // Indexed by dof number 1 to 6, so entry 0 is a filler.
  static const bool kPresent[7] = {false, false, false, true, true, true, false};
  // Testing the integrated vector rather than the record covers each kind of direction at once. A
  // force along the edge tangent, for instance, leaves values in dofs 1 or 2 and is refused here.
  for (int k = 1; k <= nNodes; k++)
    for (int j = 1; j <= 6; j++)
      if (!kPresent[j] && std::fabs(Fe[6 * (k - 1) + j]) > kSmall)
        RefuseLoad(ctx, nullptr,
                   "The load has a component along a degree of freedom that the\n"
                   "element does not have: a slab edge load may only be a force\n"
                   "along XG3 or a moment about XG1 or XG2.");
}

// Edge moments of a shell turned to the coplanar axes of each point that is not a
// global-axes point; a drilling component is refused.
void ShellEdgeMomentsToPointAxes(const EdgeFamily& fam, const LoadReportContext& ctx, int Element, int m, int edge,
                                 const int* en, const MeshData* Mesh, double* Fe) {
  int** ElemNodes = Mesh->ElemNodes;
  char line[200];
  double** T;
  allocd2(&T, 3, 3);
  for (int k = 1; k <= m; k++) {
    const int pt = ElemNodes[Element][en[k]];
    // A 'G' point keeps its moments in global axes, as the integration left them.
    if (fam.PointTypes[pt] == 'G') continue;
    CalcMat_T_GCStoCCS_Point(pt, fam.OutputControl, fam.ElemPropIndex, Mesh->ElemNodeCount, ElemNodes, T,
                             Mesh->PointCoord, fam.Adjacency, Mesh->ElemProps);
    // Shifted so that mom[1..3] are the node's moments: for local node 2 the base is Fe[9] and the
    // moments are Fe[10..12].
    double* mom = &Fe[6 * (en[k] - 1) + 3];
    double mp[4];
    multd2d1(mp, T, mom, 3, 3);
    // The third component is the moment about the normal of the coplanar axes, the drilling one.
    // Nothing is written back to this point before the test.
    if (std::fabs(mp[3]) > kSmall) {
      // Works on a copy because ctx is const and shared; clearing counterFormat changes the
      // heading of this refusal alone.
      LoadReportContext drill = ctx;
      drill.counterFormat = nullptr;
      std::snprintf(line, sizeof line,
                    "   -> Loaded edge: %d\n   -> Type of generalized force: _MOM (Moment)\n"
                    "   -> Loaded edge point: %d",
                    edge, pt);
      RefuseLoad(drill, line, kDrillMomentMessage);
    }
    copyd1(mom, mp, 3);
  }
  freed2(T);
}

// Sums w q(s) J N_k(s) d over the points of the line rule. The intensity is interpolated with the
// edge's own shape functions, and the direction is found again at each point, so it follows a
// curved edge. Fe is overwritten, not added to, and is indexed from 1.
void EdgeLoadQuad(const EdgeFamily& fam, int Size, int RecordNumber, int Element, int LoadCaseNumber, int nNodes,
                  const LoadCaseParameters* Params, const MeshData* Mesh, double* Fe, const EdgeLoad* EdgeLoads) {
  // Each node has six entries in every family; the slab leaves those of its missing dofs at zero.
  if (Size != 6 * nNodes) InternalError(__FILE__, __LINE__);
  int** ElemNodes = Mesh->ElemNodes;
  double** PointCoord = Mesh->PointCoord;
  const LoadReportContext ctx = EdgeLoadReportContext(LoadCaseNumber, RecordNumber, Element, fam.typeCode);
  auto fault = [&](const char* detail, const char* msg) { RefuseLoad(ctx, detail, msg); };
  const EdgeLoad& rec = EdgeLoads[RecordNumber];
  const bool shell = fam.typeCode != _MINDLIN_SLAB_QUAD;

  // Nodes on one edge: two for a straight-sided element, three when there are mid-side nodes. The
  // centre node of the 9-node element is on no edge.
  int m;
  switch (nNodes) {
    case 4: m = 2; break;
    case 8:
    case 9: m = 3; break;
    default: InternalError(__FILE__, __LINE__);
  }
  const int edge = rec.Edge;
  // Must come before the edge number and the values are used to pick nodes and intensities.
  CheckEdgeLoadRecord(ctx, rec, m);
  double q[4];
  // A single value 5 on a three-node edge becomes q = 5, 5, 5; three values are taken node by
  // node.
  for (int k = 1; k <= m; k++) q[k] = rec.Values[rec.ValueCount == 1 ? 1 : k];

  // Renumbered element (loaded edge first) for the surface normal of the shells.
  double sigN = 1.0, sigT = 1.0;
  int perm[10], en[4];
  double **Xr = nullptr, **Xe;
  if (shell) {
    // Gives the node order perm and the two signs that are applied below to the surface normal and
    // to the in-plane normal.
    CalcNodeFaceEdgeQuad(edge, nNodes, &sigN, &sigT, perm);
    allocd2(&Xr, nNodes, 3);
    for (int k = 1; k <= nNodes; k++)
      for (int j = 1; j <= 3; j++) Xr[k][j] = PointCoord[ElemNodes[Element][perm[k]]][j];
  }
  // Element-local numbers of the edge nodes; q, Xe and the shape functions all follow this order.
  CalcNodeEdgeQuad(edge, nNodes, en);
  allocd2(&Xe, m, 3);
  for (int k = 1; k <= m; k++)
    for (int j = 1; j <= 3; j++) Xe[k][j] = PointCoord[ElemNodes[Element][en[k]]][j];

  int p[2];
  const double *a[2], *w[2];
  // Only index 1 of p, a and w is used, as an edge has one parametric direction.
  GetLoadCaseLineRule(ctx, Params, Mesh, p, &a[1], &w[1]);

  zerod1(Fe, Size);
  const int off = rec.ForceKind == 1 ? 0 : 3;
  for (int i = 1; i <= p[1]; i++) {
    const double s = a[1][i];
    double N[4], dN[4], g[4] = {0, 0, 0, 0};
    CalcShapeFuncLine(m, s, N);
    CalcShapeFuncDerivLine(m, s, dN);
    double qs = 0.0;
    for (int k = 1; k <= m; k++) {
      // With nodal values 0 and 6 on a two-node edge, the midpoint s = 0 gets 3.
      qs += N[k] * q[k];
      for (int j = 1; j <= 3; j++) g[j] += dN[k] * Xe[k][j];
    }
    // Length of dx/ds, that is edge length per unit of s: a straight two-node edge of length 4
    // gives 2. It is tested before the tangent is divided by it.
    const double J = normd1(g, 3);
    if (LineJacobianIsNull(J, m, 3, Xe))
      fault(nullptr, "Jacobian norm is null:\nelement geometry and/or mesh connectivity must be changed.");
    double d[4] = {0, 0, 0, 0}, tan[4], nrm[4];
    for (int j = 1; j <= 3; j++) tan[j] = g[j] / J;
    switch (rec.DirKind) {
      case 'G':
        d[rec.DirCode] = 1.0;
        break;
      case 'S':
        // The vector is used as stored, so its length scales the load.
        copyd1(d, Mesh->AuxVectors[rec.DirCode].v, 3);
        break;
      default:  // 'E'
        if (rec.DirCode == 1) {
          copyd1(d, tan, 3);
          break;
        }
        if (shell) {
          // In the renumbered element the loaded edge is the side where the second coordinate is
          // -1, so the point of the edge rule is (s, -1). Entry 0 is a filler.
          const double sn[3] = {0.0, s, -1.0};
          CalcVectNormalElem(Element, 2, nNodes, nrm, sn, Xr);
        } else {
          // The slab lies in the x1-x2 plane, so its normal is x3 everywhere.
          nrm[1] = nrm[2] = 0.0;
          nrm[3] = 1.0;
        }
        if (rec.DirCode == 2) {
          for (int j = 1; j <= 3; j++) d[j] = (shell ? sigN : 1.0) * nrm[j];
        } else {
          // Normal to the edge within the surface. The order of the factors sets its sense: normal
          // x3 and tangent x1 give x2, and the sign below then reverses it where needed.
          crossd1(d, nrm, tan);
          const double sig = shell ? sigT : (edge == 1 || edge == 3 ? 1.0 : -1.0);
          scaled1(d, 3, sig);
        }
        break;
    }
    const double f = w[1][i] * qs * J;
    for (int k = 1; k <= m; k++) {
      // For local node 3 the base is 12 with a force, filling entries 13 to 15, and 15 with a
      // moment, filling 16 to 18.
      const int b = 6 * (en[k] - 1) + off;
      for (int j = 1; j <= 3; j++) Fe[b + j] += f * N[k] * d[j];
    }
  }

  // Both steps need the finished sums. Shell forces stay in global axes; only moments are turned.
  if (!shell)
    CheckSlabEdgeLoadDofs(ctx, nNodes, Fe);
  else if (rec.ForceKind == 2)
    ShellEdgeMomentsToPointAxes(fam, ctx, Element, m, edge, en, Mesh, Fe);

  freed2(Xe);
  if (Xr != nullptr) freed2(Xr);
}

}  // namespace

void Calc_Fg_EdgeLoadMindlinSlabQuad(int Size, int Record, int Element, int LoadCaseNumber, int nNodes,
                                     const LoadCaseParameters* Params, const MeshData* Mesh, double* Fe,
                                     const EdgeLoad* EdgeLoads) {
  // The null pointers are never followed, since the slab path skips the turning of moments.
  const EdgeFamily fam{_MINDLIN_SLAB_QUAD, nullptr, nullptr, nullptr, nullptr};
  EdgeLoadQuad(fam, Size, Record, Element, LoadCaseNumber, nNodes, Params, Mesh, Fe, EdgeLoads);
}

void Calc_Fg_EdgeLoadMindlinShellQuad(int Size, int Record, int Element, int LoadCaseNumber, int nNodes,
                                      const char* OutputControl, const LoadCaseParameters* Params,
                                      const MeshData* Mesh, const int* ElemPropIndex, double* Fe,
                                      const char* PointTypes, const EdgeLoad* EdgeLoads,
                                      const PointList* PointElemAdjacency) {
  // The initialisers follow the field order of EdgeFamily, which differs from the order of this
  // function's parameters.
  const EdgeFamily fam{_MINDLIN_SHELL_QUAD, OutputControl, PointTypes, ElemPropIndex, PointElemAdjacency};
  EdgeLoadQuad(fam, Size, Record, Element, LoadCaseNumber, nNodes, Params, Mesh, Fe, EdgeLoads);
}

void Calc_Fg_EdgeLoadAhmadShellQuad(int Size, int Record, int Element, int LoadCaseNumber, int nNodes,
                                    const char* OutputControl, const LoadCaseParameters* Params, const MeshData* Mesh,
                                    const int* ElemPropIndex, double* Fe, const char* PointTypes,
                                    const EdgeLoad* EdgeLoads, const PointList* PointElemAdjacency) {
  // Differs from the Mindlin shell in the type code alone; the integration is the same.
  const EdgeFamily fam{_AHMAD_SHELL_QUAD, OutputControl, PointTypes, ElemPropIndex, PointElemAdjacency};
  EdgeLoadQuad(fam, Size, Record, Element, LoadCaseNumber, nNodes, Params, Mesh, Fe, EdgeLoads);
}
