// The checks of the indices and codes of the data file.
#include "model/validate.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "model/loadcase.h"
#include "model/material_formats.h"
#include "model/mesh.h"
#include "numcore/numcore.h"

// Checks the indices, codes and real values read from the data file and stops the run at the first
// one it refuses. Small checkers compare one value with its allowed range and hand a failure to
// DataFault, which prints where the value stands and ends through errexit. ValidateMesh,
// ValidateLoadCase and ValidateCombinations walk the 1-based record arrays;
// ValidateElementNodeCounts also needs the property record of each element, and
// ValidateAnalysisOptions the chosen driver. A kind code is checked before it selects an array or
// a count, so the order of the checks matters.
void DataFault(const char* context, const char* block, int record, const char* fmt, ...) {
  char msg[1024];
  va_list args;
  va_start(args, fmt);
  // A message longer than 1023 characters is cut and still terminated, so names taken from the
  // data file may appear in it at any length.
  std::vsnprintf(msg, sizeof msg, fmt, args);
  va_end(args);
  // Output already buffered for stdout goes out first; otherwise it could appear after the fault
  // when both streams share a terminal or log.
  std::fflush(stdout);
  std::fprintf(stderr, "\nVerifying the data file\n");
  if (context != nullptr) std::fprintf(stderr, "%s\n", context);
  std::fprintf(stderr, "   -> Block name: %s\n", block);
  // Records count from 1. A caller passes 0 for a block without numbered records, such as
  // <MAIN_PARAMETERS>, and the counter line is left out.
  if (record > 0) std::fprintf(stderr, "   -> Record counter: %d\n", record);
  // The callers count on errexit not returning: CheckNumber would otherwise run into its second
  // DataFault, and CheckSingleMaterial would index nMaterials with the kind it has just refused.
  errexit(msg, 0);
}

namespace {

// Highest element type code accepted in <ELEMENT_PROPERTIES>. The state table behind
// StressStateOfType and the switch in NodeCountsOfType are laid out by the same codes, so a new
// type has to be added in all three places.
constexpr int kElementTypes = 32;

using Where = DataPlace;

// A number of a record (point, element, record of another block) must lie in 1..count.
void CheckNumber(const Where& w, const char* what, int value, int count) {
  // With count 12, the values 1 and 12 pass while 0 and 13 are refused. A reference where 0 means
  // "none" must be sorted out by the caller first, as CheckIntegrationUse does.
  if (value >= 1 && value <= count) return;
  // With no records at all the text "valid: 1 to 0" would make no sense, so an empty block gets a
  // message of its own below.
  if (count >= 1)
    DataFault(w.context, w.block, w.record, "Invalid %s: %d (valid: 1 to %d).", what, value, count);
  DataFault(w.context, w.block, w.record, "Invalid %s: %d (there is none to refer to).", what, value);
}

}  // namespace

// A code must lie in lo..hi.
void CheckCode(const Where& w, const char* what, int value, int lo, int hi) {
  // Both ends are inside the range. Where the code then serves as an array index, this call has to
  // stand before the access.
  if (value < lo || value > hi)
    DataFault(w.context, w.block, w.record, "Invalid %s: %d (valid: %d to %d).", what, value, lo, hi);
}

// A real value of the data file must be finite.
void CheckFinite(const Where& w, const char* what, double value) {
  // Refuses NaN and both infinities. Later range tests may then compare the value without thinking
  // of NaN.
  if (!std::isfinite(value)) DataFault(w.context, w.block, w.record, "Invalid %s: %g (not a finite number).", what, value);
}

// Reads v[1] to v[n] and never v[0], so callers that gather loose values put a dummy at the front.
// With n = 0 nothing is read and v may be null, which CheckMaterialValues uses for absent lists.
void CheckAllFinite(const Where& w, const char* what, const double* v, int n) {
  for (int k = 1; k <= n; k++) CheckFinite(w, what, v[k]);
}

// A stiffness, area or thickness: the mechanics divides by it or needs it to carry load.
void CheckPositive(const Where& w, const char* what, double value) {
  // The finite test has to be there as well: plus infinity is greater than 0 and would pass the
  // test below.
  CheckFinite(w, what, value);
  if (!(value > 0.0)) DataFault(w.context, w.block, w.record, "Invalid %s: %g (it must be positive).", what, value);
}

void CheckNotNegative(const Where& w, const char* what, double value) {
  // NaN compares false with everything, so the sign test alone would let it through. Zero is
  // accepted, unlike in CheckPositive.
  CheckFinite(w, what, value);
  if (value < 0.0) DataFault(w.context, w.block, w.record, "Invalid %s: %g (it must not be negative).", what, value);
}

namespace {

// A yes/no flag byte: 0 or 1.
void CheckFlags(const Where& w, const char* what, const char* flags, int n) {
  // Entries 1 to n are compared as numbers, not as characters: a byte holding the digit '1' (49 in
  // ASCII) is refused. The cast to signed char makes the printed value the same whether plain char
  // is signed or not.
  for (int d = 1; d <= n; d++)
    if (flags[d] != 0 && flags[d] != 1)
      DataFault(w.context, w.block, w.record, "Invalid %s of dof %d: %d (valid: 0 or 1).", what, d,
                static_cast<signed char>(flags[d]));
}

// Records of the block a material kind code refers to.
int RecordsOfMaterialKind(const MeshData* m, int kind) {
  // The pattern kinds and the fibrous meshes keep their counts in fields of their own; the
  // remaining kinds share nMaterials, indexed by the kind code.
  switch (kind) {
    case MAT_NLMM_PATT: return m->nNlmmPatterns;
    case MAT_FIB_PATT: return m->nFibrousPatterns;
    case MAT_LAY_PATT: return m->nLayerPatterns;
    case MAT_FIB_MESH: return m->Main.nFibrousMeshes;
    default:
      // Guards the index into nMaterials. CheckElementProperties has already run CheckCode on the
      // kind, so a bad one here is an error of the program and not of the data file.
      if (kind < 1 || kind > kMaterialKinds) InternalError(__FILE__, __LINE__);
      return m->nMaterials[kind];
  }
}

// Gives the record count that a geometry number is checked against. The caller must have limited
// the kind first, because an unknown one ends in InternalError without naming block or record.
int RecordsOfGeometryKind(const MeshData* m, int kind) {
  switch (kind) {
    case GEOM_PATT: return m->nGeomPatterns;
    case GEOM_CS_AREA: return m->nCsAreas;
    case GEOM_CS_2D: return m->nFrame2DSections;
    case GEOM_CS_3D: return m->nFrame3DSections;
    case GEOM_LAM_THICK: return m->nLamThicks;
    default: InternalError(__FILE__, __LINE__);
  }
}

// The kinds read as records of their own block (not the patterns and fibrous meshes).
bool IsSingleMaterialKind(int kind) {
  // The range tests come first and short-circuit, so MaterialFormatOf is not called with a code
  // outside 1..kMaterialKinds. CheckSingleMaterial depends on this when it asks about code 0 and
  // about the code after the last.
  return kind >= 1 && kind <= kMaterialKinds && MaterialFormatOf(kind).layout != nullptr;
}

// A material reference (kind, record) of a single material (not a pattern).
void CheckSingleMaterial(const MeshData* m, const Where& w, int kind, int number) {
  // Pattern kinds are refused here, so a pattern or a layer cannot name another pattern as its
  // material.
  if (!IsSingleMaterialKind(kind)) {
    // The valid codes in runs: "1 to 44 and 49".
    char valid[128] = "";
    // Each run is written once, at its first code. If 1, 2, 3 and 5 were valid, k = 1 would extend
    // last to 3 and write "1 to 3", k = 2 and 3 would be skipped because their predecessor is
    // valid, and k = 5 would add " and 5".
    for (int k = 1; k <= kMaterialKinds; k++) {
      if (!IsSingleMaterialKind(k) || IsSingleMaterialKind(k - 1)) continue;
      int last = k;
      while (IsSingleMaterialKind(last + 1)) last++;
      // The text so far gives both the place to append at and, when not empty, the need for " and
      // ".
      const size_t used = std::strlen(valid);
      // A run of one code takes the shorter format; printf functions evaluate and ignore the
      // surplus argument last.
      std::snprintf(valid + used, sizeof valid - used, last > k ? "%s%d to %d" : "%s%d", used > 0 ? " and " : "", k,
                    last);
    }
    DataFault(w.context, w.block, w.record, "Invalid material kind code: %d (valid: %s).", kind, valid);
  }
  // Reached only with a kind inside 1..kMaterialKinds, which makes the index into nMaterials
  // valid.
  CheckNumber(w, "material record number", number, m->nMaterials[kind]);
}

// The kind is checked before the number because it indexes nSpringMaterials, which holds one
// record count per spring kind.
void CheckSpringMaterial(const MeshData* m, const Where& w, int kind, int number) {
  CheckCode(w, "spring material kind code", kind, 1, kSpringMaterialKinds);
  CheckNumber(w, "spring material record number", number, m->nSpringMaterials[kind]);
}

// Point counts of an integration pattern: 0 (not given) to 10, the triangle rule 1, 3,
// 4 or 6 points.
void CheckIntegrationRecord(const Where& w, const NumericalIntegration& r) {
  // The triangle rule is checked apart from the loop below because its point counts are a set with
  // gaps: 5 lies between valid values and is still refused.
  int t = IntegTrianglePoints(r);
  if (t != 0 && t != 1 && t != 3 && t != 4 && t != 6)
    DataFault(w.context, w.block, w.record,
              "Invalid number of points of the triangle rule: %d (valid: 1, 3, 4 or 6).", t);
  // A count of 1 passes here although Gauss-Lobatto cannot use it. The rule type belongs to the
  // reference and not to the pattern, so that test waits for CheckIntegrationUse.
  for (int k = 3; k <= 17; k++)
    if (r.v[k] < 0 || r.v[k] > 10)
      DataFault(w.context, w.block, w.record, "Invalid number of integration points: %d (valid: 1 to 10).",
                r.v[k]);
}

// A reference to an integration pattern with a rule type: Gauss-Lobatto rules need two
// points at least.
void CheckIntegrationUse(const MeshData* m, const Where& w, int type, int number) {
  // The type is checked even when no record is named, so a caller for which type 0 is legal has to
  // skip the whole call, as ValidateLoadCase does.
  CheckCode(w, "integration type code", type, INTEG_GLEG, INTEG_NCOTES);
  // Number 0 means that no integration pattern is referred to; there is nothing more to compare.
  if (number == 0) return;
  CheckNumber(w, "integration record number", number, m->nIntegrations);
  const NumericalIntegration& r = m->Integrations[number];
  // A Gauss-Lobatto rule includes both ends of its interval and so has at least 2 points. Counts
  // of 0 are left alone, since they mean "not given". One entry of 1 refuses the pattern for this
  // use, whichever entry the element would take.
  if (type == INTEG_GLOB)
    for (int k = 3; k <= 17; k++)
      if (r.v[k] == 1)
        DataFault(w.context, w.block, w.record,
                  "Integration pattern %d (%s) gives 1 point:\n_GLOB rules have 2 to 10 points.", number,
                  r.Name);
}

// Node counts of the element types (0-terminated); null for the types whose element
// routines are not built, which the set-up refuses by type.
const int* NodeCountsOfType(int type) {
  // The lists are static because the function returns a pointer to them. The closing 0 is what the
  // loops of CheckElementNodeCount stop on, so a new list needs it too.
  static const int kLine2[] = {2, 0}, kLine3[] = {2, 3, 0}, kTriangle[] = {3, 6, 0}, kQuad[] = {4, 8, 9, 0},
                   kHexa[] = {8, 20, 0}, kInterfaceLine[] = {4, 6, 0}, kInterfaceQuad[] = {8, 16, 18, 0};
  // Types that share a node layout share a list, whatever their mechanics: the plane, slab and
  // shell quadrilaterals all take 4, 8 or 9 nodes.
  switch (type) {
    case _TRUSS_2D: case _TRUSS_3D: case _FRAME_2D: case _FRAME_3D: return kLine2;
    case _CABLE_2D: case _CABLE_3D: case _TIMOSHENKO_BEAM_3D: case _EMB_CABLE_2D: case _EMB_CABLE_3D: return kLine3;
    case _PLANE_STRESS_TRIANG: return kTriangle;
    case _PLANE_STRESS_QUAD: case _PLANE_STRESS_QUAD_THERMAL: case _PLANE_STRAIN_QUAD: case _MINDLIN_SLAB_QUAD:
    case _MINDLIN_SHELL_QUAD: case _AHMAD_SHELL_QUAD:
      return kQuad;
    case _SOLID_HEXA: case _SOLID_HEXA_THERMAL: return kHexa;
    case _INTERFACE_LINE_2D: case _INTERFACE_LINE_3D: return kInterfaceLine;
    case _INTERFACE_QUAD: return kInterfaceQuad;
    default: return nullptr;
  }
}

// The node count of element e against its type.
void CheckElementNodeCount(const MeshData* m, int e, int type) {
  // Compares the count with the list of the type and words the valid counts for the message on the
  // way. Types without a list pass unchecked.
  const int* valid = NodeCountsOfType(type);
  if (valid == nullptr) return;
  {
    const int n = m->ElemNodeCount[e];
    bool ok = false;
    char list[32] = "";
    for (int k = 0; valid[k] != 0; k++) {
      // The loop does not stop at a match, because it also builds the list for the message.
      ok = ok || n == valid[k];
      // The separator depends on what follows. For {4, 8, 9, 0}: after 4 two more counts come,
      // giving ", "; after 8 only one, giving " or "; after 9 none. The result is "4, 8 or 9".
      // valid[k + 2] is read only when valid[k + 1] is not the closing 0, so the look-ahead stays
      // inside the array.
      const char* sep = valid[k + 1] == 0 ? "" : (valid[k + 2] == 0 ? " or " : ", ");
      std::snprintf(list + std::strlen(list), sizeof list - std::strlen(list), "%d%s", valid[k], sep);
    }
    // The fault is laid to <ELEMENT_NODES> with the element number as record, although the type
    // comes from <ELEMENT_PROPERTIES>; the message names both sides.
    if (!ok)
      DataFault(nullptr, "<ELEMENT_NODES>", e, "Element n. %d has %d nodes: its type (code %d) takes %s nodes.", e,
                n, type, list);
  }
}

// Checks each property record by itself: element range, phase range, type, then the references to
// material, geometry and integration. Whether the node counts suit the type is left to
// ValidateElementNodeCounts, which knows the record of each element.
void CheckElementProperties(const MeshData* m) {
  for (int r = 1; r <= m->nElemProps; r++) {
    const ElementProperty& p = m->ElemProps[r];
    Where w{nullptr, "<ELEMENT_PROPERTIES>", r};
    // Placeholder records that pre-processors store never match an element.
    // Placeholder records that pre-processors store name no element; a record that
    // names elements but would never hold one is refused, not dropped.
    if (p.FirstElement == 0 && p.LastElement == 0) continue;
    // Only a range of 0 to 0 was skipped above. A record from 0 to 5 arrives here and is refused
    // for its first number.
    CheckNumber(w, "first element number", p.FirstElement, m->nElements);
    CheckNumber(w, "last element number", p.LastElement, m->nElements);
    if (p.FirstElement > p.LastElement)
      DataFault(w.context, w.block, w.record, "Invalid element range: %d to %d.", p.FirstElement, p.LastElement);
    // The range must start at 1 or later and not run backwards. Only its first phase is held
    // against the number of phases, and only when the model gives one: with one phase, 1 to 3
    // passes and 2 to 3 is refused.
    if (p.FirstPhase < 1 || p.FirstPhase > p.LastPhase || (m->Main.nPhases >= 1 && p.FirstPhase > m->Main.nPhases))
      DataFault(w.context, w.block, w.record, "Invalid phase range: %d to %d (the model has %d phase(s)).",
                p.FirstPhase, p.LastPhase, m->Main.nPhases);
    // Code 0, the empty type, is not accepted for a record that names elements.
    CheckCode(w, "element type code", p.ElementType, 1, kElementTypes);
    // Must precede the next line, where RecordsOfMaterialKind takes a kind outside its range for
    // an internal error.
    CheckCode(w, "material kind code", p.MaterialKind, 1, kMaterialKinds);
    CheckNumber(w, "material record number", p.MaterialNumber, RecordsOfMaterialKind(m, p.MaterialKind));
    // Elements without a cross-section (solids) carry geometry kind and record 0.
    if (p.GeometryKind != 0 || p.GeometryNumber != 0) {
      // The record is skipped only if kind and number are both 0. A number without a kind, or a
      // kind without a number, comes here and is refused.
      CheckCode(w, "geometry kind code", p.GeometryKind, GEOM_PATT, GEOM_LAM_THICK);
      CheckNumber(w, "geometry record number", p.GeometryNumber, RecordsOfGeometryKind(m, p.GeometryKind));
    }
    CheckIntegrationUse(m, w, p.IntegrationType, p.IntegrationNumber);
  }
}

// Checks what the pattern and layer records refer to. Each block is checked on its own, so an
// entry is refused even if no element uses the pattern.
void CheckPatterns(const MeshData* m) {
  for (int r = 1; r <= m->nNlmmPatterns; r++) {
    const MaterialPattern& p = m->NlmmPatterns[r];
    Where w{nullptr, "<NLMM_PATTERNS>", r};
    // With nComponents = 0 the loop does not run and the pattern passes.
    for (int k = 1; k <= p.nComponents; k++) CheckSingleMaterial(m, w, p.Kind[k], p.Number[k]);
  }
  for (int r = 1; r <= m->nGeomPatterns; r++) {
    const GeometryPattern& p = m->GeomPatterns[r];
    Where w{nullptr, "<GEOMETRY_PATTERNS>", r};
    // The range starts after GEOM_PATT, so the entries of a geometry pattern cannot be patterns
    // themselves. The kind is checked once, before the loop uses it to look up the record count.
    CheckCode(w, "geometry kind code of the pattern entries", p.Kind, GEOM_CS_AREA, GEOM_LAM_THICK);
    for (int k = 1; k <= p.nEntries; k++)
      CheckNumber(w, "geometry record number", p.Record[k], RecordsOfGeometryKind(m, p.Kind));
  }
  for (int r = 1; r <= m->nLayerProps; r++) {
    const LayerProperty& p = m->LayerProps[r];
    Where w{nullptr, "<LAYER_PROPERTIES>", r};
    CheckSingleMaterial(m, w, p.MaterialKind, p.MaterialNumber);
    // A layer takes its thickness either from a geometry pattern or from a laminate thickness.
    // These two codes are not neighbours, so CheckCode with a range would let the section kinds
    // between them through.
    if (p.GeometryKind != GEOM_PATT && p.GeometryKind != GEOM_LAM_THICK)
      DataFault(w.context, w.block, w.record, "Invalid geometry kind code: %d (valid: 1 or 5).", p.GeometryKind);
    CheckNumber(w, "geometry record number", p.GeometryNumber, RecordsOfGeometryKind(m, p.GeometryKind));
  }
  for (int r = 1; r <= m->nLayerPatterns; r++) {
    const LayerPattern& p = m->LayerPatterns[r];
    Where w{nullptr, "<LAYER_PATTERNS>", r};
    // The entries are numbers of layer property records; the materials behind them were checked in
    // the loop above.
    for (int k = 1; k <= p.nLayers; k++) CheckNumber(w, "layer property record number", p.Layer[k], m->nLayerProps);
  }
  for (int r = 1; r <= m->nIntegrations; r++)
    CheckIntegrationRecord(Where{nullptr, "<NUMERICAL_INTEGRATION>", r}, m->Integrations[r]);
}

// Master and slave points of the internal point links: no point linked to itself, no
// slave of two masters, no master that is itself a slave.
void CheckPointLinks(const MeshData* m) {
  // This first pass checks each record alone. It has to finish before the passes below, which use
  // the point numbers as indices into masterOf.
  for (int r = 1; r <= m->nPointLinks; r++) {
    const InternalPointLink& k = m->PointLinks[r];
    Where w{nullptr, "<INTERNAL_POINT_LINKS>", r};
    CheckNumber(w, "master point number", k.Master, m->nPoints);
    CheckNumber(w, "slave point number", k.Slave, m->nPoints);
    if (k.Master == k.Slave)
      DataFault(w.context, w.block, w.record, "Point %d cannot be linked to itself.", k.Master);
    CheckFlags(w, "link flag", k.Linked, 6);
  }
  // Without links there is no table to build, and the allocation is skipped.
  if (m->nPointLinks == 0) return;
  int* masterOf;
  alloci1(&masterOf, m->nPoints);
  // Point numbers start at 1, so 0 can mark a point that is not a slave.
  zeroi1(masterOf, m->nPoints);
  for (int r = 1; r <= m->nPointLinks; r++) {
    const InternalPointLink& k = m->PointLinks[r];
    // The same pair may be linked by several records, for example with different flags; only a
    // second, different master is refused.
    if (masterOf[k.Slave] != 0 && masterOf[k.Slave] != k.Master)
      DataFault(nullptr, "<INTERNAL_POINT_LINKS>", r, "Point %d is linked as slave to two master points (%d and %d).",
                k.Slave, masterOf[k.Slave], k.Master);
    masterOf[k.Slave] = k.Master;
  }
  // A separate pass, because a later record can turn an earlier master into a slave. If record 1
  // links master 5 to slave 7 and record 2 links master 9 to slave 5, record 1 looks right until
  // masterOf[5] = 9 is known. Testing in the loop above would make the result depend on the order
  // of the records.
  for (int r = 1; r <= m->nPointLinks; r++) {
    const InternalPointLink& k = m->PointLinks[r];
    if (masterOf[k.Master] != 0)
      DataFault(nullptr, "<INTERNAL_POINT_LINKS>", r, "Master point %d is itself the slave of point %d.", k.Master,
                masterOf[k.Master]);
  }
  freei1(masterOf);
}

// Direction of a point spring or spring link: 'G' axis 1..3, 'S' an auxiliary vector.
void CheckSpringDirection(const MeshData* m, const Where& w, char kind, int direction) {
  // The kind decides what direction means: an axis with a fixed range of 1 to 3, or a record
  // number limited by the auxiliary vectors of the model. An unknown kind is printed as a
  // character code, since the byte may not be printable.
  if (kind == 'G')
    CheckCode(w, "global axis", direction, 1, 3);
  else if (kind == 'S')
    CheckNumber(w, "auxiliary vector number", direction, m->nAuxVectors);
  else
    DataFault(w.context, w.block, w.record, "Invalid direction kind: character code %d (valid: G or S).",
              static_cast<unsigned char>(kind));
}

// Checks the references of the four spring blocks. Springs on points need a direction and a
// degree-of-freedom type; line and surface springs name a host element and may carry several
// material records of one kind.
void CheckSprings(const MeshData* m) {
  for (int r = 1; r <= m->nSpringLinks; r++) {
    const IntPointSpringLink& s = m->SpringLinks[r];
    Where w{nullptr, "<INTERNAL_POINT_SPRING_LINKS>", r};
    CheckNumber(w, "target point number", s.TargetPoint, m->nPoints);
    CheckNumber(w, "reference point number", s.RefPoint, m->nPoints);
    CheckSpringDirection(m, w, s.DirKind, s.Direction);
    CheckCode(w, "degree-of-freedom type", s.DofType, 1, 2);
    CheckSpringMaterial(m, w, s.SpringMaterialKind, s.SpringMaterial);
  }
  for (int r = 1; r <= m->nPointSprings; r++) {
    const PointSpring& s = m->PointSprings[r];
    Where w{nullptr, "<POINT_SPRINGS>", r};
    CheckNumber(w, "point number", s.Point, m->nPoints);
    CheckSpringDirection(m, w, s.DirKind, s.Direction);
    CheckCode(w, "degree-of-freedom type", s.DofType, 1, 2);
    CheckSpringMaterial(m, w, s.SpringMaterialKind, s.SpringMaterial);
  }
  for (int r = 1; r <= m->nLineSprings; r++) {
    const LineSpring& s = m->LineSprings[r];
    Where w{nullptr, "<LINE_SPRINGS>", r};
    CheckNumber(w, "host element number", s.Element, m->nElements);
    // CheckSpringMaterial tests the kind again for each material, but a record with nMaterials = 0
    // never gets there; this call covers that case.
    CheckCode(w, "spring material kind code", s.SpringMaterialKind, 1, kSpringMaterialKinds);
    for (int k = 1; k <= s.nMaterials; k++) CheckSpringMaterial(m, w, s.SpringMaterialKind, s.Material[k]);
  }
  for (int r = 1; r <= m->nSurfSprings; r++) {
    const SurfSpring& s = m->SurfSprings[r];
    Where w{nullptr, "<SURFACE_SPRINGS>", r};
    CheckNumber(w, "host element number", s.Element, m->nElements);
    CheckCode(w, "spring material kind code", s.SpringMaterialKind, 1, kSpringMaterialKinds);
    for (int k = 1; k <= s.nMaterials; k++) CheckSpringMaterial(m, w, s.SpringMaterialKind, s.Material[k]);
  }
}

// Checks the contact records case by case. The point and element numbers refer to the mesh, which
// the contact cases share.
void CheckContacts(const MeshData* m) {
  char context[64];
  for (int c = 1; c <= m->Main.nContactCases; c++) {
    const ContactCase& cc = m->ContactCases[c];
    // One buffer serves all cases. Each Where below only points to it, and the text stays
    // unchanged until the records of the case are done.
    std::snprintf(context, sizeof context, "   -> Contact case: %d", c);
    for (int r = 1; r <= cc.nPointToPoint; r++) {
      const PointToPointContact& k = cc.PointToPoint[r];
      Where w{context, "<POINT_TO_POINT_CONTACTS>", r};
      CheckNumber(w, "point number (M)", k.PointM, m->nPoints);
      CheckNumber(w, "point number (S)", k.PointS, m->nPoints);
      CheckCode(w, "degree of freedom", k.Dof, 1, 6);
    }
    for (int r = 1; r <= cc.nPointToElement; r++) {
      const PointToElementContact& k = cc.PointToElement[r];
      Where w{context, "<POINT_TO_ELEMENT_CONTACTS>", r};
      CheckNumber(w, "point number", k.PointS, m->nPoints);
      CheckNumber(w, "element number", k.Element, m->nElements);
      // The location is given as a point of the mesh and is therefore limited by nPoints, not by
      // the nodes of the element.
      CheckNumber(w, "location point number", k.Location, m->nPoints);
      CheckCode(w, "degree of freedom", k.Dof, 1, 6);
    }
  }
}

// Initial conditions name a point and a dof.
void CheckInitialConditions(const MeshData* m) {
  for (int r = 1; r <= m->nInitialConditions; r++) {
    const DynamicInitialCondition& k = m->InitialConditions[r];
    Where w{nullptr, "<DYNAMIC_INITIAL_CONDITIONS>", r};
    CheckNumber(w, "point number", k.Int1, m->nPoints);
    // Int1 and Int2 are general-purpose fields; in this block they hold the point and its degree
    // of freedom, 1 to 6.
    CheckCode(w, "degree of freedom", k.Int2, 1, 6);
  }
}

// The options and the load cases of the modal analyses.
void CheckModalData(const MeshData* m) {
  const int type = m->Main.AnalysisType;
  // The solver code is checked here only for the two modal analyses, and the kind of vibration
  // modes only for the modal analysis itself.
  if (type == ANALYSIS_MODAL_ANALYSIS || type == ANALYSIS_MODAL_SUPERPOSITION) {
    CheckCode(Where{nullptr, "<MAIN_PARAMETERS>", 0}, "SYSTEM_LIN_EQ_ALGORITHM", m->Main.LinEqAlgorithm, 1, 3);
    if (type == ANALYSIS_MODAL_ANALYSIS)
      CheckCode(Where{nullptr, "<DYNAMIC_ANALYSIS_PARAMETERS>", 0}, "TYPE_OF_VIBRATION_MODES",
                m->Dynamic.VibrationModeType, 1, 2);
  }
  // The three lists below refer to load cases by number, so a model with no load cases must leave
  // them empty: any entry is then refused.
  const int nLC = m->Main.nLoadCases;
  for (int r = 1; r <= m->nRitzLoadCases; r++)
    CheckNumber(Where{nullptr, "<RITZ_GENERATING_LOAD_CASES>", r}, "load case number", m->RitzLoadCases[r].Int1, nLC);
  for (int r = 1; r <= m->nStaticParticipation; r++)
    CheckNumber(Where{nullptr, "<STATIC_PARTICIPATION_RATIOS>", r}, "load case number", m->StaticParticipation[r], nLC);
  for (int r = 1; r <= m->nDynamicParticipation; r++)
    CheckNumber(Where{nullptr, "<DYNAMIC_PARTICIPATION_RATIOS>", r}, "load case number", m->DynamicParticipation[r],
                nLC);
}

// The three axes of a special coordinate system must be orthonormal: the point's dofs,
// supports and results are turned by them as a rotation.
void CheckCoordinateSystem(const MeshData* m, int r) {
  // The three vector numbers must have been checked already, because they are used as indices
  // right here. ValidateMesh does so just before the call.
  const CoordinateSystem& c = m->CoordSystems[r];
  Where w{nullptr, "<COORDINATE_SYSTEMS>", r};
  // Entry 0 is a filler, so that the axes can be addressed as 1 to 3 like the components of the
  // vectors.
  const double* v[4] = {nullptr, m->AuxVectors[c.AuxVector[1]].v, m->AuxVectors[c.AuxVector[2]].v,
                        m->AuxVectors[c.AuxVector[3]].v};
  // Axes must be given with enough digits. The diagonal (0.707, 0.707, 0) has length 0.99985 and
  // is refused; (0.707107, 0.707107, 0) differs from 1 by about 3e-7 and passes.
  constexpr double kTol = 1e-6;
  for (int i = 1; i <= 3; i++) {
    double len2 = 0.0;
    for (int k = 1; k <= 3; k++) len2 += v[i][k] * v[i][k];
    // Written as a negated "within tolerance", so that a length that is NaN fails instead of
    // slipping through.
    if (!(std::fabs(std::sqrt(len2) - 1.0) <= kTol))
      DataFault(w.context, w.block, w.record,
                "Coordinate system %s: axis %d (auxiliary vector %d) has length %g, not 1.\n"
                "The axes of a coordinate system must be orthonormal.",
                c.Name, i, c.AuxVector[i], std::sqrt(len2));
  }
  // Covers the pairs (1,2), (1,3) and (2,3) once each. The lengths are known to be 1 by now, so
  // the scalar product is the cosine of the angle and one tolerance suits all pairs.
  for (int i = 1; i <= 3; i++)
    for (int j = i + 1; j <= 3; j++) {
      double dot = 0.0;
      for (int k = 1; k <= 3; k++) dot += v[i][k] * v[j][k];
      if (!(std::fabs(dot) <= kTol))
        DataFault(w.context, w.block, w.record,
                  "Coordinate system %s: axes %d and %d are not orthogonal (scalar product %g).\n"
                  "The axes of a coordinate system must be orthonormal.",
                  c.Name, i, j, dot);
    }
}

// Real values of a material record: all finite; then the checks of its format row.
void CheckMaterialValues(const Where& w, int kind, const MaterialRecord& mat, bool spring) {
  // Only entries typed 'd' hold real numbers to test; the others are passed over.
  for (int k = 1; k <= mat.nValues; k++)
    if (mat.ValueType[k] == 'd') CheckFinite(w, "material value", mat.Value[k]);
  // The optional lists may be null. Their length is then taken as 0, because ListLen can belong to
  // another list of the same record.
  CheckAllFinite(w, "material list value", mat.List1, mat.List1 != nullptr ? mat.ListLen : 0);
  CheckAllFinite(w, "material list value", mat.List2, mat.List2 != nullptr ? mat.ListLen : 0);
  for (int r = 1; mat.Table != nullptr && r <= mat.ListLen; r++) CheckAllFinite(w, "material table value", mat.Table[r], 2);
  if (mat.CurveName != nullptr) {
    // For a material with curves, Value[1] gives the number of curves and Value[3] the length q of
    // QVector. Q4Vector holds four values for each of the q entries, hence 4 * q below.
    const int curves = static_cast<int>(mat.Value[1]), q = static_cast<int>(mat.Value[3]);
    for (int i = 1; i <= curves; i++) {
      CheckFinite(w, "curve value", mat.CurveA[i]);
      CheckFinite(w, "curve value", mat.CurveB[i]);
      // Each curve has its own number of points, and each point is a pair of values in entries 1
      // and 2.
      for (int j = 1; j <= mat.CurveLen[i]; j++) CheckAllFinite(w, "curve point", mat.CurvePoint[i][j], 2);
    }
    CheckAllFinite(w, "material list value", mat.QVector, q);
    CheckAllFinite(w, "material list value", mat.Q4Vector, 4 * q);
  }
  // Spring kinds and material kinds are numbered independently, so the same code means different
  // formats; the flag spring selects the table.
  const MaterialFormat& row = spring ? SpringMaterialFormatOf(kind) : MaterialFormatOf(kind);
  // The checks of the format row come last, when the real values have passed the finite test, so
  // they can compare them without treating NaN. A row without a check accepts whatever has passed
  // so far.
  if (row.check != nullptr) row.check(w, mat);
}

// Sections and thicknesses: areas, second moments, torsion constants and thicknesses
// positive, shear factors and depths finite and not negative, everything finite.
void CheckGeometryRecords(const MeshData* m) {
  // These are checked whether or not an element refers to them, so an unused section with area 0
  // also stops the run.
  for (int r = 1; r <= m->nCsAreas; r++)
    CheckPositive(Where{nullptr, "<CROSS_SECTION_AREAS>", r}, "cross-section area", m->CsAreas[r].Area);
  for (int r = 1; r <= m->nLamThicks; r++)
    CheckPositive(Where{nullptr, "<LAMINATE_THICKNESSES>", r}, "thickness", m->LamThicks[r].Thickness);
  for (int r = 1; r <= m->nFrame2DSections; r++) {
    Where w{nullptr, "<FRAME_2D_CROSS_SECTIONS>", r};
    const double* v = m->Frame2DSections[r].v;
    CheckPositive(w, "cross-section area", v[1]);
    // Entry 2 of a 2D section may be zero or negative; only the area, the second moment and the
    // depth have a sign rule.
    CheckFinite(w, "section value 2", v[2]);
    CheckPositive(w, "second moment of area", v[3]);
    CheckNotNegative(w, "section depth", v[4]);
  }
  for (int r = 1; r <= m->nFrame3DSections; r++) {
    Where w{nullptr, "<FRAME_3D_CROSS_SECTIONS>", r};
    // The array mixes quantities under different rules: 1 and 4 to 6 must be positive, 2, 3, 9 and
    // 10 may be 0, and 7, 8 and 11 may have either sign.
    const double* v = m->Frame3DSections[r].v;
    CheckPositive(w, "cross-section area", v[1]);
    CheckNotNegative(w, "shear area factor", v[2]);
    CheckNotNegative(w, "shear area factor", v[3]);
    CheckPositive(w, "torsion constant", v[4]);
    CheckPositive(w, "second moment of area", v[5]);
    CheckPositive(w, "second moment of area", v[6]);
    CheckFinite(w, "section value 7", v[7]);
    CheckFinite(w, "section value 8", v[8]);
    CheckNotNegative(w, "section depth", v[9]);
    CheckNotNegative(w, "section depth", v[10]);
    CheckFinite(w, "section angle", v[11]);
  }
}

// Every other real value of the mesh section: finite.
void CheckRealValues(const MeshData* m) {
  // Nothing in this function uses a point, element or record number from the file as an index, so
  // ValidateMesh can run it before those numbers are checked.
  for (int p = 1; p <= m->nPoints; p++)
    CheckAllFinite(Where{nullptr, "<POINT_COORDINATES>", p}, "point coordinate", m->PointCoord[p], 3);
  for (int r = 1; r <= m->nAuxVectors; r++)
    CheckAllFinite(Where{nullptr, "<AUXILIARY_VECTORS>", r}, "auxiliary vector component", m->AuxVectors[r].v, 3);
  // For a kind without records the inner loop does not run and its format row is not asked for.
  for (int kind = 1; kind <= kMaterialKinds; kind++)
    for (int r = 1; r <= m->nMaterials[kind]; r++)
      CheckMaterialValues(Where{nullptr, MaterialFormatOf(kind).tag, r}, kind, m->Materials[kind][r], false);
  for (int kind = 1; kind <= kSpringMaterialKinds; kind++)
    for (int r = 1; r <= m->nSpringMaterials[kind]; r++)
      CheckMaterialValues(Where{nullptr, SpringMaterialFormatOf(kind).tag, r}, kind, m->SpringMaterials[kind][r],
                          true);
  CheckGeometryRecords(m);
  const DynamicAnalysisParameters& d = m->Dynamic;
  // The leading 0.0 fills entry 0, because CheckAllFinite reads from 1. The count passed below
  // must follow the list: seven initialisers give 6 values.
  const double dyn[] = {0.0, d.Gamma, d.Beta, d.Alpha, d.DefaultModalDampingRatio, d.RayleighA0, d.RayleighA1};
  CheckAllFinite(Where{nullptr, "<DYNAMIC_ANALYSIS_PARAMETERS>", 0}, "parameter", dyn, 6);
  const ArcLengthParameters& a = m->ArcLength;
  const double arc[] = {0.0, a.RadiusFactor, a.LoadFactor, a.ForceDisplScaling, a.MomentRotScaling,
                        a.Displ.Increment, a.RelDispl.Increment};
  CheckAllFinite(Where{nullptr, "<ARC_LENGTH_PARAMETERS>", 0}, "parameter", arc, 6);
  for (int r = 1; r <= m->nRayleigh; r++) {
    Where w{nullptr, "<RAYLEIGH_DAMPING_FACTORS>", r};
    CheckFinite(w, "damping factor", m->Rayleigh[r].A0);
    CheckFinite(w, "damping factor", m->Rayleigh[r].A1);
  }
  for (int c = 1; c <= m->Main.nContactCases; c++) {
    const ContactCase& cc = m->ContactCases[c];
    for (int r = 1; r <= cc.nPointToPoint; r++)
      CheckFinite(Where{nullptr, "<POINT_TO_POINT_CONTACTS>", r}, "gap", cc.PointToPoint[r].Gap);
    for (int r = 1; r <= cc.nPointToElement; r++)
      CheckFinite(Where{nullptr, "<POINT_TO_ELEMENT_CONTACTS>", r}, "gap", cc.PointToElement[r].Gap);
  }
  for (int r = 1; r <= m->nConvections; r++)
    CheckAllFinite(Where{nullptr, "<SURFACE_CONVECTION_HEAT_TRANSFER>", r}, "value", m->Convections[r].Values,
                   m->Convections[r].ValueCount);
  for (int r = 1; r <= m->nRadiations; r++) {
    Where w{nullptr, "<SURFACE_RADIATION_HEAT_TRANSFER>", r};
    CheckAllFinite(w, "value", m->Radiations[r].Values, m->Radiations[r].ValueCount);
    CheckFinite(w, "value", m->Radiations[r].Sigma);
  }
  for (int f = 1; f <= m->Main.nFibrousMeshes; f++) {
    const FibrousMesh& fm = m->FibrousMeshes[f];
    Where w{nullptr, "<FIBROUS_MESHES>", f};
    CheckAllFinite(w, "cross-section angle", fm.Angles, 3);
    // A fibrous mesh has one cross-section per mother node, each with its own number of points and
    // two coordinates per point.
    for (int s = 1; s <= fm.nMotherNodes; s++)
      for (int p = 1; p <= fm.Sections[s].nPoints; p++)
        CheckAllFinite(w, "cross-section point coordinate", fm.Sections[s].Coord[p], 2);
  }
  for (int r = 1; r <= m->nFrequencyRanges; r++) {
    const FrequencyRange& fr = m->FrequencyRanges[r];
    // Same layout as above: a filler, then the three values. A negative upper bound is finite and
    // passes here; ValidateAnalysisOptions deals with it.
    const double v[] = {0.0, fr.D1, fr.D2, fr.D3};
    CheckAllFinite(Where{nullptr, "<FREQUENCY_RANGES>", r}, "value", v, 3);
  }
  for (int r = 1; r <= m->nInitialConditions; r++)
    CheckAllFinite(Where{nullptr, "<DYNAMIC_INITIAL_CONDITIONS>", r}, "value", m->InitialConditions[r].v, 3);
  for (int r = 1; r <= m->nModalDampingRatios; r++)
    CheckFinite(Where{nullptr, "<MODAL_DAMPING_RATIOS>", r}, "damping ratio", m->ModalDampingRatios[r].Factor);
  for (int r = 1; r <= m->nThermalInitial; r++)
    CheckFinite(Where{nullptr, "<THERMAL_TRANSIENT_INITIAL_CONDITIONS>", r}, "temperature", m->ThermalInitial[r].Value);
}

// The reals and the solver options of "<MAIN_PARAMETERS>".
void CheckMainParameters(const MainParameters& p) {
  Where w{nullptr, "<MAIN_PARAMETERS>", 0};
  CheckFinite(w, "THERMAL_THETA", p.ThermalTheta);
  CheckFinite(w, "TOLERANCE_IN_EACH_COMBINATION", p.Tolerance);
  // The conjugate gradient stops when the preconditioned residual has decayed by this
  // factor: 1 or more stops at once, 0 or less never.
  if (p.LinEqAlgorithm == 2 || p.LinEqAlgorithm == 3)
    if (!(p.PrecondResidualDecay > 0.0 && p.PrecondResidualDecay < 1.0))
      DataFault(w.context, w.block, w.record,
                "Invalid PRECONDITIONED_RESIDUAL_DECAY: %g (valid: above 0 and below 1).", p.PrecondResidualDecay);
  // The flag is checked for the static analysis alone. In a transient analysis a value other than
  // 1 just skips the test below.
  if (p.AnalysisType == ANALYSIS_STATIC) CheckCode(w, "STIFFNESS_MATRIX_EIGEN_VALUES flag", p.StiffMatEigenValues, 0, 1);
  // The static runs and the transient nonlinear run (its Newton assembly) compute them.
  if ((p.AnalysisType == ANALYSIS_STATIC || p.AnalysisType == ANALYSIS_TRANSIENT) && p.StiffMatEigenValues == 1) {
    // Technique 2 is a known code and passes this range test; it is then refused with a message
    // that names the alternative. Any other wrong code gets the general message.
    CheckCode(w, "STIFFNESS_MATRIX_EIGEN_VALUE_CALCULATION_TECHNIQUE", p.EigenValueTechnique, 1, 2);
    if (p.EigenValueTechnique == 2)
      DataFault(w.context, w.block, w.record,
                "STIFFNESS_MATRIX_EIGEN_VALUE_CALCULATION_TECHNIQUE = _LANCZOS:\n"
                "the technique is not available for the eigenvalues of the stiffness matrix; use _JACOBI.");
  }
}

// The real values of the load records: finite.
void CheckLoadValues(const char* context, const LoadCaseData* lc) {
  // Only the values are tested in this function. ValidateLoadCase calls it first and checks the
  // element, point, face and dof numbers of the records afterwards. The arrays carry either a
  // fixed number of values or their own ValueCount.
  for (int r = 1; r <= lc->nPointLoads; r++)
    CheckAllFinite(Where{context, "<POINT_LOADS>", r}, "load value", lc->PointLoads[r].Load, 6);
  for (int r = 1; r <= lc->nIntPointLoads; r++)
    CheckAllFinite(Where{context, "<INTERNAL_POINT_LOADS>", r}, "load value", lc->IntPointLoads[r].Load, 6);
  for (int r = 1; r <= lc->nEdgeLoads; r++)
    CheckAllFinite(Where{context, "<EDGE_LOADS>", r}, "load value", lc->EdgeLoads[r].Values,
                   lc->EdgeLoads[r].ValueCount);
  for (int r = 1; r <= lc->nIntEdgeLoads; r++)
    CheckAllFinite(Where{context, "<INTERNAL_EDGE_LOADS>", r}, "load value", lc->IntEdgeLoads[r].Values,
                   lc->IntEdgeLoads[r].ValueCount);
  for (int r = 1; r <= lc->nFaceLoads; r++)
    CheckAllFinite(Where{context, "<FACE_LOADS>", r}, "load value", lc->FaceLoads[r].Values,
                   lc->FaceLoads[r].ValueCount);
  for (int r = 1; r <= lc->nIntFaceLoads; r++)
    CheckAllFinite(Where{context, "<INTERNAL_FACE_LOADS>", r}, "load value", lc->IntFaceLoads[r].Values,
                   lc->IntFaceLoads[r].ValueCount);
  for (int r = 1; r <= lc->nTempVars; r++)
    CheckAllFinite(Where{context, "<TEMPERATURE_VARIATION>", r}, "temperature variation", lc->TempVars[r].Values,
                   lc->TempVars[r].ValueCount);
  for (int r = 1; r <= lc->nDiffTempVars; r++)
    CheckAllFinite(Where{context, "<DIFFERENTIAL_TEMPERATURE_VARIATION>", r}, "temperature variation",
                   lc->DiffTempVars[r].Values, lc->DiffTempVars[r].ValueCount);
  for (int r = 1; r <= lc->nPrescDispls; r++)
    CheckFinite(Where{context, "<PRESCRIBED_DISPLACEMENTS>", r}, "prescribed displacement", lc->PrescDispls[r].Value);
  for (int r = 1; r <= lc->nRelDispls; r++)
    CheckFinite(Where{context, "<INTERNAL_PRESCRIBED_RELATIVE_DISPLACEMENTS>", r}, "prescribed displacement",
                lc->RelDispls[r].Value);
  for (int r = 1; r <= lc->nPrescTemps; r++)
    CheckFinite(Where{context, "<PRESCRIBED_POINT_TEMPERATURES>", r}, "temperature", lc->PrescTemps[r].Value);
  for (int r = 1; r <= lc->nHeatFluxes; r++)
    CheckAllFinite(Where{context, "<SURFACE_HEAT_FLUX>", r}, "heat flux", lc->HeatFluxes[r].Values,
                   lc->HeatFluxes[r].ValueCount);
  for (int r = 1; r <= lc->nFluidTemps; r++)
    CheckAllFinite(Where{context, "<SURFACE_FLUID_TEMPERATURE>", r}, "temperature", lc->FluidTemps[r].Values,
                   lc->FluidTemps[r].ValueCount);
  for (int r = 1; r <= lc->nLineHeatFluxes; r++)
    CheckAllFinite(Where{context, "<LINE_HEAT_FLUX>", r}, "heat flux", lc->LineHeatFluxes[r].Values,
                   lc->LineHeatFluxes[r].ValueCount);
  for (int r = 1; r <= lc->nHeatGenerations; r++)
    CheckFinite(Where{context, "<VOLUMETRIC_INTERNAL_HEAT_GENERATION>", r}, "heat generation",
                lc->HeatGenerations[r].Value);
}

}  // namespace

// The order keeps two rules: numbers are checked before something is looked up with them, and the
// local checks come before those that compare records with each other. The first fault ends the
// run, so one call reports at most one.
void ValidateMesh(const MeshData* m) {
  CheckMainParameters(m->Main);
  CheckRealValues(m);
  for (int e = 1; e <= m->nElements; e++)
    for (int k = 1; k <= m->ElemNodeCount[e]; k++)
      CheckNumber(Where{nullptr, "<ELEMENT_NODES>", e}, "point number", m->ElemNodes[e][k], m->nPoints);
  for (int r = 1; r <= m->nCoordSystems; r++) {
    // The three numbers must be valid before CheckCoordinateSystem fetches the vectors through
    // them.
    for (int k = 1; k <= 3; k++)
      CheckNumber(Where{nullptr, "<COORDINATE_SYSTEMS>", r}, "auxiliary vector number", m->CoordSystems[r].AuxVector[k],
                  m->nAuxVectors);
    CheckCoordinateSystem(m, r);
  }
  for (int r = 1; r <= m->nSpecialCsPoints; r++) {
    Where w{nullptr, "<POINTS_WITH_SPECIAL_COORDINATE_SYSTEM>", r};
    CheckNumber(w, "point number", m->SpecialCsPoints[r].Point, m->nPoints);
    // In a model without coordinate systems nCoordSystems is 0, and any entry of this block is
    // refused with "there is none to refer to".
    CheckNumber(w, "coordinate system number", m->SpecialCsPoints[r].CoordSystem, m->nCoordSystems);
  }
  for (int r = 1; r <= m->nSupports; r++) {
    CheckNumber(Where{nullptr, "<SUPPORTS>", r}, "point number", m->Supports[r].Point, m->nPoints);
    CheckFlags(Where{nullptr, "<SUPPORTS>", r}, "support flag", m->Supports[r].Fixity, 6);
  }
  for (int r = 1; r <= m->nFixedTemps; r++) {
    CheckNumber(Where{nullptr, "<BOUNDARY_WITH_FIXED_TEMPERATURES>", r}, "point number", m->FixedTemps[r].Point,
                m->nPoints);
    CheckFlags(Where{nullptr, "<BOUNDARY_WITH_FIXED_TEMPERATURES>", r}, "fixity flag", m->FixedTemps[r].Fixity, 6);
  }
  CheckPointLinks(m);
  CheckPatterns(m);
  CheckElementProperties(m);
  CheckSprings(m);
  CheckContacts(m);
  CheckInitialConditions(m);
  CheckModalData(m);
  for (int r = 1; r <= m->nThermalInitial; r++)
    CheckNumber(Where{nullptr, "<THERMAL_TRANSIENT_INITIAL_CONDITIONS>", r}, "point number", m->ThermalInitial[r].Point,
                m->nPoints);
  for (int r = 1; r <= m->nConvections; r++) {
    Where w{nullptr, "<SURFACE_CONVECTION_HEAT_TRANSFER>", r};
    CheckNumber(w, "element number", m->Convections[r].Element, m->nElements);
    CheckCode(w, "face number", m->Convections[r].Face, 1, 6);
  }
  for (int r = 1; r <= m->nRadiations; r++) {
    Where w{nullptr, "<SURFACE_RADIATION_HEAT_TRANSFER>", r};
    CheckNumber(w, "element number", m->Radiations[r].Element, m->nElements);
    CheckCode(w, "face number", m->Radiations[r].Face, 1, 6);
  }
}

// Kept apart from ValidateMesh because it needs ElemPropIndex, the property record of each
// element. An index of 0 marks an element without a record; it has no type to compare with and is
// passed over. The others must be valid record numbers, since they are used without a test.
void ValidateElementNodeCounts(const MeshData* m, const int* ElemPropIndex) {
  for (int e = 1; e <= m->nElements; e++)
    if (ElemPropIndex[e] != 0) CheckElementNodeCount(m, e, m->ElemProps[ElemPropIndex[e]].ElementType);
}

void ValidateLoadCase(const MeshData* m, const LoadCaseData* lc) {
  char context[64];
  // The text carries the number stored in the load case, and each Where below points to this
  // buffer, which lives until the function ends.
  std::snprintf(context, sizeof context, "   -> Load case: %d", lc->Number);
  const int ne = m->nElements, np = m->nPoints;
  const LoadCaseParameters& p = lc->Params;
  Where wp{context, "<LOAD_CASE_PARAMETERS>", 0};
  // Load cases without element loads may give no integration type (0).
  if (p.IntegrationType != 0 || p.IntegrationName != 0) CheckIntegrationUse(m, wp, p.IntegrationType, p.IntegrationName);
  // Gravity belongs to the load case as a whole, so record 0 is passed and no counter is printed.
  CheckAllFinite(Where{context, "<GRAVITY_LOAD>", 0}, "gravity component", lc->Gravity, 3);
  CheckLoadValues(context, lc);
  for (int r = 1; r <= lc->nPointLoads; r++)
    CheckNumber(Where{context, "<POINT_LOADS>", r}, "point number", lc->PointLoads[r].Point, np);
  for (int r = 1; r <= lc->nIntPointLoads; r++) {
    Where w{context, "<INTERNAL_POINT_LOADS>", r};
    CheckNumber(w, "element number", lc->IntPointLoads[r].Element, ne);
    // The auxiliary point is required: 0 is refused, as for any point number.
    CheckNumber(w, "auxiliary point number", lc->IntPointLoads[r].AuxPoint, np);
  }
  for (int r = 1; r <= lc->nEdgeLoads; r++)
    CheckNumber(Where{context, "<EDGE_LOADS>", r}, "element number", lc->EdgeLoads[r].Element, ne);
  for (int r = 1; r <= lc->nIntEdgeLoads; r++) {
    Where w{context, "<INTERNAL_EDGE_LOADS>", r};
    CheckNumber(w, "element number", lc->IntEdgeLoads[r].Element, ne);
    // The load refers to two elements, and both must exist; the message tells which of the two is
    // wrong.
    CheckNumber(w, "auxiliary element number", lc->IntEdgeLoads[r].AuxElement, ne);
  }
  for (int r = 1; r <= lc->nFaceLoads; r++)
    CheckNumber(Where{context, "<FACE_LOADS>", r}, "element number", lc->FaceLoads[r].Element, ne);
  for (int r = 1; r <= lc->nIntFaceLoads; r++) {
    Where w{context, "<INTERNAL_FACE_LOADS>", r};
    CheckNumber(w, "element number", lc->IntFaceLoads[r].Element, ne);
    CheckNumber(w, "auxiliary element number", lc->IntFaceLoads[r].AuxElement, ne);
  }
  for (int r = 1; r <= lc->nTempVars; r++)
    CheckNumber(Where{context, "<TEMPERATURE_VARIATION>", r}, "element number", lc->TempVars[r].Element, ne);
  for (int r = 1; r <= lc->nDiffTempVars; r++)
    CheckNumber(Where{context, "<DIFFERENTIAL_TEMPERATURE_VARIATION>", r}, "element number",
                lc->DiffTempVars[r].Element, ne);
  for (int r = 1; r <= lc->nPrescDispls; r++) {
    Where w{context, "<PRESCRIBED_DISPLACEMENTS>", r};
    CheckNumber(w, "point number", lc->PrescDispls[r].Point, np);
    CheckCode(w, "degree of freedom", lc->PrescDispls[r].Dof, 1, 6);
  }
  for (int r = 1; r <= lc->nPrescTemps; r++) {
    Where w{context, "<PRESCRIBED_POINT_TEMPERATURES>", r};
    CheckNumber(w, "point number", lc->PrescTemps[r].Point, np);
    CheckCode(w, "degree of freedom", lc->PrescTemps[r].Dof, 1, 6);
  }
  for (int r = 1; r <= lc->nHeatFluxes; r++) {
    Where w{context, "<SURFACE_HEAT_FLUX>", r};
    CheckNumber(w, "element number", lc->HeatFluxes[r].Element, ne);
    // Face numbers are held against 1 to 6 whatever the element type; this does not tell whether
    // the element has such a face.
    CheckCode(w, "face number", lc->HeatFluxes[r].Face, 1, 6);
  }
  for (int r = 1; r <= lc->nFluidTemps; r++) {
    Where w{context, "<SURFACE_FLUID_TEMPERATURE>", r};
    CheckNumber(w, "element number", lc->FluidTemps[r].Element, ne);
    CheckCode(w, "face number", lc->FluidTemps[r].Face, 1, 6);
  }
  for (int r = 1; r <= lc->nHeatGenerations; r++)
    CheckNumber(Where{context, "<VOLUMETRIC_INTERNAL_HEAT_GENERATION>", r}, "element number",
                lc->HeatGenerations[r].Element, ne);
}

// Here c is a 1-based array of n combinations, and c[0] is not read. The combination number in the
// messages is the position in that array.
void ValidateCombinations(const MeshData* m, const CombinationData* c, int n) {
  char context[64];
  for (int i = 1; i <= n; i++) {
    std::snprintf(context, sizeof context, "   -> Combination: %d", i);
    CheckFinite(Where{context, "<COMBINATION_PARAMETERS>", 0}, "step duration", c[i].Params.StepDuration);
    // Every analysis runs the one phase of the model.
    if (c[i].Params.Phase != 1)
      DataFault(context, "<COMBINATION_PARAMETERS>", 0, "Invalid phase number: %d (only phase 1 is available).",
                c[i].Params.Phase);
    // Each factor names a load case of the model. The number is checked first and the factor
    // itself only needs to be finite, so 0 and negative factors are accepted.
    for (int r = 1; r <= c[i].nFactors; r++) {
      CheckNumber(Where{context, "<LOAD_CASE_FACTORS>", r}, "load case number", c[i].Factors[r].Number,
                  m->Main.nLoadCases);
      CheckFinite(Where{context, "<LOAD_CASE_FACTORS>", r}, "load case factor", c[i].Factors[r].Factor);
    }
    for (int r = 1; r <= c[i].nContactCases; r++)
      CheckNumber(Where{context, "<CONTACT_CASES>", r}, "contact case number", c[i].ContactCases[r],
                  m->Main.nContactCases);
  }
}

namespace {

// Lists the drivers one by one instead of testing a range, because they come from three groups:
// static, structural transient and thermal transient. A new nonlinear driver missing here would
// skip the checks of iterations and tolerance.
bool IsNonlinearDriver(int driver) {
  switch (driver) {
    case DRIVER_STATIC_MNL_NCSB: case DRIVER_STATIC_MNL_JPCG: case DRIVER_STATIC_MGNL_NCSB:
    case DRIVER_STATIC_MGNL_JPCG: case DRIVER_TRANSIENT_MNL_NCSB: case DRIVER_TRANSIENT_MNL_JPCG:
    case DRIVER_THERMAL_TRANSIENT_NL_NCSB: case DRIVER_THERMAL_TRANSIENT_NL_JPCG:
      return true;
    default:
      return false;
  }
}

// A damping ratio or factor: not given, or not negative (negative damping feeds energy
// into the structure).
void CheckDamping(const Where& w, const char* what, double value) {
  // The mark for "not given" is compared first and exactly, so it passes whatever its sign. NaN
  // fails both comparisons and is refused.
  if (value == kValueNotGiven || value >= 0.0) return;
  DataFault(w.context, w.block, w.record, "Invalid %s: %g (negative damping is not admissible).", what, value);
}

// The arc-length options of a run that takes them. LOAD_FACTOR scales the combination's own
// load increment, in which the units and the size of the step already sit: it is a pure
// number, and every control applies the whole scaled increment in the first iteration of
// an arc-length combination (the radius method takes its radius from that step, the
// displacement controls divide by its response). Nothing moves with 0; a scale below 1e-3
// brings that response down to the null tests of the controls and the corrections of a
// step to the rounding of the state reached; above 1e3 the first iteration leaves the path
// the increment was chosen for by orders of magnitude. The combination's factors give any
// other size of step. The weight psi of the load in
// the radius enters squared: negative it means nothing, and beyond 1e100 its square times
// the squared load leaves the numbers. An increment of 0 under displacement control holds
// the controlled dof still and repeats the first converged state combination after
// combination.
void CheckArcLengthOptions(const ArcLengthParameters& a) {
  // The two displacement controls are tested in order, and each returns when active. The radius
  // options are therefore checked only when neither control is on, and with both on only the
  // increment of the first is looked at.
  const Where w{nullptr, "<ARC_LENGTH_PARAMETERS>", 0};
  CheckCode(w, "DISPLACEMENT_CONTROL flag", a.Displ.Active, 0, 1);
  CheckCode(w, "RELATIVE_DISPLACEMENT_CONTROL flag", a.RelDispl.Active, 0, 1);
  // The magnitude is tested so that a negative factor, which reverses the load increment, stays
  // possible: -0.5 passes, 0 and 5000 do not.
  const double lf = std::fabs(a.LoadFactor);
  if (!(lf >= 1e-3 && lf <= 1e3))
    DataFault(w.context, w.block, w.record,
              "Invalid LOAD_FACTOR: %g (valid: 1e-3 to 1e3 in magnitude; it scales the load\n"
              "increment of the arc-length combinations, which the first iteration applies whole;\n"
              "the combination's factors give any other size of step).",
              a.LoadFactor);
  if (a.Displ.Active == 1) {
    // An exact comparison is enough: only 0 itself holds the dof still, and a negative increment
    // moves it the other way.
    if (a.Displ.Increment == 0.0)
      DataFault(w.context, w.block, w.record,
                "Invalid DISPLACEMENT_INCREMENT: 0 with DISPLACEMENT_CONTROL (the controlled dof would\n"
                "not move: give the displacement of each arc-length combination).");
    return;
  }
  if (a.RelDispl.Active == 1) {
    if (a.RelDispl.Increment == 0.0)
      DataFault(w.context, w.block, w.record,
                "Invalid RELATIVE_DISPLACEMENT_INCREMENT: 0 with RELATIVE_DISPLACEMENT_CONTROL (the two\n"
                "points would not move apart: give the relative displacement of each arc-length combination).");
    return;
  }
  CheckCode(w, "CONSTANT_RADIUS flag", a.ConstantRadius, 0, 1);
  // The negated form also refuses NaN. Zero is valid and takes the load out of the radius.
  if (!(a.ForceDisplScaling >= 0.0 && a.ForceDisplScaling <= 1e100))
    DataFault(w.context, w.block, w.record,
              "Invalid FORCE_DISPLACEMENT_SCALING_FACTOR: %g (valid: 0 to 1e100; it weighs the load\n"
              "in the arc-length radius, squared).",
              a.ForceDisplScaling);
}

}  // namespace

// Kept as a function of its own so that an analysis can demand a load case without the other
// checks; ValidateAnalysisOptions uses it for the nonlinear drivers.
void CheckLoadCaseCount(int nLoadCases) {
  if (nLoadCases < 1)
    DataFault(nullptr, "<MAIN_PARAMETERS>", 0, "Invalid NUMBER_OF_LOAD_CASES: %d (this analysis needs one at least).",
              nLoadCases);
}

// Checks the options against what the chosen driver reads. A value the run would use stops it;
// certain out-of-range values it does not read are gathered and reported once as a warning. The
// same GAMMA can thus be fatal in a direct integration and only mentioned in a Duhamel
// superposition.
void ValidateAnalysisOptions(const MeshData* m, int driver) {
  const MainParameters& p = m->Main;
  const Where w{nullptr, "<MAIN_PARAMETERS>", 0};
  const bool nonlinear = IsNonlinearDriver(driver);
  const bool thermalTransient = driver >= DRIVER_THERMAL_TRANSIENT_LIN_NCSB && driver <= DRIVER_THERMAL_TRANSIENT_NL_JPCG;
  // Both this range and the thermal one above rely on the order of the driver codes: a code
  // inserted between the two ends joins the group.
  const bool staticNonlinear = driver >= DRIVER_STATIC_MNL_NCSB && driver <= DRIVER_STATIC_MGNL_JPCG;
  const bool directDynamic = driver == DRIVER_DYNAMIC_LIN_NCSB || driver == DRIVER_DYNAMIC_LIN_JPCG;
  const bool superposition = driver == DRIVER_MODAL_SUPERPOSITION;
  // The thermal nonlinear drivers come through this block too, as they iterate in the same way.
  if (nonlinear) {
    if (p.nPhases != 1)
      DataFault(w.context, w.block, w.record, "Invalid NUMBER_OF_PHASES: %d (only one phase is available).", p.nPhases);
    CheckLoadCaseCount(p.nLoadCases);
    if (p.nCombinations < 1)
      DataFault(w.context, w.block, w.record,
                "Invalid NUMBER_OF_COMBINATIONS: %d (this analysis needs one at least).", p.nCombinations);
    CheckCode(w, "ITERATIVE_ALGORITHM", p.IterativeAlgorithm, 1, 5);
    CheckCode(w, "CONVERGENCE_CRITERION", p.ConvergenceCriterion, 1, 3);
    CheckCode(w, "PATH_BEHAVIOR", p.PathBehavior, 1, 2);
    CheckCode(w, "ADD_THE_UNBALANCED_FORCES_IN_EACH_COMBINATION flag", p.AddUnbalancedForces, 0, 1);
    if (p.MaxIterations < 1)
      DataFault(w.context, w.block, w.record,
                "Invalid MAXIMUM_NUMBER_OF_ITERATIONS_IN_EACH_COMBINATION: %d (it must be 1 or more).",
                p.MaxIterations);
    // Three steps follow for the tolerance: 0, negative or NaN is refused here, 1 or more is
    // refused next, and the rest is accepted, with a warning at either extreme. So 1e-3 passes
    // silently, 0.05 with a warning, and 2 stops the run.
    if (!(p.Tolerance > 0.0))
      DataFault(w.context, w.block, w.record, "Invalid TOLERANCE_IN_EACH_COMBINATION: %g (it must be positive).",
                p.Tolerance);
    // Every norm of convergence is a ratio: 1 or more takes any iterate, the first one
    // included; above 1e-2 a path may end far from its equilibrium without a word; below
    // the rounding of the summed forces no iterate may reach it.
    if (p.Tolerance >= 1.0)
      DataFault(w.context, w.block, w.record,
                "Invalid TOLERANCE_IN_EACH_COMBINATION: %g (it must be below 1: the norm of\n"
                "convergence is a ratio, and 1 or more takes any iterate as converged).",
                p.Tolerance);
    // The place is printed by hand, since DataFault would end the run and these values are
    // allowed.
    if (p.Tolerance > 1e-2 || p.Tolerance < kToleranceRoundingFloor) {
      std::fflush(stdout);
      std::fprintf(stderr,
                   "\nVerifying the data file\n   -> Block name: <MAIN_PARAMETERS>\n"
                   "   -> TOLERANCE_IN_EACH_COMBINATION: %g\n",
                   p.Tolerance);
      warnmsg(p.Tolerance > 1e-2
                  ? "A tolerance above 1e-2 takes iterates whose error is of that order as\n"
                    "converged: the path may end far from its equilibrium (1e-3 to 1e-6 is usual)."
                  : "A tolerance this small lies below the rounding of the model's forces (the internal\n"
                    "forces summed from the elements carry errors of 1e-14 to 1e-9 of the largest): the\n"
                    "iterations may stand above it however long they go on, and a combination that stops\n"
                    "at its iteration limit then stops on the tolerance, not on the model. Give 1e-10 or\n"
                    "more.",
              0);
    }
    // Zero is accepted here, unlike the counts of iterations and combinations above.
    if (p.nCombBeforeRestart < 0)
      DataFault(w.context, w.block, w.record,
                "Invalid NUMBER_OF_COMBINATIONS_BEFORE_RESTART: %d (it cannot be negative).", p.nCombBeforeRestart);
    if (p.GeomNonlinear == 1) CheckCode(w, "KINEMATIC_DESCRIPTION", p.KinematicDescription, 1, 2);
  }
  // The flag is a byte of 0 to 255: named as it stands in the file. The static and
  // transient structural nonlinear drivers read it (a transient one to refuse the arc
  // length); any other names a value beside 0 and 1 in a warning, as a value it does not
  // read.
  const bool readsArc =
      staticNonlinear || driver == DRIVER_TRANSIENT_MNL_NCSB || driver == DRIVER_TRANSIENT_MNL_JPCG;
  // Without the cast a byte of 200 would show as -56 where plain char is signed, and the message
  // would not match the file.
  const int arcFlag = static_cast<unsigned char>(p.ArcLength);
  if (readsArc) CheckCode(w, "ARC_LENGTH flag", arcFlag, 0, 1);
  // Collects one line for each value that is out of range but not read. It is printed in one piece
  // further down, so a run gives a single warning.
  std::string unread;
  if (!readsArc && arcFlag > 1) unread = "   -> ARC_LENGTH flag: " + std::to_string(arcFlag) + " (valid: 0 to 1)\n";
  if (staticNonlinear && p.ArcLength == 1) {
    if (p.MaxArcLengthCombinations < 1)
      DataFault(w.context, w.block, w.record,
                "Invalid MAXIMUM_NUMBER_OF_ARC_LENGTH_COMBINATIONS: %d (with ARC_LENGTH it must be 1 or more).",
                p.MaxArcLengthCombinations);
    // Comes only after the flag is known to be 1, so a static run without arc length may keep any
    // finite values in that block.
    CheckArcLengthOptions(m->ArcLength);
  }
  if (thermalTransient) {
    CheckCode(w, "THERMAL_TRANSIENT_TIME_STEPPING_METHOD", p.ThermalSteppingMethod, 1, 5);
    // Both ends are valid, and the negated form refuses NaN.
    if (!(p.ThermalTheta >= 0.0 && p.ThermalTheta <= 1.0))
      DataFault(w.context, w.block, w.record,
                "Invalid time-integration parameter of the thermal time stepping: %g (valid: 0 to 1).", p.ThermalTheta);
  }
  const DynamicAnalysisParameters& d = m->Dynamic;
  const Where wd{nullptr, "<DYNAMIC_ANALYSIS_PARAMETERS>", 0};
  if (directDynamic) {
    // The superposition is not tested here: it treats each method other than 2 as one that does
    // not read the Newmark constants.
    CheckCode(wd, "TIME_STEPPING_METHOD", d.TimeSteppingMethod, 1, 2);
    // The alpha method damps the high modes for -1/3 <= alpha <= 0; outside that range
    // the step is not unconditionally stable.
    if (!(d.Alpha >= -1.0 / 3.0 && d.Alpha <= 0.0))
      DataFault(wd.context, wd.block, wd.record, "Invalid ALPHA: %g (valid: -1/3 to 0).", d.Alpha);
  }
  // Below 1/2 the Newmark step adds energy: every free vibration grows. A modal
  // superposition by the Duhamel integral reads neither constant.
  const bool newmark = directDynamic || (superposition && d.TimeSteppingMethod == 2);
  // For a superposition this applies only with stepping method 2. The value 0.5 itself, the usual
  // choice without numerical damping, passes.
  if (newmark && !(d.Gamma >= 0.5))
    DataFault(wd.context, wd.block, wd.record, "Invalid GAMMA: %g (it must be 1/2 or more).", d.Gamma);
  // Formats one line in a fixed buffer and appends it to unread, which is captured by reference
  // and so must be declared before this point. The name has to fit into 128 characters with the
  // value, or the line loses its end and its line break.
  const auto addUnread = [&unread](const char* name, double value) {
    char line[128];
    std::snprintf(line, sizeof line, "   -> %s: %g\n", name, value);
    unread += line;
  };
  if (superposition && !newmark && !(d.Gamma >= 0.5)) addUnread("GAMMA of <DYNAMIC_ANALYSIS_PARAMETERS>", d.Gamma);
  // BETA is only mentioned here, when the superposition does not step by Newmark.
  if (superposition && !newmark && !(d.Beta > 0.0)) addUnread("BETA of <DYNAMIC_ANALYSIS_PARAMETERS>", d.Beta);
  // Only the direct integration takes the alpha method; the modal Newmark step has none.
  if (superposition && !(d.Alpha >= -1.0 / 3.0 && d.Alpha <= 0.0))
    addUnread("ALPHA of <DYNAMIC_ANALYSIS_PARAMETERS>", d.Alpha);
  // Gaussian elimination has no residual to decay: only the conjugate gradient reads it.
  if (p.LinEqAlgorithm == 1 && !(p.PrecondResidualDecay > 0.0 && p.PrecondResidualDecay < 1.0))
    addUnread("PRECONDITIONED_RESIDUAL_DECAY of <MAIN_PARAMETERS>", p.PrecondResidualDecay);
  // The upper bound of a frequency range limits the magnitude of the eigenvalues sought:
  // a negative one means nothing, and the search would take it for no bound at all. Only
  // the eigenvectors of a modal analysis read it; a superposition takes its modes from the
  // mode file. A negative shift is sound (it factorises a floating structure).
  const bool readsRanges = driver == DRIVER_MODAL_ANALYSIS && m->Dynamic.VibrationModeType == 1;
  // Goes through the ranges in any analysis; the driver decides whether a negative bound stops the
  // run or is only listed. Bounds of 0 or more need no action.
  for (int r = 1; r <= m->nFrequencyRanges; r++) {
    const double bound = m->FrequencyRanges[r].D2;
    if (!(bound < 0.0)) continue;
    if (readsRanges)
      DataFault(nullptr, "<FREQUENCY_RANGES>", r, "Invalid upper bound: %g (it cannot be negative).", bound);
    // The string built for the name lasts until the call has returned, which is enough because
    // addUnread copies the text.
    addUnread(("upper bound of <FREQUENCY_RANGES> record " + std::to_string(r)).c_str(), bound);
  }
  // Reached only if none of the fatal checks above has stopped the run. The damping and mode count
  // checks below can still stop it after this warning.
  if (!unread.empty()) {
    std::fflush(stdout);
    std::fprintf(stderr, "\nValues out of range that this analysis does not read:\n%s", unread.c_str());
    warnmsg("They are left as they are; the run goes on.", 0);
  }
  // Damping is checked only for the two kinds of analysis named here; the finite test in
  // ValidateMesh covers it for the others.
  if (directDynamic || superposition) {
    CheckDamping(wd, "DEFAULT_MODAL_DAMPING_RATIO", d.DefaultModalDampingRatio);
    CheckDamping(wd, "GLOBAL_RAYLEIGH_DAMPING_FACTOR_A0", d.RayleighA0);
    CheckDamping(wd, "GLOBAL_RAYLEIGH_DAMPING_FACTOR_A1", d.RayleighA1);
    // The single ratios and factors follow the same rule as the global ones: the mark for "not
    // given" passes, as does 0.
    for (int r = 1; r <= m->nModalDampingRatios; r++)
      CheckDamping(Where{nullptr, "<MODAL_DAMPING_RATIOS>", r}, "damping ratio", m->ModalDampingRatios[r].Factor);
    for (int r = 1; r <= m->nRayleigh; r++) {
      CheckDamping(Where{nullptr, "<RAYLEIGH_DAMPING_FACTORS>", r}, "damping factor a0", m->Rayleigh[r].A0);
      CheckDamping(Where{nullptr, "<RAYLEIGH_DAMPING_FACTORS>", r}, "damping factor a1", m->Rayleigh[r].A1);
    }
  }
  if (driver == DRIVER_MODAL_ANALYSIS || superposition)
    for (int r = 1; r <= m->nFrequencyRanges; r++)
      if (m->FrequencyRanges[r].Int < 0)
        DataFault(nullptr, "<FREQUENCY_RANGES>", r, "Invalid number of modes: %d (it cannot be negative).",
                  m->FrequencyRanges[r].Int);
}
