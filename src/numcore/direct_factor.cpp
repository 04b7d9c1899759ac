// The direct factor: the profile elimination or the sparse LDL^T, chosen per pattern.
#include "numcore/direct_factor.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "numcore/eigensolvers.h"
#include "numcore/numcore.h"
#include "numcore/profile.h"

namespace {

// Sustained rates of the two eliminations on one core (operations a second, the profile's
// counted as the sum of L (L + 1) over its rows of L terms left of the diagonal), measured
// on the slender cantilever of 20-node bricks, the cube of 8-node bricks and the plate of
// shells: the profile kernel runs at 4.8 to 5.1e10 on its long rows, the multifrontal
// factor from 1.2e10 in the fronts of a slender solid to 1.8e10 in those of a cube.
constexpr double kProfileRate = 4.5e10;
constexpr double kSparseRate = 1.5e10;
// The order and analysis of the sparse factor take about this many seconds a term of the
// pattern (3 to 4.4e-7 on the same models). A profile elimination predicted below 1.5
// times that is taken without the analysis: the sparse factor could save less than the
// analysis costs (a slender model's sparse factor takes about as long as its profile).
constexpr double kAnalysisSecondsPerTerm = 3.5e-7;
// With 1e6 entries the threshold is 1.5 * 3.5e-7 * 1e6 = 0.525 s, so a profile elimination of
// 2.25e10 operations, predicted at 0.5 s, is taken without any analysis.
constexpr double kAnalysisWorthFactor = 1.5;

// The choice of the last pattern.
struct ChoiceMemo {
  // An order of -1 matches no pattern, so the first call cannot take the empty memo for a hit.
  int n = -1;
  int64_t entries = -1;
  uint64_t hash = 0;
  int kind = 0;
};

// A number from the line of a /proc file that starts with `key`, the field `field`
// (0-based, after the key); negative where the file or the line is missing.
double ProcField(const char* file, const char* key, int field) {
  std::ifstream in(file);
  std::string line;
  while (std::getline(in, line))
    if (line.rfind(key, 0) == 0) {
      std::istringstream ss(line.substr(std::strlen(key)));
      std::string word;
      for (int k = 0; k <= field && ss >> word; k++)
        if (k == field) {
          // "No limit" becomes infinity, which callers can tell apart from the negative value of
          // an unreadable field.
          if (word == "unlimited") return HUGE_VAL;
          char* end;
          const double v = std::strtod(word.c_str(), &end);
          // strtod leaves end at the start of the word when it finds no number there, and that
          // counts as missing.
          return end != word.c_str() ? v : -1.0;
        }
      return -1.0;
    }
  return -1.0;
}

// First word of a one-value file, with the same conventions as ProcField: infinity for "max",
// negative where nothing can be read.
double FileNumber(const char* file) {
  std::ifstream in(file);
  std::string word;
  if (!(in >> word)) return -1.0;
  if (word == "max") return HUGE_VAL;
  char* end;
  const double v = std::strtod(word.c_str(), &end);
  return end != word.c_str() ? v : -1.0;
}

// Decimal units: 1073741824 bytes print as "1.07 GB".
std::string Gigabytes(double bytes) {
  char s[64];
  std::snprintf(s, sizeof s, "%.2f GB", bytes / 1e9);
  return s;
}

// Profile store of the pattern in its profile-reducing order: the row ends, the terms and
// the operations of the elimination.
void ProfileCost(int n, const int* count, int* const* cols, std::vector<int>* last, double* terms, double* flops) {
  const int* order = PatternProfileOrder(n, count, cols, nullptr);
  last->assign(static_cast<size_t>(n) + 1, 0);
  *terms = static_cast<double>(OrderedProfileEnds(n, count, cols, order, last->data()));
  *flops = 0.0;
  for (int i = 1; i <= n; i++) {
    // Terms of row i beyond its diagonal: row 2 ending at 5 has L = 3 and adds 3 * 4 = 12
    // operations. The arithmetic is in double because L (L + 1) passes the range of int from L of
    // about 46000.
    const double L = (*last)[static_cast<size_t>(i)] - i;
    *flops += L * (L + 1.0);
  }
}

// Eight bytes a double, for the profile terms and two more per equation: 1000 equations with
// 100000 terms need 816000 bytes. The choice and the check before allocation both use this figure,
// so they must keep sharing it.
double ProfileBytes(int n, double terms) { return 8.0 * (terms + 2.0 * n); }

// x^T A x by one product with the recorded matrix, not the factor's solve. Its sign tells whether
// the motion x has negative stiffness.
double Energy(const DirectFactor* f, const double* x) {
  std::vector<double> y(static_cast<size_t>(f->n) + 1);
  DirectProduct(f, y.data(), x);
  double e = 0.0;
  for (int i = 1; i <= f->n; i++) e += x[i] * y[static_cast<size_t>(i)];
  return e;
}

// Ritz vector of least energy over the span of k inverse iterates of a fixed start (the
// motions of least stiffness in magnitude, a falling branch's among them), into x.
void SparseNegativeStart(DirectFactor* f, double* x) {
  const int n = f->n;
  constexpr int k = 12;
  std::vector<std::vector<double>> Q;
  std::vector<double> v(static_cast<size_t>(n) + 1);
  double r = -1.0;
  // A negative r means that the sequence has not begun, so 0.5 seeds it; after that each number
  // comes from the one before. Subtracting 0.5 lets the terms take both signs. The start is the
  // same in each run, which keeps results repeatable.
  for (int i = 1; i <= n; i++) v[static_cast<size_t>(i)] = (r = N6_Lanczos_random(r < 0.0 ? 0.5 : r)) - 0.5;
  for (int j = 0; j < k; j++) {
    SolveDirect(f, v.data());
    std::vector<double> q(v);
    // The second pass removes the components along earlier vectors that rounding leaves after the
    // first; without it the basis could lose its orthogonality, and the eigenvalues of H would no
    // longer be Ritz values.
    for (int pass = 0; pass < 2; pass++)
      for (const std::vector<double>& p : Q) {
        double s = 0.0;
        for (int i = 1; i <= n; i++) s += p[static_cast<size_t>(i)] * q[static_cast<size_t>(i)];
        for (int i = 1; i <= n; i++) q[static_cast<size_t>(i)] -= s * p[static_cast<size_t>(i)];
      }
    double norm = 0.0;
    for (int i = 1; i <= n; i++) norm += q[static_cast<size_t>(i)] * q[static_cast<size_t>(i)];
    norm = std::sqrt(norm);
    // A vector of zero, infinite or NaN length cannot be normalised. The basis then ends with the
    // vectors found so far, and the Ritz step works on that smaller span.
    if (!(norm > 0.0) || !std::isfinite(norm)) break;
    for (int i = 1; i <= n; i++) q[static_cast<size_t>(i)] /= norm;
    Q.push_back(q);
    // The next solve starts from the orthonormalised vector, so successive iterates do not all
    // collapse onto the one dominant direction.
    v = q;
  }
  const int m = static_cast<int>(Q.size());
  for (int i = 1; i <= n; i++) x[i] = 0.0;
  // With no basis vector at all x stays zero, and the return comes before anything is allocated.
  if (m == 0) return;
  double **H, **V, *lambda;
  allocd2(&H, m, m);
  allocd2(&V, m, m);
  allocd1(&lambda, m);
  std::vector<double> y(static_cast<size_t>(n) + 1);
  // H = Q^T A Q, built a column at a time so that each basis vector needs just one product with A.
  for (int a = 1; a <= m; a++) {
    DirectProduct(f, y.data(), Q[static_cast<size_t>(a) - 1].data());
    for (int b = 1; b <= m; b++) {
      double s = 0.0;
      for (int i = 1; i <= n; i++) s += Q[static_cast<size_t>(b) - 1][static_cast<size_t>(i)] * y[static_cast<size_t>(i)];
      H[b][a] = s;
    }
  }
  // Rounding leaves the two halves slightly different, while the Jacobi solver expects a symmetric
  // matrix. Each pair is replaced by its mean: 2.0 and 2.2 both become 2.1.
  for (int a = 1; a <= m; a++)
    for (int b = a + 1; b <= m; b++) H[a][b] = H[b][a] = 0.5 * (H[a][b] + H[b][a]);
  int nrot;
  double offmax;
  if (eigjacobi(H, m, lambda, V, &nrot, &offmax)) {
    int low = 1;
    // The least value by sign, not by magnitude: of -3, 0.5 and -0.1 it picks -3. If the
    // eigenvalue solver fails, this block is skipped and x stays zero.
    for (int e = 2; e <= m; e++)
      if (lambda[e] < lambda[low]) low = e;
    // Column `low` of V holds the coordinates in the basis Q, so this sum brings the Ritz vector
    // back to the n equations.
    for (int a = 1; a <= m; a++)
      for (int i = 1; i <= n; i++) x[i] += V[a][low] * Q[static_cast<size_t>(a) - 1][static_cast<size_t>(i)];
  }
  freed1(lambda);
  freed2(V);
  freed2(H);
}

}  // namespace

int ForcedDirectFactor() {
  const char* v = std::getenv("VOLDE_DIRECT_SOLVER");
  if (v == nullptr || std::strcmp(v, "") == 0 || std::strcmp(v, "auto") == 0) return 0;
  if (std::strcmp(v, "profile") == 0) return kDirectProfile;
  if (std::strcmp(v, "sparse") == 0) return kDirectSparse;
  errexit("The environment variable VOLDE_DIRECT_SOLVER must be \"profile\", \"sparse\" or \"auto\".", 0);
}

double AvailableMemoryBytes() {
  // Starts at infinity, and each source that can be read may only lower it. A source that is
  // missing or unlimited leaves it as it is.
  double room = HUGE_VAL;
  const double avail = ProcField("/proc/meminfo", "MemAvailable:", 0);
  // /proc/meminfo counts in units of 1024 bytes.
  if (avail >= 0.0) room = std::min(room, 1024.0 * avail);
  const double limit = ProcField("/proc/self/limits", "Max address space", 0);
  const double size = ProcField("/proc/self/status", "VmSize:", 0);
  // The limit is in bytes but VmSize is in units of 1024 bytes: a limit of 8e9 with a size of
  // 1000000 leaves 8e9 - 1.024e9 = 6.976e9 bytes.
  if (limit >= 0.0 && limit != HUGE_VAL && size >= 0.0) room = std::min(room, limit - 1024.0 * size);
  const double cgMax = FileNumber("/sys/fs/cgroup/memory.max");
  const double cgNow = FileNumber("/sys/fs/cgroup/memory.current");
  if (cgMax >= 0.0 && cgMax != HUGE_VAL && cgNow >= 0.0) room = std::min(room, cgMax - cgNow);
  // Usage can stand above a limit, which would make the difference negative; that counts as no
  // room.
  return std::max(room, 0.0);
}

void RefuseFactorBeyondMemory(double need, const char* what) {
  // Memory is read afresh at each call, so the answer reflects what has been allocated or freed
  // since the choice was made.
  const double there = AvailableMemoryBytes();
  if (need <= there) return;
  std::string msg = "The model is too large for the memory of this machine: the ";
  msg += what;
  msg += " needs " + Gigabytes(need) + ", and " + Gigabytes(there) +
         " are available.\nA machine with more memory is needed, or a model with fewer equations.";
  errexit(msg.c_str(), 0);
}

int ChooseDirectFactor(int n, const int* count, int* const* cols, SparseLDLT* sparse, const char* what,
                       const int* groupOf) {
  // One pattern is remembered for the whole process: calls that alternate between two patterns
  // work out the choice each time.
  static ChoiceMemo memo;
  int64_t entries;
  const uint64_t hash = UpperPatternHash(n, count, cols, &entries);
  const int forced = ForcedDirectFactor();
  int kind = forced;
  // Order, entry count and hash must all agree. A hit runs no analysis, so *sparse keeps whatever
  // the caller passed in; FactorDirect checks the pattern and analyses where it must. A forced
  // kind neither reads nor updates the memo.
  if (kind == 0 && memo.n == n && memo.entries == entries && memo.hash == hash) kind = memo.kind;
  if (kind == 0) {
    std::vector<int> last;
    double terms, flops;
    ProfileCost(n, count, cols, &last, &terms, &flops);
    kind = kDirectProfile;
    const double profileSeconds = flops / kProfileRate, room = AvailableMemoryBytes();
    const bool profileFits = ProfileBytes(n, terms) <= room;
    // The analysis is also run for a cheap profile that does not fit, since the sparse factor may
    // then be the one that can run at all.
    if (!profileFits ||
        profileSeconds > kAnalysisWorthFactor * kAnalysisSecondsPerTerm * static_cast<double>(entries)) {
      int info;
      const int status = SparseLDLTAnalyse(sparse, n, count, cols, &info, groupOf);
      // If the analysis fails, the profile set above stands.
      if (status == kSparseOk) {
        const double sparseSeconds = sparse->flops / kSparseRate;
        const bool sparseFits = sparse->bytes <= room;
        // A tie goes to the profile.
        if (sparseSeconds < profileSeconds) kind = kDirectSparse;
        // Memory overrides time: where exactly one of the two fits, that one is taken even if it
        // is slower.
        if (profileFits != sparseFits) kind = sparseFits ? kDirectSparse : kDirectProfile;
        // Neither fits: refused naming the smaller.
        if (!profileFits && !sparseFits) {
          const bool sparseSmaller = sparse->bytes < ProfileBytes(n, terms);
          // Memory is read again inside this call. Should enough have come free meanwhile, it
          // returns and the choice by time stands.
          RefuseFactorBeyondMemory(sparseSmaller ? sparse->bytes : ProfileBytes(n, terms),
                                   ((sparseSmaller ? "sparse " : "profile ") + std::string(what)).c_str());
        }
      }
    }
    memo = ChoiceMemo{n, entries, hash, kind};
  }
  // An analysis made for the comparison, or left from before, has no use beside a profile; its
  // memory is released before the profile store is allocated.
  if (kind == kDirectProfile && sparse->in != nullptr) SparseLDLTFree(sparse);
  return kind;
}

int FactorDirect(DirectFactor* f, int kind, int n, const int* count, int* const* cols, double* const* vals,
                 int rule, const char* what, const int* groupOf) {
  SparseLDLT keep;
  // The analysis is set aside because FreeDirectFactor below would release it. This depends on
  // f->kind: in a record not marked sparse, whatever f->sparse holds is freed.
  if (f->kind == kDirectSparse) {
    keep = std::move(f->sparse);
    // The record is reset to empty so that FreeDirectFactor cannot release storage that `keep` now
    // owns.
    f->sparse = SparseLDLT{};
  }
  FreeDirectFactor(f);
  if (kind != kDirectSparse && keep.in != nullptr) SparseLDLTFree(&keep);
  f->kind = kind;
  f->n = n;
  switch (kind) {
    case kDirectProfile: {
      alloci1(&f->last, n);
      const int* order = PatternProfileOrder(n, count, cols, nullptr);
      const int64_t terms = OrderedProfileEnds(n, count, cols, order, f->last);
      // Must come before AllocOrderedProfile, so that a model too large stops with a message
      // instead of a failed allocation.
      RefuseFactorBeyondMemory(ProfileBytes(n, static_cast<double>(terms)), what);
      AllocOrderedProfile(&f->P, n, f->last, order);
      CopyRowsToOrderedProfile(f->P, n, count, cols, vals);
      ProfileFactorResult r{};
      FactorProfile(f->P, n, f->last, rule, 'N', 0, 0, &r);
      if (r.failure == kPivotOk) return 0;
      if (r.failure == kPivotEmptyMatrix || r.failure == kPivotNotFinite) return -1;
      // The elimination reports a row of the reordered profile, while callers work in equation
      // numbers, hence the translation.
      return ProfileEquationOfRow(f->P, n, r.row);
    }
    case kDirectSparse: {
      if (keep.in != nullptr) {
        f->sparse = std::move(keep);
        keep = SparseLDLT{};
      }
      int info = 0;
      if (!SparseLDLTSamePattern(&f->sparse, n, count, cols)) {
        const int status = SparseLDLTAnalyse(&f->sparse, n, count, cols, &info, groupOf);
        // An infinite need exceeds any finite room and stops the run here. Where the room is
        // infinite too, the call returns and the general message below stops it.
        if (status == kSparseOutOfMemory) RefuseFactorBeyondMemory(HUGE_VAL, what);
        if (status != kSparseOk) {
          char msg[200];
          std::snprintf(msg, sizeof msg, "The analysis of the sparse factorisation failed (code %d).", info);
          errexit(msg, 0);
        }
      }
      RefuseFactorBeyondMemory(f->sparse.bytes, what);
      const int status =
          SparseLDLTFactor(&f->sparse, count, cols, vals, rule == kPivotRelative ? 1e-8 : 1e-13, &info);
      if (status == kSparseOutOfMemory) RefuseFactorBeyondMemory(HUGE_VAL, what);
      if (status == kSparseSingular) return -1;
      if (status != kSparseOk) {
        char msg[200];
        std::snprintf(msg, sizeof msg, "The sparse factorisation failed (code %d).", info);
        errexit(msg, 0);
      }
      // Vanished pivots do not make the status a failure; they are listed. The first is returned,
      // and DirectRefusedPivotVector later looks it up in the same list.
      if (!f->sparse.nullPivots.empty()) return f->sparse.nullPivots.front();
      return 0;
    }
    default:
      InternalError(__FILE__, __LINE__);
  }
}

void SolveDirectMany(DirectFactor* f, double* const* x, int m) {
  switch (f->kind) {
    case kDirectProfile:
      SolveProfileMany(f->P, f->n, f->last, x, m, 0);
      return;
    case kDirectSparse:
      SparseLDLTSolveMany(&f->sparse, x, m);
      return;
    default:
      InternalError(__FILE__, __LINE__);
  }
}

void SolveDirect(DirectFactor* f, double* x) { SolveDirectMany(f, &x, 1); }

void DirectProduct(const DirectFactor* f, double* y, const double* x) {
  switch (f->kind) {
    case kDirectProfile:
      ProfileProduct(f->P, f->n, f->last, y, x);
      return;
    case kDirectSparse:
      SparseLDLTProduct(&f->sparse, y, x);
      return;
    default:
      InternalError(__FILE__, __LINE__);
  }
}

int DirectNegativePivots(const DirectFactor* f) {
  switch (f->kind) {
    case kDirectProfile: {
      int row;
      return ProfileNegativePivots(f->P, f->n, &row);
    }
    case kDirectSparse:
      return f->sparse.negatives;
    default:
      InternalError(__FILE__, __LINE__);
  }
}

void DirectRefusedPivotVector(DirectFactor* f, int eq, double* y) {
  switch (f->kind) {
    case kDirectProfile: {
      int row = 0;
      // The store translates rows to equations, so the reverse is found by trying each row until
      // one gives eq.
      for (int k = 1; k <= f->n && row == 0; k++)
        if (ProfileEquationOfRow(f->P, f->n, k) == eq) row = k;
      ProfileRefusedPivotVector(f->P, f->n, f->last, row, y);
      return;
    }
    case kDirectSparse: {
      const std::vector<int>& nulls = f->sparse.nullPivots;
      const auto at = std::find(nulls.begin(), nulls.end(), eq);
      if (at == nulls.end()) InternalError(__FILE__, __LINE__);
      // The null vectors are numbered from 1 in the order of nullPivots: an equation found at
      // index 2 asks for vector 3.
      SparseLDLTNullVector(&f->sparse, static_cast<int>(at - nulls.begin()) + 1, y);
      return;
    }
    default:
      InternalError(__FILE__, __LINE__);
  }
}

double DirectNegativeMode(DirectFactor* f, int steps, double* x) {
  const int n = f->n;
  switch (f->kind) {
    case kDirectProfile: {
      int row;
      // Calling this on a factor without negative pivots is a program error. The call also sets
      // `row`, where the mode is started.
      if (ProfileNegativePivots(f->P, n, &row) == 0) InternalError(__FILE__, __LINE__);
      return ProfileNegativeMode(f->P, n, f->last, row, steps, x);
    }
    case kDirectSparse: {
      SparseNegativeStart(f, x);
      ScaleToLargestTerm(n, x);
      // The energy of the start is not tested: with no steps, or when the first pass is rejected,
      // it is returned whatever its sign.
      double energy = Energy(f, x);
      std::vector<double> next(static_cast<size_t>(n) + 1);
      for (int k = 0; k < steps; k++) {
        std::copy(x + 1, x + n + 1, next.begin() + 1);
        SolveDirect(f, next.data());
        ScaleToLargestTerm(n, next.data());
        const double e = Energy(f, next.data());
        // Inverse iteration draws towards the stiffness of least magnitude, which may be positive.
        // With energies -4, -1.5 and then 0.2, the motion of -1.5 is kept. The negated test also
        // stops on NaN.
        if (!(e < 0.0)) break;
        std::copy(next.begin() + 1, next.end(), x + 1);
        energy = e;
      }
      return energy;
    }
    default:
      InternalError(__FILE__, __LINE__);
  }
}

double DirectSoftestMode(DirectFactor* f, int steps, double* x) {
  if (f->kind == kDirectProfile) return ProfileSoftestMode(f->P, f->n, f->last, steps, x);
  // Unlike DirectNegativeMode, each pass is kept whatever its energy. With steps = 0 x is left
  // unscaled.
  for (int k = 0; k < steps; k++) {
    SolveDirect(f, x);
    ScaleToLargestTerm(f->n, x);
  }
  return Energy(f, x);
}

double DirectMinPivotRatio(const DirectFactor* f) {
  return f->kind == kDirectProfile ? ProfileMinPivotRatio(f->P, f->n) : 1.0;
}

const char* DirectFactorName(int kind) {
  switch (kind) {
    case kDirectProfile:
      return "profile";
    case kDirectSparse:
      return "sparse";
    default:
      InternalError(__FILE__, __LINE__);
  }
}

void FreeDirectFactor(DirectFactor* f) {
  // The store is freed with the order it was allocated for, so f->n must not change before this.
  // The null tests and the final reset allow a call on an empty record or a second call, which
  // FactorDirect relies on for a new record.
  if (f->P != nullptr) freeprofd2(f->P, f->n);
  if (f->last != nullptr) freei1(f->last);
  SparseLDLTFree(&f->sparse);
  *f = DirectFactor{};
}
