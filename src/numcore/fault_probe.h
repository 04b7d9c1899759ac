// Where an iterate of a nonlinear run can fail, each place asks the fault probe whether
// it fails there. The tests of the drivers' failure handling install a probe to make any
// of these failures happen at a chosen iterate; the program installs none, and every
// question is then the test of a null pointer.
#pragma once

enum class FaultSite {
  kIterate,            // a Newton iterate begins: a the combination, b the iteration (not a failure)
  kConjugateGradient,  // a conjugate-gradient iteration: a its number
  kElimination,        // a profile elimination has ended: a the order of the system
  kMaterialReturn,     // the stress of a continuum point: a the element, b the sampling point
  kInvertedElement,    // the deformation gradient of a point: a the element, b the sampling point
  kConvergence,        // the norm of an iterate is below the tolerance
  kHeldBranch,         // the held softening branches of a converged iterate: a the combination
  kSnapThrough,        // the jump of a limit point to the state kept or by a push: a the combination
  kStrideThrough,      // the stride on past a limit point: a the combination
  kStrideBack,         // a step of the stride's path back toward the combination's end: a the combination
  kRelaxStep,          // a step of the relaxation past a limit point fails, its points flipping between
                       // loading and unloading: a the combination, b the way (0 plain, 1 those points held)
};

// Answers true where the place is to fail.
using FaultProbe = bool (*)(FaultSite site, int a, int b);

// Installs the probe (null: none).
void SetFaultProbe(FaultProbe probe);
// The probe's answer; false without one.
bool FaultProbed(FaultSite site, int a = 0, int b = 0);
