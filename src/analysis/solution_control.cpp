// Release of the global stiffness row lists, and the combinations and their loads.
#include "analysis/solution_control.h"

#include <cmath>
#include <cstdio>
#include <initializer_list>

#include "analysis/entry.h"
#include "model/fileio.h"
#include "numcore/numcore.h"

namespace {

// Rows are numbered from 1, so entry 0 is never touched; a row whose list was never allocated
// holds null and is skipped.
void FreeRows(int n, int** cols, double** vals) {
  for (int i = 1; i <= n; i++) {
    if (cols[i] != nullptr) freei1(cols[i]);
    if (vals[i] != nullptr) freed1(vals[i]);
  }
}

}  // namespace

void FreeGlobalStiffMat(int nF, int nP, int* countKFF, int* countKPF, int* countKPP,
                        int** colsKFF, int** colsKPF, int** colsKPP, double** valsKFF,
                        double** valsKPF, double** valsKPP) {
  FreeRows(nF, colsKFF, valsKFF);
  FreeRows(nP, colsKPF, valsKPF);
  FreeRows(nP, colsKPP, valsKPP);
  freepd1(valsKFF);
  freepd1(valsKPF);
  freepd1(valsKPP);
  freepi1(colsKFF);
  freepi1(colsKPF);
  freepi1(colsKPP);
  freei1(countKFF);
  freei1(countKPF);
  freei1(countKPP);
}

void FreeGlobalStiffMat(int nF, int nP, SparseRowMatrix* KFF, SparseRowMatrix* KPF,
                        SparseRowMatrix* KPP) {
  FreeGlobalStiffMat(nF, nP, KFF->count, KPF->count, KPP->count, KFF->cols, KPF->cols, KPP->cols,
                     KFF->vals, KPF->vals, KPP->vals);
  // The call above got the pointers by value, so the records still hold the released addresses
  // until they are nulled here.
  for (SparseRowMatrix* K : {KFF, KPF, KPP}) {
    K->count = nullptr;
    K->cols = nullptr;
    K->vals = nullptr;
  }
}

void LocateLoadCases(FILE* fp, const MeshData* mesh, long* positions, uint32_t* crc) {
  for (int lc = 1; lc <= mesh->Main.nLoadCases; lc++) {
    // Taken before the read, which moves the file on, so that a later seek here lets ReadLoadCase
    // start at the block again.
    positions[lc] = std::ftell(fp);
    if (positions[lc] < 0) InvalidBinaryFile(kDataFileSuffix);
    LoadCaseData data;
    ReadLoadCase(fp, lc, mesh, &data);
    if (crc != nullptr) crc[lc] = data.Crc;
    FreeLoadCase(&data);
  }
}

void OpenCombinationSet(FILE* fp, const MeshData* mesh, CombinationSet* s) {
  allocl1(&s->positions, mesh->Main.nLoadCases);
  // One entry more than there are load cases, so that the case number itself is the index; entry 0
  // stays 0.
  s->loadCaseCrc.assign(static_cast<size_t>(mesh->Main.nLoadCases) + 1, 0);
  LocateLoadCases(fp, mesh, s->positions, s->loadCaseCrc.data());
  // Reading the load cases has left the file at the combination blocks, so this must come between
  // the two reads.
  s->start = TellFile(fp);
  ReadCombinations(fp, mesh, &s->comb);
  for (int c = 1; c <= mesh->Main.nCombinations; c++)
    if (s->comb[c].Params.Phase != 1) InternalError(__FILE__, __LINE__);
}

void CloseCombinationSet(FILE* fp, const MeshData* mesh, CombinationSet* s) {
  FreeCombinations(s->comb, mesh->Main.nCombinations);
  freel1(s->positions);
  // The seek needs start, which the reset below clears.
  SeekFile(fp, s->start);
  *s = CombinationSet{};
}

void SumCombinationLoads(FILE* fp, int c, const MeshData* mesh, const CombinationSet* s, int nF, int nP,
                         const LoadCaseVectors& compute, double* sumF, double* sumP, double* sumX) {
  const int nLC = mesh->Main.nLoadCases;
  const CombinationData& cd = s->comb[c];
  double* f;
  allocd1(&f, nLC);
  // Cases the combination does not list keep factor 0 and are passed over in the loop below.
  zerod1(f, nLC);
  for (int k = 1; k <= cd.nFactors; k++) {
    const int lc = cd.Factors[k].Number;
    if (lc < 1 || lc > nLC) InternalError(__FILE__, __LINE__);
    // Assigned, not added: case 3 listed with 1.2 and then 0.5 ends with 0.5, not 1.7.
    f[lc] = cd.Factors[k].Factor;
  }
  zerod1(sumF, nF);
  zerod1(sumP, nP);
  zerod1(sumX, nP);
  double *F, *P, *X;
  allocd1(&F, nF);
  allocd1(&P, nP);
  allocd1(&X, nP);
  for (int lc = 1; lc <= nLC; lc++) {
    if (!FactorTakesLoadCase(f[lc])) continue;
    SeekFile(fp, s->positions[lc]);
    LoadCaseData data;
    ReadLoadCase(fp, lc, mesh, &data);
    // The vectors come back already multiplied by the factor, hence the 1.0 in the sums: a load of
    // 10 with factor 1.5 arrives as 15, and scaling again would give 22.5. F, P and X are reused
    // from case to case without clearing, so compute must set every entry.
    compute(lc, f[lc], &data, F, P, X);
    FreeLoadCase(&data);
    AddScaledVector(nF, 1.0, F, sumF);
    AddScaledVector(nP, 1.0, P, sumP);
    AddScaledVector(nP, 1.0, X, sumX);
  }
  freed1(X);
  freed1(P);
  freed1(F);
  freed1(f);
}

void CheckNewmarkBeta(double beta) {
  // A NaN fails this comparison too and stops the run. With BETA 0.25 and dt 0.1, a0 is 400; BETA
  // 0 would divide by zero.
  if (beta > 0.0) return;
  // Puts out the buffered normal output before the message on stderr.
  std::fflush(stdout);
  std::fprintf(stderr, "\nVerifying the <DYNAMIC_ANALYSIS_PARAMETERS> block\n   -> BETA: %g\n", beta);
  errexit("The parameter BETA of the time integration must be positive.", 0);
}
