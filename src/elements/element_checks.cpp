// Data faults that element routines find in what the data file gives them: node counts,
// material and geometry kinds the element cannot use.
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "elements/kernel.h"
#include "materials/material_table.h"
#include "model/material.h"
#include "numcore/numcore.h"

namespace {

// Stops the run with a message when the elements of a mesh cannot be used as the data gives them.
// Small checks compare one value, such as a node count or a kind, with what an element type
// accepts, while three mesh-wide passes walk the active elements and test their property groups,
// the shapes of quadratic elements and the sections of layered shells. Failures go through
// ElemDataFault, which prints the context and ends the run, so the first fault found is the one
// reported. Arrays of elements, nodes and records count from 1, and a property index of 0 means
// the element is skipped.
const char* MaterialKindKeyword(int kind) {
  // kMaterialKinds itself is accepted as an index, so the keyword table needs kMaterialKinds + 1
  // entries, with entry 0 included.
  if (kind < 0 || kind > kMaterialKinds) return "(unknown)";
  return kMaterialKindKeywords[kind];
}

}  // namespace

const char* GeometryKindKeyword(int kind) {
  switch (kind) {
    case 0:
      return "_NONE";
    case GEOM_PATT:
      return "_GEOM_PATT";
    case GEOM_CS_AREA:
      return "_CS_AREA";
    case GEOM_CS_2D:
      return "_CS_2D";
    case GEOM_CS_3D:
      return "_CS_3D";
    case GEOM_LAM_THICK:
      return "_LAM_THICK";
    default:
      return "(unknown)";
  }
}

// The callers declared [[noreturn]] end here, so errexit must not come back; code after a failed
// check relies on that too, as it goes on to use the values just tested.
void ElemDataFault(const ElemFaultContext& ctx, int typeCode, const char* detail, const char* msg) {
  // Buffered normal output is pushed out first, so that the report on stderr comes after what the
  // run has already printed.
  std::fflush(stdout);
  std::fprintf(stderr, "\n");
  // The format comes from the caller and may use fewer than three conversions; printf ignores the
  // surplus arguments, which is why callers pass 0 for those they don't need.
  std::fprintf(stderr, ctx.format, ctx.a, ctx.b, ctx.c);
  if (typeCode > 0) std::fprintf(stderr, "   -> Element type: %s\n", GetElementTypeInfo(typeCode).keyword);
  // Detail lines are written as they stand, so they must bring their own newlines, and a percent
  // sign in them is harmless.
  if (detail != nullptr) std::fputs(detail, stderr);
  errexit(msg, 0);
}

// Accepts up to three node counts, where 0 in b or c means no such alternative. Fill b before c:
// with c set and b left at 0, the message would list 0 as a valid count. With n = 6, a = 8, b = 9
// and c = 0, the run stops with "requires 8 or 9 nodes".
void CheckElemNodeCount(const ElemFaultContext& ctx, int typeCode, int n, int a, int b, int c) {
  if (n == a || (b != 0 && n == b) || (c != 0 && n == c)) return;
  char detail[64], msg[128];
  std::snprintf(detail, sizeof detail, "   -> Number of nodes: %d\n", n);
  if (c != 0)
    std::snprintf(msg, sizeof msg, "This type of element requires %d, %d or %d nodes.", a, b, c);
  else if (b != 0)
    std::snprintf(msg, sizeof msg, "This type of element requires %d or %d nodes.", a, b);
  else
    std::snprintf(msg, sizeof msg, "This type of element requires %d nodes.", a);
  ElemDataFault(ctx, typeCode, detail, msg);
}

// Only an exact match passes: a pattern or layered kind is refused here even if its components are
// of the required kind.
void CheckElemMaterialKind(const ElemFaultContext& ctx, int typeCode, int kind, int required) {
  if (kind == required) return;
  char detail[96], msg[128];
  std::snprintf(detail, sizeof detail, "   -> Material kind: %s\n", MaterialKindKeyword(kind));
  std::snprintf(msg, sizeof msg, "This type of element requires a material of kind %s.", MaterialKindKeyword(required));
  ElemDataFault(ctx, typeCode, detail, msg);
}

// A zero b means that a is the only kind accepted; it does not let a missing geometry (kind 0)
// through, which passes only when a itself is 0.
void CheckElemGeometryKind(const ElemFaultContext& ctx, int typeCode, int kind, int a, int b) {
  if (kind == a || (b != 0 && kind == b)) return;
  char detail[96], msg[128];
  std::snprintf(detail, sizeof detail, "   -> Geometry kind: %s\n", GeometryKindKeyword(kind));
  if (b != 0)
    std::snprintf(msg, sizeof msg, "This type of element requires a geometry of kind %s or %s.", GeometryKindKeyword(a),
                  GeometryKindKeyword(b));
  else
    std::snprintf(msg, sizeof msg, "This type of element requires a geometry of kind %s.", GeometryKindKeyword(a));
  ElemDataFault(ctx, typeCode, detail, msg);
}

namespace {

// The geometry kind that an element type reads through a direct record or a geometry
// pattern: cross-section areas, sections of 3-D beams, thicknesses (0: the type's own
// routines check it, or it reads none).
int GeometryKindOfType(int type) {
  switch (type) {
    case _TRUSS_2D: case _TRUSS_3D: case _CABLE_2D: case _CABLE_3D: case _EMB_CABLE_2D: case _EMB_CABLE_3D:
      return GEOM_CS_AREA;
    case _TIMOSHENKO_BEAM_3D: return GEOM_CS_3D;
    case _PLANE_STRESS_TRIANG: case _PLANE_STRESS_QUAD: case _PLANE_STRESS_QUAD_THERMAL: case _MINDLIN_SLAB_QUAD:
    case _MINDLIN_SHELL_QUAD: case _AHMAD_SHELL_QUAD:
      return GEOM_LAM_THICK;
    default: return 0;
  }
}

// Reports a whole property record rather than one element: r is the record number, and the element
// range printed is the one stored in that record.
[[noreturn]] void GroupFault(const MeshData* mesh, int r, const char* msg) {
  const ElementProperty& p = mesh->ElemProps[r];
  char detail[256];
  std::snprintf(detail, sizeof detail, "   -> Elements: %d to %d\n   -> Material kind: %s\n   -> Geometry kind: %s\n",
                p.FirstElement, p.LastElement, MaterialKindKeyword(p.MaterialKind),
                GeometryKindKeyword(p.GeometryKind));
  ElemDataFault(ElemFaultContext{"Element group (element property record n. %d)\n", r, 0, 0}, p.ElementType, detail,
                msg);
}

// The mother of an embedded cable is sought among the elements in the cable's own
// coordinates: a model with an embedded cable takes no element of other coordinates
// (a 2-D cable in the x2-x3 plane and a slab in the x1-x2 plane, a 3-D element).
void CheckEmbeddedCableHosts(const MeshData* mesh, const int* ElemPropIndex) {
  // The first embedded cable found is enough as a reference. The second loop compares all active
  // elements with it, so another cable group with a different coordinate mask is refused as well.
  int cableGroup = 0;
  for (int e = 1; e <= mesh->nElements && cableGroup == 0; e++) {
    const int r = ElemPropIndex[e];
    if (r == 0) continue;
    const int type = mesh->ElemProps[r].ElementType;
    if (type == _EMB_CABLE_2D || type == _EMB_CABLE_3D) cableGroup = r;
  }
  if (cableGroup == 0) return;
  const int cableType = mesh->ElemProps[cableGroup].ElementType;
  const char* mask = GetElementTypeInfo(cableType).coordMask;
  for (int e = 1; e <= mesh->nElements; e++) {
    const int r = ElemPropIndex[e];
    // The masks are compared as text, so they must be identical; having the same number of
    // coordinates is not enough. Cables of the reference type match themselves and pass.
    if (r == 0 || std::strcmp(GetElementTypeInfo(mesh->ElemProps[r].ElementType).coordMask, mask) == 0) continue;
    char msg[256];
    std::snprintf(msg, sizeof msg,
                  "This type of element cannot host the embedded cables of type %s (element property record "
                  "n. %d):\nits coordinates are not those of the cables.",
                  GetElementTypeInfo(cableType).keyword, cableGroup);
    GroupFault(mesh, r, msg);
  }
}

}  // namespace

// Tests each used property record once, in a fixed order: the material kind against the element
// type and analysis, then the parts of a pattern or layered section, then the geometry kind.
// Records that no active element uses are not examined, so faulty but idle data does not stop the
// run.
void CheckElementGroups(const MeshData* mesh, const int* ElemPropIndex) {
  const MainParameters& m = mesh->Main;
  const bool thermal = m.AnalysisType == ANALYSIS_THERMAL_STEADY_STATE || m.AnalysisType == ANALYSIS_THERMAL_TRANSIENT;
  const bool nonlinear = m.MaterNonlinear == 1;
  // Each group that holds an active element, once.
  std::vector<char> seen(static_cast<size_t>(mesh->nElemProps) + 1, 0);
  for (int e = 1; e <= mesh->nElements; e++) {
    const int r = ElemPropIndex[e];
    if (r == 0 || seen[r] != 0) continue;
    // Marked before the tests, so that a group left early by the continue below is not taken up
    // again at its next element.
    seen[r] = 1;
    const ElementProperty& p = mesh->ElemProps[r];
    const int kind = p.MaterialKind, type = p.ElementType;
    // The geometric set-up refuses material patterns with its own message.
    if (m.GeomNonlinear == 1 && CompositionOf(kind) == kCompositionNlmmPattern) continue;
    // A null result means that the kind is accepted; otherwise the returned text is the message
    // itself.
    const char* refusal = ElementKindRefusal(kind, type, thermal, nonlinear);
    if (refusal != nullptr) GroupFault(mesh, r, refusal);
    // The parts of a pattern or of a layered section must be kinds such a composition takes.
    const MaterialComposition composition = CompositionOf(kind);
    // The material number is an index into a different table for each composition, here the
    // material patterns and further down the layer patterns, so the composition must be known
    // before the number is used.
    if (composition == kCompositionNlmmPattern) {
      const MaterialPattern& mp = mesh->NlmmPatterns[p.MaterialNumber];
      for (int k = 1; k <= mp.nComponents; k++)
        if (HistoryUseInComposition(composition, mp.Kind[k]) == kHistoryRefused) {
          char msg[128];
          std::snprintf(msg, sizeof msg, "A material pattern cannot take a component of material kind %s.",
                        MaterialKindKeyword(mp.Kind[k]));
          GroupFault(mesh, r, msg);
        }
    }
    if (composition == kCompositionLayers) {
      const LayerPattern& lp = mesh->LayerPatterns[p.MaterialNumber];
      for (int k = 1; k <= lp.nLayers; k++)
        if (HistoryUseInComposition(composition, mesh->LayerProps[lp.Layer[k]].MaterialKind) == kHistoryRefused) {
          char msg[128];
          std::snprintf(msg, sizeof msg, "A layered shell cannot take a layer of material kind %s (layer property record %d).",
                        MaterialKindKeyword(mesh->LayerProps[lp.Layer[k]].MaterialKind), lp.Layer[k]);
          GroupFault(mesh, r, msg);
        }
    }
    // Layered shells and fibre meshes take their geometry from their layers and fibres.
    const int g = CompositionOf(kind) == kCompositionNone ? GeometryKindOfType(type) : 0;
    // A geometry pattern is accepted for any type that needs a geometry, since its entries can
    // supply the kind. A _TRUSS_2D element with GEOM_CS_2D gets g = GEOM_CS_AREA, matches neither
    // choice and is refused.
    if (g != 0 && p.GeometryKind != g && p.GeometryKind != GEOM_PATT) {
      char msg[160];
      std::snprintf(msg, sizeof msg, "This type of element takes geometric properties of kind %s (or %s).",
                    GeometryKindKeyword(g), GeometryKindKeyword(GEOM_PATT));
      GroupFault(mesh, r, msg);
    }
  }
  // Runs after the group loop because it relates groups to one another, while the tests above look
  // at one group at a time.
  CheckEmbeddedCableHosts(mesh, ElemPropIndex);
}

// ---- folded quadratic elements ------------------------------------------------------

namespace {

constexpr double kFoldTolerance = 1e-6;  // det J against its mean over the element

// Natural coordinates where det J is checked: the nodes, then the points of the 2 x 2 and
// 3 x 3 Gauss-Legendre rules.
std::vector<std::array<double, 4>> FoldSamplePoints(int dim, int n) {
  std::vector<std::array<double, 4>> pts;
  double** S;
  allocd2(&S, n, dim);
  if (dim == 2)
    CalcNatCoord(n, S);
  else
    CalcNatCoordSolidHexa(n, S);
  for (int a = 1; a <= n; a++) pts.push_back({0.0, S[a][1], S[a][2], dim == 3 ? S[a][3] : 0.0});
  freed2(S);
  for (int c = 2; c <= 3; c++) {
    const double* x = IntegrationRuleTable.abscissa[kIntGLEG][c];
    for (int i = 1; i <= c; i++)
      for (int j = 1; j <= c; j++)
        for (int k = 1; k <= (dim == 3 ? c : 1); k++) pts.push_back({0.0, x[i], x[j], dim == 3 ? x[k] : 0.0});
  }
  return pts;
}

// The node order in the message is chosen from n alone: 20 gives the hexahedron text, other counts
// the quadrilateral text, with the centre node added for 9.
[[noreturn]] void FoldFault(int e, int type, int n, const char* what) {
  char detail[256], msg[512];
  std::snprintf(detail, sizeof detail, "   -> Number of nodes: %d\n   -> %s\n", n, what);
  const char* order =
      n == 20 ? "the bottom face s3 = -1 first (nodes 1 to 8: corner, mid-side, corner, ... counter-clockwise "
                "seen from the top face, node 1 at (-1,-1,-1)), then the middle layer (nodes 9 to 12 above the "
                "corners 1, 3, 5, 7), then the top face s3 = +1 (nodes 13 to 20 above nodes 1 to 8)"
              : "corner and mid-side nodes in turn, counter-clockwise from a corner (1 corner, 2 mid-side of "
                "1-3, 3 corner, 4 mid-side of 3-5, ..., 8 mid-side of 7-1)";
  std::snprintf(msg, sizeof msg,
                "The element is folded or its nodes are not in the expected order.\n"
                "Expected node order: %s%s; see docs/elements.md.",
                order, n == 9 ? ", then node 9 at the centre" : "");
  ElemDataFault(ElemFaultContext{"Element n. %d\n", e, 0, 0}, type, detail, msg);
}

// Every mid-side node must lie within the middle half of the chord of its edge.
void CheckMidSideNodes(int e, int type, int n, double** X, int dim) {
  const int nEdges = dim == 3 ? 12 : 4;
  for (int edge = 1; edge <= nEdges; edge++) {
    int nodes[4];
    if (dim == 3)
      CalcNodeEdgeSolidHexa(edge, n, nodes);
    else
      CalcNodeEdgeQuad(edge, n, nodes);
    // Projects the mid-side node on the chord between the edge's ends, t being its position as a
    // fraction of the chord. For ends at x = 0 and 4 and a mid-side node at x = 0.8, along = 3.2
    // and chord2 = 16, so t = 0.2 and the element is refused; at x = 1.5, t = 0.375 passes. An
    // offset at right angles to the chord does not change t, so curved edges are allowed.
    double chord2 = 0.0, along = 0.0;
    for (int j = 1; j <= 3; j++) {
      const double c = X[nodes[3]][j] - X[nodes[1]][j];
      chord2 += c * c;
      along += (X[nodes[2]][j] - X[nodes[1]][j]) * c;
    }
    // Coincident end nodes have no chord to divide by; -1 lies outside the range and sends them to
    // the fault.
    const double t = chord2 > 0.0 ? along / chord2 : -1.0;
    // At 0.25 or 0.75 the quadratic mapping of a straight edge has a zero derivative at one end,
    // and beyond these it doubles back on itself. The condition is written as a negation so that a
    // NaN coordinate fails too.
    if (!(t >= 0.25 && t <= 0.75)) {
      char what[160];
      std::snprintf(what, sizeof what,
                    "Mid-side node %d lies outside the middle half of the edge from node %d to node %d "
                    "(at %.3g of its length).",
                    nodes[2], nodes[1], nodes[3], t);
      FoldFault(e, type, n, what);
    }
  }
}

// det J at the sample points: of the volume (hexahedra), of the plane (2-D quadrilaterals)
// or of the surface along the normal of the corners' diagonals (shells, any orientation).
void CheckJacobianSign(int e, int type, int n, double** X, int dim, int planeDim) {
  const std::vector<std::array<double, 4>> pts = FoldSamplePoints(dim, n);
  double** dN;
  allocd2(&dN, n, dim);
  // Reference normal of a surface: the cross product of the two diagonals of the corners.
  double ref[4] = {0.0, 0.0, 0.0, 0.0};
  if (dim == 2) {
    double d1[4], d2[4];
    for (int j = 1; j <= 3; j++) {
      // Nodes 1, 3, 5 and 7 are the corners, so the diagonals run from 1 to 5 and from 3 to 7.
      d1[j] = X[5][j] - X[1][j];
      d2[j] = X[7][j] - X[3][j];
    }
    crossd1(ref, d1, d2);
  }
  std::vector<double> det(pts.size());
  double mean = 0.0;
  for (size_t q = 0; q < pts.size(); q++) {
    const double* s = pts[q].data();
    double J[4][4] = {};
    if (dim == 3)
      CalcShapeFuncDerivSolidHexa(n, dN, s);
    else
      CalcShapeFuncDerivQuad(n, dN, s);
    for (int a = 1; a <= n; a++)
      for (int i = 1; i <= 3; i++)
        for (int k = 1; k <= dim; k++) J[i][k] += X[a][i] * dN[a][k];
    double d;
    if (dim == 3) {
      d = J[1][1] * (J[2][2] * J[3][3] - J[3][2] * J[2][3]) - J[1][2] * (J[2][1] * J[3][3] - J[3][1] * J[2][3]) +
          J[1][3] * (J[2][1] * J[3][2] - J[3][1] * J[2][2]);
    } else if (planeDim == 2) {
      d = J[1][1] * J[2][2] - J[2][1] * J[1][2];
    } else {
      const double g1[4] = {0.0, J[1][1], J[2][1], J[3][1]}, g2[4] = {0.0, J[1][2], J[2][2], J[3][2]};
      double g[4];
      crossd1(g, g1, g2);
      const double r = normd1(ref, 3);
      // The normal's component along the reference direction serves as a signed determinant. For a
      // flat 2 x 2 square the diagonals' product has length 8, and dividing by it leaves d = 1.
      // Parallel or null diagonals give no direction, so d is 0 at all points and the element is
      // refused below.
      d = r > 0.0 ? (g[1] * ref[1] + g[2] * ref[2] + g[3] * ref[3]) / r : 0.0;
    }
    det[q] = d;
    // Absolute values are summed so that positive and negative parts of a folded element cannot
    // cancel and shrink the threshold.
    mean += std::fabs(d);
  }
  freed2(dN);
  mean /= static_cast<double>(pts.size());
  for (size_t q = 0; q < pts.size(); q++) {
    // Relative to the mean, the limit does not depend on the unit of length: with a mean of 2.0, a
    // determinant of 1e-7 is below 2e-6 and is reported as null. The strict comparison also
    // catches an element whose determinants are all 0, and NaN.
    if (det[q] > kFoldTolerance * mean) continue;
    char what[160];
    // With n = 8, q = 4 is node 5, while q = 8 is already the first point of the 2 x 2 rule and is
    // reported by its natural coordinates.
    if (q < static_cast<size_t>(n))
      std::snprintf(what, sizeof what, "The Jacobian determinant at node %d is %s.", static_cast<int>(q) + 1,
                    det[q] < 0.0 ? "negative" : "null");
    else
      std::snprintf(what, sizeof what, "The Jacobian determinant at the natural point (%.3g, %.3g%s) is %s.",
                    pts[q][1], pts[q][2], dim == 3 ? ", ..." : "", det[q] < 0.0 ? "negative" : "null");
    FoldFault(e, type, n, what);
  }
}

}  // namespace

void CheckQuadraticElementShapes(const MeshData* mesh, const int* ElemPropIndex) {
  for (int e = 1; e <= mesh->nElements; e++) {
    if (ElemPropIndex[e] == 0) continue;
    const int type = mesh->ElemProps[ElemPropIndex[e]].ElementType;
    const ElementTypeRow& row = GetElementTypeInfo(type);
    const int n = mesh->ElemNodeCount[e];
    // Quadrilaterals and hexahedra with other node counts, such as 4-node quadrilaterals, have no
    // mid-side nodes of the kind tested here and are passed over.
    const bool quad = row.shapeCode == 4 && (row.flags & 0x100) != 0 && (n == 8 || n == 9);
    const bool hexa = row.shapeCode == 6 && n == 20;
    if (!quad && !hexa) continue;
    double** X;
    allocd2(&X, n, 3);
    // Plane and slab elements in their own two coordinates; shells and solids in three.
    const int planeDim = quad && row.spaceDim == 2 ? 2 : 3;
    if (planeDim == 2) {
      // The mid-side and Jacobian loops read three columns whatever the element's plane, so the
      // third must hold zeros rather than whatever the allocation contains.
      zerod2(X, n, 3);
      CalcMat_ElemNodeCoord(e, type, n, mesh->ElemNodes, X, mesh->PointCoord);
    } else {
      CalcMat_ElemNodeCoordXYZ(e, n, mesh->ElemNodes, X, mesh->PointCoord);
    }
    const int dim = hexa ? 3 : 2;
    // Goes before the determinant test because it names the misplaced node and its edge, which
    // tells the user more than a bad determinant somewhere in the element.
    CheckMidSideNodes(e, type, n, X, dim);
    CheckJacobianSign(e, type, n, X, dim, planeDim);
    freed2(X);
  }
}

// ---- sections of layered shells ----------------------------------------------------

namespace {

// The layers are the shell's section: their thicknesses, not the property's, enter the
// stiffness, so the two must agree where both are given.
constexpr double kThicknessAgreement = 1e-3;

// Gives both numbers of the place: node is the position within the element, point the number in
// the mesh's point list.
[[noreturn]] void SectionFault(int e, int type, int node, int point, const char* msg) {
  char detail[96];
  std::snprintf(detail, sizeof detail, "   -> Node: %d (point n. %d)\n", node, point);
  ElemDataFault(ElemFaultContext{"Element n. %d\n", e, 0, 0}, type, detail, msg);
}

}  // namespace

// Checks the section node by node, because geometry patterns can make thicknesses vary over the
// element: the layers must add up to something not negligible against the element, and to the
// property's own thickness where it gives one.
void CheckLayeredShellSections(const MeshData* mesh, const int* ElemPropIndex) {
  std::vector<char> seen(static_cast<size_t>(mesh->nElemProps) + 1, 0);
  for (int e = 1; e <= mesh->nElements; e++) {
    const int r = ElemPropIndex[e];
    if (r == 0) continue;
    const ElementProperty& p = mesh->ElemProps[r];
    if (p.MaterialKind != MAT_LAY_PATT) continue;
    const LayerPattern& lp = mesh->LayerPatterns[p.MaterialNumber];
    // An empty pattern is refused for the group as a whole, before any thickness is summed, so the
    // code below can count on at least one layer.
    if (seen[static_cast<size_t>(r)] == 0 && lp.nLayers < 1) {
      char msg[900];
      std::snprintf(msg, sizeof msg,
                    "Its layer pattern \"%s\" (<LAYER_PATTERNS> record n. %d) lists no layer: the\n"
                    "shell has no section. Give the pattern its layers, from the bottom face up\n"
                    "(<LAYER_PROPERTIES> records, each with its material and thickness).",
                    lp.Name, p.MaterialNumber);
      GroupFault(mesh, r, msg);
    }
    seen[static_cast<size_t>(r)] = 1;
    const int n = mesh->ElemNodeCount[e], nL = lp.nLayers;
    double** X;
    allocd2(&X, n, 3);
    CalcMat_ElemNodeCoordXYZ(e, n, mesh->ElemNodes, X, mesh->PointCoord);
    const double span = ElementSpan(n, 3, X);
    freed2(X);
    // Sized one larger than needed for indices from 1; zm, zt and h are copies of zb only to take
    // its size.
    std::vector<double> N(static_cast<size_t>(n) + 1), zb(static_cast<size_t>(nL) + 1), zm(zb), zt(zb), h(zb);
    std::vector<double> t(static_cast<size_t>(n) + 1, 0.0);
    // Without one of these geometry kinds the property gives no thickness: t stays at 0 and the
    // comparison with the layers is left out.
    const bool given = p.GeometryKind == GEOM_LAM_THICK || p.GeometryKind == GEOM_PATT;
    if (given) CalcGeomProp_THICKNESS(n, r, t.data(), mesh->GeomPatterns, mesh->LamThicks, mesh->ElemProps);
    for (int k = 1; k <= n; k++) {
      // The layers' thicknesses at node k.
      for (int i = 1; i <= n; i++) N[static_cast<size_t>(i)] = i == k ? 1.0 : 0.0;
      double total;
      CalcLayerGeomProp(nL, p.MaterialNumber, n, &total, N.data(), zb.data(), zm.data(), zt.data(), h.data(),
                        mesh->GeomPatterns, mesh->LamThicks, mesh->LayerPatterns, mesh->LayerProps);
      const int point = mesh->ElemNodes[e][k];
      char msg[1000];
      // Compared with the element's span, so the test holds in any unit of length; negative and
      // NaN totals fail it as well.
      if (!(total > kSmall * span)) {
        std::snprintf(msg, sizeof msg,
                      "The layers of its layer pattern \"%s\" add up to a thickness of %.6g at this\n"
                      "node: null against the size of the element (%.6g). Give the layers their\n"
                      "thicknesses in the unit of the coordinates.",
                      lp.Name, total, span);
        SectionFault(e, p.ElementType, k, point, msg);
      }
      const double tk = t[static_cast<size_t>(k)];
      // The tolerance is a fraction of the property's thickness: for 0.2 the allowed difference is
      // 0.0002, so layers adding up to 0.2001 pass and 0.2003 stops the run. A given thickness of
      // 0 fails here, since the total is already known to be positive.
      if (given && !(std::fabs(total - tk) <= kThicknessAgreement * tk)) {
        std::snprintf(msg, sizeof msg,
                      "The layers of its layer pattern \"%s\" add up to a thickness of %.6g at this\n"
                      "node, but its element property record n. %d gives the shell a thickness of %.6g\n"
                      "there. The layers make the section: make them add up to the shell's thickness,\n"
                      "or give the property no thickness.",
                      lp.Name, total, r, tk);
        SectionFault(e, p.ElementType, k, point, msg);
      }
    }
  }
}
