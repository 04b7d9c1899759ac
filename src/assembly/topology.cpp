// The per-phase work arrays of the mechanical drivers: active elements, point-element
// adjacency, point types, special coordinate systems, mother elements of embedded
// cables, spring and strong-discontinuity flags.
#include <array>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "assembly/assembly.h"
#include "assembly/topology.h"
#include "elements/kernel.h"
#include "elements/shell_solid.h"
#include "model/mesh.h"
#include "model/records.h"
#include "model/validate.h"
#include "numcore/numcore.h"
#include "springs/springs.h"

namespace {

// Turns the mesh into 1-based arrays for one phase, in steps that feed each other.
// InitializeMainWorkArrays fixes the order: ElemPropIndex comes first, because its zeros mark the
// elements that later steps skip, and the adjacency lists built from it then serve the point
// types, the special-system flags and the spring tables. Checks of the mesh stand between the
// steps and end the run through errexit, so a later step can count on what was checked before it.
// The caller holds the result in MainWorkArrays, whose stored counts FreeMainWorkArrays needs to
// release the nested lists.
constexpr double kCosOneDegree = 0.9998476951563913;
// The shells at a point whose normals there lie within 20 degrees of each other (every
// pair) take the point's averaged normal as their common director (a coplanar point);
// beyond, a fold, each keeps its own and the rotations are global. Nothing resists the
// rotation about the normal (the drill): at a fold of a few degrees it lets the shells
// twist apart (a faceted Scordelis-Lo roof of 8-node elements 6.8 % too soft at folds of
// 1.25 degrees, 1.7 % at 2.5 degrees); below 20 degrees the common director holds it.
constexpr double kCosCoplanar = 0.93969262078590838;  // cos 20 degrees

// An inactive element gives 0 without a look at ElemProps[0], so callers can compare the result
// with an element type without first asking whether the element is active.
int TypeOfElement(const MeshData* mesh, const int* ElemPropIndex, int e) {
  return ElemPropIndex[e] == 0 ? 0 : mesh->ElemProps[ElemPropIndex[e]].ElementType;
}

// stdout is flushed first so that buffered progress text appears ahead of the message on stderr.
// Callers go on as if this cannot return, so errexit has to end the run.
[[noreturn]] void PointFault(int point, const char* msg) {
  std::fflush(stdout);
  std::fprintf(stderr, "\nPoint n. %d\n", point);
  errexit(msg, 0);
}

// Unit normal of shell quadrilateral e at its local node.
void ShellNormalAtNode(const MeshData* mesh, int e, int type, int localNode, double* normal) {
  CalcShellNodeNormal(e, type, mesh->ElemNodeCount[e], localNode, mesh->ElemNodes, mesh->PointCoord, normal);
}

// Whether shell quadrilaterals a and b, whose normals at a shared point are opposite,
// lie on each other (folded back over their common edge or point) rather than side by
// side with one numbered the other way: the centre of one, seen along the other's normal
// n, falls within the outline of the other's boundary nodes.
bool CentreWithin(const MeshData* mesh, int a, int b, const double* n) {
  // Axes of the plane across n.
  double u[4], v[4], ax[4] = {0.0, 1.0, 0.0, 0.0};
  // The helper axis must not be nearly parallel to n, or the cross product would vanish. With |n1|
  // <= 0.6 the x axis gives a product of length at least 0.8; otherwise |n2| is below 0.8 and the
  // y axis gives one longer than 0.6.
  if (std::fabs(n[1]) > 0.6) {
    ax[1] = 0.0;
    ax[2] = 1.0;
  }
  crossd1(u, n, ax);
  normalized1(u, 3);
  // n and u are perpendicular unit vectors, so v has unit length without being normalised.
  crossd1(v, n, u);
  // The centre averages all nodes of b, but the outline of a stops at its eighth node: a further
  // node would lie inside the boundary and spoil the walk around it.
  const int nb = mesh->ElemNodeCount[b], outline = mesh->ElemNodeCount[a] == 4 ? 4 : 8;
  double c[4] = {0.0, 0.0, 0.0, 0.0};
  for (int k = 1; k <= nb; k++)
    for (int j = 1; j <= 3; j++) c[j] += mesh->PointCoord[mesh->ElemNodes[b][k]][j] / nb;
  // Crossings of a ray from the centre along u with the outline's edges.
  bool inside = false;
  for (int k = 1; k <= outline; k++) {
    const double* p = mesh->PointCoord[mesh->ElemNodes[a][k]];
    // k % outline + 1 closes the loop: with 8 outline nodes, edge 8 runs from node 8 back to node
    // 1.
    const double* q = mesh->PointCoord[mesh->ElemNodes[a][k % outline + 1]];
    double dp[4], dq[4];
    for (int j = 1; j <= 3; j++) {
      dp[j] = p[j] - c[j];
      dq[j] = q[j] - c[j];
    }
    const double pu = dotd1(dp, u, 3), pv = dotd1(dp, v, 3), qu = dotd1(dq, u, 3), qv = dotd1(dq, v, 3);
    // An edge counts when its ends lie on different sides of the ray's line and it meets that line
    // at positive u. Different sides also keep qv - pv from being zero. From (1, -1) to (3, 1) the
    // meeting point is 1 + 2 * 1 / 2 = 2, a crossing. An odd number of crossings leaves the centre
    // inside.
    if ((pv > 0.0) != (qv > 0.0) && pu + (qu - pu) * (0.0 - pv) / (qv - pv) > 0.0) inside = !inside;
  }
  return inside;
}

}  // namespace

// Elements that no active record covers keep 0. Both ends of the phase range count, so a record
// for phases 2 to 4 holds in 2, 3 and 4. Where the element ranges of two such records overlap, the
// later record wins.
void CalcElemPropIndex(int phase, const MeshData* mesh, int* ElemPropIndex) {
  zeroi1(ElemPropIndex, mesh->nElements);
  for (int r = 1; r <= mesh->nElemProps; r++) {
    const ElementProperty& p = mesh->ElemProps[r];
    if (ElemPropIsActive(p) && p.FirstPhase <= phase && phase <= p.LastPhase)
      for (int e = p.FirstElement; e <= p.LastElement; e++) ElemPropIndex[e] = r;
  }
}

std::string LayeredShellsInLinearOnlyType(const MeshData* mesh) {
  const int type = mesh->Main.AnalysisType;
  const bool linearOnly = type == ANALYSIS_DYNAMIC || type == ANALYSIS_MODAL_ANALYSIS ||
                          type == ANALYSIS_MODAL_SUPERPOSITION || type == ANALYSIS_THERMAL_STEADY_STATE;
  // A materially linear run gets the empty answer here even with layered shells;
  // CheckElementTypesAvailable refuses those.
  if (!linearOnly || mesh->Main.MaterNonlinear == 0) return "";
  for (int r = 1; r <= mesh->nElemProps; r++) {
    const ElementProperty& p = mesh->ElemProps[r];
    if (!ElemPropIsActive(p) || p.MaterialKind != MAT_LAY_PATT) continue;
    // A type outside 1..32 becomes 0, so that GetElementTypeInfo is not asked about it and the
    // message can still be written.
    const int et = p.ElementType >= 1 && p.ElementType <= 32 ? p.ElementType : 0;
    char line[300];
    std::snprintf(line, sizeof line,
                  "Element n. %d (%s, material kind _LAY_PATT) is a layered shell: layered shells need\n"
                  "a materially nonlinear analysis, which this type of analysis does not have.\n",
                  p.FirstElement, et != 0 ? GetElementTypeInfo(et).keyword : "an element type out of range");
    return line;
  }
  return "";
}

void CheckElementTypesAvailable(const MeshData* mesh, const int* ElemPropIndex) {
  for (int e = 1; e <= mesh->nElements; e++) {
    const int type = TypeOfElement(mesh, ElemPropIndex, e);
    if (type == 0) continue;
    const bool layered = mesh->ElemProps[ElemPropIndex[e]].MaterialKind == MAT_LAY_PATT;
    // An element passes when its type has stiffness routines and it is not a layered shell in a
    // materially linear run.
    if (ElementTypeHasStiffness(type) && !(layered && mesh->Main.MaterNonlinear == 0)) continue;
    std::fflush(stdout);
    std::fprintf(stderr, "\nElement n. %d\n   -> Element type: %s\n", e, GetElementTypeInfo(type).keyword);
    // Tells the two refusals apart: past this line the type does have stiffness, so the layered
    // shell in a linear run is the one reason left.
    if (!ElementTypeHasStiffness(type)) errexit("This type of element is not available yet in a mechanical analysis.", 0);
    errexit("Layered shells (material kind _LAY_PATT) need a materially nonlinear analysis.", 0);
  }
}

// Works in two passes over the active elements, one to count the entries of each point and one to
// fill them, so each list is allocated once at its exact size. A point with no active element
// keeps a count of 0 and gets no items, which loops from 1 to count handle by themselves.
void CalcPointElemAdjacency(const MeshData* mesh, const int* ElemPropIndex, PointList** adjacency) {
  const int np = mesh->nPoints;
  int* count;
  alloci1(&count, np);
  zeroi1(count, np);
  for (int e = 1; e <= mesh->nElements; e++) {
    if (ElemPropIndex[e] == 0) continue;
    for (int k = 1; k <= mesh->ElemNodeCount[e]; k++) count[mesh->ElemNodes[e][k]]++;
  }
  AllocPointLists(adjacency, np);
  PointList* adj = *adjacency;
  for (int p = 1; p <= np; p++) {
    if (count[p] > 0) AllocPointListItems(&adj[p], count[p]);
    adj[p].count = 0;  // refilled below
  }
  for (int e = 1; e <= mesh->nElements; e++) {
    if (ElemPropIndex[e] == 0) continue;
    for (int k = 1; k <= mesh->ElemNodeCount[e]; k++) {
      PointList& l = adj[mesh->ElemNodes[e][k]];
      // The count doubles as the fill position and is raised before use because the items start at
      // 1. Elements are visited in rising order, so each list is sorted by element number.
      l.items[++l.count] = PointElemPair{e, k};
    }
  }
  freei1(count);
}

// Each point starts as general and becomes a shell point only if it has at least one shell
// quadrilateral, no 3D beam and no kink between the normals. The return value is the number of
// points that became Mindlin or Ahmad points. The adjacency must come from the same ElemPropIndex.
int CalcPointType(const MeshData* mesh, const int* ElemPropIndex, const PointList* adjacency, char* PointTypes) {
  int nDrill = 0;
  for (int p = 1; p <= mesh->nPoints; p++) {
    PointTypes[p] = kPointGeneral;
    const PointList& adj = adjacency[p];
    bool beam = false;
    for (int i = 1; i <= adj.count && !beam; i++) {
      const int t = TypeOfElement(mesh, ElemPropIndex, adj.items[i].element);
      beam = t == _FRAME_3D || t == _TIMOSHENKO_BEAM_3D;
    }
    // A 3D beam settles the point as general before the normals are looked at, so shells numbered
    // both ways are not refused here.
    if (beam) continue;
    int nMindlin = 0, nAhmad = 0;
    std::vector<std::array<double, 4>> normals;
    std::vector<int> shells;
    for (int i = 1; i <= adj.count; i++) {
      const int e = adj.items[i].element;
      const int t = TypeOfElement(mesh, ElemPropIndex, e);
      if (t != _MINDLIN_SHELL_QUAD && t != _AHMAD_SHELL_QUAD) continue;
      (t == _MINDLIN_SHELL_QUAD ? nMindlin : nAhmad)++;
      normals.emplace_back();
      shells.push_back(e);
      ShellNormalAtNode(mesh, e, t, adj.items[i].node, normals.back().data());
    }
    // Every pair of shells within the angle; a pair turned over: a flat mesh numbered
    // both ways, or two shells folded back onto each other.
    double least = 1.0;
    bool kink = false;
    size_t flipped[2] = {0, 0};  // the first pair turned over, 1-based
    // Comparing each pair, not just neighbours, matters on a curved surface: normals at 0, 15 and
    // 30 degrees differ by 15 from one to the next, but the outer two are 30 apart and make the
    // point a kink.
    for (size_t i = 0; i < normals.size(); i++)
      for (size_t j = i + 1; j < normals.size(); j++) {
        const double c = dotd1(normals[i].data(), normals[j].data(), 3);
        // The cosine falls into three bands: 15 degrees (0.966) is coplanar, 179.5 degrees
        // (-0.99996) is a pair turned over, and 25 degrees (0.906) or 170 degrees (-0.985) is a
        // kink.
        if (c >= kCosCoplanar) {
          least = std::fmin(least, c);
        } else if (c <= -kCosOneDegree) {
          if (flipped[0] == 0) flipped[0] = i + 1, flipped[1] = j + 1;
        } else {
          kink = true;
        }
      }
    // Where both families meet, only within 1 degree (refused below).
    if (nMindlin > 0 && nAhmad > 0 && !(least >= kCosOneDegree)) kink = true;
    // A kink takes precedence over a turned-over pair: where some other pair makes a kink the
    // point stays general and its numbering is not refused. A single shell has no pairs and passes
    // on as coplanar.
    if (nMindlin + nAhmad == 0 || kink) continue;
    if (flipped[0] != 0) {
      const int a = shells[flipped[0] - 1], b = shells[flipped[1] - 1];
      const double* n = normals[flipped[0] - 1].data();
      // Asked both ways because a large shell's centre can fall outside a small one that covers
      // part of it, while the small one's centre falls inside the large one. One normal serves
      // both calls, the two being opposite within 1 degree.
      if (CentreWithin(mesh, a, b, n) || CentreWithin(mesh, b, a, n)) {
        char msg[400];
        std::snprintf(msg, sizeof msg,
                      "Shell elements n. %d and n. %d lie on each other: they are folded back onto\n"
                      "each other at this point (their normals opposite within 1 degree) and the one\n"
                      "covers the other. Two shells cannot take the same place.\nThe mesh must be changed.",
                      a, b);
        PointFault(p, msg);
      }
      PointFault(p,
                 "In this coplanar point, some shell elements are numbered\nclockwise and the others are numbered "
                 "anticlockwise.\nIn coplanar points, all adjacent elements must have their\nnodes numbered in a "
                 "consistent manner.\nThe mesh must be changed.");
    }
    // Both families get this far only with normals within 1 degree of each other; at 10 degrees
    // the point has already been left general.
    if (nMindlin > 0 && nAhmad > 0)
      PointFault(p,
                 "In a coplanar point, Mindlin shell elements and Ahmad\nshell elements cannot coexist.\nThe mesh "
                 "must be changed.");
    PointTypes[p] = nMindlin > 0 ? kPointMindlin : kPointAhmad;
    nDrill++;
  }
  return nDrill;
}

// Needs the finished PointTypes. The remedy in the message works because CalcPointType leaves a
// point with a 3D frame element general, and general points pass here.
void CheckSpecialCSCoplanarPoints(const MeshData* mesh, const char* PointTypes) {
  for (int k = 1; k <= mesh->nSpecialCsPoints; k++) {
    const int p = mesh->SpecialCsPoints[k].Point;
    if (PointTypes[p] != kPointMindlin && PointTypes[p] != kPointAhmad) continue;
    std::fflush(stdout);
    std::fprintf(stderr, "\nChecking point n. %d\nSpecial coordinate system n. %d\n", p, k);
    errexit(
        "A special coordinate system cannot be specified in a coplanar point.\nWhen a special coordinate system "
        "needs to be specified in a coplanar\npoint, an embedded frame beam must be added to convert the "
        "coplanar\npoint into a kink point.",
        0);
  }
}

void CalcPointSpecialCS(const MeshData* mesh, int* PointSpecialCS) {
  zeroi1(PointSpecialCS, mesh->nPoints);
  for (int k = 1; k <= mesh->nSpecialCsPoints; k++) {
    const SpecialCsPoint& r = mesh->SpecialCsPoints[k];
    // The first record of a point wins: if records 3 and 7 name the same point, the system of
    // record 3 stays.
    if (PointSpecialCS[r.Point] == 0) PointSpecialCS[r.Point] = r.CoordSystem;
  }
}

// Reaches the elements through the adjacency lists, which hold active elements only, so an
// inactive element at such a point keeps 0.
void CalcElemHasSpecialCSNode(const MeshData* mesh, const PointList* adjacency, char* ElemHasSpecialCSNode) {
  zeroc1(ElemHasSpecialCSNode, mesh->nElements);
  for (int k = 1; k <= mesh->nSpecialCsPoints; k++) {
    const PointList& adj = adjacency[mesh->SpecialCsPoints[k].Point];
    for (int i = 1; i <= adj.count; i++) ElemHasSpecialCSNode[adj.items[i].element] = 1;
  }
}

// MotherElemIndex passes through three states: 0 for all elements, -1 for those found to be
// mothers, then their sequence numbers. The temporary motherOf keeps the link from cable to mother
// until the records are filled. The caller releases the records with FreeMotherRecords.
int CalcMotherElements(const MeshData* mesh, const int* ElemPropIndex, int* MotherElemIndex,
                       EmbCableMotherRecord** records) {
  const int ne = mesh->nElements;
  int* motherOf;
  alloci1(&motherOf, ne);
  zeroi1(motherOf, ne);
  zeroi1(MotherElemIndex, ne);
  for (int e = 1; e <= ne; e++) {
    const int type = TypeOfElement(mesh, ElemPropIndex, e);
    if (type != _EMB_CABLE_2D && type != _EMB_CABLE_3D) continue;
    const int dim = GetElementTypeInfo(type).spaceDim;
    const int n = mesh->ElemNodeCount[e];
    double** X;
    allocd2(&X, n, dim);
    CalcMat_ElemNodeCoord(e, type, n, mesh->ElemNodes, X, mesh->PointCoord);
    int mother;
    CalcMotherElementEmbCable(dim, e, type, n, &mother, mesh, ElemPropIndex, X);
    freed2(X);
    if (mother == 0) {
      std::fflush(stdout);
      std::fprintf(stderr,
                   "\nElement n. %d (embedded cable) needs a mother element.\nA mother element could not be "
                   "found.\n",
                   e);
      errexit("Data file must be checked (element\ngeometry and/or mesh connectivity).", 0);
    }
    motherOf[e] = mother;
    // A mark, not yet a number, since several cables may share a mother. Numbering after the
    // search follows element order: if mother 12 is found before mother 7, element 7 still gets
    // number 1 and element 12 number 2.
    MotherElemIndex[mother] = -1;
  }
  int nMothers = 0;
  for (int e = 1; e <= ne; e++)
    if (MotherElemIndex[e] != 0) MotherElemIndex[e] = ++nMothers;
  AllocRecords(records, nMothers);
  EmbCableMotherRecord* rec = *records;
  // nCables is raised without being set here, so the count rests on AllocRecords handing out
  // zeroed records.
  for (int e = 1; e <= ne; e++)
    if (motherOf[e] != 0) rec[MotherElemIndex[motherOf[e]]].nCables++;
  for (int m = 1; m <= nMothers; m++) {
    alloci1(&rec[m].cables, rec[m].nCables);
    allocpd1(&rec[m].natCoords, rec[m].nCables);
    // Null marks coordinates not yet computed; FreeMotherRecords skips such entries.
    for (int i = 1; i <= rec[m].nCables; i++) rec[m].natCoords[i] = nullptr;
    rec[m].nCables = 0;  // refilled below
  }
  for (int e = 1; e <= ne; e++) {
    if (motherOf[e] == 0) continue;
    EmbCableMotherRecord& r = rec[MotherElemIndex[motherOf[e]]];
    r.cables[++r.nCables] = e;
  }
  // Runs once the cable lists are complete, because the call receives the records together with
  // the cable's position in them: record seq, entry i.
  for (int m = 1; m <= ne; m++) {
    const int seq = MotherElemIndex[m];
    if (seq == 0) continue;
    for (int i = 1; i <= rec[seq].nCables; i++) {
      const int cable = rec[seq].cables[i];
      CalcNatCoordMotherElementEmbCable(cable, m, i, seq, ElemPropIndex[cable], ElemPropIndex[m], mesh->ElemNodeCount,
                                        mesh->ElemNodes, mesh->PointCoord, rec, mesh->Integrations, mesh->ElemProps);
    }
  }
  freei1(motherOf);
  return nMothers;
}

// The inner vectors go before the pointer arrays that lead to them, and nCables must still hold
// its final value. With no mothers the loop does nothing.
void FreeMotherRecords(int nMotherElems, EmbCableMotherRecord* records) {
  for (int m = 1; m <= nMotherElems; m++) {
    EmbCableMotherRecord& r = records[m];
    for (int i = r.nCables; i >= 1; i--)
      if (r.natCoords[i] != nullptr) freed1(r.natCoords[i]);
    freepd1(r.natCoords);
    freei1(r.cables);
  }
  FreeRecords(records, nMotherElems);
}

// Returns only when the mesh has no discontinuity records, so after a return the flags are all
// zero.
void CalcStrongDiscontinuities(const MeshData* mesh, char* ElemHasStrongDisc) {
  zeroc1(ElemHasStrongDisc, mesh->nElements);
  RefuseStrongDiscontinuities(mesh);
}

void RefuseStrongDiscontinuities(const MeshData* mesh) {
  if (mesh->nDiscontinuities == 0) return;
  std::fflush(stdout);
  std::fprintf(stderr, "\n   -> Block name: <LINE_EMBEDDED_STRONG_DISCONTINUITY>\n");
  errexit(
      "Line-embedded strong discontinuities are not available.\n"
      "The <LINE_EMBEDDED_STRONG_DISCONTINUITY> block must be empty.",
      0);
}

// The vectors are copied without normalising, so R is a rotation only if the three auxiliary
// vectors are orthonormal.
void CalcMat_R_CoordSystem(const MeshData* mesh, int cs, double** R) {
  const CoordinateSystem& c = mesh->CoordSystems[cs];
  for (int k = 1; k <= 3; k++)
    for (int j = 1; j <= 3; j++) R[k][j] = mesh->AuxVectors[c.AuxVector[k]].v[j];
}

// The set must be released with FreeMainWorkArrays before it is built again, since the storage is
// allocated anew on each call. PointElemAdjacency, the mother records and the spring tables are
// handed to their own steps to be built.
void InitializeMainWorkArrays(int phase, const MeshData* mesh, MainWorkArrays* w) {
  const int ne = mesh->nElements;
  const int np = mesh->nPoints;
  w->nElements = ne;
  w->nPoints = np;
  w->nMotherElems = 0;
  w->mesh = mesh;
  w->EmbCableMotherRecord = nullptr;
  // 1. storage
  alloci1(&w->MotherElemIndex, ne);
  alloci1(&w->ElemPropIndex, ne);
  allocc2(&w->PointDofCodes, np, 6);
  alloci2(&w->PointDofNumbers, np, 6);
  allocc1(&w->PointTypes, np);
  alloci1(&w->PointSpecialCS, np);
  allocc1(&w->ElemHasSpecialCSNode, ne);
  allocc1(&w->ElemHasStrongDisc, ne);
  allocc1(&w->ElemHasPointSpring, ne);
  allocc1(&w->ElemHasLineSpring, ne);
  allocc1(&w->ElemHasSurfSpring, ne);
  allocc1(&w->ElemHasSpringLink, ne);
  zeroi1(w->MotherElemIndex, ne);
  // 2.-5. active elements, adjacency, dof codes and numbers
  CalcElemPropIndex(phase, mesh, w->ElemPropIndex);
  CheckElementTypesAvailable(mesh, w->ElemPropIndex);
  CheckElementGroups(mesh, w->ElemPropIndex);
  ValidateElementNodeCounts(mesh, w->ElemPropIndex);
  CheckQuadraticElementShapes(mesh, w->ElemPropIndex);
  CheckLayeredShellSections(mesh, w->ElemPropIndex);
  // Follows the check of the node counts, because the adjacency walks each element's nodes up to
  // ElemNodeCount.
  CalcPointElemAdjacency(mesh, w->ElemPropIndex, &w->PointElemAdjacency);
  CalcPointDofCodes(phase, mesh, w->ElemPropIndex, w->PointDofCodes);
  // Reads the finished codes and stands before the numbering, so a refused link stops the run
  // before equations are numbered.
  CheckPointLinkDofs(mesh, w->PointDofCodes);
  NumberFreeDofs(mesh, w->PointDofCodes, w->PointDofNumbers, &w->nF, &w->nP);
  // 6.-9. point types and coordinate systems
  w->nDrillPoints = CalcPointType(mesh, w->ElemPropIndex, w->PointElemAdjacency, w->PointTypes);
  CheckSpecialCSCoplanarPoints(mesh, w->PointTypes);
  CalcPointSpecialCS(mesh, w->PointSpecialCS);
  CalcElemHasSpecialCSNode(mesh, w->PointElemAdjacency, w->ElemHasSpecialCSNode);
  // 10. embedded cables
  w->nMotherElems = CalcMotherElements(mesh, w->ElemPropIndex, w->MotherElemIndex, &w->EmbCableMotherRecord);
  // 11. springs
  CalcSpringAdjElements(ne, mesh, w->ElemPropIndex, w->ElemHasPointSpring, w->ElemHasLineSpring,
                        w->ElemHasSurfSpring, w->ElemHasSpringLink, w->PointElemAdjacency, &w->Springs);
  // 12. strong discontinuities
  CalcStrongDiscontinuities(mesh, w->ElemHasStrongDisc);
}

// Call once for each InitializeMainWorkArrays: just two of the pointers are reset to null. The
// mother records and adjacency lists are released with the counts kept in w, so nMotherElems and
// nPoints must be unchanged since the build.
void FreeMainWorkArrays(MainWorkArrays* w) {
  FreeMotherRecords(w->nMotherElems, w->EmbCableMotherRecord);
  FreePointLists(w->PointElemAdjacency, w->nPoints);
  FreeSpringTables(&w->Springs);
  freec1(w->ElemHasSpringLink);
  freec1(w->ElemHasLineSpring);
  freec1(w->ElemHasStrongDisc);
  freec1(w->ElemHasSurfSpring);
  freec1(w->ElemHasPointSpring);
  freec1(w->ElemHasSpecialCSNode);
  freei1(w->PointSpecialCS);
  freec1(w->PointTypes);
  freei2(w->PointDofNumbers);
  freec2(w->PointDofCodes);
  freei1(w->ElemPropIndex);
  freei1(w->MotherElemIndex);
  w->EmbCableMotherRecord = nullptr;
  w->PointElemAdjacency = nullptr;
}
