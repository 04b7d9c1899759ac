/*
 * Keeps the numbers of the elements with lowered strength in one sorted list without duplicates,
 * shared by all callers until cleared, so that a lookup is a binary search.
 */
#include "materials/strength_trace.h"

#include <algorithm>
#include <vector>

namespace {
std::vector<int> lowered;  // sorted
}  // namespace

void LowerTensileStrengthAt(int e) {
  const auto at = std::lower_bound(lowered.begin(), lowered.end(), e);
  if (at == lowered.end() || *at != e) lowered.insert(at, e);
}
void ForgetLoweredTensileStrengths() { lowered.clear(); }
bool TensileStrengthLoweredAt(int e) {
  return e >= 1 && !lowered.empty() && std::binary_search(lowered.begin(), lowered.end(), e);
}
