// Line springs along an edge of their host element and surface springs over a face: an
// elastic bed of stiffness k per unit length (area) acting on the edge's (face's)
// motion in one direction, integrated with the edge's (face's) shape functions:
// Ke += sum_j w_j k(s_j) |J| b b^T, with b the shape functions placed on the host's
// dofs along the direction.
#include <cmath>
#include <cstdio>

#include "elements/kernel.h"
#include "history/history.h"
#include "materials/material_table.h"
#include "materials/spring_laws.h"
#include "model/mesh.h"
#include "model/outputcontrol.h"
#include "numcore/numcore.h"
#include "springs/springs.h"

namespace {

// Adds the stiffness of distributed springs to the matrix of the element they rest on or, for
// nonlinear laws, on request their internal forces to the element vector. An entry routine settles
// the host kind, the direction is checked against that host, and a sampler walks the integration
// points, handing each one's vector b and weighted length or area to a callback. The linear
// callback interpolates nodal stiffnesses; the nonlinear one asks the material law, using the
// history record of that point. Arrays count from 1, and refused input ends the run through
// errexit or InternalError.
constexpr double kTiny = 1e-8;

// Indexed by the dof code of a line spring, 1 or 2. Entry 0 is a filler: surface springs pass 0
// and have the dof line switched off.
const char* const kDofKeywords[3] = {"", "_TRANS (translational)", "_ROT (rotational)"};

// Context of the refusals of one spring on its host.
struct HostContext {
  // Selects the block names in the messages and the table from which a direction gets its keyword.
  bool line;  // line spring, else surface spring
  int spring;
  int elem;
  int type;
  // The linear springs leave it out of their initialisers, so it stays null and PrintContext
  // writes its own heading.
  const char* title = nullptr;  // nonlinear springs: the title of the step
};

// Writes the common heading and returns; the caller adds its own lines and then ends the run.
void PrintContext(const HostContext& c) {
  // Pushes out buffered normal output first, so that the message on stderr follows what was
  // printed before it.
  std::fflush(stdout);
  if (c.title != nullptr)
    std::fprintf(stderr, "\n%s\n   -> Block name: %s\n   -> %s spring counter: %d\n", c.title,
                 c.line ? "<LINE_SPRINGS>" : "<SURFACE_SPRINGS>", c.line ? "Line" : "Surface", c.spring);
  else if (c.line)
    std::fprintf(stderr,
                 "\nCalculating the line spring contribution\nto the global stiffness matrix:\n"
                 "   -> Block name: <LINE_SPRINGS>\n   -> Line spring counter: %d\n",
                 c.spring);
  else
    std::fprintf(stderr,
                 "\nCalculating the surface spring contribution\nto the global stiffness matrix:\n"
                 "   -> Block name: <SURFACE_SPRINGS>\n   -> Surface spring counter: %d\n",
                 c.spring);
  std::fprintf(stderr, "   -> Element: %d\n   -> Element type: %s\n", c.elem, GetElementTypeInfo(c.type).keyword);
}

// Keyword of a direction (or the auxiliary vector's name).
const char* DirectionKeyword(const MeshData* mesh, bool line, char kind, int index) {
  // Entry 0 of each table is unused because directions count from 1. The same code reads
  // differently by host: kind 'E' with index 2 is "_NN" on a line and "_L2" on a surface.
  static const char* const kG[4] = {"", "_XG1", "_XG2", "_XG3"};
  static const char* const kELine[4] = {"", "_T", "_NN", "_NT"};
  static const char* const kESurf[4] = {"", "_L1", "_L2", "_N"};
  static const char* const kB[4] = {"", "_L1", "_L2", "_L3"};
  // Must come before the range test, because for 'S' the index is the number of an auxiliary
  // vector and may exceed 3.
  if (kind == 'S') return mesh->AuxVectors[index].Name;
  if (index < 1 || index > 3) InternalError(__FILE__, __LINE__);
  switch (kind) {
    case 'G': return kG[index];
    case 'E': return line ? kELine[index] : kESurf[index];
    case 'B': return kB[index];
    default: InternalError(__FILE__, __LINE__);
  }
}

// Ends the run, so callers put no return after it. dofType is used as an index only when withDof
// is set, which lets surface springs pass 0.
[[noreturn]] void RefuseDirection(const HostContext& c, const MeshData* mesh, char kind, int index, int dofType,
                                  bool withDof, const char* message) {
  PrintContext(c);
  std::fprintf(stderr, "   -> Specified type of direction: %s\n", DirectionKeyword(mesh, c.line, kind, index));
  if (withDof) std::fprintf(stderr, "   -> Specified type of degree of freedom: %s\n", kDofKeywords[dofType]);
  errexit(message, 0);
}

const char* const kDirMsg = "The specified type of direction is\nincompatible with the element type.";
const char* const kDirDofMsg =
    "The specified type of direction or type of degree of freedom\nincompatible with the element type.";

// Sampling rule of a spring: pattern 0 gives 3 points per direction.
void SpringRule(const HostContext& c, const MeshData* mesh, int type, int pattern, int dir, const double** a,
                const double** w, int* n) {
  // dir matters only when a pattern is named: a pattern with 2 points along the first direction
  // and 4 along the second gives 2 for dir 1 and 4 for dir 2, while pattern 0 gives 3 for both.
  // The returned pointers lead into the shared rule table, so callers must neither free nor change
  // them.
  int count = 3;
  if (pattern > 0) {
    const NumericalIntegration& r = mesh->Integrations[pattern];
    count = dir == 1 ? Integ_G_S1(r) : Integ_G_S2(r);
    // A zero count means that the pattern lacks the parameter for this direction. That is an input
    // mistake, so it gets a message of its own before the internal range test below.
    if (count == 0) {
      PrintContext(c);
      std::fprintf(stderr, "   -> Specified integration name: %s\n", r.Name);
      errexit(c.line ? "Integration pattern is incomplete.\nThe parameter _G_S1_k is missing."
                     : "Integration pattern is incomplete.\nThe parameters _G_S1_k and/or _G_S2_k are missing.",
              0);
    }
  }
  // Rules outside the table were refused at set-up.
  if ((type != kIntGLEG && type != kIntGLOB) || count < 1 || count > 10 || (type == kIntGLOB && count < 2))
    InternalError(__FILE__, __LINE__);
  *a = IntegrationRuleTable.abscissa[type][count];
  *w = IntegrationRuleTable.weight[type][count];
  *n = count;
}

// Nodal stiffness values of the spring's m materials on `nodes` edge or face nodes.
void NodalStiffness(const HostContext& c, const MeshData* mesh, int kind, int m, const int* materials, int nodes,
                    int face, int edge, double* k) {
  // Only linear laws reduce to a constant per node; the nonlinear kinds go through
  // LineSpringOnHost_NL and SurfSpringOnHost_NL.
  if (!SpringKindIsLinear(kind)) InternalError(__FILE__, __LINE__);
  // Either one material serves the whole edge or face, or there is one for each node. With 3 edge
  // nodes, m = 1 and m = 3 pass and m = 2 is refused.
  if (m != 1 && m != nodes) {
    PrintContext(c);
    if (c.line) {
      std::fprintf(stderr, "   -> Loaded face: %d\n   -> Loaded edge: %d\n", face, edge);
      std::fprintf(stderr, "   -> Specified n. of nodes of the edge of the element: %d\n", m);
      std::fprintf(stderr, "   -> N. of nodes of the edge of the element: %d\n", nodes);
      errexit("The specified n. of nodes is not compatible with the n. of\nnodes of the edge of the element.", 0);
    }
    std::fprintf(stderr, "   -> Specified n. of nodes of the face of the element: %d\n", m);
    std::fprintf(stderr, "   -> N. of nodes of the face of the element: %d\n", nodes);
    errexit("The specified n. of nodes is not compatible with the n. of\nnodes of the face of the element.", 0);
  }
  // Writes k[1..nodes], so the caller's array needs nodes + 1 places. The values follow the listed
  // order of the materials, which for a reversed solid face is not yet the order of the shape
  // functions.
  for (int i = 1; i <= nodes; i++)
    k[i] = LinearSpringStiffness(mesh->SpringMaterials[kind][materials[m == 1 ? 1 : i]]);
}

// The negative case comes from flat surface hosts alone, whose area is a signed determinant. Edge
// lengths and the areas of faces in space are norms, so those can only vanish.
[[noreturn]] void NullJacobian(const HostContext& c, bool negative) {
  PrintContext(c);
  errexit(negative ? "Jacobian determinant is negative:\nelement geometry and/or mesh connectivity must be changed."
                   : "Jacobian determinant is null:\nelement geometry and/or mesh connectivity must be changed.",
          0);
}

// Ke += f b b^T over the n entries of b.
void AddOuter(int n, double f, const double* b, double** K) {
  // Adds in place, so K must hold valid values or zeros beforehand. With f = 8 and b = (0.5, 0,
  // 0.5), entries (1,1), (1,3), (3,1) and (3,3) each gain 2.
  for (int r = 1; r <= n; r++) {
    // b is zero at the dofs off the loaded edge or face; such a row would only gain zeros.
    if (b[r] == 0.0) continue;
    for (int s = 1; s <= n; s++) K[r][s] += f * b[r] * b[s];
  }
}

// ---- line springs ---------------------------------------------------------------------------

enum LineHostKind { kLineSolid, kLineAhmad, kLineMindlinShell, kLineSlab, kLinePlane, kLineBeam };

// Working geometry of one line spring. LineSpringSamples owns it: Xe and Xf are allocated while it
// is filled and freed at the end of that function. sigma1 and sigma2 are the factors that
// LineDirectionE puts on the face normal and on the normal lying in the face.
struct LineEdge {
  int ne;            // edge nodes
  // Room for three nodes, as entry 0 is unused.
  int edgePos[4];    // their element node positions
  double** Xe;       // ne x 3
  int nFace;         // face nodes (solid and shells), 0 for the others
  double** Xf;       // nFace x 3, the face reordered so that the edge lies on s2 = -1
  double sigma1, sigma2;
  int edge;
};

// Direction check of a line spring against its host.
void CheckLineDirection(const HostContext& c, LineHostKind host, const LineSpring& r, const MeshData* mesh) {
  const char kind = r.Char1;
  const int index = r.Int7;
  const int dof = r.Char3;
  // These three tests catch malformed records and end in InternalError. Codes that are valid but
  // do not suit the host are refused further down with a message naming the spring.
  if (dof != 1 && dof != 2) InternalError(__FILE__, __LINE__);
  if (kind != 'B' && kind != 'E' && kind != 'G' && kind != 'S') InternalError(__FILE__, __LINE__);
  if (kind != 'S' && (index < 1 || index > 3)) InternalError(__FILE__, __LINE__);
  double v[4] = {0, 0, 0, 0};
  if (kind == 'S') copyd1(v, mesh->AuxVectors[index].v, 3);
  switch (host) {
    case kLineSolid:
    case kLinePlane: {
      // With rotations refused here, the sampler places only translations on solid and plane hosts
      // and needs no shell data for them.
      if (dof == 2) {
        PrintContext(c);
        std::fprintf(stderr, "   -> Specified type of degree of freedom: _ROT (rotational)\n");
        errexit("The specified type of degree o freedom is\nincompatible with the element type.", 0);
      }
      bool ok = kind != 'B';
      // The plane element lies in the X2-X3 plane and its dofs take components 2 and 3, so a
      // direction with a part along X1 is refused. An auxiliary vector (0, 0.6, 0.8) passes, (0.6,
      // 0, 0.8) does not.
      if (host == kLinePlane) {
        if (kind == 'E' && index == 2) ok = false;
        if (kind == 'G' && index == 1) ok = false;
        if (kind == 'S' && std::fabs(v[1]) > kTiny) ok = false;
      }
      if (!ok) RefuseDirection(c, mesh, kind, index, dof, false, kDirMsg);
      return;
    }
    case kLineAhmad:
    case kLineMindlinShell: {
      // A translational spring may take any direction but the beam axes 'B'. A rotational one is
      // accepted about the edge tangent alone, which is kind 'E' with index 1.
      const bool ok = kind != 'B' && (dof == 1 || (kind == 'E' && index == 1));
      if (!ok) RefuseDirection(c, mesh, kind, index, dof, true, kDirDofMsg);
      return;
    }
    case kLineSlab: {
      bool ok = kind != 'B';
      // The slab's first dof is its translation along X3, so a translational spring must act along
      // that axis, whichever way the direction is given.
      if (ok && dof == 1)
        ok = (kind == 'E' && index == 2) || (kind == 'G' && index == 3) ||
             (kind == 'S' && std::fabs(v[1]) <= kTiny && std::fabs(v[2]) <= kTiny);
      if (!ok) RefuseDirection(c, mesh, kind, index, dof, true, kDirDofMsg);
      return;
    }
    case kLineBeam: {
      // A beam takes its own axes 'B' in place of the edge axes 'E'. A rotational spring is
      // accepted about local axis 1 alone.
      const bool ok = kind != 'E' && (dof == 1 || (kind == 'B' && index == 1));
      if (!ok) RefuseDirection(c, mesh, kind, index, dof, true, kDirDofMsg);
      return;
    }
  }
  // Each case above returns or ends the run, so this is reached only when host holds a value
  // outside the enumeration.
  InternalError(__FILE__, __LINE__);
}

// Edge node lists and coordinates of a solid or quadrilateral host.
void LineEdgeGeometry(const HostContext& c, LineHostKind host, const LineSpring& r, int nNodes, const MeshData* mesh,
                      LineEdge* g) {
  // g->ne must be set before the call, because it sizes Xe. Two node sets are gathered: the edge,
  // over which the spring is integrated, and the face around it, which supplies the normal.
  const int* en = mesh->ElemNodes[c.elem];
  int facePos[10];
  g->edge = r.Int6;
  g->sigma1 = g->sigma2 = 1.0;
  if (host == kLineSolid) {
    // Any node count other than 8 is taken to mean faces of 8 nodes.
    g->nFace = nNodes == 8 ? 4 : 8;
    // Face and edge are given separately, so the pair may not meet. The lookup then returns false
    // and the run ends before facePos is used.
    if (!CalcNodeFaceEdgeSolidHexa(r.Int6, r.Int5, nNodes, &g->sigma1, &g->sigma2, facePos)) {
      PrintContext(c);
      std::fprintf(stderr, "   -> Specified face: %d\n   -> Specified edge: %d\n", r.Int5, r.Int6);
      errexit("The specified face does not contain the specified edge.", 0);
    }
    CalcNodeEdgeSolidHexa(r.Int6, nNodes, g->edgePos);
  } else {
    // The face of a quadrilateral is the element itself, so the edge number alone settles the
    // geometry.
    g->nFace = nNodes;
    CalcNodeFaceEdgeQuad(r.Int6, nNodes, &g->sigma1, &g->sigma2, facePos);
    CalcNodeEdgeQuad(r.Int6, nNodes, g->edgePos);
  }
  allocd2(&g->Xe, g->ne, 3);
  allocd2(&g->Xf, g->nFace, 3);
  for (int i = 1; i <= g->ne; i++) copyd1(g->Xe[i], mesh->PointCoord[en[g->edgePos[i]]], 3);
  for (int i = 1; i <= g->nFace; i++) copyd1(g->Xf[i], mesh->PointCoord[en[facePos[i]]], 3);
}

// Element direction of a line spring at s: "_T", "_NN", "_NT".
void LineDirectionE(LineHostKind host, int index, const LineEdge& g, int elem, double s, double* d) {
  // Index 1 returns the edge tangent as it is, with no sign factor. The other two directions are
  // built from it and from the normal.
  double t[4], nrm[4], tmp[4];
  CalcVectTangentElem(3, elem, g.ne, s, t, g.Xe);
  if (index == 1) {
    copyd1(d, t, 3);
    return;
  }
  if (host == kLinePlane) {
    if (index != 3) InternalError(__FILE__, __LINE__);
    const double e1[4] = {0.0, 1.0, 0.0, 0.0};
    // The product e1 x t is (0, -t3, t2), which stays in the X2-X3 plane and is perpendicular to
    // the edge. For t = (0, 1, 0) it is (0, 0, 1); edges 1 and 3 keep that direction and edges 2
    // and 4 turn it round.
    const double sigma = (g.edge == 1 || g.edge == 3) ? 1.0 : -1.0;
    crossd1(tmp, e1, t);
    for (int j = 1; j <= 3; j++) d[j] = sigma * tmp[j];
    return;
  }
  // The second face coordinate stays at -1, where Xf places the edge, so the normal is taken on
  // the edge and not in the middle of the face; on a curved face the two differ.
  const double sv[3] = {0.0, s, -1.0};
  CalcVectNormalElem(elem, 2, g.nFace, nrm, sv, g.Xf);
  if (index == 2) {
    for (int j = 1; j <= 3; j++) d[j] = g.sigma1 * nrm[j];
    return;
  }
  if (index != 3) InternalError(__FILE__, __LINE__);
  // A solid thus ends with the factor sigma1 sigma2, a shell with sigma2 alone. With both at -1
  // the solid's direction keeps its sign and the shell's is reversed.
  if (host == kLineSolid) scaled1(nrm, 3, g.sigma1);
  crossd1(tmp, nrm, t);
  for (int j = 1; j <= 3; j++) d[j] = g.sigma2 * tmp[j];
}

// Coplanar rule of a rotational line spring on a shell node: r' = R r, no drill part.
void ShellRotation(const HostContext& c, LineHostKind host, int node, const LineSpringHostData& h,
                   const MeshData* mesh, double** Rm, double* r) {
  const int point = mesh->ElemNodes[c.elem][node];
  // Points of type 'G' keep global rotation components, so r is left as it came in.
  if (h.PointTypes[point] == 'G') return;
  if (host != kLineAhmad && host != kLineMindlinShell) InternalError(__FILE__, __LINE__);
  CalcMat_T_GCStoCCS_Point(point, h.OutputControl, h.ElemPropIndex, mesh->ElemNodeCount, mesh->ElemNodes, Rm,
                           mesh->PointCoord, h.PointElemAdjacency, mesh->ElemProps);
  double rr[4];
  multd2d1(rr, Rm, r, 3, 3);
  // The third component of rr is the part along the normal of the coplanar elements, the drill. r
  // already carries the shape function value, so the limit applies to N[i] d: (0.3, 0.4, 0)
  // passes, while (0.3, 0, 0.4) ends the run.
  if (std::fabs(rr[3]) > kTiny) {
    PrintContext(c);
    std::fprintf(stderr, "   -> Type of degree of freedom: _ROT (rotational)\n   -> Loaded edge point: %d", point);
    errexit("When a rotacional line spring is applied to a coplanar point, the drill\ncomponent must be null.\n"
            "(Note: the drill degree of freedom is a rotation whose vector\nis normal to the coplanar elements.)\n"
            "When such line spring needs to be applied to a coplanar point,\nan embedded frame beam must be added to "
            "convert the coplanar\npoint into a kink point.",
            0);
  }
  copyd1(r, rr, 3);
}

// The sampling points of a line spring on its host: visit(j, N, w L, b) with b the edge
// shape functions along the direction placed on the host's dofs (n entries).
template <class Visit>
void LineSpringSamples(const HostContext& c, LineHostKind host, int type, int elem, int spring, int nNodes,
                       int property, const LineSpringHostData* h, const MeshData* mesh, Visit visit) {
  // Serves stiffness and forces alike: b is built here, and visit decides what is added with it.
  // The direction must have been checked for this host beforehand, as the code below relies on
  // what the check excludes. h may be null unless a rotational spring sits on a shell.
  const LineSpring& r = mesh->LineSprings[spring];
  const int nd = GetElementTypeInfo(type).dofsPerNode;
  // The braces zero all members. A beam has no face and leaves Xf null, and the release at the end
  // depends on that.
  LineEdge g{};
  g.ne = LineSpringEdgeNodes(type, nNodes);
  if (g.ne == 0) InternalError(__FILE__, __LINE__);
  if (host == kLineBeam) {
    // A beam is its own edge, so the edge nodes are the element's nodes in their order.
    for (int i = 1; i <= g.ne; i++) g.edgePos[i] = i;
    allocd2(&g.Xe, g.ne, 3);
    CalcMat_ElemNodeCoord(elem, _TIMOSHENKO_BEAM_3D, nNodes, mesh->ElemNodes, g.Xe, mesh->PointCoord);
  } else {
    LineEdgeGeometry(c, host, r, nNodes, mesh, &g);
  }
  const double *a, *w;
  int nPoints;
  SpringRule(c, mesh, r.Code1, r.Code2, 1, &a, &w, &nPoints);
  // Beam: orientation angle of the cross-section axes at the nodes.
  double angle[4] = {0, 0, 0, 0};
  // Scratch space for the rotation matrix of ShellRotation, kept outside the loops so that it is
  // allocated once per spring.
  double** T = nullptr;
  allocd2(&T, 3, 3);
  if (host == kLineBeam) {
    int recs[4];
    CalcPropNodeGeomRecords(nNodes, property, mesh->ElemProps[property], kGeomCs3D, mesh->GeomPatterns,
                            mesh->nFrame3DSections, recs);
    // The section may differ from node to node, and the angle with it. The 'B' branch
    // interpolates: 0.1 and 0.3 at the nodes of a two-node beam give 0.2 at the middle.
    for (int i = 1; i <= nNodes; i++) angle[i] = mesh->Frame3DSections[recs[i]].v[11];
  }
  const int n = nd * nNodes;
  double* b;
  allocd1(&b, n);
  double N[4], dN[4], d[4];
  for (int j = 1; j <= nPoints; j++) {
    const double s = a[j];
    CalcShapeFuncLine(g.ne, s, N);
    CalcShapeFuncDerivLine(g.ne, s, dN);
    // J is the derivative of the position along the edge, so L is the length per unit of s. A
    // straight two-node edge of length 4 has derivatives -0.5 and 0.5, hence L = 2, and rule
    // weights that sum to 2 give back the length 4.
    double J[4] = {0, 0, 0, 0};
    for (int i = 1; i <= g.ne; i++)
      for (int x = 1; x <= 3; x++) J[x] += dN[i] * g.Xe[i][x];
    const double L = normd1(J, 3);
    // Tested before the direction is computed, since an edge without length has no tangent.
    if (L < kTiny) NullJacobian(c, false);
    switch (r.Char1) {
      case 'G':
      case 'S': SpringDirection(mesh, r.Char1, r.Int7, d); break;
      case 'E': LineDirectionE(host, r.Int7, g, elem, s, d); break;
      case 'B': {
        double** Tb;
        allocd2(&Tb, 3, 3);
        CalcMat_T_TimoshenkoBeam3D(elem, nNodes, s, dotd1(N, angle, nNodes), 'N', Tb, g.Xe);
        copyd1(d, Tb[r.Int7], 3);  // local axis in global components
        freed2(Tb);
        break;
      }
      default: InternalError(__FILE__, __LINE__);
    }
    // b is reused from point to point, and the hosts write only the dofs they use, so the former
    // values have to go.
    zerod1(b, n);
    for (int i = 1; i <= g.ne; i++) {
      // Number of dofs before this node. With 6 dofs per node and edge position 3, o is 12, so
      // translations fill b[13..15] and rotations, shifted by first = 3, fill b[16..18].
      const int o = (g.edgePos[i] - 1) * nd;
      switch (host) {
        case kLineSolid:
        case kLineBeam:
        case kLineAhmad:
        case kLineMindlinShell: {
          double v[4] = {0, N[i] * d[1], N[i] * d[2], N[i] * d[3]};
          const int first = r.Char3 == 2 ? 3 : 0;
          // Done node by node, since neighbouring points may differ in type and in their own axes.
          // v is replaced in place before it goes into b.
          if (r.Char3 == 2 && (host == kLineAhmad || host == kLineMindlinShell))
            ShellRotation(c, host, g.edgePos[i], *h, mesh, T, v);

          for (int x = 1; x <= 3; x++) b[o + first + x] = v[x];
          break;
        }
        case kLineSlab:
          if (r.Char3 == 1) {
            // The direction check has left nothing but the X3 axis, so d is not read. Its sign
            // would not matter either, because b enters the stiffness twice.
            b[o + 1] = N[i];
          } else {
            double t[4];
            CalcVectTangentElem(3, elem, g.ne, s, t, g.Xe);
            b[o + 2] = N[i] * t[1];
            b[o + 3] = N[i] * t[2];
          }
          break;
        case kLinePlane:
          // The node's two dofs act along X2 and X3, so the first component of d has no place to
          // go; the direction check refuses directions that need it.
          b[o + 1] = N[i] * d[2];
          b[o + 2] = N[i] * d[3];
          break;
      }
    }
    // w L is the length this point stands for. j numbers the point from 1 and selects the history
    // record of a nonlinear spring. N and b are valid during the call only, as the next point
    // overwrites them.
    visit(j, N, w[j] * L, b, n);
  }
  freed1(b);
  freed2(T);
  if (g.Xf != nullptr) freed2(g.Xf);
  freed2(g.Xe);
}

// Adds one linear spring straight into K, which must already hold the element's matrix or zeros.
// The direction is checked first, so an unsuitable one is refused before materials are read or
// geometry is allocated.
void LineSpringOnHost(LineHostKind host, int type, int elem, int spring, int nNodes, int property,
                      const LineSpringHostData* h, const MeshData* mesh, double** K) {
  const HostContext c{true, spring, elem, type};
  const LineSpring& r = mesh->LineSprings[spring];
  CheckLineDirection(c, host, r, mesh);
  double k[4];
  NodalStiffness(c, mesh, r.SpringMaterialKind, r.nMaterials, r.Material, LineSpringEdgeNodes(type, nNodes), r.Int5,
                 r.Int6, k);
  const int ne = LineSpringEdgeNodes(type, nNodes);
  LineSpringSamples(c, host, type, elem, spring, nNodes, property, h, mesh,
                    [&](int, const double* N, double wL, const double* b, int n) {
                      // The stiffness at the point is interpolated from the nodal values: 100 and
                      // 300 on a two-node edge give 200 at the middle.
                      AddOuter(n, wL * dotd1(N, k, ne), b, K);
                    });
}

// ---- surface springs ------------------------------------------------------------------------

enum SurfHostKind { kSurfSolid, kSurfShell, kSurfSlab, kSurfPlane };

void CheckSurfDirection(const HostContext& c, SurfHostKind host, const SurfSpring& r, const MeshData* mesh) {
  const char kind = r.Char1;
  const int index = r.Int6;
  if (host == kSurfSolid || host == kSurfShell) return;  // every direction
  if (kind != 'E' && kind != 'G' && kind != 'S') InternalError(__FILE__, __LINE__);
  double v[4] = {0, 0, 0, 0};
  if (kind == 'S') copyd1(v, mesh->AuxVectors[index].v, 3);
  bool ok;
  // The slab has one translation, along X3, and the plane element two, along X2 and X3. So the
  // first accepts only its normal and the second only directions within its plane, such as 'G'
  // with index 2 or 3.
  if (host == kSurfSlab)
    ok = (kind == 'E' && index == 3) || (kind == 'G' && index == 3) ||
         (kind == 'S' && std::fabs(v[1]) <= kTiny && std::fabs(v[2]) <= kTiny);
  else
    ok = (kind == 'E' && index != 3) || (kind == 'G' && index != 1) || (kind == 'S' && std::fabs(v[1]) <= kTiny);
  if (!ok) RefuseDirection(c, mesh, kind, index, 0, false, kDirMsg);
}

// Face nodes of a surface spring: the whole element, or a face of the hexahedron run so
// that g1 x g2 points out of the element; from[p] is the face node's place in the
// face's listed order (the order of the spring's nodal values).
int SurfFaceNodes(SurfHostKind host, int type, int nNodes, const SurfSpring& r, int* pos, int* from) {
  // Fills two maps over the face nodes: pos leads to the element's node, from to the place of its
  // material value. Both arrays need nf + 1 entries.
  const int nf = SurfSpringFaceNodes(type, nNodes);
  if (nf == 0) InternalError(__FILE__, __LINE__);
  if (host == kSurfSolid) {
    unsigned char reverse = 0;
    int listed[10];
    CalcNodeFaceSolidHexa(r.Int5, nNodes, &reverse, listed);
    for (int i = 1; i <= nf; i++) {
      // Keeps node 1 and runs through the others backwards, which reverses g1 x g2. For nf = 4,
      // from becomes 1, 4, 3, 2; for nf = 8 it becomes 1, 8, 7, 6, 5, 4, 3, 2.
      from[i] = (reverse && i > 1) ? nf + 2 - i : i;
      pos[i] = listed[from[i]];
    }
  } else {
    // The element is the face, so both maps are the identity and nodal values keep their order.
    for (int i = 1; i <= nf; i++) pos[i] = from[i] = i;
  }
  return nf;
}

// The sampling points of a surface spring: visit(k, N, w1 w2 A, b), k = (i - 1) n2 + j.
template <class Visit>
void SurfSpringSamples(const HostContext& c, SurfHostKind host, int type, int elem, int spring, int nNodes,
                       const MeshData* mesh, Visit visit) {
  const SurfSpring& r = mesh->SurfSprings[spring];
  const int nd = GetElementTypeInfo(type).dofsPerNode;
  // Ten entries hold up to nine nodes, as counting starts at 1.
  int pos[10], from[10];
  const int nf = SurfFaceNodes(host, type, nNodes, r, pos, from);
  double **X3, **X2, **dN, **T;
  allocd2(&X3, nf, 3);
  allocd2(&X2, nf, 2);
  allocd2(&dN, nf, 2);
  allocd2(&T, 3, 3);
  for (int i = 1; i <= nf; i++) copyd1(X3[i], mesh->PointCoord[mesh->ElemNodes[elem][pos[i]]], 3);
  // Slab and plane hosts are measured in their own two coordinates, held in X2. X3 is filled for
  // them too, because the 'E' directions are built from it.
  const bool flat = host == kSurfSlab || host == kSurfPlane;
  if (flat) CalcMat_ElemNodeCoord(elem, type, nNodes, mesh->ElemNodes, X2, mesh->PointCoord);
  const double *a1, *w1, *a2, *w2;
  int n1, n2;
  SpringRule(c, mesh, r.Code1, r.Code2, 1, &a1, &w1, &n1);
  SpringRule(c, mesh, r.Code1, r.Code2, 2, &a2, &w2, &n2);
  const int n = nd * nNodes;
  double* b;
  allocd1(&b, n);
  double N[10], d[4];
  for (int i = 1; i <= n1; i++)
    for (int j = 1; j <= n2; j++) {
      const double s[3] = {0.0, a1[i], a2[j]};
      CalcShapeFuncQuad(nf, N, s);
      CalcShapeFuncDerivQuad(nf, dN, s);
      double A;
      if (flat) {
        // J maps the natural square to the element, and its determinant is the area per unit of
        // natural area. A 2 by 3 rectangle has J = diag(1, 1.5) and A = 1.5; weight products that
        // sum to 4 give back the area 6.
        double J[3][3] = {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}};
        for (int p = 1; p <= nf; p++)
          for (int x = 1; x <= 2; x++)
            for (int y = 1; y <= 2; y++) J[x][y] += X2[p][x] * dN[p][y];
        A = J[1][1] * J[2][2] - J[1][2] * J[2][1];
        // The null test goes first. Once |A| is known to reach kTiny, A < kTiny can only mean a
        // negative value, so the next line reports the right cause.
        if (std::fabs(A) < kTiny) NullJacobian(c, false);
        if (A < kTiny) NullJacobian(c, true);
      } else {
        double g1[4] = {0, 0, 0, 0}, g2[4] = {0, 0, 0, 0}, gn[4];
        for (int p = 1; p <= nf; p++)
          for (int x = 1; x <= 3; x++) {
            g1[x] += dN[p][1] * X3[p][x];
            g2[x] += dN[p][2] * X3[p][x];
          }
        crossd1(gn, g1, g2);
        // A norm has no sign, so only a vanishing area is tested here. Which way a solid's face
        // points is settled by the node order from SurfFaceNodes.
        A = normd1(gn, 3);
        if (A < kTiny) NullJacobian(c, false);
      }
      switch (r.Char1) {
        case 'G':
        case 'S': SpringDirection(mesh, r.Char1, r.Int6, d); break;
        case 'E':
          // Row Int6 of T is the wanted direction in global components. It is computed anew at
          // each point, since it may turn over a curved face.
          CalcMat_T_ElemNormal(elem, type, nf, 'N', s, T, X3);
          copyd1(d, T[r.Int6], 3);
          break;
        default: InternalError(__FILE__, __LINE__);
      }
      zerod1(b, n);
      for (int p = 1; p <= nf; p++) {
        const int o = (pos[p] - 1) * nd;
        switch (host) {
          case kSurfSolid:
          case kSurfShell:
            // Only the first three dofs of a node are filled; the rotations of a shell stay at
            // zero and gain no stiffness.
            for (int x = 1; x <= 3; x++) b[o + x] = N[p] * d[x];
            break;
          // Only the X3 direction passes the check for a slab, so d is not needed.
          case kSurfSlab: b[o + 1] = N[p]; break;
          case kSurfPlane:
            b[o + 1] = N[p] * d[2];
            b[o + 2] = N[p] * d[3];
            break;
        }
      }
      // The point number must match the slots of the spring history. With n2 = 3, the point i = 2,
      // j = 1 has number 4.
      visit((i - 1) * n2 + j, N, w1[i] * w2[j] * A, b, n);
    }
  freed1(b);
  freed2(T);
  freed2(dN);
  freed2(X2);
  freed2(X3);
}

// The spring's own matrix and the element's after the addition, when asked for.
void PrintSurfSpringMats(const char* OutputControl, int flag, int type, int elem, int n, double** Ks, double** K,
                         const char* title1, const char* title2, int face) {
  // The null test has to come first because flag indexes the array. title1 and title2 serve as
  // printf formats and must each hold one %s for the element keyword.
  if (OutputControl == nullptr || OutputControl[flag] != 'Y') return;
  const char* kw = GetElementTypeInfo(type).keyword;
  std::printf(title1, kw);
  std::printf("Element n. %d\n", elem);
  printd2(Ks, n, n, stdout, "CSV", "NoNumbers", "", 1, 'E', 18, 10);
  std::printf(title2, kw);
  std::printf("Element n. %d\n", elem);
  // Face numbers count from 1, so 0 says that there is no face to name.
  if (face > 0) std::printf("Face n. %d\n", face);
  printd2(K, n, n, stdout, "CSV", "NoNumbers", "", 1, 'E', 18, 10);
}

// Gathers the spring's share in Ks and only then adds it to K, so that the share can be printed by
// itself next to the updated element matrix.
void SurfSpringOnHost(SurfHostKind host, int type, int flag, int elem, int spring, int nNodes,
                      const char* OutputControl, const MeshData* mesh, double** K) {
  const HostContext c{false, spring, elem, type};
  const SurfSpring& r = mesh->SurfSprings[spring];
  CheckSurfDirection(c, host, r, mesh);
  int pos[10], from[10];
  const int nf = SurfFaceNodes(host, type, nNodes, r, pos, from);
  double kListed[10], kf[10];
  NodalStiffness(c, mesh, r.SpringMaterialKind, r.nMaterials, r.Material, nf, 0, 0, kListed);
  // Materials follow the listed order of the face, the shape functions the order that may have
  // been reversed. For a reversed four-node face kf takes the listed values 1, 4, 3, 2; without
  // this step a varying stiffness would sit at the wrong nodes.
  for (int i = 1; i <= nf; i++) kf[i] = kListed[from[i]];
  const int n = GetElementTypeInfo(type).dofsPerNode * nNodes;
  double** Ks;
  allocd2(&Ks, n, n);
  // AddOuter accumulates, so the matrix has to start from zero.
  zerod2(Ks, n, n);
  SurfSpringSamples(c, host, type, elem, spring, nNodes, mesh,
                    [&](int, const double* N, double wA, const double* b, int) {
                      AddOuter(n, wA * dotd1(N, kf, nf), b, Ks);
                    });
  addd2(K, Ks, n, n);
  PrintSurfSpringMats(OutputControl, flag, type, elem, n, Ks, K, "Surface spring stiffness matrix (%s):\n",
                      "\nStiffness matrix Kg with surface spring stiffness (%s):\n", 0);
  freed2(Ks);
}

}  // namespace

// ---- line spring hosts -------------------------------------------------------------------------

void CalcStiffLineSpringSolidHexa(int elem, int spring, int nNodes, const MeshData* mesh, double** K) {
  // Property 0 and the null shell data are not read for this host: the property serves beams, and
  // the shell data serve rotational springs on shells.
  LineSpringOnHost(kLineSolid, _SOLID_HEXA, elem, spring, nNodes, 0, nullptr, mesh, K);
}
void CalcStiffLineSpringAhmadShellQuad(int elem, int spring, int nNodes, const LineSpringHostData& h,
                                       const MeshData* mesh, double** K) {
  // The shell data go along because a rotational spring may meet coplanar points, where
  // ShellRotation needs them.
  LineSpringOnHost(kLineAhmad, _AHMAD_SHELL_QUAD, elem, spring, nNodes, 0, &h, mesh, K);
}
void CalcStiffLineSpringMindlinShellQuad(int elem, int spring, int nNodes, const LineSpringHostData& h,
                                         const MeshData* mesh, double** K) {
  LineSpringOnHost(kLineMindlinShell, _MINDLIN_SHELL_QUAD, elem, spring, nNodes, 0, &h, mesh, K);
}
void CalcStiffLineSpringMindlinSlabQuad(int elem, int spring, int nNodes, const MeshData* mesh, double** K) {
  LineSpringOnHost(kLineSlab, _MINDLIN_SLAB_QUAD, elem, spring, nNodes, 0, nullptr, mesh, K);
}
void CalcStiffLineSpringPlaneStressQuad(int elem, int spring, int nNodes, const MeshData* mesh, double** K) {
  LineSpringOnHost(kLinePlane, _PLANE_STRESS_QUAD, elem, spring, nNodes, 0, nullptr, mesh, K);
}
void CalcStiffLineSpringPlaneStrainQuad(int elem, int spring, int nNodes, const MeshData* mesh, double** K) {
  // Shares the host kind with plane stress, as the spring depends on the element's geometry and
  // dofs and not on its material state.
  LineSpringOnHost(kLinePlane, _PLANE_STRAIN_QUAD, elem, spring, nNodes, 0, nullptr, mesh, K);
}
void CalcStiffLineSpringTimoshenkoBeam3D(int elem, int spring, int nNodes, int property, const MeshData* mesh,
                                         double** K) {
  // The only host that uses property: it leads to the section records whose angle turns the local
  // axes.
  LineSpringOnHost(kLineBeam, _TIMOSHENKO_BEAM_3D, elem, spring, nNodes, property, nullptr, mesh, K);
}

// ---- surface spring hosts ----------------------------------------------------------------------

void CalcStiffSurfSpringSolidHexa(int elem, int spring, int nNodes, const char* OutputControl, const MeshData* mesh,
                                  double** K) {
  SurfSpringOnHost(kSurfSolid, _SOLID_HEXA, OC_PRINT_MAT_KG_SURF_SPRING_SOLID_HEXA, elem, spring, nNodes,
                   OutputControl, mesh, K);
}
void CalcStiffSurfSpringAhmadShellQuad(int elem, int spring, int nNodes, const char* OutputControl,
                                       const MeshData* mesh, double** K) {
  // Both shell types share one host kind; what differs is the element type and the option that
  // switches on the printing.
  SurfSpringOnHost(kSurfShell, _AHMAD_SHELL_QUAD, OC_PRINT_MAT_KG_SURF_SPRING_AHMAD_SHELL_QUAD, elem, spring, nNodes,
                   OutputControl, mesh, K);
}
void CalcStiffSurfSpringMindlinShellQuad(int elem, int spring, int nNodes, const char* OutputControl,
                                         const MeshData* mesh, double** K) {
  SurfSpringOnHost(kSurfShell, _MINDLIN_SHELL_QUAD, OC_PRINT_MAT_KG_SURF_SPRING_MINDLIN_SHELL_QUAD, elem, spring,
                   nNodes, OutputControl, mesh, K);
}
void CalcStiffSurfSpringMindlinSlabQuad(int elem, int spring, int nNodes, const char* OutputControl,
                                        const MeshData* mesh, double** K) {
  SurfSpringOnHost(kSurfSlab, _MINDLIN_SLAB_QUAD, OC_PRINT_MAT_KG_SURF_SPRING_MINDLIN_SLAB_QUAD, elem, spring, nNodes,
                   OutputControl, mesh, K);
}
void CalcStiffSurfSpringPlaneStressQuad(int elem, int spring, int nNodes, const char* OutputControl,
                                        const MeshData* mesh, double** K) {
  SurfSpringOnHost(kSurfPlane, _PLANE_STRESS_QUAD, OC_PRINT_MAT_KG_SURF_SPRING_PLANE_STRESS_QUAD, elem, spring,
                   nNodes, OutputControl, mesh, K);
}
void CalcStiffSurfSpringPlaneStrainQuad(int elem, int spring, int nNodes, const char* OutputControl,
                                        const MeshData* mesh, double** K) {
  SurfSpringOnHost(kSurfPlane, _PLANE_STRAIN_QUAD, OC_PRINT_MAT_KG_SURF_SPRING_PLANE_STRAIN_QUAD, elem, spring,
                   nNodes, OutputControl, mesh, K);
}

// ---- nonlinear line and surface springs ---------------------------------------------------------

namespace {

// Headings for HostContext::title, one each for line and surface springs in the stiffness and in
// the force calculation.
const char* const kNLLineStiffTitle =
    "Calculating the nonlinear material line spring contribution\nto the global stiffness matrix:";
const char* const kNLSurfStiffTitle =
    "Calculating the nonlinear material surface spring contribution\nto the global stiffness matrix:";
const char* const kNLLineForceTitle =
    "Calculating the nonlinear material line spring internal equivalent\n nodal forces contribution to the global "
    "internal forces vector:";
const char* const kNLSurfForceTitle =
    "Calculating the nonlinear material surface spring internal equivalent\n nodal forces contribution to the "
    "global internal forces vector:";

// Directions a nonlinear line spring takes on its host (the linear checks first where
// they apply).
void CheckLineDirection_NL(const HostContext& c, LineHostKind host, const LineSpring& r, const MeshData* mesh,
                           bool tangent) {
  const char kind = r.Char1;
  const int index = r.Int7;
  switch (host) {
    // On a solid a nonlinear spring may take the same directions as a linear one.
    case kLineSolid: CheckLineDirection(c, host, r, mesh); return;
    case kLineAhmad:
    case kLineMindlinShell:
      // Shells do not pass through CheckLineDirection. They accept a translation along "_NN" and
      // nothing else, so ShellRotation is not reached for them.
      if (r.Char3 != 1) {
        PrintContext(c);
        std::fprintf(stderr, "   -> Specified type of degree of freedom: %s\n",
                     kDofKeywords[r.Char3 == 2 ? 2 : 1]);
        errexit("For nonlinear material line spring the \nspecified type of degree o freedom must be: _TRANS "
                "(Translational).",
                0);
      }
      if (kind != 'E' || index != 2)
        RefuseDirection(c, mesh, kind, index, r.Char3, false,
                        host == kLineAhmad && tangent
                            ? kDirDofMsg
                            : "The specified type of direction must be normal\nto the edge and normal to the face.");
      return;
    case kLinePlane:
      CheckLineDirection(c, host, r, mesh);
      // Of the directions the plane host takes, the law is carried only along "_NT".
      if (kind != 'E' || index != 3) {
        PrintContext(c);
        std::fprintf(stderr, "   -> Specified type of direction: %s\n", DirectionKeyword(mesh, true, kind, index));
        std::fprintf(stderr, "   -> Material type: %s\n", kSpringMaterialKindKeywords[r.SpringMaterialKind]);
        errexit("The specified type of direction is\nincompatible with the element type and material type.", 0);
      }
      return;
    default: InternalError(__FILE__, __LINE__);
  }
}

void CheckSurfDirection_NL(const HostContext& c, SurfHostKind host, const SurfSpring& r, const MeshData* mesh) {
  const char kind = r.Char1;
  const int index = r.Int6;
  switch (host) {
    case kSurfSolid:
      if (kind == 'E' && index == 3) return;
      // The refusals in this switch end the run, so no case runs on into the next although there
      // is no break.
      PrintContext(c);
      std::fprintf(stderr, "   -> Specified type of direction: %s\n   -> Face Number: %d\n",
                   DirectionKeyword(mesh, false, kind, index), r.Int5);
      errexit("The specified type of direction must be normal\nto the midle surface of the solid face.", 0);
    case kSurfShell:
      if (kind == 'E' && index == 3) return;
      RefuseDirection(c, mesh, kind, index, 0, false,
                      "The specified type of direction must be normal\nto the midle surface of the shell.");
    case kSurfPlane:
      // The reverse of the other hosts: the normal of a plane element has no dof, so only the two
      // directions within its plane remain.
      if (kind == 'E' && (index == 1 || index == 2)) return;
      RefuseDirection(c, mesh, kind, index, 0, false, kDirMsg);
    default: InternalError(__FILE__, __LINE__);
  }
}

// The law of a nonlinear line or surface spring at its sampling points: the tangent
// (call.fe null) or the internal forces.
struct BedLaw {
  // Held by reference, as is the material, so a BedLaw must not outlive either. Both callers keep
  // it local to one sampling run.
  const NonlinearSpringCall& call;
  int kind;
  const MaterialRecord& m;
  // Orientation factor of the spring, computed once and the same at each of its points.
  double s;
  // Sampling point with record rec: Ke += kt w L b b^T, or fe += sigma(b . ue) w L b.
  void At(NLSMM_HDRecord& rec, double factor, const double* b, int n, double** K) const {
    // A null call.fe asks for the tangent. K is used in this branch alone and may be null when
    // forces are wanted.
    if (call.fe == nullptr) {
      AddOuter(n, factor * SpringLawTangent(kind, m, s, rec), b, K);
      return;
    }
    // b . ue is the displacement along the spring's direction at this point: shape functions 0.5
    // and 0.5 with nodal values 2 and 4 give 3. If the law then returns 10 and factor is 2, an
    // entry with b[i] = 0.5 gains a force of 10.
    const double sigma = SpringLawForce(kind, m, s, dotd1(b, call.ue, n), rec);
    for (int i = 1; i <= n; i++) call.fe[i] += sigma * factor * b[i];
  }
};

}  // namespace

// Looks up in two steps: the spring gives row i, and row i with point j gives the record number
// within the history of the spring's material kind. A row below 1 or a point beyond the row's
// slots ends in InternalError, so the rule may not have more points than the row has slots.
NLSMM_HDRecord& LineSpringRecord(const SpringHistory* hist, const MeshData* mesh, int spring, int j) {
  const SpringIndex_HD* x = hist->index;
  const int i = x->LineToHD[spring];
  if (i < 1 || j < 1 || j > x->LineSlots[i]) InternalError(__FILE__, __LINE__);
  return SpringHistoryRecord(hist, mesh->LineSprings[spring].SpringMaterialKind, x->LineRecord[i][j]);
}

// The same lookup for surfaces, with j running over both directions: a 3 by 3 rule needs 9 slots.
NLSMM_HDRecord& SurfSpringRecord(const SpringHistory* hist, const MeshData* mesh, int spring, int j) {
  const SpringIndex_HD* x = hist->index;
  const int i = x->SurfToHD[spring];
  if (i < 1 || j < 1 || j > x->SurfSlots[i]) InternalError(__FILE__, __LINE__);
  return SpringHistoryRecord(hist, mesh->SurfSprings[spring].SpringMaterialKind, x->SurfRecord[i][j]);
}

void LineSpringOnHost_NL(int elem, int spring, int nNodes, int type, const MeshData* mesh,
                         const NonlinearSpringCall& call) {
  // The force vector decides the task. Tangent and forces run through the same points and records
  // and differ only in the heading, in one message and in what BedLaw adds.
  const bool tangent = call.fe == nullptr;
  const HostContext c{true, spring, elem, type, tangent ? kNLLineStiffTitle : kNLLineForceTitle};
  LineHostKind host;
  switch (type) {
    case _SOLID_HEXA: host = kLineSolid; break;
    case _AHMAD_SHELL_QUAD: host = kLineAhmad; break;
    case _MINDLIN_SHELL_QUAD: host = kLineMindlinShell; break;
    case _PLANE_STRESS_QUAD: host = kLinePlane; break;
    // Slab, beam and plane strain hosts take no nonlinear line springs and end here.
    default: InternalError(__FILE__, __LINE__);
  }
  const LineSpring& r = mesh->LineSprings[spring];
  CheckLineDirection_NL(c, host, r, mesh, tangent);
  const int kind = r.SpringMaterialKind;
  // The next line reads Material[1] and the laws expect a nonlinear kind, so both conditions must
  // hold first.
  if (r.nMaterials < 1 || SpringKindIsLinear(kind)) InternalError(__FILE__, __LINE__);
  // One law serves the whole edge: the first material is used and nothing is interpolated between
  // nodes, which is why the callback ignores the shape functions.
  const MaterialRecord& m = mesh->SpringMaterials[kind][r.Material[1]];
  const BedLaw law{call, kind, m, SpringOrientationFactor(kind, m, r.Char2, kSpringBed)};
  // Property 0 and null shell data are enough, because beams are not accepted here and the
  // direction check refuses rotational springs.
  LineSpringSamples(c, host, type, elem, spring, nNodes, 0, nullptr, mesh,
                    [&](int j, const double*, double wL, const double* b, int n) {
                      law.At(LineSpringRecord(call.hist, mesh, spring, j), wL, b, n, call.K);
                    });
}

void SurfSpringOnHost_NL(int elem, int spring, int nNodes, int type, const MeshData* mesh,
                         const NonlinearSpringCall& call) {
  const bool tangent = call.fe == nullptr;
  const HostContext c{false, spring, elem, type, tangent ? kNLSurfStiffTitle : kNLSurfForceTitle};
  SurfHostKind host;
  // Print option of the host type, chosen together with the host kind because the two shells share
  // a kind but not an option.
  int flag;
  switch (type) {
    case _SOLID_HEXA:
      host = kSurfSolid;
      flag = OC_PRINT_MAT_KG_SURF_SPRING_SOLID_HEXA;
      break;
    case _AHMAD_SHELL_QUAD:
      host = kSurfShell;
      flag = OC_PRINT_MAT_KG_SURF_SPRING_AHMAD_SHELL_QUAD;
      break;
    case _MINDLIN_SHELL_QUAD:
      host = kSurfShell;
      flag = OC_PRINT_MAT_KG_SURF_SPRING_MINDLIN_SHELL_QUAD;
      break;
    case _PLANE_STRESS_QUAD:
      host = kSurfPlane;
      flag = OC_PRINT_MAT_KG_SURF_SPRING_PLANE_STRESS_QUAD;
      break;
    default: InternalError(__FILE__, __LINE__);
  }
  const SurfSpring& r = mesh->SurfSprings[spring];
  CheckSurfDirection_NL(c, host, r, mesh);
  const int kind = r.SpringMaterialKind;
  if (r.nMaterials < 1 || SpringKindIsLinear(kind)) InternalError(__FILE__, __LINE__);
  const MaterialRecord& m = mesh->SpringMaterials[kind][r.Material[1]];
  const BedLaw law{call, kind, m, SpringOrientationFactor(kind, m, r.Char2, kSpringBed)};
  const int n = GetElementTypeInfo(type).dofsPerNode * nNodes;
  // Exists for the tangent only. In the force calculation it stays null and is handed on unread.
  double** Ks = nullptr;
  if (tangent) {
    allocd2(&Ks, n, n);
    zerod2(Ks, n, n);
  }
  SurfSpringSamples(c, host, type, elem, spring, nNodes, mesh,
                    [&](int k, const double*, double wA, const double* b, int nb) {
                      law.At(SurfSpringRecord(call.hist, mesh, spring, k), wA, b, nb, Ks);
                    });
  // The forces have already gone into call.fe, so there is no matrix to add, print or free.
  if (!tangent) return;
  addd2(call.K, Ks, n, n);
  const bool mindlin = type == _MINDLIN_SHELL_QUAD;
  // Printed after the addition, so the second matrix includes the spring. The face number is
  // passed for solids only, where it tells which face carries the spring.
  PrintSurfSpringMats(call.OutputControl, flag, type, elem, n, Ks, call.K,
                      mindlin ? "Nonlinear surface spring stiffness matrix (%s):\n"
                              : "Surface spring stiffness matrix (%s):\n",
                      mindlin ? "\nStiffness matrix Kg with nonlinear surface spring stiffness matrix (%s):\n"
                              : "\nStiffness matrix Kg with surface spring stiffness (%s):\n",
                      host == kSurfSolid ? r.Int5 : 0);
  freed2(Ks);
}
