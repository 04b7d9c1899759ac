// The data file's structure, the parameter blocks and the choice of the analysis.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "model/fileio.h"
#include "model/loadcase.h"
#include "model/mesh.h"
#include "model/params.h"
#include "read_all.h"
#include "support/datafile_writer.h"
#include "support/read_back.h"
#include "support/testfiles.h"

using testmodel::Model;

namespace {

// A model whose every parameter field holds its own value.
Model DistinctParameterModel() {
  // Fields not assigned here keep the defaults of Model. No records are added either, so the file
  // written from this model has empty record blocks, which the round-trip test relies on.
  Model m;
  testmodel::MainParams& p = m.main;
  p.title = "Distinct values";
  // Type 6 with the flags 1 and 0 and with storage 2 and algorithm 2 further down is also a row
  // that the selection table below accepts.
  p.analysisType = 6;
  p.materNonlinear = 1;
  p.geomNonlinear = 0;
  p.kinematicDescription = 2;
  p.nPhases = 3;
  p.spare1 = 5;
  // The negative value shows that the sign survives the round trip.
  p.spare2 = -3;
  p.maxArcLengthCombinations = 11;
  p.storageTechnique = 2;
  p.linEqAlgorithm = 2;
  p.precondResidualDecay = 1.5e-9;
  p.thermalSteppingMethod = 3;
  p.thermalTheta = 0.5;
  p.iterativeAlgorithm = 4;
  p.convergenceCriterion = 3;
  p.tolerance = 2.5e-3;
  p.maxIterations = 77;
  p.nCombBeforeRestart = 12;
  p.addUnbalancedForces = 1;
  p.spare3 = 2;
  p.arcLength = 1;
  p.spare4 = 9;
  p.pathBehavior = 2;
  p.stiffMatEigenValues = 1;
  p.maxStiffMatEigenValues = 13;
  p.eigenValueTechnique = 2;
  p.eigenValueCombination = 14;
  p.eigenValueIteration = 15;
  testmodel::DynamicParams& d = m.dynamic;
  d.timeSteppingMethod = 3;
  d.gamma = 0.6;
  d.beta = 0.3025;
  d.alpha = -0.1;
  d.vibrationModeType = 2;
  d.modalSuperpositionProcedure = 3;
  // The round-trip test expects this number back as kValueNotGiven, compared exactly, so the
  // literal and that constant must be changed together.
  d.defaultModalDampingRatio = -1.23456789012e30;
  d.rayleighA0 = 0.125;
  d.rayleighA1 = 0.0625;
  testmodel::ArcLengthParams& a = m.arcLength;
  a.constantRadius = 1;
  a.radiusFactor = 1.25;
  a.loadFactor = 0.75;
  a.forceDisplScaling = 3.5;
  a.momentRotScaling = 4.5;
  // Both displacement controls are switched on at once, so that each group of fields has to come
  // back with its own values: point 21 for the first, points 31 and 32 for the second.
  a.displActive = 1;
  a.displPoint = 21;
  a.displDof = 5;
  a.displIncrement = -0.01;
  a.relActive = 1;
  a.relPointA = 31;
  a.relPointB = 32;
  a.relIncrement = 0.02;
  // The list counts from 0 here while the test reads it from index 1: the 0 in the middle must
  // come back as ParticipatingMassRatios[2].
  m.participatingMassRatios = {1, 0, 1};
  return m;
}

}  // namespace

// Writes the model, reads it back and compares field by field, then goes on reading from the same
// open file to its last byte. The doubles are compared exactly, since the same literal is written
// and expected and nothing may round it on the way.
TEST(DataFile, EmptyBlocksAndParametersRoundTrip) {
  Model model = DistinctParameterModel();
  // All four bytes are equal, so the word is the same in either byte order. Taken for a count by
  // mistake it would be 1515870810, far from the zeros expected below.
  model.headerWord = 0x5A5A5A5A;
  MeshData mesh;
  // The file stays open behind the last mesh block; the reads at the end of the test continue from
  // that position.
  FILE* fp = WriteAndReadMesh(model, &mesh);

  const MainParameters& p = mesh.Main;
  EXPECT_STREQ(p.MainTitle, "Distinct values");
  EXPECT_EQ(p.AnalysisType, 6);
  EXPECT_EQ(p.MaterNonlinear, 1);
  EXPECT_EQ(p.GeomNonlinear, 0);
  EXPECT_EQ(p.KinematicDescription, 2);
  EXPECT_EQ(p.nPhases, 3);
  // These four counts are not set by DistinctParameterModel; they are 0 because the model holds no
  // such records.
  EXPECT_EQ(p.nFibrousMeshes, 0);
  EXPECT_EQ(p.nContactCases, 0);
  EXPECT_EQ(p.nLoadCases, 0);
  EXPECT_EQ(p.nCombinations, 0);
  EXPECT_EQ(p.Spare1, 5);
  EXPECT_EQ(p.Spare2, -3);
  EXPECT_EQ(p.MaxArcLengthCombinations, 11);
  EXPECT_EQ(p.StorageTechnique, 2);
  EXPECT_EQ(p.LinEqAlgorithm, 2);
  EXPECT_EQ(p.PrecondResidualDecay, 1.5e-9);
  EXPECT_EQ(p.ThermalSteppingMethod, 3);
  EXPECT_EQ(p.ThermalTheta, 0.5);
  EXPECT_EQ(p.IterativeAlgorithm, 4);
  EXPECT_EQ(p.ConvergenceCriterion, 3);
  EXPECT_EQ(p.Tolerance, 2.5e-3);
  EXPECT_EQ(p.MaxIterations, 77);
  EXPECT_EQ(p.nCombBeforeRestart, 12);
  EXPECT_EQ(p.AddUnbalancedForces, 1);
  EXPECT_EQ(p.Spare3, 2);
  EXPECT_EQ(p.ArcLength, 1);
  EXPECT_EQ(p.Spare4, 9);
  EXPECT_EQ(p.PathBehavior, 2);
  EXPECT_EQ(p.StiffMatEigenValues, 1);
  EXPECT_EQ(p.MaxStiffMatEigenValues, 13);
  EXPECT_EQ(p.EigenValueTechnique, 2);
  EXPECT_EQ(p.EigenValueCombination, 14);
  EXPECT_EQ(p.EigenValueIteration, 15);

  const DynamicAnalysisParameters& d = mesh.Dynamic;
  EXPECT_EQ(d.TimeSteppingMethod, 3);
  EXPECT_EQ(d.Gamma, 0.6);
  EXPECT_EQ(d.Beta, 0.3025);
  EXPECT_EQ(d.Alpha, -0.1);
  EXPECT_EQ(d.VibrationModeType, 2);
  EXPECT_EQ(d.ModalSuperpositionProcedure, 3);
  EXPECT_EQ(d.DefaultModalDampingRatio, kValueNotGiven);
  EXPECT_EQ(d.RayleighA0, 0.125);
  EXPECT_EQ(d.RayleighA1, 0.0625);

  const ArcLengthParameters& a = mesh.ArcLength;
  EXPECT_EQ(a.ConstantRadius, 1);
  EXPECT_EQ(a.RadiusFactor, 1.25);
  EXPECT_EQ(a.LoadFactor, 0.75);
  EXPECT_EQ(a.ForceDisplScaling, 3.5);
  EXPECT_EQ(a.MomentRotScaling, 4.5);
  EXPECT_EQ(a.Displ.Active, 1);
  EXPECT_EQ(a.Displ.Point, 21);
  EXPECT_EQ(a.Displ.Dof, 5);
  EXPECT_EQ(a.Displ.Increment, -0.01);
  EXPECT_EQ(a.RelDispl.Active, 1);
  EXPECT_EQ(a.RelDispl.PointA, 31);
  EXPECT_EQ(a.RelDispl.PointB, 32);
  EXPECT_EQ(a.RelDispl.Increment, 0.02);
  EXPECT_EQ(mesh.ParticipatingMassRatios[1], 1);
  EXPECT_EQ(mesh.ParticipatingMassRatios[2], 0);
  EXPECT_EQ(mesh.ParticipatingMassRatios[3], 1);

  // Every record block is empty; the per-element lists of block 81 exist for no element.
  EXPECT_EQ(mesh.nElements, 0);
  EXPECT_EQ(mesh.nPoints, 0);
  EXPECT_EQ(mesh.nElemProps, 0);
  // With no records there is no array either, so a count of 0 goes with a null pointer.
  EXPECT_EQ(mesh.ElemProps, nullptr);
  EXPECT_EQ(mesh.nDiscontinuities, 0);
  // Material kinds are numbered from 1, so the loop includes kMaterialKinds itself.
  for (int k = 1; k <= kMaterialKinds; k++) EXPECT_EQ(mesh.nMaterials[k], 0) << k;
  EXPECT_EQ(mesh.nModalDampingRatios, 0);
  EXPECT_EQ(mesh.nThermalInitial, 0);

  // The load cases follow: here none, then the combinations and the closing tag.
  CombinationData* combinations;
  // This call is right at this position only because nLoadCases is 0; with load cases in the file,
  // their blocks would have to be read first.
  ReadCombinations(fp, &mesh, &combinations);
  EXPECT_EQ(combinations, nullptr);
  FreeCombinations(combinations, 0);
  // The closing tag and the zero bytes left check the whole path through the file: a block read
  // one byte too short or too long would put this read out of step.
  ReadTag("</VOLDE_DATA_FILE_V4.0>", fp, "_gl.bin");
  EXPECT_EQ(BytesLeft(fp), 0);
  CloseFile(fp);
  FreeMesh(&mesh);
}

// The same model with other block header words reads to the same option blocks (the
// reader clears the whole record first, so the records compare byte for byte).
TEST(DataFile, HeaderWordsAreIgnored) {
  std::string job = TestJobName();
  Model model = DistinctParameterModel();
  MeshData first;
  // The word 0 has to come first, because its round fills the reference that the other two rounds
  // are compared with.
  for (int32_t word : {0, -1, 123456789}) {
    model.headerWord = word;
    testmodel::WriteDataFile(job, model);
    // Runs the complete reader over the file as well; its result is not used, but a header word
    // that upset a later block would end the test here.
    ReadWholeDataFile(job);
    MeshData mesh;
    CloseFile(ReadDataFileMesh(job, &mesh));
    if (word == 0) {
      // The mesh of this round is not freed here: first takes over its contents, and they are
      // released once, after the loop. The later rounds free their own mesh.
      first = mesh;
      EXPECT_STREQ(first.Main.MainTitle, "Distinct values");
    } else {
      SCOPED_TRACE(word);
      EXPECT_EQ(std::memcmp(&mesh.Main, &first.Main, sizeof(MainParameters)), 0);
      EXPECT_EQ(std::memcmp(&mesh.Dynamic, &first.Dynamic, sizeof(DynamicAnalysisParameters)), 0);
      EXPECT_EQ(std::memcmp(&mesh.ArcLength, &first.ArcLength, sizeof(ArcLengthParameters)), 0);
      EXPECT_EQ(std::memcmp(mesh.ParticipatingMassRatios, first.ParticipatingMassRatios, 4), 0);
      EXPECT_EQ(mesh.nPoints, first.nPoints);
      EXPECT_EQ(mesh.nElements, first.nElements);
      FreeMesh(&mesh);
    }
  }
  FreeMesh(&first);
}

// Measures the bodies of three parameter blocks as distances between tags in the encoded bytes, so
// a field added, dropped or written with another width shows up even if writer and reader agree on
// it.
TEST(DataFile, MainParametersBodyHasItsFixedSize) {
  // Title "ab": 4 + 2 + 1 bytes, then the 113 bytes of the 32 other fields.
  Model model;
  model.main.title = "ab";
  std::vector<uint8_t> bytes = testmodel::EncodeDataFile(model);
  // Built from a byte range, the string keeps the zero bytes, so find also reaches tags behind
  // them.
  std::string text(bytes.begin(), bytes.end());
  // The body starts behind the tag and its terminating zero byte.
  size_t main = text.find("<MAIN_PARAMETERS>") + std::string("<MAIN_PARAMETERS>").size() + 1;
  // Steps back from the next tag over its 4-byte string length and the 4-byte header word of its
  // block, to the end of the main parameters.
  size_t next = text.find("<DYNAMIC_ANALYSIS_PARAMETERS>") - 4 - 4;
  EXPECT_EQ(next - main, 7u + 113u);
  // The tag has 29 characters and a terminating zero, hence 30. The 60 bytes are 3 int32 values
  // and 6 doubles: 12 + 48.
  size_t dyn = text.find("<DYNAMIC_ANALYSIS_PARAMETERS>") + 30;
  EXPECT_EQ(text.find("<GROUP_NAMES>") - 8 - dyn, 60u);
  // Here it is 23 characters and the zero. The 67 bytes are 6 doubles, 4 int32 values and 3
  // one-byte flags: 48 + 16 + 3.
  size_t arc = text.find("<ARC_LENGTH_PARAMETERS>") + 24;
  EXPECT_EQ(text.find("<DYNAMIC_INITIAL_CONDITIONS>") - 8 - arc, 67u);
}

// Three damaged files under one job name, each overwriting the one before. All must end with exit
// code 1 and the same message; EXPECT_EXIT runs the reader in a child process, so the test itself
// goes on.
TEST(DataFileDeath, MisplacedBlocksStopTheRun) {
  std::string job = TestJobName();
  // Anchored at both ends, so further error output would also fail the test.
  const std::string msg = "^\nERROR:\n" + InvalidFileRegex(job + "_gl.bin") + "\n\n$";
  // A block left out: drop the "<SUPPORTS>" block (header word, tag, count).
  std::vector<uint8_t> bytes = testmodel::EncodeDataFile(Model{});
  std::string text(bytes.begin(), bytes.end());
  // The block begins 8 bytes before its tag text: header word, then string length.
  size_t at = text.find("<SUPPORTS>") - 8;
  // 8 + 10 + 1 + 4 = 23 bytes. The block has to go as a whole, so that the reader meets an intact
  // block with the wrong tag.
  size_t len = 8 + std::string("<SUPPORTS>").size() + 1 + 4;
  std::vector<uint8_t> dropped(bytes);
  dropped.erase(dropped.begin() + static_cast<long>(at), dropped.begin() + static_cast<long>(at + len));
  testmodel::WriteBytes(job + "_gl.bin", dropped);
  EXPECT_EXIT(ReadWholeDataFile(job), testing::ExitedWithCode(1), msg);
  // Not a data file at all.
  testmodel::WriteBytes(job + "_gl.bin", testmodel::Rec().S("<OTHER_FILE>").bytes);
  EXPECT_EXIT(ReadWholeDataFile(job), testing::ExitedWithCode(1), msg);
  // A count where the file ends.
  std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + static_cast<long>(at + len - 2));
  // The cut is made in the undamaged bytes, for which the offsets were computed. Of the block's 23
  // bytes 21 remain: the full tag and two of the four count bytes.
  testmodel::WriteBytes(job + "_gl.bin", cut);
  EXPECT_EXIT(ReadWholeDataFile(job), testing::ExitedWithCode(1), msg);
}

// ---- choice of the analysis driver -------------------------------------------------------
struct SelectionCase {
  // The order matters, as the table rows fill these fields by position.
  int type, mnl, gnl, storage, algorithm;
  int driver;  // 0: refused
};

// Accepted rows must return their driver, refused rows must stop the run with a message naming the
// cause. Types 3 and 4 are accepted with storage and algorithm values that do not match, such as 7
// and 3; the other types need the pair 1/1 or 2/2.
TEST(AnalysisSelection, TableOfCombinations) {
  const SelectionCase cases[] = {
      {1, 0, 0, 1, 1, DRIVER_STATIC_LIN_NCSB},
      {1, 0, 0, 2, 2, DRIVER_STATIC_LIN_JPCG},
      {1, 1, 0, 1, 1, DRIVER_STATIC_MNL_NCSB},
      {1, 1, 0, 2, 2, DRIVER_STATIC_MNL_JPCG},
      {1, 1, 1, 1, 1, DRIVER_STATIC_MGNL_NCSB},
      {1, 1, 1, 2, 2, DRIVER_STATIC_MGNL_JPCG},
      {2, 0, 0, 1, 1, DRIVER_DYNAMIC_LIN_NCSB},
      {2, 0, 0, 2, 2, DRIVER_DYNAMIC_LIN_JPCG},
      {3, 0, 0, 7, 3, DRIVER_MODAL_ANALYSIS},
      {4, 0, 0, 1, 2, DRIVER_MODAL_SUPERPOSITION},
      {5, 0, 0, 1, 1, DRIVER_THERMAL_STEADY_NCSB},
      {5, 0, 0, 2, 2, DRIVER_THERMAL_STEADY_JPCG},
      {6, 0, 0, 1, 1, DRIVER_THERMAL_TRANSIENT_LIN_NCSB},
      {6, 0, 0, 2, 2, DRIVER_THERMAL_TRANSIENT_LIN_JPCG},
      {6, 1, 0, 1, 1, DRIVER_THERMAL_TRANSIENT_NL_NCSB},
      {6, 1, 0, 2, 2, DRIVER_THERMAL_TRANSIENT_NL_JPCG},
      {7, 1, 0, 1, 1, DRIVER_TRANSIENT_MNL_NCSB},
      {7, 1, 0, 2, 2, DRIVER_TRANSIENT_MNL_JPCG},
      // refused
      {1, 0, 0, 1, 2, 0},   // storage and algorithm disagree
      {1, 0, 0, 2, 3, 0},   // _ITERATIVE_ICFPCG
      {1, 0, 1, 1, 1, 0},   // geometric without material nonlinearity
      {1, 2, 0, 1, 1, 0},   // a flag of 2 is neither yes nor no
      {2, 1, 0, 1, 1, 0},   // nonlinear dynamic
      {3, 1, 0, 1, 1, 0},   // nonlinear modal analysis
      {4, 0, 1, 1, 1, 0},
      {5, 1, 0, 1, 1, 0},
      {6, 1, 1, 1, 1, 0},
      {7, 0, 0, 1, 1, 0},   // transient needs material nonlinearity
      {7, 1, 1, 2, 2, 0},
      {0, 0, 0, 1, 1, 0},
      {8, 0, 0, 1, 1, 0},
  };
  for (const SelectionCase& c : cases) {
    // Zeroed afresh for each row, so nothing carries over and fields outside the table are 0.
    MainParameters p{};
    p.AnalysisType = c.type;
    p.MaterNonlinear = static_cast<char>(c.mnl);
    p.GeomNonlinear = static_cast<char>(c.gnl);
    p.StorageTechnique = c.storage;
    p.LinEqAlgorithm = c.algorithm;
    if (c.driver != 0) {
      // On failure the five numbers are printed without gaps: 61022 is type 6, flags 1 and 0,
      // storage 2, algorithm 2.
      EXPECT_EQ(SelectAnalysisDriver(&p), c.driver) << c.type << c.mnl << c.gnl << c.storage << c.algorithm;
    } else {
      // Picks the expected second part of the message. Row {1, 0, 0, 1, 2} has no matching pair
      // and must get the text about storage and algorithm; row {8, 0, 0, 1, 1} has one, so the
      // analysis type is to blame.
      const bool pair = (c.storage == 1 && c.algorithm == 1) || (c.storage == 2 && c.algorithm == 2);
      const std::string second =
          pair || c.type == 3 || c.type == 4
              ? "ANALYSIS_TYPE -?[0-9]+[ :][^\n]*\n([^\n]*\n)?"
              : "STIFFNESS_MATRIX_STORAGE_TECHNIQUE [0-9]+ and SYSTEM_LIN_EQ_ALGORITHM [0-9]+ do not match: the pairs "
                "that exist are 1 _SYMMETRIC_NONCONSTANT_SEMIBAND with 1 _GAUSS_ELIM and 2 _SYMMETRIC_SPARSE with 2 "
                "_ITERATIVE_JPCG\\.\n";
      EXPECT_EXIT(SelectAnalysisDriver(&p), testing::ExitedWithCode(1),
                  "^\nERROR:\nThe selected type of analysis is not available yet\\.\n" + second +
                      "Please change the options in the <MAIN_PARAMETERS> block\\.\n\n$")
          << c.type << c.mnl << c.gnl << c.storage << c.algorithm;
    }
  }
  // Two samples of the names, one for each solver family; EXPECT_STREQ compares the text, not the
  // pointers.
  EXPECT_STREQ(AnalysisDriverName(DRIVER_STATIC_LIN_NCSB), "MainStaticLinGaussElimNCSB");
  EXPECT_STREQ(AnalysisDriverName(DRIVER_TRANSIENT_MNL_JPCG), "MainTransientMaterNonlinIterJacPreConjGrad");
}
