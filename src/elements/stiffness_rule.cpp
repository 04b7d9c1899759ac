// The integration rule of the linear stiffness of the plane, slab, shell and solid
// elements, read from the element property as their routines read it.
#include "elements/stiffness_rule.h"

#include <cstdio>

#include "elements/kernel.h"
#include "model/material.h"
#include "model/mesh.h"

namespace {

// The parts of a type, their pattern letters and the natural directions; false for a
// type without such a rule.
bool PartsOfType(int type, StiffnessRule* r) {
  switch (type) {
    case _PLANE_STRESS_QUAD:
    case _PLANE_STRAIN_QUAD:
      *r = StiffnessRule{type, 0, 2, 1, {0, 'G', 0, 0}, {}, {}, false};
      return true;
    case _MINDLIN_SLAB_QUAD:
      *r = StiffnessRule{type, 0, 2, 2, {0, 'B', 'S', 0}, {}, {}, false};
      return true;
    case _MINDLIN_SHELL_QUAD:
      *r = StiffnessRule{type, 0, 2, 3, {0, 'M', 'B', 'S'}, {}, {}, false};
      return true;
    case _AHMAD_SHELL_QUAD:  // membrane-bending (its M counts, equal to its B counts) and shear
      *r = StiffnessRule{type, 0, 3, 2, {0, 'M', 'S', 0}, {}, {}, false};
      return true;
    case _SOLID_HEXA:
      *r = StiffnessRule{type, 0, 3, 1, {0, 'G', 0, 0}, {}, {}, false};
      return true;
    default:
      return false;
  }
}

}  // namespace

bool ElementStiffnessRule(const MeshData* mesh, int property, int nNodes, StiffnessRule* r) {
  const ElementProperty& p = mesh->ElemProps[property];
  const bool quadratic = p.ElementType == _SOLID_HEXA ? nNodes == 20 : nNodes == 8 || nNodes == 9;
  if (p.MaterialKind == MAT_LAY_PATT) {
    // The layered shells: the G counts in the plane for membrane, bending and shear alike.
    if (p.ElementType != _MINDLIN_SHELL_QUAD && p.ElementType != _AHMAD_SHELL_QUAD) return false;
    *r = StiffnessRule{p.ElementType, nNodes, 2, 1, {0, 'G', 0, 0}, {}, {}, true};
    for (int d = 1; d <= 2; d++) {
      r->count[1][d] = p.IntegrationNumber == 0 ? 3 : IntegPoints(mesh->Integrations[p.IntegrationNumber], 'G', d);
      r->full[1][d] = quadratic ? 3 : 2;
    }
    return true;
  }
  // The other nonlinear materials take rules of their own.
  if (p.MaterialKind != MAT_LIN_ISO && p.MaterialKind != MAT_LIN_ORTHO) return false;
  if (!PartsOfType(p.ElementType, r)) return false;
  r->nNodes = nNodes;
  for (int k = 1; k <= r->parts; k++)
    for (int d = 1; d <= r->dims; d++) {
      r->count[k][d] =
          p.IntegrationNumber == 0 ? 2 : IntegPoints(mesh->Integrations[p.IntegrationNumber], r->pattern[k], d);
      // Quadratic elements need 3 points along each direction of the plane, but the
      // 8-node element's transverse shear is held by 2 x 2 points under 3 x 3 bending; the
      // Ahmad shell's strains are linear through its thickness, its shear constant.
      int full = quadratic && !(r->pattern[k] == 'S' && nNodes == 8) ? 3 : 2;
      if (p.ElementType == _AHMAD_SHELL_QUAD && d == 3) full = r->pattern[k] == 'S' ? 1 : 2;
      r->full[k][d] = full;
    }
  return true;
}

bool StiffnessRuleReduced(const StiffnessRule& r) {
  for (int k = 1; k <= r.parts; k++)
    for (int d = 1; d <= r.dims; d++)
      if (r.count[k][d] < r.full[k][d]) return true;
  return false;
}

namespace {

std::string Counts(int dims, const int* c) {
  char text[48];
  if (dims == 3)
    std::snprintf(text, sizeof text, "%d x %d x %d", c[1], c[2], c[3]);
  else
    std::snprintf(text, sizeof text, "%d x %d", c[1], c[2]);
  return text;
}

const char* PartName(int type, char pattern) {
  switch (pattern) {
    case 'M': return type == _AHMAD_SHELL_QUAD ? "membrane-bending" : "membrane";
    case 'B': return "bending";
    case 'S': return "shear";
    default: return "";
  }
}

}  // namespace

std::string StiffnessRuleCounts(const StiffnessRule& r) {
  if (r.parts == 1) return Counts(r.dims, r.count[1]) + " points";
  std::string t;
  for (int k = 1; k <= r.parts; k++) {
    if (k > 1) t += ", ";
    t += std::string(PartName(r.type, r.pattern[k])) + " " + Counts(r.dims, r.count[k]);
  }
  return t + " points";
}

std::string StiffnessRuleRemedy(const StiffnessRule& r) {
  const int c[4] = {0, 3, 3, r.type == _AHMAD_SHELL_QUAD ? 2 : 3};
  const std::string full = Counts(r.dims, c) + " points";
  if (r.layered) return full + " (_G_S1_k, _G_S2_k of a <NUMERICAL_INTEGRATION> record)";
  switch (r.type) {
    case _SOLID_HEXA: return full + " (_G_S1_k, _G_S2_k, _G_S3_k of a <NUMERICAL_INTEGRATION> record)";
    case _PLANE_STRESS_QUAD:
    case _PLANE_STRAIN_QUAD: return full + " (_G_S1_k, _G_S2_k of a <NUMERICAL_INTEGRATION> record)";
    case _MINDLIN_SLAB_QUAD: return full + " in bending and shear (_B_ and _S_ counts of a <NUMERICAL_INTEGRATION> record)";
    case _MINDLIN_SHELL_QUAD:
      return full + " in membrane, bending and shear\n(_M_, _B_ and _S_ counts of a <NUMERICAL_INTEGRATION> record)";
    case _AHMAD_SHELL_QUAD:
      return full + " in membrane-bending and shear\n(_M_, _B_ and _S_ counts of a <NUMERICAL_INTEGRATION> record)";
    default: return full;
  }
}
