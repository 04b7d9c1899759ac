// The table of docs/data-file.md that says which element types and material kinds take
// temperature loads and self weight: a model of one element of each row's type and kind
// (the linear kinds in a linear run, the others in a materially nonlinear run) under a
// uniform temperature variation, a differential one and gravity must run to success
// where the table says "yes" and stop in words where it says "no".
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "crack_bars.h"
#include "elements/kernel.h"
#include "linear_model.h"
#include "model/material.h"
#include "model/mesh.h"
#include "support/datafile_writer.h"
#include "support/nonlinear_job.h"
#include "support/result_readers.h"
#include "support/run_program.h"
#include "support/testfiles.h"

namespace tw = testmodel;

namespace {

// The corner coordinates of one element of the type in its own axes, and its node count.
std::vector<std::array<double, 3>> Corners(int type) {
  switch (GetElementTypeInfo(type).shapeCode) {
    case 3: return {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    case 4: return {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    case 5: return {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    case 6: return {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
    default: return {{0, 0, 0}, {1, 0, 0}};
  }
}

// The record r with the density rho and the expansion coefficient alpha in its first two
// values after the name.
tw::Rec WithDensity(tw::Rec r, double rho, double alpha = 1e-5) {
  int32_t length = 0;
  std::memcpy(&length, r.bytes.data(), sizeof length);
  const size_t at = sizeof length + static_cast<size_t>(length) + 1;
  std::memcpy(r.bytes.data() + at, &rho, sizeof rho);
  std::memcpy(r.bytes.data() + at + sizeof rho, &alpha, sizeof alpha);
  return r;
}

// The material record of a kind (values after the name), as the other run tests use them,
// with a density where the kind has one.
tw::Rec MaterialOfKind(int kind) {
  switch (kind) {
    case MAT_LIN_ISO: return tw::LinIsoMaterial("material", 2.4, 1e-5, 30000.0, 0.2);
    case MAT_NLMM101: case MAT_NLMM104: case MAT_NLMM141: case MAT_NLMM142:
      return WithDensity(crackbars::P1(kind, 1, 3.0, 1), 2.4);
    case MAT_NLMM102: case MAT_NLMM111: case MAT_NLMM151: return WithDensity(crackbars::S1(kind, 3.0, 1), 2.4);
    case MAT_NLMM121: return tw::Rec().S("c").Ds({2.4, 1e-5, 0.2, 30000, 30, 0.0022, 0.3, 0});
    case MAT_NLMM122: return tw::Rec().S("c").Ds({2.4, 1e-5, 0.2, 30000, 30, 3, 0.0022, 0.3});
    case MAT_NLMM123: return tw::Rec().S("c").Ds({2.4, 1e-5, 0.2, 30000, 30, 3, 0.0022, 0.3}).I(1);
    case MAT_NLMM124:
      return tw::Rec().S("c").Ds({2.4, 1e-5, 0.2, 30000}).I(2).I(1).Ds({30.0, 1.0}).I(1).Ds({0.5, 0.5, 1.0});
    case MAT_NLMM125:
      return tw::Rec().S("c").Ds({2.4, 1e-5, 0.2, 30000, 30, 3, 0.0022, 0.3}).I(1).Ds({0, 0, 0, 0, 0});
    case MAT_NLMM145: return tw::Rec().S("bars").Ds({7.85e-9, 1.2e-5, 2e5, 5000, 0.002, 400, 0.02, 0, 0.1, 600, 0});
    case MAT_NLMM201: return tw::Rec().S("steel").Ds({7.85, 1e-5, 0.0015, 300, 0.0015, 300, 0.5, 300, 1});
    case MAT_NLMM202: return tw::Rec().S("steel").Ds({7.85, 1e-5, 2e5, 5000, 0.002, 400, 0.01, 0, 0.1, 600});
    case MAT_NLMM210: return tw::Rec().S("c").Ds({2.4, 1e-5, 30000, 0.002, 30, 0.01, -0.00015, -3, -0.0006});
    case MAT_NLMM211:
      return tw::Rec().S("c").Ds({2.4, 1e-5, 0.2, 30000, 0.002, 30, 0.01, -3, 0.2, 0.5, 0.5, 0.2, 0.1}).I(1).D(100);
    case MAT_NLMM220:
      return tw::Rec().S("c").I(2).Ds({2.4, 1e-5, 30000, 0.002, 30, 0, -5000, 0.0035, 20, 0, 0.002, 38, 0, 0, 0});
    case MAT_NLMM298: return tw::Rec().S("c").Ds({2.4, 1e-5, 30000, 3, 30, 0.0035, 2e5, 1.5});
    case MAT_NLMM299: return tw::Rec().S("c").Ds({2.4, 1e-5, 30000, 3, 30, 0.002, 0.0035});
    default: ADD_FAILURE() << "no record of kind " << kind; return tw::Rec();
  }
}

std::string BlockOfKind(int kind) {
  if (kind == MAT_LIN_ISO) return "<LINEAR_ISOTROPIC_MATERIALS>";
  return "<" + std::string(kMaterialKindKeywords[kind]).substr(1) + ">";
}

// How a row's kind sits in the element: its own material, the layers of a layered shell,
// or the fibres of a fibre section.
enum class Holder { kOwn, kLayers, kFibres };

enum class Load { kTemperature, kDifferential, kGravity };



// One element of the type on the kind: every node held in every dof but the last one,
// free in its first dof; the load case holds the load. A nonlinear kind runs materially
// nonlinear in one combination.
linmodel::Job OneElement(int type, int kind, Holder holder, Load load) {
  const ElementTypeRow& row = GetElementTypeInfo(type);
  const std::string coordMask = std::string(row.coordMask).substr(1), dofMask = std::string(row.dofMask).substr(1);
  linmodel::Job j;
  std::vector<int32_t> nodes;
  const std::vector<std::array<double, 3>> corners = Corners(type);
  for (size_t k = 0; k < corners.size(); k++) {
    std::array<double, 3> x{0, 0, 0};
    size_t next = 0;
    for (size_t axis = 0; axis < 3; axis++)
      if (coordMask[axis] == '1') x[axis] = corners[k][next++];
    std::string fixity = dofMask;
    if (k + 1 == corners.size()) fixity[fixity.find('1')] = '0';
    nodes.push_back(linmodel::AddPoint3D(j, x[0], x[1], x[2], dofMask, fixity));
  }
  tw::AddElement(j.model, nodes);
  tw::AddRecord(j.model, BlockOfKind(kind), MaterialOfKind(kind));
  const bool line = row.shapeCode != 3 && row.shapeCode != 4 && row.shapeCode != 5 && row.shapeCode != 6;
  switch (holder) {
    case Holder::kOwn: {
      int geometry = 0;
      if (row.shapeCode == 3 || row.shapeCode == 4) {
        tw::AddRecord(j.model, "<LAMINATE_THICKNESSES>", tw::LaminateThickness("t", 0.1));
        geometry = GEOM_LAM_THICK;
      } else if (type == _FRAME_2D) {
        tw::AddRecord(j.model, "<FRAME_2D_CROSS_SECTIONS>", tw::Frame2DSection("s", {0.01, 0.0, 1e-5, 0.1}));
        geometry = GEOM_CS_2D;
      } else if (type == _FRAME_3D || type == _TIMOSHENKO_BEAM_3D) {
        tw::AddRecord(j.model, "<FRAME_3D_CROSS_SECTIONS>",
                      tw::Frame3DSection("s", {0.01, 0.8, 0.8, 2e-5, 1e-5, 1e-5, 0, 0, 0.1, 0.1, 0}));
        geometry = GEOM_CS_3D;
      } else if (line) {
        tw::AddRecord(j.model, "<CROSS_SECTION_AREAS>", tw::CrossSectionArea("a", 0.01));
        geometry = GEOM_CS_AREA;
      }
      tw::AddRecord(j.model, "<ELEMENT_PROPERTIES>",
                    tw::ElementProperty(1, 1, type, kind, 1, geometry, geometry != 0 ? 1 : 0));
      break;
    }
    case Holder::kLayers:
      tw::AddRecord(j.model, "<LAMINATE_THICKNESSES>", tw::LaminateThickness("t", 0.05));
      tw::AddRecord(j.model, "<LAYER_PROPERTIES>", tw::Rec().S("layer").I(kind).I(1).I(GEOM_LAM_THICK).I(1));
      tw::AddRecord(j.model, "<LAYER_PATTERNS>", tw::Rec().S("stack").IList({1, 1}));
      tw::AddRecord(j.model, "<ELEMENT_PROPERTIES>", tw::ElementProperty(1, 1, type, MAT_LAY_PATT, 1, 0, 0));
      break;
    case Holder::kFibres: {
      tw::FibrousMesh fm;
      fm.sections = {{{-0.05, -0.05}, {0.05, -0.05}, {0.05, 0.05}, {-0.05, 0.05}}};
      fm.elements = {{1, 2, 3, 4}};
      fm.properties = {tw::Rec().Is({1, 1, 1, 1, kind, 1, 1, 0})};
      j.model.fibrousMeshes.push_back(fm);
      tw::AddRecord(j.model, "<ELEMENT_PROPERTIES>", tw::ElementProperty(1, 1, type, MAT_FIB_MESH, 1, 0, 0));
      break;
    }
  }
  tw::LoadCase lc = linmodel::LoadCase({});
  switch (load) {
    case Load::kTemperature:
      lc.blocks["<TEMPERATURE_VARIATION>"] = {tw::Rec().I(1).DList({10.0})};
      break;
    case Load::kDifferential:
      lc.blocks["<DIFFERENTIAL_TEMPERATURE_VARIATION>"] = {tw::Rec().I(1).I(2).DList({10.0})};
      break;
    case Load::kGravity: lc.gravity = {0.0, 0.0, -9.81}; break;
  }
  j.model.loadCases = {lc};
  if (kind != MAT_LIN_ISO || holder != Holder::kOwn) {
    nonlinrun::Factors(j.model, {1.0});
    nonlinrun::Iterate(j.model.main, 1e-6, 20);
  }
  return j;
}

int TypeCode(const std::string& keyword) {
  for (int t = 1; t <= kNumElementTypes; t++)
    if (keyword == GetElementTypeInfo(t).keyword) return t;
  return 0;
}

int KindCode(const std::string& keyword) {
  for (int k = 1; k <= kMaterialKinds; k++)
    if (keyword == kMaterialKindKeywords[k]) return k;
  return 0;
}

// The words between backticks in a cell.
std::vector<std::string> Quoted(const std::string& cell) {
  std::vector<std::string> out;
  for (size_t a = cell.find('`'); a != std::string::npos; a = cell.find('`', cell.find('`', a + 1) + 1))
    out.push_back(cell.substr(a + 1, cell.find('`', a + 1) - a - 1));
  return out;
}

std::vector<std::string> Cells(const std::string& line) {
  std::vector<std::string> cells;
  std::istringstream in(line.substr(1));
  std::string cell;
  while (std::getline(in, cell, '|')) {
    const size_t a = cell.find_first_not_of(' '), b = cell.find_last_not_of(' ');
    cells.push_back(a == std::string::npos ? "" : cell.substr(a, b - a + 1));
  }
  return cells;
}

class LoadKindsDocs : public testing::Test {
 protected:
  void SetUp() override { dir_ = MakeScratchDirectory(); }
  void TearDown() override { RemoveDirectory(dir_); }
  // "yes" when the run succeeds with a load, "ignored" when it succeeds without any
  // (every displacement and reaction 0), "no" when it stops in words.
  std::string Outcome(const linmodel::Job& j, const std::string& what) {
    tw::WriteDataFile(dir_ + "/job", j.model);
    WriteTextFile(dir_ + "/job_ctrl.dat", "<OUTPUT_CONTROL>\n</OUTPUT_CONTROL>\n");
    const ChildResult r = RunProgram(OptimisedProgram(), {"job"}, dir_);
    EXPECT_TRUE(r.status == 0 || r.status == 1) << what << "\n" << r.err;
    EXPECT_EQ(r.err.find("INTERNAL ERROR"), std::string::npos) << what << "\n" << r.err;
    if (r.status != 0) {
      const size_t at = r.err.rfind("ERROR:\n");
      EXPECT_NE(at, std::string::npos) << what << "\n" << r.err;
      if (std::getenv("VOLDE_SHOW_REFUSALS") != nullptr && at != std::string::npos)
        std::printf("%s: %s\n", what.c_str(), r.err.substr(at + 7, r.err.find('\n', at + 7) - at - 7).c_str());
      return "no";
    }
    const resultfile::DisplReactFile dr = resultfile::ReadDisplReact(dir_ + "/job_dr.bin", j.layout.nF, j.layout.nP);
    double largest = 0.0;
    for (const auto& rec : dr.records) {
      for (double v : rec.free) largest = std::max(largest, std::fabs(v));
      for (double v : rec.react) largest = std::max(largest, std::fabs(v));
    }
    return largest > 0.0 ? "yes" : "ignored";
  }
  std::string dir_;
  ChildLeakCheckOff leaks_;
};

}  // namespace

// Each row: element types, the material kinds (with "layers" or "fibres" where the kind
// is a layer of a layered shell or a fibre of a fibre section), then "yes" or "no" for
// the uniform temperature variation, the differential one and gravity.
TEST_F(LoadKindsDocs, TemperatureAndGravityTableIsTheProgram) {
  const auto path = std::filesystem::path(__FILE__).parent_path().parent_path().parent_path() / "docs" / "data-file.md";
  std::ifstream in(path);
  std::string line;
  bool table = false;
  int checked = 0;
  while (std::getline(in, line)) {
    if (line.rfind("#", 0) == 0) table = line == "#### Temperature loads and self weight by element and material";
    if (!table || line.rfind("| `", 0) != 0) continue;
    const std::vector<std::string> cells = Cells(line);
    ASSERT_EQ(cells.size(), 5u) << line;
    const Holder holder = cells[1].find("layers") != std::string::npos   ? Holder::kLayers
                          : cells[1].find("fibres") != std::string::npos ? Holder::kFibres
                                                                         : Holder::kOwn;
    for (const std::string& typeName : Quoted(cells[0]))
      for (const std::string& kindName : Quoted(cells[1])) {
        const int type = TypeCode(typeName), kind = KindCode(kindName);
        ASSERT_NE(type, 0) << typeName;
        ASSERT_NE(kind, 0) << kindName;
        const std::pair<Load, const char*> loads[] = {
            {Load::kTemperature, "temperature"}, {Load::kDifferential, "differential"}, {Load::kGravity, "gravity"}};
        for (size_t k = 0; k < 3; k++) {
          const std::string what = typeName + " " + kindName + " " + loads[k].second;
          const std::string expected = cells[2 + k].substr(0, cells[2 + k].find(' '));
          EXPECT_EQ(Outcome(OneElement(type, kind, holder, loads[k].first), what), expected) << what;
          checked++;
        }
      }
  }
  EXPECT_GT(checked, 100);
}
