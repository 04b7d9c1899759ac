// Steps of the Newton-Raphson loop that the nonlinear static (and transient) drivers and
// the nonlinear thermal transient drivers share: the start of a combination, the
// stiffness update of an iteration with the solver form of its matrix, the report of the
// iteration's norm, and the writing and acceptance of a converged combination.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <vector>

#include "analysis/restart.h"
#include "assembly/linear_solver.h"
#include "assembly/sparse_rows.h"
#include "assembly/summary.h"

struct MeshData;
struct MainWorkArrays;

// What a nonlinear driver runs on; its run record starts with it.
struct DriverInput {
  int solver;  // SOLVER_GAUSS_ELIM_NCSB or SOLVER_ITER_JPCG
  FILE* fp;    // the data file
  const char* job;
  const char* OutputControl;
  MeshData* mesh;
};

// The result files of a nonlinear run.
struct NonlinearResultFiles {
  FILE* fpDR;       // <job>_dr.bin (thermal: <job>_tq.bin)
  FILE* fpEP;       // <job>_ep.bin
  FILE* fpIF;       // <job>_if.bin (thermal: <job>_iq.bin)
  FILE** hdFiles;   // material history files
  FILE** shdFiles;  // spring history files; null in a thermal run
};

// The global matrices as the iterations carry them from one to the next.
struct NewtonMatrixState {
  IterSummaryRecord iter;       // record of the last assembly or read
  LinearSolverStep solverStep;  // solver form of the matrix of the solves
  bool held;                    // the global matrices are held
  bool prepared;                // their solver form is built
  // The numbering by which the solvers' stops name the point and dof of an equation
  // (mechanical runs); null: the equation number alone.
  const MainWorkArrays* dofs = nullptr;
};

// What the stiffness-update strategy does in an iteration: assemble the matrices anew
// (update) and save them (write), or read back the saved ones (read); hold: the assembled
// matrices may be kept into the next combination (strategy 4) and go to the held-matrix
// file, from which a restart takes those of its restart point.
struct StiffnessMoves {
  bool update, read, write, hold;
};
// The moves of iteration it of combination c in a run restarted after combination r.
StiffnessMoves StiffnessMovesOf(int c, int r, int it, int strategy);

// A driver's own work on its global matrices.
struct GlobalMatrixSteps {
  std::function<void()> release;                     // frees the matrices held
  std::function<void(IterSummaryRecord*)> assemble;  // assembles them, filling the record
  std::function<void()> write;                       // saves them
  std::function<void()> hold;                        // saves them as the held ones
  std::function<void(int64_t nTerms[3])> read;       // reads them back: the term counts
  std::function<SparseRowMatrix*()> solved;          // the matrix of the solves, once built
};

// The stiffness update of an iteration: after an update or a read the matrices held are
// released and replaced (the assembled ones saved where the moves say) and the solver
// form rebuilt; then the iteration record goes to fpEP. Returns whether the matrices were
// replaced.
bool UpdateGlobalMatrices(const StiffnessMoves& moves, int solver, int nF, const char* OutputControl,
                          const GlobalMatrixSteps& steps, NewtonMatrixState* ms, FILE* fpEP);
// Releases the solver form and, with release, the matrices held.
void ReleaseGlobalMatrices(const std::function<void()>& release, NewtonMatrixState* ms);

// Start of combination c: its heading, the header of its entry in fpEP (position in
// *header) and, with path-independent history, a zero increment of the combination
// (increment[1..nF]). Returns the wall-clock start.
double BeginCombination(int c, const NonlinearWorkArrays* nl, double* increment, FILE* fpEP, long* header);

// The residual norm of an iteration: into the step record, printed, the record to fpEP.
void ReportIterationNorm(double norm, StepSummaryRecord* step, FILE* fpEP);

// With path-independent history the residual starts again from the converged state.
void RestoreIterateHistory(NonlinearWorkArrays* nl);

// A converged combination as its records describe it.
struct ConvergedCombination {
  int c;          // combination
  int it;         // iterations it took
  long header;    // position of its header in <job>_ep.bin
  double start;   // wall-clock start
  double radius;  // arc-length radius (0 without arc length)
  double eta;     // load factor of the equilibrium-path record
  double t;       // analysis time at its end
};
// The converged combination into the result files (displacements or temperatures,
// equilibrium path, history data, internal forces), every file flushed, then the restart
// point <job>_lcc.aux; with path-independent history the current history data become
// the converged ones.
void AcceptCombination(const ConvergedCombination& cc, const MeshData* mesh, const char* job,
                       const NonlinearResultFiles* files, NonlinearWorkArrays* nl);

// Slow iterations of a softening structure: the tangent of a falling branch keeps a floor
// of positive stiffness, so near the end of a crack's softening the corrections shrink
// by a steady ratio rho in one mode of the structure (each iterate goes the share 1 - rho
// of the way left). Where three plain corrections in a row point the same way and shrink
// by the same ratio (between 1/2 and 9/10, the two ratios within a tenth of 1 - rho),
// the third is stretched by 1 / (1 - rho), the rest of the way in that mode. The
// convergence test is the same, and the next two corrections are plain ones again.
// Where instead they grow by a steady ratio rho (above 1, up to 1.2), the state the
// iterations started near is not stable along that mode (two cracks of nearly equal
// strength in series, whose bars reach yield: one must take the strain, the other
// unload), and they leave it by the share rho - 1 an iteration: the third correction is
// pushed on by 1 / (rho - 1), at most 10 times, toward the branch the mode leads to.
// Corrections of changing direction (points changing branch) or of a ratio outside the
// bands are left as they are.
struct SlowModeStretch {
  std::vector<double> previous;  // the last correction, 1..n, as the solver gave it
  int plain = 0;                 // plain corrections in a row up to the last one
  double ratio = 0.0;            // the ratio of the last two of them (0: none)
};
// Before an iteration's first correction of a combination or of a part.
void ResetSlowModeStretch(SlowModeStretch* s);
// The correction da[1..n] of iteration it (at least 2): stretched in place where the rule
// above says so. Returns the factor applied (1 for none).
double StretchSlowMode(int it, int n, double* da, SlowModeStretch* s);
