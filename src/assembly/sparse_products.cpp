// Products, combinations and release of sparse row-list matrices.
#include <cmath>
#include <functional>
#include <string>

#include "assembly/solvers.h"
#include "assembly/sparse_rows.h"
#include "numcore/numcore.h"

namespace {
// A sum of two terms at most this share of their magnitudes is the rounding residue of a
// cancellation.
constexpr double kResidueShare = 1e-14;
}  // namespace

// Nulling each list and zeroing its count leaves the row as one never touched: the products skip
// it, and a second call finds nothing to release.
void FreeSparseMatrixRows(int n, int* count, int** cols, double** vals) {
  for (int i = 1; i <= n; i++) {
    if (cols[i] != nullptr) freei1(cols[i]);
    if (vals[i] != nullptr) freed1(vals[i]);
    cols[i] = nullptr;
    vals[i] = nullptr;
    count[i] = 0;
  }
}

void AllocSparseRowMatrix(int n, SparseRowMatrix* A) {
  A->n = n;
  alloci1(&A->count, n);
  zeroi1(A->count, n);
  allocpi1(&A->cols, n);
  allocpd1(&A->vals, n);
  for (int i = 1; i <= n; i++) {
    A->cols[i] = nullptr;
    A->vals[i] = nullptr;
  }
}

void FreeSparseRowMatrix(SparseRowMatrix* A) {
  if (A->count == nullptr) return;  // never allocated, or released already
  // The row lists go first, as the vectors released next hold the only pointers to them here. n
  // must still be the order the matrix was allocated with.
  FreeSparseMatrixRows(A->n, A->count, A->cols, A->vals);
  freepd1(A->vals);
  freepi1(A->cols);
  freei1(A->count);
  A->vals = nullptr;
  A->cols = nullptr;
  A->count = nullptr;
}

void SubtractSparseMatTransVecProduct(int nF, int nRows, const int* count, int** cols,
                                      const double* x, double* y, double** vals) {
  (void)nF;
  // Row i scatters into y at its column numbers, so y needs room for the largest column stored,
  // not for nRows. x and y must be different vectors, since x is still read after y has changed.
  for (int i = 1; i <= nRows; i++) {
    const int* c = cols[i];
    const double* a = vals[i];
    const double xi = x[i];
    for (int t = 1; t <= count[i]; t++) y[c[t]] -= a[t] * xi;
  }
}

void CalcResidKaMinusF(int nP, const int* countKPF, const int* countKPP, int** colsKPF,
                       int** colsKPP, const double* aF, const double* aP, const double* FP,
                       double** valsKPF, double** valsKPP, double* RP) {
  for (int i = 1; i <= nP; i++) RP[i] = -FP[i];
  for (int i = 1; i <= nP; i++) {
    const int* c = colsKPF[i];
    const double* a = valsKPF[i];
    double s = 0.0;
    for (int t = 1; t <= countKPF[i]; t++) s += a[t] * aF[c[t]];
    RP[i] += s;
  }
  // KPP holds one triangle, so an off-diagonal term works twice: 5 at (1, 3) adds 5 aP[3] to RP[1]
  // and 5 aP[1] to RP[3]. The diagonal is its own mirror and must count once.
  for (int i = 1; i <= nP; i++) {
    const int* c = colsKPP[i];
    const double* a = valsKPP[i];
    for (int t = 1; t <= countKPP[i]; t++) {
      RP[i] += a[t] * aP[c[t]];
      if (c[t] != i) RP[c[t]] += a[t] * aP[i];
    }
  }
}

void AddScaledSparseMatTransVecProduct(int n, double alpha, const int* count, int** cols,
                                       double** vals, const double* x, double* y) {
  if (alpha == 0.0) return;
  for (int i = 1; i <= n; i++) {
    const int* c = cols[i];
    const double* a = vals[i];
    const double xi = x[i];
    for (int t = 1; t <= count[i]; t++) y[c[t]] += alpha * a[t] * xi;
  }
}

void AddScaledSparseMatVecProduct(int n, double alpha, const int* count, int** cols,
                                  double** vals, const double* x, double* y) {
  if (alpha == 0.0) return;
  // The whole product is formed in w before y changes, so x and y may be the same vector.
  double* w;
  allocd1(&w, n);
  for (int i = 1; i <= n; i++) {
    const int* c = cols[i];
    const double* a = vals[i];
    double s = 0.0;
    for (int t = 1; t <= count[i]; t++) s += a[t] * x[c[t]];
    w[i] = s;
  }
  AddScaledVector(n, alpha, w, y);
  freed1(w);
}

// One pass over the upper triangle: the diagonal (first term of a row when present) once,
// every other term for its row and, mirrored, for its column.
void SymSparseMatVec(int n, const int* count, int** cols, double** vals, const double* x,
                     double* w) {
  // All of w is cleared beforehand because a row also writes into the entries of later rows.
  for (int i = 1; i <= n; i++) w[i] = 0.0;
  for (int i = 1; i <= n; i++) {
    const int m = count[i];
    if (m == 0) continue;
    const int* c = cols[i];
    const double* a = vals[i];
    const double xi = x[i];
    // w[i] already holds the mirrored terms of the rows above, so the sum starts from it, not from
    // zero. With terms 2 at (1, 1), 1 at (1, 2), 3 at (2, 2) and x = (1, 2), row 1 gives 2 + 2 = 4
    // and leaves 1 in w[2]; row 2 then gives 1 + 6 = 7.
    double s = w[i];
    int t = 1;
    if (c[1] == i) {
      s += a[1] * xi;
      t = 2;
    }
    // Past the diagonal every column is greater than i, so no write here touches w[i], whose
    // running value is in s until the row ends.
    for (; t <= m; t++) {
      const int ct = c[t];
      s += a[t] * x[ct];
      w[ct] += a[t] * xi;
    }
    w[i] = s;
  }
}

void AddScaledSymSparseMatVecProduct(int n, double alpha, const int* count, int** cols,
                                     double** vals, const double* x, double* y) {
  if (alpha == 0.0) return;
  double* w;
  allocd1(&w, n);
  SymSparseMatVec(n, count, cols, vals, x, w);
  AddScaledVector(n, alpha, w, y);
  freed1(w);
}

void AddScaledVector(int n, double alpha, const double* x, double* y) {
  if (alpha == 0.0) return;
  if (alpha == 1.0) {
    for (int i = 1; i <= n; i++) y[i] += x[i];
  } else if (alpha == -1.0) {
    for (int i = 1; i <= n; i++) y[i] -= x[i];
  } else {
    for (int i = 1; i <= n; i++) y[i] += alpha * x[i];
  }
}

// Merging the two ascending column lists gives the same terms, in the same ascending
// order and with the same values, as scattering both rows into a dense work row, at a
// cost proportional to the stored terms instead of the number of columns. A term that is
// not a finite number would be dropped by the magnitude test and silently lost: it stops
// the run instead.
void CalcEffectiveMatrixSparse(int nCols, int nRows, double a, double b, const int* countA,
                               const int* countB, int* countE, int** colsA, int** colsB,
                               int** colsE, double** valsA, double** valsB, double** valsE) {
  // A merged row is longest when its two parts share no column, so the sum of the counts bounds
  // the work row.
  int maxLen = 0;
  for (int i = 1; i <= nRows; i++)
    if (countA[i] + countB[i] > maxLen) maxLen = countA[i] + countB[i];
  int* cW;
  double* vW;
  alloci1(&cW, maxLen);
  allocd1(&vW, maxLen);
  for (int i = 1; i <= nRows; i++) {
    const int nA = countA[i], nB = countB[i];
    const int* cA = colsA[i];
    const int* cB = colsB[i];
    const double* vA = valsA[i];
    const double* vB = valsB[i];
    int n = 0, p = 1, q = 1;
    while (p <= nA || q <= nB) {
      int c;
      double v, parts;
      // The smaller column goes first and equal columns merge: columns 1, 3 of A and 3, 4 of B
      // give 1 from A, 3 from both, 4 from B. Each end-of-list test comes before the read it
      // guards. Both lists must ascend, or equal columns would be missed and stored twice.
      if (q > nB || (p <= nA && cA[p] < cB[q])) {
        c = cA[p];
        v = a * vA[p++];
        parts = std::fabs(v);
      } else if (p > nA || cB[q] < cA[p]) {
        c = cB[q];
        v = b * vB[q++];
        parts = std::fabs(v);
      } else {
        c = cA[p];
        const double x = a * vA[p++], y = b * vB[q++];
        v = x + y;
        parts = std::fabs(x) + std::fabs(y);
      }
      if (c < 1 || c > nCols) InternalError(__FILE__, __LINE__);
      if (!std::isfinite(v)) errexit("Effective matrix: a term is not a finite number.", 0);
      // A term from one matrix alone has parts = |v|, so it is dropped only when null. Where both
      // contribute, 1 and -0.999 leave 0.001 and stay, while 1e6 and -1e6 + 1e-9 leave about 1e-9,
      // below 1e-14 * 2e6 = 2e-8, and go. A diagonal can vanish in this way too.
      if (std::fabs(v) > kResidueShare * parts) {
        n++;
        cW[n] = c;
        vW[n] = v;
      }
    }
    alloci1(&colsE[i], n);
    allocd1(&valsE[i], n);
    for (int t = 1; t <= n; t++) {
      colsE[i][t] = cW[t];
      valsE[i][t] = vW[t];
    }
    countE[i] = n;
  }
  freed1(vW);
  freei1(cW);
}

void CouplingDiagonalScales(const SparseRowMatrix* K, double* s) {
  const int n = K->n;
  for (int i = 1; i <= n; i++) s[i] = 0.0;
  for (int i = 1; i <= n; i++) {
    // A missing diagonal counts as zero, and the tests below then skip the division by it, so it
    // sets no scale for its partners.
    const double dii = std::fabs(K->count[i] > 0 && K->cols[i][1] == i ? K->vals[i][1] : 0.0);
    for (int t = 1; t <= K->count[i]; t++) {
      const int j = K->cols[i][t];
      if (j == i) continue;
      const double djj = std::fabs(K->count[j] > 0 && K->cols[j][1] == j ? K->vals[j][1] : 0.0);
      const double v2 = K->vals[i][t] * K->vals[i][t];
      // Each stored term serves both its rows. Diagonals 4 and 9 coupled by 6 give 36 / 9 = 4 for
      // the first and 36 / 4 = 9 for the second, just the limit of a positive definite pair.
      if (djj > 0.0) s[i] = std::fmax(s[i], v2 / djj);
      if (dii > 0.0) s[j] = std::fmax(s[j], v2 / dii);
    }
  }
}

void WarnOfEquations(const char* what, int first, int count, const MainWorkArrays* dofs) {
  if (count < 1) return;
  std::string text = std::string(what) + "\nEquation n. " + std::to_string(first);
  const std::string dof = EquationDofText(dofs, first);
  if (!dof.empty()) text += " (" + dof + ")";
  // count includes the equation already named, so 3 reads as 2 further ones.
  if (count > 1)
    text += "; " + std::to_string(count - 1) + (count == 2 ? " further equation alike." : " further equations alike.");
  else
    text += ".";
  warnmsg(text.c_str(), 0);
}

void WarnOfDiagonals(const SparseRowMatrix* K, const double* s, const std::function<bool(int)>& take,
                     const MainWorkArrays* dofs) {
  int firstNegative = 0, negative = 0, firstSmall = 0, small = 0;
  for (int i = 1; i <= K->n; i++) {
    // An empty take must be tested before the call, as calling an empty std::function throws. The
    // first term of a row that passes is read as its diagonal without a look at its column.
    if (K->count[i] < 1 || (take && !take(i))) continue;
    const double d = K->vals[i][1];
    if (d < 0.0 && negative++ == 0) firstNegative = i;
    // The counter moves only when the test before it holds, so the first hit is recorded and later
    // ones are just counted. With s[i] = 2000 the limit is 2e-5. A negative diagonal enters both
    // warnings; a null one without couplings enters neither.
    if ((d < 1e-8 * s[i] || d < 0.0) && small++ == 0) firstSmall = i;
  }
  WarnOfEquations(kNegativeDiagonal, firstNegative, negative, dofs);
  WarnOfEquations("Value in the main diagonal of the global stiffness matrix is too small.", firstSmall, small, dofs);
}

void SymSparseMatAbsRowSums(int n, const int* count, int** cols, double** vals, const double* M, double* s) {
  for (int i = 1; i <= n; i++) s[i] = 0.0;
  for (int i = 1; i <= n; i++) {
    const int* c = cols[i];
    const double* a = vals[i];
    for (int t = 1; t <= count[i]; t++) {
      // Only the matrix term loses its sign, so M must not be negative. Terms 4, 2, 9 at (1, 1),
      // (1, 2), (2, 2) with M = (1/2, 1/3) give 1 + 1/3 for both rows.
      const double v = std::fabs(a[t]) * M[i] * M[c[t]];
      s[i] += v;
      if (c[t] != i) s[c[t]] += v;
    }
  }
}
