// The restart state of a nonlinear run, <job>_rs.bin: the checksums of the model blocks a
// restart may not change, and after every converged combination the end and CRC-32 of the
// bytes that combination added to each result and history file (and the whole-file
// checksums of the arc-length reference load and the saved matrices). A restart after
// combination r compares the model with the one of the earlier run and every file's bytes
// up to combination r with what that run wrote, and refuses in words, naming the block or
// the file, before it uses any of them.
//
// Layout (little-endian): string "<RESTART_STATE>"; int32 number of model blocks, then
// per block its uint32 CRC-32; int32 number of files, then per file its suffix (string)
// and int32 kind (1 written record by record, 2 rewritten whole); uint32 CRC-32 of the
// bytes from the block count to here. Then the loads of the run that wrote the records (see
// LoadBytes), and one record per converged combination: int32
// combination, f64 the driver's value (RestartState::driverValue: the static driver's lowered
// element, which a restart lowers again), per file int64 end (whole files: size, -1 when absent) and uint32 CRC-32 of
// the bytes since the previous end (whole files: of the file), uint32 CRC-32 of the record
// before it.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <system_error>
#include <vector>

#include "analysis/nonlinear_control.h"
#include "analysis/restart.h"
#include "analysis/results.h"
#include "analysis/solution_control.h"
#include "modal/vibration_modes.h"
#include "history/history.h"
#include "materials/strength_trace.h"
#include "model/fileio.h"
#include "model/material.h"
#include "model/mesh.h"
#include "numcore/numcore.h"

namespace {

constexpr const char* kRestartStateSuffix = "_rs.bin";
constexpr const char* kRestartStateTag = "<RESTART_STATE>";
// The blocks of the model proper: points, axes, supports, links, materials, patterns,
// sections, elements and their properties, springs, heat transfer, contacts.
constexpr int kFirstModelBlock = MB_GROUP_NAMES, kLastModelBlock = MB_LINE_EMBEDDED_STRONG_DISCONTINUITY;
constexpr int kModelBlocks = kLastModelBlock - kFirstModelBlock + 1;
// Kind 3: written record by record like kind 1, but closed between writes (the held
// matrices).
constexpr int32_t kRecordFile = 1, kWholeFile = 2, kClosedRecordFile = 3;
constexpr const char* kHeldMatricesSuffix = "_HSM.bin";

void AddFile(RestartState* s, const char* suffix, int32_t kind) {
  if (s->nFiles >= kRestartFilesMax || std::strlen(suffix) >= sizeof s->suffix[0]) InternalError(__FILE__, __LINE__);
  std::snprintf(s->suffix[s->nFiles], sizeof s->suffix[0], "%s", suffix);
  s->kind[s->nFiles] = kind;
  s->end[s->nFiles] = kind == kWholeFile ? -1 : 0;
  s->crc[s->nFiles] = 0;
  s->nFiles++;
}

// The files of the run in a fixed order: the record, execution-parameter and force files,
// the history files of the kinds in use, then the whole files.
void ListFiles(bool thermal, const int* NLMM_HD_Count, const int* NLSMM_HD_Count, RestartState* s) {
  s->nFiles = 0;
  AddFile(s, thermal ? kTempHeatFluxSuffix : kDisplReactSuffix, kRecordFile);
  AddFile(s, kExecParamsSuffix, kRecordFile);
  AddFile(s, thermal ? kInternalHeatForcesSuffix : kInternalForcesSuffix, kRecordFile);
  char suffix[kBinStringMax];
  for (int k = 1; k <= kMaterialKinds; k++)
    if (NLMM_HD_Count[k] > 0) {
      HDFileSuffix(kMaterialKindKeywords[k], suffix);
      AddFile(s, suffix, kRecordFile);
    }
  if (!thermal)
    for (int k = 1; k <= kSpringMaterialKinds; k++)
      if (NLSMM_HD_Count[k] > 0) {
        HDFileSuffix(kSpringMaterialKindKeywords[k], suffix);
        AddFile(s, suffix, kRecordFile);
      }
  AddFile(s, kHeldMatricesSuffix, kClosedRecordFile);
  if (thermal) {
    AddFile(s, "_GCM.bin", kWholeFile);
    AddFile(s, "_GTM.bin", kWholeFile);
  } else {
    AddFile(s, kArcLengthDeltaFSuffix, kWholeFile);
    AddFile(s, kGlobalStiffSuffix, kWholeFile);
  }
}

int64_t RecordSize(const RestartState* s) { return 4 + 8 + 12 * static_cast<int64_t>(s->nFiles) + 4; }

void Put32(std::vector<unsigned char>& b, uint32_t v) {
  for (int k = 0; k < 4; k++) b.push_back(static_cast<unsigned char>(v >> (8 * k)));
}

std::vector<unsigned char> HeaderBytes(const MeshData* mesh, const RestartState* s) {
  std::vector<unsigned char> b;
  const auto put32 = [&b](uint32_t v) { Put32(b, v); };
  put32(kModelBlocks);
  for (int k = kFirstModelBlock; k <= kLastModelBlock; k++) put32(mesh->BlockCrc[k]);
  put32(static_cast<uint32_t>(s->nFiles));
  for (int f = 0; f < s->nFiles; f++) {
    const uint32_t n = static_cast<uint32_t>(std::strlen(s->suffix[f]));
    put32(n);
    for (uint32_t k = 0; k <= n; k++) b.push_back(static_cast<unsigned char>(s->suffix[f][k]));
    put32(static_cast<uint32_t>(s->kind[f]));
  }
  put32(Crc32(0, b.data(), b.size()));
  return b;
}

// The loads that made the records: int32 number of load cases, per case its uint32
// fingerprint (LoadCaseData::Crc); int32 number of combinations, per combination its uint32
// fingerprint (CombinationData::Crc) and the load cases it applies (int32 count, then each
// int32 number: those it lists with a factor other than 0); uint32 the CRC-32 of the block
// of initial temperatures; uint32 CRC-32 of the bytes from the count of load cases on.
// Without `loads` (a model built without its load cases) both counts are 0.
std::vector<unsigned char> LoadBytes(const MeshData* mesh, const CombinationSet* loads) {
  std::vector<unsigned char> b;
  const int nLC = loads != nullptr ? mesh->Main.nLoadCases : 0;
  const int nComb = loads != nullptr ? mesh->Main.nCombinations : 0;
  Put32(b, static_cast<uint32_t>(nLC));
  for (int lc = 1; lc <= nLC; lc++) Put32(b, loads->loadCaseCrc[static_cast<size_t>(lc)]);
  Put32(b, static_cast<uint32_t>(nComb));
  for (int c = 1; c <= nComb; c++) {
    const CombinationData& cd = loads->comb[c];
    Put32(b, cd.Crc);
    std::vector<int> applied;
    for (int k = 1; k <= cd.nFactors; k++)
      if (cd.Factors[k].Factor != 0.0 && std::find(applied.begin(), applied.end(), cd.Factors[k].Number) == applied.end())
        applied.push_back(cd.Factors[k].Number);
    Put32(b, static_cast<uint32_t>(applied.size()));
    for (int lc : applied) Put32(b, static_cast<uint32_t>(lc));
  }
  Put32(b, mesh->BlockCrc[MB_THERMAL_TRANSIENT_INITIAL_CONDITIONS]);
  Put32(b, Crc32(0, b.data(), b.size()));
  return b;
}

// The loads of an earlier run as LoadBytes wrote them, 1-based.
struct StoredLoads {
  std::vector<uint32_t> loadCase, combination;
  std::vector<std::vector<int>> applied;
  uint32_t initial = 0;
};

uint64_t Decode(const unsigned char* p, int bytes);
[[noreturn]] void RefuseChangedBlock(int block);

// The loads from all[at], walked within their bounds: the bytes they take, 0 when they
// are not whole and sound.
size_t ParseLoads(const std::vector<unsigned char>& all, size_t at, StoredLoads* out) {
  size_t n = at;
  bool sound = true;
  const auto take = [&]() -> uint32_t {
    if (!sound || all.size() - n < 4) {
      sound = false;
      return 0;
    }
    n += 4;
    return static_cast<uint32_t>(Decode(&all[n - 4], 4));
  };
  const auto count = [&]() -> size_t {
    const uint32_t v = take();
    // Every item takes 4 bytes at least.
    if (v > (all.size() - n) / 4) sound = false;
    return sound ? v : 0;
  };
  const size_t nLC = count();
  out->loadCase.assign(nLC + 1, 0);
  for (size_t lc = 1; lc <= nLC; lc++) out->loadCase[lc] = take();
  const size_t nComb = count();
  out->combination.assign(nComb + 1, 0);
  out->applied.assign(nComb + 1, {});
  for (size_t c = 1; sound && c <= nComb; c++) {
    out->combination[c] = take();
    const size_t m = count();
    for (size_t k = 0; sound && k < m; k++) {
      const uint32_t lc = take();
      if (lc < 1 || lc > nLC) sound = false;
      out->applied[c].push_back(static_cast<int>(lc));
    }
  }
  out->initial = take();
  const size_t crcAt = n;
  const uint32_t crc = take();
  if (!sound || Crc32(0, &all[at], crcAt - at) != crc) return 0;
  return n - at;
}

// A restart goes on from the loads of combinations 1..r: each of them as the earlier run
// computed it, every load case it applied and the initial temperatures. The arc-length
// phase repeats the last combination.
void CheckRestartLoads(int r, const MeshData* mesh, const CombinationSet* loads, const StoredLoads& old) {
  const int nLC = loads != nullptr ? mesh->Main.nLoadCases : 0;
  const int nComb = loads != nullptr ? mesh->Main.nCombinations : 0;
  const int oldComb = static_cast<int>(old.combination.size()) - 1;
  if (nComb > 0 || oldComb > 0)
    for (int c = 1; c <= r; c++) {
      const int now = std::min(c, nComb), then = std::min(c, oldComb);
      if (now < 1 || then < 1 || loads->comb[now].Crc != old.combination[static_cast<size_t>(then)]) {
        std::fflush(stdout);
        std::fprintf(stderr, "\nRestarting problem:\n   -> Combination: %d\n", c);
        std::fprintf(stderr, "   -> N. of combinations before restart: %d\n", r);
        errexit("This combination of the data file differs from the one the run that wrote the\n"
                "restart files computed (its phase, load-case factors, contact cases or step\n"
                "duration). Combinations 1 to the restart point made the stored state: a restart\n"
                "may change only the combinations after it. Give the combinations up to the\n"
                "restart point as that run had them, or run afresh (restart point 0).",
                0);
      }
      for (int lc : old.applied[static_cast<size_t>(then)])
        if (lc > nLC || loads->loadCaseCrc[static_cast<size_t>(lc)] != old.loadCase[static_cast<size_t>(lc)]) {
          std::fflush(stdout);
          std::fprintf(stderr, "\nRestarting problem:\n   -> Load case: %d\n   -> Applied by combination: %d\n", lc, c);
          std::fprintf(stderr, "   -> N. of combinations before restart: %d\n", r);
          errexit("This load case of the data file differs from the one of the run that wrote the\n"
                  "restart files, and a combination up to the restart point applies it: the load\n"
                  "cases that combinations 1 to the restart point apply made the stored state. A\n"
                  "restart may change only the load cases that the combinations after it alone\n"
                  "apply. Give this load case as that run had it, or run afresh (restart point 0).",
                  0);
        }
    }
  if (mesh->BlockCrc[MB_THERMAL_TRANSIENT_INITIAL_CONDITIONS] != old.initial)
    RefuseChangedBlock(MB_THERMAL_TRANSIENT_INITIAL_CONDITIONS);
}

std::vector<unsigned char> RecordBytes(int c, const RestartState* s) {
  std::vector<unsigned char> b;
  const auto put = [&b](uint64_t v, int bytes) {
    for (int k = 0; k < bytes; k++) b.push_back(static_cast<unsigned char>(v >> (8 * k)));
  };
  put(static_cast<uint32_t>(c), 4);
  uint64_t v;
  std::memcpy(&v, &s->driverValue, 8);
  put(v, 8);
  for (int f = 0; f < s->nFiles; f++) {
    put(static_cast<uint64_t>(s->end[f]), 8);
    put(s->crc[f], 4);
  }
  put(Crc32(0, b.data(), b.size()), 4);
  return b;
}

uint64_t Decode(const unsigned char* p, int bytes) {
  uint64_t v = 0;
  for (int k = bytes - 1; k >= 0; k--) v = (v << 8) | p[k];
  return v;
}

void WriteRaw(FILE* fp, const std::vector<unsigned char>& b) {
  for (unsigned char x : b) WriteByte(fp, static_cast<char>(x));
}

// A block of the data file that made the stored state and differs from the one of the
// earlier run.
[[noreturn]] void RefuseChangedBlock(int block) {
  std::fflush(stdout);
  std::fprintf(stderr, "\nRestarting problem:\n   -> Block: %s\n", kMeshBlockTags[block]);
  errexit("This block of the data file differs from the one of the run that wrote\n"
          "the restart files: a restart continues the same model (points, supports,\n"
          "materials, sections, elements and their properties, springs, heat transfer,\n"
          "initial temperatures) and may change only the combinations after the restart\n"
          "point, the load cases that only they apply, and the solution controls.",
          0);
}

// A file of the earlier run that is damaged, or was changed after the run wrote it.
[[noreturn]] void DamagedFile(const char* job, const char* suffix, const char* what) {
  std::fflush(stdout);
  std::fprintf(stderr,
               "\nRestarting problem:\n   -> File: %s%s\n   -> %s\n"
               "   -> The file is damaged or was changed after the run wrote it.\n",
               job, suffix, what);
  FILE* fp;
  OpenFile(&fp, job, suffix, "rb", 'N');
  InvalidBinaryFile(fp);
}

// CRC-32 of a whole file, or end -1 when it does not exist.
void WholeFileCrc(const char* job, const char* suffix, int64_t* end, uint32_t* crc) {
  const std::string name = std::string(job) + suffix;
  std::error_code ec;
  *end = -1;
  *crc = 0;
  if (!std::filesystem::exists(name, ec)) return;
  FILE* fp;
  OpenFile(&fp, job, suffix, "rb", 'N');
  const int64_t size = BytesLeft(fp);
  if (!FileRangeCrc32(fp, 0, size, crc)) InvalidBinaryFile(fp);
  *end = size;
  CloseFile(fp);
}

// The record of combination c in the held-matrix file, from s->heldAt (replacing what an
// earlier iteration of c wrote there): the matrices of `write`, or flag 0 without it.
void WriteHeldRecord(int c, const char* job, const std::function<void(FILE*)>* write, RestartState* s) {
  FILE* fp;
  OpenFile(&fp, job, kHeldMatricesSuffix, "r+b", 'N');
  SeekFile(fp, s->heldAt);
  WriteInt32(fp, c);
  WriteInt32(fp, write != nullptr ? 1 : 0);
  if (write != nullptr) {
    const int64_t countAt = TellFile(fp);
    WriteInt64(fp, 0);
    (*write)(fp);
    const int64_t end = TellFile(fp);
    SeekFile(fp, countAt);
    WriteInt64(fp, end - countAt - 8);
    SeekFile(fp, end);
  }
  s->heldEnd = TellFile(fp);
  CloseFileTruncated(fp);
}

// The stored header, walked within its bounds: its checksum, the model's blocks as the
// earlier run read them, and the list of result and history files of this run.
void CheckStoredHeader(const std::vector<unsigned char>& all, const std::vector<unsigned char>& header,
                       const char* job, const MeshData* mesh, const RestartState* s) {
  size_t n = 0;
  bool sound = true;
  const auto take = [&](size_t bytes) {
    const size_t p = n;
    if (all.size() - n < bytes) sound = false;
    n = sound ? n + bytes : n;
    return sound ? Decode(&all[p], static_cast<int>(std::min<size_t>(bytes, 8))) : 0;
  };
  sound = take(4) == kModelBlocks;
  const size_t blocksAt = n;
  take(4 * static_cast<size_t>(kModelBlocks));
  const uint64_t nFiles = take(4);
  if (nFiles > static_cast<uint64_t>(kRestartFilesMax)) sound = false;
  for (uint64_t f = 0; sound && f < nFiles; f++) {
    const uint64_t length = take(4);
    if (length >= sizeof s->suffix[0]) sound = false;
    take(static_cast<size_t>(length) + 1);
    take(4);
  }
  const size_t crcAt = n;
  const uint64_t crc = take(4);
  if (!sound || Crc32(0, all.data(), crcAt) != crc) DamagedFile(job, kRestartStateSuffix, "Its header fails its checksum.");
  // The model: each block as the earlier run read it.
  for (int k = kFirstModelBlock; k <= kLastModelBlock; k++)
    if (Decode(&all[blocksAt + 4 * static_cast<size_t>(k - kFirstModelBlock)], 4) != mesh->BlockCrc[k])
      RefuseChangedBlock(k);
  if (n != header.size() || !std::equal(header.begin(), header.end(), all.begin()))
    DamagedFile(job, kRestartStateSuffix, "Its list of result and history files is not this run's.");
}

// A fresh run's restart state: the header and the loads, no records yet; no held matrices.
void WriteFreshRestartState(const std::vector<unsigned char>& header, const char* job, const MeshData* mesh,
                            const CombinationSet* loads, RestartState* s) {
  FILE* fp;
  const std::vector<unsigned char> loadBytes = LoadBytes(mesh, loads);
  OpenFile(&fp, job, kRestartStateSuffix, "wb", 'Y');
  WriteTag(kRestartStateTag, fp);
  s->loadsAt = TellFile(fp) + static_cast<int64_t>(header.size());
  s->recordsAt = s->loadsAt + static_cast<int64_t>(loadBytes.size());
  WriteRaw(fp, header);
  WriteRaw(fp, loadBytes);
  CloseFileTruncated(fp);
  OpenFile(&fp, job, kHeldMatricesSuffix, "wb", 'N');
  CloseFile(fp);
  s->heldAt = 0;
  s->heldWritten = false;
}

}  // namespace

void BeginRestartState(bool thermal, int r, const char* job, const MeshData* mesh, const CombinationSet* loads,
                       NonlinearWorkArrays* w) {
  RestartState* s = &w->Restart;
  ForgetLoweredTensileStrengths();
  ListFiles(thermal, w->NLMM_HD_Count, w->NLSMM_HD_Count, s);
  const std::vector<unsigned char> header = HeaderBytes(mesh, s);
  FILE* fp;
  if (r == 0) {
    WriteFreshRestartState(header, job, mesh, loads, s);
    return;
  }

  OpenFile(&fp, job, kRestartStateSuffix, "rb", 'Y');
  ReadTag(kRestartStateTag, fp, kRestartStateSuffix);
  const int64_t at = TellFile(fp);
  std::vector<unsigned char> all(static_cast<size_t>(std::max<int64_t>(BytesLeft(fp), 0)));
  if (std::fread(all.data(), 1, all.size(), fp) != all.size()) InvalidBinaryFile(fp);
  CloseFile(fp);
  CheckStoredHeader(all, header, job, mesh, s);
  // The loads of combinations 1..r.
  StoredLoads old;
  const size_t loadBytes = ParseLoads(all, header.size(), &old);
  if (loadBytes == 0)
    DamagedFile(job, kRestartStateSuffix,
                "It holds no sound list of the load cases and combinations of its run\n"
                "      (a file of an earlier version of the program, or a damaged one).");
  CheckRestartLoads(r, mesh, loads, old);
  s->loadsAt = at + static_cast<int64_t>(header.size());
  s->recordsAt = s->loadsAt + static_cast<int64_t>(loadBytes);

  // Records 1..r, each checked, and the bytes of every file up to combination r.
  const size_t size = static_cast<size_t>(RecordSize(s));
  std::vector<FILE*> files(static_cast<size_t>(s->nFiles), nullptr);
  for (int f = 0; f < s->nFiles; f++)
    if (s->kind[f] != kWholeFile) OpenFile(&files[static_cast<size_t>(f)], job, s->suffix[f], "rb", 'N');
  for (int c = 1; c <= r; c++) {
    const size_t from = header.size() + loadBytes + static_cast<size_t>(c - 1) * size;
    if (all.size() < from + size) DamagedFile(job, kRestartStateSuffix, "It ends before the record of the restart point.");
    const unsigned char* rec = &all[from];
    if (Crc32(0, rec, size - 4) != Decode(&rec[size - 4], 4) || Decode(rec, 4) != static_cast<uint64_t>(c))
      DamagedFile(job, kRestartStateSuffix, "A record fails its checksum.");
    const uint64_t v = Decode(&rec[4], 8);
    std::memcpy(&s->driverValue, &v, 8);
    // The static drivers' value: the element whose tensile strength the combination lowered.
    if (!thermal && s->driverValue != 0.0) {
      const double e = s->driverValue;
      if (!(e >= 1.0 && e <= mesh->nElements && e == std::floor(e)))
        DamagedFile(job, kRestartStateSuffix, "A record names an element the model does not have.");
      LowerTensileStrengthAt(static_cast<int>(e));
    }
    for (int f = 0; f < s->nFiles; f++) {
      const unsigned char* p = &rec[12 + 12 * static_cast<size_t>(f)];
      const int64_t end = static_cast<int64_t>(Decode(p, 8));
      const uint32_t crc = static_cast<uint32_t>(Decode(p + 8, 4));
      if (s->kind[f] != kWholeFile) {
        uint32_t got;
        if (!FileRangeCrc32(files[static_cast<size_t>(f)], s->end[f], end, &got))
          DamagedFile(job, s->suffix[f], "It ends before the data of the restart point.");
        if (got != crc) {
          char what[128];
          std::snprintf(what, sizeof what, "Its bytes of combination %d fail their checksum.", c);
          DamagedFile(job, s->suffix[f], what);
        }
      }
      s->end[f] = end;
      s->crc[f] = crc;
    }
  }
  for (FILE* f : files)
    if (f != nullptr) CloseFile(f);
  s->heldWritten = false;
  s->heldAt = 0;
  for (int f = 0; f < s->nFiles; f++)
    if (s->kind[f] == kClosedRecordFile) s->heldAt = s->end[f];
  // The whole files as they stood at the restart point; one missing is left to its reader.
  for (int f = 0; f < s->nFiles; f++)
    if (s->kind[f] == kWholeFile && s->end[f] >= 0) {
      int64_t end;
      uint32_t crc;
      WholeFileCrc(job, s->suffix[f], &end, &crc);
      if (end >= 0 && (end != s->end[f] || crc != s->crc[f]))
        DamagedFile(job, s->suffix[f], "It differs from the file of the restart point (checksum).");
    }
}

void CutFilesToRestartPoint(int r, const char* job, const MeshData* mesh, const CombinationSet* loads,
                            NonlinearWorkArrays* w) {
  RestartState* s = &w->Restart;
  if (s->nFiles == 0 || r < 1) InternalError(__FILE__, __LINE__);
  const auto cut = [job](const char* suffix, int64_t end) {
    const std::string name = std::string(job) + suffix;
    std::error_code ec;
    if (end >= 0)
      std::filesystem::resize_file(name, static_cast<std::uintmax_t>(end), ec);
    else if (std::filesystem::exists(name, ec))
      std::filesystem::remove(name, ec);
    if (ec) {
      const std::string msg = "Unable to write to the following output file:\n" + name;
      errexit(msg.c_str(), 0);
    }
  };
  // Whole files stay as they stood at r (checked); one written only after r goes.
  for (int f = 0; f < s->nFiles; f++)
    if (s->kind[f] != kWholeFile || s->end[f] < 0) cut(s->suffix[f], s->end[f]);
  // <job>_rs.bin: its header, the loads of this run (those of combinations 1..r are the
  // earlier run's, checked) and records 1..r.
  FILE* fp;
  OpenFile(&fp, job, kRestartStateSuffix, "rb", 'N');
  const int64_t end = s->recordsAt + r * RecordSize(s);
  if (BytesLeft(fp) < end) InvalidBinaryFile(fp);
  std::vector<unsigned char> all(static_cast<size_t>(end));
  if (std::fread(all.data(), 1, all.size(), fp) != all.size()) InvalidBinaryFile(fp);
  CloseFile(fp);
  std::vector<unsigned char> rewritten(all.begin(), all.begin() + s->loadsAt);
  const std::vector<unsigned char> loadBytes = LoadBytes(mesh, loads);
  rewritten.insert(rewritten.end(), loadBytes.begin(), loadBytes.end());
  rewritten.insert(rewritten.end(), all.begin() + s->recordsAt, all.end());
  OpenFile(&fp, job, kRestartStateSuffix, "wb", 'N');
  WriteRaw(fp, rewritten);
  CloseFileTruncated(fp);
  s->recordsAt = s->loadsAt + static_cast<int64_t>(loadBytes.size());
}

void WriteRestartRecord(int c, const char* job, FILE* fpRec, FILE* fpEP, FILE* fpForce, FILE** hd, FILE** shd,
                        NonlinearWorkArrays* w) {
  RestartState* s = &w->Restart;
  if (s->nFiles == 0) return;  // no restart state begun
  std::vector<FILE*> streams = {fpRec, fpEP, fpForce};
  for (int k = 1; k <= kMaterialKinds; k++)
    if (w->NLMM_HD_Count[k] > 0) streams.push_back(hd[k]);
  if (shd != nullptr)
    for (int k = 1; k <= kSpringMaterialKinds; k++)
      if (w->NLSMM_HD_Count[k] > 0) streams.push_back(shd[k]);
  for (int f = 0; f < s->nFiles; f++) {
    if (s->kind[f] == kWholeFile) {
      // The saved matrices are written in combination 1 only; the arc-length reference
      // load whenever the phase begins.
      const bool matrix = std::strcmp(s->suffix[f], kArcLengthDeltaFSuffix) != 0;
      if (!matrix || c == 1) WholeFileCrc(job, s->suffix[f], &s->end[f], &s->crc[f]);
      continue;
    }
    int64_t end;
    if (s->kind[f] == kClosedRecordFile) {
      // A combination that replaced no matrix says so.
      if (!s->heldWritten) WriteHeldRecord(c, job, nullptr, s);
      end = s->heldAt = s->heldEnd;
      s->heldWritten = false;
    } else {
      if (static_cast<size_t>(f) >= streams.size()) InternalError(__FILE__, __LINE__);
      FILE* out = streams[static_cast<size_t>(f)];
      FlushFile(out);
      end = TellFile(out);
    }
    FILE* in;
    OpenFile(&in, job, s->suffix[f], "rb", 'N');
    if (!FileRangeCrc32(in, s->end[f], end, &s->crc[f])) InvalidBinaryFile(in);
    CloseFile(in);
    s->end[f] = end;
  }
  const std::vector<unsigned char> rec = RecordBytes(c, s);
  FILE* fp;
  OpenFile(&fp, job, kRestartStateSuffix, "r+b", 'N');
  SeekFile(fp, s->recordsAt + (c - 1) * RecordSize(s));
  WriteRaw(fp, rec);
  CloseFileTruncated(fp);
}

void WriteHeldMatrices(int c, const char* job, const std::function<void(FILE*)>& write, NonlinearWorkArrays* w) {
  RestartState* s = &w->Restart;
  if (s->nFiles == 0) return;
  WriteHeldRecord(c, job, &write, s);
  s->heldWritten = true;
}

bool ReadHeldMatrices(int r, const char* job, const std::function<void(FILE*)>& read) {
  FILE* fp;
  OpenFile(&fp, job, kHeldMatricesSuffix, "rb", 'N');
  // The file was checked against the restart state up to combination r: its records are
  // sound; the walk stops at the end of combination r.
  int64_t at = -1;
  for (int c = 1; c <= r; c++) {
    if (ReadInt32(fp) != c) InvalidBinaryFile(fp);
    const int32_t flag = ReadInt32(fp);
    if (flag == 0) continue;
    if (flag != 1) InvalidBinaryFile(fp);
    const int64_t bytes = ReadInt64(fp);
    if (bytes < 0 || bytes > BytesLeft(fp)) InvalidBinaryFile(fp);
    at = TellFile(fp);
    SeekFile(fp, at + bytes);
  }
  if (at >= 0) {
    SeekFile(fp, at);
    read(fp);
  }
  CloseFile(fp);
  return at >= 0;
}

void WriteModeFileState(const char* job, const MeshData* mesh) {
  RestartState s{};
  AddFile(&s, kModeFileSuffix, kWholeFile);
  WholeFileCrc(job, kModeFileSuffix, &s.end[0], &s.crc[0]);
  FILE* fp;
  OpenFile(&fp, job, kRestartStateSuffix, "wb", 'Y');
  WriteTag(kRestartStateTag, fp);
  WriteRaw(fp, HeaderBytes(mesh, &s));
  WriteRaw(fp, RecordBytes(1, &s));
  CloseFileTruncated(fp);
}

const char* ModeFileDamage(const char* job, const MeshData* mesh) {
  RestartState s{};
  AddFile(&s, kModeFileSuffix, kWholeFile);
  const std::vector<unsigned char> header = HeaderBytes(mesh, &s);
  const std::string name = std::string(job) + kRestartStateSuffix;
  std::error_code ec;
  if (!std::filesystem::exists(name, ec)) return "It has no checksum: the restart-state file of its run is missing.\n";
  FILE* fp;
  OpenFile(&fp, job, kRestartStateSuffix, "rb", 'N');
  ReadTag(kRestartStateTag, fp, kRestartStateSuffix);
  std::vector<unsigned char> all(static_cast<size_t>(std::max<int64_t>(BytesLeft(fp), 0)));
  if (std::fread(all.data(), 1, all.size(), fp) != all.size()) InvalidBinaryFile(fp);
  CloseFile(fp);
  const size_t tag = 0;
  const size_t record = static_cast<size_t>(RecordSize(&s));
  // The model blocks are not compared: the modes themselves show whether they are this
  // model's (their stored errors are reproduced on its matrices).
  const size_t list = 4 + 4 * static_cast<size_t>(kModelBlocks), crcAt = header.size() - 4;
  if (all.size() != tag + header.size() + record ||
      !std::equal(header.begin() + static_cast<long>(list), header.begin() + static_cast<long>(crcAt),
                  all.begin() + static_cast<long>(tag + list)) ||
      Crc32(0, &all[tag], crcAt) != Decode(&all[tag + crcAt], 4))
    return "It has no checksum: the restart-state file is of another run or damaged.\n";
  const unsigned char* rec = &all[tag + header.size()];
  int64_t end;
  uint32_t crc;
  WholeFileCrc(job, kModeFileSuffix, &end, &crc);
  if (Crc32(0, rec, record - 4) != Decode(&rec[record - 4], 4) || Decode(rec, 4) != 1 ||
      static_cast<int64_t>(Decode(&rec[12], 8)) != end || Decode(&rec[20], 4) != crc)
    return "It fails its checksum: it is damaged or was changed after the modal\nanalysis wrote it.\n";
  return nullptr;
}
