// Integration rules of the element loads taken from the load case, and the geometry
// services of the integrated load routines: per-node geometry records, nodal thickness
// of plane elements, Cartesian derivatives of a quadrilateral.
#include <cstdio>
#include <string>

#include "elements/kernel.h"
#include "loads/load_kernel.h"
#include "loads/loads.h"
#include "model/material.h"

namespace {

// Returns either a literal or buf itself, so buf must live as long as the result is used. An
// unlisted code comes back as its decimal digits; the 16 characters the callers provide hold any
// 32-bit int.
const char* IntegrationTypeKeyword(int type, char* buf, int size) {
  switch (type) {
    case 0: return "_NONE";
    case kIntGLEG: return "_GLEG";
    case kIntGLOB: return "_GLOB";
    case kIntNCOTES: return "_NCOTES";
    default:
      std::snprintf(buf, size, "%d", type);
      return buf;
  }
}

}  // namespace

// Collects what CalcNodeGeomRecords needs to fill NodeRecords. If the element refers to a geometry
// pattern, its kind and entries are looked up here; otherwise the pattern arguments stay 0 and
// null. DirectKind and TableCount describe the table that the caller will index with the results.
void ElementNodeGeomRecords(const MeshData* Mesh, int PropIndex, int nNodes, int DirectKind, int TableCount,
                            int* NodeRecords) {
  const ElementProperty& prop = Mesh->ElemProps[PropIndex];
  int patternKind = 0, patternCount = 0;
  const int* patternRecords = nullptr;
  if (prop.GeometryKind == kGeomPatt) {
    // Pattern numbers are 1-based, and this guards the array access that follows.
    if (prop.GeometryNumber < 1 || prop.GeometryNumber > Mesh->nGeomPatterns) InternalError(__FILE__, __LINE__);
    const GeometryPattern& g = Mesh->GeomPatterns[prop.GeometryNumber];
    patternKind = g.Kind;
    patternCount = g.nEntries;
    patternRecords = g.Record;
  }
  CalcNodeGeomRecords(nNodes, PropIndex, prop.GeometryKind, DirectKind, prop.GeometryNumber, patternKind, patternCount,
                      patternRecords, TableCount, NodeRecords);
}

// Fills counts[1..nDirs] and leaves counts[0] alone, so three directions need an array of four.
// The numbers come from the named integration record, or are 3 throughout if the load case names
// none.
void GetLoadRulePointCounts(const LoadReportContext& c, const LoadCaseParameters* Params, const MeshData* Mesh,
                            int nDirs, int* counts, const char* incompleteMsg) {
  if (nDirs < 1 || nDirs > 3) InternalError(__FILE__, __LINE__);
  const int name = Params->IntegrationName;
  // Without a name each direction gets 3 points: 3 x 3 = 9 for a face, 27 for a solid.
  if (name == 0) {
    for (int k = 1; k <= nDirs; k++) counts[k] = 3;
    return;
  }
  char line[kBinStringMax + 64];
  if (name < 1 || name > Mesh->nIntegrations) {
    std::snprintf(line, sizeof line, "   -> Specified integration pattern: %d\n", name);
    // The code relies on RefuseLoad not returning: the next statement indexes Integrations with
    // this number, and the cases of the switch further down have no break.
    RefuseLoad(c, line, "The specified integration pattern does not exist.");
  }
  const NumericalIntegration& rule = Mesh->Integrations[name];
  // Entry 0 is a filler that lets k = 1..3 match the directions.
  const int all[4] = {0, Integ_G_S1(rule), Integ_G_S2(rule), Integ_G_S3(rule)};
  bool missing = false;
  for (int k = 1; k <= nDirs; k++) {
    counts[k] = all[k];
    // A count of 0 means the parameter was not given. Only the directions asked for are tested:
    // with counts 3, 2, 0 a two-directional rule is accepted and a three-directional one refused.
    // A negative count passes here and is caught by the range check of GetLoadLineRule.
    if (all[k] == 0) missing = true;
  }
  if (!missing) return;
  std::snprintf(line, sizeof line, "   -> Specified integration name: %s\n", rule.Name);
  // A text supplied by the caller takes the place of the standard ones below.
  if (incompleteMsg != nullptr) RefuseLoad(c, line, incompleteMsg);
  switch (nDirs) {
    case 1: RefuseLoad(c, line, "Integration pattern is incomplete.\nThe parameter _G_S1_k is missing.");
    case 2: RefuseLoad(c, line, "Integration pattern is incomplete.\nThe parameters _G_S1_k and/or _G_S2_k are missing.");
    default:
      RefuseLoad(c, line, "Integration pattern is incomplete.\nThe parameters _G_S1_k, _G_S2_k and/or _G_S3_k are missing.");
  }
}

// Only counts[1] is written. The pointers a and w come from GetLoadLineRule and refer to the
// shared rule table, so the caller must not free or change them.
void GetLoadCaseLineRule(const LoadReportContext& c, const LoadCaseParameters* Params, const MeshData* Mesh,
                         int* counts, const double** a, const double** w) {
  GetLoadRulePointCounts(c, Params, Mesh, 1, counts);
  GetLoadLineRule(c, Params->IntegrationType, counts[1], a, w);
}

// One line rule per direction, all of the load case's single integration type, with point counts
// that may differ: counts 3 and 2 make 6 points. Directions above dim keep count 0 and null
// pointers and must not be read.
TensorRule GetLoadTensorRule(const LoadReportContext& c, const LoadCaseParameters* Params, const MeshData* Mesh,
                             int dim, const char* incompleteMsg) {
  TensorRule r{dim, {0, 0, 0, 0}, {nullptr, nullptr, nullptr, nullptr}, {nullptr, nullptr, nullptr, nullptr}};
  GetLoadRulePointCounts(c, Params, Mesh, dim, r.c, incompleteMsg);
  for (int d = 1; d <= dim; d++) GetLoadLineRule(c, Params->IntegrationType, r.c[d], &r.a[d], &r.w[d]);
  return r;
}

namespace {

// The counts of a solid's own rule (2 x 2 x 2 without an integration record).
void SolidOwnCounts(const MeshData* mesh, const ElementProperty& p, int* c) {
  // These defaults also remain if the record number is out of range; unlike a bad number in the
  // load case, that is not refused here.
  for (int d = 1; d <= 3; d++) c[d] = 2;
  if (p.IntegrationNumber >= 1 && p.IntegrationNumber <= mesh->nIntegrations)
    for (int d = 1; d <= 3; d++) c[d] = IntegPoints(mesh->Integrations[p.IntegrationNumber], 'G', d);
}

// Declared ahead because GetSolidTemperatureRule uses it before its definition in the later
// unnamed namespace.
std::string HexaRuleText(const int* c, int type, bool typed);

}  // namespace

// With IntegrationName 0 both the counts and the type are the element's, and the load case's type
// is ignored. Otherwise the load case's rule applies, and own decides whether it may differ from
// the element's.
TensorRule GetSolidTemperatureRule(const LoadReportContext& c, const LoadCaseParameters* Params, const MeshData* Mesh,
                                   int PropIndex, bool own) {
  const ElementProperty& p = Mesh->ElemProps[PropIndex];
  TensorRule r{3, {0, 0, 0, 0}, {nullptr, nullptr, nullptr, nullptr}, {nullptr, nullptr, nullptr, nullptr}};
  int type = Params->IntegrationType;
  if (Params->IntegrationName == 0) {
    SolidOwnCounts(Mesh, p, r.c);
    type = p.IntegrationType;
  } else {
    GetLoadRulePointCounts(c, Params, Mesh, 3, r.c);
    int e[4];
    SolidOwnCounts(Mesh, p, e);
    // One differing count or a differing type is enough to refuse. With an element rule of 2 x 2 x
    // 2 and a load case rule of 3 x 3 x 3 the call stops here if own is set; if not, it goes on
    // with the 27 points.
    if (own && (r.c[1] != e[1] || r.c[2] != e[2] || r.c[3] != e[3] || type != p.IntegrationType)) {
      // The type is spelled out in both rules only where it is part of the difference.
      const bool typed = type != p.IntegrationType;
      char buf[16], text[1200];
      std::snprintf(text, sizeof text,
                    "The temperature load of a material pattern is taken at the points of the element's\n"
                    "stiffness, whose history data it reads: the load case's rule (%s)\n"
                    "is not the element's (%s, element property record n. %d).\n"
                    "Give the load case INTEGRATION_NAME 0 in its <LOAD_CASE_PARAMETERS> (the element's own rule),\n"
                    "or name a <NUMERICAL_INTEGRATION> record of _G_S1_k, _G_S2_k, _G_S3_k %d, %d, %d\n"
                    "with INTEGRATION_TYPE %s.",
                    HexaRuleText(r.c, type, typed).c_str(), HexaRuleText(e, p.IntegrationType, typed).c_str(),
                    PropIndex, e[1], e[2], e[3], IntegrationTypeKeyword(p.IntegrationType, buf, sizeof buf));
      RefuseLoad(c, nullptr, text);
    }
  }
  // The element's own rule passes through the same checks, so a type or count that GetLoadLineRule
  // does not accept is refused even with IntegrationName 0.
  for (int d = 1; d <= 3; d++) GetLoadLineRule(c, type, r.c[d], &r.a[d], &r.w[d]);
  return r;
}

// Fills t[1..nNodes]. Without PlaneStress the thickness is 1.0 at every node and no geometry
// record is read.
void PlaneNodalThickness(const MeshData* Mesh, int PropIndex, int nNodes, bool PlaneStress, double* t) {
  if (!PlaneStress) {
    filld1(t, nNodes, 1.0);
    return;
  }
  int* recs;
  alloci1(&recs, nNodes);
  ElementNodeGeomRecords(Mesh, PropIndex, nNodes, kGeomLamThick, Mesh->nLamThicks, recs);
  // Each node has its own record number, so the thickness may vary within an element.
  for (int a = 1; a <= nNodes; a++) t[a] = Mesh->LamThicks[recs[a]].Thickness;
  freei1(recs);
}

// The derivatives dN at point s must be filled first, since the second call reads them together
// with the coordinates X. The lambda carries c into the inversion of the Jacobian, and the result
// of PointCartesianDerivWith is returned unchanged.
double LoadQuadCartesianDeriv(const LoadReportContext& c, int n, const double* s, double** X, double** dN, double** J,
                              double** Jinv, double** dNdx) {
  CalcShapeFuncDerivQuad(n, dN, s);
  return PointCartesianDerivWith(n, 2, X, dN, J, Jinv, dNdx,
                                 [&](double** Jm, double** Ji) { return LoadJacobianInverse(c, 2, Jm, Ji); });
}

// Sets a and w to point into IntegrationRuleTable; nothing is copied. Both type and point count
// are checked first because they are the indices into that table.
void GetLoadLineRule(const LoadReportContext& c, int IntegrationType, int nPoints, const double** a, const double** w) {
  char kw[16], line[160];
  const char* keyword = IntegrationTypeKeyword(IntegrationType, kw, sizeof kw);
  if (IntegrationType != kIntGLEG && IntegrationType != kIntGLOB) {
    std::snprintf(line, sizeof line, "   -> Specified integration type : %s\n", keyword);
    RefuseLoad(c, line, "The specified integration type is not compatible with specified type of load.");
  }
  // A single point is accepted for kIntGLEG only: 1 is refused for kIntGLOB, 10 passes for both
  // and 11 for neither.
  const int lo = IntegrationType == kIntGLEG ? 1 : 2;
  if (nPoints < lo || nPoints > 10) {
    std::snprintf(line, sizeof line, "   -> Specified integration type : %s\n   -> Number of integration points: %d\n",
                  keyword, nPoints);
    RefuseLoad(c, line,
               "The specified number of integration points is not available:\n"
               "_GLEG rules have 1 to 10 points and _GLOB rules 2 to 10 points.");
  }
  *a = IntegrationRuleTable.abscissa[IntegrationType][nPoints];
  *w = IntegrationRuleTable.weight[IntegrationType][nPoints];
}

namespace {

// "2 x 2 x 2 points" of counts c[1..3], with the integration type where `typed`.
std::string HexaRuleText(const int* c, int type, bool typed) {
  char buf[16], text[96];
  // Gives "3 x 3 x 3 points", or "3 x 3 x 3 points _GLEG" when typed is set.
  std::snprintf(text, sizeof text, "%d x %d x %d points%s%s", c[1], c[2], c[3], typed ? " " : "",
                typed ? IntegrationTypeKeyword(type, buf, sizeof buf) : "");
  return text;
}

}  // namespace

// Walks the temperature records, remembers the first element whose rule differs and counts the
// later ones, so that a single message covers the whole load case.
void WarnTemperatureLoadRules(const MeshData* mesh, const LoadCaseData* lc) {
  const LoadCaseParameters& lp = lc->Params;
  // Without a record the load takes each element's own rule.
  if (lp.IntegrationName == 0) return;
  if (lp.IntegrationName < 1 || lp.IntegrationName > mesh->nIntegrations) return;  // refused by the load
  int load[4] = {0, 0, 0, 0};
  const NumericalIntegration& rec = mesh->Integrations[lp.IntegrationName];
  for (int d = 1; d <= 3; d++) load[d] = IntegPoints(rec, 'G', d);
  for (int d = 1; d <= 3; d++)
    if (load[d] < 1) return;  // refused by the load
  int first = 0, firstProp = 0, more = 0, own[4] = {0, 2, 2, 2};
  for (int k = 1; k <= lc->nTempVars; k++) {
    const int e = lc->TempVars[k].Element;
    // Element numbers out of range are passed over here without a message, as are elements without
    // 20 nodes.
    if (e < 1 || e > mesh->nElements || mesh->ElemNodeCount[e] != 20) continue;
    for (int r = 1; r <= mesh->nElemProps; r++) {
      const ElementProperty& p = mesh->ElemProps[r];
      // The first active property record whose range contains the element decides; every path
      // below leaves the inner loop.
      if (!ElemPropIsActive(p) || e < p.FirstElement || e > p.LastElement) continue;
      // Material patterns are left out because GetSolidTemperatureRule can refuse a differing rule
      // for them outright.
      if (p.ElementType != _SOLID_HEXA || p.MaterialKind == MAT_NLMM_PATT) break;
      int c[4];
      SolidOwnCounts(mesh, p, c);
      if (c[1] == load[1] && c[2] == load[2] && c[3] == load[3] && p.IntegrationType == lp.IntegrationType) break;
      // Only the first differing element has its rule kept for the message. Further records on
      // that same element do not raise the count: differences on elements 5, 5 and 9 give first =
      // 5 and more = 1.
      if (first == 0) {
        first = e;
        firstProp = r;
        for (int d = 1; d <= 3; d++) own[d] = c[d];
      } else if (e != first) {
        more++;
      }
      break;
    }
  }
  if (first == 0) return;
  const int ownType = mesh->ElemProps[firstProp].IntegrationType;
  const bool typed = ownType != lp.IntegrationType;
  char buf[16], others[96] = "";
  // The text stays empty when the first element is the only one, so its place in the message
  // vanishes. Otherwise it reads "1 more element ... is so" or "3 more elements ... are so".
  if (more > 0)
    std::snprintf(others, sizeof others, "%d more element%s of the load case %s so.\n", more, more == 1 ? "" : "s",
                  more == 1 ? "is" : "are");
  char text[1400];
  // The counts and type suggested are those of the first element; the others counted may have a
  // different rule of their own.
  std::snprintf(text, sizeof text,
                "Load case %d: the temperature load of element n. %d (_SOLID_HEXA, 20 nodes) is integrated\n"
                "with %s (the load case's rule), its stiffness with %s\n"
                "(element property record n. %d).\n%s"
                "Under two rules a body free to expand is not free of stress. Give the load case the\n"
                "element's rule: INTEGRATION_NAME 0 of its <LOAD_CASE_PARAMETERS>, or a <NUMERICAL_INTEGRATION>\n"
                "record of _G_S1_k, _G_S2_k, _G_S3_k %d, %d, %d named there (INTEGRATION_TYPE %s);\n"
                "or give the elements the load case's rule.",
                lc->Number, first, HexaRuleText(load, lp.IntegrationType, typed).c_str(),
                HexaRuleText(own, ownType, typed).c_str(), firstProp, others, own[1], own[2], own[3],
                IntegrationTypeKeyword(ownType, buf, sizeof buf));
  warnmsg(text, 0);
}
