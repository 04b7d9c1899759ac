// Temperature loads of a load case: the loops over "<TEMPERATURE_VARIATION>" (linear and
// by behaviour code) and "<DIFFERENTIAL_TEMPERATURE_VARIATION>", the dispatchers by
// element type, and the element temperature variations of a combination.
#include <cmath>
#include <cstdio>

#include "assembly/assembly.h"
#include "elements/elements.h"
#include "elements/kernel.h"
#include "elements/locate.h"
#include "loads/load_kernel.h"
#include "materials/elastic.h"
#include "materials/material_point.h"

namespace {

// Both record loops call this before they use the number as an array index, so they depend on
// errexit not returning. Element numbers start at 1 and the upper bound is included: with
// nElements = 10, records naming 1 or 10 pass, while 0 and 11 end in the message.
void CheckRecordElement(int Element, int r, int block, int lc, const MeshData* m) {
  if (Element >= 1 && Element <= m->nElements) return;
  // Push out pending normal output first, so that the error text on stderr follows it instead of
  // landing in the middle.
  std::fflush(stdout);
  std::fprintf(stderr, "\nCalculating the thermal load contribution to the global load vector:\n");
  std::fprintf(stderr, "   -> Load case: %d\n", lc);
  std::fprintf(stderr, "   -> Block name: %s\n", LoadBlockKeywords[block]);
  std::fprintf(stderr, "   -> Counter: %d\n", r);
  std::fprintf(stderr, "   -> Element: %d\n", Element);
  errexit("The specified element does not exist.", 0);
}

// Mother element of embedded cable `cable`: the last element whose mother record lists
// it, with the cable's slot there.
void FindMotherElement(int cable, const MeshData* m, const int* MotherElemIndex, const EmbCableMotherRecord* records,
                       int* mother, int* slot) {
  *mother = 0;
  *slot = 0;
  // Without a mother table the outputs stay at 0, which the caller treats as "no mother found".
  if (MotherElemIndex == nullptr) return;
  for (int Element = 1; Element <= m->nElements; Element++) {
    // Record numbers start at 1, so a 0 here marks an element that holds no embedded cable.
    const int seq = MotherElemIndex[Element];
    if (seq == 0) continue;
    const EmbCableMotherRecord& rec = records[seq];
    // The scan does not stop at a match, so a later mother overwrites an earlier one: a cable
    // listed by elements 4 and 9 gives 9, with the slot it has in 9. The cost is a pass over the
    // whole mesh for every embedded-cable record.
    for (int k = 1; k <= rec.nCables; k++)
      if (rec.cables[k] == cable) {
        *mother = Element;
        *slot = k;
      }
  }
}

// The temperature loop; nonlinear = the loop of the nonlinear drivers.
struct NonlinearState {
  // The loop only forwards these values to Calc_Fg_TempVar_NL; the linear calls and both
  // embedded-cable calls do without them. The pointers belong to the caller of Calc_F_TempVar_NL
  // and are not released here.
  double TimeIncrement, Time;
  Index_HD* IndexHD;
  NLMM_HD* MaterialHD;
  const int* ElemToHD;
  double** ElemNodalValues;
};

// Handles one record at a time: checks the element, picks the linear or behaviour-dependent
// routine, lets it fill an element vector Fe and adds that vector to the global ones. A null nl
// means a linear analysis, and then the behaviour code is not even looked up. Embedded cables take
// a separate path at the end of the body, because their forces go to another element's nodes.
void TempVarLoop(const NonlinearState* nl, int lc, const char* OutputControl, const LoadCaseData* LoadCase,
                 const MeshData* m, const MainWorkArrays* Work, double* F_Free, double* F_Presc) {
  const int* MotherElemIndex = Work->MotherElemIndex;
  const int* ElemPropIndex = Work->ElemPropIndex;
  const char* PointTypes = Work->PointTypes;
  const PointList* adj = Work->PointElemAdjacency;
  const EmbCableMotherRecord* MotherElemRecords = Work->EmbCableMotherRecord;
  const LoadCaseParameters* params = &LoadCase->Params;
  for (int r = 1; r <= LoadCase->nTempVars; r++) {
    const int Element = LoadCase->TempVars[r].Element;
    CheckRecordElement(Element, r, LB_TEMPERATURE_VARIATION, lc, m);
    const int PropIndex = ElemPropIndex[Element];
    // An element without a property contributes nothing, and its record is passed over without a
    // message. The test must come before ElemProps is indexed.
    if (PropIndex == 0) continue;
    const int type = m->ElemProps[PropIndex].ElementType;
    bool linear = true;
    if (nl != nullptr) {
      // The choice is made per element, so one nonlinear run can mix both paths: codes L and G
      // keep the linear routine, M and N take the nonlinear one, and any other code is an internal
      // error.
      switch (CalcBehaviorType(PropIndex, &m->Main, m->ElemProps)) {
        case 'L':
        case 'G': linear = true; break;
        case 'M':
        case 'N': linear = false; break;
        default: InternalError(__FILE__, __LINE__);
      }
    }
    double* Fe;
    if (type != _EMB_CABLE_3D) {
      const int n = m->ElemNodeCount[Element];
      // Fe has six slots per node whatever the element type uses, so an 8-node element gets 48.
      // The loop does not clear it; the element routine has to set every entry, as those in
      // temperature_elements.cpp do by zeroing it first.
      allocd1(&Fe, 6 * n);
      if (linear)
        Calc_Fg_TempVar(6 * n, Element, type, lc, n, PropIndex, r, OutputControl, params, m, ElemPropIndex, Fe,
                        PointTypes, adj, LoadCase->TempVars);
      else
        Calc_Fg_TempVar_NL(6 * n, Element, type, lc, n, PropIndex, r, nl->TimeIncrement, nl->Time, nl->IndexHD,
                           OutputControl, params, m, nl->MaterialHD, nl->ElemToHD, ElemPropIndex, Fe,
                           nl->ElemNodalValues, PointTypes, adj, LoadCase->TempVars);
      AddElementLoadVector(LB_TEMPERATURE_VARIATION, r, Element, type, lc, n, "thermal", m, Work, Fe, F_Free, F_Presc);
      // Fe is sized for this element alone, so it is released before the next record. The continue
      // keeps ordinary elements out of the embedded-cable path, which makes its own allocation.
      freed1(Fe);
      continue;
    }
    // An embedded cable loads the nodes of its mother element.
    int mother, slot;
    FindMotherElement(Element, m, MotherElemIndex, MotherElemRecords, &mother, &slot);
    // A cable without a mother has no nodes to receive its forces, and mother = 0 must not reach
    // the lookups below.
    if (mother == 0) InternalError(__FILE__, __LINE__);
    const int pm = ElemPropIndex[mother];
    if (pm == 0) InternalError(__FILE__, __LINE__);
    const int motherType = m->ElemProps[pm].ElementType;
    // Two node counts are in play: nm of the mother sizes Fe, nc of the cable sizes the
    // interpolation along the cable. A 3-node cable in a 20-node mother needs 120 entries, not 18.
    const int nm = m->ElemNodeCount[mother];
    const int nc = m->ElemNodeCount[Element];
    allocd1(&Fe, 6 * nm);
    // MotherElemIndex can be indexed without a null test here, because a nonzero mother proves
    // that FindMotherElement had the table.
    if (linear)
      Calc_Fg_TempVarEmbCable(6 * nm, Element, mother, type, slot, lc, MotherElemIndex[mother], motherType, nc, nm,
                              PropIndex, r, OutputControl, params, m, Fe, MotherElemRecords, LoadCase->TempVars);
    else
      Calc_Fg_TempVarEmbCable_NL(6 * nm, Element, mother, type, slot, lc, MotherElemIndex[mother], motherType, nc, nm,
                                 PropIndex, r, OutputControl, params, m, Fe, MotherElemRecords, LoadCase->TempVars);
    // Assembly uses the number, type and node count of the mother, since Fe is laid out by her
    // nodes; only the record counter r still points at the cable's record.
    AddElementLoadVector(LB_TEMPERATURE_VARIATION, r, mother, motherType, lc, nm, "thermal", m, Work, Fe, F_Free,
                         F_Presc);
    freed1(Fe);
  }
}

}  // namespace

// ---- loops ----------------------------------------------------------------------------------

void Calc_F_TempVar(int LoadCaseNumber, const char* OutputControl, const LoadCaseData* LoadCase, const MeshData* Mesh,
                    const MainWorkArrays* Work, double* F_Free, double* F_Presc) {
  // The null state selects the linear routines for every record.
  TempVarLoop(nullptr, LoadCaseNumber, OutputControl, LoadCase, Mesh, Work, F_Free, F_Presc);
}

// Entry for nonlinear drivers: packs the step data into a NonlinearState on the stack and runs the
// same loop as the linear entry. The state lives only for this call.
void Calc_F_TempVar_NL(int LoadCaseNumber, double TimeIncrement, double Time, Index_HD* IndexHD,
                       const char* OutputControl, const LoadCaseData* LoadCase, const MeshData* Mesh,
                       NLMM_HD* MaterialHD, const int* ElemToHD, const MainWorkArrays* Work, double* F_Free,
                       double* F_Presc, double** ElemNodalValues) {
  // The initialisation is positional and must follow the field order of NonlinearState.
  // TimeIncrement and Time are both double, so swapping them would still compile.
  const NonlinearState nl{TimeIncrement, Time, IndexHD, MaterialHD, ElemToHD, ElemNodalValues};
  TempVarLoop(&nl, LoadCaseNumber, OutputControl, LoadCase, Mesh, Work, F_Free, F_Presc);
}

// Counterpart of TempVarLoop for differential temperatures, with one path only: no behaviour code
// is consulted and embedded cables get no special treatment. A record that names an embedded cable
// therefore reaches Calc_Fg_DiffTempVar and is refused there by type.
void Calc_F_DiffTempVar(int LoadCaseNumber, const char* OutputControl, const LoadCaseData* LoadCase,
                        const MeshData* Mesh, const MainWorkArrays* Work, double* F_Free, double* F_Presc) {
  const int* ElemPropIndex = Work->ElemPropIndex;
  const char* PointTypes = Work->PointTypes;
  const PointList* PointElemAdjacency = Work->PointElemAdjacency;
  for (int r = 1; r <= LoadCase->nDiffTempVars; r++) {
    const int Element = LoadCase->DiffTempVars[r].Element;
    CheckRecordElement(Element, r, LB_DIFFERENTIAL_TEMPERATURE_VARIATION, LoadCaseNumber, Mesh);
    const int PropIndex = ElemPropIndex[Element];
    // As in the temperature loop, elements without a property are skipped silently.
    if (PropIndex == 0) continue;
    const int type = Mesh->ElemProps[PropIndex].ElementType;
    const int n = Mesh->ElemNodeCount[Element];
    double* Fe;
    allocd1(&Fe, 6 * n);
    // The record index is the first argument here, whereas Calc_Fg_TempVar takes it after
    // PropIndex. Both are plain ints, so the compiler will not notice an exchange.
    Calc_Fg_DiffTempVar(r, 6 * n, Element, type, LoadCaseNumber, n, PropIndex, OutputControl, &LoadCase->Params, Mesh,
                        ElemPropIndex, Fe, PointTypes, LoadCase->DiffTempVars, PointElemAdjacency);
    AddElementLoadVector(LB_DIFFERENTIAL_TEMPERATURE_VARIATION, r, Element, type, LoadCaseNumber, n, "thermal", Mesh,
                         Work, Fe, F_Free, F_Presc);
    freed1(Fe);
  }
}

// ---- dispatchers ------------------------------------------------------------------------------

void Calc_Fg_TempVar(int nComp, int Element, int ElementType, int LoadCaseNumber, int NodeCount, int PropIndex,
                     int RecordIndex, const char* OutputControl, const LoadCaseParameters* Params, const MeshData* Mesh,
                     const int* ElemPropIndex, double* Fe, const char* PointTypes, const PointList* PointElemAdjacency,
                     const TemperatureVariationRecord* TempVarRecords) {
  const MeshData* m = Mesh;
  // The isotropic elastic table is fetched once for the truss and frame routines, which take
  // individual tables; the other cases pass the whole mesh instead.
  const MaterialRecord* linIso = ElasticRecords(m, kElasticIsotropic);
  // Two switches split the errors: this one turns an unsupported element type into a refusal that
  // names load case, record and element, while the default of the second reports an internal
  // error. A new element type must be added to both, or it is either refused or stops as an
  // internal error.
  switch (ElementType) {
    case _TRUSS_2D: case _TRUSS_3D: case _FRAME_2D: case _FRAME_3D: case _CABLE_2D: case _CABLE_3D: case _TIMOSHENKO_BEAM_3D: case _PLANE_STRESS_QUAD: case _PLANE_STRAIN_QUAD: case _MINDLIN_SHELL_QUAD: case _AHMAD_SHELL_QUAD: case _SOLID_HEXA: break;
    default: RefuseLoadOnElementType(TempVarReportContext(LoadCaseNumber, RecordIndex, Element, ElementType));
  }
  switch (ElementType) {
    case _TRUSS_2D:
      Calc_Fg_TempVarTruss2D(nComp, Element, LoadCaseNumber, NodeCount, PropIndex, RecordIndex, OutputControl,
                             m->ElemNodes, Fe, m->PointCoord, m->CsAreas, linIso, m->ElemProps, TempVarRecords);
      return;
    case _TRUSS_3D:
      Calc_Fg_TempVarTruss3D(nComp, Element, LoadCaseNumber, NodeCount, PropIndex, RecordIndex, OutputControl,
                             m->ElemNodes, Fe, m->PointCoord, m->CsAreas, linIso, m->ElemProps, TempVarRecords);
      return;
    case _FRAME_2D:
      Calc_Fg_TempVarFrame2D(nComp, Element, LoadCaseNumber, NodeCount, PropIndex, RecordIndex, OutputControl,
                             m->ElemNodes, Fe, m->PointCoord, m->Frame2DSections, linIso, m->ElemProps, TempVarRecords);
      return;
    case _FRAME_3D:
      Calc_Fg_TempVarFrame3D(nComp, Element, LoadCaseNumber, NodeCount, PropIndex, RecordIndex, OutputControl,
                             m->ElemNodes, Fe, m->PointCoord, m->Frame3DSections, linIso, m->ElemProps, TempVarRecords);
      return;
    // From the cables on, the routines also take Params, from which the cable and beam routines
    // get the integration rule of the load case. The truss and frame routines above receive no
    // such parameter.
    case _CABLE_2D:
      Calc_Fg_TempVarCable2D(nComp, Element, LoadCaseNumber, NodeCount, PropIndex, RecordIndex, OutputControl, Params,
                             m, Fe, TempVarRecords);
      return;
    case _CABLE_3D:
      Calc_Fg_TempVarCable3D(nComp, Element, LoadCaseNumber, NodeCount, PropIndex, RecordIndex, OutputControl, Params,
                             m, Fe, TempVarRecords);
      return;
    case _TIMOSHENKO_BEAM_3D:
      Calc_Fg_TempVarTimoshenkoBeam3D(nComp, Element, LoadCaseNumber, NodeCount, PropIndex, RecordIndex, OutputControl,
                                      Params, m, Fe, TempVarRecords);
      return;
    case _PLANE_STRESS_QUAD:
      Calc_Fg_TempVarPlaneStressQuad(nComp, Element, LoadCaseNumber, NodeCount, PropIndex, RecordIndex, Params, m, Fe,
                                     TempVarRecords);
      return;
    case _PLANE_STRAIN_QUAD:
      Calc_Fg_TempVarPlaneStrainQuad(nComp, Element, LoadCaseNumber, NodeCount, PropIndex, RecordIndex, Params, m, Fe,
                                     TempVarRecords);
      return;
    // Only the two shell cases forward ElemPropIndex, PointTypes and PointElemAdjacency; the other
    // cases ignore these arguments.
    case _MINDLIN_SHELL_QUAD:
      Calc_Fg_TempVarMindlinShellQuad(nComp, Element, LoadCaseNumber, NodeCount, PropIndex, RecordIndex, OutputControl,
                                      Params, ElemPropIndex, m, Fe, PointTypes, PointElemAdjacency, TempVarRecords);
      return;
    case _AHMAD_SHELL_QUAD:
      Calc_Fg_TempVarAhmadShellQuad(nComp, Element, LoadCaseNumber, NodeCount, PropIndex, RecordIndex, OutputControl,
                                    Params, ElemPropIndex, m, Fe, PointTypes, PointElemAdjacency, TempVarRecords);
      return;
    case _SOLID_HEXA:
      Calc_Fg_TempVarSolidHexa(nComp, Element, LoadCaseNumber, NodeCount, PropIndex, RecordIndex, Params, m, Fe,
                               TempVarRecords);
      return;
    default:
      // The slab (no in-plane dofs), the embedded cable (taken by the loop) and the
      // types without a temperature load.
      InternalError(__FILE__, __LINE__);
  }
}

// Called for elements whose behaviour code is M or N. Only the hexahedral solid has a routine of
// its own that uses time, history and nodal values; every other type falls through to the linear
// dispatcher, which also does the refusing of unsupported types.
void Calc_Fg_TempVar_NL(int nComp, int Element, int ElementType, int LoadCaseNumber, int NodeCount, int PropIndex,
                        int RecordIndex, double TimeIncrement, double Time, Index_HD* IndexHD,
                        const char* OutputControl, const LoadCaseParameters* Params, const MeshData* Mesh,
                        NLMM_HD* MaterialHD, const int* ElemToHD, const int* ElemPropIndex, double* Fe,
                        double** ElemNodalValues, const char* PointTypes, const PointList* PointElemAdjacency,
                        const TemperatureVariationRecord* TempVarRecords) {
  if (ElementType == _SOLID_HEXA) {
    Calc_Fg_TempVarSolidHexa_NL(nComp, Element, LoadCaseNumber, NodeCount, PropIndex, RecordIndex, TimeIncrement, Time,
                                IndexHD, Params, Mesh, MaterialHD, ElemToHD, Mesh->ElemNodes, Fe, ElemNodalValues,
                                Mesh->PointCoord, Mesh->Integrations, Mesh->ElemProps, TempVarRecords);
    return;
  }
  Calc_Fg_TempVar(nComp, Element, ElementType, LoadCaseNumber, NodeCount, PropIndex, RecordIndex, OutputControl, Params,
                  Mesh, ElemPropIndex, Fe, PointTypes, PointElemAdjacency, TempVarRecords);
}

// Fe and nComp follow the mother's nodes, while ElementType, CablePropIndex and CableNodeCount
// describe the cable. ElementType serves only for the check below and is not passed on.
void Calc_Fg_TempVarEmbCable(int nComp, int Cable, int Mother, int ElementType, int CablePosition, int LoadCaseNumber,
                             int MotherRecord, int MotherType, int CableNodeCount, int MotherNodeCount,
                             int CablePropIndex, int RecordIndex, const char* OutputControl,
                             const LoadCaseParameters* Params, const MeshData* Mesh, double* Fe,
                             const EmbCableMotherRecord* MotherElemRecords,
                             const TemperatureVariationRecord* TempVarRecords) {
  if (ElementType != _EMB_CABLE_3D) InternalError(__FILE__, __LINE__);
  Calc_Fg_TempVarEmbCable3D(nComp, Cable, Mother, CablePosition, LoadCaseNumber, MotherRecord, MotherType,
                            CableNodeCount, MotherNodeCount, CablePropIndex, RecordIndex, OutputControl, Params, Mesh,
                            Fe, MotherElemRecords, TempVarRecords);
}

// Same arguments and same check as the linear version. The routines behind the two share one
// implementation and differ only in the material kinds they accept.
void Calc_Fg_TempVarEmbCable_NL(int nComp, int Cable, int Mother, int ElementType, int CablePosition,
                                int LoadCaseNumber, int MotherRecord, int MotherType, int CableNodeCount,
                                int MotherNodeCount, int CablePropIndex, int RecordIndex, const char* OutputControl,
                                const LoadCaseParameters* Params, const MeshData* Mesh, double* Fe,
                                const EmbCableMotherRecord* MotherElemRecords,
                                const TemperatureVariationRecord* TempVarRecords) {
  if (ElementType != _EMB_CABLE_3D) InternalError(__FILE__, __LINE__);
  Calc_Fg_TempVarEmbCable3D_NL(nComp, Cable, Mother, CablePosition, LoadCaseNumber, MotherRecord, MotherType,
                               CableNodeCount, MotherNodeCount, CablePropIndex, RecordIndex, OutputControl, Params,
                               Mesh, Fe, MotherElemRecords, TempVarRecords);
}

// The accepted types differ from those of Calc_Fg_TempVar: the load needs an element that bends,
// so the Mindlin slab is taken here, while trusses, cables, plane elements and solids are refused.
void Calc_Fg_DiffTempVar(int RecordIndex, int nComp, int Element, int ElementType, int LoadCaseNumber, int NodeCount,
                         int PropIndex, const char* OutputControl, const LoadCaseParameters* Params,
                         const MeshData* Mesh, const int* ElemPropIndex, double* Fe, const char* PointTypes,
                         const DiffTemperatureVariationRecord* DiffTempVarRecords,
                         const PointList* PointElemAdjacency) {
  const MeshData* m = Mesh;
  const MaterialRecord* linIso = ElasticRecords(m, kElasticIsotropic);
  // As in Calc_Fg_TempVar, this list and the switch after it must name the same types.
  switch (ElementType) {
    case _FRAME_2D: case _FRAME_3D: case _TIMOSHENKO_BEAM_3D: case _MINDLIN_SLAB_QUAD: case _MINDLIN_SHELL_QUAD: case _AHMAD_SHELL_QUAD: break;
    default: RefuseLoadOnElementType(DiffTempVarReportContext(LoadCaseNumber, RecordIndex, Element, ElementType));
  }
  switch (ElementType) {
    // The 2-D frame routine gets no coordinates or connectivity, unlike the 3-D one: section,
    // material and record are all it is given.
    case _FRAME_2D:
      Calc_Fg_DiffTempVarFrame2D(RecordIndex, nComp, Element, LoadCaseNumber, NodeCount, PropIndex, Fe,
                                 m->Frame2DSections, DiffTempVarRecords, linIso, m->ElemProps);
      return;
    case _FRAME_3D:
      Calc_Fg_DiffTempVarFrame3D(RecordIndex, nComp, Element, LoadCaseNumber, NodeCount, PropIndex, OutputControl,
                                 m->ElemNodes, Fe, m->PointCoord, m->Frame3DSections, DiffTempVarRecords, linIso,
                                 m->ElemProps);
      return;
    case _TIMOSHENKO_BEAM_3D:
      Calc_Fg_DiffTempVarTimoshenkoBeam3D(RecordIndex, nComp, Element, LoadCaseNumber, NodeCount, PropIndex,
                                          OutputControl, Params, m, Fe, DiffTempVarRecords);
      return;
    case _MINDLIN_SLAB_QUAD:
      Calc_Fg_DiffTempVarMindlinSlabQuad(RecordIndex, nComp, Element, LoadCaseNumber, NodeCount, PropIndex, Params, m,
                                         Fe, DiffTempVarRecords);
      return;
    case _MINDLIN_SHELL_QUAD:
      Calc_Fg_DiffTempVarMindlinShellQuad(RecordIndex, nComp, Element, LoadCaseNumber, NodeCount, PropIndex,
                                          OutputControl, Params, ElemPropIndex, m, Fe, PointTypes, PointElemAdjacency,
                                          DiffTempVarRecords);
      return;
    case _AHMAD_SHELL_QUAD:
      Calc_Fg_DiffTempVarAhmadShellQuad(RecordIndex, nComp, Element, LoadCaseNumber, NodeCount, PropIndex,
                                        OutputControl, Params, ElemPropIndex, m, Fe, PointTypes, PointElemAdjacency,
                                        DiffTempVarRecords);
      return;
    default: InternalError(__FILE__, __LINE__);
  }
}

// ---- element temperature variation of a combination -------------------------------------------

void CalcElementTempVar(FILE* DataFile, int CombinationNumber, int NumberOfCombinations, int NumberOfLoadCases,
                        long FirstLoadCasePosition, const MeshData* Mesh, const int* ElemPropIndex,
                        double** ElementTempVar, const CombinationData* Combinations) {
  // Factors are stored by load case number, so the file loop below can look them up directly
  // whatever order the combination lists them in.
  double* factor;
  allocd1(&factor, NumberOfLoadCases);
  // Load cases that the combination does not mention keep this 0.
  zerod1(factor, NumberOfLoadCases);
  // A number beyond the last combination falls back to the last one: asking for 5 when there are 3
  // uses 3. The check that follows catches a number below 1 and also the case of no combinations
  // at all.
  const int c = CombinationNumber > NumberOfCombinations ? NumberOfCombinations : CombinationNumber;
  if (c < 1) InternalError(__FILE__, __LINE__);
  const CombinationData& comb = Combinations[c];
  for (int k = 1; k <= comb.nFactors; k++) {
    const int lc = comb.Factors[k].Number;
    // The number comes from the combination data and indexes factor, so it is checked before the
    // store.
    if (lc < 1 || lc > NumberOfLoadCases) InternalError(__FILE__, __LINE__);
    // This assigns and does not add: if a combination lists the same load case twice, the later
    // factor replaces the earlier one.
    factor[lc] = comb.Factors[k].Factor;
  }
  // The only seek in the routine. From here the load cases are read one after another, each
  // starting where the previous read ended.
  if (std::fseek(DataFile, FirstLoadCasePosition, SEEK_SET) != 0) InvalidBinaryFile(DataFile);
  // The rows are cleared before anything is added, so results of an earlier combination do not
  // leak in. The caller must supply a row of ElemNodeCount values for each element.
  for (int Element = 1; Element <= Mesh->nElements; Element++)
    zerod1(ElementTempVar[Element], Mesh->ElemNodeCount[Element]);
  for (int k = 1; k <= NumberOfLoadCases; k++) {
    LoadCaseData lcd{};
    // Every load case is read, even one whose factor is 0, because skipping a read would leave the
    // file at the wrong case for the next k.
    ReadLoadCase(DataFile, k, Mesh, &lcd);
    if (FactorTakesLoadCase(factor[k])) {
      for (int r = 1; r <= lcd.nTempVars; r++) {
        const TemperatureVariationRecord& rec = lcd.TempVars[r];
        const int Element = rec.Element;
        if (Element < 1 || Element > Mesh->nElements) InternalError(__FILE__, __LINE__);
        // Elements without a property are skipped, in line with the load loops, and their rows
        // stay at zero.
        if (ElemPropIndex[Element] == 0) continue;
        const int n = Mesh->ElemNodeCount[Element];
        // Checked before Values is read up to n. For a 4-node element, counts of 1 and 4 pass,
        // while 2 stops the run.
        if (rec.ValueCount != 1 && rec.ValueCount != n) {
          std::fflush(stdout);
          std::fprintf(stderr, "\n");
          // The message shows c, the combination actually used, which can differ from the number
          // requested.
          std::fprintf(stderr, "Calculating the element temperature variations of combination n. %d\n", c);
          std::fprintf(stderr, "   -> Load case: %d\n", k);
          std::fprintf(stderr, "   -> Block name: <TEMPERATURE_VARIATION>\n");
          std::fprintf(stderr, "   -> Temp. var. counter: %d\n", r);
          std::fprintf(stderr, "   -> Element: %d\n", Element);
          std::fprintf(stderr, "   -> Number of values: %d\n", rec.ValueCount);
          errexit("The temperature variation must give one value,\nor one value per node of the element.", 0);
        }
        double* row = ElementTempVar[Element];
        // Contributions add up over records and load cases. With factor 1.5 and a single value of
        // 20, each node gains 30; a second case with factor 1 and nodal values 10 and 5 then
        // brings the first two nodes to 40 and 35.
        for (int a = 1; a <= n; a++) row[a] += factor[k] * (rec.ValueCount == 1 ? rec.Values[1] : rec.Values[a]);
      }
    }
    // Released on every pass, also for cases that were read only to move through the file, since
    // lcd is built anew for each k.
    FreeLoadCase(&lcd);
  }
  freed1(factor);
}
