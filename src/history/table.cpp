// The history-data table: allocation, initial and start values, restore and accept,
// release, and the per-model history files.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "history/history.h"
#include "history/records.h"
#include "materials/material_table.h"
#include "model/fileio.h"
#include "model/mesh.h"
#include "numcore/numcore.h"

namespace {

// A history block whose length is not that of this model's records: another model's
// file, or a damaged one.
[[noreturn]] void HistoryBlockMismatch(const char* suffix) {
  // Standard output is flushed first, so that what the run has printed so far comes out ahead of
  // this message.
  std::fflush(stdout);
  std::fprintf(stderr, "\nRestarting problem:\n   -> History file: jobname%s\n", suffix);
  errexit("The history file does not hold the records of this model's history slots:\n"
          "a restart needs the unchanged model of the run that wrote it.",
          0);
}

}  // namespace

namespace {

// Slots in dispatch order: 1..36, then 0.
int SlotAt(int j) { return j < kNlmmSlots - 1 ? j + 1 : 0; }

// The counts are kept by material code, not by slot, so the slot is turned into its code first.
int CountOfSlot(const int* counts, int slot) { return counts[NlmmCodeOfSlot(slot)]; }

// f(slot, material code, record count) for every slot in use, in dispatch order.
template <typename F>
void ForSlotsInUse(const int* counts, F f) {
  for (int j = 0; j < kNlmmSlots; j++) {
    const int k = SlotAt(j), code = NlmmCodeOfSlot(k);
    // A callback therefore sees a count of at least 1, and AllocArray does not return null to it.
    if (counts[code] >= 1) f(k, code, counts[code]);
  }
}

// The file array is indexed by material code for the history table and by spring kind for the
// spring table. An entry left null for a model in use stops the run here, before anything is
// written or read.
FILE* FileOf(FILE** files, int code) {
  if (files == nullptr || files[code] == nullptr) InternalError(__FILE__, __LINE__);
  return files[code];
}

const RecordOps& OpsOf(int slot) { return *SlotRowOf(slot).ops; }

// Record k of a 1-based array of records of ops.size bytes.
void* At(void* a, const RecordOps& ops, int k) { return static_cast<char*>(a) + static_cast<size_t>(k) * ops.size; }

// 1-based array of n records, each by the size of its own type, behind an unused leading
// record as the guarded allocators keep their vectors (the handle is the block, which a
// leak check sees held while a run stopped by an error exits); null for n < 1.
void* AllocArray(const RecordOps& ops, int n) {
  if (n < 1) return nullptr;
  // Room for n + 1 records: with n = 3 the block is 4 * ops.size bytes and the last record starts
  // at 3 * ops.size. Zeroed memory does not replace InitArray, which gives the records their owned
  // vectors and their nonzero initial values.
  void* a = std::calloc(static_cast<size_t>(n) + 1, ops.size);
  if (a == nullptr) errexit("Memory allocation failed", 0);
  return a;
}

// Must run before a record is copied into or read into, because copies go into the vectors the
// destination already owns. The leading record 0 is left untouched, and FreeArray leaves it out as
// well.
void InitArray(const RecordOps& ops, void* a, int n) {
  for (int k = 1; k <= n; k++) ops.init(At(a, ops, k));
}

// The owned vectors are reached through the records, so they are released before the block itself.
// The handle is taken by reference and set to null, which makes a second call do nothing; n must
// be the count the array was allocated with.
void FreeArray(const RecordOps& ops, void*& a, int n) {
  if (a == nullptr) return;
  for (int k = n; k >= 1; k--) ops.release(At(a, ops, k));
  std::free(a);
  a = nullptr;
}

// Destination first, as every copy routine of the program.
void CopyArray(const RecordOps& ops, int n, void* dst, void* src) {
  // A family's copy may be partial: Copy304 leaves R5 of the destination as it was, and
  // CopyFracture leaves E4..E6 and K. After a copy the two arrays need not be equal in all fields.
  for (int k = 1; k <= n; k++) ops.copy(At(dst, ops, k), At(src, ops, k));
}

// The sampling point whose record is started.
struct PointAt {
  // Element, property and point count from 1; layer is 0 where the material is not layered.
  int element, property, point, layer;
  ElementSizeFn sizes;
  int nPoints;  // sampling points of the element (the point's record row)
};

// Start values of record `rec` of the point's material (number within its kind), by the
// row of its slot.
void StartValuesOfCode(int code, int material, int rec, const MeshData* mesh, NLMM_HD* hd, const PointAt& p) {
  // Record 0 marks a place without history, such as a linear fibre. The test has to come before
  // the slot lookup, since a material code without a slot would stop the run in SlotRowOf.
  if (rec == 0) return;
  const int slot = NlmmSlotOfCode(code);
  const SlotRow& row = SlotRowOf(slot);
  // The table holds two arrays per slot, the current one at 2 * slot and the converged one at 2 *
  // slot + 1: slot 5 uses entries 10 and 11. Start values go into the current one.
  void* a = hd->Entry[2 * slot];
  // Tested ahead of the missing start routine, so that an unallocated array is noticed for slots
  // without start values too.
  if (a == nullptr) InternalError(__FILE__, __LINE__);
  if (row.start == nullptr) return;
  // The record pointer stays null here, so Material() looks the material up in the mesh by code
  // and number.
  StartPlace at{mesh, code, material};
  at.element = p.element;
  at.property = p.property;
  at.point = p.point;
  at.layer = p.layer;
  at.nPoints = p.nPoints;
  at.sizes = p.sizes;
  row.start(at, At(a, *row.ops, rec));
}

}  // namespace

// ForSlotsInUse walks the slots, so records counted for a code that has no slot would be passed
// over silently by the routines below. This check is what turns such a count into an error.
void CheckHistoryModelsBuilt(const int* NLMM_HD_Count, const int* NLSMM_HD_Count) {
  for (int c = 1; c <= kMaterialKinds; c++) {
    const int slot = NlmmSlotOfCode(c);
    if (NLMM_HD_Count[c] > 0 && slot < 0) InternalError(__FILE__, __LINE__);
  }
  // Every spring kind has its record; the linear kind none.
  if (NLSMM_HD_Count[SPRMAT_LIN_SPRING] != 0) InternalError(__FILE__, __LINE__);
}

long NLMM_HDRecordBytes(int slot) { return OpsOf(slot).fileBytes; }

// The table is cleared before it is filled, so arrays it still holds must have gone through
// FreeNLMM_HD. Converged arrays exist in mode 1 alone; in other modes their entries stay null, and
// the routines that restore or accept stop on them.
void AllocNLMM_HD(int mode, NLMM_HD* hd, const int* NLMM_HD_Count) {
  *hd = NLMM_HD{};
  hd->PathBehavior = mode;
  ForSlotsInUse(NLMM_HD_Count, [&](int k, int, int n) {
    hd->Entry[2 * k] = AllocArray(OpsOf(k), n);
    if (mode == 1) hd->Entry[2 * k + 1] = AllocArray(OpsOf(k), n);
  });
}

// Comes after AllocNLMM_HD and before SF_NLMM_HD. The converged records are initialised as well,
// since the later copies need their vectors.
void InitNLMM_HD(int mode, NLMM_HD* hd, const int* NLMM_HD_Count) {
  ForSlotsInUse(NLMM_HD_Count, [&](int k, int, int n) {
    InitArray(OpsOf(k), hd->Entry[2 * k], n);
    if (mode == 1) InitArray(OpsOf(k), hd->Entry[2 * k + 1], n);
  });
}

// A nonzero flag accepts the step, current into converged; zero goes back, converged into current.
// Both need the arrays of mode 1.
void CopyNLMM_HD(int flag, NLMM_HD* hd, const int* NLMM_HD_Count) {
  ForSlotsInUse(NLMM_HD_Count, [&](int k, int, int n) {
    void* cur = hd->Entry[2 * k];
    void* conv = hd->Entry[2 * k + 1];
    if (cur == nullptr || conv == nullptr) InternalError(__FILE__, __LINE__);
    if (flag != 0)
      CopyArray(OpsOf(k), n, conv, cur);
    else
      CopyArray(OpsOf(k), n, cur, conv);
  });
}

// Keeps a further set of the converged records outside the table: a nonzero flag saves them, zero
// puts them back. The set lies in the even entries of the copy, which FreeNLMM_HD releases in
// either mode.
void KeepConvergedNLMM_HD(int flag, NLMM_HD* hd, NLMM_HD* copy, const int* NLMM_HD_Count) {
  ForSlotsInUse(NLMM_HD_Count, [&](int k, int, int n) {
    void* conv = hd->Entry[2 * k + 1];
    if (conv == nullptr) InternalError(__FILE__, __LINE__);
    // The first save allocates the arrays and later ones reuse them, so the entries of the copy
    // must be null before the first save.
    if (flag != 0 && copy->Entry[2 * k] == nullptr) {
      copy->Entry[2 * k] = AllocArray(OpsOf(k), n);
      InitArray(OpsOf(k), copy->Entry[2 * k], n);
    }
    // Reached with null when records are to be put back that no earlier call has saved.
    if (copy->Entry[2 * k] == nullptr) InternalError(__FILE__, __LINE__);
    if (flag != 0)
      CopyArray(OpsOf(k), n, copy->Entry[2 * k], conv);
    else
      CopyArray(OpsOf(k), n, conv, copy->Entry[2 * k]);
  });
}

// Differs from CopyNLMM_HD with flag 0 in the families that have a restoreInStep routine. A layer
// of _NLMM501 whose current failure index is above 0 keeps its whole current record, while one at
// 0 takes the converged record again.
void RestoreInStepNLMM_HD(NLMM_HD* hd, const int* NLMM_HD_Count) {
  ForSlotsInUse(NLMM_HD_Count, [&](int k, int, int n) {
    const RecordOps& ops = OpsOf(k);
    void* cur = hd->Entry[2 * k];
    void* conv = hd->Entry[2 * k + 1];
    if (cur == nullptr || conv == nullptr) InternalError(__FILE__, __LINE__);
    if (ops.restoreInStep == nullptr) {
      CopyArray(ops, n, cur, conv);
      return;
    }
    for (int r = 1; r <= n; r++) ops.restoreInStep(At(cur, ops, r), At(conv, ops, r));
  });
}

// Goes through the slots against the order of allocation: slot 0, then 36 down to 1. The counts
// must be those of the allocation, as they tell how many records have vectors to release.
void FreeNLMM_HD(int mode, NLMM_HD* hd, const int* NLMM_HD_Count) {
  for (int j = kNlmmSlots - 1; j >= 0; j--) {
    const int k = SlotAt(j), n = CountOfSlot(NLMM_HD_Count, k);
    if (n < 1) continue;
    FreeArray(OpsOf(k), hd->Entry[2 * k], n);
    if (mode == 1) FreeArray(OpsOf(k), hd->Entry[2 * k + 1], n);
  }
}

// Walks the elements, finds the record number of each sampling point in the index and lets the
// slot's start routine fill the current record. The arrays must be allocated and initialised
// before, because the start routines set just some of the fields.
void SF_NLMM_HD(int mode, const Index_HD* index, const MeshData* mesh, const int* ElemPropIndex,
                const int* ElemToHD, NLMM_HD* hd, const int* NLMM_HD_Count, ElementSizeFn sizes) {
  for (int e = 1; e <= mesh->nElements; e++) {
    if (ElemPropIndex[e] == 0) continue;
    const ElementProperty& p = mesh->ElemProps[ElemPropIndex[e]];
    const int code = p.MaterialKind;
    // The continue leaves the switch and goes on to the next element, while a record to start
    // falls through to the code below.
    switch (HistoryUseOwn(code, p.ElementType)) {
      case kHistoryNoRecord: continue;
      case kHistoryRecord: break;
      default: InternalError(__FILE__, __LINE__);
    }
    // Row of the element in the index. A material that keeps history but has no row means that
    // index and mesh do not belong together.
    const int i = ElemToHD[e];
    if (i == 0) InternalError(__FILE__, __LINE__);
    // The composition decides what the property's MaterialNumber refers to: a material of that
    // kind, a layer pattern, a material pattern or a fibrous mesh.
    switch (CompositionOf(code)) {
      case kCompositionNone:
        for (int k = 1; k <= index->SingleSlots[i]; k++)
          StartValuesOfCode(code, p.MaterialNumber, RecordOfSingle_HD(index, i, k), mesh, hd,
                            PointAt{e, ElemPropIndex[e], k, 0, sizes, index->SingleSlots[i]});
        break;
      case kCompositionLayers: {
        const LayerPattern& lp = mesh->LayerPatterns[p.MaterialNumber];
        for (int k = 1; k <= index->LayeredSlots[i]; k++)
          for (int L = 1; L <= lp.nLayers; L++) {
            // The pattern lists numbers of layer properties, and kind and number of the material
            // come from there. Layers of one element can thus start records in different slots.
            const LayerProperty& lay = mesh->LayerProps[lp.Layer[L]];
            StartValuesOfCode(lay.MaterialKind, lay.MaterialNumber, RecordOfLayer_HD(index, i, k, L), mesh, hd,
                              PointAt{e, ElemPropIndex[e], k, L, sizes, index->LayeredSlots[i]});
          }
        break;
      }
      case kCompositionNlmmPattern: {
        const MaterialPattern& mp = mesh->NlmmPatterns[p.MaterialNumber];
        for (int k = 1; k <= index->PatternSlots[i]; k++)
          for (int c = 1; c <= mp.nComponents; c++)
            StartValuesOfCode(mp.Kind[c], mp.Number[c], RecordOfComponent_HD(index, i, k, c), mesh, hd,
                              PointAt{e, ElemPropIndex[e], k, 0, sizes, index->PatternSlots[i]});
        break;
      }
      case kCompositionFibrousMesh: {
        // The fibrous elements in the order the index counts them: property record after
        // record; sub-points a fibrous element does not use keep record 0, and so do
        // linear fibres.
        const FibrousMesh& fm = mesh->FibrousMeshes[p.MaterialNumber];
        for (int k = 1; k <= index->FibrousSlots[i]; k++) {
          // Restarts at each sampling point and runs on across the property records. It counts
          // fibrous elements and is not their number: with the ranges 11..13 and 21..22, element
          // 21 is fibre 4.
          int fibre = 0;
          for (int g = 1; g <= fm.nProperties; g++) {
            const FibrousElementProperty& grp = fm.Properties[g];
            // A range starting at 0 is empty. Without this line the loop could count element 0 and
            // shift the number of each fibre after it.
            if (grp.v[3] == 0) continue;
            for (int f = grp.v[3]; f <= grp.v[4]; f++) {
              fibre++;
              for (int q = 1; q <= index->FibrousSubPoints[i]; q++)
                StartValuesOfCode(grp.v[5], grp.v[6], RecordOfFibre_HD(index, i, k, fibre, q), mesh, hd,
                                  PointAt{e, ElemPropIndex[e], k, 0, sizes, index->FibrousSlots[i]});
            }
          }
        }
        break;
      }
      default: InternalError(__FILE__, __LINE__);
    }
  }
  // Brings the start values into the converged records too; otherwise a restore in the first step
  // would bring back the bare initial values.
  if (mode == 1) CopyNLMM_HD(1, hd, NLMM_HD_Count);
}

void HDFileSuffix(const char* keyword, char* suffix) {
  // snprintf returns the full length without the terminator, so a result equal to the buffer size
  // already means a cut name. A keyword of 8 characters gives 15 and needs 16 bytes.
  const int n = std::snprintf(suffix, kBinStringMax, "%s_HD.bin", keyword);
  if (n < 0 || n >= kBinStringMax) InternalError(__FILE__, __LINE__);
}

// Writes the current records alone; ReadNLMM_HD fills the converged ones from them.
void WriteNLMM_HD(FILE** files, NLMM_HD* hd, const int* NLMM_HD_Count) {
  ForSlotsInUse(NLMM_HD_Count, [&](int k, int code, int n) {
    const RecordOps& ops = OpsOf(k);
    FILE* fp = FileOf(files, code);
    const int64_t start = TellFile(fp);
    // Holds the place of the block's end position, which is known once the records are out. It is
    // then written over at the start position, and the file is set back to the end so that further
    // output follows the block.
    WriteInt64(fp, 0);
    WriteString(ops.tag, kBinStringMax, fp);
    for (int r = 1; r <= n; r++) ops.write(fp, At(hd->Entry[2 * k], ops, r));
    const int64_t end = TellFile(fp);
    SeekFile(fp, start);
    WriteInt64(fp, end);
    SeekFile(fp, end);
  });
}

// Allocates and initialises the arrays itself, so it takes the place of AllocNLMM_HD, InitNLMM_HD
// and SF_NLMM_HD in a restart. Arrays still held by the table must be freed before, as the table
// is cleared first.
void ReadNLMM_HD(FILE** files, int mode, NLMM_HD* hd, const int* NLMM_HD_Count) {
  *hd = NLMM_HD{};
  hd->PathBehavior = mode;
  ForSlotsInUse(NLMM_HD_Count, [&](int k, int code, int n) {
    const RecordOps& ops = OpsOf(k);
    FILE* fp = FileOf(files, code);
    char suffix[kBinStringMax];
    HDFileSuffix(MaterialKindName(code), suffix);
    const int64_t end = ReadInt64(fp);
    ReadTag(ops.tag, fp, suffix);
    void* cur = hd->Entry[2 * k] = AllocArray(ops, n);
    InitArray(ops, cur, n);
    for (int r = 1; r <= n; r++) ops.read(fp, At(cur, ops, r));
    // The block holds exactly the records of this model's history slots.
    if (TellFile(fp) != end) HistoryBlockMismatch(suffix);
    if (mode == 1) {
      void* conv = hd->Entry[2 * k + 1] = AllocArray(ops, n);
      InitArray(ops, conv, n);
      CopyArray(ops, n, conv, cur);
    }
  });
}

// For use after reading. The current records suffice, since the converged ones were copied from
// them.
void CheckNLMM_HDCodes(const NLMM_HD* hd, const int* NLMM_HD_Count) {
  ForSlotsInUse(NLMM_HD_Count, [&](int k, int, int n) {
    const RecordOps& ops = OpsOf(k);
    if (ops.checkCodes == nullptr) return;
    for (int r = 1; r <= n; r++) ops.checkCodes(At(hd->Entry[2 * k], ops, r));
  });
}

// ---- spring table ---------------------------------------------------------------------------

namespace {

// f(kind, record count) for the nonlinear spring kinds in use, 2..4.
template <typename F>
void ForSpringKindsInUse(const int* counts, F f) {
  for (int c = SPRMAT_NLSMM101; c <= SPRMAT_NLSMM103; c++)
    if (counts[c] >= 1) f(c, counts[c]);
}

// Two entries per kind as in the history table: kind 2 has entries 0 and 1, kind 4 has entries 4
// and 5. The reference lets callers store the array pointer through it.
NLSMM_HDRecord*& SpringEntry(NLSMM_HD* hd, int kind, bool converged) {
  return hd->Entry[2 * (kind - SPRMAT_NLSMM101) + (converged ? 1 : 0)];
}

void* SpringArrayRef(NLSMM_HD* hd, int kind, bool converged) { return SpringEntry(hd, kind, converged); }

// The initial state of a spring record is 0, and this sets it to 1 while the three reals stay
// zero. Unlike in StartValuesOfCode, record 0 is an error here, because the callers have already
// left out springs without history.
void SetState1(NLSMM_HD* hd, int kind, int record) {
  NLSMM_HDRecord* a = SpringEntry(hd, kind, false);
  if (a == nullptr || record < 1) InternalError(__FILE__, __LINE__);
  a[record].InUse = 1;
}

}  // namespace

// Null when the kind has no records; otherwise the first record is at index 1.
NLSMM_HDRecord* NLSMM_HDCurrent(NLSMM_HD* hd, int kind) { return SpringEntry(hd, kind, false); }

void AllocNLSMM_HD(int mode, NLSMM_HD* hd, const int* NLSMM_HD_Count) {
  *hd = NLSMM_HD{};
  ForSpringKindsInUse(NLSMM_HD_Count, [&](int c, int n) {
    const RecordOps& ops = *SpringRecordOps(c);
    SpringEntry(hd, c, false) = static_cast<NLSMM_HDRecord*>(AllocArray(ops, n));
    if (mode == 1) SpringEntry(hd, c, true) = static_cast<NLSMM_HDRecord*>(AllocArray(ops, n));
  });
}

void InitNLSMM_HD(int mode, NLSMM_HD* hd, const int* NLSMM_HD_Count) {
  ForSpringKindsInUse(NLSMM_HD_Count, [&](int c, int n) {
    InitArray(*SpringRecordOps(c), SpringEntry(hd, c, false), n);
    if (mode == 1) InitArray(*SpringRecordOps(c), SpringEntry(hd, c, true), n);
  });
}

// Point springs and spring links have one record, line and surface springs one per sampling slot.
// Springs whose index row is 0 are skipped.
void SF_NLSMM_HD(int mode, const SpringIndex_HD* index, const MeshData* mesh, NLSMM_HD* hd,
                 const int* NLSMM_HD_Count) {
  for (int j = 1; j <= mesh->nPointSprings; j++)
    if (index->PointToHD[j] != 0)
      SetState1(hd, mesh->PointSprings[j].SpringMaterialKind, index->PointRecord[index->PointToHD[j]]);
  for (int j = 1; j <= mesh->nLineSprings; j++) {
    const int i = index->LineToHD[j];
    if (i == 0) continue;
    for (int k = 1; k <= index->LineSlots[i]; k++)
      SetState1(hd, mesh->LineSprings[j].SpringMaterialKind, index->LineRecord[i][k]);
  }
  for (int j = 1; j <= mesh->nSurfSprings; j++) {
    const int i = index->SurfToHD[j];
    if (i == 0) continue;
    for (int k = 1; k <= index->SurfSlots[i]; k++)
      SetState1(hd, mesh->SurfSprings[j].SpringMaterialKind, index->SurfRecord[i][k]);
  }
  for (int j = 1; j <= mesh->nSpringLinks; j++)
    if (index->LinkToHD[j] != 0)
      SetState1(hd, mesh->SpringLinks[j].SpringMaterialKind, index->LinkRecord[index->LinkToHD[j]]);
  if (mode == 1) CopyNLSMM_HD(1, hd, NLSMM_HD_Count);
}

// The flag has the same sense as in CopyNLMM_HD, and the converged arrays of mode 1 are needed
// here too.
void CopyNLSMM_HD(int flag, NLSMM_HD* hd, const int* NLSMM_HD_Count) {
  ForSpringKindsInUse(NLSMM_HD_Count, [&](int c, int n) {
    void* cur = SpringArrayRef(hd, c, false);
    void* conv = SpringArrayRef(hd, c, true);
    if (cur == nullptr || conv == nullptr) InternalError(__FILE__, __LINE__);
    if (flag != 0)
      CopyArray(*SpringRecordOps(c), n, conv, cur);
    else
      CopyArray(*SpringRecordOps(c), n, cur, conv);
  });
}

void FreeNLSMM_HD(int mode, NLSMM_HD* hd, const int* NLSMM_HD_Count) {
  for (int c = SPRMAT_NLSMM103; c >= SPRMAT_NLSMM101; c--) {
    const int n = NLSMM_HD_Count[c];
    if (n < 1) continue;
    const bool copies[2] = {false, true};
    for (const bool converged : copies) {
      if (converged && mode != 1) continue;
      void* a = SpringEntry(hd, c, converged);
      FreeArray(*SpringRecordOps(c), a, n);
      // FreeArray has set just the local pointer to null, because a typed entry cannot be passed
      // as a void pointer by reference. The entry itself is cleared here.
      SpringEntry(hd, c, converged) = nullptr;
    }
  }
}

void WriteNLSMM_HD(FILE** files, NLSMM_HD* hd, const int* NLSMM_HD_Count) {
  ForSpringKindsInUse(NLSMM_HD_Count, [&](int c, int n) {
    const RecordOps& ops = *SpringRecordOps(c);
    FILE* fp = FileOf(files, c);
    const int64_t start = TellFile(fp);
    // The block end is a 32-bit offset: refuse a block that would end beyond it.
    const int64_t end = start + 4 + 4 + static_cast<int64_t>(std::strlen(ops.tag)) + 1 +
                        static_cast<int64_t>(n) * ops.fileBytes;
    // Ten records of 28 bytes behind the 13-character tag, from position 0, end at 4 + 4 + 13 + 1
    // + 280 = 302. The test comes before the first write, so a block that is too long leaves
    // nothing of itself in the file.
    if (end > INT32_MAX) {
      char suffix[kBinStringMax];
      HDFileSuffix(kSpringMaterialKindKeywords[c], suffix);
      std::fflush(stdout);
      std::fprintf(stderr, "\nWriting the historical data of the nonlinear springs\n   -> File: %s\n", suffix);
      errexit("The spring history file would exceed 2147483647 bytes:\nits block positions cannot be recorded.", 0);
    }
    WriteInt32(fp, 0);
    WriteString(ops.tag, kBinStringMax, fp);
    for (int r = 1; r <= n; r++) ops.write(fp, At(SpringEntry(hd, c, false), ops, r));
    // Holds as long as fileBytes agrees with the field list: for the springs one 4-byte integer
    // and three 8-byte reals, 28 bytes. A field added to the list needs the new size in the family
    // as well.
    if (TellFile(fp) != end) InternalError(__FILE__, __LINE__);
    SeekFile(fp, start);
    WriteInt32(fp, static_cast<int32_t>(end));
    SeekFile(fp, end);
  });
}

void ReadNLSMM_HD(FILE** files, int mode, NLSMM_HD* hd, const int* NLSMM_HD_Count) {
  *hd = NLSMM_HD{};
  ForSpringKindsInUse(NLSMM_HD_Count, [&](int c, int n) {
    const RecordOps& ops = *SpringRecordOps(c);
    FILE* fp = FileOf(files, c);
    char suffix[kBinStringMax];
    HDFileSuffix(kSpringMaterialKindKeywords[c], suffix);
    // The end position takes 4 bytes here, against 8 in the files of the history table, and is
    // widened for the comparison with TellFile.
    const int64_t end = ReadInt32(fp);
    ReadTag(ops.tag, fp, suffix);
    void* cur = AllocArray(ops, n);
    SpringEntry(hd, c, false) = static_cast<NLSMM_HDRecord*>(cur);
    InitArray(ops, cur, n);
    for (int r = 1; r <= n; r++) ops.read(fp, At(cur, ops, r));
    if (TellFile(fp) != end) HistoryBlockMismatch(suffix);
    if (mode == 1) {
      void* conv = AllocArray(ops, n);
      SpringEntry(hd, c, true) = static_cast<NLSMM_HDRecord*>(conv);
      // The converged records are initialised and then copied from the current ones, as the file
      // holds a single set.
      InitArray(ops, conv, n);
      CopyArray(ops, n, conv, cur);
    }
  });
}
