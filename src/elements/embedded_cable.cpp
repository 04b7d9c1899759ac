// Embedded cables: EmbCable2D (type 31, in plane quadrilaterals 10 and 13) and EmbCable3D
// (type 32, in the solid hexahedron 24). A cable of 2 or 3 nodes without dofs of its own:
// its axial strain at a point is the mother element's strain along the cable there, so
// its stiffness and forces live on the mother element's dof vector. Also the
// displacements of dof-less cable nodes, interpolated from the mother element.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "elements/behaviour.h"
#include "elements/kernel.h"
#include "elements/line_elements.h"
#include "materials/material_point.h"
#include "model/material.h"
#include "model/mesh.h"
#include "model/outputcontrol.h"
#include "numcore/numcore.h"

namespace {

// Turns the strain field of a mother element into the stiffness and nodal forces of a bar lying
// inside it, by numerical integration along the cable. The public functions and the ElementCall
// adapters lead to StiffEmb, StiffEmbNL or IntForcesEmbNL, with kEmb2D or kEmb3D choosing the
// dimension. Each of those opens an EmbWork, asks EmbPoint for the strain row b at each
// integration point, sums the weighted terms and closes the work arrays. EmbCableMotherRecord ties
// cable to mother and must already hold the natural coordinates of the points.
// CalcPointDisplEmbCable stands apart and needs the displacements of the mother's nodes. Arrays
// are indexed from 1.
constexpr int kEmbNodeCounts[3] = {0, 2, 3};
constexpr int kMaxIterLocate = 10000;

// EmbFailure uses these context texts as printf formats and supplies the cable number, then the
// mother number, so each needs two %d in that order.
constexpr const char* kCtxEmbStiffness =
    "Calculating the contribution of the embedded cable n. %d\nto the mother element n. %d stiffness matrix.";
constexpr const char* kCtxEmbIntForces =
    "Calculating the contribution of the embedded cable n. %d\nto the mother element n. %d internal equivalent "
    "nodal forces.";
constexpr const char* kCtxEmbB =
    "Calculating the matrix B of the embedded cable n. %d\nusing the matrix B of the mother element n. %d .";
constexpr const char* kNullCableJacobian =
    "Jacobian vector norm is null:\nelement geometry and/or mesh connectivity must be changed.";

// Holds what differs between the two cable types, so that one set of routines serves both. flagKg
// and flagT are positions in the output control string, not the flags themselves.
struct EmbType {
  int dim;
  int typeCode;
  int flagKg;
  int flagT;
};
constexpr EmbType kEmb2D{2, _EMB_CABLE_2D, OC_PRINT_MAT_KG_EMB_CABLE_2D, OC_PRINT_MAT_T_EMB_CABLE_2D};
constexpr EmbType kEmb3D{3, _EMB_CABLE_3D, OC_PRINT_MAT_KG_EMB_CABLE_3D, OC_PRINT_MAT_T_EMB_CABLE_3D};

// Flushes stdout first so that buffered results come out ahead of the error text. Since it does
// not return, callers leave their work arrays unreleased on this path.
[[noreturn]] void EmbFailure(const char* context, int cable, int mother, const char* msg) {
  std::fflush(stdout);
  std::fprintf(stderr, "\n");
  std::fprintf(stderr, context, cable, mother);
  errexit(msg, 0);
}

// The cable's geometry, its integration rule, the stored mother coordinates of its
// points and the work arrays of one call.
struct EmbWork {
  int cable, mother, motherType, nMotherNodes;
  // nNat and nCols belong to the mother: her natural dimensions and her dof count. nCable and nIP
  // belong to the cable.
  int nCable, nNat, nCols, nIP;
  // The rule arrays and natCoords are borrowed, from the integration rule and the mother record.
  // CloseEmb must not free them.
  const double* abscissa;
  const double* weight;
  const double* natCoords;
  double *N, *dN, *tan, *b, *A;
  double **Xc, **Xm, **T;
};

// Checks that cable, mother and record agree before anything is allocated, then fills w. Every
// successful call needs a CloseEmb, which releases the eight arrays allocated here.
void OpenEmb(const EmbType& c, int nCols, int cable, int mother, int slot, int motherSeq, int motherType,
             int nMotherNodes, int cableProp, const char* context, const MeshData* mesh,
             const EmbCableMotherRecord* records, EmbWork* w) {
  w->cable = cable;
  w->mother = mother;
  w->motherType = motherType;
  w->nMotherNodes = nMotherNodes;
  const EmbCableMotherRecord& rec = records[motherSeq];
  // Slots count from 1 up to rec.nCables. A slot that names another cable would silently pair this
  // cable with foreign natural coordinates, hence the stop.
  if (slot < 1 || slot > rec.nCables || rec.cables[slot] != cable) InternalError(__FILE__, __LINE__);
  w->nCable = mesh->ElemNodeCount[cable];
  CheckNodeCountLineElem(cable, c.typeCode, w->nCable, context, 2, kEmbNodeCounts);
  // The cable's strain is taken from its mother's: plane quadrilaterals carry 2-D
  // cables, solid hexahedra 3-D cables.
  const bool motherOk = c.dim == 2 ? (motherType == _PLANE_STRESS_QUAD || motherType == _PLANE_STRAIN_QUAD)
                                  : motherType == _SOLID_HEXA;
  if (!motherOk) {
    std::fflush(stdout);
    char head[512];
    std::snprintf(head, sizeof head, context, cable, mother);
    const size_t len = std::strlen(head);
    // The line break is added only if the formatted context does not already end with one, so that
    // the list of the mother's data starts on its own line either way.
    std::fprintf(stderr, "\n%s%s   -> Mother element: %d\n   -> Mother element type: %s", head,
                 len > 0 && head[len - 1] == '\n' ? "" : "\n", mother, GetElementTypeInfo(motherType).keyword);
    errexit("This type of element cannot be the mother element of an embedded cable:\n"
            "2-D cables lie in plane quadrilaterals, 3-D cables in solid hexahedra.", 0);
  }
  const ElementTypeRow& mt = GetElementTypeInfo(motherType);
  // The caller sizes K and F with nCols, so it has to equal the mother's full dof count: an 8-node
  // quadrilateral with 2 dofs per node needs 16.
  if (nCols != mt.dofsPerNode * nMotherNodes || mesh->ElemNodeCount[mother] != nMotherNodes)
    InternalError(__FILE__, __LINE__);
  w->nNat = mt.elemDim;
  w->nCols = nCols;
  w->natCoords = rec.natCoords[slot];
  const ElementProperty& p = mesh->ElemProps[cableProp];
  // The rule must have the same points in the same order as the one used to fill rec.natCoords,
  // because EmbPoint looks up both with the same ip.
  w->nIP = CalcNumIntPointsLine(cable, context, cableProp, 'G', mesh);
  GetLineIntegrationRule(cable, p.IntegrationType, p.IntegrationNumber, w->nIP, &w->abscissa, &w->weight);
  allocd1(&w->N, w->nCable);
  allocd1(&w->dN, w->nCable);
  allocd1(&w->tan, c.dim);
  allocd1(&w->b, nCols);
  allocd1(&w->A, w->nCable);
  allocd2(&w->Xc, w->nCable, c.dim);
  allocd2(&w->Xm, nMotherNodes, c.dim);
  allocd2(&w->T, c.dim, c.dim);
  CalcMat_ElemNodeCoord(cable, c.typeCode, w->nCable, mesh->ElemNodes, w->Xc, mesh->PointCoord);
  CalcMat_ElemNodeCoord(mother, motherType, nMotherNodes, mesh->ElemNodes, w->Xm, mesh->PointCoord);
  // Areas are stored per cable node, and EmbPoint interpolates them with N, so the section may
  // vary along the cable.
  CalcNodalAreasLine(w->nCable, cableProp, mesh, w->A);
}

void CloseEmb(EmbWork* w) {
  freed2(w->T);
  freed2(w->Xm);
  freed2(w->Xc);
  freed1(w->A);
  freed1(w->b);
  freed1(w->tan);
  freed1(w->dN);
  freed1(w->N);
}

// Cable kinematics at integration point ip: N, the area A(s), the local axes and the
// strain row b on the mother's dofs; returns the length factor |dx/ds|.
double EmbPoint(const EmbType& c, int ip, const char* context, const char* oc, EmbWork* w, double* As) {
  // The same s serves the shape functions, the area and the axes T, so they all describe one point
  // of the cable.
  const double s = w->abscissa[ip];
  CalcShapeFuncLine(w->nCable, s, w->N);
  CalcShapeFuncDerivLine(w->nCable, s, w->dN);
  *As = dotd1(w->N, w->A, w->nCable);
  // Tangent dx/ds = Xc^T dN. For a two-node cable from (0, 0) to (3, 4) with derivatives -0.5 and
  // 0.5 it is (1.5, 2), so J = 2.5, half the length.
  multtd2d1(w->tan, w->Xc, w->dN, c.dim, w->nCable);
  const double J = normd1(w->tan, c.dim);
  // A null tangent, as from coincident nodes, leaves the cable without a direction, so this must
  // stop before T is formed.
  if (LineJacobianIsNull(J, w->nCable, c.dim, w->Xc)) EmbFailure(context, w->cable, w->mother, kNullCableJacobian);
  // The coordinates of the points are packed one after another from index 1. With nNat = 2 and ip
  // = 3 the offset is 4, so sm[1] and sm[2] read entries 5 and 6.
  const double* sm = w->natCoords + (ip - 1) * w->nNat;  // sm[1..nNat]
  if (c.dim == 2) {
    // T has to be filled before the B routine runs, since that routine takes the cable direction
    // from the first row of T.
    CalcMat_T_EmbCable2D(w->cable, w->nCable, s, oc[c.flagT], w->T, w->Xc);
    CalcMat_B_EmbCable2D(2, w->nCols, w->cable, w->mother, w->nMotherNodes, w->motherType, w->b, sm, w->T, w->Xm);
  } else {
    CalcMat_T_EmbCable3D(w->cable, w->nCable, s, oc[c.flagT], w->T, w->Xc);
    CalcMat_B_EmbCable3D(w->nCols, w->cable, w->mother, w->nNat, w->nMotherNodes, w->motherType, 11, w->b, sm,
                         w->T, w->Xm);
  }
  return J;
}

// K += factor b b^T.
void AddOuter(int n, double factor, const double* b, double** K) {
  // Fills both triangles, so K comes out as a full symmetric matrix. It adds to K, which the
  // caller must have zeroed before the first point.
  for (int i = 1; i <= n; i++) {
    const double fi = factor * b[i];
    for (int j = 1; j <= n; j++) K[i][j] += fi * b[j];
  }
}

// Strain matrix of the mother at sm (nStrain x nCols, mother's strain order), with the
// null, negative and singular Jacobian stops.
void MotherStrainMatrix(int dim, int nCols, int cable, int mother, int nMotherNodes, const double* sm, double** Xm,
                        double** Bm) {
  // In the plane there are two normal strains and one shear, in space three normal strains and
  // three shears. Bm must have this many rows.
  const int nStrain = dim == 2 ? 3 : 6;
  double **dN, **J, **Jinv, **dNdx;
  allocd2(&dN, nMotherNodes, dim);
  allocd2(&J, dim, dim);
  allocd2(&Jinv, dim, dim);
  allocd2(&dNdx, nMotherNodes, dim);
  zerod2(Bm, nStrain, nCols);
  if (dim == 2)
    CalcShapeFuncDerivQuad(nMotherNodes, dN, sm);
  else
    CalcShapeFuncDerivSolidHexa(nMotherNodes, dN, sm);
  // J = Xm^T dN, so J[i][j] is the derivative of coordinate i with respect to natural coordinate
  // j.
  multtd2d2(J, Xm, dN, dim, nMotherNodes, dim);
  const double det = detd2(J, dim);
  // The null test comes first, so a determinant within its tolerance is reported as null even when
  // its sign is negative.
  if (JacobianIsNull(det, dim, dim, J))
    EmbFailure(kCtxEmbB, cable, mother,
               "Jacobian determinant of the mother element is null:\nelement geometry and/or mesh connectivity "
               "must be changed.");
  // A negative determinant means that the mapping is turned inside out at this point, typically
  // through node order or a badly distorted element.
  if (det < 0.0)
    EmbFailure(kCtxEmbB, cable, mother,
               "Jacobian determinant of the mother element is negative:\nelement geometry and/or mesh "
               "connectivity must be changed.");
  if (!invertd2(Jinv, J, dim))
    EmbFailure(kCtxEmbB, cable, mother,
               "Unable to invert the Jacobian matrix of the mother element:\nelement geometry and/or mesh "
               "connectivity must be changed.");
  // Chain rule: with J laid out as above, its inverse multiplies dN from the right without a
  // transpose.
  multd2d2(dNdx, dN, Jinv, nMotherNodes, dim, dim);
  if (dim == 2)
    CalcMat_B_Plane2D(nMotherNodes, Bm, dNdx);
  else
    CalcMat_B_Solid(nMotherNodes, Bm, dNdx);
  freed2(dNdx);
  freed2(Jinv);
  freed2(J);
  freed2(dN);
}

// b_j = sum over the strain components k of v_k Bm[k][j].
void ProjectStrainRow(int nStrain, int nCols, const double* v, double** Bm, double* b) {
  // Reduces the mother's strain matrix to one row, so that b times the mother's displacements is
  // the strain along the cable.
  for (int j = 1; j <= nCols; j++) {
    double s = 0.0;
    for (int k = 1; k <= nStrain; k++) s += v[k] * Bm[k][j];
    b[j] = s;
  }
}

// Linear stiffness K = sum of A E w J b b^T over the points. K is overwritten with this cable's
// share alone, sized on the mother's dofs.
void StiffEmb(const EmbType& c, int nCols, int cable, int mother, int slot, int motherSeq, int motherType,
              int nMotherNodes, int cableProp, const char* oc, const MeshData* mesh, double** K,
              const EmbCableMotherRecord* records) {
  const ElementProperty& p = mesh->ElemProps[cableProp];
  // Only the linear material kind belonging to this cable type may come here; the nonlinear kinds
  // go through StiffEmbNL.
  if (p.MaterialKind != LinearKindOfType(c.typeCode)) InternalError(__FILE__, __LINE__);
  const double E = UniaxialInitialModulus(p.MaterialKind, MaterialOf(mesh, p.MaterialKind, p.MaterialNumber));
  EmbWork w;
  OpenEmb(c, nCols, cable, mother, slot, motherSeq, motherType, nMotherNodes, cableProp, kCtxStiffness, mesh,
          records, &w);
  zerod2(K, nCols, nCols);
  for (int ip = 1; ip <= w.nIP; ip++) {
    double A;
    const double J = EmbPoint(c, ip, kCtxEmbStiffness, oc, &w, &A);
    // weight * J is the length the point stands for. With A = 2, E = 100, weight 1 and J = 3 the
    // factor is 600, and b entries of 0.5 and 0.2 add 60 to their K entry.
    AddOuter(nCols, A * E * w.weight[ip] * J, w.b, K);
  }
  PrintElementStiffMat(nCols, cable, c.typeCode, oc[c.flagKg], K);
  CloseEmb(&w);
}

// Same integral as StiffEmb, but the modulus is the material's tangent and may differ from point
// to point, so it is fetched inside the loop.
void StiffEmbNL(const EmbType& c, int nCols, int cable, int mother, int slot, int iter, int motherSeq,
                int motherType, int nMotherNodes, int cableProp, const char* oc, const MeshData* mesh,
                const Index_HD* indexHD, NLMM_HD* hd, const int* elemToHD, double** K,
                const EmbCableMotherRecord* records) {
  const ElementProperty& p = mesh->ElemProps[cableProp];
  if (!NonlinearKindAllowed(p.MaterialKind, c.typeCode)) InternalError(__FILE__, __LINE__);
  const MaterialRecord& mat = MaterialOf(mesh, p.MaterialKind, p.MaterialNumber);
  EmbWork w;
  OpenEmb(c, nCols, cable, mother, slot, motherSeq, motherType, nMotherNodes, cableProp, kCtxStiffness, mesh,
          records, &w);
  zerod2(K, nCols, nCols);
  for (int ip = 1; ip <= w.nIP; ip++) {
    double A;
    const double J = EmbPoint(c, ip, kCtxEmbStiffness, oc, &w, &A);
    // The state is looked up by cable and integration point, not by mother, so several cables in
    // one mother keep separate histories.
    const double Et = UniaxialTangent(p.MaterialKind, iter, mat, hd, LinePointRecord(indexHD, elemToHD, cable, ip));
    AddOuter(nCols, Et * A * w.weight[ip] * J, w.b, K);
  }
  PrintElementStiffMat(nCols, cable, c.typeCode, oc[c.flagKg], K);
  CloseEmb(&w);
}

// Integrates the uniaxial stress into F = sum of sigma A w J b. F is overwritten and refers to the
// mother's dofs, as a does.
void IntForcesEmbNL(const EmbType& c, int nCols, int cable, int mother, int slot, int motherSeq, int motherType,
                    int nMotherNodes, int cableProp, const char* oc, const MeshData* mesh, const Index_HD* indexHD,
                    NLMM_HD* hd, const int* elemToHD, double** elemTempVar, const double* a, double* F,
                    const EmbCableMotherRecord* records) {
  const ElementProperty& p = mesh->ElemProps[cableProp];
  const int kind = p.MaterialKind;
  if (!NonlinearKindAllowed(kind, c.typeCode)) InternalError(__FILE__, __LINE__);
  const MaterialRecord& mat = MaterialOf(mesh, kind, p.MaterialNumber);
  // Only the 3-D cable carries a thermal strain.
  const double alpha = c.dim == 3 ? ExpansionCoefficient(kind, mat, 1) : 0.0;
  // The initial modulus, not the tangent, scales the thermal term added to the stress below.
  const double E0 = UniaxialInitialModulus(kind, mat);
  EmbWork w;
  OpenEmb(c, nCols, cable, mother, slot, motherSeq, motherType, nMotherNodes, cableProp, kCtxIntForces, mesh,
          records, &w);
  zerod1(F, nCols);
  for (int ip = 1; ip <= w.nIP; ip++) {
    double A;
    const double J = EmbPoint(c, ip, kCtxEmbIntForces, oc, &w, &A);
    // Total strain along the cable, taken from the mother's displacements a. The cable is thus
    // fully bonded: it cannot slip relative to the mother.
    const double eps = dotd1(w.b, a, nCols);
    // elemTempVar is read only for the 3-D cable, which is why the 2-D entry point can pass
    // nullptr. The nodal temperature changes are interpolated with the cable's own N.
    const double epsTh = c.dim == 3 ? alpha * dotd1(w.N, elemTempVar[cable], w.nCable) : 0.0;
    // The record keeps the mechanical strain, the one the law compares the next call with.
    const double sigma =
        UniaxialStress(kind, mat, eps - epsTh, hd, LinePointRecord(indexHD, elemToHD, cable, ip)) + E0 * epsTh;
    const double f = sigma * A * w.weight[ip] * J;
    for (int j = 1; j <= nCols; j++) F[j] += f * w.b[j];
  }
  CloseEmb(&w);
}

}  // namespace

// Writes b[1..nCols], the axial strain of the cable per unit of each mother dof at natural point
// sm. Row 1 of T must hold the cable axis in the coordinates used by Xm.
void CalcMat_B_EmbCable2D(int dim, int nCols, int cable, int mother, int nMotherNodes, int motherType, double* b,
                          const double* sm, double** T, double** Xm) {
  if (dim != 2 || (motherType != _PLANE_STRESS_QUAD && motherType != _PLANE_STRAIN_QUAD) || nCols != 2 * nMotherNodes)
    InternalError(__FILE__, __LINE__);
  double** Bm;
  allocd2(&Bm, 3, nCols);
  MotherStrainMatrix(2, nCols, cable, mother, nMotherNodes, sm, Xm, Bm);
  const double theta = std::atan2(T[1][2], T[1][1]);
  const double co = std::cos(theta), si = std::sin(theta);
  // Strain transformation to direction theta. The shear factor si * co has no 2 because it
  // multiplies the engineering shear strain. At 45 degrees the factors are 0.5 each, so a pure
  // shear of 0.002 gives an axial strain of 0.001. Reversing the cable changes both signs and
  // leaves the products as they were.
  const double v[4] = {0.0, co * co, si * si, si * co};
  ProjectStrainRow(3, nCols, v, Bm, b);
  freed2(Bm);
}

// Space version of CalcMat_B_EmbCable2D. It yields only the row along the cable axis, so it
// accepts no selector other than 11.
void CalcMat_B_EmbCable3D(int nCols, int cable, int mother, int nNat, int nMotherNodes, int motherType,
                          int selector, double* b, const double* sm, double** T, double** Xm) {
  if (motherType != _SOLID_HEXA || nNat != 3 || selector != 11 || nCols != 3 * nMotherNodes)
    InternalError(__FILE__, __LINE__);
  double** Bm;
  allocd2(&Bm, 6, nCols);
  MotherStrainMatrix(3, nCols, cable, mother, nMotherNodes, sm, Xm, Bm);
  const double t1 = T[1][1], t2 = T[1][2], t3 = T[1][3];
  // The order must match the mother's strain rows: normal strains 1, 2, 3, then shears 23, 13, 12.
  // Swapping two entries would still run but mix up the shears.
  const double v[7] = {0.0, t1 * t1, t2 * t2, t3 * t3, t3 * t2, t3 * t1, t2 * t1};
  ProjectStrainRow(6, nCols, v, Bm, b);
  freed2(Bm);
}

void CalcStiffEmbCable2D(int nCols, int cable, int mother, int slot, int motherSeq, int motherType, int nMotherNodes,
                         int cableProp, const char* oc, const MeshData* mesh, double** K,
                         const EmbCableMotherRecord* records) {
  StiffEmb(kEmb2D, nCols, cable, mother, slot, motherSeq, motherType, nMotherNodes, cableProp, oc, mesh, K, records);
}

void CalcStiffEmbCable3D(int nCols, int cable, int mother, int slot, int motherSeq, int motherType, int nMotherNodes,
                         int cableProp, const char* oc, const MeshData* mesh, double** K,
                         const EmbCableMotherRecord* records) {
  StiffEmb(kEmb3D, nCols, cable, mother, slot, motherSeq, motherType, nMotherNodes, cableProp, oc, mesh, K, records);
}

// Linear internal forces F = K a, with K built afresh on each call. Here slot comes before cable
// and mother, while the stiffness function takes it after them; all are int, so the compiler does
// not notice a swap.
void CalcInt_Fg_EmbCable2D(int nCols, int slot, int cable, int mother, int motherSeq, int motherType,
                           int nMotherNodes, int cableProp, const char* oc, const MeshData* mesh, const double* a,
                           double* F, const EmbCableMotherRecord* records) {
  double** K;
  allocd2(&K, nCols, nCols);
  // StiffEmb zeroes K itself. It also obeys the print flag, so asking for forces can print the
  // stiffness matrix too.
  CalcStiffEmbCable2D(nCols, cable, mother, slot, motherSeq, motherType, nMotherNodes, cableProp, oc, mesh, K,
                      records);
  multd2d1(F, K, a, nCols, nCols);
  freed2(K);
}

// Takes its integers in the same order as the 2-D function, with slot ahead of cable. Being K a
// alone, the result contains no thermal part.
void CalcInt_Fg_EmbCable3D(int nCols, int slot, int cable, int mother, int motherSeq, int motherType,
                           int nMotherNodes, int cableProp, const char* oc, const MeshData* mesh, const double* a,
                           double* F, const EmbCableMotherRecord* records) {
  double** K;
  allocd2(&K, nCols, nCols);
  CalcStiffEmbCable3D(nCols, cable, mother, slot, motherSeq, motherType, nMotherNodes, cableProp, oc, mesh, K,
                      records);
  multd2d1(F, K, a, nCols, nCols);
  freed2(K);
}

// iter reaches the tangent evaluation, whereas comb is accepted but has no influence on the
// result.
void CalcStiffEmbCable2D_NL(int comb, int nCols, int cable, int mother, int slot, int iter, int motherSeq,
                            int motherType, int nMotherNodes, int cableProp, const char* oc, const Index_HD* indexHD,
                            const MeshData* mesh, NLMM_HD* nlmmHD, const int* elemToHD, double** K,
                            const EmbCableMotherRecord* records) {
  (void)comb;
  StiffEmbNL(kEmb2D, nCols, cable, mother, slot, iter, motherSeq, motherType, nMotherNodes, cableProp, oc, mesh,
             indexHD, nlmmHD, elemToHD, K, records);
}

void CalcStiffEmbCable3D_NL(int comb, int nCols, int cable, int mother, int slot, int iter, int motherSeq,
                            int motherType, int nMotherNodes, int cableProp, const char* oc, const Index_HD* indexHD,
                            const MeshData* mesh, NLMM_HD* nlmmHD, const int* elemToHD, double** K,
                            const EmbCableMotherRecord* records) {
  (void)comb;
  StiffEmbNL(kEmb3D, nCols, cable, mother, slot, iter, motherSeq, motherType, nMotherNodes, cableProp, oc, mesh,
             indexHD, nlmmHD, elemToHD, K, records);
}

// Neither comb nor iter affects the forces. The nullptr stands for the temperature changes, which
// the 2-D branch does not read.
void CalcInt_Fg_EmbCable2D_NL(int comb, int nCols, int cable, int mother, int slot, int iter, int motherSeq,
                              int motherType, int nMotherNodes, int cableProp, const char* oc,
                              const Index_HD* indexHD, const MeshData* mesh, NLMM_HD* nlmmHD, const int* elemToHD,
                              const double* a, double* F, const EmbCableMotherRecord* records) {
  (void)comb;
  (void)iter;
  IntForcesEmbNL(kEmb2D, nCols, cable, mother, slot, motherSeq, motherType, nMotherNodes, cableProp, oc, mesh, indexHD,
                 nlmmHD, elemToHD, nullptr, a, F, records);
}

// elemTempVar must have a row for this cable with one value per cable node, as it is read at every
// integration point.
void CalcInt_Fg_EmbCable3D_NL(int comb, int nCols, int cable, int mother, int slot, int iter, int motherSeq,
                              int motherType, int nMotherNodes, int cableProp, const char* oc,
                              const Index_HD* indexHD, const MeshData* mesh, NLMM_HD* nlmmHD, const int* elemToHD,
                              double** elemTempVar, const double* a, double* F, const EmbCableMotherRecord* records) {
  (void)comb;
  (void)iter;
  IntForcesEmbNL(kEmb3D, nCols, cable, mother, slot, motherSeq, motherType, nMotherNodes, cableProp, oc, mesh, indexHD,
                 nlmmHD, elemToHD, elemTempVar, a, F, records);
}

// Walks over the mothers and, for each cable node without dofs, finds its natural coordinates and
// interpolates the displacements. The mother's nodal values in pointDispl must be final before the
// call, because results are written into the same table.
void CalcPointDisplEmbCable(const MeshData* mesh, int** present, const int* motherSeq, const int* propIdx,
                            double** pointDispl, char** pointDofCodes, const EmbCableMotherRecord* records) {
  for (int e = 1; e <= mesh->nElements; e++) {
    // Elements without a property or without a mother record are passed over. Index 0 means none
    // in both tables.
    if (propIdx[e] == 0 || motherSeq[e] == 0) continue;
    const EmbCableMotherRecord& rec = records[motherSeq[e]];
    const int type = mesh->ElemProps[propIdx[e]].ElementType;
    const int nE = mesh->ElemNodeCount[e];
    int d;
    switch (type) {
      case _PLANE_STRESS_QUAD:
      case _PLANE_STRAIN_QUAD:
        d = 2;
        break;
      // Shell mothers are located with three coordinates although they have only two natural ones,
      // so d is the size of the coordinates and not of s.
      case _MINDLIN_SHELL_QUAD:
      case _AHMAD_SHELL_QUAD:
      case _SOLID_HEXA:
        d = 3;
        break;
      default:
        InternalError(__FILE__, __LINE__);
    }
    double **Xe, *N;
    allocd2(&Xe, nE, d);
    allocd1(&N, nE);
    CalcMat_ElemNodeCoord(e, type, nE, mesh->ElemNodes, Xe, mesh->PointCoord);
    for (int slot = 1; slot <= rec.nCables; slot++) {
      const int c = rec.cables[slot];
      if (propIdx[c] == 0) InternalError(__FILE__, __LINE__);
      const int cableType = mesh->ElemProps[propIdx[c]].ElementType;
      for (int k = 1; k <= mesh->ElemNodeCount[c]; k++) {
        const int pt = mesh->ElemNodes[c][k];
        bool hasDofs = false;
        // One nonzero code among the six is enough to skip the point: its displacements are then
        // not replaced by interpolated ones.
        for (int i = 1; i <= 6; i++)
          if (pointDofCodes[pt][i] != 0) hasDofs = true;
        if (hasDofs) continue;
        const double* x = mesh->PointCoord[pt];
        double xp[4];
        if (d == 3) {
          xp[1] = x[1];
          xp[2] = x[2];
          xp[3] = x[3];
        } else {
          // Plane elements lie in global axes 2 and 3, so these become the first and second
          // coordinates of the search.
          xp[1] = x[2];
          xp[2] = x[3];
        }
        char failMsg[512];
        std::snprintf(failMsg, sizeof failMsg,
                      "Calculating the natural coordinates in the mother element\nof an embedded cable point\n"
                      "   -> Mother element: %d\n   -> Embedded cable: %d\n   -> Point: %d\n"
                      "\nERROR:\nIterative process could not be completed.\nData file must be checked (element\n"
                      "geometry and/or mesh connectivity).",
                      e, c, pt);
        double s[4] = {0.0, 0.0, 0.0, 0.0};
        bool ok;
        // Must accept the same types as the switch that sets d; a new mother type has to be added
        // to both and to the shape function choice below.
        switch (type) {
          case _PLANE_STRESS_QUAD:
          case _PLANE_STRAIN_QUAD:
          case _SOLID_HEXA:
            ok = Calc_x_to_s_General(type, kMaxIterLocate, d, nE, failMsg, s, Xe, xp);
            break;
          case _MINDLIN_SHELL_QUAD:
          case _AHMAD_SHELL_QUAD: {
            double dist;
            // A point in space need not lie on the shell surface, so this search also returns a
            // distance. It is not used: the point gets the displacement at s.
            ok = Calc_x_to_s_Quad(d, kMaxIterLocate, 2, nE, failMsg, &dist, s, Xe, xp);
            break;
          }
          default:
            InternalError(__FILE__, __LINE__);
        }
        // The same points were located when the mother elements were set up.
        if (!ok) InternalError(__FILE__, __LINE__);
        if (type == _SOLID_HEXA)
          CalcShapeFuncSolidHexa(nE, N, s);
        else
          CalcShapeFuncQuad(nE, N, s);
        // Six components are interpolated, rotations included. At the centre of a 4-node
        // quadrilateral each N is 0.25, so nodal values 0, 0, 4, 4 give 2.
        double u[7] = {0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0};
        for (int n = 1; n <= nE; n++) {
          const double* un = pointDispl[mesh->ElemNodes[e][n]];
          for (int i = 1; i <= 6; i++) u[i] += N[n] * un[i];
        }
        // Assigned rather than added, so a node shared by several cables or mothers keeps the
        // value of the last one visited instead of a sum.
        for (int i = 1; i <= 6; i++) pointDispl[pt][i] = u[i];
        switch (cableType) {
          case _EMB_CABLE_2D:
            // Only translations are marked as present: axes 2 and 3 for a plane cable, all three
            // axes for a space cable, even though six values were stored.
            present[pt][2] = present[pt][3] = 1;
            break;
          case _EMB_CABLE_3D:
            present[pt][1] = present[pt][2] = present[pt][3] = 1;
            break;
          default:
            InternalError(__FILE__, __LINE__);
        }
      }
    }
    freed1(N);
    freed2(Xe);
  }
}

// ---- behaviour-row adapters ----
void EmbCable2DStiffness(const ElementCall& c, double** K) {
  // A cable without a mother returns at once and leaves K as it came in. The same holds for the
  // other adapters, so the caller cannot rely on them to clear the output.
  if (c.mother == 0) return;
  CalcStiffEmbCable2D(c.n, c.element, c.mother, c.slot, c.motherSeq, c.motherType, c.nMotherNodes, c.property,
                      c.OutputControl, c.mesh, K, c.motherRecords);
}
void EmbCable3DStiffness(const ElementCall& c, double** K) {
  if (c.mother == 0) return;
  CalcStiffEmbCable3D(c.n, c.element, c.mother, c.slot, c.motherSeq, c.motherType, c.nMotherNodes, c.property,
                      c.OutputControl, c.mesh, K, c.motherRecords);
}
// c.n is the mother's dof count here, since a cable has no dofs of its own; OpenEmb stops if the
// two disagree.
void EmbCable2DTangent(const ElementCall& c, double** K) {
  if (c.mother == 0) return;
  CalcStiffEmbCable2D_NL(c.combination, c.n, c.element, c.mother, c.slot, c.iteration, c.motherSeq, c.motherType,
                         c.nMotherNodes, c.property, c.OutputControl, c.index, c.mesh, c.table, c.elemToHD, K,
                         c.motherRecords);
}
void EmbCable3DTangent(const ElementCall& c, double** K) {
  if (c.mother == 0) return;
  CalcStiffEmbCable3D_NL(c.combination, c.n, c.element, c.mother, c.slot, c.iteration, c.motherSeq, c.motherType,
                         c.nMotherNodes, c.property, c.OutputControl, c.index, c.mesh, c.table, c.elemToHD, K,
                         c.motherRecords);
}
void EmbCable2DForces(const ElementCall& c, double* F) {
  if (c.mother == 0) return;
  CalcInt_Fg_EmbCable2D_NL(c.combination, c.n, c.element, c.mother, c.slot, c.iteration, c.motherSeq, c.motherType,
                           c.nMotherNodes, c.property, c.OutputControl, c.index, c.mesh, c.table, c.elemToHD, c.a, F,
                           c.motherRecords);
}
// The only adapter that passes temperature changes on, because the 3-D nonlinear forces are the
// only ones here with a thermal strain.
void EmbCable3DForces(const ElementCall& c, double* F) {
  if (c.mother == 0) return;
  CalcInt_Fg_EmbCable3D_NL(c.combination, c.n, c.element, c.mother, c.slot, c.iteration, c.motherSeq, c.motherType,
                           c.nMotherNodes, c.property, c.OutputControl, c.index, c.mesh, c.table, c.elemToHD,
                           c.ElemTempVar, c.a, F, c.motherRecords);
}
