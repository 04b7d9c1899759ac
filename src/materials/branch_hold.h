// Held branches of softening points within one attempt at a step (an active set, as in
// contact). Where every iterate restarts a point from its converged record, a direction at
// the kink of its converged record (past its peak, between its falling envelope and an
// unloading or reloading line) takes the envelope when its strain passes the kink and the
// line otherwise, decided anew in every iterate; several such points near their kinks
// make the iterations cycle. A direction whose branch flips between iterates is held, from
// a late iteration on, on the branch it takes there, extended past the kink. At
// convergence a held direction whose strain lies on the other side of its kink changes its
// branch, once; an attempt that converges with it on the wrong side again fails, so that a
// converged state is always one of the law itself. An attempt may take the reversals of
// unloading and reloading rules as kinks too: where the strain turns back from the
// converged one the rule hands over to another, with another slope. The table lives
// outside the records and is empty outside an attempt.
#pragma once

#include <string>

#include "materials/point_context.h"

struct MeshData;

// kFalling: the branch past the kink in its sense (the falling envelope; at a reversal, the
// rule the direction is on); kUnloading: the branch before it (the line; the next rule).
enum class HeldBranch { kNone = 0, kFalling = 1, kUnloading = 2 };
// The direction number under which a point holds which principal axis each of its
// directions takes (kFalling: the axes turned past the kink between them).
constexpr int kAxesBranch = 0;

// The model has records of a kind whose points the holds, the reversals taken as kinks and
// the positive shear terms of turning crack axes act on: without one, an attempt with any
// of them is the plain attempt again.
bool ModelTakesBranchHolds(const MeshData* mesh);
// Opens the table of an attempt (no holds; with `hold` false the flips are only watched;
// with `reversals` the reversals are kinks too; with `falling` every stiffness formed while
// it is open takes the falling slopes as they are; with `positiveTurning` the shear terms of
// turning crack axes enter it by their magnitude) and closes it.
void OpenBranchHolds(bool hold, bool reversals = false, bool falling = false, bool positiveTurning = false);
// The open attempt takes the reversals of unloading and reloading rules as kinks.
bool ReversalsHeld();
void CloseBranchHolds();
// The branch direction dir of the point is held on in this iterate (kNone: free); `natural`
// is the one its law chooses, recorded for the flips and the check at convergence.
HeldBranch SettleBranch(const PointContext& at, int dir, HeldBranch natural);
// The branch direction dir is held on (kNone when free or the table is closed).
HeldBranch HeldBranchOf(const PointContext& at, int dir);
// A direction flipped late enough in the attempt to be held.
bool LateBranchFlips();
// Some direction is held in the attempt: its stiffness takes the falling slopes as they are.
bool AnyBranchHeld();
// The stiffness takes the falling slopes as they are: some direction is held, or the
// table was opened with `falling`.
bool FallingSlopesInStiffness();
// The stiffness takes the shear terms of turning crack axes by their magnitude.
bool PositiveTurningShear();
// At a converged iterate: 0 when every held direction lies on its branch; 1 when one that
// did not has changed its branch (the attempt iterates on); -1 when one that already
// changed does not (the attempt fails). `where` names a direction of the last kind.
int CheckBranchHolds(std::string* where);
