// The tensile strength a sampling point of a softening concrete takes from its law.
#pragma once

// The points of an element in a uniform state reach the strength in the same step, and
// which of them then opens is a bifurcation: left alone, the round-off of the element's
// coordinates decides it, and the same element turned in its plane opens another row.
// Each point gives up a trace of 1e-9 of the strength per its number in the element (far
// above the round-off, far below anything a test of the material could see), so that the
// numbering decides it, which turns with the mesh.
inline double PointTensileStrength(double ft, int point) {
  return ft * (1.0 - 1e-9 * (point > 1 ? point - 1 : 0));
}

// So between elements: where the points of a part strained uniformly pass the peak
// together, the state in which they all soften is not stable, and which of them open is
// left to the rounding of the iterations. The run then lowers the tensile strength of the
// plane concrete of one element there by this share for the rest of the run, and the
// crack forms through it at any step.
inline constexpr double kLoweredTensileStrength = 1e-5;
void LowerTensileStrengthAt(int e);  // e >= 1
void ForgetLoweredTensileStrengths();
bool TensileStrengthLoweredAt(int e);
inline double ElementTensileStrength(double ft, int point, int element) {
  const double f = PointTensileStrength(ft, point);
  return TensileStrengthLoweredAt(element) ? f * (1.0 - kLoweredTensileStrength) : f;
}
