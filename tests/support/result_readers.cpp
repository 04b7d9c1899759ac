/*
 * Parses the files a run leaves into plain structs for the tests. The binary readers load a whole
 * file, walk it with a Cursor from opening tag to end, and hand the cursor's error text over in
 * the result instead of throwing or asserting, so a caller has to look at `error` before trusting
 * the records. Vector lengths mostly come from the caller's nF and nP, and wrong counts shift
 * everything read after them. The mode report is text and is parsed line by line; it can also be
 * rewritten with another selection of modes.
 */
#include "support/result_readers.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

namespace resultfile {

namespace {

// Takes 32 bytes: four 4-byte integers and two doubles. The reads must stay in file order, as each
// one moves the cursor on.
IterSummary ReadIter(Cursor& c) {
  IterSummary r;
  r.nTermsKFF = c.I32("IterSummaryRecord");
  r.nTermsKPF = c.I32("IterSummaryRecord");
  r.nTermsKPP = c.I32("IterSummaryRecord");
  r.nTermsNCSB = c.I32("IterSummaryRecord");
  r.assemblySeconds = c.F64("IterSummaryRecord");
  r.factorSeconds = c.F64("IterSummaryRecord");
  return r;
}

StepSummary ReadStep(Cursor& c) {
  StepSummary r;
  r.nIterJPCG = c.I32("StepSummaryRecord");
  // Fills the 4 bytes between the integer and the first double, which brings the record to 4 + 4 +
  // 3 * 8 = 32 bytes.
  r.padding = c.U32("StepSummaryRecord");
  r.residNormJPCG = c.F64("StepSummaryRecord");
  r.solveSeconds = c.F64("StepSummaryRecord");
  r.residualNorm = c.F64("StepSummaryRecord");
  return r;
}

}  // namespace

// Each tag is stored as its length in 4 bytes, lowest byte first, then its characters and a zero
// byte that the length does not count. "<A>" gives 3 0 0 0, the three characters and 0, 8 bytes in
// all.
std::vector<uint8_t> TagsOnlyBytes(const std::vector<std::string>& tags) {
  std::vector<uint8_t> bytes;
  for (const std::string& tag : tags) {
    const uint32_t n = static_cast<uint32_t>(tag.size());
    for (int k = 0; k < 4; k++) bytes.push_back(static_cast<uint8_t>(n >> (8 * k)));
    bytes.insert(bytes.end(), tag.begin(), tag.end());
    bytes.push_back(0);
  }
  return bytes;
}

// The stamp is the CRC-32 of the whole data file and its size in bytes. A missing or empty file
// gives a stamp that is not marked present.
Stamp StampOfDataFile(const std::string& dataFile) {
  const std::vector<uint8_t> bytes = ReadFileBytes(dataFile);
  Stamp s;
  if (bytes.empty()) return s;
  uint32_t crc = 0xFFFFFFFFu;
  for (uint8_t byte : bytes) {
    crc ^= byte;
    // 0u - (crc & 1u) is a mask of all ones when the lowest bit is set and 0 otherwise, so the
    // polynomial is applied only for a set bit, without a branch.
    for (int k = 0; k < 8; k++) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  s.present = true;
  s.crc = ~crc;
  s.bytes = static_cast<int64_t>(bytes.size());
  return s;
}

std::vector<uint8_t> WithoutStamp(const std::vector<uint8_t>& bytes, Stamp* stamp) {
  Stamp found;
  if (bytes.size() >= kStampBytes) {
    // Tries the last kStampBytes bytes as a stamp. The cursor is local, so an error it notes for a
    // file without a stamp goes no further, and the bytes are then returned whole.
    Cursor c{bytes, bytes.size() - kStampBytes, ""};
    c.EndStamp(&found);
  }
  if (stamp != nullptr) *stamp = found;
  if (!found.present) return bytes;
  return std::vector<uint8_t>(bytes.begin(), bytes.end() - static_cast<long>(kStampBytes));
}

// A missing file and an empty one both give an empty vector, which is why the readers report them
// with one message.
std::vector<uint8_t> ReadFileBytes(const std::string& path) {
  std::vector<uint8_t> bytes;
  FILE* fp = std::fopen(path.c_str(), "rb");
  if (fp == nullptr) return bytes;
  // An int, so that the byte 0xFF stays distinct from EOF.
  int ch;
  while ((ch = std::fgetc(fp)) != EOF) bytes.push_back(static_cast<uint8_t>(ch));
  std::fclose(fp);
  return bytes;
}

DisplReactFile ReadDisplReact(const std::string& path, int nF, int nP, bool dynamic, bool thermal) {
  const std::string open =
      thermal ? "<TEMPERATURES_AND_BOUNDARY_HEAT_FLUXES>" : "<DISPLACEMENTS_AND_REACTIONS>";
  const std::string close =
      thermal ? "</TEMPERATURES_AND_BOUNDARY_HEAT_FLUXES>" : "</DISPLACEMENTS_AND_REACTIONS>";
  // Bytes of one record: the id, the free vector and two prescribed ones, and for a dynamic run
  // two more pairs of free and prescribed vectors. With nF = 3 and nP = 2 that is 4 + 8 * 7 = 60,
  // or 60 + 16 * 5 = 140 when dynamic.
  const size_t R =
      4 + 8 * static_cast<size_t>(nF + 2 * nP) + (dynamic ? 16 * static_cast<size_t>(nF + nP) : 0);
  std::vector<uint8_t> bytes = ReadFileBytes(path);
  Cursor c{bytes, 0, ""};
  DisplReactFile f;
  if (bytes.empty()) {
    f.error = "missing or empty file " + path;
    return f;
  }
  c.Tag(open);
  // A remainder shorter than a record is not read as one but left to the closing check, so a file
  // cut off in the middle of a record still yields the whole records before the cut.
  while (c.error.empty() && !c.AtClosingTag(close) && c.Left() >= R) {
    DisplReactRecord r;
    r.id = c.I32("record id");
    r.free = c.F64s(nF, "free vector");
    r.presc = c.F64s(nP, "prescribed vector");
    r.react = c.F64s(nP, "reactions");
    if (dynamic) {
      r.dynF1 = c.F64s(nF, "dynamic vector");
      r.dynP1 = c.F64s(nP, "dynamic vector");
      r.dynF2 = c.F64s(nF, "dynamic vector");
      r.dynP2 = c.F64s(nP, "dynamic vector");
    }
    f.records.push_back(r);
  }
  c.End(close, &f.closed, &f.stamp);
  f.error = c.error;
  return f;
}

InternalForcesFile ReadInternalForces(const std::string& path, int nF, int nP, bool thermal) {
  const std::string open =
      thermal ? "<INTERNAL_EQUIVALENT_NODAL_HEAT_FORCES>" : "<INTERNAL_EQUIVALENT_NODAL_FORCES>";
  const std::string close =
      thermal ? "</INTERNAL_EQUIVALENT_NODAL_HEAT_FORCES>" : "</INTERNAL_EQUIVALENT_NODAL_FORCES>";
  // One prescribed vector fewer than in the displacement file, as no reactions are stored: nF = 3
  // and nP = 2 give 4 + 8 * 5 = 44 bytes.
  const size_t R = 4 + 8 * static_cast<size_t>(nF + nP);
  std::vector<uint8_t> bytes = ReadFileBytes(path);
  Cursor c{bytes, 0, ""};
  InternalForcesFile f;
  if (bytes.empty()) {
    f.error = "missing or empty file " + path;
    return f;
  }
  c.Tag(open);
  while (c.error.empty() && !c.AtClosingTag(close) && c.Left() >= R) {
    InternalForcesRecord r;
    r.id = c.I32("record id");
    r.free = c.F64s(nF, "free vector");
    r.presc = c.F64s(nP, "prescribed vector");
    f.records.push_back(r);
  }
  c.End(close, &f.closed, &f.stamp);
  f.error = c.error;
  return f;
}

LinearExecParams ReadLinearExecParams(const std::string& path) {
  const std::string close = "</EXECUTION_PARAMETERS>";
  std::vector<uint8_t> bytes = ReadFileBytes(path);
  Cursor c{bytes, 0, ""};
  LinearExecParams f;
  if (bytes.empty()) {
    f.error = "missing or empty file " + path;
    return f;
  }
  c.Tag("<EXECUTION_PARAMETERS>");
  f.iter = ReadIter(c);
  // 32 is the size of one step record. The single iteration summary comes before all the steps
  // here, whereas the nonlinear file pairs one with each step.
  while (c.error.empty() && !c.AtClosingTag(close) && c.Left() >= 32)
    f.steps.push_back(ReadStep(c));
  c.End(close, &f.closed, &f.stamp);
  f.error = c.error;
  return f;
}

NonlinearExecParams ReadNonlinearExecParams(const std::string& path, int nF, int nP) {
  const std::string close = "</EXECUTION_PARAMETERS>";
  std::vector<uint8_t> bytes = ReadFileBytes(path);
  Cursor c{bytes, 0, ""};
  NonlinearExecParams f;
  if (bytes.empty()) {
    f.error = "missing or empty file " + path;
    return f;
  }
  c.Tag("<EXECUTION_PARAMETERS>");
  while (c.error.empty() && c.Left() > 0 && !c.AtClosingTag(close)) {
    CombinationEntry e;
    // Taken before the header is read, so that it names the first byte of the entry; `next` is
    // compared below as an absolute file position too.
    e.offset = static_cast<int64_t>(c.pos);
    e.next = c.I32("entry header");
    e.combination = c.I32("entry header");
    e.nIterations = c.I32("entry header");
    if (!c.error.empty()) break;
    // The header is still all zeros, so the iteration count is unknown and has to follow from the
    // bytes left.
    if (e.next == 0 && e.combination == 0 && e.nIterations == 0) {
      // A combination that never converged: its iteration records run to the end.
      if (c.Left() % 64 != 0) {
        c.error =
            "unconverged entry at offset " + std::to_string(e.offset) + " is not whole iterations";
        break;
      }
      // One iteration is a 32-byte summary and a 32-byte step. The remainder is a multiple of 64
      // here, so the loop ends exactly at the end of the file, with no closing tag or stamp
      // expected.
      while (c.Left() > 0) {
        e.iters.push_back(ReadIter(c));
        e.steps.push_back(ReadStep(c));
      }
      f.entries.push_back(e);
      break;
    }
    e.converged = true;
    if (e.nIterations < 0) {
      c.error = "negative iteration count at offset " + std::to_string(e.offset);
      break;
    }
    for (int k = 0; k < e.nIterations && c.error.empty(); k++) {
      e.iters.push_back(ReadIter(c));
      e.steps.push_back(ReadStep(c));
    }
    e.path.n = c.I32("EquilibriumPathRecord");
    e.path.d1 = c.F64("EquilibriumPathRecord");
    e.path.d2 = c.F64("EquilibriumPathRecord");
    e.path.d3 = c.F64("EquilibriumPathRecord");
    e.path.d4 = c.F64("EquilibriumPathRecord");
    e.path.extF = c.F64s(nF, "EquilibriumPathRecord");
    e.path.extP = c.F64s(nP, "EquilibriumPathRecord");
    // Checks the header against the bytes actually read. With nF = 3, nP = 2 and one iteration an
    // entry takes 12 + 64 + 36 + 40 = 152 bytes, so one at offset 100 must name 252. Wrong nF or
    // nP show up here as well.
    if (c.error.empty() && static_cast<int64_t>(c.pos) != e.next)
      c.error = "entry at offset " + std::to_string(e.offset) + " ends at " +
                std::to_string(c.pos) + " but its header names " + std::to_string(e.next);
    f.entries.push_back(e);
  }
  c.End(close, &f.closed, &f.stamp);
  f.error = c.error;
  return f;
}

ArcLengthDeltaF ReadArcLengthDeltaF(const std::string& path, int nF, int nP) {
  std::vector<uint8_t> bytes = ReadFileBytes(path);
  Cursor c{bytes, 0, ""};
  ArcLengthDeltaF f;
  if (bytes.empty()) {
    f.error = "missing or empty file " + path;
    return f;
  }
  c.Tag("<ARC_LENGTH_DELTA_F>");
  f.free = c.F64s(nF, "free vector");
  f.presc = c.F64s(nP, "prescribed vector");
  c.End("</ARC_LENGTH_DELTA_F>", &f.closed);
  f.error = c.error;
  return f;
}

VibrationModesFile ReadVibrationModes(const std::string& path) {
  std::vector<uint8_t> bytes = ReadFileBytes(path);
  Cursor c{bytes, 0, ""};
  VibrationModesFile f;
  if (bytes.empty()) {
    f.error = "missing or empty file " + path;
    return f;
  }
  c.Tag("<VIBRATION_MODES>");
  // The counts stand in the file itself, so the caller passes none; nF has to be read before the
  // modes because it sets the length of each vector.
  f.nModes = c.I32("mode count");
  f.nF = c.I32("free dof count");
  f.nP = c.I32("prescribed dof count");
  for (int k = 0; k < f.nModes && c.error.empty(); k++) {
    VibrationModeRecord r;
    r.counter = c.I32("mode counter");
    r.lambda = c.F64("eigenvalue");
    r.error = c.F64("error");
    r.relError = c.F64("relative error");
    r.phi = c.F64s(f.nF, "mode vector");
    f.records.push_back(r);
  }
  c.EndStamp(&f.stamp);
  c.EndOfFile();
  f.error = c.error;
  return f;
}

SparseMatFile ReadSparseMatBin(const std::string& path) {
  std::vector<uint8_t> bytes = ReadFileBytes(path);
  Cursor c{bytes, 0, ""};
  SparseMatFile f;
  if (bytes.empty()) {
    f.error = "missing or empty file " + path;
    return f;
  }
  // The file has no opening tag: a single flag byte comes first, and the row count starts right
  // after it at offset 1.
  f.flag = bytes[0];
  c.pos = 1;
  f.n = c.I32("row count");
  for (int i = 0; i < f.n && c.error.empty(); i++) {
    const int32_t count = c.I32("term count");
    std::vector<std::pair<int32_t, double>> row;
    for (int t = 0; t < count && c.error.empty(); t++) {
      const int32_t col = c.I32("column");
      row.push_back({col, c.F64("value")});
    }
    f.rows.push_back(row);
  }
  c.EndOfFile();
  f.error = c.error;
  return f;
}

// Works as a two-state scan: outside a block only opening tags, comments and blank lines are
// accepted, inside one each other line must end in " ;". The first error stops the scan, but
// `lines` already holds the whole text by then.
ModeReport ReadModeReport(const std::string& path) {
  ModeReport r;
  std::ifstream in(path);
  if (!in) {
    r.error = "missing file " + path;
    return r;
  }
  for (std::string line; std::getline(in, line);) r.lines.push_back(line);
  std::string block;  // the open block's name, empty outside
  for (size_t k = 0; k < r.lines.size() && r.error.empty(); k++) {
    const std::string& line = r.lines[k];
    const std::string where = " on line " + std::to_string(k + 1);
    if (block.empty()) {
      if (line.size() > 2 && line.front() == '<' && line.back() == '>' && line[1] != '/') {
        block = line.substr(1, line.size() - 2);
        // Creates the entry even if no ratio line follows, so an empty block can be told from an
        // absent one.
        if (block != "SELECTED_VIBRATION_MODES") r.ratios[block];
      } else if (!line.empty() && line[0] != '#') {
        r.error = "text outside the blocks" + where;
      }
      continue;
    }
    if (line == "</" + block + ">") {
      block.clear();
      continue;
    }
    if (line.empty() || line[0] == '#') continue;
    if (line.size() < 2 || line.substr(line.size() - 2) != " ;") {
      r.error = "line without its closing semicolon" + where;
    } else if (block == "SELECTED_VIBRATION_MODES") {
      ModeReport::Selected s;
      int used = 0;
      // %n is stored only once the semicolon has matched and is not counted in the return value.
      // Requiring it to equal the line length rejects text after the semicolon.
      if (std::sscanf(line.c_str(), "   COUNT = %d ;%n", &r.count, &used) == 1 && used == static_cast<int>(line.size()))
        continue;
      if (std::sscanf(line.c_str(), "%d %lf %lf %lf %lf %lf ;%n", &s.counter, &s.lambda, &s.omega, &s.f, &s.error,
                      &s.relError, &used) != 6 || used != static_cast<int>(line.size()))
        r.error = "unreadable mode line" + where;
      r.selected.push_back(s);
    } else {
      ModeReport::Ratio q;
      char sum[64];
      int used = 0;
      if (std::sscanf(line.c_str(), "%d %lf %63s ;%n", &q.mode, &q.ratio, sum, &used) != 3 ||
          used != static_cast<int>(line.size()))
        r.error = "unreadable ratio line" + where;
      // The sum is kept as printed besides its value, so that its digits can be compared too.
      q.sumText = sum;
      q.sum = std::atof(sum);
      r.ratios[block].push_back(q);
    }
  }
  if (r.error.empty() && !block.empty()) r.error = "block " + block + " not closed";
  return r;
}

// Rewrites the report in place so that its selection holds just the given counters, in their
// order. The file is read whole before it is opened for truncation.
void EditSelectedModes(const std::string& path, const std::vector<int>& counters) {
  ModeReport r = ReadModeReport(path);
  std::map<int, std::string> lineOf;
  size_t open = 0, close = 0;
  for (size_t k = 0; k < r.lines.size(); k++) {
    const std::string& line = r.lines[k];
    if (line == "<SELECTED_VIBRATION_MODES>") open = k;
    if (line == "</SELECTED_VIBRATION_MODES>") close = k;
    int counter;
    if (open > 0 && close == 0 && !line.empty() && line[0] != '#' && line.find("COUNT") == std::string::npos &&
        std::sscanf(line.c_str(), "%d", &counter) == 1)
      lineOf[counter] = line;
  }
  std::string text;
  for (size_t k = 0; k < r.lines.size(); k++) {
    const std::string& line = r.lines[k];
    if (k > open && k < close && !line.empty() && line[0] != '#') {
      // Old mode lines are dropped, and the COUNT line is the place where the whole new list goes.
      // Counters 3 and 1 give COUNT = 2, the old line of mode 3, then that of mode 1; a counter
      // not in the report gets a made-up line with 1.0 in each column.
      if (line.find("COUNT") == std::string::npos) continue;
      text += "   COUNT = " + std::to_string(counters.size()) + " ;\n";
      for (int c : counters)
        text += lineOf.count(c) != 0 ? lineOf[c] + "\n" : std::to_string(c) + "  1.0  1.0  1.0  1.0  1.0 ;\n";
      continue;
    }
    text += line + "\n";
  }
  std::ofstream out(path, std::ios::trunc);
  out << text;
}

}  // namespace resultfile
