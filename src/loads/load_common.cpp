// Checks and services shared by the element-load routines: nodal intensities, kinds of
// generalized force and direction (and their forms for edge-load records), load
// components an element cannot carry, Jacobian checks, the location of a load point
// inside an element and the coplanar axes of shell nodes.
#include <cmath>
#include <cstdio>

#include "elements/kernel.h"
#include "elements/locate.h"
#include "loads/load_kernel.h"
#include "model/outputcontrol.h"

namespace {

constexpr double kInsideBound = 1.00001;
constexpr int kMaxIterations = 10000;

// Entry 0 is a filler, so that the component number 1 to 6 is the index.
const char* const kComponentLabels[7] = {"",
                                         "   -> Load component: force - XG1",
                                         "   -> Load component: force - XG2",
                                         "   -> Load component: force - XG3",
                                         "   -> Load component: moment - XG1",
                                         "   -> Load component: moment - XG2",
                                         "   -> Load component: moment - XG3"};

}  // namespace

// Kept outside the unnamed namespace because the internal point loads use the same message.
const char* const kDrillMomentMessage =
    "When a moment is applied to a coplanar point, the drill\ncomponent must be null.\n(Note: the drill degree of "
    "freedom is a rotation whose vector\nis normal to the coplanar elements.)\nWhen such a load needs to be applied "
    "to a coplanar point,\nan embedded frame beam must be added to convert the coplanar\npoint into a kink point.";

// One value is repeated at every node, and n values are taken in node order. Any other count
// returns false and leaves q untouched: with n = 3, a single 5 gives 5, 5, 5, while two values are
// rejected. Both arrays count from 1.
bool SpreadNodalValues(int valueCount, const double* values, int n, double* q) {
  if (valueCount == 1) {
    for (int k = 1; k <= n; k++) q[k] = values[1];
    return true;
  }
  if (valueCount == n && n > 0) {
    for (int k = 1; k <= n; k++) q[k] = values[k];
    return true;
  }
  return false;
}

// Turns a rejected count into an error that shows both numbers. The word in what completes the
// text and names the loaded part, such as "line" for edge loads.
void LoadNodalValues(const LoadReportContext& c, int valueCount, const double* values, int m, const char* what,
                     double* q) {
  if (SpreadNodalValues(valueCount, values, m, q)) return;
  char line[192], msg[128];
  std::snprintf(line, sizeof line, "   -> Number of load values: %d\n   -> Number of nodes of the loaded %s: %d\n",
                valueCount, what, m);
  std::snprintf(msg, sizeof msg, "The number of load values must be 1 or the number of nodes of the loaded %s.", what);
  RefuseLoad(c, line, msg);
}

void RefuseLoadOnElementType(const LoadReportContext& c) {
  RefuseLoad(c, nullptr, "This type of element does not take this type of load.");
}

// Returns what is added to a direction number from 1 to 3 to reach the component: 0 for forces and
// 3 for moments, so a moment about direction 2 goes to component 5. The kind is compared with the
// numeric values 1 and 2, not with the digit characters.
int LoadForceOffset(const LoadReportContext& c, char forceKind, bool forcesOnly) {
  if (forceKind == 1) return 0;
  if (forceKind == 2 && !forcesOnly) return 3;
  char line[96];
  // Kind 2 gets here only when the caller accepts forces alone, so the message names the moment;
  // other kinds are shown as numbers.
  if (forceKind == 2)
    std::snprintf(line, sizeof line, "   -> Type of generalized force: _MOM (Moment)\n");
  else
    std::snprintf(line, sizeof line, "   -> Type of generalized force: %d\n", forceKind);
  RefuseLoad(c, line, "The specified type of generalized force is not valid.");
}

// For 'G' the code is a global axis, and 2 gives (0, 1, 0). For 'S' it is the number of an
// auxiliary vector, whose components are copied as they are stored, with no scaling here.
void LoadGlobalDirection(const LoadReportContext& c, char kind, int code, const MeshData* Mesh, double* g) {
  if (kind == 'G') {
    if (code < 1 || code > 3) RefuseLoadDirection(c, kind, code);
    for (int j = 1; j <= 3; j++) g[j] = j == code ? 1.0 : 0.0;
    return;
  }
  if (kind == 'S') {
    if (code < 1 || code > Mesh->nAuxVectors) {
      char line[96];
      std::snprintf(line, sizeof line, "   -> Specified auxiliary vector: %d\n", code);
      RefuseLoad(c, line, "The specified auxiliary vector does not exist.");
    }
    copyd1(g, Mesh->AuxVectors[code].v, 3);
    return;
  }
  // Kind 'E' also ends here, since a direction tied to the element needs its geometry. A caller
  // that supports it has to handle it first, as SurfaceLoadDirection does.
  RefuseLoadDirection(c, kind, code);
}

// For 'E' the direction is row code of the element's axes at s, so it can change along a curved
// surface and must be found again at each point. For the other kinds s and X3 are not used, T is
// not written, and the direction is the same at every point.
void SurfaceLoadDirection(const LoadReportContext& c, char kind, int code, int Element, int TypeForT, int nNodes,
                          char PrintT, const double* s, double** X3, const MeshData* Mesh, double** T, double* d) {
  if (kind == 'E') {
    CalcMat_T_ElemNormal(Element, TypeForT, nNodes, PrintT, s, T, X3);
    getrowd2(d, T, 3, code);
  } else {
    LoadGlobalDirection(c, kind, code, Mesh, d);
  }
}

// The tangent is the sum of the nodal coordinates times the shape function derivatives, and its
// norm is the length per unit of natural coordinate. A straight 2-node line of length 6, mapped
// from -1 to 1, gives 3. The derivatives and the tangent, not normalized, stay in dN and tan for
// the caller.
double LoadLineJacobianNorm(const LoadReportContext& c, int n, int d, double s, double** X, double* dN, double* tan) {
  CalcShapeFuncDerivLine(n, s, dN);
  multtd2d1(tan, X, dN, d, n);
  const double norm = normd1(tan, d);
  if (LineJacobianIsNull(norm, n, d, X))
    RefuseLoad(c, nullptr, "Jacobian norm is null:\nelement geometry and/or mesh connectivity must be changed.");
  return norm;
}

// Prepares one point of a beam: fills N, dN, tan and T and returns the length factor. The shape
// functions must come first because the section angle is interpolated with them: nodal angles of 0
// and 30 give 15 at the middle of a 2-node beam. A null Jacobian is refused before T is built.
double BeamLoadPoint(const LoadReportContext& c, int Element, int n, double s, const double* angle, double** X,
                     const char* OutputControl, double* N, double* dN, double* tan, double** T) {
  CalcShapeFuncLine(n, s, N);
  const double J = LoadLineJacobianNorm(c, n, 3, s, X, dN, tan);
  CalcMat_T_TimoshenkoBeam3D(Element, n, s, dotd1(N, angle, n), OutputControl[OC_PRINT_MAT_T_TIMOSHENKO_BEAM_3D], T,
                             X);
  return J;
}

// Area per unit of natural area, as the norm of the cross product of the two surface tangents in
// columns 1 and 2 of J. Tangents (2, 0, 0) and (0, 3, 0) give 6. The norm drops the sign, so the
// order of the nodes does not affect the result.
double SurfaceAreaFactor(double** J) {
  double g1[4], g2[4], nv[4];
  getcold2(g1, J, 3, 1);
  getcold2(g2, J, 3, 2);
  crossd1(nv, g1, g2);
  return normd1(nv, 3);
}

void RefuseLoadDirection(const LoadReportContext& c, char kind, int code) {
  // The conversion keeps bytes above 127 from becoming negative where char is signed. Printable
  // characters are shown as such and the rest by their code, so a zero byte does not put a
  // terminator into the output.
  const unsigned char k = static_cast<unsigned char>(kind);
  char line[160];
  if (k >= 32 && k < 127)
    std::snprintf(line, sizeof line, "   -> Type of direction: %c\n   -> Direction code: %d\n", k, code);
  else
    std::snprintf(line, sizeof line, "   -> Type of direction: character code %d\n   -> Direction code: %d\n", k, code);
  RefuseLoad(c, line, "The specified direction is not valid for this type of element.");
}

// Reports the first component above kSmall that the type's dofMask does not allow. The load array
// counts from 1, forces before moments, and counterFormat is used as a printf format with Record
// as its single argument.
void CheckLoadComponents(const char* block, const char* counterFormat, int LoadCaseNumber, int Record, int Element,
                         int ElementType, const double* load) {
  const ElementTypeRow& t = GetElementTypeInfo(ElementType);
  for (int d = 1; d <= 6; d++) {
    if (t.dofMask[d] == '1' || std::fabs(load[d]) <= kSmall) continue;
    std::fflush(stdout);
    std::fprintf(stderr, "\n");
    std::fprintf(stderr, "Verifying the %s block\n", block);
    std::fprintf(stderr, "   -> Load case: %d\n", LoadCaseNumber);
    std::fprintf(stderr, counterFormat, Record);
    std::fprintf(stderr, "   -> Element: %d\n", Element);
    std::fprintf(stderr, "   -> Element type: %s\n", t.keyword);
    std::fprintf(stderr, "%s\n", kComponentLabels[d]);
    errexit("In this type of element the specified load component must be null.", 0);
  }
}

// Returns the determinant after checking it and, when Jinv is given, also the inverse. Pass null
// for Jinv when only the determinant is needed. The tabbed flag changes nothing but the layout of
// the messages.
double LoadJacobianInverse(const LoadReportContext& c, int m, double** J, double** Jinv, bool tabbed) {
  if (m != 2 && m != 3) InternalError(__FILE__, __LINE__);
  const double det = detd2(J, m);
  CheckLoadDeterminant(c, det, m, J, tabbed);
  if (Jinv == nullptr) return det;
  double buf[4][4];
  // Row pointers over a local buffer give the matrix form counted from 1 that the kernel expects,
  // without an allocation. The inversion works on this copy, so the caller's J keeps its values.
  double* W[4] = {nullptr, buf[1], buf[2], buf[3]};
  copyd2(W, J, m, m);
  if (!invertd2(Jinv, W, m))
    RefuseLoad(c, nullptr,
               tabbed ? "Unable to invert the Jacobian matrix:\n\telement geometry and/or mesh connectivity must be "
                        "changed."
                      : "Unable to invert the Jacobian matrix:\nelement geometry and/or mesh connectivity must be "
                        "changed.");
  return det;
}

// The null test comes before the sign test, so a tiny negative determinant is reported as null. A
// clearly negative one means that the mapping is turned over, as when the nodes are numbered in
// the opposite sense.
void CheckLoadDeterminant(const LoadReportContext& c, double det, int m, double** J, bool tabbed) {
  if (JacobianIsNull(det, m, m, J))
    RefuseLoad(c, nullptr,
               tabbed ? "Jacobian determinant is null:\n\telement geometry and/or mesh connectivity must be changed."
                      : "Jacobian determinant is null:\nelement geometry and/or mesh connectivity must be changed.");
  if (det < 0.0)
    RefuseLoad(c, nullptr,
               tabbed
                   ? "Jacobian determinant is negative:\n\telement geometry and/or mesh connectivity must be changed."
                   : "Jacobian determinant is negative:\nelement geometry and/or mesh connectivity must be changed.");
}

// The buffer must hold at least 512 characters. The counter line is formatted first because its
// format comes from the context and cannot be part of the fixed one.
void InverseMappingFailureText(const LoadReportContext& c, char* buf) {
  char counter[96];
  std::snprintf(counter, sizeof counter, c.counterFormat, c.counter);
  std::snprintf(buf, 512,
                "%s   -> Load case: %d\n   -> Block name: %s\n%s\nERROR:\nIterative process could not be completed.\n"
                "Data file must be checked (mesh geometry and/or\nlocation of the internal point load).",
                c.heading, c.loadCase, c.block, counter);
}

// Finds the natural coordinates s of an auxiliary point and the shape functions N there. The point
// must exist, the search must converge and the result must lie inside the element, in that order,
// since each test relies on the one before it. N is filled only when they have passed.
void LocateLoadPoint(const LoadReportContext& c, const char* failText, int point, int ElementType, int Element,
                     int nNodes, const MeshData* Mesh, bool lineMessage, double* s, double* N) {
  const ElementTypeRow& t = GetElementTypeInfo(ElementType);
  char line[96];
  if (point < 1 || point > Mesh->nPoints) {
    std::snprintf(line, sizeof line, "   -> Specified auxiliary point with the load: %d\n", point);
    RefuseLoad(c, line, "The specified auxiliary point does not exist.");
  }
  double x[4];
  int d = 0;
  // Packs the coordinates that the type uses into x[1..d]. With a mask that selects XG1 and XG3,
  // x[1] and x[2] hold these two and d is 2, which is also the number of columns of X.
  for (int j = 1; j <= 3; j++)
    if (t.coordMask[j] == '1') x[++d] = Mesh->PointCoord[point][j];
  double** X;
  allocd2(&X, nNodes, d);
  CalcMat_ElemNodeCoord(Element, ElementType, nNodes, Mesh->ElemNodes, X, Mesh->PointCoord);
  bool converged;
  bool onSurface = true;
  int nNat;
  // On the axis or the surface within 1e-8 of the element's span, in any units.
  const double within = kSmall * ElementSpan(nNodes, d, X);
  // A beam axis or a shell surface has fewer natural coordinates than the space around it, so the
  // search can converge for a point that lies off it. These cases therefore compare the distance
  // too, while for plane elements, slabs and solids onSurface stays true.
  switch (ElementType) {
    case _TIMOSHENKO_BEAM_3D: {
      double s1 = 0.0, dist = 0.0;
      converged = Calc_x_to_s_Line(3, kMaxIterations, nNodes, &s1, &dist, failText, X, x);
      s[1] = s1;
      nNat = 1;
      onSurface = dist <= within;
      break;
    }
    case _MINDLIN_SHELL_QUAD:
    case _AHMAD_SHELL_QUAD: {
      double dist = 0.0;
      converged = Calc_x_to_s_Quad(3, kMaxIterations, 2, nNodes, failText, &dist, s, X, x);
      nNat = 2;
      onSurface = dist <= within;
      break;
    }
    case _PLANE_STRESS_QUAD:
    case _PLANE_STRAIN_QUAD:
    case _MINDLIN_SLAB_QUAD:
      converged = Calc_x_to_s_General(ElementType, kMaxIterations, 2, nNodes, failText, s, X, x);
      nNat = 2;
      break;
    case _SOLID_HEXA:
      converged = Calc_x_to_s_General(ElementType, kMaxIterations, 3, nNodes, failText, s, X, x);
      nNat = 3;
      break;
    default: InternalError(__FILE__, __LINE__);
  }
  freed2(X);
  // Checked before s is read, because the coordinates of an unfinished search say nothing about
  // the position of the point.
  if (!converged) {
    std::snprintf(line, sizeof line, "   -> Auxiliary point with the load: %d\n", point);
    RefuseLoad(c, line,
               lineMessage ? "Iterative process to solve a\nnonlinear equation did not converge.\nData file must be "
                             "checked (mesh geometry and/or\nlocation of the internal point load)."
                           : "Iterative process to solve the system of\nnonlinear equations did not converge.\nData "
                             "file must be checked (mesh geometry and/or\nlocation of the internal point load).");
  }
  // The comparison is written in negated form so that a NaN coordinate counts as outside.
  bool inside = onSurface;
  for (int i = 1; i <= nNat; i++)
    if (!(std::fabs(s[i]) <= kInsideBound)) inside = false;
  if (!inside) {
    std::snprintf(line, sizeof line, "   -> Specified auxiliary point with the load: %d\n", point);
    RefuseLoad(c, line, "The specified auxiliary point is not inside the element.");
  }
  switch (nNat) {
    case 1: CalcShapeFuncLine(nNodes, s[1], N); break;
    case 2: CalcShapeFuncQuad(nNodes, N, s); break;
    default: CalcShapeFuncSolidHexa(nNodes, N, s); break;
  }
}

// The node argument is the local number within the element and is turned into a mesh point here,
// since the axes are those of the point. Other element types are an internal error.
void ShellCoplanarRotation(int Element, int ElementType, int node, const char* OutputControl, const MeshData* Mesh,
                           const int* ElemPropIndex, const PointList* PointElemAdjacency, double** T) {
  if (ElementType != _MINDLIN_SHELL_QUAD && ElementType != _AHMAD_SHELL_QUAD) InternalError(__FILE__, __LINE__);
  CalcMat_T_GCStoCCS_Point(Mesh->ElemNodes[Element][node], OutputControl, ElemPropIndex, Mesh->ElemNodeCount,
                           Mesh->ElemNodes, T, Mesh->PointCoord, PointElemAdjacency, Mesh->ElemProps);
}

// Carries the loads of several auxiliary points to the nodes of one element. Unlike
// IntPointLoadElement it adds to Fe, so the caller must supply a vector that is already set, to
// zero or to earlier loads.
void CarryAuxPointLoads(const LoadReportContext& c, int nAux, const int* auxPoints, const double* Fa, int ElementType,
                        int Element, int nNodes, const char* OutputControl, const MeshData* Mesh,
                        const int* ElemPropIndex, const char* PointTypes, const PointList* PointElemAdjacency,
                        double* Fe) {
  const char* mask = GetElementTypeInfo(ElementType).dofMask;
  const bool shell = ElementType == _MINDLIN_SHELL_QUAD || ElementType == _AHMAD_SHELL_QUAD;
  char failText[512], line[96];
  InverseMappingFailureText(c, failText);
  double s[4], m[4], mp[4], *N, **T;
  allocd1(&N, nNodes);
  allocd2(&T, 3, 3);
  for (int k = 1; k <= nAux; k++) {
    const int p = auxPoints[k];
    // Each auxiliary point has a block of six values in Fa: for the second one f is Fa + 6, and
    // f[1] is Fa[7].
    const double* f = Fa + 6 * (k - 1);  // f[1..6]
    LocateLoadPoint(c, failText, p, ElementType, Element, nNodes, Mesh, false, s, N);
    for (int j = 1; j <= nNodes; j++) {
      double* node = Fe + 6 * (j - 1);
      const bool coplanar = shell && PointTypes[Mesh->ElemNodes[Element][j]] != 'G';
      // Moments of coplanar nodes are held back here and added below after their turn. Fe may
      // already contain turned moments from earlier points, so adding global ones and rotating the
      // sum would turn the earlier part again.
      for (int d = 1; d <= 6; d++)
        if (mask[d] == '1' && !(coplanar && d > 3)) node[d] += N[j] * f[d];
      if (!coplanar) continue;
      // The share of a coplanar node: its moments in the point's coplanar axes.
      for (int d = 1; d <= 3; d++) m[d] = N[j] * f[3 + d];
      ShellCoplanarRotation(Element, ElementType, j, OutputControl, Mesh, ElemPropIndex, PointElemAdjacency, T);
      multd2d1(mp, T, m, 3, 3);
      // The drill part is tested for each auxiliary point separately, so opposite drill moments at
      // two points are refused even if their shares at the node would cancel.
      if (std::fabs(mp[3]) > kSmall) {
        std::snprintf(line, sizeof line, "   -> Auxiliary point with the load: %d\n", p);
        RefuseLoad(c, line, kDrillMomentMessage);
      }
      for (int d = 1; d <= 3; d++) node[3 + d] += mp[d];
    }
  }
  freed2(T);
  freed1(N);
}

// ---- checks of edge-load records ---------------------------------------------------------

void EdgeLoadIntensities(const LoadReportContext& c, const EdgeLoad& rec, int m, double* q) {
  // The edge-load forms only unpack the record and leave the rules to the general routines. Here m
  // is the number of nodes of the loaded line, and q receives one intensity for each.
  LoadNodalValues(c, rec.ValueCount, rec.Values, m, "line", q);
}

int EdgeLoadForceOffset(const LoadReportContext& c, const EdgeLoad& rec, bool forcesOnly) {
  return LoadForceOffset(c, rec.ForceKind, forcesOnly);
}

// Accepts the kinds 'G' and 'S' only; a direction tied to the element must be dealt with by the
// caller beforehand.
void EdgeLoadGlobalDirection(const LoadReportContext& c, const EdgeLoad& rec, const MeshData* Mesh, double* g) {
  LoadGlobalDirection(c, rec.DirKind, rec.DirCode, Mesh, g);
}

// For callers that find the direction of a record unusable for their element type; the report
// shows the kind and the code as they were read from the record.
void RefuseEdgeLoadDirection(const LoadReportContext& c, const EdgeLoad& rec) {
  RefuseLoadDirection(c, rec.DirKind, rec.DirCode);
}
