// Contact cases of the linear dynamic analysis: classification of the free dofs, the
// interaction arrays of a step, the split of the effective matrix and the partitioned
// solve (Schur complement on the contacting dofs and their forces).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "assembly/solvers.h"
#include "dynamics/contact.h"
#include "elements/kernel.h"
#include "loads/load_kernel.h"
#include "model/loadcase.h"
#include "model/mesh.h"
#include "model/outputcontrol.h"
#include "numcore/numcore.h"

namespace {

// Solves a step in which some free dofs (X) are tied to others, by eliminating the remaining free
// dofs (I) and solving a small dense system for the X displacements and tie forces.
// CalcContactAuxData fixes the I/X split, which CalcContactArray, Calc_KII_KIX_KXX and
// SolvePartitionedContact then share. The matrix must be split, then factorised by FactorKII,
// before a solve. CalcContactArray raises a version number when the ties change, and the solve
// repeats the dense reduction only if that number differs from the one it was made for.
const char* const kDofNames[7] = {"", "_D1", "_D2", "_D3", "_R1", "_R2", "_R3"};

void Context(const char* text) {
  std::fflush(stdout);
  std::fputs(text, stderr);
}

// Where an X mark came from, for the messages.
struct MarkOrigin {
  // Meaningful only where the class of the same equation is 'X': the marks are reset for each
  // combination but the origins are not.
  int contactCase, point, dof;
};

// The X marks of one combination; false when it has no contact case.
bool MarkCombination(const MeshData* mesh, const MainWorkArrays* w, const CombinationData& comb,
                     std::vector<char>& cls, std::vector<MarkOrigin>& origin, int* nContacts) {
  // Returns before touching the marks, so a combination without contact puts no condition on the
  // classification.
  if (comb.nContactCases == 0) return false;
  std::fill(cls.begin(), cls.end(), 'I');
  *nContacts = 0;
  auto mark = [&](int c, int point, int dof) {
    const int eq = w->PointDofNumbers[point][dof];
    if (cls[eq] == 'X') {
      // Two ties on one dof cannot both hold: each contacting dof has exactly one tie.
      std::fflush(stdout);
      std::fprintf(stderr, "\nVerifying the <CONTACT_CASE> block\n   -> Contact case: %d\n   -> Contact point: %d\n"
                   "   -> Contacting degree of freedom: %s\n", c, point, kDofNames[dof]);
      errexit("A contacting degree of freedom can be tied by only one contact\nof the combination.", 0);
    }
    cls[eq] = 'X';
    origin[eq] = MarkOrigin{c, point, dof};
    ++*nContacts;
  };
  for (int k = 1; k <= comb.nContactCases; k++) {
    const int c = comb.ContactCases[k];
    // A case number out of range counts as an internal error, not as a fault of the input to be
    // explained to the user.
    if (c < 1 || c > mesh->Main.nContactCases) InternalError(__FILE__, __LINE__);
    const ContactCase& cc = mesh->ContactCases[c];
    for (int r = 1; r <= cc.nPointToPoint; r++) {
      const PointToPointContact& t = cc.PointToPoint[r];
      // Must come before the mark. Prescribed dofs are numbered in their own series 1..nP, so the
      // number of a prescribed dof would mark an unrelated free equation.
      if (w->PointDofCodes[t.PointS][t.Dof] != 'F') {
        std::fflush(stdout);
        std::fprintf(stderr, "\nVerifying the <POINT_TO_POINT_CONTACTS> block\n   -> Contact case: %d\n"
                     "   -> Point to point contact counter: %d\n   -> Contact point - S (Slave): %d\n"
                     "   -> Contacting degree of freedom: %s\n", c, r, t.PointS, kDofNames[t.Dof]);
        errexit("The contacting degree of freedom must be a\nfree degree of freedom.", 0);
      }
      mark(c, t.PointS, t.Dof);
    }
    for (int r = 1; r <= cc.nPointToElement; r++) {
      const PointToElementContact& t = cc.PointToElement[r];
      const int prop = w->ElemPropIndex[t.Element];
      // The message below looks up the element's type through prop, which an inactive element does
      // not have.
      if (prop == 0) InternalError(__FILE__, __LINE__);
      if (w->PointDofCodes[t.PointS][t.Dof] != 'F') {
        std::fflush(stdout);
        std::fprintf(stderr, "\nVerifying the <POINT_TO_ELEMENT_CONTACTS> block\n   -> Contact case: %d\n"
                     "   -> Point to element contact counter: %d\n   -> Contact point: %d\n"
                     "   -> Contact element: %d\n   -> Element type: %s\n   -> Contacting degree of freedom: %s\n",
                     c, r, t.PointS, t.Element, GetElementTypeInfo(mesh->ElemProps[prop].ElementType).keyword,
                     kDofNames[t.Dof]);
        errexit("The contacting degree of freedom must be a\nfree degree of freedom.", 0);
      }
      mark(c, t.PointS, t.Dof);
    }
  }
  return true;
}

// Null is skipped and a freed matrix is reset to null, so FreeReduction can run whether or not a
// reduction exists. The pointers must start out null.
void FreeMat(double*** M) {
  if (*M != nullptr) freed2(*M);
  *M = nullptr;
}

void FreeVec(double** v) {
  if (*v != nullptr) freed1(*v);
  *v = nullptr;
}

void FreeInts(int** v) {
  if (*v != nullptr) freei1(*v);
  *v = nullptr;
}

// Clearing the flag makes the next solve with contacting dofs rebuild ZX, ZA and S.
void FreeReduction(PartitionedContactMatrix* pm) {
  FreeMat(&pm->ZX);
  FreeMat(&pm->ZA);
  FreeMat(&pm->S);
  pm->reduced = false;
}

// The reduction goes too, because ZX, ZA and S were computed from the factor released here.
void FreePartition(PartitionedContactMatrix* pm) {
  FreeReduction(pm);
  FreeDirectFactor(&pm->KII);
  // The row lists exist just between the split and the sparse factorisation; a null count marks
  // them as absent.
  if (pm->KIIrows.count != nullptr) FreeSparseRowMatrix(&pm->KIIrows);
  pm->KIIrows = SparseRowMatrix{};
  FreeMat(&pm->KIX);
  FreeMat(&pm->KXX);
}

// The nX columns of KII^-1 Y (Y nI x nX) into Z, kColumns at a time (several right-hand
// sides share each pass over the factor).
void SolveColumns(PartitionedContactMatrix* pm, double** Y, double** Z) {
  constexpr int kColumns = 8;
  double** cols;
  allocd2(&cols, kColumns, pm->nI);
  for (int j0 = 1; j0 <= pm->nX; j0 += kColumns) {
    // The last batch may be short: 19 columns are solved as 8, 8 and 3.
    const int m = std::min(kColumns, pm->nX - j0 + 1);
    for (int c = 0; c < m; c++)
      for (int i = 1; i <= pm->nI; i++) cols[c + 1][i] = Y[i][j0 + c];
    // Y and Z hold a right-hand side down a column, so it is copied into a row of cols to be
    // contiguous. cols + 1 makes the list of vectors start at 0, while each vector still starts at
    // 1.
    SolveDirectMany(&pm->KII, cols + 1, m);
    for (int c = 0; c < m; c++)
      for (int i = 1; i <= pm->nI; i++) Z[i][j0 + c] = cols[c + 1][i];
  }
  freed2(cols);
}

// Reduced dense matrix of the contacting dofs and the tie forces (2 nX square):
// [KXX - KIX^T ZX, D - KIX^T ZA; sym, B - A^T ZA]; an inactive tie keeps only a unit
// diagonal, so that its force is zero and its dof follows its own equation.
void Reduce(const ContactArrays* ca, PartitionedContactMatrix* pm) {
  FreeReduction(pm);
  const int nI = pm->nI, nX = pm->nX;
  allocd2(&pm->ZX, nI, nX);
  allocd2(&pm->ZA, nI, nX);
  allocd2(&pm->S, 2 * nX, 2 * nX);
  SolveColumns(pm, pm->KIX, pm->ZX);
  SolveColumns(pm, ca->A, pm->ZA);
  double** S = pm->S;
  for (int a = 1; a <= nX; a++)
    for (int b = 1; b <= nX; b++) {
      double s11 = pm->KXX[a][b], s12 = ca->D[a][b], s22 = ca->B[a][b];
      for (int i = 1; i <= nI; i++) {
        s11 -= pm->KIX[i][a] * pm->ZX[i][b];
        s12 -= pm->KIX[i][a] * pm->ZA[i][b];
        s22 -= ca->A[i][a] * pm->ZA[i][b];
      }
      // Column b of D belongs to tie b, so an inactive tie loses its coupling with all contacting
      // dofs, here and in the transposed block below.
      if (!ca->active[b]) s12 = 0.0;
      // With nX = 2 and tie 2 inactive, row 4 of S becomes 0 0 0 1; the solve puts 0 on its
      // right-hand side, so that force comes out as 0.
      if (!ca->active[a] || !ca->active[b]) s22 = (a == b && !ca->active[a]) ? 1.0 : 0.0;
      S[a][b] = s11;
      S[a][nX + b] = s12;
      S[nX + b][a] = s12;
      S[nX + a][nX + b] = s22;
    }
  pm->reduced = true;
  // Remembers which state of the ties this reduction belongs to; the solve compares it with
  // ca->version.
  pm->reducedVersion = ca->version;
}

}  // namespace

void CalcContactAuxData(const MeshData* mesh, const MainWorkArrays* w, int nCombinations,
                        const CombinationData* combinations, ContactDofs* cd) {
  const int nF = w->nF;
  cd->nF = nF;
  std::vector<char> ref(static_cast<size_t>(nF) + 1, 'I'), cls(ref);
  std::vector<MarkOrigin> refOrigin(static_cast<size_t>(nF) + 1), origin(refOrigin);
  int nX = 0;
  if (mesh->Main.nContactCases != 0) {
    bool haveRef = false;
    for (int c = 1; c <= nCombinations; c++) {
      int n;
      if (!MarkCombination(mesh, w, combinations[c], cls, origin, &n)) continue;
      if (!haveRef) {
        ref = cls;
        refOrigin = origin;
        nX = n;
        haveRef = true;
        continue;
      }
      for (int i = 1; i <= nF; i++) {
        if (cls[i] == ref[i]) continue;
        // Only the side that marked the dof has an origin to report, so the message names the
        // contact from whichever combination has the X.
        const MarkOrigin& o = cls[i] == 'X' ? origin[i] : refOrigin[i];
        std::fflush(stdout);
        std::fprintf(stderr, "\nVerifying the <CONTACT_CASE> block\n   -> Contact case: %d\n   -> Contact point: %d\n"
                     "   -> Contacting degree of freedom: %s\n", o.contactCase, o.point, kDofNames[o.dof]);
        errexit("The classification of the specified degree of freedom (I or X)\nmust be the same in all the "
                "combinations.",
                0);
      }
    }
  }
  cd->nX = nX;
  cd->nI = nF - nX;
  allocc1(&cd->FreeDofClass, nF);
  alloci1(&cd->IndexMap, nF);
  alloci1(&cd->IList, cd->nI);
  alloci1(&cd->XList, cd->nX);
  int nI = 0, x = 0;
  // Each class is numbered separately in rising equation order. With nF = 5 and X dofs 2 and 4,
  // IList is 1 3 5, XList is 2 4 and IndexMap is 1 1 2 2 3. The same index occurs in both classes,
  // so IndexMap has to be read together with FreeDofClass.
  for (int i = 1; i <= nF; i++) {
    cd->FreeDofClass[i] = ref[i];
    if (ref[i] == 'X') {
      cd->XList[++x] = i;
      cd->IndexMap[i] = x;
    } else {
      cd->IList[++nI] = i;
      cd->IndexMap[i] = nI;
    }
  }
  if (x != cd->nX || nI != cd->nI) InternalError(__FILE__, __LINE__);
}

// Writes each active tie as u_X = GI^T u_I + GP^T u_P + g, with both sides multiplied by f = 1 +
// alpha. The arrays are allocated at the first call, recognised by a null GI, and refilled at
// later ones. comb must be among the combinations that CalcContactAuxData classified, since its
// contacting dofs are expected to be X.
void CalcContactArray(const CombinationData* comb, double alpha, const char* OutputControl,
                      const MeshData* mesh, const MainWorkArrays* w, const ContactDofs* cd, const double* uP,
                      ContactArrays* ca) {
  const int nI = cd->nI, nX = cd->nX, nP = w->nP;
  if (ca->GI == nullptr) {
    ca->nI = nI;
    ca->nX = nX;
    ca->nP = nP;
    allocd2(&ca->GI, nI, nX);
    allocd2(&ca->GP, nP, nX);
    allocd1(&ca->g, nX);
    allocd2(&ca->A, nI, nX);
    // A and the active flags start at zero so that the first comparison with the previous state
    // has defined values.
    zerod2(ca->A, nI, nX);
    allocd2(&ca->B, nX, nX);
    allocd1(&ca->h, nX);
    allocd2(&ca->D, nX, nX);
    allocc1(&ca->active, nX);
    zeroc1(ca->active, nX);
    ca->version = 0;
  }
  // The arrays keep the sizes of the first call; a change of sizes needs FreeDynArrays first.
  if (ca->nI != nI || ca->nX != nX || ca->nP != nP) InternalError(__FILE__, __LINE__);
  // Keeps the previous flags, which are cleared a few lines below, for the test of whether the
  // ties changed.
  std::vector<char> wasActive(ca->active + 1, ca->active + 1 + nX);
  zerod2(ca->GI, nI, nX);
  zerod2(ca->GP, nP, nX);
  zerod1(ca->g, nX);
  zeroc1(ca->active, nX);
  const double f = 1.0 + alpha;
  char line[128];
  // The master side of tie j at dof d of point q: coefficient v.
  auto place = [&](int j, int q, int d, double v, const char* where) {
    const char code = w->PointDofCodes[q][d];
    const int eq = w->PointDofNumbers[q][d];
    if (code == 'F' && cd->FreeDofClass[eq] == 'I') {
      ca->GI[cd->IndexMap[eq]][j] += v;
    } else if (code == 'P') {
      ca->GP[eq][j] += v;
    } else if (code == 'F') {
      Context(where);
      errexit("Invalid contact definition.", 0);
    } else {
      return false;
    }
    return true;
  };
  // Tie of contacting dof `dof` of point S, active with its gap: its X position.
  auto tie = [&](int S, int dof, double gap) {
    const int eq = w->PointDofNumbers[S][dof];
    if (w->PointDofCodes[S][dof] != 'F' || cd->FreeDofClass[eq] != 'X') InternalError(__FILE__, __LINE__);
    const int j = cd->IndexMap[eq];
    ca->g[j] = gap;
    ca->active[j] = 1;
    return j;
  };
  if (mesh->Main.nContactCases != 0)
    for (int k = 1; k <= comb->nContactCases; k++) {
      const int c = comb->ContactCases[k];
      if (c < 1 || c > mesh->Main.nContactCases) InternalError(__FILE__, __LINE__);
      const ContactCase& cc = mesh->ContactCases[c];
      for (int r = 1; r <= cc.nPointToPoint; r++) {
        const PointToPointContact& t = cc.PointToPoint[r];
        const int j = tie(t.PointS, t.Dof, t.Gap);
        char where[320];
        std::snprintf(where, sizeof where, "\nCalculating the interaction matrix\n   -> Contact case: %d\n"
                      "   -> Block name: <POINT_TO_POINT_CONTACTS>\n   -> Point to point contact counter: %d\n", c, r);
        // The slave follows the same dof of the master point with weight 1: a free master moving
        // 0.2 with a gap of 0.01 gives 0.21 at the slave.
        if (!place(j, t.PointM, t.Dof, 1.0, where)) {
          Context(where);
          std::snprintf(line, sizeof line, "   -> Contacting degree of freedom: %s\n", kDofNames[t.Dof]);
          Context(line);
          errexit("The type of contact is not compatible with\nthe type of degree of freedom.", 0);
        }
      }
      for (int r = 1; r <= cc.nPointToElement; r++) {
        const PointToElementContact& t = cc.PointToElement[r];
        const int j = tie(t.PointS, t.Dof, t.Gap);
        const int e = t.Element, prop = w->ElemPropIndex[e];
        if (prop == 0) InternalError(__FILE__, __LINE__);
        const int type = mesh->ElemProps[prop].ElementType, nNodes = mesh->ElemNodeCount[e];
        // A unit load at the contact's location: its nodal forces are the interpolation
        // weights of the element's dofs at that point.
        InternalPointLoad load[2] = {};
        load[1].Element = e;
        load[1].AuxPoint = t.Location;
        load[1].Load[t.Dof] = 1.0;
        double* Fe;
        allocd1(&Fe, 6 * nNodes);
        zerod1(Fe, 6 * nNodes);
        Calc_Fg_IntPointLoad(6 * nNodes, e, type, 1, c, nNodes, prop, OutputControl, mesh, w->ElemPropIndex, Fe,
                             w->PointTypes, load, w->PointElemAdjacency);
        char where[320];
        std::snprintf(where, sizeof where, "\nCalculating the interaction matrix\n   -> Contact case: %d\n"
                      "   -> Block name: <POINT_TO_ELEMENT_CONTACTS>\n   -> Point to element contact counter: %d\n"
                      "   -> Contact element: %d\n", c, r, e);
        for (int a = 1; a <= nNodes; a++)
          for (int d = 1; d <= 6; d++) {
            // Six places per node whatever the element type: dof 2 of local node 3 is at 6 * 2 + 2
            // = 14.
            const double v = Fe[6 * (a - 1) + d];
            // Negligible weights are dropped before place is called, since a zero weight on a dof
            // that the node does not have would otherwise end in the internal error below.
            if (std::fabs(v) < kSmall) continue;
            if (!place(j, mesh->ElemNodes[e][a], d, v, where)) InternalError(__FILE__, __LINE__);
          }
        freed1(Fe);
      }
    }
  bool changed = false;
  // Only the flags and A count as a change. The gaps, GP and uP enter h alone, which is on the
  // right-hand side, so new values of these leave the reduced matrix usable.
  for (int j = 1; j <= nX; j++) changed = changed || (ca->active[j] != wasActive[static_cast<size_t>(j - 1)]);
  for (int i = 1; i <= nI; i++)
    for (int j = 1; j <= nX; j++) {
      const double a = f * ca->GI[i][j];
      // Compared exactly, so even a rounding difference leads to a new reduction.
      changed = changed || a != ca->A[i][j];
      ca->A[i][j] = a;
    }
  if (changed) ca->version++;
  zerod2(ca->B, nX, nX);
  zerod2(ca->D, nX, nX);
  for (int j = 1; j <= nX; j++) {
    double s = ca->g[j];
    for (int p = 1; p <= nP; p++) s += ca->GP[p][j] * uP[p];
    // With g = 0.01, a prescribed master at 0.5 and alpha = -0.1: h = -0.9 * 0.51 = -0.459 and D =
    // -0.9, hence u_X = 0.51. The factor f cancels in the displacement. B stays zero, since a tie
    // adds no term in its own force.
    ca->h[j] = -f * s;
    ca->D[j][j] = -f;
  }
}

void Calc_KII_KIX_KXX(const char* OutputControl, const ContactDofs* cd, const SparseRowMatrix* EFF,
                      PartitionedContactMatrix* pm) {
  const int nF = cd->nF, nI = cd->nI, nX = cd->nX;
  if (EFF->n != nF) InternalError(__FILE__, __LINE__);
  FreePartition(pm);
  pm->nI = nI;
  pm->nX = nX;
  for (int i = 1; i <= nF; i++) {
    if (EFF->count[i] == 0) continue;
    // A row list is expected to start with its diagonal term; a different first column means that
    // the diagonal is absent.
    if (EFF->cols[i][1] != i) errexit("Null value in the main diagonal of the global stiffness matrix.", 0);
  }
  // Every row is checked here, in the numbering of EFF; the profile store of the I rows
  // does not warn again in its own.
  double* scale;
  allocd1(&scale, nF);
  CouplingDiagonalScales(EFF, scale);
  WarnOfDiagonals(EFF, scale, nullptr, nullptr);
  freed1(scale);
  allocd2(&pm->KIX, nI, nX);
  allocd2(&pm->KXX, nX, nX);
  zerod2(pm->KIX, nI, nX);
  zerod2(pm->KXX, nX, nX);
  SparseRowMatrix KII;
  KII.n = nI;
  alloci1(&KII.count, nI);
  allocpi1(&KII.cols, nI);
  allocpd1(&KII.vals, nI);
  for (int i = 1; i <= nF; i++) {
    const int pi = cd->IndexMap[i];
    const bool rowI = cd->FreeDofClass[i] == 'I';
    int n = 0;
    for (int t = 1; t <= EFF->count[i]; t++) {
      const int c = EFF->cols[i][t], pc = cd->IndexMap[c];
      const double v = EFF->vals[i][t];
      const bool colI = cd->FreeDofClass[c] == 'I';
      if (rowI && colI) {
        n++;
      } else if (rowI) {
        pm->KIX[pi][pc] = v;
      } else if (colI) {
        pm->KIX[pc][pi] = v;
      } else {
        pm->KXX[pi][pc] = v;
        // The mirrored place is filled too, because Reduce reads the whole square of KXX while a
        // symmetric row list needs to hold a term just once.
        pm->KXX[pc][pi] = v;
      }
    }
    if (!rowI) continue;
    KII.count[pi] = n;
    KII.cols[pi] = nullptr;
    KII.vals[pi] = nullptr;
    if (n == 0) continue;
    alloci1(&KII.cols[pi], n);
    allocd1(&KII.vals[pi], n);
    int k = 0;
    for (int t = 1; t <= EFF->count[i]; t++) {
      const int c = EFF->cols[i][t];
      if (cd->FreeDofClass[c] != 'I') continue;
      // IndexMap rises with the equation number within a class, so the terms keep their order and
      // the diagonal stays first in its row.
      KII.cols[pi][++k] = cd->IndexMap[c];
      KII.vals[pi][k] = EFF->vals[i][t];
    }
  }
  // The store prints its size under KFF's name: print it here under KII's.
  char oc[kOutputControlSize];
  std::memcpy(oc, OutputControl, kOutputControlSize);
  oc[OC_PRINT_GAUSS_ELIM_INFO] = 'N';
  pm->KII.n = nI;
  pm->KII.kind = ChooseDirectFactor(nI, KII.count, KII.cols, &pm->KII.sparse, "factorisation of KII");
  // The two kinds treat the rows differently: the sparse one passes them on to pm for the
  // factorisation, while the profile one copies their terms into P here.
  if (pm->KII.kind == kDirectSparse) {
    // Factorised from the row lists by FactorKII.
    pm->KIIrows = KII;
    pm->nTermsKII = 0;
    return;
  }
  alloci1(&pm->KII.last, nI);
  Calc_NCSB_KFF(nI, &pm->nTermsKII, oc, pm->KII.last, &KII, &pm->KII.P, nullptr, nullptr, false);
  if (OutputControl[OC_PRINT_GAUSS_ELIM_INFO] == 'Y') {
    std::printf("\nN. of rows in the nonconstant width semi-banded matrix (KII) = %d\n", nI);
    std::printf("\nN. of terms in the nonconstant width semi-banded matrix (KII) = %lld\n",
                static_cast<long long>(pm->nTermsKII));
  }
  freepd1(KII.vals);
  freepi1(KII.cols);
  freei1(KII.count);
}

// Completes the partition made by Calc_KII_KIX_KXX. The profile matrix is factorised in its own
// storage P, the sparse one from the saved row lists. seconds is overwritten, not added to.
void FactorKII(const char* OutputControl, PartitionedContactMatrix* pm, double* seconds) {
  if (pm->KII.kind == kDirectProfile) {
    FactorNCSB(pm->nI, seconds, OutputControl, pm->KII.last, pm->KII.P);
    return;
  }
  // Absent row lists mean that the matrix was not split or that the sparse factorisation was
  // already done.
  if (pm->KII.kind != kDirectSparse || pm->KIIrows.count == nullptr) InternalError(__FILE__, __LINE__);
  double wall0, cpu0, wall1, cpu1;
  gettimes(&wall0, &cpu0);
  SparseRowMatrix& K = pm->KIIrows;
  const int eq = FactorDirect(&pm->KII, kDirectSparse, pm->nI, K.count, K.cols, K.vals, kPivotStiffness,
                              "sparse factorisation of KII");
  // Released whatever the outcome. The reset leaves a null count, which SolvePartitionedContact
  // takes as the sign that factorisation has been done.
  FreeSparseRowMatrix(&K);
  K = SparseRowMatrix{};
  gettimes(&wall1, &cpu1);
  *seconds = wall1 - wall0;
  pm->nTermsKII = pm->KII.sparse.factorEntriesUsed;
  if (OutputControl[OC_PRINT_GAUSS_ELIM_INFO] == 'Y')
    std::printf("\nSparse factorisation of KII: %d equations, %lld entries in the factor\n", pm->nI,
                static_cast<long long>(pm->nTermsKII));
  // A negative result is a general failure, a positive one names the equation whose pivot
  // vanished, and 0 is success.
  if (eq < 0) errexit("Sparse factorisation failed - the matrix is numerically singular.", 0);
  if (eq != 0)
    VanishedPivotFault("Sparse factorisation failed", "abs(p) <= 1.0e-13 times the largest term of the scaled matrix",
                       eq, {}, nullptr);
}

void SolvePartitionedContact(int combination, const ContactDofs* cd, const ContactArrays* ca,
                             PartitionedContactMatrix* pm, const double* F, double* uF, double* lambda,
                             double* timer) {
  double wall0, cpu0, wall1, cpu1;
  gettimes(&wall0, &cpu0);
  const int nI = cd->nI, nX = cd->nX;
  // Kind 0 means that nothing was split, and row lists still present mean that the sparse factor
  // was not yet made.
  if (pm->KII.kind == 0 || pm->KIIrows.count != nullptr || pm->nI != nI || pm->nX != nX) InternalError(__FILE__, __LINE__);
  if (nX > 0 && (ca->GI == nullptr || ca->nX != nX)) InternalError(__FILE__, __LINE__);
  // Done on demand, so solves that share the matrix and the ties reuse one reduction and differ
  // only in their right-hand sides.
  if (nX > 0 && (!pm->reduced || pm->reducedVersion != ca->version)) Reduce(ca, pm);
  double *uI, *rhs, *x;
  allocd1(&uI, nI);
  allocd1(&rhs, 2 * nX);
  allocd1(&x, 2 * nX);
  for (int k = 1; k <= nI; k++) uI[k] = F[cd->IList[k]];
  // uI enters as F_I and leaves as z = KII^-1 F_I, the answer without contact.
  SolveDirect(&pm->KII, uI);
  if (nX > 0) {
    // Right-hand side of the reduced system: F_X - KIX^T z, h - A^T z with z = KII^-1 F_I.
    for (int a = 1; a <= nX; a++) {
      double r1 = F[cd->XList[a]], r2 = ca->h[a];
      for (int i = 1; i <= nI; i++) {
        r1 -= pm->KIX[i][a] * uI[i];
        r2 -= ca->A[i][a] * uI[i];
      }
      rhs[a] = r1;
      // Zero matches the unit diagonal that Reduce gives an inactive tie, so its force is 0.
      rhs[nX + a] = ca->active[a] ? r2 : 0.0;
    }
    double** S;
    allocd2(&S, 2 * nX, 2 * nX);
    // Solved on a copy, so that pm->S stays intact for later solves.
    copyd2(S, pm->S, 2 * nX, 2 * nX);
    const bool ok = linsolved2(S, x, rhs, 2 * nX);
    freed2(S);
    if (!ok) {
      std::fflush(stdout);
      std::fprintf(stderr, "\nSolving the contact cases of the step\n   -> Combination: %d\n", combination);
      errexit("The system of the contacting degrees of freedom and the contact\nforces is singular.", 0);
    }
    for (int i = 1; i <= nI; i++) {
      double s = uI[i];
      // With KII = 2, KIX = -1, KXX = 3, A = 1, D = -1, h = 0, F_I = 4 and F_X = 2: z = 2, S =
      // [2.5, -0.5; -0.5, -0.5], the right-hand side is (4, -2) and x = (2, 2). Then u_I = 2 + 1 -
      // 1 = 2, equal to the contacting dof as the tie asks.
      for (int a = 1; a <= nX; a++) s -= pm->ZX[i][a] * x[a] + pm->ZA[i][a] * x[nX + a];
      uI[i] = s;
    }
  }
  for (int k = 1; k <= nI; k++) uF[cd->IList[k]] = uI[k];
  // The first half of x holds displacements, the second half tie forces, both in XList order.
  for (int a = 1; a <= nX; a++) {
    uF[cd->XList[a]] = x[a];
    lambda[a] = x[nX + a];
  }
  freed1(x);
  freed1(rhs);
  freed1(uI);
  // The time is added to the timer, so the caller has to set it before the first solve and gets
  // the sum over the solves.
  gettimes(&wall1, &cpu1);
  *timer += wall1 - wall0;
}

// A null argument leaves that group out. Pointers are reset to null, so CalcContactArray allocates
// again, possibly with other sizes, when it next meets a null GI.
void FreeDynArrays(ContactDofs* cd, ContactArrays* ca, PartitionedContactMatrix* pm) {
  if (cd != nullptr) {
    if (cd->FreeDofClass != nullptr) freec1(cd->FreeDofClass);
    cd->FreeDofClass = nullptr;
    FreeInts(&cd->IndexMap);
    FreeInts(&cd->IList);
    FreeInts(&cd->XList);
  }
  if (ca != nullptr) {
    FreeMat(&ca->GI);
    FreeMat(&ca->GP);
    FreeVec(&ca->g);
    FreeMat(&ca->A);
    FreeMat(&ca->B);
    FreeVec(&ca->h);
    FreeMat(&ca->D);
    if (ca->active != nullptr) freec1(ca->active);
    ca->active = nullptr;
  }
  if (pm != nullptr) FreePartition(pm);
}
