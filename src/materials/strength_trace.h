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
