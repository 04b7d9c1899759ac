// Element mass and Rayleigh damping, and their global assembly into the free/prescribed
// row lists through the steps of the stiffness assembly.
#include <cstdio>

#include "assembly/assembly.h"
#include "dynamics/mass_damping.h"
#include "elements/behaviour.h"
#include "elements/elements.h"
#include "elements/kernel.h"
#include "elements/shell_solid.h"
#include "materials/material_table.h"
#include "model/mesh.h"
#include "model/outputcontrol.h"
#include "numcore/numcore.h"

// Forms element mass and Rayleigh damping matrices and gathers them into global free/prescribed
// row lists. Both global assemblies check the active elements first, then pass one shared loop a
// callback that allocates a single element matrix; the loop transforms, scatters and frees it. For
// damping, the callback builds stiffness and mass and combines them with the two factors of the
// material's record. Only the mass assembly goes on to complete and check the diagonals of its
// free rows, which needs finished row lists. An element type counts as having mass when its
// behaviour entry holds a mass routine.
bool ElementTypeHasMass(int type) { return ElementBehaviourOf(type).mass.run != nullptr; }

// The scan runs to the end without a break, so a later record overrides an earlier one: with
// matches at 2 and 5 the result is 5. Records are numbered from 1, which leaves 0 free to mean no
// match.
int FindRayleighRecord(int property, const MeshData* mesh) {
  const ElementProperty& p = mesh->ElemProps[property];
  int found = 0;
  for (int r = 1; r <= mesh->nRayleigh; r++)
    if (mesh->Rayleigh[r].Int1 == p.MaterialKind && mesh->Rayleigh[r].Int2 == p.MaterialNumber) found = r;
  return found;
}

// Stops at the first active element that fails, so later ones go unreported. It has to run before
// the assemblies, because Calc_Mg and Calc_Cg rely on the routine and the record being there.
void CheckDynamicElements(const MeshData* mesh, const int* ElemPropIndex, bool damped) {
  for (int e = 1; e <= mesh->nElements; e++) {
    const int prop = ElemPropIndex[e];
    // Group 0 marks an inactive element; it must be skipped before its number is used to look up a
    // property.
    if (prop == 0) continue;
    const ElementProperty& p = mesh->ElemProps[prop];
    const bool noMass = !ElementTypeHasMass(p.ElementType);
    // The record is searched only when damping is wanted, so a run with mass alone needs no
    // Rayleigh data.
    if (!noMass && (!damped || FindRayleighRecord(prop, mesh) != 0)) continue;
    // Flushing stdout first keeps the progress lines ahead of the diagnosis written to stderr.
    std::fflush(stdout);
    std::fprintf(stderr, "\nVerifying the elements of the dynamic analysis\n   -> Element: %d\n", e);
    std::fprintf(stderr, "   -> Element type: %s\n", GetElementTypeInfo(p.ElementType).keyword);
    std::fprintf(stderr, "   -> Material type: %s\n   -> Material: %d\n", MaterialKindName(p.MaterialKind),
                 p.MaterialNumber);
    // The type is reported before the material, so an element that fails both tests gets the
    // message about its type.
    if (noMass)
      errexit("The dynamic and modal analyses accept only the element types\n_TRUSS_2D, _TRUSS_3D, _FRAME_2D, "
              "_FRAME_3D, _MINDLIN_SHELL_QUAD,\n_AHMAD_SHELL_QUAD and _SOLID_HEXA.",
              0);
    errexit("The material of the element has no <RAYLEIGH_DAMPING_FACTORS> record.", 0);
  }
}

// The caller owns *M and releases it with freed2. Type 0 is an internal error, since inactive
// elements are skipped before this point.
void Calc_Mg(int element, int nNodes, int property, const char* OutputControl, const MeshData* mesh,
             const MainWorkArrays* w, double*** M) {
  const int type = mesh->ElemProps[property].ElementType;
  if (type == 0) InternalError(__FILE__, __LINE__);
  const int n = ElemMatSize(type, nNodes);
  allocd2(M, n, n);
  // Terms that the mass routine does not write stay 0.
  zerod2(*M, n, n);
  const ElementCall c = LinearElementCall(element, nNodes, property, n, OutputControl, mesh, w->ElemPropIndex,
                                          w->PointTypes, w->PointElemAdjacency);
  RunElemMat(ElementBehaviour[type].mass, type, c, *M);
}

// On return M holds a0 M and K holds a1 K, so neither can be used again as mass or stiffness. With
// a0 = 0.5, a1 = 0.01, M = 4 and K = 200, the term becomes 2 + 2 = 4.
void Calc_Cg(int n, int property, const MeshData* mesh, double*** C, double** K, double** M) {
  if (mesh->ElemProps[property].ElementType == 0) InternalError(__FILE__, __LINE__);
  const int r = FindRayleighRecord(property, mesh);
  // CheckDynamicElements with damped set has already stopped the run for a material without a
  // record, so a 0 here is an internal error.
  if (r == 0) InternalError(__FILE__, __LINE__);
  const double a0 = mesh->Rayleigh[r].A0, a1 = mesh->Rayleigh[r].A1;
  allocd2(C, n, n);
  for (int i = 1; i <= n; i++)
    for (int j = 1; j <= n; j++) {
      M[i][j] *= a0;
      K[i][j] *= a1;
      (*C)[i][j] = M[i][j] + K[i][j];
    }
}

namespace {

// Which matrix an assembly builds: its console line, print flag and letter.
struct GlobalMatKind {
  // Printed once, before the element loop starts.
  const char* line;
  // Index into OutputControl; the three matrices are printed when that entry is 'Y'.
  int printFlag;
  // Titles in the order FF, PF, PP, which the print calls rely on.
  const char* names[3];
  const char* letter;
};

// The element loop shared by the mass and damping assemblies; elemMat allocates the
// element matrix of an active element.
template <class ElemMat>
void AssembGlobalElemMat(const GlobalMatKind& kind, const char* OutputControl, const MeshData* mesh,
                         const MainWorkArrays* w, SparseRowMatrix* FF, SparseRowMatrix* PF, SparseRowMatrix* PP,
                         ElemMat elemMat) {
  // This work record carries the assembly state from the Begin call through each element to the
  // End call, so the calls must keep that order.
  StiffAssemblyWork a;
  BeginGlobalStiffAssembly(OutputControl, mesh, w, &a, FF, PF, PP);
  std::printf("\n%s", kind.line);
  for (int e = 1; e <= mesh->nElements; e++) {
    const int prop = w->ElemPropIndex[e];
    if (prop == 0) continue;
    const int nNodes = mesh->ElemNodeCount[e];
    const char* mask = GetElementTypeInfo(mesh->ElemProps[prop].ElementType).dofMask;
    // Each pass owns one element matrix: the callback allocates it and the loop frees it once its
    // terms are scattered.
    double** Me = elemMat(e, prop, nNodes);
    // The change to the nodes' special axes must come before the scatter, which adds the terms as
    // they stand.
    if (w->ElemHasSpecialCSNode[e]) TransformElemMatSpecialCS(e, nNodes, mask, Me, mesh, w->PointSpecialCS);
    AssembElemMatSparse(e, nNodes, mask, Me, &a, FF, PF, PP);
    freed2(Me);
    CompressElemPointRows(e, &a, FF, PF, PP);
    // Spring links add no mass or damping, but their points' rows close with them.
    CompressSpringLinkRows(e, &a, FF, PF, PP);
  }
  int64_t nFF, nPF, nPP;
  EndGlobalMatAssembly(&nFF, &nPF, &nPP, OutputControl, &a, FF, PF, PP);
  if (OutputControl[kind.printFlag] == 'Y') {
    // FF has a row per free dof, while PF and PP have a row per prescribed dof; hence nF here and
    // nP for the other two.
    PrintSparseMat(w->nF, kind.names[0], kind.letter, FF->count, FF->cols, FF->vals);
    PrintSparseMat(w->nP, kind.names[1], kind.letter, PF->count, PF->cols, PF->vals);
    PrintSparseMat(w->nP, kind.names[2], kind.letter, PP->count, PP->cols, PP->vals);
  }
}

}  // namespace

// Works on upper-triangle rows whose first stored term must be the diagonal. It changes only empty
// rows; the others are just tested.
void CheckGlobalMassMatRows(SparseRowMatrix* MFF) {
  for (int i = 1; i <= MFF->n; i++) {
    if (MFF->count[i] == 0) {
      // A massless free dof (the drill of a Mindlin shell): a lone zero diagonal.
      if (MFF->cols[i] != nullptr) freei1(MFF->cols[i]);
      if (MFF->vals[i] != nullptr) freed1(MFF->vals[i]);
      // An empty row may still own arrays, so they are released before the one-term arrays take
      // their place.
      alloci1(&MFF->cols[i], 1);
      allocd1(&MFF->vals[i], 1);
      MFF->cols[i][1] = i;
      MFF->vals[i][1] = 0.0;
      MFF->count[i] = 1;
      continue;
    }
    // Row 4 with columns 4, 7 passes; with 7 alone it stops the run.
    if (MFF->cols[i][1] != i) errexit("Null diagonal term in the global mass matrix (MFF)", 0);
    // A zero diagonal is accepted here; only a negative one stops the run.
    if (MFF->vals[i][1] < 0.0) errexit("Negative diagonal term in the global mass matrix (MFF)", 0);
  }
}

// Returns at the first nonzero term. The 0.0 diagonals put into empty rows do not count as mass,
// so the test works before or after that step. A model without free dofs passes.
void CheckModelHasMass(const SparseRowMatrix* MFF) {
  if (MFF->n == 0) return;
  for (int i = 1; i <= MFF->n; i++)
    for (int k = 1; k <= MFF->count[i]; k++)
      if (MFF->vals[i][k] != 0.0) return;
  std::fflush(stdout);
  std::fprintf(stderr, "\nVerifying the mass matrix of the modal analysis\n   -> Free dofs: %d\n", MFF->n);
  errexit("The model has no mass: every term of the mass matrix of its free dofs is 0 (the densities\n"
          "of its materials are 0, or its mass lies at supported dofs only), and a structure without\n"
          "mass has no vibration mode. Give the materials their mass densities (mass per volume, in\n"
          "the units of the model).",
          0);
}

void AssembGlobalMassMat(const char* OutputControl, const MeshData* mesh, const MainWorkArrays* w,
                         SparseRowMatrix* MFF, SparseRowMatrix* MPF, SparseRowMatrix* MPP) {
  // Must come first: a type without a mass routine would otherwise reach Calc_Mg with nothing to
  // run.
  CheckDynamicElements(mesh, w->ElemPropIndex, false);
  const GlobalMatKind kind{"Calculating and assembling the mass matrix of each element\n", OC_PRINT_MAT_M,
                           {"-- MFF:", "-- MPF:", "-- MPP:"}, "M"};
  AssembGlobalElemMat(kind, OutputControl, mesh, w, MFF, MPF, MPP, [&](int e, int prop, int nNodes) {
    double** Me;
    Calc_Mg(e, nNodes, prop, OutputControl, mesh, w, &Me);
    return Me;
  });
  // Runs after the shared loop has closed the assembly, when an empty row really means that no
  // element contributed.
  CheckGlobalMassMatRows(MFF);
}

void AssembGlobalDampingMat(const char* OutputControl, const MeshData* mesh, const MainWorkArrays* w,
                            SparseRowMatrix* CFF, SparseRowMatrix* CPF, SparseRowMatrix* CPP) {
  // Passing true also demands a Rayleigh record for each active element's material, which Calc_Cg
  // takes for granted.
  CheckDynamicElements(mesh, w->ElemPropIndex, true);
  const GlobalMatKind kind{"Calculating and assembling the damping matrix of each element\n", OC_PRINT_MAT_C,
                           {"-- CFF:", "-- CPF:", "-- CPP:"}, "C"};
  AssembGlobalElemMat(kind, OutputControl, mesh, w, CFF, CPF, CPP, [&](int e, int prop, int nNodes) {
    double **Ke, **Me, **Ce;
    Calc_Kg(e, nNodes, prop, OutputControl, mesh, w->ElemPropIndex, &Ke, w->PointTypes, w->PointElemAdjacency);
    const int n = ElemMatSize(mesh->ElemProps[prop].ElementType, nNodes);
    // An element with a mother element has its stiffness treated as an embedded cable before
    // Calc_Cg, so the a1 term uses the result.
    if (w->MotherElemIndex[e] > 0) CalcStiffEmbCable(e, n, OutputControl, mesh, w, Ke);
    Calc_Mg(e, nNodes, prop, OutputControl, mesh, w, &Me);
    // Ke and Me are scaled by this call and are only freed afterwards; Ce passes to the shared
    // loop, which frees it.
    Calc_Cg(n, prop, mesh, &Ce, Ke, Me);
    freed2(Me);
    freed2(Ke);
    return Ce;
  });
}
