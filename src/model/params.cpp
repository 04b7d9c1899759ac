// Readers of the option blocks and the choice of the analysis driver.
#include "model/params.h"

#include <cstdio>
#include <string>

#include "numcore/numcore.h"

// Loads the option blocks from a binary stream and maps the main options to one analysis driver
// code and its routine name. The readers take one value at a time in file order, because the
// packed file layout has no room for the padding a compiler may put in the structs; swapping two
// reads or changing a width shifts every later field. They store values as they come, without
// range checks. Bad combinations surface in SelectAnalysisDriver, which needs the main block to be
// filled first.
void ReadMainParameters(FILE* fp, MainParameters* p) {
  ReadString(p->MainTitle, kBinStringMax, fp);
  p->AnalysisType = ReadInt32(fp);
  p->MaterNonlinear = ReadByte(fp);
  p->GeomNonlinear = ReadByte(fp);
  p->KinematicDescription = ReadInt32(fp);
  p->nPhases = ReadInt32(fp);
  p->nFibrousMeshes = ReadInt32(fp);
  p->nContactCases = ReadInt32(fp);
  p->nLoadCases = ReadInt32(fp);
  p->nCombinations = ReadInt32(fp);
  p->Spare1 = ReadByte(fp);
  p->Spare2 = ReadByte(fp);
  p->MaxArcLengthCombinations = ReadInt32(fp);
  p->StorageTechnique = ReadInt32(fp);
  p->LinEqAlgorithm = ReadInt32(fp);
  p->PrecondResidualDecay = ReadDouble(fp);
  p->ThermalSteppingMethod = ReadInt32(fp);
  p->ThermalTheta = ReadDouble(fp);
  p->IterativeAlgorithm = ReadInt32(fp);
  p->ConvergenceCriterion = ReadInt32(fp);
  p->Tolerance = ReadDouble(fp);
  p->MaxIterations = ReadInt32(fp);
  p->nCombBeforeRestart = ReadInt32(fp);
  p->AddUnbalancedForces = ReadByte(fp);
  p->Spare3 = ReadByte(fp);
  p->ArcLength = ReadByte(fp);
  p->Spare4 = ReadByte(fp);
  p->PathBehavior = ReadInt32(fp);
  p->StiffMatEigenValues = ReadByte(fp);
  p->MaxStiffMatEigenValues = ReadInt32(fp);
  p->EigenValueTechnique = ReadInt32(fp);
  p->EigenValueCombination = ReadInt32(fp);
  p->EigenValueIteration = ReadInt32(fp);
}

// Three int32 and six doubles make the 60 bytes of the block. A damping value equal to
// kValueNotGiven is stored unchanged, so code that uses these fields has to test for it.
void ReadDynamicAnalysisParameters(FILE* fp, DynamicAnalysisParameters* p) {
  p->TimeSteppingMethod = ReadInt32(fp);
  p->Gamma = ReadDouble(fp);
  p->Beta = ReadDouble(fp);
  p->Alpha = ReadDouble(fp);
  p->VibrationModeType = ReadInt32(fp);
  p->ModalSuperpositionProcedure = ReadInt32(fp);
  p->DefaultModalDampingRatio = ReadDouble(fp);
  p->RayleighA0 = ReadDouble(fp);
  p->RayleighA1 = ReadDouble(fp);
}

void ReadArcLengthParameters(FILE* fp, ArcLengthParameters* p) {
  p->ConstantRadius = ReadByte(fp);
  p->RadiusFactor = ReadDouble(fp);
  p->LoadFactor = ReadDouble(fp);
  p->ForceDisplScaling = ReadDouble(fp);
  p->MomentRotScaling = ReadDouble(fp);
  // Both control groups are read whatever their Active flags say, since their bytes are present
  // either way and skipping them would leave the stream at the wrong place.
  p->Displ.Active = ReadByte(fp);
  p->Displ.Point = ReadInt32(fp);
  p->Displ.Dof = ReadInt32(fp);
  p->Displ.Increment = ReadDouble(fp);
  p->RelDispl.Active = ReadByte(fp);
  p->RelDispl.PointA = ReadInt32(fp);
  p->RelDispl.PointB = ReadInt32(fp);
  p->RelDispl.Increment = ReadDouble(fp);
}

// Reduces the options to a nonlinearity class and a solver class, then looks up the driver by
// analysis type; 0 means no driver was found. For example, type 1 with flags 1 and 0 and the pair
// 2, 2 gives nl = 1 and solver = 2, hence DRIVER_STATIC_MNL_JPCG.
int SelectAnalysisDriver(const MainParameters* p, const char* note) {
  // Nonlinearity: 0 linear, 1 materially, 2 materially and geometrically, -1 other.
  int nl = -1;
  // The flags are compared with exactly 0 and 1. Geometric nonlinearity without material
  // nonlinearity, or any other flag value, leaves nl at -1, which no case below accepts.
  if (p->MaterNonlinear == 0 && p->GeomNonlinear == 0) nl = 0;
  if (p->MaterNonlinear == 1 && p->GeomNonlinear == 0) nl = 1;
  if (p->MaterNonlinear == 1 && p->GeomNonlinear == 1) nl = 2;
  // Solver: 1 NCSB with Gaussian elimination, 2 sparse with JPCG, 0 other.
  int solver = 0;
  // Storage and algorithm count only as a pair: 1 with 2, or 2 with algorithm 3, leaves solver at
  // 0.
  if (p->StorageTechnique == 1 && p->LinEqAlgorithm == 1) solver = 1;
  if (p->StorageTechnique == 2 && p->LinEqAlgorithm == 2) solver = 2;
  int driver = 0;
  switch (p->AnalysisType) {
    case ANALYSIS_STATIC:
      if (solver != 0 && nl == 0) driver = solver == 1 ? DRIVER_STATIC_LIN_NCSB : DRIVER_STATIC_LIN_JPCG;
      if (solver != 0 && nl == 1) driver = solver == 1 ? DRIVER_STATIC_MNL_NCSB : DRIVER_STATIC_MNL_JPCG;
      if (solver != 0 && nl == 2) driver = solver == 1 ? DRIVER_STATIC_MGNL_NCSB : DRIVER_STATIC_MGNL_JPCG;
      break;
    case ANALYSIS_DYNAMIC:
      if (solver != 0 && nl == 0) driver = solver == 1 ? DRIVER_DYNAMIC_LIN_NCSB : DRIVER_DYNAMIC_LIN_JPCG;
      break;
    case ANALYSIS_MODAL_ANALYSIS:
      // The solver class is not tested here, so a modal run gets its driver even with an unmatched
      // pair.
      if (nl == 0) driver = DRIVER_MODAL_ANALYSIS;
      break;
    case ANALYSIS_MODAL_SUPERPOSITION:
      if (nl == 0) driver = DRIVER_MODAL_SUPERPOSITION;
      break;
    case ANALYSIS_THERMAL_STEADY_STATE:
      if (solver != 0 && nl == 0)
        driver = solver == 1 ? DRIVER_THERMAL_STEADY_NCSB : DRIVER_THERMAL_STEADY_JPCG;
      break;
    case ANALYSIS_THERMAL_TRANSIENT:
      if (solver != 0 && nl == 0)
        driver = solver == 1 ? DRIVER_THERMAL_TRANSIENT_LIN_NCSB : DRIVER_THERMAL_TRANSIENT_LIN_JPCG;
      if (solver != 0 && nl == 1)
        driver = solver == 1 ? DRIVER_THERMAL_TRANSIENT_NL_NCSB : DRIVER_THERMAL_TRANSIENT_NL_JPCG;
      break;
    case ANALYSIS_TRANSIENT:
      // The linear class has no driver here, unlike in the other types: this type accepts nl = 1
      // alone.
      if (solver != 0 && nl == 1) driver = solver == 1 ? DRIVER_TRANSIENT_MNL_NCSB : DRIVER_TRANSIENT_MNL_JPCG;
      break;
    default:
      break;
  }
  // Modal runs choose their solver path themselves; every other run needs a matching pair.
  const bool pairNeeded = p->AnalysisType != ANALYSIS_MODAL_ANALYSIS && p->AnalysisType != ANALYSIS_MODAL_SUPERPOSITION;
  // This test comes before the general one, so when both the pair and the nonlinearity are
  // unsuitable, the message is about the pair. An unknown analysis type with an unmatched pair
  // ends here as well.
  if (driver == 0 && solver == 0 && pairNeeded) {
    char msg[512];
    std::snprintf(msg, sizeof msg,
                  "The selected type of analysis is not available yet.\n"
                  "STIFFNESS_MATRIX_STORAGE_TECHNIQUE %d and SYSTEM_LIN_EQ_ALGORITHM %d do not match: the pairs that "
                  "exist are 1 _SYMMETRIC_NONCONSTANT_SEMIBAND with 1 _GAUSS_ELIM and 2 _SYMMETRIC_SPARSE with "
                  "2 _ITERATIVE_JPCG.\n"
                  "Please change the options in the <MAIN_PARAMETERS> block.",
                  p->StorageTechnique, p->LinEqAlgorithm);
    errexit(msg, 0);
  }
  // What remains is a type out of range or a nonlinearity class the type does not take. The texts
  // are indexed by AnalysisType, so a new type needs its entry at the same position.
  if (driver == 0) {
    // The field and value that leave no driver, and what the type takes.
    static const char* const kTakes[] = {
        nullptr,
        "_STATIC: linear, materially nonlinear, or materially and geometrically nonlinear",
        "_DYNAMIC: linear only (both flags 0)",
        "_MODAL_ANALYSIS: linear only (both flags 0)",
        "_MODAL_SUPERPOSITION: linear only (both flags 0)",
        "_THERMAL_STEADY_STATE: linear only (both flags 0)",
        "_THERMAL_TRANSIENT: linear or materially nonlinear (GEOMETRICALLY_NONLINEAR_PROBLEM 0)",
        "_TRANSIENT: materially nonlinear only (MATERIALLY_NONLINEAR_PROBLEM 1, GEOMETRICALLY_NONLINEAR_PROBLEM 0)"};
    char line[400];
    // Keeps the kTakes index within 1 to 7; the null entry at 0 is therefore never formatted.
    if (p->AnalysisType < ANALYSIS_STATIC || p->AnalysisType > ANALYSIS_TRANSIENT)
      std::snprintf(line, sizeof line, "ANALYSIS_TYPE %d: the types are 1 _STATIC to 7 _TRANSIENT.\n", p->AnalysisType);
    else
      std::snprintf(line, sizeof line,
                    "ANALYSIS_TYPE %d with MATERIALLY_NONLINEAR_PROBLEM %d and GEOMETRICALLY_NONLINEAR_PROBLEM %d:\n"
                    "%s.\n",
                    p->AnalysisType, static_cast<signed char>(p->MaterNonlinear),
                    static_cast<signed char>(p->GeomNonlinear), kTakes[p->AnalysisType]);
    // A null note is replaced by an empty text because appending a null pointer to a std::string
    // is undefined. A note has to end in its own newline, or the closing sentence runs on behind
    // it.
    const std::string msg = std::string("The selected type of analysis is not available yet.\n") + line +
                            (note != nullptr ? note : "") + "Please change the options in the <MAIN_PARAMETERS> block.";
    errexit(msg.c_str(), 0);
  }
  // The result is a nonzero driver code, which relies on errexit not returning.
  return driver;
}

// Returns string literals, which live for the whole run and must not be freed. A new driver code
// needs a case here as well as in the selection above.
const char* AnalysisDriverName(int driver) {
  switch (driver) {
    case DRIVER_STATIC_LIN_NCSB: return "MainStaticLinGaussElimNCSB";
    case DRIVER_STATIC_LIN_JPCG: return "MainStaticLinIterJacPreConjGrad";
    case DRIVER_STATIC_MNL_NCSB: return "MainStaticMaterNonlinGaussElimNCSB";
    case DRIVER_STATIC_MNL_JPCG: return "MainStaticMaterNonlinIterJacPreConjGrad";
    case DRIVER_STATIC_MGNL_NCSB: return "MainStaticMaterGeomNonlinGaussElimNCSB";
    case DRIVER_STATIC_MGNL_JPCG: return "MainStaticMaterGeomNonlinIterJacPreConjGrad";
    case DRIVER_DYNAMIC_LIN_NCSB: return "MainDynamicLinGaussElimNCSB";
    case DRIVER_DYNAMIC_LIN_JPCG: return "MainDynamicLinIterJacPreConjGrad";
    case DRIVER_MODAL_ANALYSIS: return "MainLinModalAnalysis";
    case DRIVER_MODAL_SUPERPOSITION: return "MainLinModalSuperposition";
    case DRIVER_THERMAL_STEADY_NCSB: return "MainThermalSteadyLinGaussElimNCSB";
    case DRIVER_THERMAL_STEADY_JPCG: return "MainThermalSteadyLinIterJacPreConjGrad";
    case DRIVER_THERMAL_TRANSIENT_LIN_NCSB: return "MainThermalTransientLinGaussElimNCSB";
    case DRIVER_THERMAL_TRANSIENT_LIN_JPCG: return "MainThermalTransientLinIterJacPreConjGrad";
    case DRIVER_THERMAL_TRANSIENT_NL_NCSB: return "MainThermalTransientNonlinGaussElimNCSB";
    case DRIVER_THERMAL_TRANSIENT_NL_JPCG: return "MainThermalTransientNonlinIterJacPreConjGrad";
    case DRIVER_TRANSIENT_MNL_NCSB: return "MainTransientMaterNonlinGaussElimNCSB";
    case DRIVER_TRANSIENT_MNL_JPCG: return "MainTransientMaterNonlinIterJacPreConjGrad";
    // Code 0 and values outside the enumeration end here. No return follows, so InternalError must
    // not come back.
    default: InternalError(__FILE__, __LINE__);
  }
}
