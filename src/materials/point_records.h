// The records of a material point in the run's history table: the current copy, which the
// iterates update, and the converged copy, the point's state at the start of the step.
#pragma once

#include "materials/history_data.h"
#include "materials/material_slots.h"
#include "numcore/numcore.h"

// Record `record` of the current copy of the kind's slot.
template <typename R>
R* PointRecord(int code, const NLMM_HD* hd, int record) {
  R* a = static_cast<R*>(hd->Entry[2 * NlmmSlotOfCode(code)]);
  if (a == nullptr || record < 1) InternalError(__FILE__, __LINE__);
  return &a[record];
}

// Record `record` of the converged copy of the kind's slot when every iterate restarts
// from it (history mode 1): the point's record at the start of the step; else null.
template <typename R>
const R* StepStartRecord(int code, const NLMM_HD* hd, int record) {
  const R* a = static_cast<const R*>(hd->Entry[2 * NlmmSlotOfCode(code) + 1]);
  if (hd->PathBehavior != 1 || a == nullptr || record < 1) return nullptr;
  return &a[record];
}
