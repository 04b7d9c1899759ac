// The words of a stop that names what ended the path of a nonlinear run: the collapse of
// the structure under a load it no longer carries, a snap-back under prescribed
// displacements, a tolerance the rounding of the model's forces does not allow. Every
// stop of that kind goes through PathEndWords, so that each end is told the same way
// wherever it shows.
#pragma once

#include <string>
#include <utility>
#include <vector>

struct CombinationData;
struct IterateFailure;
struct NonlinearRun;

enum class PathEnd {
  // The load passes what the structure carries: past the peak of its path, or its plastic
  // mechanism formed.
  kCollapse,
  // Under loads, no state near the last converged one for even a sliver of the load carried:
  // a peak of the load-controlled path (the collapse, or a local peak as at cracking).
  kLimitPoint,
  // Under prescribed displacements alone no equilibrium state lies near the last converged
  // one: a snap-back of the structure, or the end of the model's own path.
  kSnapBack,
  // The iterations stand at the rounding of the model's forces, above the tolerance.
  kRoundingFloor,
  // Under the arc-length control, no state near the last converged one for even a sliver of
  // the control's step: the controlled quantity turns back along the path, or the path
  // ends there.
  kArcLengthEnd,
};

struct PathEndFacts {
  PathEnd end = PathEnd::kCollapse;
  // How the end showed: lines ending in a newline (empty: the end's own first words).
  std::string shown;
  // The combination that did not converge, and the last converged state: the share of its
  // increment that state carries (0: the state of the combination before it), with the
  // factor of each load case there (load case, factor; empty: not told).
  int combination = 0;
  double share = 0.0;
  std::vector<std::pair<int, double>> factors;
  // kRoundingFloor: the convergence criterion, the tolerance asked, the smallest norm the
  // iterations reached and the largest at which the later ones stood.
  int criterion = 0;
  double tolerance = 0.0, reached = 0.0, standing = 0.0;
  // kLimitPoint: where the only state found past the peak lies far along the path (the
  // structure falls through: the peak is its collapse), and how the path flattened before
  // it; lines ending in a newline, empty where not found.
  std::string fallThrough, flattened;
  // kLimitPoint: the load the smallest part of the combination adds, against the largest
  // factor carried at the last converged state (0: a sliver). Where it is not a sliver the
  // peak lies somewhere up to that part's end, and the last converged load bounds it below.
  double partOverCarried = 0.0;
};

// The lines of the stop, each ending in a newline.
std::string PathEndWords(const PathEndFacts& f);

// The factors of the load cases (1..nLoadCases) at the share s of the increment of
// combination c (1..nCombinations) over combination c - 1 (nothing before combination 1):
// the load cases whose factor there is not 0.
std::vector<std::pair<int, double>> FactorsAtShare(const CombinationData* comb, int nLoadCases, int c, double s);

// The stop of a run whose converged state stands at a law's strain limit: the smallest part
// of the increment took the point of the failure f past it from there. The point's context,
// the law, the strain there and the limit, and the path's end.
[[noreturn]] void LawLimitStop(const NonlinearRun& run, const IterateFailure& f);
