// Start values of the smeared-crack records: band width, critical fracture energy,
// per-crack values, and the refusals of unusable material values.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <utility>

#include "history/records.h"
#include "materials/crack/softening.h"
#include "materials/history_data.h"
#include "materials/material_point.h"
#include "materials/material_slots.h"
#include "materials/material_table.h"
#include "model/mesh.h"
#include "support/crack_material.h"

namespace {

constexpr const char* kInternal = "INTERNAL ERROR";
constexpr const char* kCritical = "The fracture energy should be greater than the critical fracture energy.";

// The point's record of the kind, started.
struct Rec {
  const RecordOps& ops;
  void* r;
  explicit Rec(int code) : ops(*RecordOpsOfSlot(MaterialKindInfo(code).historySlot)) {
    r = std::calloc(1, ops.size);
    ops.init(r);
  }
  ~Rec() {
    ops.release(r);
    std::free(r);
  }
  template <class R>
  R& As() {
    return *static_cast<R*>(r);
  }
};

void Start(const CrackMat& c, Rec& rec, CrackPointPlace at = {7, 3, 0, 0.0, 0.0}) {
  StartCrackPoint(c.code, c.m, rec.r, at);
}

}  // namespace

TEST(CrackStart, PlaneRecordOfNlmm104) {
  CrackMat c = CrackConcrete(MAT_NLMM104, 0.1);
  c.Set(81, 1, 1).Set(81, 1, 2).Set(82, 0.2).Set(84, 1.5).Set(85, 0.05);
  Rec rec(MAT_NLMM104);
  Start(c, rec);
  const NLMM104_HD& r = rec.As<NLMM104_HD>();
  EXPECT_EQ(r.PointStatus, 1);
  EXPECT_EQ(r.Cr.CrThresholdAngle, 0.5);
  for (int i = 1; i <= 4; i++) {
    EXPECT_EQ(r.Cr.CrBandWidth[i], 100.0);
    EXPECT_EQ(r.Cr.CrGf[i], 0.1);
    EXPECT_EQ(r.Cr.CrGfInitial[i], 0.1);
    EXPECT_EQ(r.Cr.CrGfII[i], 0.05);
    // Point 3 gives up a trace of its strength, so that equal points open in their order.
    EXPECT_LT(r.Cr.CrTensileStrength[i], 3.0);
    EXPECT_NEAR(r.Cr.CrTensileStrength[i], 3.0, 1e-8);
    EXPECT_NEAR(r.Cr.CrShearStiffness[i], 3125.0, 1e-9);
    EXPECT_EQ(r.Cr.CrShearStrength[i], 1.5);
  }
  EXPECT_EQ(r.Cr.PointTolerance, 1e-6);
  EXPECT_EQ(r.Cr.PointFlagA, 1);
  EXPECT_EQ(r.Cr.PointByteB, 1);
  EXPECT_EQ(r.Cr.PointByteC, 0);
}

// _NLMM111 with shear softening on, beta 0.2, E 30000, nu 0.2: beta / (1 - beta) G = 3125.
TEST(CrackStart, SolidRecordsAndBandWidths) {
  CrackMat c = CrackConcrete(MAT_NLMM111, 0.1, 2);
  c.Set(79, 1).Set(84, 1).Set(85, 0.2).Set(87, 1.5).Set(88, 0.05);
  Rec rec(MAT_NLMM111);
  Start(c, rec, {1, 1, 0, 1e6, 125000.0});  // 100 mm cube, 2 x 2 x 2 points
  const NLMM111_HD& r = rec.As<NLMM111_HD>();
  for (int i = 1; i <= 4; i++) {
    EXPECT_NEAR(r.Cr.CrBandWidth[i], 100.0, 1e-12);
    EXPECT_NEAR(r.Cr.CrShearStiffness[i], 3125.0, 1e-9);
    EXPECT_NEAR(r.Cr.CrShearStiffness2[i], 3125.0, 1e-9);
    EXPECT_EQ(r.Cr.CrShearStrength2[i], 1.5);
  }
  // The trilinear and Cornelissen shear laws start from the same stiffness (their peak
  // strain tau0 / K0 must be finite).
  for (int law : {2, 3}) {
    c.Set(79, law);
    Start(c, rec, {1, 1, 0, 1e6, 125000.0});
    EXPECT_NEAR(r.Cr.CrShearStiffness[4], 3125.0, 1e-9) << law;
    EXPECT_NEAR(r.Cr.CrShearStiffness2[1], 3125.0, 1e-9) << law;
  }
  CrackMat c3 = CrackConcrete(MAT_NLMM111, 0.1, 3);
  Start(c3, rec, {1, 1, 0, 1e6, 125000.0});
  EXPECT_NEAR(r.Cr.CrBandWidth[1], 50.0, 1e-12);
  EXPECT_EQ(r.Cr.CrShearStiffness[1], 0.0);  // shear softening off

  // Plane quad 100 x 100, 2 x 2 points: 100 (option 2), 50 (option 3).
  Rec plane(MAT_NLMM101);
  Start(CrackConcrete(MAT_NLMM101, 0.1, 2), plane, {1, 1, 0, 1e4, 2500.0});
  EXPECT_NEAR(plane.As<NLMM101_HD>().CrBandWidth[4], 100.0, 1e-12);
  Start(CrackConcrete(MAT_NLMM101, 0.1, 3), plane, {1, 1, 0, 1e4, 2500.0});
  EXPECT_NEAR(plane.As<NLMM101_HD>().CrBandWidth[4], 50.0, 1e-12);
  EXPECT_FALSE(PointStartNeedsElementSize(MAT_NLMM101, CrackConcrete(MAT_NLMM101, 0.1, 1).m));
  EXPECT_TRUE(PointStartNeedsElementSize(MAT_NLMM101, CrackConcrete(MAT_NLMM101, 0.1, 3).m));

  // Options 4 and 5 (Oliver's band at initiation) leave 0 and check nothing.
  for (int code : {MAT_NLMM104, MAT_NLMM111})
    for (int option : {4, 5}) {
      Rec o(code);
      Start(CrackConcrete(code, 1e-6, option), o);
      const double h = code == MAT_NLMM104 ? o.As<NLMM104_HD>().Cr.CrBandWidth[1] : o.As<NLMM111_HD>().Cr.CrBandWidth[1];
      EXPECT_EQ(h, 0.0);
    }

  // The plastic crack models copy the compressive strength.
  Rec p(MAT_NLMM151);
  Start(CrackConcrete(MAT_NLMM151, 0.1), p);
  EXPECT_EQ(p.As<NLMM151_HD>().Pl.YieldParam, 30.0);
  EXPECT_EQ(p.As<NLMM151_HD>().Pl.PlasticState, 1);
  EXPECT_EQ(p.As<NLMM151_HD>().Cr.CrGf[2], 0.1);
}

TEST(CrackStart, CriticalFractureEnergyCheck) {
  // Gf,crit = 1.2 * 9 * 100 / 30000 = 0.036: equal and above pass.
  for (int code : {MAT_NLMM101, MAT_NLMM102, MAT_NLMM104, MAT_NLMM111, MAT_NLMM142, MAT_NLMM151}) {
    for (double gf : {0.036, 0.037}) {
      Rec r(code);
      Start(CrackConcrete(code, gf), r);
    }
    Rec r(code);
    EXPECT_EXIT(Start(CrackConcrete(code, 0.035), r), testing::ExitedWithCode(1),
                "Check the fracture energy value:\n   -> Element: 7\n   -> Sampling point: 3\n"
                "   -> Fracture energy: 0.03500000\n   -> Critical fracture energy: 0.03600000\nERROR:\n"
                "The fracture energy should be greater than the critical fracture energy.")
        << code;
  }
  // The refusal names the band and the least value in full and says what to change.
  {
    Rec r(MAT_NLMM101);
    EXPECT_EXIT(Start(CrackConcrete(MAT_NLMM101, 0.035), r), testing::ExitedWithCode(1),
                "critical fracture energy.\nG_f = 0.035 is below the least 0.036 that keeps the softening law from "
                "snapping\nback over the crack band h = 100 \\(k f_t\\^2 h / E with k = 1.2 of the law and its\n"
                "shape, f_t = 3, E = 30000\\)\\. Give a larger G_f or make the constant band width "
                "\\(band option 1\\) smaller\\.");
    EXPECT_EXIT(Start(CrackConcrete(MAT_NLMM101, 3e-7, 1, 1e-3), r), testing::ExitedWithCode(1),
                "G_f = 3e-07 is below the least 3.6e-07 ");
    // Just below the bound the two values still differ as printed.
    EXPECT_EXIT(Start(CrackConcrete(MAT_NLMM101, 0.036 * (1.0 - 1e-8)), r), testing::ExitedWithCode(1),
                "G_f = 0.0359999996 is below the least 0.036 ");
  }
  // _NLMM141 has no check.
  Rec r141(MAT_NLMM141);
  Start(CrackConcrete(MAT_NLMM141, 0.001), r141);
  // A layered point names its layer.
  Rec r(MAT_NLMM101);
  EXPECT_EXIT(Start(CrackConcrete(MAT_NLMM101, 0.01), r, {4, 2, 3, 0, 0}), testing::ExitedWithCode(1),
              "   -> Sampling point: 2\n   -> Layer: 3\n");
  // RILEM (0.1, 0.6, 0.3, 0.35): eps_u = 0.02 is compared in strain (bound 4e-4) and passes;
  // 3.9e-4 does not.
  CrackMat rilem = CrackConcrete(MAT_NLMM104, 0.02);
  rilem.Set(70, kLawRilem).Set(71, 0.1).Set(72, 0.6).Set(73, 0.3).Set(74, 0.35);
  Rec rr(MAT_NLMM104);
  Start(rilem, rr);
  EXPECT_EQ(rr.As<NLMM104_HD>().Cr.CrGf[1], 0.02);
  rilem.Set(77, 3.9e-4);
  EXPECT_EXIT(Start(rilem, rr), testing::ExitedWithCode(1), kCritical);
}

TEST(CrackStart, UnusableMaterialValuesAreRefusedWithTheirPoint) {
  struct Case {
    int code;
    int slot, word;
    double value;
    const char* message;
  };
  const Case cases[] = {
      {MAT_NLMM104, 82, 1, 1.0, "The shear retention factor must lie in \\[0, 1\\)."},
      {MAT_NLMM101, 78, 1, -0.1, "The shear retention factor must lie in \\[0, 1\\)."},
      {MAT_NLMM111, 91, 1, 5, "The maximum number of cracks must lie between 1 and 4."},
      {MAT_NLMM101, 81, 1, 0, "The maximum number of cracks must lie between 1 and 4."},
      {MAT_NLMM102, 81, 1, 0.0, "The constant crack band width must be greater than zero."},
      {MAT_NLMM101, 79, 2, 4, "Invalid crack band option."},
      {MAT_NLMM142, 95, 2, 4, "Invalid crack band option."},
      {MAT_NLMM142, 95, 2, 5, "Invalid crack band option."},
      {MAT_NLMM104, 86, 2, 6, "Invalid crack band option."},
      {MAT_NLMM141, 69, 1, 0.001, "The strain at the compressive peak must be greater"},
      {MAT_NLMM151, 69, 1, 0.001, "The strain at the compressive peak must be greater"},
      // kappa_u = 3.1 Gc / (h fc) - 11/48 kappa_p with Gc = 0.1: far below kappa_p; the
      // least Gc is (59/48) kappa_p h fc / 3.1 with kappa_p = 0.0022 - 30 / 30000.
      {MAT_NLMM142, 71, 1, 0.1, "The compressive fracture energy is too small(.|\n)*"
                                "G_c = 0.1 is not above the least 1.42742 for the crack band h = 100"},
  };
  for (const Case& k : cases) {
    CrackMat c = CrackConcrete(k.code, 0.1);
    if (k.code == MAT_NLMM104) c.Set(81, 1, 2);  // constant retention
    if (k.code == MAT_NLMM101) c.Set(77, 1);
    c.Set(k.slot, k.value, k.word);
    Rec r(k.code);
    EXPECT_EXIT(Start(c, r), testing::ExitedWithCode(1),
                std::string("   -> Material: CONCRETE\n   -> Element: 7\n   -> Sampling point: 3\n(.|\n)*") + k.message)
        << k.code << " " << k.slot;
  }
  // The least G_c named is the bound: a point starts just above it and not just below.
  const double leastGc = 59.0 / 48.0 * (0.0022 - 0.001) * 100.0 * 30.0 / 3.1;
  for (int code : {MAT_NLMM142, MAT_NLMM151}) {
    Rec above(code), below(code);
    Start(CrackConcrete(code, 0.1).Set(71, 1.001 * leastGc), above);
    EXPECT_EXIT(Start(CrackConcrete(code, 0.1).Set(71, 0.999 * leastGc), below), testing::ExitedWithCode(1),
                "is not above the least 1.42742 ");
  }
  // Shear softening with a retention kind other than constant.
  CrackMat c = CrackConcrete(MAT_NLMM104, 0.1);
  c.Set(81, 1, 1).Set(81, 2, 2).Set(82, 0.2);
  Rec r(MAT_NLMM104);
  EXPECT_DEATH(Start(c, r), kInternal);
}

// A second crack of _NLMM111 after crack 1 (law 1, Gf 0.1, h 100) reached 2.586207e-4:
// it gets what crack 1 has left, plus the consumed 0.0476615 by (theta / (pi/2))^p.
TEST(CrackStart, NewCracksOfTheSolidModels) {
  CrackMat c = CrackConcrete(MAT_NLMM111, 0.1);
  c.Set(78, 1.0).Set(91, 4);
  Rec rec(MAT_NLMM111);
  Start(c, rec);
  NLMM111_HD& r = rec.As<NLMM111_HD>();
  const double x[4] = {0, 1, 0, 0}, y[4] = {0, 0, 1, 0}, d[4] = {0, std::sqrt(0.5), -std::sqrt(0.5), 0};
  EXPECT_EQ(Calc_Gf_NewCrInit_NLMM111(c.m, x, r), 0.1);
  InitializeCr_NLMM111(c.m, 0.1, x, 3.0, &r);
  EXPECT_EQ(r.Cr.nCr, 1);
  EXPECT_EQ(r.Cr.CrStatus[1], 1);
  EXPECT_EQ(r.Cr.CrStress[1], 3.0);
  EXPECT_EQ(r.Cr.CrAuxStatus2[1], 1);
  r.Cr.CrAux[CrackPart111::kAuxStrainMax][1] = 2.586207e-4;
  EXPECT_NEAR(Calc_Gf_NewCrInit_NLMM111(c.m, y, r), 0.1, 1e-15);
  EXPECT_NEAR(Calc_Gf_NewCrInit_NLMM111(c.m, x, r), 0.0523385, 1e-7);
  EXPECT_NEAR(Calc_Gf_NewCrInit_NLMM111(c.m, d, r), 0.0761692, 1e-7);
  c.Set(78, 2.0);
  EXPECT_NEAR(Calc_Gf_NewCrInit_NLMM111(c.m, d, r), 0.0642539, 1e-7);
  // Crack 2 lands in slot 2, its normal stress at entry 4; four cracks, then the internal error.
  InitializeCr_NLMM111(c.m, 0.06, y, 2.5, &r);
  EXPECT_EQ(r.Cr.CrDirection[2][2], 1.0);
  EXPECT_EQ(r.Cr.CrStress[4], 2.5);
  EXPECT_EQ(r.Cr.CrGf[2], 0.06);
  InitializeCr_NLMM111(c.m, 0.06, x, 2.5, &r);
  InitializeCr_NLMM111(c.m, 0.06, x, 2.5, &r);
  EXPECT_DEATH(InitializeCr_NLMM111(c.m, 0.06, x, 2.5, &r), kInternal);
  EXPECT_DEATH(Calc_Gf_NewCrInit_NLMM111(c.m, x, r), kInternal);
  // Past the material's most cracks (2 for _NLMM102).
  CrackMat c2 = CrackConcrete(MAT_NLMM102, 0.1);
  Rec r2(MAT_NLMM102);
  Start(c2, r2);
  NLMM101_HD& s = r2.As<NLMM101_HD>();
  InitializeCr_NLMM102(c2.m, 0.1, x, 3.0, &s);
  InitializeCr_NLMM102(c2.m, 0.1, y, 3.0, &s);
  EXPECT_EQ(s.CrStress[4], 3.0);
  EXPECT_DEATH(Calc_Gf_NewCrInit_NLMM102(c2.m, x, s), kInternal);
  EXPECT_DEATH(InitializeCr_NLMM102(c2.m, 0.1, x, 3.0, &s), kInternal);
}

// The plane models take the crack angle: a crack at 3 pi / 4 after one at 0 stands at
// pi / 4 from it (the solid numbers, p = 1); the second energy field and the shear state
// of the full models start with the crack.
TEST(CrackStart, NewCracksOfThePlaneModels) {
  const double pi = 3.141592653589793;
  struct Case {
    int code, exponent;
  };
  for (const Case k : {Case{MAT_NLMM104, 80}, Case{MAT_NLMM101, 76}, Case{MAT_NLMM142, 89}, Case{MAT_NLMM141, 79}}) {
    SCOPED_TRACE(k.code);
    CrackMat c = CrackConcrete(k.code, 0.1);
    c.Set(k.exponent, 1.0).Set(CrackMatSlotsOf(k.code).maxCr, 4);
    Rec rec(k.code);
    Start(c, rec);
    double gNew = 0.0, gSame = 0.0;
    int32_t nCr = 0;
    const double eMax = 2.586207e-4;
    switch (k.code) {
      case MAT_NLMM104: {
        NLMM104_HD& r = rec.As<NLMM104_HD>();
        InitializeCr_NLMM104(c.m, 0.1, 0.0, 3.0, &r);
        EXPECT_EQ(r.Cr.CrGfInitial[1], 0.1);
        EXPECT_EQ(r.Cr.CrAuxStatus[1], 1);
        r.Cr.CrStrainMax[1] = eMax;
        gNew = Calc_Gf_NewCrInit_NLMM104(c.m, 3 * pi / 4, r);
        gSame = Calc_Gf_NewCrInit_NLMM104(c.m, pi, r);
        InitializeCr_NLMM104(c.m, gNew, 3 * pi / 4, 2.5, &r);
        EXPECT_EQ(r.Cr.CrAngle[2][1], 3 * pi / 4);
        EXPECT_EQ(r.Cr.CrStress[3], 2.5);
        nCr = r.Cr.nCr;
        break;
      }
      case MAT_NLMM142: {
        NLMM142_HD& r = rec.As<NLMM142_HD>();
        InitializeCr_NLMM142(c.m, 0.1, 0.0, 3.0, &r);
        EXPECT_EQ(r.Cr.CrGfInitial[1], 0.1);
        r.Cr.CrStrainMax[1] = eMax;
        gNew = Calc_Gf_NewCrInit_NLMM142(c.m, 3 * pi / 4, r);
        gSame = Calc_Gf_NewCrInit_NLMM142(c.m, pi, r);
        nCr = r.Cr.nCr;
        break;
      }
      case MAT_NLMM101: {
        NLMM101_HD& r = rec.As<NLMM101_HD>();
        InitializeCr_NLMM101(c.m, 0.1, 0.0, 3.0, &r);
        r.CrStrainMax[1] = eMax;
        gNew = Calc_Gf_NewCrInit_NLMM101(c.m, 3 * pi / 4, r);
        gSame = Calc_Gf_NewCrInit_NLMM101(c.m, pi, r);
        EXPECT_EQ(r.CrStress[1], 3.0);
        nCr = r.nCr;
        break;
      }
      default: {
        NLMM141_HD& r = rec.As<NLMM141_HD>();
        InitializeCr_NLMM141(c.m, 0.1, 0.0, 3.0, &r);
        r.CrStrainMax[1] = eMax;
        gNew = Calc_Gf_NewCrInit_NLMM141(c.m, 3 * pi / 4, r);
        gSame = Calc_Gf_NewCrInit_NLMM141(c.m, pi, r);
        nCr = r.nCr;
      }
    }
    EXPECT_GE(nCr, 1);
    EXPECT_NEAR(gNew, 0.0761692, 1e-7);
    EXPECT_NEAR(gSame, 0.0523385, 1e-7);
  }
}

// A model of one record of the given kind, as the set-up checks see it.
struct OneRecordModel {
  MaterialRecord recs[2];
  MeshData mesh{};
  int count[kMaterialKinds + 1] = {};
  OneRecordModel(int code, const MaterialRecord& m) : recs{m, m} {
    mesh.nMaterials[code] = 1;
    mesh.Materials[code] = recs;
    count[code] = 1;
  }
};

// The set-up refuses a modulus that leaves a cracking strain ft / E of one or more in
// every smeared-crack kind (E = 1e-300 gave the critical energy k ft^2 h / E beyond the
// numbers); ft / E = 1 exactly still passes the crack check. A transverse shear law
// outside its list is refused too (a damaged code reached the law's dispatch).
TEST(CrackStart, SetUpRefusesACrackingStrainOutOfRange) {
  for (int code : {MAT_NLMM101, MAT_NLMM102, MAT_NLMM104, MAT_NLMM111, MAT_NLMM141, MAT_NLMM142, MAT_NLMM151}) {
    for (double E : {1e-300, 2.9, 3.0}) {
      CrackMat c = CrackConcrete(code, 0.1);
      c.Set(67, E);
      OneRecordModel one(code, c.m);
      if (E == 3.0) {
        // (the kinds with compression plasticity refuse fc / E = 10 besides)
        if (code != MAT_NLMM141 && code != MAT_NLMM142 && code != MAT_NLMM151)
          CheckNonlinearMaterialParameters(&one.mesh, one.count);
        continue;
      }
      char ratio[32];
      std::snprintf(ratio, sizeof ratio, "%g", 3.0 / E);
      std::string said = ratio;
      if (const size_t plus = said.find('+'); plus != std::string::npos) said.insert(plus, "\\");
      EXPECT_EXIT(CheckNonlinearMaterialParameters(&one.mesh, one.count), testing::ExitedWithCode(1),
                  std::string("Record counter: 1\n\nERROR:\nThe tensile strength over the modulus of elasticity must "
                              "be at most 1: ") + said)
          << code << " " << E;
    }
  }
  // A cracking strain below 1e-12 (ft = 5e-324 reached the guard of the trilinear slope,
  // ft = 1e-100 the Cornelissen law's): refused; just above it passes the crack check.
  for (int code : {MAT_NLMM101, MAT_NLMM102, MAT_NLMM104, MAT_NLMM111, MAT_NLMM141, MAT_NLMM142, MAT_NLMM151}) {
    for (double ft : {5e-324, 1e-100, 3.0001e-8}) {
      CrackMat c = CrackConcrete(code, 0.1);
      c.Set(CrackMatSlotsOf(code).ft, ft);
      OneRecordModel one(code, c.m);
      if (ft == 3.0001e-8) {
        if (code != MAT_NLMM141 && code != MAT_NLMM142 && code != MAT_NLMM151)
          CheckNonlinearMaterialParameters(&one.mesh, one.count);
        continue;
      }
      EXPECT_EXIT(CheckNonlinearMaterialParameters(&one.mesh, one.count), testing::ExitedWithCode(1),
                  "Record counter: 1\n\nERROR:\nThe tensile strength over the modulus of elasticity must be at least "
                  "1e-12: [0-9.e-]+\n\\(ft = [0-9.e-]+, E = 30000\\)\\.")
          << code << " " << ft;
    }
  }
  // The transverse shear law of the plane kinds that crack in shell layers: 0 to 3.
  for (int code : {MAT_NLMM104, MAT_NLMM142}) {
    CrackMat c = CrackConcrete(code, 0.1);
    c.Set(code == MAT_NLMM104 ? 90 : 99, 7, 1);
    OneRecordModel one(code, c.m);
    EXPECT_EXIT(CheckNonlinearMaterialParameters(&one.mesh, one.count), testing::ExitedWithCode(1),
                "Invalid transverse shear law: 7 \\(valid: 0 to 3\\)\\.")
        << code;
  }
}
