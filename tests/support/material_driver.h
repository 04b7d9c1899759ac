// Sampling-point driver for material laws: a strain path goes in, the stress and the
// tangent of every step come out, through the material point as the elements call it.
// The law issues add their paths (loading, unloading, reversals) as tables of steps.
#pragma once

#include <functional>
#include <initializer_list>
#include <vector>

#include "materials/history_data.h"
#include "model/material.h"

struct RecordOps;

namespace matdriver {

// A material record of double values 1..n in file order (the name "MAT").
MaterialRecord Record(std::initializer_list<double> values);
MaterialRecord Record(const std::vector<double>& values);

// One step of a path: the total mechanical strain and the iteration number at which the
// point is evaluated.
struct Step {
  double strain;
  int iteration;
};

struct Response {
  double stress;
  double tangent;              // as the host assembles it (its tangent policy)
  double pointTangent = 0.0;   // the law's own tangent at the step
};

// The two hosts of a uniaxial law: a bar or cable (the total mechanical strain in, the
// bar's tangent policy) and a beam fibre (the increment on the strain its record keeps,
// the fibre's policy, whose first step is the path's first).
enum class Host { kBar, kFibre };

// Drives one uniaxial point of kind `code` along the path, step after step, from the
// start values of its record (the steel laws' elastic branch and rule 1).
std::vector<Response> DriveUniaxial(int code, const MaterialRecord& m, const std::vector<Step>& path,
                                    Host host = Host::kBar);

// Central finite-difference slope of the stress at step k: the path is replayed up to
// step k - 1 on a fresh point for each of strain +- h at step k.
double FiniteDifferenceSlope(int code, const MaterialRecord& m, const std::vector<Step>& path, size_t k, double h,
                             Host host = Host::kBar);

// Record values with the int32 positions marked (1-based, file order).
MaterialRecord RecordWithInts(std::initializer_list<double> values, std::initializer_list<int> intPositions);
// An int32 kind (position 1) followed by the values.
MaterialRecord KindThenValues(int kind, const std::vector<double>& values);

// Do two records of the history slot hold the same values, field by field (arrays
// followed)?
bool SameRecord(int slot, const void* a, const void* b);

// One plane or solid sampling point of kind `code` on an element of type `type`, with
// its own history record (start values set) in a table of one record. As in history
// mode 1, every iteration of a step restarts the current record from the converged one,
// the record at the start of the step.
class ContinuumPoint {
 public:
  ContinuumPoint(int code, int type, const MaterialRecord& m);
  ~ContinuumPoint();
  ContinuumPoint(const ContinuumPoint&) = delete;
  ContinuumPoint& operator=(const ContinuumPoint&) = delete;

  int n() const { return n_; }
  // One increment dEps (n components, 0-based here); the components with free[i] set
  // are found by Newton's method, each call from a copy of the record at the start of
  // the increment, so that their stresses vanish. dEps receives the increment taken;
  // returns the stress (n components). False when Newton's method does not settle.
  std::vector<double> Step(std::vector<double>& dEps, const std::vector<bool>& free);
  // Steps of equal size that add up to total.
  std::vector<double> Path(const std::vector<double>& total, const std::vector<bool>& free, int steps);
  // Tangent of the point from its record (row-major n x n).
  std::vector<double> Tangent();
  // The stress the point's record holds, as the geometric stiffness of the plane element
  // (or, layer set, of a shell layer) reads it back.
  std::vector<double> RecordStress(bool layer = false);
  // Central differences of the update dEps +- h e_j from the record before the last
  // step, column by column (row-major n x n).
  std::vector<double> DifferenceTangent(const std::vector<double>& dEps, double h);
  // Stress after dEps from the saved record, the point's record left unchanged.
  std::vector<double> TrialStress(const std::vector<double>& dEps);
  // Largest stress magnitude left in a held component (1e-11 unless set; a law whose
  // return mapping stops at a looser tolerance needs more).
  void SetHeldTolerance(double t) { heldTolerance_ = t; }
  // The held components corrected with the tangent of the first step throughout, as
  // the initial-stiffness strategy of a run does.
  void KeepFirstTangent() { keepFirst_ = true; }
  // The point's current record (of the kind's type) and the converged one of the last
  // step (its start).
  template <typename R>
  R& Record() {
    return *static_cast<R*>(At(1));
  }
  template <typename R>
  R& Converged() {
    return *static_cast<R*>(At(2));
  }
  // Work of the stresses on the strains of the settled steps, sum of (s0 + s1)/2 . dEps.
  double Work() const { return work_; }

 private:
  void* At(int k);
  // Record 1 as the start of the step: records 2 and 4.
  void KeepStepStart();
  std::vector<double> Update(int target, const std::vector<double>& dEps);
  int code_, type_, slot_, n_;
  double heldTolerance_ = 1e-11;
  bool keepFirst_ = false;
  std::vector<double> first_;
  MaterialRecord mat_;
  const RecordOps* ops_;
  unsigned char* block_;  // records 1 (the point), 2 (converged at the step start), 3 (work), 4 (2 again, as 3's)
  NLMM_HD hd_;
  std::vector<double> stress_;
  double work_ = 0.0;
};

// Random partial loops on a falling branch: `from` reached in 40 equal steps, then every
// 10 steps a new target at most a stride away (onward by up to 1.2 strides, back by up
// to 0.8, onward meaning away from zero), kept within [lo, hi] and approached by a tenth
// of the remaining distance a step. Returns the strain increments of `steps` steps; the
// targets draw from `uniform` (values in [0, 1)).
struct LoopSpan {
  double from, lo, hi, stride;
};
std::vector<double> PartialLoopIncrements(const LoopSpan& span, int steps, const std::function<double()>& uniform);

// Draws in [0, 1) from a seeded linear congruential sequence (the same on every machine).
std::function<double()> Uniform(unsigned long long seed);

// Random partial loops past the tensile peak (2.5e-4, loops within [1.2e-4, 6e-4]) and past
// f_c (-0.0028, within [-0.0036, -0.0024]), 30 walks of 2000 steps each, on a fresh point
// per walk: `fresh` gives the point's step, the stress after a strain increment (tension
// positive). A stress that moves by more than 6 E times the strain step is a failure; the
// first five are named.
void ExpectContinuousPartialLoops(double E, const std::function<std::function<double(double)>()>& fresh);

// Random strain histories over the whole range, strains from -0.004 to 0.006 (for a law
// with tension positive, twice the compression peak strain and deep into tension; for
// one with compression positive, the other way round): short turns near the strain
// reached and long moves across it, each in 40 steps, 400 walks of 1600 steps on a fresh
// point each. The same measure of a stress step as above.
void ExpectContinuousWideHistories(double E, const std::function<std::function<double(double)>()>& fresh);

}  // namespace matdriver
