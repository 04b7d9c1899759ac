// The words of the stops of a singular stiffness: which rigid motion the supports leave
// free, and what is missing at a dof of the unloaded model that nothing holds.
#pragma once

#include <array>
#include <string>
#include <vector>

struct MeshData;
struct MainWorkArrays;

// A rigid motion of the model as six coefficients [1..6]: translations along x1, x2, x3
// and rotations about the axes x1, x2, x3 through the centre c, the rotations scaled by
// 1 / size (size: the model's largest extent), so that each moves the model by lengths of
// order 1.
using RigidMotionCoefficients = std::array<double, 7>;

// The free rigid motions (at least one) named in one sentence: the motion, a translation
// along an axis or a rotation about an axis, and the point it moves most; where several
// are free, their count, with a translation named before a rotation:
// "The free motion is a translation along x2; it moves point n. 7."
std::string FreeMotionText(const MeshData* mesh, const MainWorkArrays* w, const double* c, double size,
                           const std::vector<RigidMotionCoefficients>& free);

// What is missing at free equation eq of a model whose stiffness is singular there before
// any load: where the point joins only bars and cables in one line and the dof moves it
// across that line, that such members resist nothing across it (a support or a link is
// missing, a cable would need tension in a geometrically nonlinear run, which cables do
// not take); elsewhere that a support or a link is missing there. Empty when eq names no
// dof of w.
std::string MissingHoldText(const MeshData* mesh, const MainWorkArrays* w, int eq);
