// Sparse LDL^T on MUMPS (sequential) with a METIS nested-dissection order.
#include "numcore/sparse_ldlt.h"

#include <dmumps_c.h>
#include <metis.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "numcore/numcore.h"
#include "numcore/profile.h"

extern "C" void openblas_set_num_threads(int);

struct SparseLDLTInstance {
  DMUMPS_STRUC_C id;
  std::vector<int> perm;  // the pivot order handed to the solver: position of each equation
};

namespace {

constexpr int kHostCommunicator = -987654;  // the solver's name for "all processes"

// ICNTL(i), CNTL(i), INFO(i), INFOG(i), RINFOG(i) as the solver's manual numbers them.
int& Icntl(DMUMPS_STRUC_C& id, int i) { return id.icntl[i - 1]; }
double& Cntl(DMUMPS_STRUC_C& id, int i) { return id.cntl[i - 1]; }
int Infog(const DMUMPS_STRUC_C& id, int i) { return id.infog[i - 1]; }
double Rinfog(const DMUMPS_STRUC_C& id, int i) { return id.rinfog[i - 1]; }

// A count the solver gives in entries, or in millions of entries when negative.
int64_t Entries(int v) { return v >= 0 ? static_cast<int64_t>(v) : -static_cast<int64_t>(v) * 1000000; }

void Call(DMUMPS_STRUC_C& id, int job) {
  id.job = job;
  dmumps_c(&id);
}

int Status(const DMUMPS_STRUC_C& id, int* info) {
  *info = Infog(id, 1);
  if (*info >= 0) return kSparseOk;
  // Work space too small or not to be allocated.
  if (*info == -8 || *info == -9 || *info == -13 || *info == -19 || *info == -14 || *info == -15 || *info == -11)
    return kSparseOutOfMemory;
  if (*info == -10) return kSparseSingular;
  return kSparseFailed;
}

void Quiet(DMUMPS_STRUC_C& id) {
  Icntl(id, 1) = -1;  // error messages
  Icntl(id, 2) = -1;  // diagnostics
  Icntl(id, 3) = -1;  // global information
  Icntl(id, 4) = 0;   // print level
}

// Nested-dissection order of the graph of the pattern (both triangles): perm[i] =
// position of equation i (1-based). The equations of one point couple to the same
// equations: those whose couplings (with themselves) are alike are ordered as one vertex,
// weighted by their number, and follow each other in the order.
void MetisOrder(int n, const int* count, int* const* cols, const int* groupOf, std::vector<int>* perm) {
  // Full adjacency, each list sorted and holding its own equation.
  std::vector<int> degree(static_cast<size_t>(n) + 2, 1);
  for (int i = 1; i <= n; i++)
    for (int t = 1; t <= count[i]; t++) {
      const int j = cols[i][t];
      if (j == i) continue;
      degree[static_cast<size_t>(i)]++;
      degree[static_cast<size_t>(j)]++;
    }
  std::vector<int64_t> start(static_cast<size_t>(n) + 2, 0);
  for (int i = 1; i <= n; i++) start[static_cast<size_t>(i) + 1] = start[static_cast<size_t>(i)] + degree[static_cast<size_t>(i)];
  std::vector<int> adj(static_cast<size_t>(start[static_cast<size_t>(n) + 1]));
  std::vector<int64_t> fill(start.begin(), start.end());
  for (int i = 1; i <= n; i++) adj[static_cast<size_t>(fill[static_cast<size_t>(i)]++)] = i;
  for (int i = 1; i <= n; i++)
    for (int t = 1; t <= count[i]; t++) {
      const int j = cols[i][t];
      if (j == i) continue;
      adj[static_cast<size_t>(fill[static_cast<size_t>(i)]++)] = j;
      adj[static_cast<size_t>(fill[static_cast<size_t>(j)]++)] = i;
    }
  for (int i = 1; i <= n; i++) std::sort(adj.begin() + start[static_cast<size_t>(i)], adj.begin() + start[static_cast<size_t>(i) + 1]);
  // Groups: the runs of consecutive equations of one point.
  std::vector<int> group(static_cast<size_t>(n) + 1, 0), first;
  for (int i = 1; i <= n;) {
    first.push_back(i);
    const int g = static_cast<int>(first.size());
    int j = i;
    group[static_cast<size_t>(i)] = g;
    while (j + 1 <= n) {
      if (groupOf == nullptr || groupOf[j + 1] != groupOf[i] || groupOf[i] == 0) break;
      group[static_cast<size_t>(++j)] = g;
    }
    i = j + 1;
  }
  const int ng = static_cast<int>(first.size());
  // Groups numbered in the order of their first equations.
  std::vector<int> rank(static_cast<size_t>(ng) + 1);
  {
    std::vector<int> byFirst(static_cast<size_t>(ng));
    for (int g = 1; g <= ng; g++) byFirst[static_cast<size_t>(g) - 1] = g;
    std::sort(byFirst.begin(), byFirst.end(),
              [&](int a, int b) { return first[static_cast<size_t>(a) - 1] < first[static_cast<size_t>(b) - 1]; });
    for (int k = 0; k < ng; k++) rank[static_cast<size_t>(byFirst[static_cast<size_t>(k)])] = k;
  }
  std::vector<idx_t> weight(static_cast<size_t>(ng), 0);
  for (int i = 1; i <= n; i++) weight[static_cast<size_t>(rank[static_cast<size_t>(group[static_cast<size_t>(i)])])]++;
  // Quotient graph from the list of each group's first equation.
  std::vector<int> head(static_cast<size_t>(ng));
  for (int g = 1; g <= ng; g++) head[static_cast<size_t>(rank[static_cast<size_t>(g)])] = first[static_cast<size_t>(g) - 1];
  std::vector<idx_t> xadj(static_cast<size_t>(ng) + 1, 0), qadj;
  std::vector<int> mark(static_cast<size_t>(ng), -1);
  for (int v = 0; v < ng; v++) {
    mark[static_cast<size_t>(v)] = v;
    for (int i = head[static_cast<size_t>(v)]; i <= n && rank[static_cast<size_t>(group[static_cast<size_t>(i)])] == v; i++)
      for (int64_t p = start[static_cast<size_t>(i)]; p < start[static_cast<size_t>(i) + 1]; p++) {
        const int w = rank[static_cast<size_t>(group[static_cast<size_t>(adj[static_cast<size_t>(p)])])];
        if (mark[static_cast<size_t>(w)] == v) continue;
        mark[static_cast<size_t>(w)] = v;
        qadj.push_back(w);
      }
    xadj[static_cast<size_t>(v) + 1] = static_cast<idx_t>(qadj.size());
  }
  std::vector<idx_t> order(static_cast<size_t>(ng)), where(static_cast<size_t>(ng));
  if (qadj.empty()) {
    for (int v = 0; v < ng; v++) order[static_cast<size_t>(v)] = v;
  } else {
    idx_t nv = ng;
    idx_t options[METIS_NOPTIONS];
    METIS_SetDefaultOptions(options);
    options[METIS_OPTION_NUMBERING] = 0;
    options[METIS_OPTION_SEED] = 1;  // the same order on every run
    if (METIS_NodeND(&nv, xadj.data(), qadj.data(), weight.data(), options, order.data(), where.data()) != METIS_OK)
      errexit("Memory allocation failed\n(the nested-dissection order of the sparse factorisation).", 0);
  }
  // order[k] is the group at position k: its equations in ascending order.
  std::vector<std::vector<int>> members(static_cast<size_t>(ng));
  for (int i = 1; i <= n; i++) members[static_cast<size_t>(rank[static_cast<size_t>(group[static_cast<size_t>(i)])])].push_back(i);
  perm->assign(static_cast<size_t>(n), 0);
  int position = 0;
  for (int k = 0; k < ng; k++)
    for (int i : members[static_cast<size_t>(order[static_cast<size_t>(k)])]) (*perm)[static_cast<size_t>(i) - 1] = ++position;
}

void Release(SparseLDLT* s) {
  if (s->in != nullptr) {
    Call(s->in->id, -2);
    delete s->in;
    s->in = nullptr;
  }
  s->analysed = s->factorised = false;
}

// The wall seconds of one phase of the solver.
template <class Phase>
double WallSeconds(Phase phase) {
  double w0, c0, w1, c1;
  gettimes(&w0, &c0);
  phase();
  gettimes(&w1, &c1);
  return w1 - w0;
}

}  // namespace

int SparseLDLTThreads() {
  if (std::getenv("VOLDE_THREADS") == nullptr) return 1;
  return ProfileThreads();
}

bool SparseLDLTSamePattern(const SparseLDLT* s, int n, const int* count, int* const* cols) {
  if (!s->analysed || s->n != n) return false;
  size_t k = 0;
  for (int i = 1; i <= n; i++)
    for (int t = 1; t <= count[i]; t++) {
      if (cols[i][t] < i) continue;
      if (k >= s->jcn.size() || s->irn[k] != i || s->jcn[k] != cols[i][t]) return false;
      k++;
    }
  return k == s->jcn.size();
}

int SparseLDLTAnalyse(SparseLDLT* s, int n, const int* count, int* const* cols, int* info, const int* groupOf) {
  Release(s);
  s->n = n;
  s->irn.clear();
  s->jcn.clear();
  s->rowStart.assign(static_cast<size_t>(n) + 2, 0);
  for (int i = 1; i <= n; i++) {
    s->rowStart[static_cast<size_t>(i)] = static_cast<int>(s->irn.size());
    for (int t = 1; t <= count[i]; t++) {
      if (cols[i][t] < i) continue;
      s->irn.push_back(i);
      s->jcn.push_back(cols[i][t]);
    }
  }
  s->rowStart[static_cast<size_t>(n) + 1] = static_cast<int>(s->irn.size());
  s->a.assign(s->irn.size(), 0.0);
  s->in = new SparseLDLTInstance{};
  DMUMPS_STRUC_C& id = s->in->id;
  id.comm_fortran = kHostCommunicator;
  id.par = 1;
  id.sym = 2;  // symmetric, not necessarily positive definite
  Call(id, -1);
  Quiet(id);
  s->orderSeconds = WallSeconds([&] { MetisOrder(n, count, cols, groupOf, &s->in->perm); });
  id.n = n;
  id.nnz = static_cast<MUMPS_INT8>(s->irn.size());
  id.irn = s->irn.data();
  id.jcn = s->jcn.data();
  id.a = s->a.data();
  id.perm_in = s->in->perm.data();
  Icntl(id, 7) = 1;    // the order given
  Icntl(id, 12) = 1;   // as it is
  Icntl(id, 24) = 1;   // null pivots detected and reported
  Icntl(id, 14) = 25;  // work space margin over the analysis's estimate (percent)
  openblas_set_num_threads(SparseLDLTThreads());
  s->analysisSeconds = WallSeconds([&] { Call(id, 1); });
  const int status = Status(id, info);
  if (status != kSparseOk) return status;
  s->analysed = true;
  s->factorEntries = Entries(Infog(id, 20));
  s->flops = Rinfog(id, 1);
  s->bytes = 1e6 * Infog(id, 17) * (1.0 + Icntl(id, 14) / 100.0);
  return kSparseOk;
}

int SparseLDLTFactor(SparseLDLT* s, const int* count, int* const* cols, double* const* vals, double nullPivot,
                     int* info) {
  if (!s->analysed) InternalError(__FILE__, __LINE__);
  s->factorised = false;
  for (int i = 1; i <= s->n; i++) {
    size_t k = static_cast<size_t>(s->rowStart[static_cast<size_t>(i)]);
    for (int t = 1; t <= count[i]; t++)
      if (cols[i][t] >= i) s->a[k++] = vals[i][t];
  }
  DMUMPS_STRUC_C& id = s->in->id;
  id.a = s->a.data();
  Cntl(id, 3) = nullPivot;  // relative to the largest term of the scaled matrix
  Cntl(id, 5) = 0.0;        // a null pivot's row held by a unit pivot
  openblas_set_num_threads(SparseLDLTThreads());
  s->factorSeconds = WallSeconds([&] {
    Call(id, 2);
    // A factorisation short of work space is tried again with the space it asked for.
    for (int tries = 0; tries < 2 && (Infog(id, 1) == -8 || Infog(id, 1) == -9); tries++) {
      Icntl(id, 14) *= 2;
      Call(id, 2);
    }
  });
  const int status = Status(id, info);
  if (status != kSparseOk) return status;
  s->factorised = true;
  s->negatives = Infog(id, 12);
  s->nullPivots.clear();
  const int nulls = Infog(id, 28);
  for (int k = 0; k < nulls; k++) s->nullPivots.push_back(id.pivnul_list[k]);
  std::sort(s->nullPivots.begin(), s->nullPivots.end());
  s->factorEntriesUsed = Entries(Infog(id, 29));
  s->bytesUsed = 1e6 * Infog(id, 22);
  return kSparseOk;
}

void SparseLDLTSolveMany(SparseLDLT* s, double* const* x, int m) {
  if (!s->factorised) InternalError(__FILE__, __LINE__);
  const int n = s->n;
  if (m < 1 || n < 1) return;
  std::vector<double> rhs(static_cast<size_t>(n) * static_cast<size_t>(m));
  for (int c = 0; c < m; c++) std::memcpy(&rhs[static_cast<size_t>(c) * n], x[c] + 1, sizeof(double) * n);
  DMUMPS_STRUC_C& id = s->in->id;
  id.rhs = rhs.data();
  id.nrhs = m;
  id.lrhs = n;
  Icntl(id, 25) = 0;
  Icntl(id, 20) = 0;  // dense right-hand sides
  Icntl(id, 21) = 0;  // solution on the host, over the right-hand sides
  openblas_set_num_threads(SparseLDLTThreads());
  Call(id, 3);
  int info;
  if (Status(id, &info) != kSparseOk) {
    char msg[160];
    std::snprintf(msg, sizeof msg, "The solve with the sparse factor failed (code %d of the factorisation).", info);
    errexit(msg, 0);
  }
  for (int c = 0; c < m; c++) std::memcpy(x[c] + 1, &rhs[static_cast<size_t>(c) * n], sizeof(double) * n);
  id.rhs = nullptr;
}

void SparseLDLTNullVector(SparseLDLT* s, int k, double* y) {
  if (!s->factorised || k < 1 || k > static_cast<int>(s->nullPivots.size())) InternalError(__FILE__, __LINE__);
  const int n = s->n;
  std::vector<double> rhs(static_cast<size_t>(n), 0.0);
  DMUMPS_STRUC_C& id = s->in->id;
  id.rhs = rhs.data();
  id.nrhs = 1;
  id.lrhs = n;
  Icntl(id, 25) = k;
  Call(id, 3);
  Icntl(id, 25) = 0;
  id.rhs = nullptr;
  for (int i = 1; i <= n; i++) y[i] = rhs[static_cast<size_t>(i) - 1];
}

void SparseLDLTProduct(const SparseLDLT* s, double* y, const double* x) {
  for (int i = 1; i <= s->n; i++) y[i] = 0.0;
  for (size_t k = 0; k < s->a.size(); k++) {
    const int i = s->irn[k], j = s->jcn[k];
    y[i] += s->a[k] * x[j];
    if (j != i) y[j] += s->a[k] * x[i];
  }
}

void SparseLDLTFree(SparseLDLT* s) {
  Release(s);
  *s = SparseLDLT{};
}
