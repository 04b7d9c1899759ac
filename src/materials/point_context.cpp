// Fatal messages of the material laws with the context of their sampling point.
#include "materials/point_context.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "numcore/numcore.h"

// The leading space lets the text follow a message's own words directly: element 12, point 3,
// layer 0 gives " element 12, sampling point 3".
std::string PointPlace(int element, int point, int layer) {
  std::string s = " element " + std::to_string(element) + ", sampling point " + std::to_string(point);
  return layer > 0 ? s + ", layer " + std::to_string(layer) : s;
}

std::string PointContextLines(const PointContext& c) {
  char line[96];
  std::string s;
  // Each call overwrites the shared buffer and appends it to s at once, so the order of the calls
  // is the order of the lines.
  const auto add = [&](const char* name, int v) {
    std::snprintf(line, sizeof line, "   -> %s: %d\n", name, v);
    s += line;
  };
  add("Combination", c.combination);
  add("Iteration", c.iteration);
  add("Element", c.element);
  add("Sampling point", c.point);
  if (c.layer > 0) add("Layer", c.layer);
  if (c.fibre > 0) add("Fibre", c.fibre);
  return s;
}

void PrintPointContext(const PointContext& c) { std::fputs(PointContextLines(c).c_str(), stderr); }

// step goes in as given, with no line break added, so it must end in its own or the combination
// line runs on behind it. Neither step nor model may be null.
std::string PointFaultContext(const PointContext& c, const char* step, const char* model) {
  return "\n" + std::string(step) + PointContextLines(c) + "   -> Nonlinear material model: " + model + "\n";
}

// When the point's strain increment is not finite or passes 1 in a component, a note that
// the load step is far too large (empty otherwise).
std::string LoadStepNote(const PointContext& c) {
  double largest = 0.0;
  // Components count from 1. Without a strain increment the loop is skipped, largest stays 0 and
  // the note is empty.
  for (int i = 1; c.strainStep != nullptr && i <= c.nStrainStep; i++) {
    const double x = std::fabs(c.strainStep[i]);
    if (!(x <= largest)) largest = x;  // a NaN stays
  }
  if (!(largest > 1.0)) return "";
  char note[240];
  std::snprintf(note, sizeof note,
                "\nThe strain increment of this iterate at the point reaches %.3g:\n"
                "the load step is far too large. Apply the load in smaller steps.",
                largest);
  return note;
}

void PointIterateFault(const std::string& context, const PointContext& c, const char* msg, bool runaway) {
  IterateFault(context, msg, LoadStepNote(c), runaway);
}

void PointLawLimitFault(const std::string& context, const PointContext& c, const char* msg, const char* model,
                        double from, double strain, double limit) {
  // The facts carry no combination or iteration; those reach the failure only through the context
  // text.
  LawLimitFacts facts;
  facts.model = model;
  facts.element = c.element;
  facts.point = c.point;
  facts.layer = c.layer;
  facts.fibre = c.fibre;
  facts.from = from;
  facts.strain = strain;
  facts.limit = limit;
  LawLimitFault(context, msg, LoadStepNote(c), facts);
}

void MaterialPointFault(const PointContext& c, const char* step, const char* model, const char* msg) {
  // runaway keeps its default, false: only PointLawLimitFault reports a strain past the law's
  // limit.
  PointIterateFault(PointFaultContext(c, step, model), c, msg);
}

// The context is empty because its lines are already printed; passing them again would repeat
// them.
void PointFaultExit(const PointContext& c, const char* msg) { PointIterateFault("", c, msg); }
