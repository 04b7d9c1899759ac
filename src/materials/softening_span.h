// How much of its softening branch a material point crossed in one step: the share of
// the strength it had at the step's start (or reached within it) that the step took
// away, read from the point's record at the start of the step and at its end.
#pragma once

#include "materials/history_data.h"
#include "model/material.h"

// The kinds whose points the query reads: frictional plasticity _NLMM124 (its cohesion),
// plane concrete _NLMM211 (the tension and compression branches of each direction) and
// the fixed cracks, plane (_NLMM101, _NLMM104, _NLMM141, _NLMM142) and solid (_NLMM102,
// _NLMM111, _NLMM151) (the tension softening of each crack).
bool SofteningSpanWatched(int code);

// What a point of a watched kind is at the end of the step under way, read from its record
// at the step's start (the converged copy) and now.
enum class PointCondition {
  kElastic,    // the step crossed no softening branch and passed no peak
  kSoftening,  // the step crossed part of a softening branch, or passed a peak
  kCrushed,    // a direction of plane concrete past its compressive peak
  kAtLimit,    // ... and past the end of its compression curve (spalled: it carries nothing
               // pressed further)
};
struct PointAnswer {
  PointCondition condition = PointCondition::kElastic;
  bool cracks = false;  // the kind cracks (the smeared and fixed cracks, plane concrete)
  // Share 0..1 of the softening branch the step crossed (0 while the step starts from no
  // converged copy: history that is not path-independent).
  double span = 0.0;
  // Plane concrete: a direction that the step took past the peak of a branch it had not
  // passed at the step's start, ending on its envelope (a crack that opens or a point that
  // crushes in the step); a direction that the step took from a crack open past its
  // cracking strain to past its compressive peak at once (a crack crushed within one step,
  // which no loading that closes the crack first reaches).
  bool peakPassed = false;
  bool openCrackCrushed = false;
  // Plane concrete: the largest ratio of the compressive strain of a direction on its
  // compression envelope to the strain of the compressive peak, where past it (else 0).
  double crushing = 0.0;
};

// The answer of point `record` of a watched kind `code`.
PointAnswer AnswerOfPoint(int code, const MaterialRecord& m, const NLMM_HD* hd, int record);

// The share of the softening branch alone (the `span` of the answer).
double SofteningSpanOfStep(int code, const MaterialRecord& m, const NLMM_HD* hd, int record);
