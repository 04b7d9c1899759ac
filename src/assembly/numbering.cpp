// Degree-of-freedom codes and equation numbers of the points, and the point
// displacements from the solved free and prescribed vectors.
#include <cmath>
#include <cstdio>
#include <string>

#include "assembly/assembly.h"
#include "assembly/solvers.h"
#include "assembly/topology.h"
#include "elements/kernel.h"
#include "model/mesh.h"
#include "numcore/numcore.h"

// The order matters: MarkElementDofs clears the whole table and sets 'F', then MarkPrescribedDofs
// overwrites with 'P'. The other way round, the clearing would wipe the prescribed codes.
void CalcPointDofCodes(int phase, const MeshData* mesh, const int* ElemPropIndex, char** PointDofCodes) {
  MarkElementDofs(mesh, ElemPropIndex, PointDofCodes);
  MarkPrescribedDofs(phase, mesh->nSupports, mesh->Supports, PointDofCodes);
}

void MarkElementDofs(const MeshData* mesh, const int* ElemPropIndex, char** PointDofCodes) {
  zeroc2(PointDofCodes, mesh->nPoints, 6);
  for (int e = 1; e <= mesh->nElements; e++) {
    // An element with property 0 marks nothing, so a point joined only to such elements keeps code
    // 0 and gets no equation unless a support marks it.
    if (ElemPropIndex[e] == 0) continue;
    const char* mask = GetElementTypeInfo(mesh->ElemProps[ElemPropIndex[e]].ElementType).dofMask;
    for (int k = 1; k <= mesh->ElemNodeCount[e]; k++) {
      char* codes = PointDofCodes[mesh->ElemNodes[e][k]];
      for (int d = 1; d <= 6; d++)
        if (mask[d] == '1') codes[d] = 'F';
    }
  }
}

void MarkPrescribedDofs(int phase, int n, const Support* records, char** PointDofCodes) {
  for (int r = 1; r <= n; r++) {
    const Support& s = records[r];
    // Both ends are included: a support with FirstPhase 2 and LastPhase 4 acts in phases 2, 3 and
    // 4.
    if (s.FirstPhase > phase || phase > s.LastPhase) continue;
    for (int d = 1; d <= 6; d++)
      if (s.Fixity[d] == 1) PointDofCodes[s.Point][d] = 'P';
  }
}

// Free and prescribed dofs are counted separately, each from 1 in point order. Point 1 with u1 'P'
// and u2 'F' and point 2 with both 'F' give free equations 1 (point 1, u2), 2 and 3 (point 2), and
// prescribed equation 1 (point 1, u1). Dofs with code 0 keep number 0.
void NumberFreeDofs(const MeshData* mesh, char** PointDofCodes, int** PointDofNumbers, int* nF, int* nP) {
  const int np = mesh->nPoints;
  zeroi2(PointDofNumbers, np, 6);
  int f = 0, q = 0;
  for (int p = 1; p <= np; p++)
    for (int d = 1; d <= 6; d++)
      if (PointDofCodes[p][d] == 'F') PointDofNumbers[p][d] = ++f;
  for (int p = 1; p <= np; p++)
    for (int d = 1; d <= 6; d++)
      if (PointDofCodes[p][d] == 'P') PointDofNumbers[p][d] = ++q;
  *nF = f;
  *nP = q;
}

// Searches the table point by point, which suits a single message; EquationPoints gives the points
// of all free equations in one pass. The test for 'F' is needed because prescribed dofs use the
// same numbers. When nothing matches, point and dof stay 0.
bool EquationPointDof(const MainWorkArrays* w, int eq, int* point, int* dof) {
  *point = *dof = 0;
  if (w == nullptr) return false;
  for (int p = 1; p <= w->nPoints; p++)
    for (int d = 1; d <= 6; d++)
      if (w->PointDofCodes[p][d] == 'F' && w->PointDofNumbers[p][d] == eq) {
        *point = p;
        *dof = d;
        return true;
      }
  return false;
}

std::vector<int> EquationPoints(const MainWorkArrays* w) {
  std::vector<int> point;
  if (w == nullptr) return point;
  point.assign(static_cast<size_t>(w->nF) + 1, 0);
  for (int p = 1; p <= w->nPoints; p++)
    for (int d = 1; d <= 6; d++)
      if (w->PointDofCodes[p][d] == 'F') {
        const int eq = w->PointDofNumbers[p][d];
        if (eq >= 1 && eq <= w->nF) point[static_cast<size_t>(eq)] = p;
      }
  return point;
}

std::string EquationDofText(const MainWorkArrays* w, int eq) {
  static const char* const kDofNames[7] = {"", "u1", "u2", "u3", "r1", "r2", "r3"};
  int p = 0, d = 0;
  if (!EquationPointDof(w, eq, &p, &d)) return "";
  char text[160];
  std::snprintf(text, sizeof text, "dof %s of point n. %d", kDofNames[d], p);
  std::string t = text;
  if (w->PointSpecialCS[p] != 0) {
    std::snprintf(text, sizeof text, " (in its coordinate system n. %d)", w->PointSpecialCS[p]);
    t += text;
  }
  return t;
}

// The text opens with a line break and is empty when eq matches no free dof, so callers can append
// it to their message without a test.
std::string UnheldEquationNote(const MainWorkArrays* w, int eq) {
  const std::string dof = EquationDofText(w, eq);
  if (dof.empty()) return "";
  return "\nIt is " + dof +
         ": nothing holds this dof\n"
         "(a mechanism, or a point whose elements have all lost their stiffness in it).";
}

namespace {

// y = R^T x (3 x 3).
void RotateBack(double** R, const double* x, double* y) {
  // x and y must be different arrays, since y[1] is written before x[1] is last read. Both are
  // used from index 1, so a caller passing &v[3] turns entries 4 to 6.
  for (int j = 1; j <= 3; j++) y[j] = R[1][j] * x[1] + R[2][j] * x[2] + R[3][j] * x[3];
}

}  // namespace

void CalcPointDispl(int flag, const MeshData* mesh, char** PointDofCodes, int** PointDofNumbers, const double* aF,
                    const double* aP, const int* PointSpecialCS, const char* PointTypes, const int* ElemPropIndex,
                    const PointList* adjacency, double** U) {
  if (flag != 0 && flag != 1) InternalError(__FILE__, __LINE__);
  double** R;
  allocd2(&R, 3, 3);
  int* typeOf = nullptr;  // element type per element, built at the first coplanar point
  for (int p = 1; p <= mesh->nPoints; p++) {
    double v[7];
    for (int d = 1; d <= 6; d++) {
      const int num = PointDofNumbers[p][d];
      switch (PointDofCodes[p][d]) {
        case 'F': v[d] = aF[num]; break;
        case 'P': v[d] = aP[num]; break;
        // A dof that no active element or support has marked has no equation; its displacement is
        // taken as zero.
        case 0: v[d] = 0.0; break;
        default: InternalError(__FILE__, __LINE__);
      }
    }
    double* u = U[p];
    const char type = PointTypes[p];
    // With flag 0 the solved values stay in the axes of the dofs; with flag 1 they are turned to
    // global components where the point has its own axes.
    if (flag == 0 || (type == kPointGeneral && PointSpecialCS[p] == 0)) {
      for (int d = 1; d <= 6; d++) u[d] = v[d];
    } else if (type == kPointGeneral) {
      CalcMat_R_CoordSystem(mesh, PointSpecialCS[p], R);
      RotateBack(R, &v[0], &u[0]);
      RotateBack(R, &v[3], &u[3]);
    } else if (type == kPointMindlin || type == kPointAhmad) {
      // The rotations of such a point are solved in its own axes, where the third one must vanish
      // within kSmall; a special coordinate system on top of these axes is refused.
      if (PointSpecialCS[p] != 0 || std::fabs(v[6]) > kSmall) InternalError(__FILE__, __LINE__);
      if (typeOf == nullptr) {
        alloci1(&typeOf, mesh->nElements);
        for (int e = 1; e <= mesh->nElements; e++)
          typeOf[e] = ElemPropIndex[e] == 0 ? 0 : mesh->ElemProps[ElemPropIndex[e]].ElementType;
      }
      const PointList& adj = adjacency[p];
      int *elems, *nodes;
      alloci1(&elems, adj.count);
      alloci1(&nodes, adj.count);
      for (int i = 1; i <= adj.count; i++) {
        elems[i] = adj.items[i].element;
        nodes[i] = adj.items[i].node;
      }
      CalcMat_T_GCStoCCS_PointCore(p, adj.count, elems, nodes, typeOf, mesh->ElemNodeCount, mesh->ElemNodes, R,
                                   mesh->PointCoord);
      freei1(nodes);
      freei1(elems);
      // The translations of these points are already global, so only the rotations are turned.
      for (int d = 1; d <= 3; d++) u[d] = v[d];
      RotateBack(R, &v[3], &u[3]);
    } else {
      InternalError(__FILE__, __LINE__);
    }
  }
  if (typeOf != nullptr) freei1(typeOf);
  freed2(R);
}

void CheckPointLinkDofs(const MeshData* mesh, char** PointDofCodes) {
  for (int k = 1; k <= mesh->nPointLinks; k++) {
    const InternalPointLink& l = mesh->PointLinks[k];
    for (int d = 1; d <= 6; d++) {
      if (l.Linked[d] != 1) continue;
      const int pts[2] = {l.Master, l.Slave};
      const char* roles[2] = {"   -> Point M (Master): %d\n", "   -> Point S (Slave): %d\n"};
      for (int s = 0; s < 2; s++) {
        // Needs the finished codes: both ends must be 'F', so a dof without stiffness (code 0) and
        // a prescribed one ('P') stop the run alike.
        if (PointDofCodes[pts[s]][d] == 'F') continue;
        std::fflush(stdout);
        std::fprintf(stderr,
                     "\nCalculating the Master/Slave tables:\n   -> Block name: <INTERNAL_POINT_LINKS>\n"
                     "   -> Internal point link counter: %d\n",
                     k);
        std::fprintf(stderr, roles[s], pts[s]);
        std::fprintf(stderr, "   -> Degree of freedom: %s\n", kDofNames[d]);
        errexit("The degrees of freedom involved in internal point links\nmust have stiffness contribution from "
                "at least one element and\nmust be nonprescribed.",
                0);
      }
    }
  }
}
