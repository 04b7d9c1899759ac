// The words of a stop that names what ended the path of a nonlinear run.
#include "analysis/path_end.h"

#include <cmath>
#include <cstdio>
#include <map>

#include "model/loadcase.h"
#include "numcore/numcore.h"

namespace {

// Turns the facts of a nonlinear run that cannot go on into the text of its stop, and works out
// the load-case factors that the text quotes. PathEndWords chooses the words by the kind of end,
// puts the caller's own evidence lines first where there are some, and closes every kind but the
// snap-back with the last converged state. FactorsAtShare is called earlier, by the code that
// fills the facts, and must get the same combination and share as they hold. Nothing is printed or
// kept between calls here.
std::string Number(double v) {
  char s[40];
  std::snprintf(s, sizeof s, "%.6g", v);
  return s;
}

// Where the run stands: the last converged state, its share of the failed combination's
// increment and the load-case factors there.
std::string LastConvergedLine(const PathEndFacts& f) {
  // Combinations count from 1, so the default 0 means none was recorded. The empty string lets
  // callers append the result without a test.
  if (f.combination < 1) return "";
  std::string loads;
  // Factors {1, 1.5} and {3, -0.2} give "load case 1 times 1.5, load case 3 times -0.2". With no
  // factors the string stays empty, and the sentences below close with a full stop instead of a
  // colon.
  for (const auto& [lc, factor] : f.factors) {
    loads += loads.empty() ? "" : ", ";
    loads += "load case " + std::to_string(lc) + " times " + Number(factor);
  }
  const int before = f.combination - 1;
  std::string text;
  // A share above 0 lies inside the increment: combination 3 with share 0.25 reads "0.25 of the
  // way from combination 2 to 3".
  if (f.share > 0.0) {
    text = "The last converged state lies " + Number(f.share) + " of the way from combination " +
           std::to_string(before) + " to " + std::to_string(f.combination);
    text += loads.empty() ? ".\n" : ":\n" + loads + ".\n";
    text += "The files end with combination " + std::to_string(before) + ": a part of a combination is not written.\n";
  } else if (before >= 1) {
    // At share 0 the factors are those of the combination before, since FactorsAtShare then
    // returns its starting values.
    text = "The last converged state is that of combination " + std::to_string(before) +
           ", the last the files hold";
    text += loads.empty() ? ".\n" : ":\n" + loads + ".\n";
  } else {
    text = "No state of the run converged past the unloaded one.\n";
  }
  return text;
}

// The opening of both kinds of limit-point words.
const std::string kLimitPointFound =
    "No equilibrium state was found near the last converged one for even 1/1024 of the load\n"
    "increment, a sliver of the load the model carries: its load-controlled path has a limit\n"
    "point here, a peak of the load, and smaller steps stop at the same load.";

// A limit point whose smallest part is no sliver of the load carried: the peak lies within
// that part, above the last converged load.
std::string CoarsePartWords(double ratio) {
  const std::string times = std::isfinite(ratio) ? Number(ratio) + " times the load" : "a load where none is";
  return "No equilibrium state was found near the last converged one for even 1/1024 of the load\n"
         "increment, which here adds " + times + " the model carries: the path has a\n"
         "peak of the load within that part. The last converged load below is a lower bound of the\n"
         "peak, not the peak: apply the load in combinations of a small share of the collapse load\n"
         "(or follow the path with the arc-length control, ARC_LENGTH) to find it.\n";
}

// Rounding of the summed forces above this share of the largest is no mere loss of digits.
constexpr double kLargeRounding = 1e-9;
const char* const kMixedUnits =
    "Rounding this large marks a stiffness whose terms differ by many orders of magnitude:\n"
    "look at the units, lengths given in two of them (the coordinates in mm, the thicknesses,\n"
    "sections or moduli in m), or a part far stiffer than the rest. An elastic model in one\n"
    "unit converges in one iteration.\n";

const char* CriterionName(int criterion) {
  switch (criterion) {
    case 1: return "displacement";
    case 2: return "force";
    case 3: return "energy";
    // This branch returns no value, so InternalError must not come back. The default criterion 0
    // of PathEndFacts ends here too.
    default: InternalError(__FILE__, __LINE__);
  }
}

}  // namespace

std::string PathEndWords(const PathEndFacts& f) {
  switch (f.end) {
    case PathEnd::kCollapse:
      // The parentheses keep the choice to the opening alone, as + binds tighter than ?:.
      // DivisionEnd leaves the evidence empty for a collapse and reports one only after finding
      // the force along the load, which is what the default opening says.
      return (f.shown.empty() ? "The out-of-balance force did not fall in the iterations and stands along the load:\n"
                              : f.shown) +
             "the load passes what the structure can carry (its collapse load). Lower it, or follow\n"
             "the path to the peak and past it with the arc-length control (ARC_LENGTH).\n" +
             LastConvergedLine(f);
    case PathEnd::kLimitPoint:
      // Tested first, so a coarse part wins over a fall-through that was also found.
      // PartOverCarried gives 0 up to 1/100: a largest factor of 2 with a part adding 0.05 gives
      // 0.025 and comes here, while one adding 0.01 gives 0 and goes on below.
      if (f.partOverCarried > 0.0)
        return f.shown + CoarsePartWords(f.partOverCarried) + LastConvergedLine(f);
      // kLimitPointFound ends without a newline, so one is added here before the next lines; the
      // branch further down continues its last line instead.
      if (!f.fallThrough.empty())
        return f.shown + kLimitPointFound + "\n" + f.flattened + f.fallThrough +
               "This peak is the collapse load of the model under these loads: past it the structure\n"
               "snaps through to a state far along its path (an arch or a shell turned over, a member\n"
               "hanging on bars that yield), which no slow loading reaches. A displacement control, or\n"
               "the arc-length control (ARC_LENGTH) with DISPLACEMENT_CONTROL of a displacement that\n"
               "keeps growing, follows the path down from the peak.\n" +
               LastConvergedLine(f);
      return f.shown + kLimitPointFound +
             " The peak may be\n"
             "the collapse load, or a local one (where concrete cracks, or a part snaps through) past\n"
             "which the model carries more once it has fallen back. A displacement control passes it:\n"
             "move the loaded points by prescribed displacements in place of the loads, or keep the\n"
             "loads with the arc-length control (ARC_LENGTH) and DISPLACEMENT_CONTROL of a displacement\n"
             "that keeps growing past this point.\n" +
             LastConvergedLine(f);
    case PathEnd::kSnapBack:
      // The last converged state is not told: DivisionEnd fills no combination for this end. "The
      // dof above" is the one CombinationFailed names, as furthest out of balance, before it adds
      // these words.
      return f.shown +
             "The combination moves the model by prescribed displacements alone, and no equilibrium\n"
             "state was found near the last converged one. Where the structure snaps back (its load\n"
             "and the displacement of its loaded points fall together past a peak), a path that no\n"
             "displacement control can follow, the arc-length control follows it: give the load as\n"
             "forces, with ARC_LENGTH and a control that keeps growing past this point\n"
             "(RELATIVE_DISPLACEMENT_CONTROL across the part that softens, or the radius). Where that\n"
             "control stops at the same point, look at the dof above: the model itself may end its\n"
             "path there, a part of it left free to move against a cracked one (points pushed one\n"
             "by one with nothing to hold them together split the element between them: bring\n"
             "the load in through a plate or tie them) or held where a crack must open (a plate of\n"
             "points tied together over a crack column holds the column's top closed: on quadratic\n"
             "elements push the middle point of its top edge alone); or the iterations do not find\n"
             "the path, material points switching between loading and unloading from one iteration\n"
             "to the next.\n";
    case PathEnd::kArcLengthEnd:
      // CollapseFacts gives no factors under arc length, so the closing line tells the share
      // alone.
      return f.shown +
             "Under the arc-length control no equilibrium state was found near the last converged\n"
             "one for even 1/1024 of the control's step. Along the path the controlled quantity\n"
             "stops growing here (the displacement or opening turns back, as the end of a member\n"
             "does where it snaps back), or a point softens faster than the material around it can\n"
             "follow. Control a displacement that keeps growing past this point (the opening of the\n"
             "crack that softens, RELATIVE_DISPLACEMENT_CONTROL), or try other sizes of the step.\n" +
             LastConvergedLine(f);
    // With 3e-9 reached and 2.4e-8 standing, the logarithm of the larger is about -7.6, rounded up
    // to -7, and the advice is 1e-7. The larger norm must be above 0 for the logarithm to be
    // finite.
    case PathEnd::kRoundingFloor: {
      // A tolerance that the standing norms pass: the next power of ten above the largest.
      const double above = std::pow(10.0, std::ceil(std::log10(f.standing > f.reached ? f.standing : f.reached)));
      return f.shown + "The " + CriterionName(f.criterion) + " norm of the iterations went no lower than " +
             Number(f.reached) + " and stood below\n" + Number(f.standing) +
             ": there the out-of-balance forces are the rounding of the model's own\n"
             "forces, and the tolerance " +
             Number(f.tolerance) +
             " (TOLERANCE_IN_EACH_COMBINATION) lies below what\n"
             "rounding allows; no smaller step lowers it. The run reached the accuracy " +
             Number(f.reached) + ":\ngive a tolerance of " + Number(above) + " or more.\n" +
             (f.reached > kLargeRounding ? kMixedUnits : "") + LastConvergedLine(f);
    }
  }
  // The switch has no default, so only a value outside its cases gets here; a new kind of end
  // needs a case of its own.
  InternalError(__FILE__, __LINE__);
}

// Interpolates linearly between two combinations, a load case missing from one counting as 0
// there. If load case 2 is absent from combination 1 and has factor 2 in combination 2, then c = 2
// and s = 0.25 give it 0.5.
std::vector<std::pair<int, double>> FactorsAtShare(const CombinationData* comb, int nLoadCases, int c, double s) {
  std::map<int, double> before, after;
  // Combination 1 starts from no load, so the map stays empty. Both arrays are read from index 1,
  // and a load case listed twice keeps its last factor.
  if (c >= 2)
    for (int k = 1; k <= comb[c - 1].nFactors; k++) before[comb[c - 1].Factors[k].Number] = comb[c - 1].Factors[k].Factor;
  for (int k = 1; k <= comb[c].nFactors; k++) after[comb[c].Factors[k].Number] = comb[c].Factors[k].Factor;
  std::vector<std::pair<int, double>> factors;
  // Going through the numbers in turn gives ascending order and drops numbers outside the range.
  // PartOverCarried relies on that range when it uses them as indices.
  for (int lc = 1; lc <= nLoadCases; lc++) {
    const double a = before.count(lc) != 0 ? before[lc] : 0.0, b = after.count(lc) != 0 ? after[lc] : 0.0;
    // The share is not clamped; PartOverCarried asks for 1/1024 past the share done.
    const double f = a + s * (b - a);
    // A load case that fades from 1 to 0 gives 1 + 1 * (0 - 1) = 0 at s = 1 and is left out, so
    // callers must read an absent one as 0.
    if (f != 0.0) factors.push_back({lc, f});
  }
  return factors;
}
