// The direct factor of a symmetric matrix, one record for the two factorisations behind
// every direct solution of the program: the profile elimination (profile.h), narrow and
// fast where the equations are numbered along a slender or flat model, and the sparse
// multifrontal LDL^T (sparse_ldlt.h), whose factor grows far more slowly on compact
// three-dimensional models. The choice is made per sparsity pattern by the predicted cost
// of each, unless the environment variable VOLDE_DIRECT_SOLVER forces one ("profile" or
// "sparse"; "auto" or unset: by the cost).
//
// Both factorisations give the count of negative pivots (the negative eigenvalues of the
// matrix, by Sylvester's law of inertia), both name the equation of a vanished pivot and
// give the motion that nothing holds there; neither is started where the memory it is
// predicted to need is not there.
#pragma once

#include <cstdint>
#include <string>

#include "numcore/sparse_ldlt.h"

enum DirectFactorKind { kDirectProfile = 1, kDirectSparse = 2 };

struct DirectFactor {
  int kind = 0;  // DirectFactorKind (0: nothing held)
  int n = 0;
  int* last = nullptr;   // profile row ends [1..n]
  double** P = nullptr;  // ordered profile store (profile.h)
  SparseLDLT sparse;     // sparse factor
};

// The factorisation forced by VOLDE_DIRECT_SOLVER: kDirectProfile, kDirectSparse, or 0 for
// the choice by cost; any other value stops the run.
int ForcedDirectFactor();

// The factorisation for the leading n upper row lists (diagonal first). Forced, or the
// cheaper by the predicted time of the elimination, the one whose memory is there where
// only one fits. A sparse choice leaves its analysis in *sparse (the pattern's, kept for
// the factorisation). The choice of the last pattern is remembered. Where neither fits,
// the run stops naming the smaller need and `what`, the factorisation of which matrix
// ("factorisation of the global stiffness matrix (KFF)").
// groupOf: the point of each equation, or null (SparseLDLTAnalyse).
int ChooseDirectFactor(int n, const int* count, int* const* cols, SparseLDLT* sparse, const char* what,
                       const int* groupOf = nullptr);

// Bytes of memory the process may still take: the least of the memory the system has
// available, the room left under the process's address-space limit and under the memory
// limit of its control group (what the system tells; a very large value where it tells
// nothing).
double AvailableMemoryBytes();
// Stops the run, before a factorisation, when `need` bytes are more than there is:
// "what" names the matrix and the factorisation.
void RefuseFactorBeyondMemory(double need, const char* what);

// Factorises the leading n upper row lists (values vals) into f, released first, as `kind`:
// the profile store in its profile-reducing order, eliminated by the pivot rule `rule`
// (profile.h), or the sparse factor whose null pivots are those at most 1e-13 (rule
// kPivotStiffness) or 1e-8 (kPivotRelative) of the largest term of the scaled matrix. A
// sparse factor already analysed for this pattern is factorised again. Returns 0, or
// the free equation of the first refused pivot (-1 where the matrix is empty or a pivot
// is not finite).
int FactorDirect(DirectFactor* f, int kind, int n, const int* count, int* const* cols, double* const* vals,
                 int rule, const char* what, const int* groupOf = nullptr);

// x[0 .. m-1] (each 1-based, in the equations' numbering) overwritten by A^-1 x.
void SolveDirectMany(DirectFactor* f, double* const* x, int m);
void SolveDirect(DirectFactor* f, double* x);
// y = A x from the factor's record of the matrix.
void DirectProduct(const DirectFactor* f, double* y, const double* x);
// Negative pivots of the factor.
int DirectNegativePivots(const DirectFactor* f);
// After FactorDirect refused the pivot of equation eq (> 0): the motion that the rows
// eliminated before it leave to that equation, y[1..n] (profile.h); for the sparse factor
// the null vector of that pivot.
void DirectRefusedPivotVector(DirectFactor* f, int eq, double* y);
// A motion of negative energy of a factor with negative pivots, sharpened by `steps`
// passes of inverse iteration, each kept while its energy stays negative: the profile's
// from its first negative pivot (profile.h), the sparse factor's the Ritz vector of least
// energy over a few inverse iterates of a fixed start. x[1..n] leaves scaled to a largest
// magnitude of 1, the first of its largest terms positive. Returns its energy x^T A x.
double DirectNegativeMode(DirectFactor* f, int steps, double* x);
// The motion of least stiffness in magnitude: `steps` passes of inverse iteration from
// x[1..n], scaled as above. Returns its energy.
double DirectSoftestMode(DirectFactor* f, int steps, double* x);
// Smallest ratio of a pivot to its diagonal (the profile's record); the sparse factor
// keeps none: 1.
double DirectMinPivotRatio(const DirectFactor* f);
// "profile" or "sparse".
const char* DirectFactorName(int kind);
void FreeDirectFactor(DirectFactor* f);
