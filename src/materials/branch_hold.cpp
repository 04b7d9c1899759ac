#include "materials/branch_hold.h"

#include <map>
#include <tuple>

#include "model/material.h"
#include "model/mesh.h"

namespace {

// A direction is held from this iteration on once its branch has flipped: earlier flips
// are the first corrections of a step finding their way.
constexpr int kFirstHeldIteration = 10;

struct Direction {
  int iteration = 0;
  HeldBranch previous = HeldBranch::kNone;  // the branch of the last earlier iterate
  HeldBranch current = HeldBranch::kNone;   // the branch of this iterate
  bool flipped = false;
  HeldBranch held = HeldBranch::kNone;
  bool changed = false;
};

using Key = std::tuple<int, int, int, int>;  // element, sampling point, layer, direction

struct Table {
  bool open = false;
  bool hold = false;      // holds are taken (else the flips are only watched)
  bool anyHeld = false;
  bool lateFlip = false;  // a direction flipped where it would be held
  bool reversals = false;  // the reversals of unloading and reloading rules are kinks too
  bool falling = false;    // every stiffness formed takes the falling slopes as they are
  bool positiveTurning = false;  // and the shear terms of turning axes by their magnitude
  std::map<Key, Direction> dirs;
};

Table& TheTable() {
  static Table t;
  return t;
}

}  // namespace

bool ModelTakesBranchHolds(const MeshData* mesh) { return mesh->nMaterials[MAT_NLMM211] > 0; }

void OpenBranchHolds(bool hold, bool reversals, bool falling, bool positiveTurning) {
  Table& t = TheTable();
  t = Table{};
  t.open = true;
  t.hold = hold;
  t.reversals = reversals;
  t.falling = falling;
  t.positiveTurning = positiveTurning;
}

bool LateBranchFlips() { return TheTable().lateFlip; }

bool ReversalsHeld() { return TheTable().open && TheTable().reversals; }

void CloseBranchHolds() { TheTable() = Table{}; }

HeldBranch SettleBranch(const PointContext& at, int dir, HeldBranch natural) {
  Table& t = TheTable();
  if (!t.open) return HeldBranch::kNone;
  Direction& d = t.dirs[Key{at.element, at.point, at.layer, dir}];
  if (d.iteration != at.iteration) {
    d.previous = d.current;
    d.iteration = at.iteration;
  }
  d.current = natural;
  if (d.previous != HeldBranch::kNone && natural != d.previous) d.flipped = true;
  if (d.held == HeldBranch::kNone && d.flipped && at.iteration >= kFirstHeldIteration) {
    t.lateFlip = true;
    if (t.hold) {
      d.held = natural;
      t.anyHeld = true;
    }
  }
  return d.held;
}

HeldBranch HeldBranchOf(const PointContext& at, int dir) {
  const Table& t = TheTable();
  if (!t.anyHeld) return HeldBranch::kNone;
  const auto it = t.dirs.find(Key{at.element, at.point, at.layer, dir});
  return it == t.dirs.end() ? HeldBranch::kNone : it->second.held;
}

bool AnyBranchHeld() { return TheTable().anyHeld; }

bool FallingSlopesInStiffness() { return TheTable().anyHeld || TheTable().falling; }

bool PositiveTurningShear() { return TheTable().positiveTurning; }

int CheckBranchHolds(std::string* where) {
  int result = 0;
  for (auto& [key, d] : TheTable().dirs) {
    if (d.held == HeldBranch::kNone || d.current == d.held) continue;
    if (!d.changed) {
      d.held = d.current;
      d.changed = true;
      if (result == 0) result = 1;
    } else {
      result = -1;
      const auto [element, point, layer, dir] = key;
      *where = PointPlace(element, point, layer) +
               (dir == kAxesBranch ? std::string(", the axes of its principal directions")
                                   : ", principal direction " + std::to_string(dir));
    }
  }
  return result;
}
