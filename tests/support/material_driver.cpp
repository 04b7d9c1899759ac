/*
 * Runs material laws at single sampling points, without a mesh, and gives tests the stresses and
 * tangents that come back. A uniaxial path is driven on a record that lives for one call, while a
 * continuum point keeps a block of records for its whole life and restarts its updates from the
 * converged one. Where stress components must stay zero, a Newton loop finds the matching strains
 * from the point's own tangent. The random-history checks at the end need no record: they feed
 * strain increments to a caller's step function and count stress changes too large for the strain
 * step.
 */
#include "support/material_driver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <string>

#include "history/history.h"
#include "history/records.h"
#include "materials/material_point.h"
#include "materials/uniaxial/uniaxial_law.h"
#include "numcore/numcore.h"

namespace matdriver {

MaterialRecord Record(std::initializer_list<double> values) { return Record(std::vector<double>(values)); }

// Values count from 1, so Value[0] stays zero; nValues is raised before it serves as the index.
// The values {30, 0.2} give nValues 2, Value[1] = 30 and Value[2] = 0.2.
MaterialRecord Record(const std::vector<double>& values) {
  MaterialRecord r;
  std::memset(&r, 0, sizeof r);
  std::strcpy(r.Name, "MAT");
  for (double v : values) {
    r.nValues++;
    r.Value[r.nValues] = v;
    r.ValueType[r.nValues] = 'd';
  }
  return r;
}

namespace {

// One sampling point in a table of one record, with the history's initial and start values.
struct PointStore {
  NLMM_HD hd{};
  const UniaxialLaw* law;
  const RecordOps* ops = nullptr;
  unsigned char* block = nullptr;
  // An unknown code is reported as a test failure, and a law with recordSize 0 needs no history;
  // in both cases block stays null and the destructor has no record to release.
  explicit PointStore(int code) : law(UniaxialLawOf(code)) {
    if (law == nullptr) ADD_FAILURE() << "no uniaxial law " << code;
    if (law == nullptr || law->recordSize == 0) return;
    const int slot = NlmmSlotOfCode(code);
    ops = RecordOpsOfSlot(slot);
    // Room for two records because records count from 1: the one at offset 0 is never initialised,
    // and the point lives at offset ops->size.
    block = static_cast<unsigned char*>(std::calloc(2, ops->size));
    ops->init(block + ops->size);
    hd.Entry[2 * slot] = block;
    // The start values read no material value of a uniaxial law.
    if (const auto start = SlotRowOf(slot).start) start(StartPlace{nullptr, code, 1}, block + ops->size);
  }
  // The record goes through its own release before the block that contains it is freed; the other
  // order would touch freed memory.
  ~PointStore() {
    if (block != nullptr) ops->release(block + ops->size);
    std::free(block);
  }
  PointStore(const PointStore&) = delete;
  PointStore& operator=(const PointStore&) = delete;
};

}  // namespace

std::vector<Response> DriveUniaxial(int code, const MaterialRecord& m, const std::vector<Step>& path, Host host) {
  PointStore point(code);
  std::vector<Response> out;
  const PointContext at{1, 1, 1, 1, 0};
  double previous = 0.0;
  for (const Step& s : path) {
    Response r{};
    if (host == Host::kBar) {
      r.stress = UniaxialStress(code, m, s.strain, &point.hd, 1);
      r.tangent = UniaxialTangent(code, s.iteration, m, &point.hd, 1);
    } else {
      // The fibre takes the increment as well as the total strain. With previous at zero, the
      // first increment is the whole first strain.
      r.stress = FibreStress(code, at, m, &point.hd, 1, s.strain, s.strain - previous);
      // out is still empty only during the first step, which is how the fibre is told that this is
      // the first one.
      r.tangent = FibreTangent(code, out.empty(), m, &point.hd, 1);
    }
    previous = s.strain;
    r.pointTangent = point.law != nullptr && point.law->tangent != nullptr
                         ? point.law->tangent(m, UniaxialRecord(*point.law, &point.hd, 1))
                         : UniaxialInitialModulus(code, m);
    out.push_back(r);
  }
  return out;
}

double FiniteDifferenceSlope(int code, const MaterialRecord& m, const std::vector<Step>& path, size_t k, double h,
                             Host host) {
  // Strains in the path are totals, so shifting entry k leaves the earlier steps as they were. The
  // copy ends with step k (k = 2 keeps steps 0 to 2), so k must be below path.size(), and back()
  // is the stress at the shifted step.
  double sigma[2];
  for (int side = 0; side < 2; side++) {
    std::vector<Step> p(path.begin(), path.begin() + static_cast<long>(k) + 1);
    p[k].strain += side == 0 ? h : -h;
    sigma[side] = DriveUniaxial(code, m, p, host).back().stress;
  }
  return (sigma[0] - sigma[1]) / (2.0 * h);
}

MaterialRecord RecordWithInts(std::initializer_list<double> values, std::initializer_list<int> intPositions) {
  MaterialRecord r = Record(values);
  // Only the type mark changes; the number itself stays stored as a double in Value.
  for (int k : intPositions) r.ValueType[k] = 'i';
  return r;
}

// The kind pushes the values back by one position: kind 2 with {30, 0.2} gives Value[1] = 2,
// Value[2] = 30, Value[3] = 0.2.
MaterialRecord KindThenValues(int kind, const std::vector<double>& values) {
  std::vector<double> all = {static_cast<double>(kind)};
  all.insert(all.end(), values.begin(), values.end());
  MaterialRecord r = Record(all);
  r.ValueType[1] = 'i';
  return r;
}

bool SameRecord(int slot, const void* a, const void* b) {
  const RecordOps* ops = RecordOpsOfSlot(slot);
  // Comparing what the slot's writer puts out, instead of the memory of the structs, keeps padding
  // and pointer addresses out of the result.
  std::string bytes[2];
  const void* r[2] = {a, b};
  for (int k = 0; k < 2; k++) {
    FILE* fp = std::tmpfile();
    ops->write(fp, r[k]);
    const long n = std::ftell(fp);
    // The stream must be repositioned between writing and reading; ftell has taken the length
    // before that.
    std::rewind(fp);
    bytes[k].resize(static_cast<size_t>(n));
    const size_t got = std::fread(bytes[k].data(), 1, bytes[k].size(), fp);
    std::fclose(fp);
    if (got != bytes[k].size()) return false;
  }
  return bytes[0] == bytes[1];
}

namespace {

// Newton correction of the free strains f: K_ff x = -r with the tangent t.
// Newton correction of the free strains whose stress r is not yet held (|r| >= held):
// a component already at zero stays out. A perfectly plastic edge leaves the tangent
// without stiffness in some directions, where the flow is not unique: a diagonal shift
// of 1e-9 of the largest term takes the shortest correction there.
bool FreeCorrection(const std::vector<double>& t, int n, const std::vector<int>& free, const std::vector<double>& r,
                    std::vector<double>& dEps, double held) {
  // With held at zero every free component passes the test, which is what the predictor in Step
  // relies on.
  std::vector<int> f;
  for (int i : free)
    if (std::fabs(r[i]) >= held) f.push_back(i);
  const int k = static_cast<int>(f.size());
  if (k == 0) return true;
  double** K;
  double x[7], b[7];
  allocd2(&K, k, k);
  for (int a = 0; a < k; a++) {
    // t is row-major from 0 and the solver's arrays count from 1. For n = 3 and f = {2}, K[1][1]
    // is t[8] and b[1] is -r[2].
    for (int c = 0; c < k; c++) K[a + 1][c + 1] = t[f[a] * n + f[c]];
    b[a + 1] = -r[f[a]];
  }
  double big = 0.0;
  for (int a = 1; a <= k; a++) big = std::max(big, std::fabs(K[a][a]));
  for (int a = 1; a <= k; a++) K[a][a] += 1e-9 * big;
  const bool ok = linsolved2(K, x, b, k);
  freed2(K);
  // The correction is added to the increment so far, and dEps stays untouched if the solve fails.
  for (int a = 0; ok && a < k; a++) dEps[f[a]] += x[a + 1];
  return ok;
}

}  // namespace

ContinuumPoint::ContinuumPoint(int code, int type, const MaterialRecord& m)
    : code_(code), type_(type), slot_(NlmmSlotOfCode(code)), n_(ContinuumComponents(StressStateOfType(type))), mat_(m) {
  ops_ = RecordOpsOfSlot(slot_);
  // Five places for four records, so that record k sits at k times the record size; place 0 is
  // never initialised.
  block_ = static_cast<unsigned char*>(std::calloc(5, ops_->size));
  for (int k = 1; k <= 4; k++) ops_->init(At(k));
  // Start values of the slot, on an element and a point of unit size.
  if (const auto start = SlotRowOf(slot_).start) {
    StartPlace at{nullptr, code, 1, &mat_};
    at.element = at.point = 1;
    at.sizes = [](const MeshData*, int, int, int, double* element, double* point) { *element = *point = 1.0; };
    start(at, At(1));
  }
  stress_.assign(static_cast<size_t>(n_), 0.0);
  KeepStepStart();
  hd_ = NLMM_HD{};
  hd_.Entry[2 * slot_] = block_;
  // History mode 1: the converged copy (record 2, the start of the step) as record 1, and
  // its twin (record 4) as that of the trial record 3.
  hd_.Entry[2 * slot_ + 1] = block_ + ops_->size;
  hd_.PathBehavior = 1;
}

ContinuumPoint::~ContinuumPoint() {
  for (int k = 1; k <= 4; k++) ops_->release(At(k));
  std::free(block_);
}

void* ContinuumPoint::At(int k) { return block_ + static_cast<size_t>(k) * ops_->size; }

std::vector<double> ContinuumPoint::Update(int target, const std::vector<double>& dEps) {
  // Starting from record 2 each time makes dEps the whole increment since the step start, so
  // repeated calls do not add up. Target 1 moves the point itself, target 3 only the work record.
  ops_->copy(At(target), At(2));
  double de[7], s[7];
  for (int i = 1; i <= n_; i++) de[i] = dEps[i - 1];
  ContinuumStress(code_, StressStateOfType(type_), PointContext{1, 1, 1, 1, 0}, mat_, &hd_, target, de, s);
  return std::vector<double>(s + 1, s + 1 + n_);
}

std::vector<double> ContinuumPoint::TrialStress(const std::vector<double>& dEps) { return Update(3, dEps); }

std::vector<double> ContinuumPoint::Tangent() {
  double** D;
  allocd2(&D, n_, n_);
  // The tangent of the state that the last update left, as a later iteration of a
  // combination takes it (iteration 2).
  ContinuumTangent(code_, StressStateOfType(type_), PointContext{1, 1, 1, 2, 0}, mat_, &hd_, 1, D);
  std::vector<double> t;
  for (int i = 1; i <= n_; i++)
    for (int j = 1; j <= n_; j++) t.push_back(D[i][j]);
  freed2(D);
  return t;
}

std::vector<double> ContinuumPoint::RecordStress(bool layer) {
  double s[7] = {};
  if (layer)
    ShellLayerRecordStress(code_, mat_, &hd_, 1, s);
  else
    ContinuumRecordStress(code_, StressStateOfType(type_), mat_, &hd_, 1, s);
  return std::vector<double>(s + 1, s + 1 + (layer ? 3 : n_));
}

// The order matters: record 4 is taken from record 2 after that has been renewed, so both end
// equal to record 1.
void ContinuumPoint::KeepStepStart() {
  ops_->copy(At(2), At(1));
  ops_->copy(At(4), At(2));
}

std::vector<double> ContinuumPoint::Step(std::vector<double>& dEps, const std::vector<bool>& free) {
  // Done on entry and not after convergence, so that record 2 still holds the start of the last
  // step when DifferenceTangent or TrialStress is called afterwards.
  KeepStepStart();
  std::vector<int> f;
  for (int i = 0; i < n_; i++)
    if (free[i]) f.push_back(i);
  // Predictor: the free strains that the tangent of the start state gives.
  if (keepFirst_ && first_.empty()) first_ = Tangent();
  // The residual is the tangent times the increment as passed in. With rows (100, 25) and (25,
  // 100), dEps = (0.001, 0) and the second component free, r[1] = 0.025 and the predictor sets
  // dEps[1] to about -0.00025.
  if (!f.empty()) {
    const std::vector<double> t = keepFirst_ ? first_ : Tangent();
    std::vector<double> r(n_, 0.0);
    for (int i = 0; i < n_; i++)
      for (int j = 0; j < n_; j++) r[i] += t[i * n_ + j] * dEps[j];
    FreeCorrection(t, n_, f, r, dEps, 0.0);
  }
  std::vector<double> s;
  for (int it = 0; it < 200; it++) {
    s = Update(1, dEps);
    double worst = 0.0;
    for (int i : f) worst = std::max(worst, std::fabs(s[i]));
    // With no free component worst stays 0 and the first update is accepted. Only here do work_
    // and stress_ advance, by the trapezoidal rule: a stress going from 0 to 10 over a strain of
    // 0.001 adds 0.005.
    if (worst < heldTolerance_) {
      for (int i = 0; i < n_; i++) work_ += 0.5 * (stress_[i] + s[i]) * dEps[i];
      stress_ = s;
      return s;
    }
    if (!FreeCorrection(keepFirst_ ? first_ : Tangent(), n_, f, s, dEps, heldTolerance_)) break;
  }
  // Reached when the solve fails or 200 updates do not suffice. The caller still gets the last
  // stress, but work_ and stress_ keep the values of the last settled step.
  ADD_FAILURE() << "the held stress components did not vanish: " << s[f.empty() ? 0 : f[0]] << " " << s[0];
  return s;
}

std::vector<double> ContinuumPoint::Path(const std::vector<double>& total, const std::vector<bool>& free, int steps) {
  std::vector<double> s;
  for (int k = 0; k < steps; k++) {
    std::vector<double> de(n_);
    // Entries of total at free components are ignored; each step starts them at zero and Step
    // fills them in. A total of 0.002 in 4 steps gives 0.0005 a step.
    for (int i = 0; i < n_; i++) de[i] = free[i] ? 0.0 : total[i] / steps;
    s = Step(de, free);
  }
  return s;
}

std::vector<double> ContinuumPoint::DifferenceTangent(const std::vector<double>& dEps, double h) {
  std::vector<double> t(static_cast<size_t>(n_ * n_));
  for (int j = 0; j < n_; j++) {
    std::vector<double> p = dEps, m = dEps;
    p[j] += h;
    m[j] -= h;
    // Both sides are evaluated on the work record, so the point's current record survives the
    // differencing.
    const std::vector<double> sp = Update(3, p), sm = Update(3, m);
    for (int i = 0; i < n_; i++) t[i * n_ + j] = (sp[i] - sm[i]) / (2.0 * h);
  }
  return t;
}

std::vector<double> PartialLoopIncrements(const LoopSpan& span, int steps, const std::function<double()>& uniform) {
  std::vector<double> out;
  double e = 0.0, target = span.from;
  for (int k = 0; k < steps; k++) {
    // A draw of 0.9 gives a factor of 1.0, one full stride onward. Ten steps of a tenth of the
    // remaining distance cover about 65% of the way, so the target is approached but not reached
    // before the next draw.
    if (k >= 40 && k % 10 == 0)
      target = std::clamp(e + span.stride * (2.0 * uniform() - 0.8) * (span.from > 0 ? 1 : -1), span.lo, span.hi);
    const double de = k < 40 ? span.from / 40 : (target - e) / 10;
    out.push_back(de);
    e += de;
  }
  return out;
}

std::function<double()> Uniform(unsigned long long seed) {
  return [seed]() mutable {
    // The product wraps modulo 2^64 by unsigned arithmetic. The shift keeps the upper 53 bits,
    // which a double holds exactly, so the quotient stays below 1. The state lives in the returned
    // function, and a copy of it continues separately.
    seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
    return double(seed >> 11) / double(1ULL << 53);
  };
}

namespace {

// A stress that moves by more than 6 E times its strain step: a step in stress at no strain.
bool StressStep(double E, double de, double before, double after) {
  // The small absolute term keeps rounding from counting as a jump when de is zero. With E = 30000
  // and de = 1e-5 the limit is about 1.8.
  return std::fabs(after - before) > 6 * E * std::fabs(de) + 1e-9;
}

}  // namespace

void ExpectContinuousPartialLoops(double E, const std::function<std::function<double(double)>()>& fresh) {
  // One sequence serves both spans and all walks, so each walk draws different targets while a
  // rerun repeats them.
  const std::function<double()> uniform = Uniform(2024);
  for (const LoopSpan& span : {LoopSpan{2.5e-4, 1.2e-4, 6e-4, 3e-5}, LoopSpan{-0.0028, -0.0036, -0.0024, 3e-4}}) {
    int jumps = 0;
    for (int walk = 0; walk < 30 && jumps <= 5; walk++) {
      const std::function<double(double)> step = fresh();
      double e = 0.0, sPrev = 0.0;
      const std::vector<double> steps = PartialLoopIncrements(span, 2000, uniform);
      for (size_t k = 0; k < steps.size(); k++) {
        const double de = steps[k];
        const double s = step(de);
        e += de;
        // The count goes on past five without further messages; the sixth jump ends the walks of
        // this span once the current one is through, and the next span counts from zero.
        if (StressStep(E, de, sPrev, s) && ++jumps <= 5)
          ADD_FAILURE() << "walk " << walk << " step " << k << " at " << e << ": " << sPrev << " -> " << s;
        sPrev = s;
      }
    }
  }
}

void ExpectContinuousWideHistories(double E, const std::function<std::function<double(double)>()>& fresh) {
  const std::function<double()> uniform = Uniform(777);
  int jumps = 0;
  for (int walk = 0; walk < 400 && jumps < 5; walk++) {
    const std::function<double(double)> step = fresh();
    double e = 0.0, s = 0.0, target = 0.0;
    for (int k = 0; k < 1600 && jumps < 5; k++) {
      if (k % 40 == 0) {
        // A short turn reaches at most 2.2e-3 either way (half of 4e-4 times 11). It is taken in
        // about 60% of the draws; otherwise the target falls anywhere in the range.
        const double turn = (uniform() - 0.5) * 4e-4 * (1 + 10 * uniform());
        target = std::clamp(uniform() < 0.6 ? e + turn : -0.004 + 0.01 * uniform(), -0.004, 0.006);
      }
      // Remaining distance over remaining steps gives 40 equal parts, and the last one (k % 40 =
      // 39) takes all that is left, so the target is reached.
      const double de = (target - e) / (40 - k % 40);
      const double next = step(de);
      if (StressStep(E, de, s, next) && ++jumps)
        ADD_FAILURE() << "walk " << walk << " step " << k << " at " << e + de << ": " << s << " -> " << next;
      e += de;
      s = next;
    }
  }
}

}  // namespace matdriver
