// The zero-energy modes of reduced integration rules as the cause of a singular stiffness
// matrix. A quadratic element under a reduced rule (the 2 x 2 points of 8- and 9-node
// quadrilaterals, the 2 x 2 x 2 of 20-node hexahedra) has modes of deformation without
// strain at its points. Its neighbours hold them in most meshes; where nothing does (a
// row of 20-node hexahedra one element across, 9-node quadrilaterals on point supports)
// the stiffness is singular although every point is held by sound elements. Once the
// elimination has found a pivot that vanishes, its null vector says which it is: a motion
// that deforms such elements without energy under their own rule but with energy under
// the full one is their modes', whereas a mechanism moves every element rigidly.
#pragma once

#include <string>

#include "assembly/sparse_rows.h"

struct MeshData;
struct MainWorkArrays;

// The words that name the cause where it is the modes of reduced rules: y[1..nF], a null
// vector of KFF in the free equations of w. Each element of linear material under a
// reduced rule (a layered shell as the linear shell of its rule) that the motion moves is
// given the motion: where its energy under the full
// rule is not nil and under its own rule is, it deforms in a mode of its rule. The words
// name the element that deforms most, its type, nodes, property record and rule, how many
// elements deform so and the full rule to give; "" where no element deforms so (a
// mechanism, elements without stiffness, or a model the arrays do not describe).
std::string ReducedRuleModeNote(const MeshData* mesh, const MainWorkArrays* w, const double* y);

// The sentence the solvers put after a refused pivot of free equation eq whose null
// vector is y: "\nIt is dof u3 of point n. 24." and ReducedRuleModeNote, or "" where that
// is empty or w names no model.
std::string ReducedRulePivotNote(const MainWorkArrays* w, int eq, const double* y);

// The same for a row of KFF without stiffness (free equation eq): its motion is the dof
// alone. One point per direction leaves the corner nodes of an 8- or 9-node element no
// stiffness at all (the derivatives of their shape functions vanish at the centre).
std::string ReducedRuleRowNote(const MainWorkArrays* w, int eq);

// Set-up of a run whose solver never meets the stiffness alone (the dynamic drivers
// factorise K with mass and damping, which carry a motion without strain energy: it would
// drift under the loads of the steps). Where an active element takes a reduced rule, the
// free-dof stiffness KFF (row lists of w's free equations, kept) is eliminated once; a
// refused pivot whose motion deforms such elements stops the run in the words of
// ReducedRulePivotNote. Rigid motions and mechanisms, which a dynamic run may carry,
// pass, and so does a matrix the elimination takes.
void CheckReducedRuleModesHeld(const MainWorkArrays* w, const SparseRowMatrix* KFF);
