// Von Mises plane stress of the frictional plasticity _NLMM124 (a Drucker-Prager cone
// without friction, F = sqrt(J2) - (2/sqrt3) c(kappa)): the return as one scalar equation
// in the plastic multiplier, solved inside a bracket for any trial stress down to the
// collapse of the cohesion, and its consistent tangent with the softening of c.
//
// Stress (sxx, syy, txy), strain (exx, eyy, gxy), 1-based, n = 3.
#pragma once

#include "materials/plasticity/frictional_parameters.h"

struct PlaneStressMisesReturn {
  double dLambda, kappa, eq;
  double sigma[4];
  double dEpsP[4];  // in-plane plastic strain increment (engineering shear)
};

// Return of the trial stress from kappa0 (the trial lies outside the surface). False
// only where the scalar equation has no bracket (not a state of the law).
bool PlaneStressMisesReturn_NLMM124(const Nlmm124Material& p, const double* trial, double kappa0,
                                    PlaneStressMisesReturn* out);

// Consistent tangent (3 x 3) of the return that ended at the stress s with dlambda and
// kappa; false where the stress has no deviator left to form it from (the collapsed
// point), so that the caller puts another matrix in its place.
bool PlaneStressMisesTangent_NLMM124(const Nlmm124Material& p, const double* s, double dLambda, double kappa,
                                     double** Dep);
