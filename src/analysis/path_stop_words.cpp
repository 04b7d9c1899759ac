// The words that end the path of a nonlinear run: the iteration limit, a fault of an
// iterate, a start tangent that is singular, a division spent, each composed from the facts
// of the run (its loads, its softening points, its unstable states).
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "analysis/nonlinear_run.h"
#include "analysis/path_end.h"
#include "assembly/mechanisms.h"
#include "assembly/solvers.h"
#include "model/validate.h"

// The head of a stop of the iterations of combination c: <job>_ep.bin and the console
// flushed, then the context on the error stream.
static void NewtonStopHead(int c, FILE* fpEP) {
  FlushFile(fpEP);
  std::fflush(stdout);
  std::fprintf(stderr, "\n");
  std::fprintf(stderr, "Main Newton-Raphson algorithm:\n");
  std::fprintf(stderr, "   -> Combination: %d\n", c);
}

[[noreturn]] void IterationLimitReached(int c, int limit, FILE* fpEP, const std::string& note) {
  NewtonStopHead(c, fpEP);
  std::fprintf(stderr, "   -> Iteration: %d\n", limit);
  std::fprintf(stderr, "The maximum n. of iterations was reached without convergence.\n");
  std::fputs(note.c_str(), stderr);
  errexit("Execution cannot proceed.", 0);
}

// The collapse of the structure in combination c: where the run stands, the last converged
// state and the load-case factors there (under arc length the load factor of the reference
// increment decides the loads: no factors).
PathEndFacts CollapseFacts(const NonlinearRun& run) {
  PathEndFacts end;
  end.end = PathEnd::kCollapse;
  end.combination = run.c;
  end.share = run.shareDone;
  if (!run.arcPhase)
    end.factors = FactorsAtShare(run.set.comb, run.mesh->Main.nLoadCases, run.c, run.shareDone);
  return end;
}

// Where the prescribed displacements of the combination move one point alone, and that
// point belongs to plane or solid elements of a law that softens, the words that name it: under a point the
// stresses of such elements have no bound (they grow as the mesh is refined), and the
// cracks and the crushing it starts there, or the concrete it leaves without support
// around the crack it opens, may end the path of the model where the structure goes on.
// Empty otherwise.
static std::string SingleLoadedPointNote(const NonlinearRun& run) {
  const MeshData* mesh = run.mesh;
  const MainWorkArrays& w = run.w;
  int point = 0, dof = 0;
  for (int p = 1; p <= mesh->nPoints; p++)
    for (int d = 1; d <= 6; d++) {
      if (w.PointDofCodes[p][d] != 'P') continue;
      const int e = w.PointDofNumbers[p][d];
      if (e < 1 || e > run.nP || run.inc.daP[e] == 0.0) continue;
      if (point != 0 && point != p) return "";
      point = p;
      dof = d;
    }
  if (point == 0) return "";
  const PointList& adj = w.PointElemAdjacency[point];
  // Plane or solid elements of a law that cracks or crushes meet at the point (elastic or
  // steel ones around it are a plate that spreads the load).
  bool continuum = false;
  for (int i = 1; i <= adj.count; i++) {
    const int prop = w.ElemPropIndex[adj.items[i].element];
    if (prop == 0) continue;
    const ElementProperty& ep = mesh->ElemProps[prop];
    if (!SofteningSpanWatched(ep.MaterialKind)) continue;
    switch (ep.ElementType) {
      case _PLANE_STRESS_TRIANG: case _PLANE_STRESS_QUAD: case _PLANE_STRAIN_TRIANG: case _PLANE_STRAIN_QUAD:
      case _AXIS_TRIANG: case _AXIS_QUAD: case _SOLID_TETRA: case _SOLID_HEXA:
        continuum = true;
        break;
      default: break;
    }
  }
  if (!continuum) return "";
  static const char* const names[] = {"", "u1", "u2", "u3", "r1", "r2", "r3"};
  char text[600];
  std::snprintf(text, sizeof text,
                "The load comes in at one point alone (dof %s of point n. %d is pushed, nothing else\n"
                "moves by a given displacement): under a single point the stresses of plane and solid\n"
                "elements have no bound, and the cracks and the crushing the point starts around it\n"
                "may end the path of the model where the structure goes on. Bring the load in through\n"
                "a plate (elastic elements over a few elements' width, or points tied together) and\n"
                "run again.\n",
                names[dof], point);
  return text;
}

// Plane concrete crushed past its compressive peak in the state reached: its compression
// curve falls alike in elements of any size, so the crushing gathers in one row of
// elements and spends little, and the member's load falls abruptly. Named where the run
// stops; empty where no point of a plane element crushed, or where the load comes in at a
// single point (whose note names the crushing around it).
static std::string CrushingNote(const NonlinearRun& run) {
  if (!SingleLoadedPointNote(run).empty()) return "";
  int count = 0, spalled = 0;
  SofteningJump worst;
  for (const SofteningPoint& p : SofteningPoints(run)) {
    const PointCondition state = p.answer.condition;
    if (p.layer != 0 || (state != PointCondition::kCrushed && state != PointCondition::kAtLimit)) continue;
    count++;
    if (state == PointCondition::kAtLimit) spalled++;
    if (p.answer.crushing > worst.span) worst = SofteningJump{p.element, p.point, 0, p.answer.crushing};
  }
  if (count == 0) return "";
  char text[1400];
  std::snprintf(text, sizeof text,
                "Concrete crushes in the state reached: %d point%s of plane elements past the compressive\n"
                "peak, the furthest at%s (%.3g times the strain of the\n"
                "peak). Past its peak the compression curve of the concrete falls alike in every element,\n"
                "whatever its size: the crushing gathers in one row or column of elements and spends the\n"
                "less the smaller they are, and a member that crushes drops its load abruptly; under\n"
                "prescribed displacements its path may snap back there. The path past the crushing depends\n"
                "on the size of the elements that crush, not on the concrete alone.\n",
                count, count == 1 ? "" : "s", worst.Where().c_str(), worst.span);
  // Spalled concrete is the end of the law: pressed further it carries nothing.
  if (spalled > 0) {
    char end[400];
    const bool one = spalled == 1;
    std::snprintf(end, sizeof end,
                  "%d of them ha%s passed the end of the compression curve (spalled): pressed further\n"
                  "%s nothing, and where nothing else holds the points beside %s the path of\n"
                  "the model ends there.\n",
                  spalled, one ? "s" : "ve", one ? "it carries" : "they carry", one ? "it" : "them");
    return std::string(text) + end;
  }
  return text;
}

// The load-case factors the smallest part (1/1024 of the increment) adds past the last
// converged state, against those carried there: the largest of each. Above 1/100 the part
// is no sliver of the load (a combination of many times the collapse load), and the peak
// may lie anywhere within it. 0 where it is a sliver or no factor is told (arc length).
static double PartOverCarried(const NonlinearRun& run) {
  if (run.arcPhase) return 0.0;
  const int nLc = run.mesh->Main.nLoadCases;
  const auto at = [&](double s) {
    std::vector<double> f(static_cast<size_t>(nLc) + 1, 0.0);
    for (const auto& [lc, factor] : FactorsAtShare(run.set.comb, nLc, run.c, s)) f[static_cast<size_t>(lc)] = factor;
    return f;
  };
  const std::vector<double> carried = at(run.shareDone), next = at(run.shareDone + 1.0 / 1024.0);
  double c = 0.0, part = 0.0;
  for (size_t k = 1; k < carried.size(); k++) {
    c = std::fmax(c, std::fabs(carried[k]));
    part = std::fmax(part, std::fabs(next[k] - carried[k]));
  }
  if (part <= 0.01 * c) return 0.0;
  return c > 0.0 ? part / c : HUGE_VAL;
}

// Where a combination divided down to its smallest part still fails: under prescribed
// displacements alone, no equilibrium state was found near the last converged one, which
// is where the structure snaps back (its load and the displacement of its loaded points
// must fall together to follow its path), where the model's own stiffness against a
// mode vanishes (a limit point that no control passes: loaded points free to move apart
// over a crack), or where the iterations cannot settle points that switch branch (the
// arc-length control tells the snap-back from the other two), and a single pushed point
// of plane or solid elements of a softening law is named. Under loads, where the smallest
// part adds a sliver of the load already carried and the iterations reached their limit or
// ran away (not a point whose own iterations failed at a sound strain, nor iterations
// that balanced the forces to the tolerance), the load-controlled path has a limit point
// there (a peak of the load: the collapse, or a local peak as at cracking), which smaller
// steps do not pass. Elsewhere, at the iteration limit, an out-of-balance force that did
// not fall in the iterations and stands along the load is a load beyond what the structure
// carries. A matrix that the solver refused (a dof named: no pivot, or a direction of no
// positive curvature) is the cause its words give. False where the failure points at none
// of these.
bool DivisionEnd(const NonlinearRun& run, const IterateFailure& f, PathEndFacts* end) {
  if (f.equation > 0) return false;
  const bool limit = f.message.empty();
  const double forces = std::fmax(LargestMagnitude(run.inc.dF, run.nF), LargestMagnitude(run.inc.dP, run.nP));
  const double scale = std::fmax(LargestMagnitude(run.nl.extF, run.nF), LargestMagnitude(run.nl.fIntP, run.nP));
  if (LargestMagnitude(run.inc.daP, run.nP) > 0.0 && !(forces > 1e-12 * scale)) {
    *end = PathEndFacts{};
    end->end = PathEnd::kSnapBack;
    end->shown = SingleLoadedPointNote(run);
    if (end->shown.empty()) end->shown = CrushingNote(run);
    return true;
  }
  // The out-of-balance force of the later half of the iterations against that of the
  // earlier half, and the angle of the last one to the load increment; a force at the
  // rounding of the internal forces stands along nothing.
  bool alongLoad = false;
  if (limit && run.forces.size() >= 2) {
    const size_t half = run.forces.size() / 2;
    double early = HUGE_VAL, late = HUGE_VAL;
    for (size_t k = 0; k < run.forces.size(); k++) {
      double& least = k < half ? early : late;
      least = std::fmin(least, run.forces[k]);
    }
    double along = 0.0, load = 0.0;
    for (int i = 1; i <= run.nF; i++) {
      along += run.nl.rF[i] * run.inc.dF[i];
      load += run.inc.dF[i] * run.inc.dF[i];
    }
    const double last = run.forces.back();
    const NonlinearWorkArrays& nl = run.nl;
    const bool rounding = OutOfBalanceAtRounding(run.nF, run.nP, nl.extF, nl.extP, nl.R, nl.rF, ScaleOf(nl));
    alongLoad = !rounding && late >= 0.5 * early && last > 0.0 && load > 0.0 &&
                along >= 0.5 * last * std::sqrt(load);
  }
  // Iterations that balanced the forces to the tolerance were refused on another count:
  // they did not stall at a peak of the load.
  const bool balanced = !run.forces.empty() && run.forces.back() <= run.mesh->Main.Tolerance * scale;
  if (run.arcPhase && ((limit && !balanced) || f.runaway)) {
    // No load-controlled path: the control's step found no state.
    *end = CollapseFacts(run);
    end->end = PathEnd::kArcLengthEnd;
    return true;
  }
  if (forces > 0.0 && forces / 1024.0 <= 0.01 * scale && ((limit && !balanced) || f.runaway)) {
    *end = CollapseFacts(run);
    end->end = PathEnd::kLimitPoint;
    if (alongLoad) end->shown = "The out-of-balance force did not fall in the iterations and stands along the load.\n";
    end->fallThrough = run.fallThrough;
    end->partOverCarried = PartOverCarried(run);
    if (run.lastPartFrom > 0.0 && run.firstPartCompliance > 0.0 &&
        run.lastPartCompliance > run.firstPartCompliance) {
      char text[400];
      std::snprintf(text, sizeof text,
                    "Before it the path flattened: the last converged part of the combination (from %.6g to\n"
                    "%.6g of its increment) moved the structure %.3g times as much per unit of load as its\n"
                    "first part (to %.6g).\n",
                    run.lastPartFrom, run.lastPartTo, run.lastPartCompliance / run.firstPartCompliance,
                    run.firstPartTo);
      end->flattened = text;
    }
    return true;
  }
  if (!alongLoad) return false;
  *end = CollapseFacts(run);
  return true;
}

// Where the division of a combination that applies loads runs out on a tangent the solver
// refused, with the motion that nothing holds there (or that the near-singular matrix
// amplifies the most), the load's work on that motion tells
// a mechanism the load drives (its collapse) from one it leaves alone (an element cracked
// through in a corner, or a motion of a symmetric structure whose works cancel under a
// symmetric load): the loaded dofs move in it, and their works do not cancel. Under a
// load that drives it no state near the last converged one is in equilibrium.
bool MechanismUnderLoad(const NonlinearRun& run, const IterateFailure& f) {
  const std::vector<double>& y = f.motion;
  const int nF = run.nF;
  if (run.arcPhase || static_cast<int>(y.size()) != nF + 1 ||
      LargestMagnitude(run.inc.daP, run.nP) > 0.0)
    return false;
  const double* dF = run.inc.dF;
  double work = 0.0, absolute = 0.0, loads = 0.0, largest = 0.0;
  for (int i = 1; i <= nF; i++) {
    const double yi = y[static_cast<size_t>(i)];
    work += dF[i] * yi;
    absolute += std::fabs(dF[i] * yi);
    loads += std::fabs(dF[i]);
    largest = std::fmax(largest, std::fabs(yi));
  }
  return absolute > 1e-8 * loads * largest && std::fabs(work) >= 0.5 * absolute;
}

// An attempt at the iteration limit whose force norm fell by orders of magnitude and then
// stood, far below any accuracy a structure asks (kRoundingNorm), scattered from one
// iterate to the next as noise does (rising and falling in turn over a spread of a tenth
// of its size or more, where a load the structure cannot carry leaves a norm that drifts
// smoothly or stands still), stands at the rounding of the model's own forces: the
// internal forces summed from its elements carry an error of their own, which in a thin
// shell of large membrane forces reaches 1e-9 of the largest, and no further iteration
// and no smaller step lowers it. Noise stays within a band above the least norm
// (kRoundingBand); norms that climb from it by orders, slowly or by leaps (a softening
// member whose iterations run away from a state near its peak), are a divergence, which a
// smaller step may cure. The tolerance lies below what rounding allows: the run stops at
// once and says which accuracy it reached.
constexpr double kRoundingNorm = 1e-6;
constexpr double kRoundingBand = 20.0;
// The fall from the largest norm to the floor: an elastic model of ill-conditioned
// stiffness stands at its floor from the second iteration on, a fifth to a thirtieth of
// the first norm.
constexpr double kRoundingFall = 3.0;
static bool RoundingFloor(const NonlinearRun& run, const IterateFailure& f, PathEndFacts* end) {
  const std::vector<double>& n = run.norms;
  if (!f.message.empty() || run.damping || run.mesh->Main.ConvergenceCriterion != 2 || n.size() < 6) return false;
  const size_t half = n.size() / 2;
  double early = HUGE_VAL, late = HUGE_VAL, largest = 0.0, lateLargest = 0.0;
  for (size_t k = 0; k < n.size(); k++) {
    if (!std::isfinite(n[k])) return false;
    double& least = k < half ? early : late;
    least = std::fmin(least, n[k]);
    largest = std::fmax(largest, n[k]);
    if (k >= half) lateLargest = std::fmax(lateLargest, n[k]);
  }
  const double reached = std::fmin(early, late);
  if (!(late >= 0.5 * early && reached <= kRoundingNorm && reached >= run.mesh->Main.Tolerance &&
        largest >= kRoundingFall * reached && lateLargest <= kRoundingBand * reached))
    return false;
  // Noise: turns, a spread, and no drift between the two halves of the later iterations.
  int turns = 0;
  for (size_t k = half + 2; k < n.size(); k++)
    if ((n[k] - n[k - 1]) * (n[k - 1] - n[k - 2]) < 0.0) turns++;
  const size_t mid = half + (n.size() - half) / 2;
  double first = 0.0, second = 0.0;
  for (size_t k = half; k < n.size(); k++) (k < mid ? first : second) += n[k];
  first /= static_cast<double>(mid - half);
  second /= static_cast<double>(n.size() - mid);
  const double spread = lateLargest - late;
  if (!(3 * turns >= static_cast<int>(n.size() - half) - 2 && spread >= 0.1 * lateLargest &&
        std::fabs(second - first) <= 0.5 * spread))
    return false;
  *end = PathEndFacts{};
  end->end = PathEnd::kRoundingFloor;
  end->combination = run.c;
  end->share = run.shareDone;
  if (!run.arcPhase) end->factors = FactorsAtShare(run.set.comb, run.mesh->Main.nLoadCases, run.c, run.shareDone);
  end->criterion = run.mesh->Main.ConvergenceCriterion;
  end->tolerance = run.mesh->Main.Tolerance;
  end->reached = reached;
  end->standing = lateLargest;
  return true;
}

// The words of a division's end, or empty; at a limit point of the load-controlled path
// the iterate's note that its step is far too large is left out of *f (the step was a
// sliver of the load carried, not the cause).
std::string ExhaustedDivisionAdvice(const NonlinearRun& run, IterateFailure* f) {
  PathEndFacts end;
  if (!DivisionEnd(run, *f, &end)) return "";
  if (end.end == PathEnd::kLimitPoint) {
    const size_t note = f->stepNote.empty() ? std::string::npos : f->message.rfind(f->stepNote);
    if (note != std::string::npos) f->message.erase(note, f->stepNote.size());
    f->stepNote.clear();
  }
  return PathEndWords(end);
}

// The stop after a fault of an iterate: its context and words, then `lines` (ending in a
// full stop) and the stop. <job>_ep.bin ends with the last whole iteration.
// A dof that the tangent of a loaded state leaves free where the stiffness of the unloaded
// model held it (the run got past that first tangent, or a restart repeats a run that did):
// its elements' laws have lost their stiffness there, not its supports. The solver's words
// that nothing holds the dof are replaced by that.
static std::string FaultWords(const NonlinearRun& run, const IterateFailure& f) {
  const bool unloaded = run.c == 1 && run.r == 0 && !run.laterPart && run.it <= 1;
  const std::string unheld = f.equation > 0 ? UnheldEquationNote(&run.w, f.equation) : "";
  const size_t at = unheld.empty() ? std::string::npos : f.message.find(unheld);
  if (unloaded || at == std::string::npos) return f.message;
  std::string text = "\nIt is " + EquationDofText(&run.w, f.equation) +
                     ", which the supports and links of the unloaded model hold:\n"
                     "the laws of the elements around it have lost their stiffness in the state reached\n"
                     "(points that flow without hardening, a perfectly plastic law at its limit, or that\n"
                     "have softened away or gone slack).";
  if (run.nl.PathBehavior == 2)
    text += "\nUnder PATH_BEHAVIOR _DEPENDENT a point that flowed in the last iterate, however\n"
            "little, takes the tangent of its next flow from there, along which a perfectly plastic\n"
            "law has no stiffness; _INDEPENDENT takes the tangent of the whole step from the last\n"
            "converged state.";
  return std::string(f.message).replace(at, unheld.size(), text);
}

[[noreturn]] static void StopAfterFault(const NonlinearRun& run, const IterateFailure& f, const std::string& lines) {
  CloseFileTruncated(run.files.fpEP);
  std::fflush(stdout);
  std::fputs(f.context.c_str(), stderr);
  errexit((FaultWords(run, f) + "\n" + lines + "\nExecution cannot proceed.").c_str(), 0);
}

// Where the run went on from states that were not stable, a stop may be the end of the
// path they lie on: a path the smallest imperfection leaves (empty: none such).
static std::string UnstablePathNote(const NonlinearRun& run) {
  if (run.unstableFirst == 0) return "";
  const std::string which =
      run.unstableFirst == run.unstableLast
          ? "Combination " + std::to_string(run.unstableFirst) +
                " converged on a state that was not stable (" +
                (run.unstableParts ? "in parts of it,\nthe motion" : "the warning above,\nthe motion")
          : "Combinations " + std::to_string(run.unstableFirst) + " to " + std::to_string(run.unstableLast) +
                " converged on states that were not stable (" +
                (run.unstableParts ? "some in parts of\nthem, the last motion"
                                   : "the warnings above,\nthe last motion");
  return which + " largest at " + run.unstableDof +
         "), and the run went on along that path.\nA real structure leaves it, and it may end here: "
         "where the model and its loads are\nsymmetric, make the model slightly unsymmetric, or tie the "
         "points on its axis to hold\nit on the symmetric path.\n";
}

// The notes that end the words of a stop (lines ending in a newline): the crushing of the
// state reached unless `shown` (words already given) names it, and the unstable path the
// run went on along.
static std::string StopNotes(const NonlinearRun& run, const std::string& shown) {
  std::string crushing = CrushingNote(run);
  if (!crushing.empty() && shown.find(crushing) != std::string::npos) crushing.clear();
  std::string tolerance;
  if (run.mesh->Main.Tolerance < kToleranceRoundingFloor) {
    char line[320];
    std::snprintf(line, sizeof line,
                  "The tolerance %g (TOLERANCE_IN_EACH_COMBINATION) lies below the rounding of the model's\n"
                  "forces: the iterations may stand above it in any state. Give 1e-10 or more.\n",
                  run.mesh->Main.Tolerance);
    tolerance = line;
  }
  return tolerance + crushing + UnstablePathNote(run) + run.relaxNote;
}

// The end of a division whose last part converged on a state that was refused: not the
// iteration limit, but no state of the law (or none that does not crush an open crack)
// near the last converged one. A point held on either branch that settles on the side of
// the other softens faster than the material around it can follow.
[[noreturn]] static void RefusedStateStop(const NonlinearRun& run, const char* why, const std::string& advice) {
  NewtonStopHead(run.c, run.files.fpEP);
  std::string text = "Combination " + std::to_string(run.c) + ": " + why + ".\nIts last part converged " +
                     run.refused + ".\n";
  if (run.refusedHeld)
    text +=
        SingleLoadedPointNote(run) +
        "Held on either branch the point settles on the side of its kink that belongs to the\n"
        "other: no state of the law lies near the last converged one, the mark of a point that\n"
        "softens faster than the material around it can follow. Try other steps or more\n"
        "iterations; past a peak, the arc-length control (ARC_LENGTH) of an opening that keeps\n"
        "growing, in two or three sizes of its step; on quadratic elements, a crack band\n"
        "narrower than the element.\n";
  else
    text += !advice.empty() ? advice
                            : "Apply the load in other steps, or follow the path with the arc-length control\n"
                              "(ARC_LENGTH).\n";
  text += StopNotes(run, text);
  std::fputs(text.c_str(), stderr);
  errexit("Execution cannot proceed.", 0);
}

// The end of a run that cannot go past a failed combination: at the iteration limit the
// limit's message; after a fault of an iterate its words, then the combination and why no
// smaller step is left, and `advice` (lines ending in a newline) where it says what the
// failure points at; at the limit without it, a material that softens faster than the
// structure can follow. <job>_ep.bin ends with the last whole iteration.
[[noreturn]] void CombinationFailed(const NonlinearRun& run, const IterateFailure& f, const char* why,
                                    const std::string& advice) {
  if (f.message.empty() && !run.refused.empty()) RefusedStateStop(run, why, advice);
  if (f.message.empty()) {
    // Where the last iterate is furthest out of balance, the place to look at.
    int worst = 0;
    for (int i = 1; i <= run.nF; i++)
      if (worst == 0 || std::fabs(run.nl.rF[i]) > std::fabs(run.nl.rF[worst])) worst = i;
    std::string note = "Combination " + std::to_string(run.c) + ": " + why + ".\n";
    const std::string dof = worst > 0 ? EquationDofText(&run.w, worst) : "";
    if (!dof.empty()) {
      char line[200];
      std::snprintf(line, sizeof line, "The last iterate is furthest out of balance at %s (force %.6g).\n",
                    dof.c_str(), run.nl.rF[worst]);
      note += line;
    }
    note += !advice.empty() ? advice
                            : "Look there for a material softening faster than the structure around it can\n"
                              "follow, or a part that has lost its hold; or apply the load in smaller steps.\n";
    note += StopNotes(run, note);
    IterationLimitReached(run.c, run.mesh->Main.MaxIterations, run.files.fpEP, note);
  }
  std::string lines = "Combination " + std::to_string(run.c) + ": " + why + ".";
  if (!advice.empty()) lines += "\n" + advice.substr(0, advice.size() - 1);
  const std::string notes = StopNotes(run, lines);
  if (!notes.empty()) lines += "\n" + notes.substr(0, notes.size() - 1);
  StopAfterFault(run, f, lines);
}

// The stop of an attempt that stands at the rounding of the model's forces.
void StopAtRoundingFloor(const NonlinearRun& run, const IterateFailure& f) {
  PathEndFacts end;
  if (RoundingFloor(run, f, &end))
    CombinationFailed(run, f, "its iterations stand at the rounding of the model's forces, above the tolerance",
                      PathEndWords(end));
}

// The stop of an attempt whose tangent failed in iteration 1: that tangent is the one of
// the state the combination (or its part) starts from, and no smaller step changes it.
// In the unloaded model (the run's first combination before any part of it converged) the
// stiffness itself is singular: the stop says what is missing at the dof it names.
[[noreturn]] void StartTangentFailed(const NonlinearRun& run, const IterateFailure& f) {
  const bool unloaded = run.c == 1 && run.r == 0 && !run.laterPart;
  std::string lines = "Combination " + std::to_string(run.c) + ": ";
  if (unloaded) {
    lines += "the stiffness of the unloaded model is singular; no smaller step changes it.";
    if (f.equation > 0) lines += "\n" + MissingHoldText(run.mesh, &run.w, f.equation);
  } else {
    lines += "the tangent stiffness of the state it starts from (the last converged one)\n"
             "is singular or not positive definite; no smaller step changes it.";
  }
  StopAfterFault(run, f, lines);
}

// The converged state stands at a law's strain limit: the context of the point (element,
// sampling point, layer or fibre, law), where the state lies, the strain there and the
// limit, and the strain the smallest part asked. No state of the law lies past its limit:
// the path of the model ends there, in a state that converged (not an iterate that ran
// away, which a smaller step would cure).
void LawLimitStop(const NonlinearRun& run, const IterateFailure& f) {
  const LawLimitFacts& l = f.lawLimit;
  CloseFileTruncated(run.files.fpEP);
  std::fflush(stdout);
  std::fputs(f.context.c_str(), stderr);
  std::string where = PointPlace(l.element, l.point, l.layer);
  if (l.fibre > 0) where += ", fibre " + std::to_string(l.fibre);
  char state[120];
  if (run.shareDone > 0.0)
    std::snprintf(state, sizeof state, "at %.6g of its increment", run.shareDone);
  else
    std::snprintf(state, sizeof state, "that starts it (the end of combination %d)", run.c - 1);
  char text[1600];
  std::snprintf(text, sizeof text,
                "Combination %d: the converged state %s stands at the strain\n"
                "limit of the law %s at%s:\n"
                "its strain there is %.6g, the law's limit %g, and 1/1024 of the increment takes it\n"
                "to %.6g. The law has no state past its limit: the path of the model ends in this\n"
                "state. It converged, and the strain is the model's own: where the point should not\n"
                "go so far, look at what takes it there (the softening of the model gathered in this\n"
                "point alone, over the length its integration weight stands for; a load past the peak\n"
                "of a load-controlled path; a support or a load at the point).\n"
                "Execution cannot proceed.",
                run.c, state, l.model.c_str(), where.c_str(), l.from, l.limit, l.strain);
  errexit(text, 0);
}
