// ReadMesh: the "<MESH>" section of the data file, block by block in file order.
#include <cstring>
#include <iterator>

#include "model/material_formats.h"
#include "model/mesh.h"
#include "model/records.h"
#include "model/validate.h"
#include "numcore/numcore.h"

namespace {

// Tags of the blocks that hold neither material nor spring-material records nor
// patterns, in file order; the others take theirs from their format rows.
constexpr const char* kOtherBlockTags[] = {
    "<MAIN_PARAMETERS>", "<DYNAMIC_ANALYSIS_PARAMETERS>", "<GROUP_NAMES>", "<POINT_COORDINATES>",
    "<AUXILIARY_VECTORS>", "<COORDINATE_SYSTEMS>", "<POINTS_WITH_SPECIAL_COORDINATE_SYSTEM>", "<SUPPORTS>",
    "<BOUNDARY_WITH_FIXED_TEMPERATURES>", "<INTERNAL_POINT_LINKS>", "<INTERNAL_POINT_SPRING_LINKS>",
    "<RAYLEIGH_DAMPING_FACTORS>", "<CROSS_SECTION_AREAS>", "<FRAME_2D_CROSS_SECTIONS>",
    "<FRAME_3D_CROSS_SECTIONS>", "<LAMINATE_THICKNESSES>", "<GEOMETRY_PATTERNS>", "<LAYER_PROPERTIES>",
    "<NUMERICAL_INTEGRATION>", "<ELEMENT_NODES>", "<ELEMENT_PROPERTIES>", "<POINT_SPRINGS>", "<LINE_SPRINGS>",
    "<SURFACE_SPRINGS>", "<SURFACE_CONVECTION_HEAT_TRANSFER>", "<SURFACE_RADIATION_HEAT_TRANSFER>", "<CONTACT>",
    "<LINE_EMBEDDED_STRONG_DISCONTINUITY>", "<ARC_LENGTH_PARAMETERS>", "<DYNAMIC_INITIAL_CONDITIONS>",
    "<FREQUENCY_RANGES>", "<RITZ_GENERATING_LOAD_CASES>", "<PARTICIPATING_MASS_RATIOS>",
    "<STATIC_PARTICIPATION_RATIOS>", "<DYNAMIC_PARTICIPATION_RATIOS>", "<MODAL_DAMPING_RATIOS>",
    "<THERMAL_TRANSIENT_INITIAL_CONDITIONS>"};

// The array is wrapped in a struct because a function cannot return a plain array.
struct BlockTagList {
  const char* v[kMeshBlocks + 1];
};

// Builds the tag table in two passes: the format rows put their tags at their own block numbers,
// then the gaps are filled from kOtherBlockTags. A material tag is thus written once, in its
// format row.
constexpr BlockTagList BuildBlockTags() {
  BlockTagList t{};
  t.v[0] = "";
  for (const MaterialFormat& f : kMaterialFormats) t.v[f.block] = f.tag;
  for (const MaterialFormat& f : kSpringMaterialFormats) t.v[f.block] = f.tag;
  size_t k = 0;
  // A null entry marks a block that no format row names, and it takes the next unused tag. Blocks
  // 1..11 use the first eleven entries this way. The order of kOtherBlockTags must therefore
  // follow the MeshBlock enum: a tag out of place would label the wrong block.
  for (int b = 1; b <= kMeshBlocks; b++)
    if (t.v[b] == nullptr) t.v[b] = kOtherBlockTags[k++];
  // A mismatch stops the build, since a throw cannot be part of a constant expression. Too few
  // tags stop it as well, because the loop would then read past the end of kOtherBlockTags.
  if (k != std::size(kOtherBlockTags)) throw "block tags left over";
  return t;
}

// Being constexpr, this variable forces BuildBlockTags to run at compile time, which is what turns
// its throw into a build error.
constexpr BlockTagList kBlockTags = BuildBlockTags();

}  // namespace

// A reference to the whole array keeps the bound in the type, and it stands outside the unnamed
// namespace so that other sources can link to it.
const char* const (&kMeshBlockTags)[kMeshBlocks + 1] = kBlockTags.v;

namespace {

// The record count of a block, then its records: readOne(record, counter).
template <typename T, typename F>
void ReadRecordBlock(FILE* fp, int64_t minBytes, int32_t* n, T** recs, F readOne) {
  *n = ReadCount(fp, minBytes);
  // Records are numbered from 1, as the indices in the file are. With a count of 0 the array
  // pointer is null and the loop never touches it. The minBytes given by the callers is the
  // smallest size one record can take in the file, not the size of the struct.
  AllocRecords(recs, *n);
  for (int r = 1; r <= *n; r++) readOne((*recs)[r]);
}

// A list count m of items of at least bytesPerItem bytes each.
int32_t ReadListCount(FILE* fp, int64_t bytesPerItem) { return ReadCount(fp, bytesPerItem); }

// The cast to signed char comes before the widening, so a byte of 255 becomes -1 while 127 stays
// 127.
int32_t ReadSignedByte(FILE* fp) { return static_cast<signed char>(ReadByte(fp)); }

// Used both for whole blocks and for lists inside records. The count lands in the owner's field,
// next to the list it measures.
void ReadIntList(FILE* fp, int32_t* count, int32_t** list) {
  *count = ReadListCount(fp, 4);
  // The vector is allocated for a count of 0 too, so the owner can release it without looking at
  // the count.
  alloci1(list, *count);
  ReadInt32s(fp, *list, *count);
}

void ReadDoubleList(FILE* fp, int32_t* count, double** list) {
  *count = ReadListCount(fp, 8);
  // Same rule as for the integer lists: the vector exists even when it is empty. The bound above
  // is 8 bytes, one double per item.
  allocd1(list, *count);
  ReadDoubles(fp, *list, *count);
}

// No element type has more nodes (the 20-node hexahedron).
constexpr int kMaxElementNodes = 20;

// "<ELEMENT_NODES>" layout: count, then per element k and k point numbers. A node count
// that no element type takes stops the read before the list is held.
void ReadElementNodes(FILE* fp, const char* tag, int32_t* n, int32_t** counts, int32_t*** lists) {
  *n = ReadCount(fp, 4);
  alloci1(counts, *n);
  allocpi1(lists, *n);
  // All pointers are cleared before the first list is read, so an element that has not been
  // reached yet holds null.
  for (int e = 1; e <= *n; e++) (*lists)[e] = nullptr;
  for (int e = 1; e <= *n; e++) {
    // Lists have their own lengths and lie one after another in the file, so the place of element
    // e is known only after the lists before it have been read.
    const int32_t k = ReadListCount(fp, 4);
    // The limit is inclusive: 20 nodes pass and 21 stop the read. Just the upper end is tested
    // here. The tag parameter lets the message name the right block, since mesh elements and
    // fibrous elements share this function.
    if (k > kMaxElementNodes)
      DataFault(nullptr, tag, e, "Element n. %d has %d nodes: an element has at most %d nodes.", e, k,
                kMaxElementNodes);
    (*counts)[e] = k;
    alloci1(&(*lists)[e], k);
    ReadInt32s(fp, (*lists)[e], k);
  }
}

void ReadGroupNames(FILE* fp, MeshData* m) {
  // A string counts for at least 5 bytes in these bounds. The same 5 appears in sums such as 5 +
  // 24 below, a name followed by three doubles.
  m->nGroupNames = ReadCount(fp, 5);
  allocc2(&m->GroupNames, m->nGroupNames, kBinStringMax);
  for (int i = 1; i <= m->nGroupNames; i++) ReadString(m->GroupNames[i], kBinStringMax, fp);
}

void ReadPointCoordinates(FILE* fp, MeshData* m) {
  m->nPoints = ReadCount(fp, 24);
  allocd2(&m->PointCoord, m->nPoints, 3);
  // One call fills the whole matrix, which relies on allocd2 laying its rows out back to back.
  // Values land from index 1 of row 1, so the fourth double is the first coordinate of point 2.
  // Without points there is no row 1 to pass.
  if (m->nPoints > 0) ReadDoubles(fp, m->PointCoord[1], 3 * m->nPoints);
}

// Serves supports and fixed temperatures alike. A record takes 5 int32 and 6 flag bytes, the 26
// bytes both callers give. The fields are read one by one because the struct may hold padding that
// the file does not have.
void ReadSupportRecord(FILE* fp, Support& r) {
  r.Lead = ReadInt32(fp);
  r.FirstPhase = ReadInt32(fp);
  r.LastPhase = ReadInt32(fp);
  r.Point = ReadInt32(fp);
  r.Trail = ReadInt32(fp);
  for (int d = 1; d <= 6; d++) r.Fixity[d] = ReadByte(fp);
}

void ReadFibrousMeshes(FILE* fp, MeshData* m) {
  // The count was read with block 1, so this block depends on the main parameters being in place.
  // CheckCount sets the minimum at 64 bytes per mesh.
  int n = m->Main.nFibrousMeshes;
  CheckCount(fp, n, 64);
  AllocRecords(&m->FibrousMeshes, n);
  for (int j = 1; j <= n; j++) {
    FibrousMesh& f = m->FibrousMeshes[j];
    ReadTag("<FIBROUS_MESH_DESCRIPTION>", fp, kDataFileSuffix);
    ReadBlockHeader(fp, "<FIBROUS_MESH_PARAMETERS>", kDataFileSuffix);
    // Every description repeats its own number, which must equal its position. Any gap or change
    // of order is treated as an invalid file, so index j is the mesh number.
    if (ReadInt32(fp) != j) InvalidBinaryFile(kDataFileSuffix);
    ReadString(f.Name, kBinStringMax, fp);
    // The bound of 4 bytes per mother node is the point count that each cross-section starts with.
    // The angles lie between this count and the sections, so the sections are allocated further
    // down.
    f.nMotherNodes = ReadCount(fp, 4);
    ReadDoubles(fp, f.Angles, 3);
    ReadBlockHeader(fp, "<CROSS_SECTION_POINT_COORDINATES>", kDataFileSuffix);
    AllocRecords(&f.Sections, f.nMotherNodes);
    for (int s = 1; s <= f.nMotherNodes; s++) {
      CrossSection& cs = f.Sections[s];
      cs.nPoints = ReadListCount(fp, 16);
      allocd2(&cs.Coord, cs.nPoints, 2);
      // As with the point coordinates, the rows are filled in one call. A section with 3 points
      // reads 6 doubles, and one without points skips the call because it has no first row.
      if (cs.nPoints > 0) ReadDoubles(fp, cs.Coord[1], 2 * cs.nPoints);
    }
    ReadBlockHeader(fp, "<FIBROUS_ELEMENT_NODES>", kDataFileSuffix);
    // Fibrous elements go through the reader of the mesh elements, so the limit of 20 nodes holds
    // for them too.
    ReadElementNodes(fp, "<FIBROUS_ELEMENT_NODES>", &f.nElements, &f.ElemNodeCount, &f.ElemNodes);
    ReadBlockHeader(fp, "<FIBROUS_ELEMENT_PROPERTIES>", kDataFileSuffix);
    // The 32 bytes are the 8 int32 of one property, stored from index 1.
    ReadRecordBlock(fp, 32, &f.nProperties, &f.Properties,
                    [fp](FibrousElementProperty& r) { ReadInt32s(fp, r.v, 8); });
  }
}

void ReadContactCases(FILE* fp, MeshData* m) {
  // As for the fibrous meshes, the number of cases comes from block 1 and each case must carry its
  // own position as its number.
  int n = m->Main.nContactCases;
  CheckCount(fp, n, 64);
  AllocRecords(&m->ContactCases, n);
  for (int c = 1; c <= n; c++) {
    ContactCase& cc = m->ContactCases[c];
    ReadBlockHeader(fp, "<CONTACT_CASE_PARAMETERS>", kDataFileSuffix);
    if (ReadInt32(fp) != c) InvalidBinaryFile(kDataFileSuffix);
    ReadString(cc.Title, kBinStringMax, fp);
    cc.Group = ReadInt32(fp);
    ReadBlockHeader(fp, "<POINT_TO_POINT_CONTACTS>", kDataFileSuffix);
    // A point-to-point contact takes three int32 and a double, 20 bytes. Either of the two contact
    // lists may be empty, and its array is then null.
    ReadRecordBlock(fp, 20, &cc.nPointToPoint, &cc.PointToPoint, [fp](PointToPointContact& r) {
      r.PointM = ReadInt32(fp);
      r.PointS = ReadInt32(fp);
      r.Dof = ReadInt32(fp);
      r.Gap = ReadDouble(fp);
    });
    ReadBlockHeader(fp, "<POINT_TO_ELEMENT_CONTACTS>", kDataFileSuffix);
    // One int32 more than in the list above, so 24 bytes.
    ReadRecordBlock(fp, 24, &cc.nPointToElement, &cc.PointToElement, [fp](PointToElementContact& r) {
      r.PointS = ReadInt32(fp);
      r.Element = ReadInt32(fp);
      r.Location = ReadInt32(fp);
      r.Dof = ReadInt32(fp);
      r.Gap = ReadDouble(fp);
    });
  }
}

// A record takes 20 bytes: four int32, then four signed bytes that are widened so that all eight
// values share one array.
void ReadDiscontinuities(FILE* fp, MeshData* m) {
  ReadRecordBlock(fp, 20, &m->nDiscontinuities, &m->Discontinuities, [fp](Discontinuity& r) {
    for (int k = 1; k <= 4; k++) r.v[k] = ReadInt32(fp);
    for (int k = 5; k <= 8; k++) r.v[k] = ReadSignedByte(fp);
  });
  // Needs the element count of block 68, which the file order puts before this block.
  int ne = m->nElements;
  alloci1(&m->DiscLen1, ne);
  allocpi1(&m->DiscList1, ne);
  alloci1(&m->DiscLen2, ne);
  allocpi1(&m->DiscList2, ne);
  // The lengths and pointers are cleared for every element before the early return below. Code
  // that walks the elements then finds length 0 without having to look at the number of records.
  for (int e = 1; e <= ne; e++) {
    m->DiscLen1[e] = 0;
    m->DiscList1[e] = nullptr;
    m->DiscLen2[e] = 0;
    m->DiscList2[e] = nullptr;
  }
  // Without records the file holds no lists either, so reading on would swallow the start of the
  // next block.
  if (m->nDiscontinuities == 0) return;
  // The file stores the first list of all elements and then the second list of all elements. The
  // two loops cannot be merged into one.
  for (int e = 1; e <= ne; e++) ReadIntList(fp, &m->DiscLen1[e], &m->DiscList1[e]);
  for (int e = 1; e <= ne; e++) ReadIntList(fp, &m->DiscLen2[e], &m->DiscList2[e]);
}


// The fields that convection and radiation records share: three int32, element, face,
// integration type and pattern bytes, the value list.
template <class R>
void ReadFaceHeatTransfer(FILE* fp, R& r) {
  // Works for both record types because they use the same field names. The reads follow the order
  // of the file and must not be rearranged.
  r.Int1 = ReadInt32(fp);
  r.Int2 = ReadInt32(fp);
  r.Int3 = ReadInt32(fp);
  r.Element = ReadInt32(fp);
  r.Face = ReadInt32(fp);
  r.IntegrationType = static_cast<char>(ReadByte(fp));
  // The unsigned cast keeps record numbers above 127 positive: a byte of 200 stays 200 rather than
  // becoming -56.
  r.IntegrationNumber = static_cast<unsigned char>(ReadByte(fp));
  ReadDoubleList(fp, &r.ValueCount, &r.Values);
}

// The counts of "<MAIN_PARAMETERS>" for later parts of the file: none negative, none
// larger than the bytes left could hold (each of those parts takes a few bytes at least).
void CheckMainCounts(FILE* fp, const MainParameters& p) {
  // Each row pairs a count with the fewest bytes one item needs. A minimum of 0, as for the
  // phases, leaves just the test for negative values.
  const struct {
    const char* name;
    int32_t value;
    int64_t minBytes;
  } counts[] = {{"NUMBER_OF_PHASES", p.nPhases, 0},           {"NUMBER_OF_FIBROUS_MESHES", p.nFibrousMeshes, 8},
                {"NUMBER_OF_CONTACT_CASES", p.nContactCases, 8}, {"NUMBER_OF_LOAD_CASES", p.nLoadCases, 16},
                {"NUMBER_OF_COMBINATIONS", p.nCombinations, 12}};
  // Taken once, right after the main parameters, so it covers everything that follows them in the
  // file.
  const int64_t left = BytesLeft(fp);
  for (const auto& c : counts) {
    if (c.value < 0)
      DataFault(nullptr, "<MAIN_PARAMETERS>", 0, "Invalid %s: %d (it cannot be negative).", c.name, c.value);
    // The division rounds down, so a partial item does not count: with 170 bytes left and 16 per
    // load case, 10 cases pass and 11 are refused.
    if (c.minBytes > 0 && c.value > left / c.minBytes)
      DataFault(nullptr, "<MAIN_PARAMETERS>", 0, "Invalid %s: %d (the data file is too short to hold them).", c.name,
                c.value);
  }
}

// The run: main and dynamic parameters, arc length, group names, contact cases and
// discontinuities.
// False for a block of another group.
bool ReadRunBlock(FILE* fp, int block, MeshData* m) {
  switch (block) {
    case MB_MAIN_PARAMETERS:
      ReadMainParameters(fp, &m->Main);
      // The counts are checked here, before blocks 69 and 80 allocate from them.
      CheckMainCounts(fp, m->Main);
      return true;
    case MB_DYNAMIC_ANALYSIS_PARAMETERS:
      ReadDynamicAnalysisParameters(fp, &m->Dynamic);
      return true;
    case MB_GROUP_NAMES:
      ReadGroupNames(fp, m);
      return true;
    case MB_CONTACT:
      ReadContactCases(fp, m);
      return true;
    case MB_LINE_EMBEDDED_STRONG_DISCONTINUITY:
      ReadDiscontinuities(fp, m);
      return true;
    case MB_ARC_LENGTH_PARAMETERS:
      ReadArcLengthParameters(fp, &m->ArcLength);
      return true;
    default: return false;
  }
}

// Points and what holds them: coordinates, axes, supports, fixed temperatures and
// links.
// False for a block of another group.
bool ReadPointBlock(FILE* fp, int block, MeshData* m) {
  switch (block) {
    case MB_POINT_COORDINATES:
      ReadPointCoordinates(fp, m);
      return true;
    case MB_AUXILIARY_VECTORS:
      ReadRecordBlock(fp, 5 + 24, &m->nAuxVectors, &m->AuxVectors, [fp](AuxiliaryVector& r) {
        ReadString(r.Name, kBinStringMax, fp);
        ReadDoubles(fp, r.v, 3);
      });
      return true;
    case MB_COORDINATE_SYSTEMS:
      ReadRecordBlock(fp, 5 + 12, &m->nCoordSystems, &m->CoordSystems, [fp](CoordinateSystem& r) {
        ReadString(r.Name, kBinStringMax, fp);
        ReadInt32s(fp, r.AuxVector, 3);
      });
      return true;
    case MB_POINTS_WITH_SPECIAL_COORDINATE_SYSTEM:
      // The three unused int32 are still read, because the two fields that matter come after them.
      // Together they make the 20 bytes.
      ReadRecordBlock(fp, 20, &m->nSpecialCsPoints, &m->SpecialCsPoints, [fp](SpecialCsPoint& r) {
        ReadInt32s(fp, r.Unused, 3);
        r.Point = ReadInt32(fp);
        r.CoordSystem = ReadInt32(fp);
      });
      return true;
    case MB_SUPPORTS:
      ReadRecordBlock(fp, 26, &m->nSupports, &m->Supports, [fp](Support& r) { ReadSupportRecord(fp, r); });
      return true;
    case MB_BOUNDARY_WITH_FIXED_TEMPERATURES:
      ReadRecordBlock(fp, 26, &m->nFixedTemps, &m->FixedTemps, [fp](Support& r) { ReadSupportRecord(fp, r); });
      return true;
    case MB_INTERNAL_POINT_LINKS:
      // Six int32 and six flag bytes make 30. The flags go to Linked[1..6], indexed by degree of
      // freedom.
      ReadRecordBlock(fp, 30, &m->nPointLinks, &m->PointLinks, [fp](InternalPointLink& r) {
        r.Int1 = ReadInt32(fp);
        r.Int2 = ReadInt32(fp);
        r.Int3 = ReadInt32(fp);
        r.Master = ReadInt32(fp);
        r.Slave = ReadInt32(fp);
        r.Int6 = ReadInt32(fp);
        for (int d = 1; d <= 6; d++) r.Linked[d] = ReadByte(fp);
      });
      return true;
    case MB_INTERNAL_POINT_SPRING_LINKS:
      // Eight int32 and two single bytes make 34. TargetHost and RefHost are not in the file and
      // are not set here.
      ReadRecordBlock(fp, 34, &m->nSpringLinks, &m->SpringLinks, [fp](IntPointSpringLink& r) {
        r.Int1 = ReadInt32(fp);
        r.Int2 = ReadInt32(fp);
        r.Int3 = ReadInt32(fp);
        r.TargetPoint = ReadInt32(fp);
        r.RefPoint = ReadInt32(fp);
        r.DirKind = ReadByte(fp);
        r.Direction = ReadInt32(fp);
        r.DofType = ReadByte(fp);
        r.SpringMaterialKind = ReadInt32(fp);
        r.SpringMaterial = ReadInt32(fp);
      });
      return true;
    default: return false;
  }
}

// Sections, patterns, layers and integration rules the element properties name.
// False for a block of another group.
bool ReadSectionBlock(FILE* fp, int block, MeshData* m) {
  switch (block) {
    case MB_NLMM_PATTERNS:
      ReadRecordBlock(fp, 5 + 4, &m->nNlmmPatterns, &m->NlmmPatterns, [fp](MaterialPattern& r) {
        ReadString(r.Name, kBinStringMax, fp);
        // The bound of 8 bytes is one component, a kind and a record number of 4 bytes each.
        r.nComponents = ReadListCount(fp, 8);
        alloci1(&r.Kind, r.nComponents);
        alloci1(&r.Number, r.nComponents);
        // Kind and number alternate in the file but live in two parallel vectors, so each pair is
        // split here and component k keeps index k in both.
        for (int k = 1; k <= r.nComponents; k++) {
          r.Kind[k] = ReadInt32(fp);
          r.Number[k] = ReadInt32(fp);
        }
      });
      return true;
    case MB_RAYLEIGH_DAMPING_FACTORS:
      ReadRecordBlock(fp, 24, &m->nRayleigh, &m->Rayleigh, [fp](RayleighDampingFactors& r) {
        r.Int1 = ReadInt32(fp);
        r.Int2 = ReadInt32(fp);
        r.A0 = ReadDouble(fp);
        r.A1 = ReadDouble(fp);
      });
      return true;
    case MB_CROSS_SECTION_AREAS:
      ReadRecordBlock(fp, 5 + 8, &m->nCsAreas, &m->CsAreas, [fp](CrossSectionArea& r) {
        ReadString(r.Name, kBinStringMax, fp);
        r.Area = ReadDouble(fp);
      });
      return true;
    case MB_FRAME_2D_CROSS_SECTIONS:
      ReadRecordBlock(fp, 5 + 32, &m->nFrame2DSections, &m->Frame2DSections, [fp](Frame2DSection& r) {
        ReadString(r.Name, kBinStringMax, fp);
        ReadDoubles(fp, r.v, 4);
      });
      return true;
    case MB_FRAME_3D_CROSS_SECTIONS:
      ReadRecordBlock(fp, 5 + 88, &m->nFrame3DSections, &m->Frame3DSections, [fp](Frame3DSection& r) {
        ReadString(r.Name, kBinStringMax, fp);
        ReadDoubles(fp, r.v, 11);
      });
      return true;
    case MB_LAMINATE_THICKNESSES:
      ReadRecordBlock(fp, 5 + 8, &m->nLamThicks, &m->LamThicks, [fp](LaminateThickness& r) {
        ReadString(r.Name, kBinStringMax, fp);
        r.Thickness = ReadDouble(fp);
      });
      return true;
    case MB_GEOMETRY_PATTERNS:
      // The minimum is a name, the kind and the entry count, which is the size of a pattern with
      // no entries.
      ReadRecordBlock(fp, 5 + 8, &m->nGeomPatterns, &m->GeomPatterns, [fp](GeometryPattern& r) {
        ReadString(r.Name, kBinStringMax, fp);
        r.Kind = ReadInt32(fp);
        ReadIntList(fp, &r.nEntries, &r.Record);
      });
      return true;
    case MB_FIBROUS_PATTERNS:
      ReadRecordBlock(fp, 5 + 4, &m->nFibrousPatterns, &m->FibrousPatterns, [fp](FibrousPattern& r) {
        ReadString(r.Name, kBinStringMax, fp);
        r.nNames = ReadListCount(fp, 5);
        // The names form a matrix with one row of kBinStringMax characters per name, allocated
        // even when the pattern has none.
        allocc2(&r.Names, r.nNames, kBinStringMax);
        for (int k = 1; k <= r.nNames; k++) ReadString(r.Names[k], kBinStringMax, fp);
      });
      return true;
    case MB_LAYER_PROPERTIES:
      ReadRecordBlock(fp, 5 + 16, &m->nLayerProps, &m->LayerProps, [fp](LayerProperty& r) {
        ReadString(r.Name, kBinStringMax, fp);
        r.MaterialKind = ReadInt32(fp);
        r.MaterialNumber = ReadInt32(fp);
        r.GeometryKind = ReadInt32(fp);
        r.GeometryNumber = ReadInt32(fp);
      });
      return true;
    case MB_LAYER_PATTERNS:
      ReadRecordBlock(fp, 5 + 4, &m->nLayerPatterns, &m->LayerPatterns, [fp](LayerPattern& r) {
        ReadString(r.Name, kBinStringMax, fp);
        ReadIntList(fp, &r.nLayers, &r.Layer);
      });
      return true;
    case MB_NUMERICAL_INTEGRATION:
      // The 84 bytes are 21 int32. They keep their file positions in v[1..21], which IntegPoints
      // in mesh.cpp relies on for its offsets.
      ReadRecordBlock(fp, 5 + 84, &m->nIntegrations, &m->Integrations, [fp](NumericalIntegration& r) {
        ReadString(r.Name, kBinStringMax, fp);
        ReadInt32s(fp, r.v, 21);
      });
      return true;
    default: return false;
  }
}

// Elements and what acts on their edges and faces: nodes, fibrous meshes, properties,
// springs and heat transfer.
// False for a block of another group.
bool ReadElementBlock(FILE* fp, int block, MeshData* m) {
  switch (block) {
    case MB_ELEMENT_NODES:
      ReadElementNodes(fp, kMeshBlockTags[MB_ELEMENT_NODES], &m->nElements, &m->ElemNodeCount, &m->ElemNodes);
      return true;
    case MB_FIBROUS_MESHES:
      ReadFibrousMeshes(fp, m);
      return true;
    case MB_ELEMENT_PROPERTIES:
      ReadRecordBlock(fp, 48, &m->nElemProps, &m->ElemProps, [fp](ElementProperty& r) {
        // ReadInt32s stores from index 1, so 12 values need 13 slots and v[0] stays unset. The
        // index of each value below is its position in the file record.
        int32_t v[13];
        ReadInt32s(fp, v, 12);
        r.Lead = v[1];
        r.FirstPhase = v[2];
        r.LastPhase = v[3];
        r.FirstElement = v[4];
        r.LastElement = v[5];
        r.ElementType = v[6];
        r.MaterialKind = v[7];
        r.MaterialNumber = v[8];
        r.GeometryKind = v[9];
        r.GeometryNumber = v[10];
        r.IntegrationType = v[11];
        r.IntegrationNumber = v[12];
      });
      return true;
    case MB_POINT_SPRINGS:
      // Seven int32 and three bytes make 31. HostElement is not part of the file record.
      ReadRecordBlock(fp, 31, &m->nPointSprings, &m->PointSprings, [fp](PointSpring& r) {
        r.Int1 = ReadInt32(fp);
        r.Int2 = ReadInt32(fp);
        r.Int3 = ReadInt32(fp);
        r.Point = ReadInt32(fp);
        r.DirKind = ReadByte(fp);
        r.Direction = ReadInt32(fp);
        r.Orientation = ReadByte(fp);
        r.DofType = ReadByte(fp);
        r.SpringMaterialKind = ReadInt32(fp);
        r.SpringMaterial = ReadInt32(fp);
      });
      return true;
    case MB_LINE_SPRINGS:
      // The minimum of 38 bytes is seven int32, six single bytes and the 4-byte count of the
      // material list. The list itself may be empty.
      ReadRecordBlock(fp, 38, &m->nLineSprings, &m->LineSprings, [fp](LineSpring& r) {
        r.Int1 = ReadInt32(fp);
        r.Int2 = ReadInt32(fp);
        r.Int3 = ReadInt32(fp);
        r.Element = ReadInt32(fp);
        r.Int5 = ReadInt32(fp);
        r.Int6 = ReadInt32(fp);
        r.Char1 = ReadByte(fp);
        r.Int7 = ReadInt32(fp);
        r.Char2 = ReadByte(fp);
        r.Char3 = ReadByte(fp);
        r.Code1 = ReadSignedByte(fp);
        r.Code2 = ReadSignedByte(fp);
        // The material kind is a single byte here, while point springs and spring links store it
        // as an int32.
        r.SpringMaterialKind = ReadSignedByte(fp);
        ReadIntList(fp, &r.nMaterials, &r.Material);
      });
      return true;
    case MB_SURFACE_SPRINGS:
      // One int32 and one byte fewer than a line spring, hence 33.
      ReadRecordBlock(fp, 33, &m->nSurfSprings, &m->SurfSprings, [fp](SurfSpring& r) {
        r.Int1 = ReadInt32(fp);
        r.Int2 = ReadInt32(fp);
        r.Int3 = ReadInt32(fp);
        r.Element = ReadInt32(fp);
        r.Int5 = ReadInt32(fp);
        r.Char1 = ReadByte(fp);
        r.Int6 = ReadInt32(fp);
        r.Char2 = ReadByte(fp);
        r.Code1 = ReadSignedByte(fp);
        r.Code2 = ReadSignedByte(fp);
        r.SpringMaterialKind = ReadSignedByte(fp);
        ReadIntList(fp, &r.nMaterials, &r.Material);
      });
      return true;
    case MB_SURFACE_CONVECTION_HEAT_TRANSFER:
      // Five int32, two bytes and the value count make 26.
      ReadRecordBlock(fp, 26, &m->nConvections, &m->Convections, [fp](SurfaceConvection& r) {
        ReadFaceHeatTransfer(fp, r);
      });
      return true;
    case MB_SURFACE_RADIATION_HEAT_TRANSFER:
      ReadRecordBlock(fp, 34, &m->nRadiations, &m->Radiations, [fp](SurfaceRadiation& r) {
        ReadFaceHeatTransfer(fp, r);
        // Sigma follows the value list in the file, so it can only be read after the shared part.
        // Its 8 bytes raise the minimum from 26 to 34.
        r.Sigma = ReadDouble(fp);
      });
      return true;
    default: return false;
  }
}

// Initial conditions and the options of the vibration modes and the modal
// superposition.
// False for a block of another group.
bool ReadModalBlock(FILE* fp, int block, MeshData* m) {
  switch (block) {
    case MB_DYNAMIC_INITIAL_CONDITIONS:
      ReadRecordBlock(fp, 32, &m->nInitialConditions, &m->InitialConditions, [fp](DynamicInitialCondition& r) {
        r.Int1 = ReadInt32(fp);
        r.Int2 = ReadInt32(fp);
        ReadDoubles(fp, r.v, 3);
      });
      return true;
    case MB_FREQUENCY_RANGES:
      // The int32 sits between the first and second double in the file, so the reads keep that
      // order; three doubles and one int32 make 28 bytes.
      ReadRecordBlock(fp, 28, &m->nFrequencyRanges, &m->FrequencyRanges, [fp](FrequencyRange& r) {
        r.D1 = ReadDouble(fp);
        r.Int = ReadInt32(fp);
        r.D2 = ReadDouble(fp);
        r.D3 = ReadDouble(fp);
      });
      return true;
    case MB_RITZ_GENERATING_LOAD_CASES:
      ReadRecordBlock(fp, 8, &m->nRitzLoadCases, &m->RitzLoadCases, [fp](IntPair& r) {
        r.Int1 = ReadInt32(fp);
        r.Int2 = ReadInt32(fp);
      });
      return true;
    case MB_PARTICIPATING_MASS_RATIOS:
      // This block has no count: it is always three bytes, kept inside MeshData at [1..3].
      for (int k = 1; k <= 3; k++) m->ParticipatingMassRatios[k] = ReadByte(fp);
      return true;
    case MB_STATIC_PARTICIPATION_RATIOS:
      ReadIntList(fp, &m->nStaticParticipation, &m->StaticParticipation);
      return true;
    case MB_DYNAMIC_PARTICIPATION_RATIOS:
      ReadIntList(fp, &m->nDynamicParticipation, &m->DynamicParticipation);
      return true;
    case MB_MODAL_DAMPING_RATIOS:
      ReadRecordBlock(fp, 12, &m->nModalDampingRatios, &m->ModalDampingRatios, [fp](LoadCaseFactor& r) {
        r.Number = ReadInt32(fp);
        r.Factor = ReadDouble(fp);
      });
      return true;
    case MB_THERMAL_TRANSIENT_INITIAL_CONDITIONS:
      ReadRecordBlock(fp, 12, &m->nThermalInitial, &m->ThermalInitial, [fp](PointValue& r) {
        r.Point = ReadInt32(fp);
        r.Value = ReadDouble(fp);
      });
      return true;
    default: return false;
  }
}

// Picks the reader in three steps: material rows, spring-material rows, then the five group
// functions. The format row's code, not the block number, selects the slot in the mesh's arrays.
void ReadBlockBody(FILE* fp, int block, MeshData* m) {
  const char* tag = kMeshBlockTags[block];
  // A row without a layout gives a block its tag but not this reader, so the search goes on to the
  // group functions, which handle blocks such as the fibrous meshes.
  for (const MaterialFormat& f : kMaterialFormats)
    if (f.block == block && f.layout != nullptr) {
      ReadMaterialBlock(fp, f.code, tag, &m->nMaterials[f.code], &m->Materials[f.code]);
      return;
    }
  for (const MaterialFormat& f : kSpringMaterialFormats)
    if (f.block == block) {
      ReadSpringMaterialBlock(fp, f.code, tag, &m->nSpringMaterials[f.code], &m->SpringMaterials[f.code]);
      return;
    }
  // Evaluation stops at the first function that returns true. The others return false before
  // reading anything, so the stream does not move until the right group is found.
  if (ReadRunBlock(fp, block, m) || ReadPointBlock(fp, block, m) || ReadSectionBlock(fp, block, m) ||
      ReadElementBlock(fp, block, m) || ReadModalBlock(fp, block, m))
    return;
  // Reached when a block number has no reader at all, which is an error in the program and not in
  // the data file.
  InternalError(__FILE__, __LINE__);
}

}  // namespace

void PeekRunParameters(FILE* fp, MainParameters* p, DynamicAnalysisParameters* d) {
  // The position is kept so that ReadMesh can later start from the same "<MESH>" tag. Both blocks
  // are parsed straight into the caller's structs, so no MeshData is needed.
  const int64_t start = TellFile(fp);
  ReadTag("<MESH>", fp, kDataFileSuffix);
  ReadBlockHeader(fp, kMeshBlockTags[MB_MAIN_PARAMETERS], kDataFileSuffix);
  ReadMainParameters(fp, p);
  ReadBlockHeader(fp, kMeshBlockTags[MB_DYNAMIC_ANALYSIS_PARAMETERS], kDataFileSuffix);
  ReadDynamicAnalysisParameters(fp, d);
  SeekFile(fp, start);
}

void ReadMesh(FILE* fp, MeshData* mesh) {
  // Clearing gives every count and checksum the value 0. Pointers already held in the record are
  // overwritten without being released, so a mesh in use has to go through FreeMesh first. The
  // cast tells the compiler that raw clearing is meant.
  std::memset(static_cast<void*>(mesh), 0, sizeof(MeshData));
  ReadTag("<MESH>", fp, kDataFileSuffix);
  // The order is fixed by the file, and the readers depend on it: blocks 69 and 80 take their
  // counts from block 1, and block 81 takes the number of elements from block 68.
  for (int block = MB_MAIN_PARAMETERS; block <= kMeshBlocks; block++) {
    // Taken before the header, so the checksum covers the header word and the tag as well as the
    // body.
    const int64_t start = TellFile(fp);
    ReadBlockHeader(fp, kMeshBlockTags[block], kDataFileSuffix);
    ReadBlockBody(fp, block, mesh);
    // The end of the range is wherever the body reader stopped. The next header is read from the
    // current position, so the stream must stand at the end of this block again after the
    // checksum.
    if (!FileRangeCrc32(fp, start, TellFile(fp), &mesh->BlockCrc[block])) InvalidBinaryFile(fp);
  }
  // Comes after the last block because records may refer to later ones: the spring links of block
  // 11 name materials from blocks 71..74.
  ValidateMesh(mesh);
}
