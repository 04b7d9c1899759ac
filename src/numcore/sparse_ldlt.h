// Sparse multifrontal LDL^T factorisation of a symmetric (possibly indefinite) matrix
// given by its upper-triangle row lists: a nested-dissection order of the matrix graph
// (METIS), the symbolic analysis and the numerical factorisation of the multifrontal
// solver MUMPS (sequential build, dense kernels of BLAS), its solves, the inertia and the
// null pivots it finds.
//
// The pattern is analysed once and kept: the factorisations of the matrices of one
// pattern (a nonlinear run) take the analysis again. Everything outside keeps the
// equations' numbering 1..n. The threads of the dense kernels are ProfileThreads'
// count under VOLDE_THREADS, one where it is not set; the factor is the same for any
// count but for the order of sums inside the dense kernels.
//
// The record keeps the solver's instance behind a pointer of its own: a build of the
// solver on a communicator of several processes takes the same calls, with the matrix
// on the first process.
#pragma once

#include <cstdint>
#include <vector>

struct SparseLDLTInstance;

struct SparseLDLT {
  int n = 0;
  SparseLDLTInstance* in = nullptr;  // the solver's own record (null before the analysis)
  std::vector<int> irn, jcn;         // the pattern, 1-based (row <= column)
  std::vector<double> a;             // its values of the last factorisation
  std::vector<int> rowStart;         // pattern entries of row i: rowStart[i] .. rowStart[i+1]-1
  bool analysed = false;
  bool factorised = false;
  // Predictions of the analysis.
  int64_t factorEntries = 0;  // entries of the factor
  double flops = 0.0;         // operations of the elimination
  double bytes = 0.0;         // memory of the factorisation in core
  double orderSeconds = 0.0;     // wall-clock seconds of the last order and analysis
  double analysisSeconds = 0.0;
  // Result of the last factorisation.
  int negatives = 0;            // negative pivots (negative eigenvalues)
  std::vector<int> nullPivots;  // equations whose pivot vanished
  int64_t factorEntriesUsed = 0;
  double factorSeconds = 0.0;
  double bytesUsed = 0.0;
};

enum SparseLDLTStatus {
  kSparseOk = 0,
  kSparseOutOfMemory = 1,   // the solver could not allocate its work space
  kSparseFailed = 2,        // another failure of the solver (code in *info)
  kSparseSingular = 3       // a matrix singular beyond the null pivots it can hold
};

// True when the leading n upper row lists (diagonal first) have the pattern analysed.
bool SparseLDLTSamePattern(const SparseLDLT* s, int n, const int* count, int* const* cols);
// Orders and analyses the pattern of the leading n upper row lists; the predictions are
// set. Releases whatever s held. Returns a SparseLDLTStatus (*info: the solver's code).
// groupOf[1..n] (or null): a number per equation, alike for the equations of one point;
// consecutive equations of one group are ordered as one vertex of the graph, which
// makes the order of a model of many dofs a point several times faster (0: a group of
// its own).
int SparseLDLTAnalyse(SparseLDLT* s, int n, const int* count, int* const* cols, int* info,
                      const int* groupOf = nullptr);
// Factorises the values of the row lists of the analysed pattern. A pivot at most
// nullPivot times the largest term of the scaled matrix counts as null: its equation goes
// into nullPivots and the factor stands with that row held (the null space then follows
// from SparseLDLTNullVector). Returns a SparseLDLTStatus.
int SparseLDLTFactor(SparseLDLT* s, const int* count, int* const* cols, double* const* vals, double nullPivot,
                     int* info);
// x[0 .. m-1] (each 1-based) overwritten by A^-1 x.
void SparseLDLTSolveMany(SparseLDLT* s, double* const* x, int m);
// The k-th vector (1-based, k <= nullPivots.size()) of the null space the factorisation
// found, into y[1..n].
void SparseLDLTNullVector(SparseLDLT* s, int k, double* y);
// y = A x from the values of the last factorisation.
void SparseLDLTProduct(const SparseLDLT* s, double* y, const double* x);
// Releases the solver's instance and the pattern.
void SparseLDLTFree(SparseLDLT* s);
// Threads the dense kernels are given: VOLDE_THREADS where set (checked as the profile
// checks it), else 1.
int SparseLDLTThreads();
