// The warnings along the path of a nonlinear run: a snap-through within a part, a
// fall-through refused under loads alone, a path left for another branch, the head of a
// limit point passed.
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "analysis/nonlinear_run.h"
#include "assembly/solvers.h"

// Keeps the words of a fall-through refused at the share `to` of the combination's
// increment, the nearest one of the combination.
void NoteFallThrough(NonlinearRun* run, double to, double moved, double had, int where) {
  if (!run->fallThrough.empty() && to >= run->fallThroughTo) return;
  run->fallThroughTo = to;
  const std::vector<std::pair<int, double>> f =
      FactorsAtShare(run->set.comb, run->mesh->Main.nLoadCases, run->c, to);
  std::string loads;
  for (const auto& [lc, factor] : f) {
    char one[80];
    std::snprintf(one, sizeof one, "%sload case %d times %.6g", loads.empty() ? "" : ", ", lc, factor);
    loads += one;
  }
  char text[700];
  std::snprintf(text, sizeof text,
                "Past it the only state found, at %s, lies %.6g further on (%.3g\n"
                "times all the structure had moved, largest at %s): the structure falls\n"
                "through there.\n",
                loads.empty() ? "the combination's loads" : loads.c_str(), moved, moved / had,
                EquationDofText(&run->w, where).c_str());
  run->fallThrough = text;
}

void WarnSnapThrough(const NonlinearRun& run, double from, double to) {
  const SofteningJump j = LargestSofteningSpan(run);
  if (j.span < kJumpSpan) return;
  char msg[1000];
  std::snprintf(msg, sizeof msg,
                "Combination %d, from %.6g to %.6g of its increment:%s crosses\n"
                "%.3g of its softening branch at once, and no smaller part of the combination converges on\n"
                "a state that does not. The point snaps through within the part, and the run goes on from\n"
                "the state it reached, which a slower loading may not reach. Compare a run in smaller\n"
                "steps; where the structure snaps back, follow it with the arc-length control (ARC_LENGTH).",
                run.c, from, to, j.Where().c_str(), j.span);
  warnmsg(msg, 0);
}

// A part that a later pass of the division took from where the plain parts ran out, below
// 1/1024 of the increment, and converged: no state near the last converged one continued
// the path the run was on, and the state reached may lie on another branch of it (a
// symmetric member that bends to one side, a crack pattern that changes). Where the
// motion of that part turns away from the path before it (the converged increment of the
// part before, under the same loads), its cosine below kLeftPathCosine, the run has left
// the path it was on: a warning names the combination, the part, where the motion across the path
// is largest and the softening points that passed a peak in the part.
constexpr double kLeftPathCosine = 0.8;
void WarnLeftPath(const NonlinearRun& run, double from, double to, const std::vector<double>& before,
                  const char* pass) {
  const int nF = run.nF;
  const std::vector<double> step = PartMotion(run);
  double along = 0.0, b2 = 0.0, s2 = 0.0;
  for (size_t i = 1; i < step.size(); i++) {
    along += step[i] * before[i];
    b2 += before[i] * before[i];
    s2 += step[i] * step[i];
  }
  if (!(s2 > 0.0) || !(b2 > 0.0)) return;
  const double cosine = along / std::sqrt(b2 * s2);
  if (cosine >= kLeftPathCosine) return;
  // The motion across the path before, and where it is largest.
  int across = 0;
  double largest = 0.0;
  for (int i = 1; i <= nF; i++) {
    const double v = std::fabs(step[static_cast<size_t>(i)] - along / b2 * before[static_cast<size_t>(i)]);
    if (v > largest) {
      largest = v;
      across = i;
    }
  }
  std::string peaks;
  int passed = 0;
  for (const SofteningPoint& p : SofteningPoints(run))
    if (p.answer.peakPassed && ++passed <= 4) peaks += PointPlace(p.element, p.point, p.layer);
  char head[600];
  std::snprintf(head, sizeof head,
                "Combination %d: its parts came down to 1/1024 of its increment at %.6g of it without\n"
                "passing it. The part from %.6g to %.6g, taken again %s,\n"
                "converged on a state whose motion turns away from the path before it (the cosine of\n"
                "the two motions is %.3g).\n",
                run.c, from, from, to, pass, cosine);
  std::string text = head;
  text += "The run has left the path it was on for another branch (a symmetric member that bends\n"
          "to one side, a crack pattern that changes), which a loading in other steps may not take.\n";
  if (across > 0) text += "The motion across the path is largest at " + EquationDofText(&run.w, across) + ".\n";
  if (passed > 0)
    text += "Points that passed the peak of their softening in that part (" + std::to_string(passed) + "):" +
            peaks + (passed > 4 ? ", ..." : "") + ".\n";
  text += "Compare a run in other steps; where the model and its loads are symmetric, make it slightly\n"
          "unsymmetric to choose the branch, or follow the path with the arc-length control (ARC_LENGTH).";
  warnmsg(text.c_str(), 0);
}

std::string CrossedBranchWords(const SofteningJump& j) {
  if (j.element == 0 || !(j.span > 0.0)) return " no point\nhas crossed a softening branch";
  char text[300];
  std::snprintf(text, sizeof text, "%s\nhas crossed %.3g of its softening branch", j.Where().c_str(), j.span);
  return text;
}

// The words of a limit point that the structure snaps through, up to how it does: under
// prescribed displacements the structure snaps back there, under loads alone the load
// has a peak.
std::string LimitPointHead(const NonlinearRun& run, const CombinationStart& s, double done) {
  const bool prescribed = LargestMagnitude(s.daP, run.nP) > 0.0;
  char text[600];
  std::snprintf(text, sizeof text,
                "Combination %d, from %.6g of its increment: no part of it down to 1/1024 converges on a\n"
                "state near the last one, %sThe structure snaps through there",
                run.c, done,
                run.arcPhase ? "a limit point of the path under its arc-length control\n"
                               "(where the controlled displacement snaps back). "
                : prescribed ? "a limit point of the path under its prescribed displacements\n"
                               "(where the structure snaps back). "
                             : "a limit point of its load-controlled path, a peak of the\n"
                               "load (where concrete cracks, or a part snaps through).\n");
  return text;
}

// The words of the control that passes the states a snap-through skips.
const char* LimitPointPassed(const CombinationStart& s, int nP) {
  return LargestMagnitude(s.daP, nP) > 0.0 ? "A slower loading under a control that\nfollows the snap-back (ARC_LENGTH) "
                                           : "A displacement control (or ARC_LENGTH)\n";
}
