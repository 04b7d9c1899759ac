// Careless values of the option blocks, each refused at read naming its field and value,
// or warned about at the start of a run that goes on: arc-length increments, load factors
// and weights that give no step or no number, tolerances that accept any iterate or
// nearly any, an analysis type that does not exist, and a history option that leaves the
// laws' curves.
#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <string>

#include "crack_bars.h"
#include "linear_model.h"
#include "model/material.h"
#include "model/mesh.h"
#include "support/datafile_writer.h"
#include "support/nonlinear_job.h"
#include "support/run_program.h"
#include "support/testfiles.h"

namespace tw = testmodel;

namespace {

// A Truss2D bar along x2 held at its first point, pulled at the other in two
// combinations of a materially nonlinear run, with the arc length on from the second:
// displacement control of the pulled dof by 1e-4 a combination.
tw::Model ArcBar() {
  linmodel::Job j;
  linmodel::AddPoint2D(j, 0.0, 0.0, linmodel::kPlaneMask, "011000");
  linmodel::AddPoint2D(j, 1.0, 0.0, linmodel::kPlaneMask, "001000");
  tw::AddRecord(j.model, "<LINEAR_ISOTROPIC_MATERIALS>", tw::LinIsoMaterial("steel", 0.0, 1e-5, 2e5, 0.3));
  tw::AddRecord(j.model, "<CROSS_SECTION_AREAS>", tw::CrossSectionArea("bar", 1.0));
  tw::AddElement(j.model, {1, 2});
  tw::AddRecord(j.model, "<ELEMENT_PROPERTIES>", tw::ElementProperty(1, 1, _TRUSS_2D, MAT_LIN_ISO, 1, GEOM_CS_AREA, 1));
  j.model.loadCases = {linmodel::LoadCase({tw::PointLoad(2, {0, 10.0, 0, 0, 0, 0})})};
  nonlinrun::Factors(j.model, {0.5, 1.0});
  nonlinrun::Iterate(j.model.main, 1e-8, 20);
  j.model.main.arcLength = 1;
  j.model.main.maxArcLengthCombinations = 2;
  tw::ArcLengthParams& a = j.model.arcLength;
  a.displActive = 1;
  a.displPoint = 2;
  a.displDof = 2;
  a.displIncrement = 1e-4;
  return j.model;
}

// The radius constraint in place of the displacement control.
tw::Model RadiusBar() {
  tw::Model m = ArcBar();
  m.arcLength.displActive = 0;
  return m;
}

// A cracking plane-stress bar pulled within its elastic range: laws with a history.
tw::Model CrackBar() { return crackbars::PlaneBar(MAT_NLMM101, 1, 1, 3.0, 1, {0.0001}).job.model; }

struct Careless {
  const char* name;
  std::function<tw::Model()> model;
  std::function<void(tw::Model&)> edit;
  bool refused;      // else warned, and the run ends in success
  std::string text;  // what the error stream must hold
};

const std::string kMain = "   -> Block name: <MAIN_PARAMETERS>\n\nERROR:\n";
const std::string kArc = "   -> Block name: <ARC_LENGTH_PARAMETERS>\n\nERROR:\n";

const auto LoadFactor = [](double f) { return [f](tw::Model& m) { m.arcLength.loadFactor = f; }; };

const Careless kCareless[] = {
    {"DisplacementIncrement0", ArcBar, [](tw::Model& m) { m.arcLength.displIncrement = 0.0; }, true,
     kArc + "Invalid DISPLACEMENT_INCREMENT: 0 with DISPLACEMENT_CONTROL"},
    {"RelativeIncrement0", RadiusBar,
     [](tw::Model& m) {
       tw::ArcLengthParams& a = m.arcLength;
       a.relActive = 1, a.relPointA = 1, a.relPointB = 2, a.relIncrement = 0.0;
     },
     true, kArc + "Invalid RELATIVE_DISPLACEMENT_INCREMENT: 0 with RELATIVE_DISPLACEMENT_CONTROL"},
    {"LoadFactor0", RadiusBar, LoadFactor(0.0), true, kArc + "Invalid LOAD_FACTOR: 0 (valid: 1e-3 to 1e3"},
    {"LoadFactorTiny", RadiusBar, LoadFactor(1e-300), true, kArc + "Invalid LOAD_FACTOR: 1e-300 (valid"},
    {"LoadFactor1e-12", ArcBar, LoadFactor(1e-12), true, kArc + "Invalid LOAD_FACTOR: 1e-12 (valid"},
    {"LoadFactor1e-4", ArcBar, LoadFactor(1e-4), true, kArc + "Invalid LOAD_FACTOR: 0.0001 (valid"},
    {"LoadFactor1e6", RadiusBar, LoadFactor(1e6), true, kArc + "Invalid LOAD_FACTOR: 1e+06 (valid"},
    {"LoadFactorMinus1e6", RadiusBar, LoadFactor(-1e6), true, kArc + "Invalid LOAD_FACTOR: -1e+06 (valid"},
    {"Psi1e300", RadiusBar, [](tw::Model& m) { m.arcLength.forceDisplScaling = 1e300; }, true,
     kArc + "Invalid FORCE_DISPLACEMENT_SCALING_FACTOR: 1e+300 (valid: 0 to 1e100"},
    {"PsiNegative", RadiusBar, [](tw::Model& m) { m.arcLength.forceDisplScaling = -1.0; }, true,
     kArc + "Invalid FORCE_DISPLACEMENT_SCALING_FACTOR: -1 (valid"},
    {"ConstantRadius2", RadiusBar, [](tw::Model& m) { m.arcLength.constantRadius = 2; }, true,
     kArc + "Invalid CONSTANT_RADIUS flag: 2 (valid: 0 to 1)."},
    {"Tolerance1", ArcBar, [](tw::Model& m) { m.main.tolerance = 1.0; }, true,
     kMain + "Invalid TOLERANCE_IN_EACH_COMBINATION: 1 (it must be below 1"},
    {"Tolerance1e300", CrackBar, [](tw::Model& m) { m.main.tolerance = 1e300; }, true,
     kMain + "Invalid TOLERANCE_IN_EACH_COMBINATION: 1e+300 (it must be below 1"},
    {"AnalysisType9", ArcBar, [](tw::Model& m) { m.main.analysisType = 9; }, true,
     "The selected type of analysis is not available yet.\nANALYSIS_TYPE 9: the types are 1 _STATIC to 7 "
     "_TRANSIENT.\n"},
    {"Tolerance0.1", ArcBar, [](tw::Model& m) { m.main.tolerance = 0.1; }, false,
     "   -> TOLERANCE_IN_EACH_COMBINATION: 0.1\n\nWARNING:\nA tolerance above 1e-2"},
    {"PathDependent", CrackBar, [](tw::Model& m) { m.main.pathBehavior = 2; }, false,
     "   -> PATH_BEHAVIOR: _DEPENDENT\n\nWARNING:\nWith PATH_BEHAVIOR _DEPENDENT every iteration"},
};

}  // namespace

class CarelessFields : public testing::TestWithParam<Careless> {
 protected:
  void SetUp() override { dir_ = MakeScratchDirectory(); }
  void TearDown() override { RemoveDirectory(dir_); }
  std::string dir_;
  ChildLeakCheckOff leaks_;
};

TEST_P(CarelessFields, NamedWhereRead) {
  const Careless& c = GetParam();
  tw::Model m = c.model();
  c.edit(m);
  tw::WriteDataFile(dir_ + "/job1", m);
  WriteTextFile(dir_ + "/job1_ctrl.dat", "<OUTPUT_CONTROL>\n</OUTPUT_CONTROL>\n");
  const ChildResult r = RunProgram(VOLDE_EXE, {"job1"}, dir_);
  EXPECT_EQ(r.status, c.refused ? 1 : 0) << r.out << r.err;
  EXPECT_EQ(r.out.find("### Success ###") == std::string::npos, c.refused) << r.out;
  EXPECT_EQ(r.err.find("INTERNAL ERROR"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find(c.text), std::string::npos) << c.text << "\n" << r.err;
  // A refusal at read runs no combination.
  if (c.refused) {
    EXPECT_EQ(r.out.find("Combination"), std::string::npos) << r.out;
  }
}

INSTANTIATE_TEST_SUITE_P(Table, CarelessFields, testing::ValuesIn(kCareless),
                         [](const testing::TestParamInfo<Careless>& i) {
                           std::string n = i.param.name;
                           for (char& ch : n)
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return n;
                         });

// The models as written run to success without a warning: the table's refusals and
// warnings are the edited values'.
TEST_F(CarelessFields, SoundModelsRun) {
  for (const auto& model : {ArcBar, RadiusBar, CrackBar}) {
    tw::WriteDataFile(dir_ + "/job1", model());
    WriteTextFile(dir_ + "/job1_ctrl.dat", "<OUTPUT_CONTROL>\n</OUTPUT_CONTROL>\n");
    const ChildResult r = RunProgram(VOLDE_EXE, {"job1"}, dir_);
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(r.err.find("WARNING"), std::string::npos) << r.err;
  }
}
