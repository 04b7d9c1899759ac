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
// A watched kind that cracks (the smeared and fixed cracks, _NLMM211): every one but the
// frictional plasticity of _NLMM124.
bool SmearedCrackKind(int code);

// Share 0..1 of the softening branch that point `record` of kind `code` crossed from the
// converged record (the step's start) to the current one; 0 for kinds not watched and
// while the step starts from no converged copy (history that is not path-independent).
double SofteningSpanOfStep(int code, const MaterialRecord& m, const NLMM_HD* hd, int record);

// A direction of a plane concrete point (_NLMM211) that the step took from a crack open
// past its cracking strain to past its compressive peak at once: a crack crushed within
// one step, which no loading that closes the crack first reaches (false for other kinds).
bool OpenCrackCrushedInStep(int code, const MaterialRecord& m, const NLMM_HD* hd, int record);

// A direction of a plane concrete point (_NLMM211) that the step took past the peak of a
// branch it had not passed at the step's start, ending on its envelope: a crack that opens
// or a point that crushes in the step (false for other kinds).
bool BranchPeakPassedInStep(int code, const MaterialRecord& m, const NLMM_HD* hd, int record);

// How far a plane concrete point (_NLMM211) has crushed in its current record: the largest
// ratio of the compressive strain of a direction on its compression envelope (rules 1 and
// 5) to the strain of the compressive peak, where past it; 0 for other kinds and where no
// direction is past its peak. `spalled` (where given): a direction past the end of its
// compression curve (it carries nothing in compression).
double CrushedPastPeak(int code, const MaterialRecord& m, const NLMM_HD* hd, int record, bool* spalled = nullptr);
