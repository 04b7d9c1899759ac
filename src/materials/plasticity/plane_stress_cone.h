// Plane stress of the Drucker-Prager cones of the frictional plasticity _NLMM124 with a
// friction angle that does not change, F = sqrt(J2) + alpha I1 - k0 c(kappa) (von Mises:
// alpha = 0): the return as one scalar equation in the plastic multiplier, solved inside
// a bracket for any trial stress down to the collapse of the cohesion, and its consistent
// tangent with the softening of c.
//
// Stress (sxx, syy, txy), strain (exx, eyy, gxy), 1-based, n = 3.
#pragma once

#include "materials/plasticity/frictional_parameters.h"

struct PlaneStressConeReturn {
  double dLambda, kappa, eq;
  double sigma[4];
  double dEpsP[4];  // in-plane plastic strain increment (engineering shear)
};

// Does a plane-stress point of the law return by the scalar equation: a Drucker-Prager
// cone whose friction angle stays put, narrow enough that its plane-stress section is
// closed (alpha below 1/sqrt12: the inner cone always, the outer one up to 36.87
// degrees)?
bool PlaneStressConeServes(const Nlmm124Material& p);

// Return of the trial stress from kappa0 (the trial lies outside the surface). False
// only where the scalar equation has no bracket (not a state of the law).
bool PlaneStressConeReturn_NLMM124(const Nlmm124Material& p, const double* trial, double kappa0,
                                   PlaneStressConeReturn* out);

// Consistent tangent (3 x 3) of the return that ended at the stress s with dlambda and
// kappa (from kappa - dlambda |a| at the start of the step). The elastic matrix where the
// cohesion fell within the step from a thousandth of c0 or more to below a millionth of
// it; a trace of the elastic matrix where the point has no stress left to form a flow
// from. continuum: the tangent of the next return from the stress s, which starts with no
// flow (dlambda and the step's fall of the cohesion are not read): the continuum tangent of
// the surface at s, the limit of the consistent one as dlambda vanishes.
void PlaneStressConeTangent_NLMM124(const Nlmm124Material& p, const double* s, double dLambda, double kappa,
                                    double** Dep, bool continuum = false);
