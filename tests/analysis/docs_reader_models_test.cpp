// docs_reader_models.py writes models of the dynamic, modal, spring, interface and fibre
// half with docs/volde_writer.py alone, runs each and checks what docs/volde_results.py
// prints of it against a closed form.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/run_program.h"

// A Newmark first step from rest (u, then velocity 2u/dt and acceleration 4u/dt^2 read
// in the file's order, and the reaction with its inertia part); the one mode of a
// one-dof bar (sqrt(k/m)/2pi, the mass-normalised shape, static and dynamic participation
// 1); a one-sided point spring's force k u and a spring bed's force per length q from
// their histories; a bond interface's slip and stress at a prescribed slip on both
// branches of its law, and so the records of the cyclic bond (rising branch, plateau,
// unloading line), the bond with friction (line and surface, pressed across) and the
// cyclic bond with friction (its friction coefficient after the slip path); a fibre beam
// written with its fibrous mesh turning by M/EI, its fibre sub-points in their documented
// order; the sign of a differential temperature on 2-D and 3-D frames (the 2-D frame the
// same for every direction code); a temperature load on a fibre beam refused in words; the
// temperatures of a thermal run written per node into the stress run of the same points,
// as the modelling guide says.
TEST(Examples, DocsReaderPrintsDynamicModalSpringAndInterfaceResults) {
  const std::string python = FindPython3();
  if (python.empty()) GTEST_SKIP() << "python3 is not installed";
  const std::string dir = MakeScratchDirectory();
  const std::string script =
      std::filesystem::absolute(std::filesystem::path(__FILE__).parent_path() / "docs_reader_models.py").string();
  const std::string docs = std::filesystem::path(DocsPath("volde_writer.py")).parent_path().string();
  const ChildResult py = RunProgram(python, {script, docs, OptimisedProgram(), dir}, dir);
  EXPECT_EQ(py.status, 0) << py.out << py.err;
  for (const char* name : {"newmark_first_step ok", "one_mode ok", "point_spring_force ok", "line_spring_force ok",
                           "interface_slip ok", "cyclic_bond ok", "friction_bond ok", "cyclic_friction ok",
                           "fibre_beam ok", "differential_temperature ok", "fibre_beam_refuses_temperature ok",
                           "thermal_temperatures_into_stresses ok"})
    EXPECT_NE(py.out.find(std::string(name) + "\n"), std::string::npos) << name << "\n" << py.out;
  RemoveDirectory(dir);
}
