// Nonlinear spring laws: the loading-state machine they share, the three envelopes with
// their unloading branches and tangents, the orientation factor, and the set-up checks
// of the spring materials.
#include "materials/spring_laws.h"

#include <cmath>
#include <cstdio>

#include "model/mesh.h"
#include "model/validate.h"
#include "numcore/numcore.h"

namespace {

// Shared tolerance for the displacement gaps of _NLSMM102. The envelope treats a smaller gap as
// closed and the slopes raise it to this value, so neither divides by zero.
constexpr double kSpringTiny = 1e-8;
constexpr int kElasticUnloading = 2;
constexpr int kSecantUnloading = 1;

// ---- _NLSMM101 --------------------------------------------------------------------------

struct Law101 {
  double k, Fp, a, dp, c;
  int unloading;
};

Law101 Parameters101(const MaterialRecord& m) {
  Law101 p;
  p.k = MatValue(m, 1);
  p.Fp = MatValue(m, 2);
  p.a = MatValue(m, 3);
  p.unloading = MatInt(m, 4);
  // dp is where the plateau starts, twice the displacement at which the line k x would reach Fp.
  // With k = 100 and Fp = 10 it is 0.2.
  p.dp = 2.0 * p.Fp / p.k;
  // The denominator equals (1 - a/2)^2, which is why CheckParameters101 keeps a below 2. This c
  // makes the parabola meet the line k x at a dp / 2 and reach Fp at dp with zero slope. For a = 1
  // it is 0 and the curve is bilinear.
  p.c = (p.a - 1.0) / (p.a * p.a / 4.0 - p.a + 1.0);
  return p;
}

// Takes a magnitude x and joins a line, a parabola and the plateau without a jump. With k = 100,
// Fp = 10 and a = 0 (dp = 0.2, c = -1), x = 0.1 gives -2.5 + 10 + 0 = 7.5. For a above 1 the line
// ends at a Fp and the parabola falls back to Fp.
double Envelope101(const Law101& p, double x) {
  if (x <= p.a * p.dp / 2.0) return p.k * x;
  if (x < p.dp) return p.c * p.k * x * x / (2.0 * p.dp) - p.c * p.k * x + (p.c + 1.0) * p.k * p.dp / 2.0;
  return p.Fp;
}

// Unloading and reloading from the envelope at mx: elastic, with the initial stiffness k
// down to the residual displacement mx - Env(mx) / k; secant, on the line through the
// origin, Env(mx) x / mx (slope k before the spring has moved, the envelope's slope at
// the origin).
double SecantSlope101(const Law101& p, double mx) { return mx > 0.0 ? Envelope101(p, mx) / mx : p.k; }
double SecantBranch101(const Law101& p, double x, double mx) {
  // At x = mx the ratio is exactly 1, so the branch starts from the envelope force without
  // rounding. With mx = 0 there is no secant yet and the initial line stands in.
  return mx > 0.0 ? Envelope101(p, mx) * (x / mx) : p.k * x;
}

// ---- _NLSMM102 --------------------------------------------------------------------------

struct Law102 {
  int mapping;
  double d1, F1, d2, F2, d3, F3, n;
};

Law102 Parameters102(const MaterialRecord& m) {
  return Law102{MatInt(m, 1),    MatValue(m, 2), MatValue(m, 3), MatValue(m, 4),
                MatValue(m, 5), MatValue(m, 6), MatValue(m, 7), MatValue(m, 8)};
}

// Runs straight to (d1, F1) and (d2, F2), then along a power curve that starts at F2 and, for n >
// 0, ends at F3, which is held beyond d3. With d = 1, 3, 7, F = 10, 15, 20 and n = 2, x = 5 gives
// 20 - 5 * 0.5^2 = 18.75.
double Envelope102(const Law102& p, double x) {
  if (x <= p.d1) return p.F1 / p.d1 * x;
  if (x <= p.d2) return p.d2 - p.d1 < kSpringTiny ? p.F2 : p.F2 + (x - p.d2) * (p.F2 - p.F1) / (p.d2 - p.d1);
  if (x <= p.d3)
    return p.d3 - p.d2 < kSpringTiny ? p.F3 : p.F3 + (p.F2 - p.F3) * std::pow((p.d3 - x) / (p.d3 - p.d2), p.n);
  return p.F3;
}

double Floored(double v) { return v < kSpringTiny ? kSpringTiny : v; }

// Slope of the power curve at x (d2 < x <= d3).
double PowerSlope102(const Law102& p, double x) {
  // Derivative of the power piece of Envelope102; where F3 exceeds F2 the two minus signs cancel
  // and the slope is positive. For d2 = 3, d3 = 7, F2 = 15, F3 = 20, n = 2 and x = 5 it is 0.5 * 5
  // * 2 / 4 = 1.25.
  const double D3 = Floored(p.d3 - p.d2);
  return -std::pow((p.d3 - x) / D3, p.n - 1.0) * (p.F2 - p.F3) * p.n / D3;
}

// The largest initial slope of the three branches.
double UnloadingStiffness102(const Law102& p) {
  // With n >= 1 and the points apart, no part of the envelope is steeper than the result, so
  // Env(mx) / ku stays at or below mx and the residual displacement is not negative.
  double ku = p.F1 / p.d1;
  const double k2 = (p.F2 - p.F1) / Floored(p.d2 - p.d1);
  if (k2 > ku) ku = k2;
  const double k3 = PowerSlope102(p, p.d2);
  if (k3 > ku) ku = k3;
  return ku;
}

// ---- _NLSMM103 --------------------------------------------------------------------------

double Table103(const MaterialRecord& m, double x) {
  // The lists count from 1, and the origin is an implied point before the first one.
  const int n = m.ListLen;
  const double* X = m.List1;
  const double* Y = m.List2;
  if (n < 1) InternalError(__FILE__, __LINE__);
  if (x < 0.0) return 0.0;
  // The force is held past the last point. This exit also bounds the search below, which relies on
  // x <= X[n] to stop.
  if (x > X[n]) return Y[n];
  int i = 1;
  while (x > X[i]) i++;
  if (i == 1) return x * Y[1] / X[1];
  // With points (2, 10) and (5, 16), x = 3 stops at i = 2 and gives 10 + 1 * 6 / 3 = 12.
  return Y[i - 1] + (x - X[i - 1]) * (Y[i] - Y[i - 1]) / (X[i] - X[i - 1]);
}

// ---- shared state machine -----------------------------------------------------------------

// Envelope Env(x) and unloading branch UR(x; m) of one law, x and m magnitudes.
struct SpringCurves {
  int kind;
  // Borrowed, not owned: the record must outlive this object. The parameters are derived from it
  // again at each call.
  const MaterialRecord* m;
  double Env(double x) const {
    switch (kind) {
      case SPRMAT_NLSMM101: return Envelope101(Parameters101(*m), x);
      case SPRMAT_NLSMM102: return Envelope102(Parameters102(*m), x);
      case SPRMAT_NLSMM103: return Table103(*m, x);
      default: InternalError(__FILE__, __LINE__);
    }
  }
  // Residual displacement of the unloading branch from the envelope at mx.
  double Residual(double mx, double ku) const { return mx - Env(mx) / ku; }
  double UR(double x, double mx) const {
    double ku;
    switch (kind) {
      case SPRMAT_NLSMM101: {
        const Law101 p = Parameters101(*m);
        if (p.unloading == kSecantUnloading) return SecantBranch101(p, x, mx);
        if (p.unloading != kElasticUnloading) InternalError(__FILE__, __LINE__);
        ku = p.k;
        break;
      }
      case SPRMAT_NLSMM102: ku = UnloadingStiffness102(Parameters102(*m)); break;
      case SPRMAT_NLSMM103: return Table103(*m, x);  // elastic: the table both ways
      default: InternalError(__FILE__, __LINE__);
    }
    // The clip at zero keeps the spring from pulling back once it is inside the residual
    // displacement. For _NLSMM101 with k = 100, Fp = 10, a = 1 and mx = 0.3, Env is 10 and the
    // residual 0.2, so x = 0.25 gives 5 and x = 0.15 gives 0.
    const double u = x - Residual(mx, ku);
    return u > 0.0 ? ku * u : 0.0;
  }
};

// Mapping 0 of _NLSMM103 acts on both sides: s follows the sign of d.
double ActingFactor(double s, double d) {
  if (s != 0.0) return s;
  // The sign is picked so that the product with d is never positive, which means the idle-side
  // test never holds for such a spring.
  return d <= 0.0 ? 1.0 : -1.0;
}

// Picks the state from the magnitudes of the new, last and envelope displacements, computes the
// force and writes everything back to r. The outcome depends on the order of calls, because each
// call replaces the last displacement that the next one compares with.
double StateForce(const SpringCurves& law, double s, double d, NLSMM_HDRecord& r) {
  int& state = r.InUse;
  double& dLast = r.Value[NLSMM_HDRecord::kDisplacement];
  double& F = r.Value[NLSMM_HDRecord::kForce];
  double& dMax = r.Value[NLSMM_HDRecord::kEnvelope];
  const double x = std::fabs(d), p = std::fabs(dLast), mx = std::fabs(dMax);
  // On the idle side the force is zero but dMax is left alone, so a spring that comes back resumes
  // its old unloading branch instead of starting afresh.
  if (ActingFactor(s, d) * d > 0.0) {
    F = 0.0;
    state = 4;
    dLast = d;
    return F;
  }
  // While the spring acts, its displacement keeps one sign (the elastic table has no
  // such restriction).
  if (law.kind != SPRMAT_NLSMM103 && state != 4 && dLast * d < 0.0) InternalError(__FILE__, __LINE__);
  // Loading beyond the reach of the unloading branches returns to the envelope.
  // The branch follows the direction of the step from the last displacement: only a step
  // beyond it loads; one that stays there takes the unloading branch, whose force is the
  // same at that point and whose stiffness is the elastic one (at the origin the envelope
  // is its own elastic branch).
  bool envelope = false;
  // With the _NLSMM101 spring of k = 100, Fp = 10, a = 1, starting at state 1 and acting for d >=
  // 0, the displacements 0.3, 0.25, 0.28, 0.35 give states 1, 2, 3, 1 and forces 10, 5, 8, 10.
  switch (state) {
    case 1:
      // In state 1 the last displacement is also the envelope displacement, so comparing with p is
      // enough. The test for p == 0 keeps a spring that has not moved on the envelope, even when
      // the step is zero.
      if (x > p || p == 0.0)
        envelope = true;
      else
        state = 2;
      break;
    case 2:
      if (x > p) {
        if (x <= mx)
          state = 3;
        else
          envelope = true;
      }
      break;
    case 3:
      if (x < p)
        state = 2;
      else if (x > mx)
        envelope = true;
      break;
    case 4:
      // The last displacement belongs to the idle side here and says nothing about the direction
      // of loading, so only the envelope displacement decides.
      if (x <= mx)
        state = 3;
      else
        envelope = true;
      break;
    // An acting spring must arrive with a state from 1 to 4; a zeroed record has to be set to 1
    // first.
    default: InternalError(__FILE__, __LINE__);
  }
  double f;
  if (envelope) {
    f = law.Env(x);
    // The envelope displacement is stored with its sign, and its magnitude grows from one envelope
    // point to the next, since x beyond mx is what leads here once the spring has moved.
    dMax = d;
    state = 1;
  } else {
    f = law.UR(x, mx);
  }
  // The curves work on magnitudes, so the force takes the sign of d here: with a branch value of
  // 5, d = -0.25 gives -5.
  F = d < 0.0 ? -f : f;
  dLast = d;
  return F;
}

double Tangent101(const MaterialRecord& m, const NLSMM_HDRecord& r) {
  const Law101 p = Parameters101(m);
  const double x = std::fabs(r.Value[NLSMM_HDRecord::kDisplacement]);
  switch (r.InUse) {
    case 1:
      if (x <= p.a * p.dp / 2.0) return p.k;
      // Derivative of the parabola in Envelope101. It vanishes at dp, so the stiffness runs into
      // the plateau without a jump, and it is negative for a above 1. With k = 100, dp = 0.2 and a
      // = 0, x = 0.1 gives 50.
      if (x < p.dp) return p.c * p.k * (x / p.dp - 1.0);
      return 0.0;
    case 2:
    case 3: {
      const double dEnv = std::fabs(r.Value[NLSMM_HDRecord::kEnvelope]);
      if (p.unloading == kSecantUnloading) return SecantSlope101(p, dEnv);
      if (p.unloading != kElasticUnloading) InternalError(__FILE__, __LINE__);
      const double res = SpringCurves{SPRMAT_NLSMM101, &m}.Residual(dEnv, p.k);
      // This is the same test as in UR, so a branch clipped to zero force also has zero stiffness.
      return x - res > 0.0 ? p.k : 0.0;
    }
    default: InternalError(__FILE__, __LINE__);
  }
}

double Tangent102(const MaterialRecord& m, const NLSMM_HDRecord& r) {
  const Law102 p = Parameters102(m);
  const double x = std::fabs(r.Value[NLSMM_HDRecord::kDisplacement]);
  switch (r.InUse) {
    case 1:
      if (x <= p.d1) return p.F1 / p.d1;
      // The piece limits must match those of Envelope102, or the stiffness would belong to another
      // piece than the force.
      if (x <= p.d2) return (p.F2 - p.F1) / Floored(p.d2 - p.d1);
      if (x <= p.d3) return PowerSlope102(p, x);
      return 0.0;
    case 2:
    case 3: {
      const double ku = UnloadingStiffness102(p);
      const double dEnv = std::fabs(r.Value[NLSMM_HDRecord::kEnvelope]);
      // Uses the same ku as UR does, so that the residual displacement found here is the one the
      // force was computed with.
      const double res = SpringCurves{SPRMAT_NLSMM102, &m}.Residual(dEnv, ku);
      return x - res > 0.0 ? ku : 0.0;
    }
    default: InternalError(__FILE__, __LINE__);
  }
}

double Tangent103(const MaterialRecord& m, const NLSMM_HDRecord& r) {
  const int n = m.ListLen;
  const double* X = m.List1;
  const double* Y = m.List2;
  const double dLast = r.Value[NLSMM_HDRecord::kDisplacement];
  const double x = std::fabs(dLast);
  if (x > X[n]) return 0.0;
  int i = 1;
  while (X[i] < x) i++;
  // At a table point the search stops on the segment that ends there, so the slope is the one to
  // its left, as in Table103.
  const double slope = i == 1 ? Y[1] / X[1] : (Y[i] - Y[i - 1]) / (X[i] - X[i - 1]);
  // A falling segment takes the secant; at the origin (first segment falling) the
  // secant is that segment's slope.
  if (slope >= 0.0 || dLast == 0.0) return slope;
  // Force and displacement both carry the sign of d, so it cancels. With points (2, 10) and (5,
  // 4), d = 4 has slope -2 and force 6, and the result is 1.5.
  return r.Value[NLSMM_HDRecord::kForce] / dLast;
}

// ---- set-up checks ------------------------------------------------------------------------

const char* BlockOfKind(int kind) {
  switch (kind) {
    case SPRMAT_NLSMM101: return "<NLSMM101>";
    case SPRMAT_NLSMM102: return "<NLSMM102>";
    case SPRMAT_NLSMM103: return "<NLSMM103>";
    default: InternalError(__FILE__, __LINE__);
  }
}

void CheckParameters101(const MaterialRecord& m, int r) {
  const Law101 p = Parameters101(m);
  const char* b = BlockOfKind(SPRMAT_NLSMM101);
  // The tests are written as negated comparisons so that a NaN fails them too.
  if (!(p.k > 0.0)) DataFault(nullptr, b, r, "The initial stiffness must be positive: %g.", p.k);
  if (!(p.Fp > 0.0)) DataFault(nullptr, b, r, "The plateau force must be positive: %g.", p.Fp);
  if (!(p.a >= 0.0 && p.a < 2.0)) DataFault(nullptr, b, r, "The shape factor must lie in [0, 2): %g.", p.a);
  if (p.unloading != kSecantUnloading && p.unloading != kElasticUnloading)
    DataFault(nullptr, b, r, "Invalid unloading and reloading type: %d (valid: 1 _SECANT or 2 _ELASTIC).",
              p.unloading);
}

void CheckParameters102(const MaterialRecord& m, int r) {
  const Law102 p = Parameters102(m);
  const char* b = BlockOfKind(SPRMAT_NLSMM102);
  if (p.mapping != 1 && p.mapping != 2)
    DataFault(nullptr, b, r, "Invalid orientation mapping: %d (valid: 1 or 2).", p.mapping);
  // d1 divides F1 in the envelope and so must not be zero; the later displacements may coincide,
  // because the tolerance covers their gaps.
  if (!(p.d1 > 0.0)) DataFault(nullptr, b, r, "The first displacement must be positive: %g.", p.d1);
  if (!(p.d1 <= p.d2 && p.d2 <= p.d3))
    DataFault(nullptr, b, r, "The displacements must not decrease: %g, %g, %g.", p.d1, p.d2, p.d3);
}

void CheckParameters103(const MaterialRecord& m, int r) {
  const char* b = BlockOfKind(SPRMAT_NLSMM103);
  const int mapping = MatInt(m, 1);
  if (mapping < 0 || mapping > 2)
    DataFault(nullptr, b, r, "Invalid orientation mapping: %d (valid: 0 to 2).", mapping);
  const int n = m.ListLen;
  // This must come before the first point is read, as an empty table has none.
  if (n < 1) DataFault(nullptr, b, r, "The table needs at least one point: %d.", n);
  // The first segment starts at the origin and divides by this abscissa; the strict increase
  // tested next does the same for the later segments.
  if (!(m.List1[1] > 0.0)) DataFault(nullptr, b, r, "The first abscissa must be positive: %g.", m.List1[1]);
  for (int i = 2; i <= n; i++)
    if (!(m.List1[i] > m.List1[i - 1]))
      DataFault(nullptr, b, r, "The abscissae must increase strictly: point %d (%g after %g).", i, m.List1[i],
                m.List1[i - 1]);
}

// Does the law of this material read the spring's orientation code?
bool ReadsOrientationCode(int kind, const MaterialRecord& m) {
  switch (kind) {
    case SPRMAT_LIN_SPRING: return false;
    case SPRMAT_NLSMM101:
    case SPRMAT_NLSMM102: return true;
    // With mapping 0 the spring acts on both sides, so its orientation code is not looked at and
    // may hold any value.
    case SPRMAT_NLSMM103: return MatInt(m, 1) != 0;
    default: InternalError(__FILE__, __LINE__);
  }
}

void CheckOrientation(const MeshData* mesh, const char* block, int r, int kind, int material, int code) {
  if (!ReadsOrientationCode(kind, mesh->SpringMaterials[kind][material])) return;
  if (code != 1 && code != 2) DataFault(nullptr, block, r, "Invalid orientation code: %d (valid: 1 or 2).", code);
}

}  // namespace

double CalcSpringForceLoad_NLSMM101(const MaterialRecord& m, double x) { return Envelope101(Parameters101(m), x); }
double CalcSpringForceLoad_NLSMM102(const MaterialRecord& m, double x) { return Envelope102(Parameters102(m), x); }
double CalcSpringUnloStiff_NLSMM102(const MaterialRecord& m) { return UnloadingStiffness102(Parameters102(m)); }
double CalcSpringForceLoad_NLSMM103(const MaterialRecord& m, double x) { return Table103(m, x); }

double SpringOrientationFactor(int kind, const MaterialRecord& m, int code, SpringFamily family) {
  int mapping;
  switch (kind) {
    case SPRMAT_NLSMM101:
      // CheckSpringMaterials refuses these links at set-up, so reaching this point means that
      // check was not run.
      if (family == kSpringLink) InternalError(__FILE__, __LINE__);
      mapping = 1;
      break;
    case SPRMAT_NLSMM102:
      if (family == kSpringLink) InternalError(__FILE__, __LINE__);
      mapping = MatInt(m, 1);
      break;
    case SPRMAT_NLSMM103:
      mapping = MatInt(m, 1);
      // Returned before the code is tested, since a two-sided spring needs no valid code.
      if (mapping == 0) return 0.0;
      if (family == kSpringLink) {
        if (mapping == 1) return 1.0;
        if (mapping == 2) return -1.0;
        InternalError(__FILE__, __LINE__);
      }
      break;
    default: InternalError(__FILE__, __LINE__);
  }
  if ((mapping != 1 && mapping != 2) || (code != 1 && code != 2)) InternalError(__FILE__, __LINE__);
  // Mapping 1: code 1 acts while d >= 0, code 2 while d <= 0; mapping 2 the reverse.
  const double s = code == 1 ? -1.0 : 1.0;
  // For example, mapping 2 with code 1 gives +1, so the spring acts while d <= 0.
  return mapping == 1 ? s : -s;
}

double SpringLawForce(int kind, const MaterialRecord& m, double s, double d, NLSMM_HDRecord& r) {
  return StateForce(SpringCurves{kind, &m}, s, d, r);
}

double SpringLawTangent(int kind, const MaterialRecord& m, double s, const NLSMM_HDRecord& r) {
  const double dLast = r.Value[NLSMM_HDRecord::kDisplacement];
  // This covers state 4, which the three tangent functions refuse, so s must be the factor passed
  // to the last force evaluation.
  if (ActingFactor(s, dLast) * dLast > 0.0) return 0.0;
  switch (kind) {
    case SPRMAT_NLSMM101: return Tangent101(m, r);
    case SPRMAT_NLSMM102: return Tangent102(m, r);
    case SPRMAT_NLSMM103: return Tangent103(m, r);
    default: InternalError(__FILE__, __LINE__);
  }
}

void CheckSpringMaterials(const MeshData* mesh) {
  for (int r = 1; r <= mesh->nSpringMaterials[SPRMAT_NLSMM101]; r++)
    CheckParameters101(mesh->SpringMaterials[SPRMAT_NLSMM101][r], r);
  for (int r = 1; r <= mesh->nSpringMaterials[SPRMAT_NLSMM102]; r++)
    CheckParameters102(mesh->SpringMaterials[SPRMAT_NLSMM102][r], r);
  for (int r = 1; r <= mesh->nSpringMaterials[SPRMAT_NLSMM103]; r++)
    CheckParameters103(mesh->SpringMaterials[SPRMAT_NLSMM103][r], r);
  for (int r = 1; r <= mesh->nPointSprings; r++) {
    const PointSpring& s = mesh->PointSprings[r];
    CheckOrientation(mesh, "<POINT_SPRINGS>", r, s.SpringMaterialKind, s.SpringMaterial, s.Orientation);
    // Rotational point springs are accepted with the linear material only.
    if (s.SpringMaterialKind != SPRMAT_LIN_SPRING && s.DofType == 2) {
      const char* kw = kSpringMaterialKindKeywords[s.SpringMaterialKind];
      // Empties the buffered normal output first, so that the message appears after what the run
      // has already printed.
      std::fflush(stdout);
      std::fprintf(stderr,
                   "\nCalculating the nonlinear material point spring contribution\nto the global stiffness matrix:\n"
                   "   -> Block name: <POINT_SPRINGS>\n   -> Point spring counter: %d\n"
                   "   -> Spring material type: %s\n   -> Specified type of degree of freedom: _ROT (rotational)\n",
                   r, kw);
      char msg[256];
      std::snprintf(msg, sizeof msg,
                    "For this nonlinear spring material model (%s) the \nspecified type of degree o freedom must be: "
                    "_TRANS (Translational).",
                    kw);
      errexit(msg, 0);
    }
  }
  for (int r = 1; r <= mesh->nLineSprings; r++) {
    const LineSpring& s = mesh->LineSprings[r];
    // The count is tested first because Material[1] exists only when the record lists a material.
    if (s.SpringMaterialKind != SPRMAT_LIN_SPRING && s.nMaterials >= 1)
      CheckOrientation(mesh, "<LINE_SPRINGS>", r, s.SpringMaterialKind, s.Material[1], s.Char2);
  }
  for (int r = 1; r <= mesh->nSurfSprings; r++) {
    const SurfSpring& s = mesh->SurfSprings[r];
    if (s.SpringMaterialKind != SPRMAT_LIN_SPRING && s.nMaterials >= 1)
      CheckOrientation(mesh, "<SURFACE_SPRINGS>", r, s.SpringMaterialKind, s.Material[1], s.Char2);
  }
  for (int r = 1; r <= mesh->nSpringLinks; r++) {
    const int kind = mesh->SpringLinks[r].SpringMaterialKind;
    // Links carry no orientation code, which both of these laws need; SpringOrientationFactor ends
    // in the internal error for the same pairs.
    if (kind == SPRMAT_NLSMM101 || kind == SPRMAT_NLSMM102)
      DataFault(nullptr, "<INTERNAL_POINT_SPRING_LINKS>", r,
                "Internal point spring links take the spring materials _LIN_SPRING and _NLSMM103 only: %s.",
                kSpringMaterialKindKeywords[kind]);
  }
}
