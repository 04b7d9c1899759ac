// Reading and release of load cases and combinations.
#include "model/loadcase.h"

#include <cstring>

#include "model/records.h"
#include "model/validate.h"
#include "numcore/numcore.h"

// Each overload frees only the vector a record owns. The record itself lies inside the array that
// FreeRecords or FreeCombinations releases afterwards.
void ReleaseRecord(EdgeLoad& r) { freed1(r.Values); }
void ReleaseRecord(FaceLoad& r) { freed1(r.Values); }
void ReleaseRecord(InternalSurfLoad& r) { freed1(r.Values); }
void ReleaseRecord(TemperatureVariationRecord& r) { freed1(r.Values); }
void ReleaseRecord(DiffTemperatureVariationRecord& r) { freed1(r.Values); }
void ReleaseRecord(SurfaceHeatFlux& r) { freed1(r.Values); }
void ReleaseRecord(SurfaceFluidTemperature& r) { freed1(r.Values); }
void ReleaseRecord(LineHeatFlux& r) { freed1(r.Values); }
// FreeCombinations calls this for each combination, as its records own two blocks rather than one.
void ReleaseRecord(CombinationData& r) {
  freei1(r.ContactCases);
  FreeRecords(r.Factors, r.nFactors);
}

namespace {

// Reads one tagged block: header, count, then records 1..n in file order. readOne must consume
// exactly the bytes of one record, because the next block's tag is expected right after the last
// one. minBytes is the size of a record whose own value list is empty.
template <typename T, typename F>
void ReadRecordBlock(FILE* fp, const char* tag, int64_t minBytes, int32_t* n, T** recs, F readOne) {
  ReadBlockHeader(fp, tag, kDataFileSuffix);
  *n = ReadCount(fp, minBytes);
  AllocRecords(recs, *n);
  for (int r = 1; r <= *n; r++) readOne((*recs)[r]);
}

// Reads a count m and m doubles of 8 bytes each. With 100 bytes left after the count, m = 13 would
// need 104 and stops the run before anything is allocated.
void ReadValues(FILE* fp, int32_t* count, double** values) {
  *count = ReadCount(fp, 8);
  allocd1(values, *count);
  ReadDoubles(fp, *values, *count);
}

// Blocks 6 to 8: element, second int32, direction kind, direction code, force kind,
// m and m values.
template <typename T>
void ReadSurfLoad(FILE* fp, T& r, int32_t* second) {
  // second points into r itself, at Face for a FaceLoad and at AuxElement for an InternalSurfLoad,
  // which lets one routine serve both types. The reads must stay in this order, as the file
  // carries no field names.
  r.Element = ReadInt32(fp);
  *second = ReadInt32(fp);
  r.DirKind = ReadByte(fp);
  r.DirCode = ReadInt32(fp);
  r.ForceKind = ReadByte(fp);
  ReadValues(fp, &r.ValueCount, &r.Values);
}

}  // namespace

void ReadLoadCase(FILE* fp, int expected, const MeshData* mesh, LoadCaseData* lc) {
  // Clears every count and pointer first, so the structure must not still own records from an
  // earlier load case: their handles would be lost.
  std::memset(static_cast<void*>(lc), 0, sizeof(LoadCaseData));
  // The section opens with a bare tag; only the blocks inside it carry the extra header word that
  // ReadBlockHeader skips.
  ReadTag("<LOAD_CASE>", fp, kDataFileSuffix);
  ReadBlockHeader(fp, "<LOAD_CASE_PARAMETERS>", kDataFileSuffix);
  // The stored number has to agree with the one asked for, so a stream standing at another load
  // case stops the run instead of returning the wrong loads.
  if (ReadInt32(fp) != expected) InvalidBinaryFile(kDataFileSuffix);
  lc->Number = expected;
  ReadString(lc->Params.Title, kBinStringMax, fp);
  lc->Params.Group = ReadInt32(fp);
  // Marks the start of the checksummed range, after the title and group, so that renaming or
  // regrouping a load case leaves Crc unchanged.
  const int64_t actsFrom = TellFile(fp);
  lc->Params.IntegrationType = ReadInt32(fp);
  lc->Params.IntegrationName = ReadInt32(fp);
  ReadBlockHeader(fp, "<GRAVITY_LOAD>", kDataFileSuffix);
  // Fills Gravity[1..3]; element 0 keeps the zero from the memset.
  ReadDoubles(fp, lc->Gravity, 3);
  // 52 bytes are the point number and six doubles, 4 + 6 * 8.
  ReadRecordBlock(fp, "<POINT_LOADS>", 52, &lc->nPointLoads, &lc->PointLoads, [fp](PointLoad& r) {
    r.Point = ReadInt32(fp);
    ReadDoubles(fp, r.Load, 6);
  });
  ReadRecordBlock(fp, "<INTERNAL_POINT_LOADS>", 56, &lc->nIntPointLoads, &lc->IntPointLoads,
                  [fp](InternalPointLoad& r) {
                    r.Element = ReadInt32(fp);
                    r.AuxPoint = ReadInt32(fp);
                    ReadDoubles(fp, r.Load, 6);
                  });
  // 22 bytes are four int32 fields, two one-byte kinds and the value count: 4 * 4 + 2 + 4. This
  // record has both a face and an edge, so ReadSurfLoad doesn't fit it.
  ReadRecordBlock(fp, "<EDGE_LOADS>", 22, &lc->nEdgeLoads, &lc->EdgeLoads, [fp](EdgeLoad& r) {
    r.Element = ReadInt32(fp);
    r.Face = ReadInt32(fp);
    r.Edge = ReadInt32(fp);
    r.DirKind = ReadByte(fp);
    r.DirCode = ReadInt32(fp);
    r.ForceKind = ReadByte(fp);
    ReadValues(fp, &r.ValueCount, &r.Values);
  });
  // 18 bytes are three int32 fields, two one-byte kinds and the value count: 3 * 4 + 2 + 4.
  ReadRecordBlock(fp, "<INTERNAL_EDGE_LOADS>", 18, &lc->nIntEdgeLoads, &lc->IntEdgeLoads,
                  [fp](InternalSurfLoad& r) { ReadSurfLoad(fp, r, &r.AuxElement); });
  ReadRecordBlock(fp, "<FACE_LOADS>", 18, &lc->nFaceLoads, &lc->FaceLoads,
                  [fp](FaceLoad& r) { ReadSurfLoad(fp, r, &r.Face); });
  ReadRecordBlock(fp, "<INTERNAL_FACE_LOADS>", 18, &lc->nIntFaceLoads, &lc->IntFaceLoads,
                  [fp](InternalSurfLoad& r) { ReadSurfLoad(fp, r, &r.AuxElement); });
  ReadRecordBlock(fp, "<TEMPERATURE_VARIATION>", 8, &lc->nTempVars, &lc->TempVars,
                  [fp](TemperatureVariationRecord& r) {
                    r.Element = ReadInt32(fp);
                    ReadValues(fp, &r.ValueCount, &r.Values);
                  });
  ReadRecordBlock(fp, "<DIFFERENTIAL_TEMPERATURE_VARIATION>", 12, &lc->nDiffTempVars, &lc->DiffTempVars,
                  [fp](DiffTemperatureVariationRecord& r) {
                    r.Element = ReadInt32(fp);
                    r.Direction = ReadInt32(fp);
                    ReadValues(fp, &r.ValueCount, &r.Values);
                  });
  // Shared by the displacement and point temperature blocks, whose records have the same 16 bytes:
  // 4 + 4 + 8.
  auto readPrescribed = [fp](PrescribedValue& r) {
    r.Point = ReadInt32(fp);
    r.Dof = ReadInt32(fp);
    r.Value = ReadDouble(fp);
  };
  ReadRecordBlock(fp, "<PRESCRIBED_DISPLACEMENTS>", 16, &lc->nPrescDispls, &lc->PrescDispls, readPrescribed);
  ReadRecordBlock(fp, "<INTERNAL_PRESCRIBED_RELATIVE_DISPLACEMENTS>", 20, &lc->nRelDispls, &lc->RelDispls,
                  [fp](RelativeDisplacement& r) {
                    r.Int1 = ReadInt32(fp);
                    r.Int2 = ReadInt32(fp);
                    r.Int3 = ReadInt32(fp);
                    r.Value = ReadDouble(fp);
                  });
  ReadRecordBlock(fp, "<PRESCRIBED_POINT_TEMPERATURES>", 16, &lc->nPrescTemps, &lc->PrescTemps, readPrescribed);
  ReadRecordBlock(fp, "<SURFACE_HEAT_FLUX>", 12, &lc->nHeatFluxes, &lc->HeatFluxes, [fp](SurfaceHeatFlux& r) {
    r.Element = ReadInt32(fp);
    r.Face = ReadInt32(fp);
    ReadValues(fp, &r.ValueCount, &r.Values);
  });
  // 20 bytes are four int32 fields and the value count, with no values.
  ReadRecordBlock(fp, "<SURFACE_FLUID_TEMPERATURE>", 20, &lc->nFluidTemps, &lc->FluidTemps,
                  [fp](SurfaceFluidTemperature& r) {
                    r.Element = ReadInt32(fp);
                    r.Face = ReadInt32(fp);
                    r.ConvectionRecord = ReadInt32(fp);
                    r.RadiationRecord = ReadInt32(fp);
                    ReadValues(fp, &r.ValueCount, &r.Values);
                  });
  ReadRecordBlock(fp, "<LINE_HEAT_FLUX>", 12, &lc->nLineHeatFluxes, &lc->LineHeatFluxes, [fp](LineHeatFlux& r) {
    r.Int1 = ReadInt32(fp);
    r.Int2 = ReadInt32(fp);
    ReadValues(fp, &r.ValueCount, &r.Values);
  });
  // 12 bytes here are an element and one double, 4 + 8; there is no value count, so the record
  // owns nothing.
  ReadRecordBlock(fp, "<VOLUMETRIC_INTERNAL_HEAT_GENERATION>", 12, &lc->nHeatGenerations, &lc->HeatGenerations,
                  [fp](VolumetricHeatGeneration& r) {
                    r.Element = ReadInt32(fp);
                    r.Value = ReadDouble(fp);
                  });
  // TellFile is evaluated before the call, so the range ends after the last heat generation
  // record. The bytes are read a second time, and the stream is left at that same end, ready for
  // the next section.
  if (!FileRangeCrc32(fp, actsFrom, TellFile(fp), &lc->Crc)) InvalidBinaryFile(fp);
  // Runs last because it needs the complete record arrays to check against the mesh.
  ValidateLoadCase(mesh, lc);
}

// Releases the record arrays in the reverse of the order they were read. Gravity and Params are
// stored inside the structure, which itself stays with the caller.
void FreeLoadCase(LoadCaseData* lc) {
  FreeRecords(lc->HeatGenerations, lc->nHeatGenerations);
  FreeRecords(lc->LineHeatFluxes, lc->nLineHeatFluxes);
  FreeRecords(lc->FluidTemps, lc->nFluidTemps);
  FreeRecords(lc->HeatFluxes, lc->nHeatFluxes);
  FreeRecords(lc->PrescTemps, lc->nPrescTemps);
  FreeRecords(lc->RelDispls, lc->nRelDispls);
  FreeRecords(lc->PrescDispls, lc->nPrescDispls);
  FreeRecords(lc->DiffTempVars, lc->nDiffTempVars);
  FreeRecords(lc->TempVars, lc->nTempVars);
  FreeRecords(lc->IntFaceLoads, lc->nIntFaceLoads);
  FreeRecords(lc->FaceLoads, lc->nFaceLoads);
  FreeRecords(lc->IntEdgeLoads, lc->nIntEdgeLoads);
  FreeRecords(lc->EdgeLoads, lc->nEdgeLoads);
  FreeRecords(lc->IntPointLoads, lc->nIntPointLoads);
  FreeRecords(lc->PointLoads, lc->nPointLoads);
}

void ReadCombinations(FILE* fp, const MeshData* mesh, CombinationData** combinations) {
  ReadTag("<COMBINATION>", fp, kDataFileSuffix);
  // The number of combinations comes from the mesh data, not from this section, so the mesh must
  // be read beforehand. That is why the count is checked here separately rather than by ReadCount.
  int n = mesh->Main.nCombinations;
  // Each combination takes three tagged blocks of 30 bytes at least.
  CheckCount(fp, n, 90);
  AllocRecords(combinations, n);
  for (int c = 1; c <= n; c++) {
    CombinationData& cd = (*combinations)[c];
    ReadBlockHeader(fp, "<COMBINATION_PARAMETERS>", kDataFileSuffix);
    // Combinations must be stored in the order 1..n, which makes the array index equal to the
    // combination number.
    if (ReadInt32(fp) != c) InvalidBinaryFile(kDataFileSuffix);
    ReadString(cd.Params.Title, kBinStringMax, fp);
    cd.Params.Group = ReadInt32(fp);
    // As for load cases, the checksum starts after the title and group; it covers the phase, step
    // duration, factors and contact cases.
    const int64_t actsFrom = TellFile(fp);
    cd.Params.Phase = ReadInt32(fp);
    cd.Params.StepDuration = ReadDouble(fp);
    ReadRecordBlock(fp, "<LOAD_CASE_FACTORS>", 12, &cd.nFactors, &cd.Factors, [fp](LoadCaseFactor& r) {
      r.Number = ReadInt32(fp);
      r.Factor = ReadDouble(fp);
    });
    ReadBlockHeader(fp, "<CONTACT_CASES>", kDataFileSuffix);
    cd.nContactCases = ReadCount(fp, 4);
    alloci1(&cd.ContactCases, cd.nContactCases);
    // Contact-case numbers are plain int32 values, so they're read in one call into [1..n] instead
    // of record by record.
    ReadInt32s(fp, cd.ContactCases, cd.nContactCases);
    if (!FileRangeCrc32(fp, actsFrom, TellFile(fp), &cd.Crc)) InvalidBinaryFile(fp);
  }
  // Checks the whole array once every combination has been read.
  ValidateCombinations(mesh, *combinations, n);
}

void FreeCombinations(CombinationData* combinations, int n) {
  if (combinations == nullptr) return;
  // The owned vectors must go before the array that holds their handles. n has to be the count
  // used when reading.
  for (int c = 1; c <= n; c++) ReleaseRecord(combinations[c]);
  std::free(combinations);
}
