// Result files written by the program's writers and read back by the test-side readers,
// which decode the documented byte layout on their own.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "analysis/results.h"
#include "model/fileio.h"
#include "model/material.h"
#include "numcore/numcore.h"
#include "support/result_readers.h"
#include "support/testfiles.h"

namespace {

// A 1-based vector of n distinct values (entry k = base + k / 8 + k).
struct Vec {
  // The pointer is offset so that entries run from v[1] to v[n], the numbering the writers use for
  // their vectors.
  double* v = nullptr;
  int n = 0;
  // Integer bases keep each value a multiple of 1/8, which a double holds exactly, so the tests
  // can compare with == after a round trip. With base 100 the first two entries are 101.125 and
  // 102.25.
  Vec(int n_, double base) : n(n_) {
    allocd1(&v, n);
    for (int k = 1; k <= n; k++) v[k] = base + k / 8.0 + k;
  }
  // Each Vec owns its array. A copied Vec would share the pointer and free it a second time, so
  // collections must hold pointers to Vecs, not Vecs.
  ~Vec() { freed1(v); }
  // Drops the 1-based offset, giving a 0-based vector that compares directly with what the readers
  // return.
  std::vector<double> Std() const { return std::vector<double>(v + 1, v + 1 + n); }
};

std::string FileOf(const std::string& job, const char* suffix) { return job + suffix; }

size_t FileSize(const std::string& path) { return resultfile::ReadFileBytes(path).size(); }

}  // namespace

// Records of <job>_dr.bin for several sizes, including no free or no prescribed dofs.
TEST(ResultFiles, DisplacementRecordsRoundTrip) {
  struct Case {
    int nF, nP, nRecords;
  };
  // With no dofs at all a record shrinks to its 4-byte id, and with no records the file is just
  // its two tags, 34 + 35 = 69 bytes.
  for (Case c : {Case{5, 3, 3}, Case{0, 2, 2}, Case{4, 0, 1}, Case{0, 0, 2}, Case{6, 2, 0}}) {
    SCOPED_TRACE(testing::Message() << "nF " << c.nF << " nP " << c.nP);
    std::string job = TestJobName();
    FILE* fp;
    OpenFile(&fp, job.c_str(), kDisplReactSuffix, "wb", 'N');
    WriteTag(kDisplReactOpenTag, fp);
    // Three vectors per record, in the order free, prescribed, reaction. They outlive the writing
    // because the same values are the expected ones when the file is read back.
    std::vector<Vec*> vecs;
    for (int r = 1; r <= c.nRecords; r++) {
      vecs.push_back(new Vec(c.nF, 100.0 * r));
      vecs.push_back(new Vec(c.nP, -10.0 * r));
      vecs.push_back(new Vec(c.nP, 1e6 * r));
      // Taken after the three insertions, since growing the vector may move its elements and leave
      // an earlier pointer dangling.
      Vec* const* v = &vecs[vecs.size() - 3];
      // Ids start at 11 rather than 1, so a writer that stored a running record number instead of
      // its argument would fail the check below.
      WriteDisplReact(fp, 10 + r, c.nF, c.nP, v[0]->v, v[1]->v, v[2]->v);
      // Each record is flushed: the file already holds it while still open.
      EXPECT_EQ(FileSize(FileOf(job, kDisplReactSuffix)),
                34u + static_cast<size_t>(r) * (4 + 8 * (c.nF + 2 * c.nP)));
    }
    WriteTag(kDisplReactCloseTag, fp);
    CloseFile(fp);

    const size_t R = 4 + 8 * static_cast<size_t>(c.nF + 2 * c.nP);
    // For 5 free and 3 prescribed dofs a record takes 4 + 8 * 11 = 92 bytes, so three records give
    // 34 + 276 + 35 = 345.
    EXPECT_EQ(FileSize(FileOf(job, kDisplReactSuffix)), 34 + c.nRecords * R + 35);
    resultfile::DisplReactFile f =
        resultfile::ReadDisplReact(FileOf(job, kDisplReactSuffix), c.nF, c.nP);
    // A reader error ends the test here, before the loop below indexes records that may not have
    // been read.
    ASSERT_EQ(f.error, "");
    EXPECT_TRUE(f.closed);
    ASSERT_EQ(f.records.size(), static_cast<size_t>(c.nRecords));
    for (int r = 0; r < c.nRecords; r++) {
      EXPECT_EQ(f.records[r].id, 11 + r);
      // Record r, counted from 0, owns the vectors 3r, 3r + 1 and 3r + 2 in the order they were
      // pushed.
      EXPECT_EQ(f.records[r].free, vecs[3 * r]->Std());
      EXPECT_EQ(f.records[r].presc, vecs[3 * r + 1]->Std());
      EXPECT_EQ(f.records[r].react, vecs[3 * r + 2]->Std());
    }
    for (Vec* v : vecs) delete v;
  }
}

// <job>_tq.bin has the records of <job>_dr.bin under its own tags; <job>_if.bin and
// <job>_iq.bin hold (id, free, prescribed) records.
TEST(ResultFiles, TemperatureAndInternalForceRecordsRoundTrip) {
  std::string job = TestJobName();
  const int nF = 3, nP = 2;
  // Each vector has its own base, so a swap of two blocks of equal length, such as tp and q, shows
  // up in the comparison.
  Vec t(nF, 20.0), tp(nP, 5.0), q(nP, -3.0), fF(nF, 7.0), fP(nP, -7.0);

  FILE* fp;
  OpenFile(&fp, job.c_str(), kTempHeatFluxSuffix, "wb", 'N');
  WriteTag(kTempHeatFluxOpenTag, fp);
  WriteDisplReact(fp, 4, nF, nP, t.v, tp.v, q.v);
  WriteTag(kTempHeatFluxCloseTag, fp);
  CloseFile(fp);
  // One record of 3 free and two times 2 prescribed values is 4 + 56 = 60 bytes, for a total of 44
  // + 60 + 45 = 149.
  EXPECT_EQ(FileSize(FileOf(job, kTempHeatFluxSuffix)), 44u + 4 + 8 * 7 + 45);
  resultfile::DisplReactFile tq =
      resultfile::ReadDisplReact(FileOf(job, kTempHeatFluxSuffix), nF, nP, false, true);
  ASSERT_EQ(tq.error, "");
  EXPECT_TRUE(tq.closed);
  ASSERT_EQ(tq.records.size(), 1u);
  EXPECT_EQ(tq.records[0].id, 4);
  EXPECT_EQ(tq.records[0].free, t.Std());
  EXPECT_EQ(tq.records[0].presc, tp.Std());
  EXPECT_EQ(tq.records[0].react, q.Std());

  // The same writer serves both files; what differs is the suffix and the tags, each thermal tag
  // taking 5 bytes more than its mechanical counterpart.
  for (bool thermal : {false, true}) {
    const char* suffix = thermal ? kInternalHeatForcesSuffix : kInternalForcesSuffix;
    OpenFile(&fp, job.c_str(), suffix, "wb", 'N');
    WriteTag(thermal ? kInternalHeatForcesOpenTag : kInternalForcesOpenTag, fp);
    WriteInternalForces(fp, nF, nP, 1, fF.v, fP.v);
    // Measured while the file is still open, so the record must have been flushed by the writer:
    // 39 + 44 = 83 bytes, or 88 for the thermal file.
    EXPECT_EQ(FileSize(FileOf(job, suffix)), (thermal ? 44u : 39u) + 4 + 8 * 5);
    // The second record carries other vectors than the first, so reading the same record twice
    // would not pass.
    WriteInternalForces(fp, nF, nP, 2, t.v, q.v);
    WriteTag(thermal ? kInternalHeatForcesCloseTag : kInternalForcesCloseTag, fp);
    CloseFile(fp);
    EXPECT_EQ(FileSize(FileOf(job, suffix)), (thermal ? 44u + 45u : 39u + 40u) + 2 * (4 + 8 * 5));
    resultfile::InternalForcesFile f =
        resultfile::ReadInternalForces(FileOf(job, suffix), nF, nP, thermal);
    ASSERT_EQ(f.error, "");
    EXPECT_TRUE(f.closed);
    ASSERT_EQ(f.records.size(), 2u);
    EXPECT_EQ(f.records[0].id, 1);
    EXPECT_EQ(f.records[0].free, fF.Std());
    EXPECT_EQ(f.records[0].presc, fP.Std());
    EXPECT_EQ(f.records[1].id, 2);
    EXPECT_EQ(f.records[1].free, t.Std());
    EXPECT_EQ(f.records[1].presc, q.Std());
  }
}

// The linear layout of <job>_ep.bin: one assembly record, one solve record per load case.
// Reset values are -1; the padding of a solve record is written as zeros whatever the
// memory holds, so two identical runs write identical files.
TEST(ResultFiles, LinearExecutionParametersRoundTrip) {
  std::string job = TestJobName();
  IterSummaryRecord it;
  ResetIterSummaryRecord(&it);
  EXPECT_EQ(it.nTermsKFF, -1);
  EXPECT_EQ(it.nTermsNCSB, -1);
  EXPECT_EQ(it.assemblySeconds, -1.0);
  EXPECT_EQ(it.factorSeconds, -1.0);
  // factorSeconds is left out on purpose of the check further down: its reset value of -1 has to
  // reach the file unchanged.
  it.nTermsKFF = 120;
  it.nTermsKPF = 31;
  it.nTermsKPP = 6;
  it.nTermsNCSB = 250;
  it.assemblySeconds = 2.0;

  FILE* fp;
  OpenFile(&fp, job.c_str(), kExecParamsSuffix, "wb", 'N');
  WriteTag(kExecParamsOpenTag, fp);
  WriteSummaryRecord(fp, &it);
  StepSummaryRecord st;
  for (int lc = 1; lc <= 3; lc++) {
    // The record is reused for every load case, so without this reset the values of load case 2
    // would also be written for load case 3.
    ResetStepSummaryRecord(&st);
    // Set after the reset, so that memory holds a nonzero pattern at the moment of writing and the
    // zero read back can come only from the writer.
    st.padding = 0x5A5A5A5A;
    if (lc == 2) {
      st.nIterJPCG = 17;
      st.residNormJPCG = 3.5e-11;
      st.solveSeconds = 1.0;
    }
    WriteSummaryRecord(fp, &st);
  }
  WriteTag(kExecParamsCloseTag, fp);
  CloseFile(fp);

  // One assembly record and three solve records of 32 bytes each between the tags: 27 + 32 + 96 +
  // 28 = 183.
  EXPECT_EQ(FileSize(FileOf(job, kExecParamsSuffix)), 27u + 32 + 3 * 32 + 28);
  resultfile::LinearExecParams f = resultfile::ReadLinearExecParams(FileOf(job, kExecParamsSuffix));
  ASSERT_EQ(f.error, "");
  EXPECT_TRUE(f.closed);
  EXPECT_EQ(f.iter.nTermsKFF, 120);
  EXPECT_EQ(f.iter.nTermsKPF, 31);
  EXPECT_EQ(f.iter.nTermsKPP, 6);
  EXPECT_EQ(f.iter.nTermsNCSB, 250);
  EXPECT_EQ(f.iter.assemblySeconds, 2.0);
  EXPECT_EQ(f.iter.factorSeconds, -1.0);
  ASSERT_EQ(f.steps.size(), 3u);
  for (int k = 0; k < 3; k++) {
    SCOPED_TRACE(k);
    EXPECT_EQ(f.steps[k].padding, 0u);
    // k counts from 0, so k == 1 is load case 2, the one that was given values; the others must
    // still show -1.
    EXPECT_EQ(f.steps[k].nIterJPCG, k == 1 ? 17 : -1);
    EXPECT_EQ(f.steps[k].residNormJPCG, k == 1 ? 3.5e-11 : -1.0);
    EXPECT_EQ(f.steps[k].solveSeconds, k == 1 ? 1.0 : -1.0);
    EXPECT_EQ(f.steps[k].residualNorm, -1.0);
  }
}

// The nonlinear layout: chained entries whose headers are patched after convergence,
// and a last combination that never converged, left with a zero header and no closing tag.
TEST(ResultFiles, NonlinearExecutionParametersChainAndUnconvergedTail) {
  std::string job = TestJobName();
  const int nF = 4, nP = 2;
  FILE* fp;
  OpenFile(&fp, job.c_str(), kExecParamsSuffix, "wb", 'N');
  WriteTag(kExecParamsOpenTag, fp);

  EquilibriumPathRecord path;
  // This one record is initialised once, refilled for each converged combination, and its vectors
  // are freed after the loop.
  InitEquilibriumPathRecord(nF, nP, &path);
  EXPECT_EQ(path.n, -1);
  EXPECT_EQ(path.d1, 0.0);
  EXPECT_EQ(path.d2, -1.0);
  EXPECT_EQ(path.d3, 1.0);
  EXPECT_EQ(path.d4, 0.0);

  // Unequal counts give the entries different lengths, so a reader that assumed a fixed entry size
  // would lose the chain.
  const int iterations[3] = {1, 3, 2};
  std::vector<long> headers;
  for (int c = 1; c <= 3; c++) {
    long pos;
    // The header goes out before its iteration count and end are known; pos remembers where it
    // lies for the later patch.
    WriteCombinationHeader(fp, &pos);
    headers.push_back(pos);
    for (int it = 1; it <= iterations[c - 1]; it++) {
      IterSummaryRecord ir;
      ResetIterSummaryRecord(&ir);
      // Encodes combination and iteration together: 302 is iteration 2 of combination 3.
      ir.nTermsKFF = 100 * c + it;
      StepSummaryRecord sr;
      ResetStepSummaryRecord(&sr);
      sr.residualNorm = std::pow(10.0, -it);
      WriteSummaryRecord(fp, &ir);
      WriteSummaryRecord(fp, &sr);
    }
    // Leaving before the path record and the patch is what keeps this header at zero; its two
    // iterations are already in the file.
    if (c == 3) break;  // combination 3 never converges
    Vec extF(nF, 10.0 * c), extP(nP, -1.0 * c);
    // The first ratio is stored divided by the factor that follows it: for combination 2, d1 = 1.0
    // / 2.0 = 0.5, which is the 0.25 * c expected below.
    FillEquilibriumPathRecord(nF, nP, iterations[c - 1], 0.5 * c, 2.0, 3.0, 0.25 * c, 1.5 * c,
                              &path, extF.v, extP.v);
    WriteEquilibriumPathRecord(fp, nF, nP, &path);
    // Must follow the path record, because the file position at this point becomes the start of
    // the next entry. The position has to be back at the end afterwards, or the next header would
    // overwrite earlier bytes.
    PatchCombinationHeader(fp, c, iterations[c - 1], pos);
  }
  FreeEquilibriumPathVectors(&path);
  CloseFile(fp);

  resultfile::NonlinearExecParams f =
      resultfile::ReadNonlinearExecParams(FileOf(job, kExecParamsSuffix), nF, nP);
  ASSERT_EQ(f.error, "");
  EXPECT_FALSE(f.closed);
  ASSERT_EQ(f.entries.size(), 3u);
  // The fixed part is the 4-byte n and four doubles, 36 bytes; six load values bring it to 84.
  const int64_t epBytes = 36 + 8 * (nF + nP);
  EXPECT_EQ(f.entries[0].offset, 27);
  // That is 27 + 12 + 64 + 84 = 187. Entry 2, with three iterations, then ends at 187 + 12 + 192 +
  // 84 = 475.
  EXPECT_EQ(f.entries[0].next, 27 + 12 + 64 * 1 + epBytes);  // one iteration: 64 bytes of records
  for (int c = 1; c <= 2; c++) {
    const resultfile::CombinationEntry& e = f.entries[c - 1];
    SCOPED_TRACE(c);
    EXPECT_EQ(e.offset, headers[c - 1]);
    EXPECT_TRUE(e.converged);
    EXPECT_EQ(e.combination, c);
    EXPECT_EQ(e.nIterations, iterations[c - 1]);
    ASSERT_EQ(e.iters.size(), static_cast<size_t>(iterations[c - 1]));
    for (int it = 1; it <= iterations[c - 1]; it++) {
      EXPECT_EQ(e.iters[it - 1].nTermsKFF, 100 * c + it);
      EXPECT_EQ(e.steps[it - 1].residualNorm, std::pow(10.0, -it));
      EXPECT_EQ(e.steps[it - 1].padding, 0u);
    }
    EXPECT_EQ(e.path.n, iterations[c - 1]);
    EXPECT_EQ(e.path.d1, 0.25 * c);
    EXPECT_EQ(e.path.d2, 3.0);
    EXPECT_EQ(e.path.d3, 0.25 * c);
    EXPECT_EQ(e.path.d4, 1.5 * c);
    // The vectors of the writing loop were destroyed with each pass, so the expected ones are
    // rebuilt from the same bases.
    Vec extF(nF, 10.0 * c), extP(nP, -1.0 * c);
    EXPECT_EQ(e.path.extF, extF.Std());
    EXPECT_EQ(e.path.extP, extP.Std());
  }
  EXPECT_EQ(f.entries[1].offset, f.entries[0].next);
  EXPECT_EQ(f.entries[2].offset, f.entries[1].next);
  EXPECT_FALSE(f.entries[2].converged);
  EXPECT_EQ(f.entries[2].iters.size(), 2u);
  EXPECT_EQ(f.entries[2].iters[1].nTermsKFF, 302);
}

// The program reads its own equilibrium-path records back (restart); a zero radius factor
// leaves d1 at 0 instead of a division by zero.
TEST(ResultFiles, EquilibriumPathRecordReadBack) {
  std::string job = TestJobName();
  const int nF = 3, nP = 1;
  Vec extF(nF, 1.0), extP(nP, 2.0);
  EquilibriumPathRecord w;
  InitEquilibriumPathRecord(nF, nP, &w);
  FillEquilibriumPathRecord(nF, nP, 4, 0.0, 0.0, 9.0, 0.0, 12.5, &w, extF.v, extP.v);
  EXPECT_EQ(w.d1, 0.0);
  // Here the numerator is nonzero, so an unguarded division would give infinity rather than the
  // NaN of the 0 / 0 case above.
  FillEquilibriumPathRecord(nF, nP, 4, 0.3, 0.0, 9.0, 0.0, 12.5, &w, extF.v, extP.v);
  EXPECT_EQ(w.d1, 0.0);
  FillEquilibriumPathRecord(nF, nP, 4, 0.3, 1.5, 9.0, 0.0, 12.5, &w, extF.v, extP.v);
  // 0.3 / 1.5 is not exact in binary, so the comparison allows for rounding. The read-back below
  // compares with w.d1 itself and demands equality.
  EXPECT_DOUBLE_EQ(w.d1, 0.2);

  FILE* fp;
  OpenFile(&fp, job.c_str(), kExecParamsSuffix, "wb", 'N');
  WriteEquilibriumPathRecord(fp, nF, nP, &w);
  CloseFile(fp);
  // The file holds the bare record without tags, 36 + 32 = 68 bytes, so reading can start at byte
  // 0.
  EXPECT_EQ(FileSize(FileOf(job, kExecParamsSuffix)), 36u + 8 * 4);

  OpenFile(&fp, job.c_str(), kExecParamsSuffix, "rb", 'N');
  EquilibriumPathRecord r;
  // r was never initialised: the read sets up its load vectors itself, and they are freed below
  // like those of w.
  ReadEquilibriumPathRecord(fp, nF, nP, &r);
  CloseFile(fp);
  EXPECT_EQ(r.n, 4);
  EXPECT_EQ(r.d1, w.d1);
  EXPECT_EQ(r.d2, 9.0);
  EXPECT_EQ(r.d3, 0.0);
  EXPECT_EQ(r.d4, 12.5);
  for (int k = 1; k <= nF; k++) EXPECT_EQ(r.extF[k], extF.v[k]);
  EXPECT_EQ(r.extP[1], extP.v[1]);
  FreeEquilibriumPathVectors(&r);

  // A record cut short is a damaged file, named by its suffix.
  EXPECT_EXIT(
      {
        FILE* in;
        OpenFile(&in, job.c_str(), kExecParamsSuffix, "rb", 'N');
        EquilibriumPathRecord big;
        ReadEquilibriumPathRecord(in, nF + 1, nP, &big);
      },
      testing::ExitedWithCode(1), "^\nERROR:\n" + InvalidFileRegex(job + kExecParamsSuffix) + "\n\n$");
  FreeEquilibriumPathVectors(&w);
}

// <job>_al.bin and <job>_lcc.aux are rewritten whole at every write.
TEST(ResultFiles, ArcLengthAndLastCombinationFilesAreRewritten) {
  std::string job = TestJobName();
  Vec dF(5, 1.0), dP(2, -4.0), eF(3, 8.0), eP(1, -9.0);
  WriteArcLengthDeltaF(5, 2, job.c_str(), dF.v, dP.v);
  EXPECT_EQ(FileSize(FileOf(job, kArcLengthDeltaFSuffix)), 25u + 8 * 7 + 26);
  // The second write is shorter, 83 bytes after 107, so remains of the first would show in the
  // size.
  WriteArcLengthDeltaF(3, 1, job.c_str(), eF.v, eP.v);
  EXPECT_EQ(FileSize(FileOf(job, kArcLengthDeltaFSuffix)), 25u + 8 * 4 + 26);
  resultfile::ArcLengthDeltaF al =
      resultfile::ReadArcLengthDeltaF(FileOf(job, kArcLengthDeltaFSuffix), 3, 1);
  ASSERT_EQ(al.error, "");
  EXPECT_TRUE(al.closed);
  EXPECT_EQ(al.free, eF.Std());
  EXPECT_EQ(al.presc, eP.Std());

  WriteLastConvergedCombination(12, job.c_str());
  // 7 has one digit fewer than 12, so text left over from the first write would break the
  // comparison.
  WriteLastConvergedCombination(7, job.c_str());
  std::vector<uint8_t> text = resultfile::ReadFileBytes(FileOf(job, kLastConvergedSuffix));
  EXPECT_EQ(std::string(text.begin(), text.end()), "LAST_CONVERGED_COMBINATION = 7 ;\n");
}

// Closing a nonlinear run: every file in use gets its closing tag and the stamp of the
// run's data file; a history slot whose count is 0 is closed without either.
TEST(ResultFiles, ClosingANonlinearRunWritesEveryClosingTag) {
  std::string job = TestJobName();
  // The stamp is state shared by the whole process and is set before the close, which writes it
  // into the files.
  SetRunDataFileStamp({0xDEADBEEFu, 4242});
  FILE *dr, *ep, *iff;
  OpenFile(&dr, job.c_str(), kDisplReactSuffix, "wb", 'N');
  OpenFile(&ep, job.c_str(), kExecParamsSuffix, "wb", 'N');
  OpenFile(&iff, job.c_str(), kInternalForcesSuffix, "wb", 'N');
  WriteTag(kDisplReactOpenTag, dr);
  WriteTag(kExecParamsOpenTag, ep);
  WriteTag(kInternalForcesOpenTag, iff);
  FILE** mat;
  FILE** spr;
  allocpfile1(&mat, kMaterialKinds);
  allocpfile1(&spr, 4);
  // Slots that are not opened below must hold null handles, not leftover memory, when the closing
  // routine goes through the arrays.
  zeroi1(mat, kMaterialKinds);
  zeroi1(spr, 4);
  // One element more than there are kinds, because the slots are indexed from 1 by material code.
  int matCount[kMaterialKinds + 1] = {};
  int sprCount[5] = {};
  OpenFile(&mat[3], job.c_str(), "_NLMM003_HD.bin", "wb", 'N');
  OpenFile(&mat[49], job.c_str(), "_NLMM049_HD.bin", "wb", 'N');
  OpenFile(&mat[7], job.c_str(), "_NLMM007_HD.bin", "wb", 'N');  // open, but no records
  OpenFile(&spr[2], job.c_str(), "_NLSMM002_HD.bin", "wb", 'N');
  matCount[3] = 5;
  matCount[49] = 1;
  sprCount[2] = 2;
  CloseResultFiles_NL(dr, ep, iff, mat, spr, matCount, sprCount);

  // Strips the stamp, then looks for the tag one byte before the end, since a tag's text is
  // followed by one more byte in the file.
  auto endsWith = [&](const std::string& suffix, const std::string& tag) {
    resultfile::Stamp stamp;
    std::vector<uint8_t> b = resultfile::WithoutStamp(resultfile::ReadFileBytes(job + suffix), &stamp);
    std::string s(b.begin(), b.end());
    // The length test comes before the compare because the subtraction is unsigned and would wrap
    // around for a file shorter than the tag.
    return stamp.present && stamp.crc == 0xDEADBEEFu && stamp.bytes == 4242 && s.size() >= tag.size() + 1 &&
           s.compare(s.size() - tag.size() - 1, tag.size(), tag) == 0;
  };
  EXPECT_TRUE(endsWith(kDisplReactSuffix, kDisplReactCloseTag));
  EXPECT_TRUE(endsWith(kExecParamsSuffix, kExecParamsCloseTag));
  EXPECT_TRUE(endsWith(kInternalForcesSuffix, kInternalForcesCloseTag));
  EXPECT_TRUE(endsWith("_NLMM003_HD.bin", kMaterialHDCloseTag));
  EXPECT_TRUE(endsWith("_NLMM049_HD.bin", kMaterialHDCloseTag));
  EXPECT_TRUE(endsWith("_NLSMM002_HD.bin", kSpringHDCloseTag));
  EXPECT_EQ(FileSize(job + "_NLMM007_HD.bin"), 0u);
  // The dof numbers passed here do not matter, as no record lies between the two tags.
  resultfile::DisplReactFile f = resultfile::ReadDisplReact(FileOf(job, kDisplReactSuffix), 3, 3);
  EXPECT_EQ(f.error, "");
  EXPECT_TRUE(f.closed);
  EXPECT_EQ(f.stamp, (resultfile::Stamp{true, 0xDEADBEEFu, 4242}));
  EXPECT_TRUE(f.records.empty());
}

TEST(ResultFiles, ClosingAThermalRunWritesEveryClosingTag) {
  std::string job = TestJobName();
  // Values other than those of the nonlinear test, so a stamp left over from it could not pass the
  // check at the end.
  SetRunDataFileStamp({7u, 99});
  FILE *tq, *ep, *iq;
  OpenFile(&tq, job.c_str(), kTempHeatFluxSuffix, "wb", 'N');
  OpenFile(&ep, job.c_str(), kExecParamsSuffix, "wb", 'N');
  OpenFile(&iq, job.c_str(), kInternalHeatForcesSuffix, "wb", 'N');
  WriteTag(kTempHeatFluxOpenTag, tq);
  WriteTag(kExecParamsOpenTag, ep);
  WriteTag(kInternalHeatForcesOpenTag, iq);
  FILE** mat;
  allocpfile1(&mat, kMaterialKinds);
  zeroi1(mat, kMaterialKinds);
  int matCount[kMaterialKinds + 1] = {};
  OpenFile(&mat[49], job.c_str(), "_NLMM049_HD.bin", "wb", 'N');
  matCount[49] = 3;
  CloseThermalResultFiles(tq, ep, iq, mat, matCount);
  resultfile::DisplReactFile f =
      resultfile::ReadDisplReact(FileOf(job, kTempHeatFluxSuffix), 1, 1, false, true);
  EXPECT_EQ(f.error, "");
  EXPECT_TRUE(f.closed);
  resultfile::InternalForcesFile q =
      resultfile::ReadInternalForces(FileOf(job, kInternalHeatForcesSuffix), 1, 1, true);
  EXPECT_EQ(q.error, "");
  EXPECT_TRUE(q.closed);
  std::vector<uint8_t> b = resultfile::ReadFileBytes(FileOf(job, kExecParamsSuffix));
  // Opening tag, closing tag and the 34-byte stamp, with no records between them: 89 bytes.
  EXPECT_EQ(b.size(), 27u + 28u + 34u);
  std::vector<uint8_t> h = resultfile::ReadFileBytes(job + "_NLMM049_HD.bin");
  // The test wrote no opening tag here, so the file is the closing tag, its text plus 5 bytes, and
  // the stamp.
  EXPECT_EQ(h.size(), std::string(kMaterialHDCloseTag).size() + 5 + 34);
  EXPECT_EQ(q.stamp, (resultfile::Stamp{true, 7u, 99}));
}

// Every result write is checked: a full device stops the run with the output-file message
// instead of a run that ends in success with a truncated file.
TEST(ResultFiles, FailedWritesStopTheRun) {
  // On Linux, writes to /dev/full fail with "no space left". The pattern is anchored at both ends,
  // so any extra output fails the test too.
  const char* msg =
      "^\nERROR:\nUnable to write to the following output file:\n/dev/full\n\\(No space left on device\\)\n\n$";
  // Element 0 is a filler: the writers read from index 1, so two free values use v[1] and v[2].
  double v[3] = {0.0, 1.0, 2.0};
  // The statement runs in a child process and never closes the file, so the record writer itself
  // has to notice the failure.
  EXPECT_EXIT(
      {
        FILE* fp;
        OpenFile(&fp, "/dev/full", "", "wb", 'N');
        WriteDisplReact(fp, 1, 2, 0, v, v, v);
      },
      testing::ExitedWithCode(1), msg);
  EXPECT_EXIT(
      {
        FILE* fp;
        OpenFile(&fp, "/dev/full", "", "wb", 'N');
        WriteInternalForces(fp, 1, 1, 1, v, v);
      },
      testing::ExitedWithCode(1), msg);
  // Includes the close, because a small record can sit in the stream's buffer and fail only when
  // it is flushed there.
  EXPECT_EXIT(
      {
        FILE* fp;
        OpenFile(&fp, "/dev/full", "", "wb", 'N');
        StepSummaryRecord s;
        ResetStepSummaryRecord(&s);
        WriteSummaryRecord(fp, &s);
        CloseFile(fp);
      },
      testing::ExitedWithCode(1), msg);
}

// Entry headers chain by 32-bit offsets; a file past 2^31 - 1 bytes cannot be chained and
// stops the run rather than writing a wrapped offset.
TEST(ResultFiles, HeaderOffsetBeyond32BitsIsRefused) {
  std::string job = TestJobName();
  // Seeking past the end writes nothing, so the test needs no 2 GB of disk. The cast to long comes
  // before the + 1, since INT32_MAX + 1 would overflow an int; the resulting position, 2147483648,
  // is the first that a signed 32-bit offset cannot hold.
  EXPECT_EXIT(
      {
        FILE* fp;
        OpenFile(&fp, job.c_str(), kExecParamsSuffix, "wb", 'N');
        long pos;
        WriteCombinationHeader(fp, &pos);
        std::fseek(fp, static_cast<long>(INT32_MAX) + 1, SEEK_SET);
        PatchCombinationHeader(fp, 1, 1, pos);
      },
      testing::ExitedWithCode(1), "exceeds 2147483647 bytes");
}
