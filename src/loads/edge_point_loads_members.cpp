// Edge loads and internal point loads of trusses and frames: closed-form equivalent
// nodal forces in the member's local axes (axis 1 from node 1 to node 2), turned to
// global axes. The 2-D members lie in the x2-x3 plane.
#include <cmath>
#include <cstdio>

#include "elements/kernel.h"
#include "loads/load_kernel.h"
#include "model/outputcontrol.h"

namespace {

// The values equal the element type codes, so a member type can be handed directly to the report
// contexts.
enum MemberType { kTruss2D = _TRUSS_2D, kTruss3D = _TRUSS_3D, kFrame2D = _FRAME_2D, kFrame3D = _FRAME_3D };

// Rotation of the member (2 x 2 for the 2-D types, 3 x 3 for the 3-D types).
void MemberRotation(int type, int Element, int PropIndex, const char* OutputControl, const MeshData* m, double** R) {
  // R takes global components to local ones (local = R global), and its transpose takes them back.
  // The rest of the member code depends on this sense.
  switch (type) {
    case kTruss2D:
      CalcMat_R_Truss2D(Element, OutputControl[OC_PRINT_MAT_T_TRUSS_2D], m->ElemNodes, R, m->PointCoord);
      return;
    case kTruss3D:
      CalcMat_R_Truss3D(Element, OutputControl[OC_PRINT_MAT_T_TRUSS_3D], m->ElemNodes, R, m->PointCoord);
      return;
    case kFrame2D:
      CalcMat_R_Frame2D(Element, OutputControl[OC_PRINT_MAT_T_FRAME_2D], m->ElemNodes, R, m->PointCoord);
      return;
    case kFrame3D: {
      // The 3-D frame is the one type that needs its property: the section holds the angle that
      // fixes the local axes about the member. The other types are called with property index 0,
      // which is not read.
      const ElementProperty& prop = m->ElemProps[PropIndex];
      if (prop.GeometryKind != kGeomCs3D) InternalError(__FILE__, __LINE__);
      // Section numbers start at 1, so they index the table directly once checked.
      if (prop.GeometryNumber < 1 || prop.GeometryNumber > m->nFrame3DSections) InternalError(__FILE__, __LINE__);
      const double angle = m->Frame3DSections[prop.GeometryNumber].v[11];
      CalcMat_R_Frame3D(Element, angle, OutputControl[OC_PRINT_MAT_T_FRAME_3D], m->ElemNodes, R, m->PointCoord);
      return;
    }
    default:
      InternalError(__FILE__, __LINE__);
  }
}

// Size 2 also means that vectors hold the x2 and x3 components in positions 1 and 2, a shift the
// callers must make.
int RotationSize(int type) { return (type == kTruss2D || type == kFrame2D) ? 2 : 3; }

// Local vector -> 6-per-node element vector in global axes.
void PlaceMemberVector(int type, double** R, const double* Fl, double* Fe) {
  // Clears all 12 entries first, because the 2-D types fill just a few of them.
  zerod1(Fe, 12);
  double t[4], g[4];
  switch (type) {
    case kTruss2D:
      // Two local entries per node go to dofs 2 and 3: node 2 (a = 1) takes Fl[3], Fl[4] and fills
      // Fe[8], Fe[9].
      for (int a = 0; a < 2; a++) {
        t[1] = Fl[2 * a + 1];
        t[2] = Fl[2 * a + 2];
        // Product with the transpose of R, from local back to global axes.
        multtd2d1(g, R, t, 2, 2);
        Fe[6 * a + 2] = g[1];
        Fe[6 * a + 3] = g[2];
      }
      return;
    case kFrame2D:
      // Three local entries per node: node 2 takes Fl[4..6] and fills Fe[8], Fe[9] and Fe[10].
      for (int a = 0; a < 2; a++) {
        t[1] = Fl[3 * a + 1];
        t[2] = Fl[3 * a + 2];
        multtd2d1(g, R, t, 2, 2);
        Fe[6 * a + 2] = g[1];
        Fe[6 * a + 3] = g[2];
        // The moment acts about x1, normal to the plane, so a rotation within the plane leaves it
        // unchanged.
        Fe[6 * a + 4] = Fl[3 * a + 3];
      }
      return;
    case kTruss3D:
    case kFrame3D:
      // Four triplets are turned in turn: force and moment of node 1, then of node 2. For k = 2
      // the source is Fl[7..9]. A 3-D truss has zeros in its moment triplets.
      for (int k = 0; k < 4; k++) {
        copyd1(t, Fl + 3 * k, 3);
        multtd2d1(g, R, t, 3, 3);
        copyd1(Fe + 3 * k, g, 3);
      }
      return;
    default:
      InternalError(__FILE__, __LINE__);
  }
}

// ---- edge loads ----

// Unit (or auxiliary-vector) direction of a force or moment in local axes. The 2-D
// members take the in-plane global axes 2 and 3, the local axes 1 and 2 and auxiliary
// vectors of the x2-x3 plane (an out-of-plane part could not act on the member).
void MemberForceDirection(const LoadReportContext& c, int type, const EdgeLoad& rec, const MeshData* m, double** R,
                          double* d) {
  const bool twoD = RotationSize(type) == 2;
  const int dim = twoD ? 2 : 3;
  double g[4] = {0.0, 0.0, 0.0, 0.0};
  switch (rec.DirKind) {
    case 'B':
      // Local axis 3 exists only for the 3-D types.
      if (rec.DirCode < 1 || rec.DirCode > dim) RefuseEdgeLoadDirection(c, rec);
      // Already in local axes, so no rotation is applied.
      for (int j = 1; j <= dim; j++) d[j] = j == rec.DirCode ? 1.0 : 0.0;
      return;
    case 'G':
      // Global axis 1 is normal to the plane of a 2-D member.
      if (twoD && rec.DirCode == 1) RefuseEdgeLoadDirection(c, rec);
      [[fallthrough]];
    case 'S':
      EdgeLoadGlobalDirection(c, rec, m, g);
      // Catches auxiliary vectors that leave the x2-x3 plane; the test on DirCode above covers
      // global axes only.
      if (twoD && std::fabs(g[1]) > kSmall) RefuseEdgeLoadDirection(c, rec);
      if (twoD) {
        // Moves the x2 and x3 components to positions 1 and 2, as the 2 x 2 rotation expects.
        g[1] = g[2];
        g[2] = g[3];
      }
      // For a 2-D member running along x3, the global direction x3 becomes d = (1, 0), a purely
      // axial load.
      multd2d1(d, R, g, dim, dim);
      return;
    default:
      RefuseEdgeLoadDirection(c, rec);
  }
}

// Factor of a distributed moment on a Frame2D: its component about x1, the normal to
// the plane of the member (local axis 3). A moment vector with an in-plane component
// cannot act on the member.
double Frame2DMomentFactor(const LoadReportContext& c, const EdgeLoad& rec, const MeshData* m) {
  double g[4];
  switch (rec.DirKind) {
    case 'B':
      // Local axes 1 and 2 lie in the plane, and a moment about either would bend the frame out of
      // it.
      if (rec.DirCode != 3) RefuseEdgeLoadDirection(c, rec);
      return 1.0;
    case 'G':
    case 'S':
      EdgeLoadGlobalDirection(c, rec, m, g);
      if (std::fabs(g[2]) > kSmall || std::fabs(g[3]) > kSmall) RefuseEdgeLoadDirection(c, rec);
      // Keeps sign and size: an auxiliary vector (-1, 0, 0) reverses the moment.
      return g[1];
    default:
      RefuseEdgeLoadDirection(c, rec);
  }
}

// Fills Fl in the layout of the type: 4 entries for Truss2D, 6 for Frame2D and 12 for the 3-D
// types. The direction is turned into local axes, then each component is shared between the nodes
// by closed formulas for an intensity linear from q1 to q2.
void MemberEdgeLoadLocal(int type, int r, int Element, int lc, int n, int PropIndex, const char* OutputControl,
                         const MeshData* m, double* Fl, const EdgeLoad* loads) {
  if (n != 2) InternalError(__FILE__, __LINE__);
  const LoadReportContext c = EdgeLoadReportContext(lc, r, Element, type);
  const EdgeLoad& rec = loads[r];
  const bool frame = type == kFrame2D || type == kFrame3D;
  // Zero for a force, otherwise a moment. The truss cases below do not read it, as they place
  // forces alone.
  const int offset = EdgeLoadForceOffset(c, rec, !frame);
  double q[3];
  EdgeLoadIntensities(c, rec, 2, q);
  const double q1 = q[1], q2 = q[2];
  const int dim = RotationSize(type);
  double** R;
  allocd2(&R, dim, dim);
  // R serves here only to turn the load direction; the shares themselves need just the length.
  MemberRotation(type, Element, PropIndex, OutputControl, m, R);
  double L;
  CalcLengthElement(Element, &L, m->ElemNodes, m->PointCoord);
  const double L2 = L * L;
  double d[4] = {0.0, 0.0, 0.0, 0.0};
  // Consistent shares of a linear intensity: bar (linear) and beam (cubic) interpolation.
  const double lin1 = L * (q1 / 3.0 + q2 / 6.0), lin2 = L * (q1 / 6.0 + q2 / 3.0);
  // Transverse force shares. With L = 6, q1 = 0 and q2 = 3 they are 2.7 and 6.3, against 3 and 6
  // for the linear ones; both pairs add up to the total load of 9.
  const double cub1 = L * (7.0 * q1 + 3.0 * q2) / 20.0, cub2 = L * (3.0 * q1 + 7.0 * q2) / 20.0;
  // End moment sizes, 3.6 and 5.4 for the same load. With a uniform q both reduce to q L^2 / 12.
  // The signs are set where they are placed.
  const double mom1 = L2 * (q1 / 20.0 + q2 / 30.0), mom2 = L2 * (q1 / 30.0 + q2 / 20.0);
  switch (type) {
    case kTruss2D:
      MemberForceDirection(c, type, rec, m, R, d);
      // A truss has no bending, so the transverse component is shared linearly like the axial one.
      Fl[1] = d[1] * lin1;
      Fl[2] = d[2] * lin1;
      Fl[3] = d[1] * lin2;
      Fl[4] = d[2] * lin2;
      break;
    case kTruss3D:
      MemberForceDirection(c, type, rec, m, R, d);
      // Entries 4 to 6 and 10 to 12 are moments and must read as zero when the vector is turned to
      // global axes.
      zerod1(Fl, 12);
      for (int j = 1; j <= 3; j++) {
        Fl[j] = d[j] * lin1;
        Fl[6 + j] = d[j] * lin2;
      }
      break;
    case kFrame2D:
      if (offset == 0) {
        MemberForceDirection(c, type, rec, m, R, d);
        // Axial component by the linear shares, transverse component by the cubic ones with their
        // end moments.
        Fl[1] = d[1] * lin1;
        Fl[2] = d[2] * cub1;
        Fl[3] = d[2] * mom1;
        Fl[4] = d[1] * lin2;
        Fl[5] = d[2] * cub2;
        // The two end moments oppose each other, hence the minus sign at node 2.
        Fl[6] = -d[2] * mom2;
      } else {
        // Work-consistent shares of a moment per unit length m(x), linear from q1 to q2.
        const double f = Frame2DMomentFactor(c, rec, m);
        // The transverse pair -s, +s makes the couple s L, which equals the whole distributed
        // moment. A uniform 5 gives forces -5 and +5 and no end moments.
        const double s = f * (q1 + q2) / 2.0;
        Fl[1] = 0.0;
        Fl[2] = -s;
        // Nonzero only when the intensity varies, and opposite to Fl[6]: L = 2, q1 = 0, q2 = 6
        // gives -1 here and +1 at node 2.
        Fl[3] = f * L * (q1 - q2) / 12.0;
        Fl[4] = 0.0;
        Fl[5] = s;
        Fl[6] = f * L * (q2 - q1) / 12.0;
      }
      break;
    case kFrame3D:
      // One call serves forces and moments, since a moment on a 3-D frame may point along each of
      // the three local axes.
      MemberForceDirection(c, type, rec, m, R, d);
      if (offset == 0) {
        Fl[1] = d[1] * lin1;
        Fl[2] = d[2] * cub1;
        Fl[3] = d[3] * cub1;
        Fl[4] = 0.0;
        // A positive rotation about axis 2 lowers u3 along axis 1, so the moments that go with
        // axis 3 forces have the opposite signs to those of axis 2.
        Fl[5] = -d[3] * mom1;
        Fl[6] = d[2] * mom1;
        Fl[7] = d[1] * lin2;
        Fl[8] = d[2] * cub2;
        Fl[9] = d[3] * cub2;
        Fl[10] = 0.0;
        Fl[11] = d[3] * mom2;
        Fl[12] = -d[2] * mom2;
      } else {
        // As for Frame2D, but in two planes: a moment about axis 3 gives forces along axis 2, and
        // a moment about axis 2 gives forces along axis 3 with the signs reversed.
        const double s = (q1 + q2) / 2.0;
        Fl[1] = 0.0;
        Fl[2] = -d[3] * s;
        Fl[3] = d[2] * s;
        // Torsion about axis 1 is interpolated linearly, so it takes the same shares as an axial
        // force.
        Fl[4] = d[1] * lin1;
        Fl[5] = d[2] * L * (q1 - q2) / 12.0;
        Fl[6] = d[3] * L * (q1 - q2) / 12.0;
        Fl[7] = 0.0;
        Fl[8] = d[3] * s;
        Fl[9] = -d[2] * s;
        Fl[10] = d[1] * lin2;
        Fl[11] = d[2] * L * (q2 - q1) / 12.0;
        Fl[12] = d[3] * L * (q2 - q1) / 12.0;
      }
      break;
    default:
      InternalError(__FILE__, __LINE__);
  }
  freed2(R);
}

// The member vector Fe (12 entries) of a load whose local vector localLoad(Fl) gives:
// the rotation first (its refusals come before the load's), then the local vector
// turned to global axes.
template <class LocalLoad>
void MemberLoadGlobal(int type, int size, int Element, int n, int PropIndex, const char* OutputControl,
                      const MeshData* m, double* Fe, LocalLoad localLoad) {
  // The global vector has 12 entries for every member type, trusses and 2-D members included.
  if (size != 12 || n != 2) InternalError(__FILE__, __LINE__);
  const int dim = RotationSize(type);
  double *Fl, **R;
  allocd1(&Fl, 12);
  allocd2(&R, dim, dim);
  MemberRotation(type, Element, PropIndex, OutputControl, m, R);
  // Must fill all entries that PlaceMemberVector reads for this type: 4, 6 or 12.
  localLoad(Fl);
  PlaceMemberVector(type, R, Fl, Fe);
  freed2(R);
  freed1(Fl);
}

void MemberEdgeLoadGlobal(int type, int size, int r, int Element, int lc, int n, int PropIndex,
                          const char* OutputControl, const MeshData* m, double* Fe, const EdgeLoad* loads) {
  // The captures by reference hold because MemberLoadGlobal calls the function before it returns.
  MemberLoadGlobal(type, size, Element, n, PropIndex, OutputControl, m, Fe, [&](double* Fl) {
    MemberEdgeLoadLocal(type, r, Element, lc, n, PropIndex, OutputControl, m, Fl, loads);
  });
}

// ---- internal point loads ----

void MemberIntPointLoadLocal(int type, int Element, int r, int lc, int n, int PropIndex, const char* OutputControl,
                             const MeshData* m, double* Fl, const InternalPointLoad* loads) {
  // Finds where the auxiliary point lies along the member, at a from node 1 and b from node 2, and
  // shares the concentrated load by the interpolation functions at that place. Fl has the same
  // layouts as for the edge loads.
  if (n != 2) InternalError(__FILE__, __LINE__);
  const LoadReportContext c = IntPointLoadReportContext(lc, r, Element, type);
  const InternalPointLoad& rec = loads[r];
  char line[128];
  // Written ahead of the checks because both refusals below print it.
  std::snprintf(line, sizeof line, "   -> Specified auxiliary point with the load: %d\n", rec.AuxPoint);
  if (rec.AuxPoint < 1 || rec.AuxPoint > m->nPoints)
    RefuseLoad(c, line, "The specified auxiliary point does not exist.");
  const int dim = RotationSize(type);
  const int c0 = dim == 2 ? 1 : 0;  // 2-D members: coordinates and forces along x2, x3
  double** R;
  allocd2(&R, dim, dim);
  MemberRotation(type, Element, PropIndex, OutputControl, m, R);
  // Nodes and point in local axes.
  double x[3][4], xl[3][4], P[4], pl[4], f[4], mom[4], t[4];
  for (int k = 1; k <= 2; k++) {
    // For a 2-D member, c0 = 1 takes X[2] and X[3] into positions 1 and 2.
    const double* X = m->PointCoord[m->ElemNodes[Element][k]];
    for (int j = 1; j <= dim; j++) x[k][j] = X[j + c0];
    // Positions are turned but not shifted to node 1, so only differences between them have a
    // meaning below.
    multd2d1(xl[k], R, x[k], dim, dim);
  }
  for (int j = 1; j <= dim; j++) P[j] = m->PointCoord[rec.AuxPoint][j + c0];
  multd2d1(pl, R, P, dim, dim);
  // The record holds global components: forces in Load[1..3] and moments in Load[4..6].
  for (int j = 1; j <= dim; j++) t[j] = rec.Load[j + c0];
  multd2d1(f, R, t, dim, dim);
  // A 2-D frame takes its one moment, Load[4], unturned further down.
  if (dim == 3) {
    copyd1(t, rec.Load + 3, 3);
    multd2d1(mom, R, t, 3, 3);
  }
  // Axis 1 runs from node 1 to node 2, so this difference is the member's length.
  const double L = xl[2][1] - xl[1][1];
  double a = pl[1] - xl[1][1], b = xl[2][1] - pl[1];
  double off = 0.0;
  // Distance of the point from the member's axis, from the components across it.
  for (int j = 2; j <= dim; j++) off += (pl[j] - xl[1][j]) * (pl[j] - xl[1][j]);
  off = std::sqrt(off);
  // Within 1e-8 of the member's length, in any units.
  const double within = kSmall * std::fabs(L);
  // Written as a negated condition so that a NaN coordinate, for which each comparison is false,
  // is refused as well.
  if (!(a >= -within && b >= -within && off <= within))
    RefuseLoad(c, line, "The specified auxiliary point is not inside the element.");
  // A point within the tolerance of an end is taken at the end.
  if (a < 0.0) a = 0.0;
  if (a > L) a = L;
  // Found again from the adjusted a, so that a + b = L holds and the shares add up to the full
  // load.
  b = L - a;
  const double L3 = L * L * L;
  switch (type) {
    case kTruss2D:
      // Lever rule: with L = 4 and a = 1, node 1 takes 3/4 of the force and node 2 takes 1/4.
      Fl[1] = f[1] * b / L;
      Fl[2] = f[2] * b / L;
      Fl[3] = f[1] * a / L;
      Fl[4] = f[2] * a / L;
      break;
    case kTruss3D:
      // Leaves the moment entries of the 3-D truss at zero.
      zerod1(Fl, 12);
      for (int j = 1; j <= 3; j++) {
        Fl[j] = f[j] * b / L;
        Fl[6 + j] = f[j] * a / L;
      }
      break;
    case kFrame2D: {
      const double M = rec.Load[4];  // about x1, the normal to the plane
      Fl[1] = f[1] * b / L;
      Fl[4] = f[1] * a / L;
      // With L = 4 and a = 1, a unit force gives 54/64 here and 10/64 at node 2, which add up to
      // 1. A moment M adds a pair of opposite forces, -0.28125 M and +0.28125 M.
      Fl[2] = f[2] * b * b * (2.0 * a + L) / L3 - 6.0 * M * a * b / L3;
      Fl[5] = f[2] * a * a * (2.0 * b + L) / L3 + 6.0 * M * a * b / L3;
      // For the same case the force gives end moments 9/16 and -3/16, and M gives 0.1875 M and
      // -0.3125 M. With the point at node 1 (a = 0) the whole of M goes to this entry.
      Fl[3] = f[2] * a * b * b / (L * L) - M * b * (2.0 - 3.0 * b / L) / L;
      Fl[6] = -f[2] * a * a * b / (L * L) - M * a * (2.0 - 3.0 * a / L) / L;
      break;
    }
    case kFrame3D:
      Fl[1] = f[1] * b / L;
      Fl[7] = f[1] * a / L;
      // Torque is shared by the lever rule, like the axial force.
      Fl[4] = mom[1] * b / L;
      Fl[10] = mom[1] * a / L;
      // Bending in the plane of axes 1 and 2: the Frame2D formulas with the moment about axis 3.
      Fl[2] = f[2] * b * b * (2.0 * a + L) / L3 - 6.0 * mom[3] * a * b / L3;
      Fl[8] = f[2] * a * a * (2.0 * b + L) / L3 + 6.0 * mom[3] * a * b / L3;
      Fl[6] = f[2] * a * b * b / (L * L) - mom[3] * b * (2.0 - 3.0 * b / L) / L;
      Fl[12] = -f[2] * a * a * b / (L * L) - mom[3] * a * (2.0 - 3.0 * a / L) / L;
      // Bending in the plane of axes 1 and 3. The terms that couple forces with moments change
      // sign, while the moment's own shares in Fl[5] and Fl[11] keep theirs.
      Fl[3] = f[3] * b * b * (2.0 * a + L) / L3 + 6.0 * mom[2] * a * b / L3;
      Fl[9] = f[3] * a * a * (2.0 * b + L) / L3 - 6.0 * mom[2] * a * b / L3;
      Fl[5] = -f[3] * a * b * b / (L * L) - mom[2] * b * (2.0 - 3.0 * b / L) / L;
      Fl[11] = f[3] * a * a * b / (L * L) - mom[2] * a * (2.0 - 3.0 * a / L) / L;
      break;
    default:
      InternalError(__FILE__, __LINE__);
  }
  freed2(R);
}

// Element comes before the record number r here, but after it in the edge load functions. Both are
// int, so a swap would compile.
void MemberIntPointLoadGlobal(int type, int size, int Element, int r, int lc, int n, int PropIndex,
                              const char* OutputControl, const MeshData* m, double* Fe,
                              const InternalPointLoad* loads) {
  MemberLoadGlobal(type, size, Element, n, PropIndex, OutputControl, m, Fe, [&](double* Fl) {
    MemberIntPointLoadLocal(type, Element, r, lc, n, PropIndex, OutputControl, m, Fl, loads);
  });
}

}  // namespace

// ---- edge loads ----

void Calc_Fl_EdgeLoadTruss2D(int Record, int Element, int LoadCaseNumber, int nNodes, const char* OutputControl,
                             const MeshData* Mesh, double* Fl, const EdgeLoad* EdgeLoads) {
  // The 0 stands in the place of the property index, which a truss does not use. Fl needs room for
  // entries 1 to 4.
  MemberEdgeLoadLocal(kTruss2D, Record, Element, LoadCaseNumber, nNodes, 0, OutputControl, Mesh, Fl, EdgeLoads);
}
void Calc_Fl_EdgeLoadTruss3D(int Record, int Element, int LoadCaseNumber, int nNodes, const char* OutputControl,
                             const MeshData* Mesh, double* Fl, const EdgeLoad* EdgeLoads) {
  // Fl needs entries 1 to 12 although only the six force entries can be nonzero.
  MemberEdgeLoadLocal(kTruss3D, Record, Element, LoadCaseNumber, nNodes, 0, OutputControl, Mesh, Fl, EdgeLoads);
}
void Calc_Fl_EdgeLoadFrame2D(int Record, int Element, int LoadCaseNumber, int nNodes, const char* OutputControl,
                             const MeshData* Mesh, double* Fl, const EdgeLoad* EdgeLoads) {
  // Fl needs entries 1 to 6: axial force, transverse force and moment for each node.
  MemberEdgeLoadLocal(kFrame2D, Record, Element, LoadCaseNumber, nNodes, 0, OutputControl, Mesh, Fl, EdgeLoads);
}
void Calc_Fl_EdgeLoadFrame3D(int Record, int Element, int LoadCaseNumber, int nNodes, int PropIndex,
                             const char* OutputControl, const MeshData* Mesh, double* Fl, const EdgeLoad* EdgeLoads) {
  // The property index is passed on because the local axes depend on the section's angle.
  MemberEdgeLoadLocal(kFrame3D, Record, Element, LoadCaseNumber, nNodes, PropIndex, OutputControl, Mesh, Fl,
                      EdgeLoads);
}

void Calc_Fg_EdgeLoadTruss2D(int Size, int Record, int Element, int LoadCaseNumber, int nNodes,
                             const char* OutputControl, const MeshData* Mesh, double* Fe, const EdgeLoad* EdgeLoads) {
  // Size must be 12 even for this type; dofs 1, 4, 5 and 6 of each node stay zero.
  MemberEdgeLoadGlobal(kTruss2D, Size, Record, Element, LoadCaseNumber, nNodes, 0, OutputControl, Mesh, Fe,
                       EdgeLoads);
}
void Calc_Fg_EdgeLoadTruss3D(int Size, int Record, int Element, int LoadCaseNumber, int nNodes,
                             const char* OutputControl, const MeshData* Mesh, double* Fe, const EdgeLoad* EdgeLoads) {
  MemberEdgeLoadGlobal(kTruss3D, Size, Record, Element, LoadCaseNumber, nNodes, 0, OutputControl, Mesh, Fe,
                       EdgeLoads);
}
void Calc_Fg_EdgeLoadFrame2D(int Size, int Record, int Element, int LoadCaseNumber, int nNodes,
                             const char* OutputControl, const MeshData* Mesh, double* Fe, const EdgeLoad* EdgeLoads) {
  MemberEdgeLoadGlobal(kFrame2D, Size, Record, Element, LoadCaseNumber, nNodes, 0, OutputControl, Mesh, Fe,
                       EdgeLoads);
}
void Calc_Fg_EdgeLoadFrame3D(int Size, int Record, int Element, int LoadCaseNumber, int nNodes, int PropIndex,
                             const char* OutputControl, const MeshData* Mesh, double* Fe, const EdgeLoad* EdgeLoads) {
  // The property index is used twice, for the rotation in MemberLoadGlobal and again in the local
  // routine.
  MemberEdgeLoadGlobal(kFrame3D, Size, Record, Element, LoadCaseNumber, nNodes, PropIndex, OutputControl, Mesh, Fe,
                       EdgeLoads);
}

// ---- internal point loads ----

void Calc_Fl_IntPointLoadTruss2D(int Element, int Record, int LoadCaseNumber, int nNodes, const char* OutputControl,
                                 const MeshData* Mesh, double* Fl, const InternalPointLoad* IntPointLoads) {
  // Moments in the record have no effect on a truss, as its case reads the forces alone.
  MemberIntPointLoadLocal(kTruss2D, Element, Record, LoadCaseNumber, nNodes, 0, OutputControl, Mesh, Fl,
                          IntPointLoads);
}
void Calc_Fl_IntPointLoadTruss3D(int Element, int Record, int LoadCaseNumber, int nNodes, const char* OutputControl,
                                 const MeshData* Mesh, double* Fl, const InternalPointLoad* IntPointLoads) {
  MemberIntPointLoadLocal(kTruss3D, Element, Record, LoadCaseNumber, nNodes, 0, OutputControl, Mesh, Fl,
                          IntPointLoads);
}
void Calc_Fl_IntPointLoadFrame2D(int Element, int Record, int LoadCaseNumber, int nNodes, const char* OutputControl,
                                 const MeshData* Mesh, double* Fl, const InternalPointLoad* IntPointLoads) {
  // Of the record's load, components 2, 3 and 4 are used: the in-plane forces and the moment about
  // x1.
  MemberIntPointLoadLocal(kFrame2D, Element, Record, LoadCaseNumber, nNodes, 0, OutputControl, Mesh, Fl,
                          IntPointLoads);
}
void Calc_Fl_IntPointLoadFrame3D(int Element, int Record, int LoadCaseNumber, int nNodes, int PropIndex,
                                 const char* OutputControl, const MeshData* Mesh, double* Fl,
                                 const InternalPointLoad* IntPointLoads) {
  // All six components of the record's load are used here, turned to local axes.
  MemberIntPointLoadLocal(kFrame3D, Element, Record, LoadCaseNumber, nNodes, PropIndex, OutputControl, Mesh, Fl,
                          IntPointLoads);
}

void Calc_Fg_IntPointLoadTruss2D(int Size, int Element, int Record, int LoadCaseNumber, int nNodes,
                                 const char* OutputControl, const MeshData* Mesh, double* Fe,
                                 const InternalPointLoad* IntPointLoads) {
  // The result is in global axes with 12 entries, the local shares being turned back by the
  // transpose of R.
  MemberIntPointLoadGlobal(kTruss2D, Size, Element, Record, LoadCaseNumber, nNodes, 0, OutputControl, Mesh, Fe,
                           IntPointLoads);
}
void Calc_Fg_IntPointLoadTruss3D(int Size, int Element, int Record, int LoadCaseNumber, int nNodes,
                                 const char* OutputControl, const MeshData* Mesh, double* Fe,
                                 const InternalPointLoad* IntPointLoads) {
  MemberIntPointLoadGlobal(kTruss3D, Size, Element, Record, LoadCaseNumber, nNodes, 0, OutputControl, Mesh, Fe,
                           IntPointLoads);
}
void Calc_Fg_IntPointLoadFrame2D(int Size, int Element, int Record, int LoadCaseNumber, int nNodes,
                                 const char* OutputControl, const MeshData* Mesh, double* Fe,
                                 const InternalPointLoad* IntPointLoads) {
  MemberIntPointLoadGlobal(kFrame2D, Size, Element, Record, LoadCaseNumber, nNodes, 0, OutputControl, Mesh, Fe,
                           IntPointLoads);
}
void Calc_Fg_IntPointLoadFrame3D(int Size, int Element, int Record, int LoadCaseNumber, int nNodes, int PropIndex,
                                 const char* OutputControl, const MeshData* Mesh, double* Fe,
                                 const InternalPointLoad* IntPointLoads) {
  // As for the edge loads, the section's angle is needed, so a valid property index is a
  // precondition.
  MemberIntPointLoadGlobal(kFrame3D, Size, Element, Record, LoadCaseNumber, nNodes, PropIndex, OutputControl, Mesh,
                           Fe, IntPointLoads);
}
