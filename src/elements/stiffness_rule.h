// The integration rule of an element's linear stiffness as its routine reads it from the
// element property, and whether the rule is reduced: fewer points along a natural
// direction of one of its parts than integrate the element's stiffness in full. A reduced
// rule leaves the element modes of deformation whose strains vanish at every point (modes
// without strain energy): 1 for the 8-node quadrilateral under 2 x 2 points, 3 for the
// 9-node one, 6 for the 20-node hexahedron under 2 x 2 x 2. The layered shells take one
// rule (the G counts, 3 x 3 by default) for every part, with a point per layer.
#pragma once

#include <string>

struct MeshData;

struct StiffnessRule {
  int type;
  int nNodes;
  int dims;          // natural directions: 2 (quadrilaterals) or 3 (hexahedra, Ahmad shell)
  int parts;         // parts integrated with their own counts (1 to 3)
  char pattern[4];   // [1..parts] letters of the "<NUMERICAL_INTEGRATION>" counts: G, M, B or S
  int count[4][4];   // [part][direction] the counts the element routine takes
  int full[4][4];    // [part][direction] the least counts that leave no mode without energy
  bool layered;      // a layered shell: one rule in the plane for every part
};

// The rule of property `property` for elements of nNodes nodes; false for a type whose
// stiffness takes no such rule (lines, triangles, interfaces) and for the other nonlinear
// materials.
bool ElementStiffnessRule(const MeshData* mesh, int property, int nNodes, StiffnessRule* r);
// Some count below the full one.
bool StiffnessRuleReduced(const StiffnessRule& r);
// The counts as the user reads them: "2 x 2 x 2 points" or, with parts, "membrane 2 x 2,
// bending 2 x 2, shear 2 x 2 points".
std::string StiffnessRuleCounts(const StiffnessRule& r);
// The full rule (3 points along each direction of the plane, 2 through the Ahmad shell's
// thickness, in every part) and where the record gives it: "3 x 3 x 3 points (_G_S1_k,
// _G_S2_k, _G_S3_k of a <NUMERICAL_INTEGRATION> record)".
std::string StiffnessRuleRemedy(const StiffnessRule& r);
