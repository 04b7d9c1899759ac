// The cracked point of the solid crack models: the model descriptions, the parameters of
// a record, the active cracks packed out of the point record, the crack axes T, the
// angle of a direction with the existing cracks, the principal stresses and the cracked
// tangent D = Dco (I - T^T A).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "materials/crack/plane_cracks.h"
#include "materials/material_slots.h"
#include "numcore/numcore.h"

// The elasto-plastic models keep the crack parameters further on (nine slots in both
// families, three in the simple plane one); the reference stress stays at slot 68.
const SolidCrackModel kModel111 = {
    .code = MAT_NLMM111, .name = "_NLMM111",
    .nc = 3, .ns = 6, .nLaws = kFourLaws,
    .nu = 66, .E = 67, .ref = 68, .ft = 69, .law = 70, .gf = 77,
    .shearLaw = 79, .retention = 84, .retentionWord = 1, .beta = 85, .shearMode = 86, .shearModeWord = 1,
    .residualNormal = false, .floor = kFloorModes,
    .shearOptionInIncrement = true, .acceptSmallest = true, .floorInIterations = true,
    .orthoConstraint = false, .patternCheck = false, .linearShearOnly = false,
    .maxCracks = 91, .closeOption = 89, .closeOptionWord = 1, .band = 89, .bandWord = 2,
    .thresholds = true, .gfUpdate = 0, .bandAtInit = true, .newCrackChoice = kChoiceAtTransitions,
};
// With kThreeLaws the law slot is followed by four shape values, with kFourLaws by six. Here law
// 70 takes 71 to 74 and gf sits at 75, while in _NLMM111 law 70 takes 71 to 76 and gf sits at 77.
// A shearLaw of 0 means the record has no shear law slot.
const SolidCrackModel kModel102 = {
    .code = MAT_NLMM102, .name = "_NLMM102",
    .nc = 3, .ns = 6, .nLaws = kThreeLaws,
    .nu = 66, .E = 67, .ref = 68, .ft = 69, .law = 70, .gf = 75,
    .shearLaw = 0, .retention = 77, .retentionWord = 1, .beta = 78, .shearMode = 79, .shearModeWord = 1,
    .residualNormal = true, .floor = kFloorPlain,
    .shearOptionInIncrement = false, .acceptSmallest = false, .floorInIterations = false,
    .orthoConstraint = false, .patternCheck = false, .linearShearOnly = false,
    .maxCracks = 82, .closeOption = 79, .closeOptionWord = 2, .band = 80, .bandWord = 1,
    .thresholds = false, .gfUpdate = 0, .bandAtInit = true, .newCrackChoice = kChoiceAtTransitions,
};
// From ft on, each slot is the one of _NLMM111 plus nine (ft 69 to 78, maxCracks 91 to 100), so a
// change in one layout has to be repeated in the other.
const SolidCrackModel kModel151 = {
    .code = MAT_NLMM151, .name = "_NLMM151",
    .nc = 3, .ns = 6, .nLaws = kFourLaws,
    .nu = 66, .E = 67, .ref = 68, .ft = 78, .law = 79, .gf = 86,
    .shearLaw = 88, .retention = 93, .retentionWord = 1, .beta = 94, .shearMode = 95, .shearModeWord = 1,
    .residualNormal = false, .floor = kFloorModes,
    .shearOptionInIncrement = true, .acceptSmallest = true, .floorInIterations = true,
    .orthoConstraint = false, .patternCheck = false, .linearShearOnly = false,
    .maxCracks = 100, .closeOption = 98, .closeOptionWord = 1, .band = 98, .bandWord = 2,
    .thresholds = true, .gfUpdate = 0, .bandAtInit = true, .newCrackChoice = kChoiceAtTransitions,
};
// Some slots hold two integers told apart by the word: 81 keeps the shear law in word 1 and the
// retention in word 2, and 86 keeps the closing option and the band. This is the one model here
// with patternCheck set.
const SolidCrackModel kModel104 = {
    .code = MAT_NLMM104, .name = "_NLMM104",
    .nc = 2, .ns = 3, .nLaws = kFourLaws,
    .nu = 66, .E = 67, .ref = 68, .ft = 69, .law = 70, .gf = 77,
    .shearLaw = 81, .retention = 81, .retentionWord = 2, .beta = 82, .shearMode = 83, .shearModeWord = 1,
    .residualNormal = false, .floor = kFloorModes,
    .shearOptionInIncrement = true, .acceptSmallest = true, .floorInIterations = true,
    .orthoConstraint = false, .patternCheck = true, .linearShearOnly = true,
    .maxCracks = 88, .closeOption = 86, .closeOptionWord = 1, .band = 86, .bandWord = 2,
    .thresholds = true, .gfUpdate = 78, .bandAtInit = true, .newCrackChoice = kChoiceAtEnd,
};
// The slots from ft on are those of _NLMM104 plus nine, but the floor, the pattern check and
// bandAtInit differ, so the two descriptions cannot be derived from each other by the shift alone.
const SolidCrackModel kModel142 = {
    .code = MAT_NLMM142, .name = "_NLMM142",
    .nc = 2, .ns = 3, .nLaws = kFourLaws,
    .nu = 66, .E = 67, .ref = 68, .ft = 78, .law = 79, .gf = 86,
    .shearLaw = 90, .retention = 90, .retentionWord = 2, .beta = 91, .shearMode = 92, .shearModeWord = 1,
    .residualNormal = false, .floor = kFloorModesShearOnly,
    .shearOptionInIncrement = true, .acceptSmallest = true, .floorInIterations = true,
    .orthoConstraint = false, .patternCheck = false, .linearShearOnly = true,
    .maxCracks = 97, .closeOption = 95, .closeOptionWord = 1, .band = 95, .bandWord = 2,
    .thresholds = true, .gfUpdate = 87, .bandAtInit = false, .newCrackChoice = kChoiceAtEnd,
};
// Shares the record type NLMM101_HD with _NLMM102; ns decides whether that record is read by
// angles (3) or by normals (6). A shearMode of 0 means there is no such slot, and CrackParamsOf
// then takes mode 1.
const SolidCrackModel kModel101 = {
    .code = MAT_NLMM101, .name = "_NLMM101",
    .nc = 2, .ns = 3, .nLaws = kThreeLaws,
    .nu = 66, .E = 67, .ref = 68, .ft = 69, .law = 70, .gf = 75,
    .shearLaw = 0, .retention = 77, .retentionWord = 1, .beta = 78, .shearMode = 0, .shearModeWord = 1,
    .residualNormal = false, .floor = kFloorModes,
    .shearOptionInIncrement = false, .acceptSmallest = false, .floorInIterations = false,
    .orthoConstraint = true, .patternCheck = false, .linearShearOnly = false,
    .maxCracks = 81, .closeOption = 79, .closeOptionWord = 1, .band = 79, .bandWord = 2,
    .thresholds = false, .gfUpdate = 0, .bandAtInit = false, .newCrackChoice = kChoiceByFactors,
};
// The slots from ft on are those of _NLMM101 plus three (ft 69 to 72, maxCracks 81 to 84); apart
// from code and name, only the floor is different.
const SolidCrackModel kModel141 = {
    .code = MAT_NLMM141, .name = "_NLMM141",
    .nc = 2, .ns = 3, .nLaws = kThreeLaws,
    .nu = 66, .E = 67, .ref = 68, .ft = 72, .law = 73, .gf = 78,
    .shearLaw = 0, .retention = 80, .retentionWord = 1, .beta = 81, .shearMode = 0, .shearModeWord = 1,
    .residualNormal = false, .floor = kFloorOrthoPair,
    .shearOptionInIncrement = false, .acceptSmallest = false, .floorInIterations = false,
    .orthoConstraint = true, .patternCheck = false, .linearShearOnly = false,
    .maxCracks = 84, .closeOption = 82, .closeOptionWord = 1, .band = 82, .bandWord = 2,
    .thresholds = false, .gfUpdate = 0, .bandAtInit = false, .newCrackChoice = kChoiceByFactors,
};

// Reads each parameter through the slot numbers of the model description, so one routine serves
// all the models. The result keeps the address of the model, which must therefore outlive it; the
// constants above do.
CrackParams CrackParamsOf(const SolidCrackModel& model, const MaterialRecord& m) {
  const auto V = [&](int slot) { return MatSlotValue(m, model.code, slot); };
  const auto I = [&](int slot, int word) { return MatSlotInt(m, model.code, slot, word); };
  CrackParams p{};
  p.model = &model;
  p.E = V(model.E);
  p.nu = V(model.nu);
  // Isotropic shear modulus: E = 30000 and nu = 0.2 give G = 30000 / 2.4 = 12500.
  p.G = p.E / (2.0 * (1.0 + p.nu));
  p.ref = V(model.ref);
  // The lower bounds are a millionth of the elastic moduli, 0.03 and 0.0125 for E = 30000 and G =
  // 12500, with kSmall taking over where the modulus is tiny or zero.
  p.Emin = std::max(p.E * 1e-6, kSmall);
  p.Gmin = std::max(p.G * 1e-6, kSmall);
  p.law = I(model.law, 1);
  const int a = model.law + 1;
  // The last two shape values stay zero unless the model has four laws. With three laws the slot a
  // + 4 is already gf (71 + 4 = 75 in _NLMM102), so reading on would take the fracture energy for
  // a shape value.
  p.shape = {V(a), V(a + 1), V(a + 2), V(a + 3), 0.0, 0.0};
  if (model.nLaws == kFourLaws) {
    p.shape.xi3 = V(a + 4);
    p.shape.alpha3 = V(a + 5);
  }
  p.retention = I(model.retention, model.retentionWord);
  p.beta = V(model.beta);
  // Without a shear law slot, shearLaw and shearShape keep the zeros of the initialisation.
  if (model.shearLaw != 0) {
    p.shearLaw = I(model.shearLaw, 1);
    // In the linearShearOnly models the slot after the shear law is beta (82 after 81 in
    // _NLMM104), so no shape values may be read from there.
    if (!model.linearShearOnly) {
      const int b = model.shearLaw + 1;
      p.shearShape = {V(b), V(b + 1), V(b + 2), V(b + 3), 0.0, 0.0};
    }
  }
  // Without a shear option the crack shear stress is incremental.
  p.shearMode = model.shearMode != 0 ? I(model.shearMode, model.shearModeWord) : 1;
  // The elements link a pattern component to its pattern before they call it.
  p.inPattern = model.patternCheck && m.LinkOwnerCode == MAT_NLMM_PATT;
  // The fault is only recorded here. CalcMat_Decr raises it, and only once there is an active
  // crack, so an uncracked point passes with it set.
  p.patternFault = p.inPattern && m.LinkComposition != 12;
  return p;
}

// ---- active cracks ---------------------------------------------------------------------------

namespace {

// Arrays of n active cracks with nc components each.
void AllocActiveCracks(int n, int nc, ActiveCracks* c) {
  *c = ActiveCracks{};
  // The struct has just been reset without freeing anything, so arrays it held before must already
  // have gone through FreeActiveCracks.
  c->n = n;
  for (int** v : {&c->status, &c->shear1, &c->shear2}) alloci1(v, n);
  for (double** v : {&c->ft, &c->gf, &c->gfII, &c->h, &c->tau1, &c->tau2, &c->k1, &c->k2, &c->epsMax, &c->gMax1,
                     &c->gMax2}) {
    allocd1(v, n);
    // The zeros matter for records without shear history: AssignActCrData writes the shear fields
    // only where the view supplies them, and otherwise these values remain.
    zerod1(*v, n);
  }
  // The normals are not cleared here, and PackCommon fills them only for records that keep
  // normals. For a plane record use angle instead.
  allocd2(&c->dir, n, 3);
  allocd1(&c->twist, n);
  zerod1(c->twist, n);
  allocd1(&c->angle, n);
  zerod1(c->angle, n);
  // Strains and stresses lie in one flat vector counted from 1: component d of crack j is at nc *
  // (j - 1) + d, so crack 2 of a solid holds entries 4 to 6.
  allocd1(&c->e, nc * n);
  allocd1(&c->s, nc * n);
}

// The crack part that all record kinds share: a solid record gives the normals (dir),
// a plane one the angles (angleRows, column 1, or angleVec).
struct CrackFields {
  // AssignActCrData fills this struct by position. Several members have the same pointer type, so
  // a change of their order must be made there as well; the compiler would not notice a swap.
  int nc;
  int nCr;
  // This and the pointers below refer to the arrays of the record and own nothing. They count
  // cracks by their number in the record, closed ones included.
  const int32_t* status;
  double** dir;
  const double *ft, *gf, *h, *epsMax, *e, *s;
  // The views built here supply just one of dir, angleRows and angleVec, depending on how the
  // record stores its crack directions; the other two are null and are skipped.
  double** angleRows;
  const double* angleVec;
};

// Packs the common fields; returns the record's crack numbers of the active cracks.
void PackCommon(int nA, const CrackFields& r, ActiveCracks* c, int* from) {
  // An active count without any crack in the record means that the count was taken from another
  // state or record.
  if (nA > 0 && r.nCr < 1) InternalError(__FILE__, __LINE__);
  const int nc = r.nc;
  AllocActiveCracks(nA, nc, c);
  int j = 0;
  // Closes the gaps that closed cracks leave. If cracks 2 and 4 of four are active, they become
  // packed cracks 1 and 2 and from holds 2 and 4, through which the caller finds the rest of their
  // data.
  for (int k = 1; k <= r.nCr; k++) {
    if (r.status[k] == kCrClosed) continue;
    // The test comes before the first write, since the arrays were allocated for nA cracks.
    // Together with the test after the loop it requires nA to be exactly the number of active
    // cracks.
    if (++j > nA) InternalError(__FILE__, __LINE__);
    from[j] = k;
    c->status[j] = r.status[k];
    // Starting state for records without a shear status; AssignActCrData replaces it where the
    // view has one.
    c->shear1[j] = c->shear2[j] = kShLoadingStiff;
    c->ft[j] = r.ft[k];
    c->gf[j] = r.gf[k];
    c->h[j] = r.h[k];
    c->epsMax[j] = r.epsMax[k];
    if (r.dir != nullptr)
      for (int d = 1; d <= 3; d++) c->dir[j][d] = r.dir[k][d];
    if (r.angleRows != nullptr) c->angle[j] = r.angleRows[k][1];
    if (r.angleVec != nullptr) c->angle[j] = r.angleVec[k];
    for (int d = 1; d <= nc; d++) {
      // Record and packed vector use the same layout with different crack numbers: with nc = 2,
      // record crack 3 packed as crack 2 moves entries 5 and 6 to 3 and 4.
      c->e[nc * (j - 1) + d] = r.e[nc * (k - 1) + d];
      c->s[nc * (j - 1) + d] = r.s[nc * (k - 1) + d];
    }
  }
  if (j != nA) InternalError(__FILE__, __LINE__);
}

// Four cracks is the limit that fixed-size arrays elsewhere rely on, such as from[5] in
// AssignActCrData and t[13] in WarnShearLocking. Raising it means enlarging those too.
int CountActive(int nCr, const int32_t* status) {
  if (nCr < 0 || nCr > 4) InternalError(__FILE__, __LINE__);
  int n = 0;
  for (int k = 1; k <= nCr; k++)
    if (status[k] != kCrClosed) n++;
  return n;
}

}  // namespace

// The lists must name the same arrays as AllocActiveCracks, so an array added there has to be
// added here. The final reset leaves no dangling pointers and a count of zero.
void FreeActiveCracks(ActiveCracks* c) {
  for (int* v : {c->status, c->shear1, c->shear2}) freei1(v);
  for (double* v : {c->ft, c->gf, c->gfII, c->h, c->tau1, c->tau2, c->k1, c->k2, c->epsMax, c->gMax1, c->gMax2, c->e,
                    c->s, c->angle, c->twist})
    freed1(v);
  freed2(c->dir);
  *c = ActiveCracks{};
}

int CalcNumActiveCr_NLMM111(const CrackPart111& r) { return CountActive(r.nCr, r.CrStatus); }
int CalcNumActiveCr_NLMM102(const NLMM101_HD& r) { return CountActive(r.nCr, r.CrStatus); }

namespace {

// The crack fields every crack record keeps under the same names.
template <class R>
CrackView BaseView(const SolidCrackModel& model, R& r) {
  // Members the record lacks stay null, and the users of a view test for that. The others point
  // into the record itself: writing through the view changes the record, and the view must not
  // outlive it.
  CrackView v{};
  v.model = &model;
  v.nCr = &r.nCr;
  // This is the threshold angle of the point, a single value, and not the direction of a crack;
  // directions come through dir, angleRows or angleVec.
  v.angle = &r.CrThresholdAngle;
  v.status = r.CrStatus;
  v.h = r.CrBandWidth;
  v.gf = r.CrGf;
  v.ft = r.CrTensileStrength;
  v.e = r.CrStrain;
  v.s = r.CrStress;
  return v;
}

// The crack fields of the simple records (_NLMM101/_NLMM102 and _NLMM141).
template <class R>
CrackView SimpleView(const SolidCrackModel& model, R& r) {
  // The strain maximum is set apart from BaseView because CrackPart111 keeps it as a row of CrAux.
  // The plane part CrackPart104 is built on this view too.
  CrackView v = BaseView(model, r);
  v.epsMax = r.CrStrainMax;
  return v;
}

}  // namespace

// The crack fields of the solid part shared by _NLMM111 and _NLMM151.
CrackView CrackPartView(CrackPart111& r) {
  // The crack part knows neither its owner nor the stress: the model is preset to _NLMM111, and
  // stress and pointStatus stay null until the caller sets them. This is enough for packing, which
  // takes only nc from the model.
  CrackView v = BaseView(kModel111, r);
  v.shear1 = r.CrAuxStatus;
  v.shear2 = r.CrAuxStatus2;
  v.dir = r.CrDirection;
  // Twist, thresholds and the strain maxima are rows of CrAux chosen by constants; each row then
  // holds one value per crack.
  v.twist = r.CrAux[CrackPart111::kAuxTwist];
  v.gfII = r.CrGfII;
  v.k1 = r.CrShearStiffness;
  v.k2 = r.CrShearStiffness2;
  v.tau1 = r.CrShearStrength;
  v.tau2 = r.CrShearStrength2;
  v.reop = r.CrAux[CrackPart111::kAuxReopThreshold];
  v.close = r.CrAux[CrackPart111::kAuxCloseThreshold];
  v.epsMax = r.CrAux[CrackPart111::kAuxStrainMax];
  v.g1 = r.CrAux[CrackPart111::kAuxShearStrainMax1];
  v.g2 = r.CrAux[CrackPart111::kAuxShearStrainMax2];
  v.tolerance = &r.PointTolerance;
  v.accepted = &r.PointByteC;
  return v;
}

// Completes the view of the crack part with the point's own data. Note that deltaStress is backed
// by the record's StrainAux, so both names reach the same memory.
CrackView CrackViewOf(NLMM111_HD& r) {
  CrackView v = CrackPartView(r.Cr);
  v.model = &kModel111;
  v.pointStatus = &r.PointStatus;
  v.stress = r.Stress;
  v.deltaStress = r.StrainAux;
  return v;
}

// The record type does not tell which model it belongs to, so the model passed in must be the one
// the record was set up for: ns selects normals or angles below.
CrackView CrackViewOf(NLMM101_HD& r, const SolidCrackModel& model) {
  CrackView v = SimpleView(model, r);
  v.pointStatus = &r.PointStatus;
  v.stress = r.Stress;
  // The record keeps the normals of a solid model or the angles of a plane one.
  if (model.ns == 6) v.dir = r.CrDirection;
  else v.angleRows = r.CrAngle;
  return v;
}

// The crack fields of the plane part shared by _NLMM104 and _NLMM142: one shear
// component per crack.
CrackView CrackPartView(CrackPart104& r) {
  // The second shear component has no counterpart here, so shear2 stays null and packing leaves
  // its fields at their defaults.
  CrackView v = SimpleView(kModel104, r);
  v.shear1 = r.CrAuxStatus;
  v.angleRows = r.CrAngle;
  v.gfInitial = r.CrGfInitial;
  v.gfII = r.CrGfII;
  v.k1 = r.CrShearStiffness;
  v.tau1 = r.CrShearStrength;
  v.reop = r.CrReopThreshold;
  v.close = r.CrCloseThreshold;
  v.g1 = r.CrShearStrainMax;
  v.maxSliding = r.CrMaxSliding;
  v.tolerance = &r.PointTolerance;
  v.accepted = &r.PointByteC;
  return v;
}

CrackView CrackViewOf(NLMM104_HD& r) {
  CrackView v = CrackPartView(r.Cr);
  v.pointStatus = &r.PointStatus;
  v.stress = r.Stress;
  return v;
}

CrackView CrackViewOf(NLMM142_HD& r) {
  CrackView v = CrackPartView(r.Cr);
  // The view comes preset to _NLMM104, whose ft is at slot 69. Without this line the strength and
  // the other parameters of an _NLMM142 record would be looked up with the wrong code and slots,
  // ft being at 78.
  v.model = &kModel142;
  v.pointStatus = &r.Pl.PointStatus;
  // The cracks and the plasticity act on the stress before the compressive damage.
  v.stress = r.Pl.PlasticStress;
  v.plastic = &r.Pl;
  return v;
}

CrackView CrackViewOf(NLMM141_HD& r) {
  CrackView v = SimpleView(kModel141, r);
  v.pointStatus = &r.Pl.PointStatus;
  v.stress = r.Pl.Stress;
  // One angle per crack in a plain vector, where the other plane records keep rows and use column
  // 1. No shear status is set, so packing keeps the default one.
  v.angleVec = r.CrAngleVector;
  v.owenFig = &r.Pl;
  return v;
}

namespace {

// Why fixed cracks lock and what to do, after a sentence that ends in "they lock".
const char* const kLockingRemedy =
    " (the element cannot open them where they lie: a crack band one element wide in bending\n"
    "with 2 x 2 points, or cracks at an angle to the band), and the forces from here on are not those\n"
    "of the cracked structure. Give the elements of the band one integration point (the band the\n"
    "element's size), or take the rotating cracks of _NLMM211.";
// ... of a solid, whose hexahedra keep their 2 x 2 x 2 points and have no rotating cracks.
const char* const kSolidLockingRemedy =
    " (the element cannot open them where they lie: a crack band one element wide in bending,\n"
    "or cracks at an angle to the band), and the forces from here on are those of a stiffer\n"
    "structure: a slab strip of 8-node hexahedra of _NLMM102 in bending held a plateau 1.16 to 1.24\n"
    "times that of its section. Check the loads past cracking against a section analysis (the\n"
    "reinforced solids of the modelling guide).";

// The largest principal stress of the point's stress (plane or solid); NaN where the
// principal stresses of a solid cannot be found.
double LargestPrincipal(const CrackView& v) {
  if (v.model->ns == 3) {
    double angle, major, minor;
    CalcPrincipalStresses2D(&angle, &major, &minor, v.stress);
    return major;
  }
  // The arrays count from 1, so three values need four places.
  double values[4];
  double** dir;
  allocd2(&dir, 3, 3);
  const bool ok = CalcPrincipalStresses3D(dir, values, v.stress);
  freed2(dir);
  // A NaN makes the callers' tests of the form !(major > limit) true, so a failed solution yields
  // no message instead of a wrong one.
  return ok ? values[3] : std::nan("");
}

// Where crack i lies, for the messages: the angle of its normal in the plane, or the normal
// of a solid crack.
std::string CrackWhere(const CrackView& v, int i) {
  char text[80];
  // The angle is stored in radians and printed in degrees, from whichever of the two angle stores
  // the record has.
  if (v.model->nc == 2)
    std::snprintf(text, sizeof text, "at %.1f degrees",
                  (v.angleRows != nullptr ? v.angleRows[i][1] : v.angleVec[i]) * 180.0 / 3.141592653589793);
  else
    std::snprintf(text, sizeof text, "normal %.3f %.3f %.3f", v.dir[i][1], v.dir[i][2], v.dir[i][3]);
  return text;
}

// An open crack that carries a shear stress above 1.5 times the tensile strength along its
// plane: the shear retention holds the crack's faces together however far they part, and
// the point's principal stresses turn away from the crack while it carries them.
void WarnShearLocking(const PointContext& at, const MaterialRecord& m, const CrackView& v, const char* model,
                      double ft, int32_t* named) {
  const int n = *v.nCr, nc = v.model->nc;
  if (n < 1) return;
  // Room for four cracks of three components, counted from 1.
  double t[13];
  CalcCrTractions(v, v.stress, t);
  // The shear traction of crack i along its plane (both components of a solid crack).
  const auto shearOf = [&](int i) {
    // Component 1 is the normal traction. A solid crack has two shear components, taken as one
    // resultant: 3 and 4 give 5.
    const double* c = t + nc * (i - 1);
    return nc == 2 ? std::fabs(c[2]) : std::hypot(c[2], c[3]);
  };
  int worst = 0;
  // Looks for the active crack with the largest shear; on a tie the lower number stays, and worst
  // remains 0 if all cracks are closed.
  for (int i = 1; i <= n; i++)
    if (v.status[i] != kCrClosed && (worst == 0 || shearOf(i) > shearOf(worst))) worst = i;
  if (worst == 0) return;
  const double shear = shearOf(worst);
  // Written as a negation so that a NaN also leaves here. With ft = 3 the limit is 4.5, and a
  // shear of 5.4 is reported as 1.8 times the strength.
  if (!(shear > 1.5 * ft)) return;
  *named |= 2;
  // Retention 1 is the constant share, for which the advice is a falling law; with any other
  // retention that advice would be pointless and the message points elsewhere.
  const bool constant = CrackParamsOf(*v.model, m).retention == 1;
  const bool solid = nc == 3;
  // What is left to do: a retention that falls, or else another crack model (the plane
  // kinds), or else the check of the loads (the solids).
  const char* remedy = constant ? (solid ? "Give the shear retention a law that falls with the\n"
                                           "opening (_LINEAR, _QUADRATIC or _CUBIC)."
                                         : "Give the shear retention a law that falls with the\n"
                                           "opening (_LINEAR, _QUADRATIC or _CUBIC), or take the rotating cracks of _NLMM211.")
                                : (solid ? "Check the loads past cracking against a section analysis\n"
                                           "(the reinforced solids of the modelling guide)."
                                         : "Take the rotating cracks of _NLMM211.");
  char msg[1200];
  std::snprintf(msg, sizeof msg,
                "Combination %d, iteration %d, element %d, sampling point %d (%s): the open crack %d\n"
                "(%s) carries a shear stress of %.4g along its plane, %.3g times the tensile strength:\n"
                "the shear retention%s holds its faces together however far they part, the crack locks, and\n"
                "the forces from here on are not those of the cracked structure (a %s so\n"
                "sheared carries more than it can). %s (Only the first such point is named.)",
                at.combination, at.iteration, at.element, at.point, model, worst, CrackWhere(v, worst).c_str(), shear,
                shear / ft, constant ? " of constant share" : ", falling with the opening but not yet gone,",
                solid ? "solid" : "panel or a web", remedy);
  warnmsg(msg, 0);
}

}  // namespace

// Reports at most one message of each kind for as long as the caller keeps the same named: bit 2
// marks the shear message and bit 1 the principal tension. The bits are independent, so one point
// can give both. The view needs its stress set.
void WarnStressLocking(const PointContext& at, const MaterialRecord& m, const CrackView& v, const char* model,
                       int32_t* named) {
  if (*v.nCr < 1) return;
  const double ft = MatSlotValue(m, v.model->code, v.model->ft);
  // Also stops a NaN strength, and protects the ratios to ft in the messages from a division by
  // zero.
  if (!(ft > 0.0)) return;
  if ((*named & 2) == 0) WarnShearLocking(at, m, v, model, ft, named);
  if ((*named & 1) != 0) return;
  const double major = LargestPrincipal(v);
  if (!(major > 1.5 * ft)) return;
  *named |= 1;
  char msg[1000];
  std::snprintf(msg, sizeof msg,
                "Combination %d, iteration %d, element %d, sampling point %d (%s): the cracked point carries a\n"
                "principal tension of %.4g, %.3g times its tensile strength, which its fixed cracks cannot release:\n"
                "they lock%s (Only the first such point is named.)",
                at.combination, at.iteration, at.element, at.point, model, major, major / ft,
                v.model->ns == 3 ? kLockingRemedy : kSolidLockingRemedy);
  warnmsg(msg, 0);
}

// Returns text to be added to another message and leaves the once-only bits alone. Its limit is ft
// itself: with ft = 3, a tension of 3.6 is described here, while WarnStressLocking speaks up only
// above 4.5. Solids and uncracked points give an empty string.
std::string LockedCracksLines(const MaterialRecord& m, const CrackView& v) {
  if (v.model->ns != 3 || *v.nCr < 1) return "";
  const double ft = MatSlotValue(m, v.model->code, v.model->ft);
  const double major = LargestPrincipal(v);
  if (!(ft > 0.0) || !(major > ft)) return "";
  char msg[900];
  std::snprintf(msg, sizeof msg,
                "\nThe cracked point carries a principal tension of %.4g, %.3g times its tensile strength,\n"
                "which its %d fixed crack%s cannot release:\nthey lock%s",
                major, major / ft, *v.nCr, *v.nCr == 1 ? "" : "s", kLockingRemedy);
  return msg;
}

// Take nA from CalcNumActiveCr on the same view first, since a different count is an internal
// error, and release the result with FreeActiveCracks. The packed data are copies, so changing
// them does not touch the record.
void AssignActCrData(int nA, const CrackView& v, ActiveCracks* c) {
  int from[5] = {0, 0, 0, 0, 0};
  PackCommon(nA, {v.model->nc, *v.nCr, v.status, v.dir, v.ft, v.gf, v.h, v.epsMax, v.e, v.s, v.angleRows, v.angleVec},
             c, from);
  for (int j = 1; j <= nA; j++) {
    const int k = from[j];
    if (v.twist != nullptr) c->twist[j] = v.twist[k];
    // The shear status stands for the whole group: a view that sets shear1 must also set gfII,
    // tau1, k1 and g1, which are read without a test of their own. The same holds for shear2 with
    // tau2, k2 and g2.
    if (v.shear1 != nullptr) {
      c->shear1[j] = v.shear1[k];
      c->gfII[j] = v.gfII[k];
      c->tau1[j] = v.tau1[k];
      c->k1[j] = v.k1[k];
      c->gMax1[j] = v.g1[k];
    }
    if (v.shear2 != nullptr) {  // the second shear component of a solid crack
      c->shear2[j] = v.shear2[k];
      c->tau2[j] = v.tau2[k];
      c->k2[j] = v.k2[k];
      c->gMax2[j] = v.g2[k];
    }
  }
}

int CalcNumActiveCr(const CrackView& v) { return CountActive(*v.nCr, v.status); }

void AssignActCrData_NLMM111(int nA, const CrackPart111& r, ActiveCracks* c) {
  // The cast is needed because a view holds writable pointers; packing only reads through them.
  // The other packing wrappers rely on the same.
  AssignActCrData(nA, CrackPartView(const_cast<CrackPart111&>(r)), c);
}

void AssignActCrData_NLMM102(int nA, const NLMM101_HD& r, ActiveCracks* c) {
  AssignActCrData(nA, CrackViewOf(const_cast<NLMM101_HD&>(r)), c);
}

// ---- plane records ----------------------------------------------------------------------------

int CalcNumActiveCr_NLMM104(const CrackPart104& r) { return CountActive(r.nCr, r.CrStatus); }
int CalcNumActiveCr_NLMM101(const NLMM101_HD& r) { return CountActive(r.nCr, r.CrStatus); }
int CalcNumActiveCr_NLMM141(const NLMM141_HD& r) { return CountActive(r.nCr, r.CrStatus); }

void AssignActCrData_NLMM104(int nA, const CrackPart104& r, ActiveCracks* c) {
  AssignActCrData(nA, CrackPartView(const_cast<CrackPart104&>(r)), c);
}

void AssignActCrData_NLMM101(int nA, const NLMM101_HD& r, ActiveCracks* c) {
  // The model is named so that the shared record is read by its angles and with two components per
  // crack.
  AssignActCrData(nA, CrackViewOf(const_cast<NLMM101_HD&>(r), kModel101), c);
}

void AssignActCrData_NLMM141(int nA, const NLMM141_HD& r, ActiveCracks* c) {
  AssignActCrData(nA, CrackViewOf(const_cast<NLMM141_HD&>(r)), c);
}

// ---- crack axes and angles ----------------------------------------------------------------

void CrackAxes3D(const double* n, double twist, double** L) {
  // Rows 1 and 2 of L receive the tangents and row 3 the normal. The twist turns only the tangents
  // about the normal, so the crack plane itself does not change.
  CalcOrthonormalTriad(n, L);
  if (twist == 0.0) return;
  const double c = std::cos(twist), s = std::sin(twist);
  for (int i = 1; i <= 3; i++) {
    // The old first tangent is kept because the next line overwrites it while the second still
    // needs it. A twist of 90 degrees turns the first tangent into the old second, and the second
    // into minus the old first.
    const double t = L[1][i];
    L[1][i] = c * t + s * L[2][i];
    L[2][i] = c * L[2][i] - s * t;
  }
}

void CalcMat_Tcr_3D(int nA, double** T, double** dir, const double* twist) {
  double** L;
  allocd2(&L, 3, 3);
  for (int j = 1; j <= nA; j++) {
    CrackAxes3D(dir[j], twist != nullptr ? twist[j] : 0.0, L);
    const double* t = L[1];
    const double* s = L[2];
    const double* n = L[3];
    // The triad is stored as t, s, n, but the crack components run normal first, then the two
    // shears; this list makes the change of order.
    const double* rows[3] = {n, t, s};
    for (int q = 0; q < 3; q++) {
      const double* a = rows[q];
      double* row = T[3 * (j - 1) + q + 1];
      row[1] = a[1] * n[1];
      row[2] = a[2] * n[2];
      row[3] = a[3] * n[3];
      // Each row gives a . (sigma n) for stresses ordered 11, 22, 33, 23, 13, 12. A shear stress
      // enters twice by symmetry, hence the sums. With n = (1,0,0) and t = (0,1,0) the normal row
      // picks entry 1 and the t row entry 6.
      row[4] = a[2] * n[3] + a[3] * n[2];
      row[5] = a[1] * n[3] + a[3] * n[1];
      row[6] = a[1] * n[2] + a[2] * n[1];
    }
  }
  freed2(L);
}

double CalcDeltaCrAngle(const double* d, int nCr, double** dir) {
  if (nCr < 1) InternalError(__FILE__, __LINE__);
  // Starts at a full turn, above any valid result, so it gets replaced by the first proper angle.
  // Closed cracks count as well, since all directions of the record are compared: angles of 70 and
  // 25 degrees give 25.
  double best = 8.0 * std::atan(1.0);
  for (int k = 1; k <= nCr; k++) {
    const double a = CrackAngleBetween3D(d, dir[k]);
    if (a < best) best = a;
  }
  // The result must lie between 0 and 90 degrees. If each comparison failed because of NaN, best
  // is still 360 degrees and is caught here.
  if (!(best >= 0.0 && best <= 2.0 * std::atan(1.0))) InternalError(__FILE__, __LINE__);
  return best;
}

double CalcDeltaCrAngle_NLMM111(const double* d, const NLMM111_HD& r) {
  return CalcDeltaCrAngle(d, r.Cr.nCr, r.Cr.CrDirection);
}
double CalcDeltaCrAngle_NLMM102(const double* d, const NLMM101_HD& r) {
  return CalcDeltaCrAngle(d, r.nCr, r.CrDirection);
}
double CalcDeltaCrAngle_NLMM151(const double* d, const NLMM151_HD& r) {
  return CalcDeltaCrAngle(d, r.Cr.nCr, r.Cr.CrDirection);
}

// The directions are the columns of dir, and LargestPrincipal relies on the third value being the
// largest. The sign change below is done even when the solution failed, so check the result before
// using either output.
bool CalcPrincipalStresses3D(double** dir, double* values, const double* stress) {
  double** S;
  allocd2(&S, 3, 3);
  S[1][1] = stress[1];
  S[2][2] = stress[2];
  S[3][3] = stress[3];
  S[2][3] = S[3][2] = stress[4];
  S[1][3] = S[3][1] = stress[5];
  S[1][2] = S[2][1] = stress[6];
  zerod1(values, 3);
  int nrot = 0;
  double offmax = 0.0;
  const bool ok = eigjacobi(S, 3, values, dir, &nrot, &offmax);
  freed2(S);
  // A normal and its opposite describe the same crack plane, so the sign is settled by a
  // non-negative second component: (0.6, -0.8, 0) becomes (-0.6, 0.8, 0).
  if (dir[2][3] < 0.0)
    for (int i = 1; i <= 3; i++) dir[i][3] = -dir[i][3];
  return ok;
}

// ---- cracked tangent --------------------------------------------------------------------------

void CalcMat_TcrT_A(const PointContext& at, const SolidCrackModel& model, int n, double** X, double** Dco,
                    double** Dcr, double** T) {
  // A has one row per crack component and one column per stress component, so T^T A is a square
  // matrix of size ns, for which the caller provides X.
  double** A;
  allocd2(&A, n, model.ns);
  CalcMat_A(at, model, n, Dco, Dcr, T, A);
  multtd2d2(X, T, A, model.ns, n, model.ns);
  freed2(A);
}

void CalcMat_Decr(const CrackParams& p, const PointContext& at, const ActiveCracks& c, double** T, double** Dco,
                  double** D, const double* share) {
  const int ns = p.model->ns;
  // Without active cracks the tangent is the uncracked one, and T is not read.
  if (c.n == 0) {
    copyd2(D, Dco, ns, ns);
    return;
  }
  const int n = p.model->nc * c.n;
  double **Dcr, **X;
  allocd2(&Dcr, n, n);
  allocd2(&X, ns, ns);
  zerod2(Dcr, n, n);
  if (p.patternFault) InternalError(__FILE__, __LINE__);
  Calc_Dcr(p, c, c.e, c.e, c.s, Dcr);
  // The lower bounds must be in Dcr before CalcMat_A uses it; applied later they would have no
  // effect on D.
  ApplyMinCrStiff(p, c, 0, Dcr);
  if (share == nullptr) {
    CalcMat_TcrT_A(at, *p.model, n, X, Dco, Dcr, T);
  } else {
    // Each share scales the row of A of one crack component, that is, its part in reducing the
    // stiffness: 1 keeps it in full, 0 drops it. A null share gives the same as shares that are
    // all 1, without the extra step.
    double** A;
    allocd2(&A, n, ns);
    CalcMat_A(at, *p.model, n, Dco, Dcr, T, A);
    for (int i = 1; i <= n; i++)
      for (int k = 1; k <= ns; k++) A[i][k] *= share[i];
    multtd2d2(X, T, A, ns, n, ns);
    freed2(A);
  }
  // D = Dco (I - X)
  scaled2(X, ns, ns, -1.0);
  for (int i = 1; i <= ns; i++) X[i][i] += 1.0;
  multd2d2(D, Dco, X, ns, ns, ns);
  freed2(X);
  freed2(Dcr);
}

void CalcMat_DecrOfCracks(const CrackParams& p, const PointContext& at, const ActiveCracks& c, double** Dco,
                          double** D, const double* share) {
  // Returns before T is allocated, which would otherwise have no rows.
  if (c.n == 0) {
    copyd2(D, Dco, p.model->ns, p.model->ns);
    return;
  }
  double** T;
  allocd2(&T, p.model->nc * c.n, p.model->ns);
  CalcMat_TcrOfCracks(*p.model, c, T);
  CalcMat_Decr(p, at, c, T, Dco, D, share);
  freed2(T);
}

void CalcMat_TcrOfCracks(const SolidCrackModel& model, const ActiveCracks& c, double** T) {
  if (model.nc == 2)
    CalcMat_Tcr(c.n, T, c.angle);
  else
    CalcMat_Tcr_3D(c.n, T, c.dir, c.twist);
}

// Finds, for cracks that formed during the step, how much of the step their shear components were
// active. The shares follow the packed order of the active cracks, as CalcMat_Decr expects.
bool NewCrackShares(const CrackView& now, const CrackView& start, const double* strain, double** Dco,
                    double* share) {
  const int nc = now.model->nc, ns = now.model->ns;
  if (*start.nCr > *now.nCr) InternalError(__FILE__, __LINE__);
  // With no crack added, share is left unwritten and must not be used; the false result says so.
  if (*start.nCr == *now.nCr) return false;
  double** T;
  allocd2(&T, nc, ns);
  bool born = false;
  for (int k = 1, j = 0; k <= *now.nCr; k++) {
    if (now.status[k] == kCrClosed) continue;
    // Counts active cracks as PackCommon does, so that each share meets the right row of A.
    j++;
    for (int q = 1; q <= nc; q++) share[nc * (j - 1) + q] = 1.0;
    // New cracks are recognised by their number alone, so the record must append them after the
    // existing ones and keep the order. Existing cracks keep a share of 1.
    if (k <= *start.nCr) continue;
    // Normal traction along the step's elastic path: tn(t) = T1 (sigma0 + t Dco dEps),
    // T1 the crack's normal row (the views' arrays shifted to hold crack k at 1).
    if (nc == 2) {
      const double angle[2] = {0.0, now.angleRows != nullptr ? now.angleRows[k][1] : now.angleVec[k]};
      CalcMat_Tcr(1, T, angle);
    } else {
      // Moving the row pointers by k - 1 makes index 1 refer to crack k, since CalcMat_Tcr_3D
      // reads its cracks from 1.
      CalcMat_Tcr_3D(1, T, now.dir + (k - 1), now.twist != nullptr ? now.twist + (k - 1) : nullptr);
    }
    double t0 = 0.0, rate = 0.0;
    for (int i = 1; i <= ns; i++) {
      t0 += T[1][i] * start.stress[i];
      for (int l = 1; l <= ns; l++) rate += T[1][i] * Dco[i][l] * strain[l];
    }
    // The fraction of the step at which the normal traction reaches ft: with ft = 3, t0 = 1 and
    // rate = 5 it is 0.4, leaving the shear components a share of 0.6. A traction already above
    // ft, or one that does not rise, gives 0 and a full share. The normal component stays at 1.
    const double t = rate > 0.0 ? std::clamp((now.ft[k] - t0) / rate, 0.0, 1.0) : 0.0;
    for (int q = 2; q <= nc; q++) share[nc * (j - 1) + q] = 1.0 - t;
    born = true;
  }
  freed2(T);
  return born;
}

// Returns null when no active crack is new, which CalcMat_Decr takes as no scaling. The result
// otherwise is the caller's own buffer, which needs nc entries per active crack counted from 1, so
// 13 places cover four solid cracks.
const double* StepCrackShares(const CrackView& now, const double* strainNow, const CrackView& start,
                              const double* strainStart, double** Dco, double* share) {
  double d[7];
  for (int i = 1; i <= now.model->ns; i++) d[i] = strainNow[i] - strainStart[i];
  return NewCrackShares(now, start, d, Dco, share) ? share : nullptr;
}
