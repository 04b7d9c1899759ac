// The share of the softening branch a step spent at a point: the measure by which the
// nonlinear driver tells a step that crossed a point's whole branch at once (a jump that
// smaller steps may not follow) from one that moved along it.
#include "materials/softening_span.h"

#include <algorithm>
#include <cmath>

#include "materials/crack/crack_models.h"
#include "materials/crack/elastoplastic_crack.h"
#include "materials/material_point.h"
#include "materials/material_slots.h"
#include "materials/plasticity/frictional_parameters.h"
#include "materials/point_records.h"
#include "numcore/numcore.h"

namespace {

// The point's records at the start of the step and now; false while the step starts from
// no converged copy.
template <typename R>
bool StepRecords(int code, const NLMM_HD* hd, int record, const R** before, const R** after) {
  *before = StepStartRecord<R>(code, hd, record);
  if (*before == nullptr) return false;
  *after = PointRecord<R>(code, hd, record);
  return true;
}

// Frictional plasticity: the cohesion the step took away, over the initial cohesion.
double CohesionSpan(const MaterialRecord& m, const NLMM124_HD& b, const NLMM124_HD& a) {
  const Nlmm124Material p = Nlmm124Parameters(m);
  if (p.cohesionLaw == kLawConstant || !(a.EqPlasticStrain > b.EqPlasticStrain)) return 0.0;
  const double cb = CalcCohesionFunc_NLMM124(p, b.EqPlasticStrain).f;
  const double ca = CalcCohesionFunc_NLMM124(p, a.EqPlasticStrain).f;
  return (cb - ca) / p.c0;
}

// One branch of a direction of the plane concrete, in the sense s (+1 tension, -1
// compression; strains and stresses of the record tension positive): a step that moves
// the direction's strain past the peak strain `peak` loses the stress it carried at the
// start, or the whole strength where the step itself passed the peak of a branch not yet
// softened (`virgin`; a crack that reopens has no strength left to lose but its stress)
// from a strain at most `from` on the other side (a direction that starts further on the
// other side has moved its peak with its cyclic rules).
double BranchSpan(double s, double strength, double peak, double from, bool virgin, double xb, double sb, double xa,
                  double sa) {
  if (!(s * xa > s * xb) || !(s * xa > peak)) return 0.0;
  const double start = virgin && s * xb < peak && -s * xb <= from ? strength : std::max(s * sb, 0.0);
  return (start - std::max(s * sa, 0.0)) / strength;
}

// The peaks of the plane concrete's branches: E, the compressive peak strain and the two
// strengths (magnitudes).
struct ConcretePeaks {
  double E, ec, fc, ft;
};
ConcretePeaks ConcretePeaksOf(const MaterialRecord& m) {
  return {MatSlotValue(m, MAT_NLMM211, 67), MatSlotValue(m, MAT_NLMM211, 68), MatSlotValue(m, MAT_NLMM211, 69),
          std::fabs(MatSlotValue(m, MAT_NLMM211, 71))};
}

// Plane concrete: the larger share over both directions and both branches. A direction
// keeps its axis through a step (the law follows it), so the records compare direction
// by direction.
double ConcreteSpan(const MaterialRecord& m, const NLMM211_HD& b, const NLMM211_HD& a) {
  if (a.State == 0) return 0.0;
  const auto [E, ec, fc, ft] = ConcretePeaksOf(m);
  double span = 0.0;
  for (int i = 1; i <= 2; i++) {
    const double xb = b.State == 0 ? 0.0 : b.Real3[NLMM211_HD::kDirStrain][i];
    const double sb = b.State == 0 ? 0.0 : b.Real3[NLMM211_HD::kDirStress][i];
    const double xa = a.Real3[NLMM211_HD::kDirStrain][i], sa = a.Real3[NLMM211_HD::kDirStress][i];
    // A direction passes the peak of a branch not yet softened only along its envelope:
    // one that ends the step on an unloading or reloading rule (back toward compression
    // after a tension excursion, say, at a strain near f_t / E but far from its peak) lost
    // only the stress it carried.
    const int rule = a.IntA[i];
    const bool uncracked = (b.State == 0 || b.IntB[i] == 0) && (rule == 2 || rule == 6);
    const bool uncrushed = (b.State == 0 || b.Started != 2) && (rule == 1 || rule == 5);
    span = std::max(span, BranchSpan(1.0, ft, ft / E, 0.01 * ft / E, uncracked, xb, sb, xa, sa));
    span = std::max(span, BranchSpan(-1.0, fc, ec, ft / E, uncrushed, xb, sb, xa, sa));
  }
  return span;
}

// Plane concrete: a direction open past its cracking strain at the start of the step and
// past its compressive peak at its end.
bool ConcreteCrackCrushed(const MaterialRecord& m, const NLMM211_HD& b, const NLMM211_HD& a) {
  if (b.State == 0 || a.State == 0) return false;
  const ConcretePeaks c = ConcretePeaksOf(m);
  for (int i = 1; i <= 2; i++)
    if (b.Real3[NLMM211_HD::kDirStrain][i] > c.ft / c.E && -a.Real3[NLMM211_HD::kDirStrain][i] > c.ec) return true;
  return false;
}

// Plane concrete: a direction below the peak strain of a branch at the start of the step
// and past it at the end, on the envelope (tension rules 2 and 6, compression 1 and 5).
bool ConcretePeakPassed(const MaterialRecord& m, const NLMM211_HD& b, const NLMM211_HD& a) {
  if (a.State == 0) return false;
  const ConcretePeaks c = ConcretePeaksOf(m);
  for (int i = 1; i <= 2; i++) {
    const double xb = b.State == 0 ? 0.0 : b.Real3[NLMM211_HD::kDirStrain][i];
    const double xa = a.Real3[NLMM211_HD::kDirStrain][i];
    const int rule = a.IntA[i];
    if ((rule == 2 || rule == 6) && xb <= c.ft / c.E && xa > c.ft / c.E) return true;
    if ((rule == 1 || rule == 5) && -xb <= c.ec && -xa > c.ec) return true;
  }
  return false;
}

// Plane concrete: the largest ratio of a direction's compressive strain to the peak
// strain over the directions on the compression envelope past their peak; `spalled` set
// where a direction is past the end of its compression curve (rule 5).
double ConcreteCrushing(const MaterialRecord& m, const NLMM211_HD& a, bool* spalled) {
  const ConcretePeaks c = ConcretePeaksOf(m);
  if (a.State == 0 || !(c.ec > 0.0)) return 0.0;
  double ratio = 0.0;
  for (int i = 1; i <= 2; i++) {
    const int rule = a.IntA[i];
    const double x = -a.Real3[NLMM211_HD::kDirStrain][i] / c.ec;
    if ((rule == 1 || rule == 5) && x > 1.0) ratio = std::max(ratio, x);
    if (rule == 5) *spalled = true;
  }
  return ratio;
}

// Stress on the softening envelope of crack i of a fixed-crack record at the largest crack
// strain it reached: the strength the crack has left.
double CrackEnvelope(const CrackParams& p, const CrackView& v, int i) {
  const double ft = v.ft[i];
  return std::max(CrNormalStressSoft(p.law, ft, v.gf[i], v.h[i], std::max(v.epsMax[i], 0.0), p.shape, ft / p.E), 0.0);
}

// Fixed cracks: the larger share over the cracks of the point of the strength on their
// envelope the step took away; a crack formed within the step starts from its strength.
// A crack keeps its place in the record once formed, so the records compare crack by crack.
double CrackSpan(const MaterialRecord& m, const CrackView& b, const CrackView& a) {
  const CrackParams p = CrackParamsOf(*a.model, m);
  if (p.law < 1 || p.law > a.model->nLaws) InternalError(__FILE__, __LINE__);
  double span = 0.0;
  for (int i = 1; i <= *a.nCr; i++) {
    const bool formed = i > *b.nCr;
    if (!(a.ft[i] > 0.0) || !(formed || a.epsMax[i] > b.epsMax[i] || a.gf[i] < b.gf[i])) continue;
    const double from = formed ? a.ft[i] : CrackEnvelope(p, b, i);
    span = std::max(span, (from - CrackEnvelope(p, a, i)) / a.ft[i]);
  }
  return span;
}

// The fixed-crack records by kind (views of the records, which the query only reads;
// `model`: the crack model of a kind whose record serves several).
template <typename R, typename... Model>
double CrackSpanOf(int code, const MaterialRecord& m, const NLMM_HD* hd, int record, const Model&... model) {
  const R *b, *a;
  if (!StepRecords(code, hd, record, &b, &a)) return 0.0;
  return CrackSpan(m, CrackViewOf(const_cast<R&>(*b), model...), CrackViewOf(const_cast<R&>(*a), model...));
}

}  // namespace

bool SofteningSpanWatched(int code) {
  switch (code) {
    case MAT_NLMM124: case MAT_NLMM211: case MAT_NLMM101: case MAT_NLMM104: case MAT_NLMM141: case MAT_NLMM142:
    case MAT_NLMM102: case MAT_NLMM111: case MAT_NLMM151:
      return true;
    default: return false;
  }
}

double SofteningSpanOfStep(int code, const MaterialRecord& m, const NLMM_HD* hd, int record) {
  switch (code) {
    case MAT_NLMM124: {
      const NLMM124_HD *b, *a;
      return StepRecords(code, hd, record, &b, &a) ? CohesionSpan(m, *b, *a) : 0.0;
    }
    case MAT_NLMM211: {
      const NLMM211_HD *b, *a;
      return StepRecords(code, hd, record, &b, &a) ? ConcreteSpan(m, *b, *a) : 0.0;
    }
    case MAT_NLMM101: return CrackSpanOf<NLMM101_HD>(code, m, hd, record, kModel101);
    case MAT_NLMM104: return CrackSpanOf<NLMM104_HD>(code, m, hd, record);
    case MAT_NLMM141: return CrackSpanOf<NLMM141_HD>(code, m, hd, record);
    case MAT_NLMM142: return CrackSpanOf<NLMM142_HD>(code, m, hd, record);
    case MAT_NLMM102: return CrackSpanOf<NLMM101_HD>(code, m, hd, record);
    case MAT_NLMM111: return CrackSpanOf<NLMM111_HD>(code, m, hd, record);
    case MAT_NLMM151: return CrackSpanOf<NLMM151_HD>(code, m, hd, record);
    default: return 0.0;
  }
}

namespace {

bool OpenCrackCrushedInStep(int code, const MaterialRecord& m, const NLMM_HD* hd, int record) {
  if (code != MAT_NLMM211) return false;
  const NLMM211_HD *b, *a;
  return StepRecords(code, hd, record, &b, &a) && ConcreteCrackCrushed(m, *b, *a);
}

bool BranchPeakPassedInStep(int code, const MaterialRecord& m, const NLMM_HD* hd, int record) {
  if (code != MAT_NLMM211) return false;
  const NLMM211_HD *b, *a;
  return StepRecords(code, hd, record, &b, &a) && ConcretePeakPassed(m, *b, *a);
}

double CrushedPastPeak(int code, const MaterialRecord& m, const NLMM_HD* hd, int record, bool* spalled) {
  bool past = false;
  const double ratio =
      code == MAT_NLMM211 ? ConcreteCrushing(m, *PointRecord<NLMM211_HD>(code, hd, record), &past) : 0.0;
  if (spalled != nullptr) *spalled = past;
  return ratio;
}

}  // namespace

PointAnswer AnswerOfPoint(int code, const MaterialRecord& m, const NLMM_HD* hd, int record) {
  PointAnswer a;
  a.cracks = CrackingKind(code);
  a.span = SofteningSpanOfStep(code, m, hd, record);
  a.peakPassed = BranchPeakPassedInStep(code, m, hd, record);
  a.openCrackCrushed = OpenCrackCrushedInStep(code, m, hd, record);
  bool spalled = false;
  a.crushing = CrushedPastPeak(code, m, hd, record, &spalled);
  if (a.crushing > 1.0)
    a.condition = spalled ? PointCondition::kAtLimit : PointCondition::kCrushed;
  else if (a.span > 0.0 || a.peakPassed)
    a.condition = PointCondition::kSoftening;
  return a;
}
