// Element-matrix builders (N, B, linear elastic D), rotations from global to local axes,
// the block transformation of element matrices and the small products on nodal data.
#include <cmath>
#include <cstdio>

#include "elements/kernel.h"
#include "elements/shell_solid.h"
#include "materials/elastic.h"
#include "numcore/numcore.h"

// ---- N, B, D -----------------------------------------------------------------------

void CalcMat_N_Mass(int d, int n, double** N, const double* values) {
  // Only the diagonal of each node's d x d block is written, so the caller must hand over N
  // already zeroed. With d = 3, node 2 fills N[1][4], N[2][5] and N[3][6], all with values[2].
  for (int k = 1; k <= n; k++)
    for (int i = 1; i <= d; i++) N[i][(k - 1) * d + i] = values[k];
}

// Rows are the two normal strains and then the engineering shear strain, which is the sum of both
// cross derivatives; the plane D matrices below use the same row order. Only the nonzero entries
// are set, so B must come in zeroed.
void CalcMat_B_Plane2D(int n, double** B, double** dNdx) {
  for (int k = 1; k <= n; k++) {
    const int c = 2 * k - 1;
    B[1][c] = dNdx[k][1];
    B[2][c + 1] = dNdx[k][2];
    B[3][c] = dNdx[k][2];
    B[3][c + 1] = dNdx[k][1];
  }
}

// Rows 1 to 3 are the normal strains, rows 4 to 6 the engineering shears 23, 13 and 12. A D matrix
// multiplied with this B must follow that order. Entries that are zero by definition are not
// written, so B must be zeroed beforehand.
void CalcMat_B_Solid(int n, double** B, double** dNdx) {
  for (int k = 1; k <= n; k++) {
    // Three unknowns per node: node 2 starts at column 4.
    const int c = 3 * k - 2;
    const double d1 = dNdx[k][1], d2 = dNdx[k][2], d3 = dNdx[k][3];
    B[1][c] = d1;
    B[2][c + 1] = d2;
    B[3][c + 2] = d3;
    B[4][c + 1] = d3;
    B[4][c + 2] = d2;
    B[5][c] = d3;
    B[5][c + 2] = d1;
    B[6][c] = d2;
    B[6][c + 1] = d1;
  }
}

void CalcMat_De_PlaneStress(int n, int m, double nu, double E, double** D) {
  if (n != 3 || m != 3) InternalError(__FILE__, __LINE__);
  zerod2(D, 3, 3);
  // With E = 200 and nu = 0.25, c is 213.3, the coupling term 53.3 and the shear term 80.
  const double c = E / (1.0 - nu * nu);
  D[1][1] = D[2][2] = c;
  D[1][2] = D[2][1] = nu * c;
  // The shear modulus itself, without a factor 2, because B delivers the engineering shear strain.
  D[3][3] = E / (2.0 * (1.0 + nu));
}

void CalcMat_De_PlaneStrain(int n, int m, double nu, double E, double** D) {
  if (n != 3 || m != 3) InternalError(__FILE__, __LINE__);
  zerod2(D, 3, 3);
  // The factor grows without bound as nu approaches 0.5, which is why ReadElasticConstants
  // excludes that value. With E = 200 and nu = 0.25, c is 320, the diagonal 240 and the coupling
  // 80.
  const double c = E / ((1.0 - 2.0 * nu) * (1.0 + nu));
  D[1][1] = D[2][2] = (1.0 - nu) * c;
  D[1][2] = D[2][1] = nu * c;
  D[3][3] = E / (2.0 * (1.0 + nu));
}

void CalcMat_De_Axis(int n, int m, double nu, double E, double** D) {
  if (n != 4 || m != 4) InternalError(__FILE__, __LINE__);
  zerod2(D, 4, 4);
  const double c = E / ((1.0 - 2.0 * nu) * (1.0 + nu));
  // Shear stays in row 3 as in the plane matrices, and the third normal strain comes last, in row
  // 4. A B matrix used with this D must place its rows likewise.
  D[1][1] = D[2][2] = D[4][4] = (1.0 - nu) * c;
  D[1][2] = D[2][1] = D[1][4] = D[4][1] = D[2][4] = D[4][2] = nu * c;
  D[3][3] = E / (2.0 * (1.0 + nu));
}

namespace {

// E and nu of the property's linear isotropic material, checked usable.
void ReadElasticConstants(int property, const MaterialRecord* linIso, const ElementProperty* props, double* E,
                          double* nu) {
  const ElementProperty& p = props[property];
  const ElemFaultContext ctx{"Reading the material of element property record n. %d\n", property, 0, 0};
  // The kind is checked before MaterialNumber is used, since that number is an index into linIso
  // only for a linear isotropic material.
  CheckElemMaterialKind(ctx, p.ElementType, p.MaterialKind, ElasticKindCode(kElasticIsotropic));
  const MaterialRecord& m = linIso[p.MaterialNumber];
  const IsotropicElastic c = IsotropicConstants(m);
  *E = c.E;
  *nu = c.nu;
  // The comparisons are written in negated form so that a NaN constant fails them too. The bounds
  // keep the denominators 1 - nu * nu, 1 - 2 nu and 1 + nu of the D builders away from zero.
  if (!(*E > 0.0) || !(*nu > -1.0 && *nu < 0.5)) {
    char detail[700];
    std::snprintf(detail, sizeof detail, "   -> Material: %s\n   -> Young's modulus: %g\n   -> Poisson's ratio: %g\n",
                  m.Name, *E, *nu);
    ElemDataFault(ctx, p.ElementType, detail,
                  "Invalid elastic constants.\nYoung's modulus must be positive and Poisson's ratio\n"
                  "must lie between -1 and 0.5 (both excluded).");
  }
}

}  // namespace

void CalcMat_D_PlaneStress(int property, int n, int m, double** D, const MaterialRecord* linIso,
                           const ElementProperty* props) {
  double E, nu;
  ReadElasticConstants(property, linIso, props, &E, &nu);
  CalcMat_De_PlaneStress(n, m, nu, E, D);
}

void CalcMat_D_PlaneStrain(int property, int n, int m, double** D, const MaterialRecord* linIso,
                           const ElementProperty* props) {
  double E, nu;
  ReadElasticConstants(property, linIso, props, &E, &nu);
  CalcMat_De_PlaneStrain(n, m, nu, E, D);
}

void CalcMat_D_Axis(int property, int n, int m, double** D, const MaterialRecord* linIso,
                    const ElementProperty* props) {
  double E, nu;
  ReadElasticConstants(property, linIso, props, &E, &nu);
  CalcMat_De_Axis(n, m, nu, E, D);
}

// ---- rotations ---------------------------------------------------------------------

void CalcMat_T_Line2D(int d, int elem, int typeCode, int n, char printFlag, double s, double** T, double** X) {
  if (d != 2) InternalError(__FILE__, __LINE__);
  double t[3];
  CalcVectTangentElem(2, elem, n, s, t, X);
  // Rows are the local axes in global components, so T times a global vector gives local values.
  // Row 2 is the tangent turned by +90 degrees: t = (0.6, 0.8) gives (-0.8, 0.6).
  T[1][1] = t[1];
  T[1][2] = t[2];
  T[2][1] = -t[2];
  T[2][2] = t[1];
  PrintElementTMat(2, elem, typeCode, printFlag, T);
}

void CalcMat_T_Line3D(int elem, int typeCode, char printFlag, int n, double s, double angle, double** T,
                      double** X) {
  double t[4], y[4], z[4];
  CalcVectTangentElem(3, elem, n, s, t, X);
  // For a member along x3 the product of e3 and t vanishes and could not be normalised, so local
  // axis 2 is set directly.
  if (std::fabs(t[1]) < kSmall && std::fabs(t[2]) < kSmall) {
    // Member along x3: local axis 2 is x2.
    y[1] = 0.0;
    y[2] = 1.0;
    y[3] = 0.0;
  } else {
    const double e3[4] = {0.0, 0.0, 0.0, 1.0};
    // This axis is perpendicular to both x3 and the member, hence horizontal. A member along x1
    // gets x2 as local axis 2 and x3 as local axis 3.
    crossd1(y, e3, t);
    normalized1(y, 3);
  }
  crossd1(z, t, y);
  // The angle, in radians, turns local axes 2 and 3 about the member axis. A quarter turn moves
  // axis 2 onto the old axis 3, and axis 3 onto the negative old axis 2; zero leaves both as
  // built.
  const double c = std::cos(angle), sn = std::sin(angle);
  for (int j = 1; j <= 3; j++) {
    T[1][j] = t[j];
    T[2][j] = c * y[j] + sn * z[j];
    T[3][j] = -sn * y[j] + c * z[j];
  }
  PrintElementTMat(3, elem, typeCode, printFlag, T);
}

void CalcMat_T_ElemNormal(int elem, int typeCode, int n, char printFlag, const double* s, double** T, double** X) {
  double normal[4];
  CalcVectNormalElem(elem, 2, n, normal, s, X);
  // CalcMat_T_GCStoCCS_PointCore uses the same triad routine, so equal normals give equal axes at
  // an element's point and at a mesh point.
  CalcOrthonormalTriad(normal, T);
  PrintElementTMat(3, elem, typeCode, printFlag, T);
}

void CalcMat_R_Truss2D(int elem, char printFlag, int** elemNodes, double** R, double** pointCoords) {
  double** X;
  allocd2(&X, 2, 2);
  CalcMat_ElemNodeCoord(elem, _TRUSS_2D, 2, elemNodes, X, pointCoords);
  // A straight 2-node member has the same tangent everywhere, so s = 0 serves for the whole
  // element.
  CalcMat_T_Line2D(2, elem, _TRUSS_2D, 2, printFlag, 0.0, R, X);
  freed2(X);
}

void CalcMat_R_Frame2D(int elem, char printFlag, int** elemNodes, double** R, double** pointCoords) {
  double** X;
  allocd2(&X, 2, 2);
  CalcMat_ElemNodeCoord(elem, _FRAME_2D, 2, elemNodes, X, pointCoords);
  CalcMat_T_Line2D(2, elem, _FRAME_2D, 2, printFlag, 0.0, R, X);
  freed2(X);
}

void CalcMat_R_Truss3D(int elem, char printFlag, int** elemNodes, double** R, double** pointCoords) {
  double** X;
  allocd2(&X, 2, 3);
  CalcMat_ElemNodeCoord(elem, _TRUSS_3D, 2, elemNodes, X, pointCoords);
  CalcMat_T_Line3D(elem, _TRUSS_3D, printFlag, 2, 0.0, 0.0, R, X);
  freed2(X);
}

void CalcMat_R_Frame3D(int elem, double angle, char printFlag, int** elemNodes, double** R, double** pointCoords) {
  double** X;
  allocd2(&X, 2, 3);
  CalcMat_ElemNodeCoord(elem, _FRAME_3D, 2, elemNodes, X, pointCoords);
  // The section angle matters here because a frame bends about local axes 2 and 3; the truss
  // builder above passes zero.
  CalcMat_T_Line3D(elem, _FRAME_3D, printFlag, 2, 0.0, angle, R, X);
  freed2(X);
}

void CalcMat_T_Cable2D(int elem, int n, double s, char printFlag, double** T, double** X) {
  CalcMat_T_Line2D(2, elem, _CABLE_2D, n, printFlag, s, T, X);
}
void CalcMat_T_InterfaceLine2D(int elem, int n, double s, char printFlag, double** T, double** X) {
  CalcMat_T_Line2D(2, elem, _INTERFACE_LINE_2D, n, printFlag, s, T, X);
}
void CalcMat_T_EmbCable2D(int elem, int n, double s, char printFlag, double** T, double** X) {
  CalcMat_T_Line2D(2, elem, _EMB_CABLE_2D, n, printFlag, s, T, X);
}
void CalcMat_T_Cable3D(int elem, int n, double s, char printFlag, double** T, double** X) {
  CalcMat_T_Line3D(elem, _CABLE_3D, printFlag, n, s, 0.0, T, X);
}
void CalcMat_T_TimoshenkoBeam3D(int elem, int n, double s, double angle, char printFlag, double** T, double** X) {
  // On a curved element the tangent changes with s, and the fibre beam also interpolates the angle
  // along the element, so T has to be rebuilt at each integration point.
  CalcMat_T_Line3D(elem, _TIMOSHENKO_BEAM_3D, printFlag, n, s, angle, T, X);
}
void CalcMat_T_InterfaceLine3D(int elem, int n, double s, char printFlag, double** T, double** X) {
  CalcMat_T_Line3D(elem, _INTERFACE_LINE_3D, printFlag, n, s, 0.0, T, X);
}
void CalcMat_T_EmbCable3D(int elem, int n, double s, char printFlag, double** T, double** X) {
  CalcMat_T_Line3D(elem, _EMB_CABLE_3D, printFlag, n, s, 0.0, T, X);
}

void CalcShellNodeNormal(int elem, int type, int n, int localNode, int** elemNodes, double** pointCoords,
                         double* normal) {
  double **X, **S;
  allocd2(&X, n, 3);
  allocd2(&S, n, 2);
  CalcMat_ElemNodeCoord(elem, type, n, elemNodes, X, pointCoords);
  CalcNatCoord(n, S);
  // Row localNode of S holds that node's natural coordinates, so the normal is taken at the node
  // itself and not at the element centre.
  CalcVectNormalElem(elem, 2, n, normal, S[localNode], X);
  freed2(S);
  freed2(X);
}

void CalcMat_T_GCStoCCS_PointCore(int point, int nAdj, const int* adjElems, const int* adjLocalNodes,
                                  const int* elemTypeCode, const int* elemNodeCount, int** elemNodes, double** T,
                                  double** pointCoords) {
  (void)point;
  // The normal of the point: the normalised sum of the unit normals of its shells, so that
  // every shell at the point takes the same axes.
  double sum[4] = {0.0, 0.0, 0.0, 0.0};
  int nShells = 0;
  for (int k = 1; k <= nAdj; k++) {
    const int e = adjElems[k];
    const int type = elemTypeCode[e];
    if (type == 0) InternalError(__FILE__, __LINE__);  // element without a property record
    // Other element types meeting at the point do not influence the axes.
    if (type != _MINDLIN_SHELL_QUAD && type != _AHMAD_SHELL_QUAD) continue;
    const int n = elemNodeCount[e];
    const int local = adjLocalNodes[k];
    if (local < 1 || local > n) InternalError(__FILE__, __LINE__);
    double normal[4];
    CalcShellNodeNormal(e, type, n, local, elemNodes, pointCoords, normal);
    addd1(sum, normal, 3);
    nShells++;
  }
  // A point of no quadrilateral shell has no coplanar system: refuse rather than guess.
  if (nShells == 0) InternalError(__FILE__, __LINE__);
  // The length of the sum depends on how many shells meet and at what angles. Normals (0, 0, 1)
  // and (1, 0, 0) add up to a length of 1.414 and give (0.707, 0, 0.707).
  normalized1(sum, 3);
  CalcOrthonormalTriad(sum, T);
}

void CalcMat_T_GCStoCCS_Point(int point, const char* outputControl, const int* elemPropIndex,
                              const int* elemNodeCount, int** elemNodes, double** T, double** pointCoords,
                              const PointList* pointElemAdjacency, const ElementProperty* props) {
  (void)outputControl;
  const PointList& list = pointElemAdjacency[point];
  const int nAdj = list.count;
  // The types array is indexed by global element number, so it must reach the largest adjacent
  // one. Entries of other elements stay unset, which is harmless as long as the core reads types
  // through the adjacency list only.
  int maxElem = 0;
  for (int k = 1; k <= nAdj; k++)
    if (list.items[k].element > maxElem) maxElem = list.items[k].element;
  int *elems, *locals, *types;
  alloci1(&elems, nAdj);
  alloci1(&locals, nAdj);
  alloci1(&types, maxElem);
  for (int k = 1; k <= nAdj; k++) {
    const int e = list.items[k].element;
    elems[k] = e;
    locals[k] = list.items[k].node;
    const int p = elemPropIndex[e];
    // Property 0 means the element has no record; type 0 passes this on, and the core stops on it.
    types[e] = p == 0 ? 0 : props[p].ElementType;
  }
  CalcMat_T_GCStoCCS_PointCore(point, nAdj, elems, locals, types, elemNodeCount, elemNodes, T, pointCoords);
  freei1(types);
  freei1(locals);
  freei1(elems);
}

// ---- transformation of element matrices --------------------------------------------

void TransformAddElemMat(int b, int N, int nb, double** out, double** M, double** T) {
  // M is overwritten with its transformed blocks, so it must be rebuilt before another call, while
  // out accumulates and must be zeroed by the caller before the first. The fibre beam relies on
  // this to sum its integration points, each with its own T.
  if (b < 1 || nb < 1 || N != nb * b) InternalError(__FILE__, __LINE__);
  double **Blk, **Tmp;
  allocd2(&Blk, b, b);
  allocd2(&Tmp, b, b);
  for (int I = 1; I <= nb; I++)
    for (int J = 1; J <= nb; J++) {
      const int r0 = (I - 1) * b + 1, c0 = (J - 1) * b + 1;
      getsubd2(Blk, M, b, b, r0, c0);
      // The full transformation is block diagonal with T repeated, so block (I, J) becomes T
      // transposed times block times T by itself. For a 2-node beam that means four 6 x 6 products
      // instead of one of 12 x 12.
      multtd2d2(Tmp, T, Blk, b, b, b);
      multd2d2(Blk, Tmp, T, b, b, b);
      setsubd2(M, Blk, b, b, r0, c0);
    }
  freed2(Tmp);
  freed2(Blk);
  addd2(out, M, N, N);
}

void TransformMatTruss(int d, int N, int nb, double** out, double** M, double** R) {
  TransformAddElemMat(d, N, nb, out, M, R);
}

void TransformMatFrame2D(int d, int N, int b, int nb, double** out, double** M, double** R) {
  if (d != 2 || b != 3) InternalError(__FILE__, __LINE__);
  double** T3;
  allocd2(&T3, 3, 3);
  zerod2(T3, 3, 3);
  setsubd2(T3, R, 2, 2, 1, 1);
  // The nodal rotation is about the axis normal to the plane, which an in-plane change of axes
  // leaves unchanged.
  T3[3][3] = 1.0;
  TransformAddElemMat(3, N, nb, out, M, T3);
  freed2(T3);
}

void TransformMatFrame3D(int d, int N, int b, int nb, double** out, double** M, double** R) {
  if (d != 3 || b != 6) InternalError(__FILE__, __LINE__);
  double** T6;
  allocd2(&T6, 6, 6);
  zerod2(T6, 6, 6);
  // The three translations and the three rotations of a node are both vectors, so the same R turns
  // each triple. The zeroing before keeps the two from mixing.
  setsubd2(T6, R, 3, 3, 1, 1);
  setsubd2(T6, R, 3, 3, 4, 4);
  TransformAddElemMat(6, N, nb, out, M, T6);
  freed2(T6);
}

void TransformBeam3DMat(int d, int N, int b, int nb, double** out, double** M, double** R) {
  // The checks for d = 3 and b = 6 are made in TransformMatFrame3D, and the accumulation into out
  // applies here too.
  TransformMatFrame3D(d, N, b, nb, out, M, R);
}

// ---- small products ----------------------------------------------------------------

void MatMatTMultSmall(int n, int m, double** A, double** C, double** B) { multd2td2(C, A, B, m, n, n); }

// C = A transposed times B, with A and B of size n x m and C of size m x m. The result comes first
// here, but between the two factors in MatMatTMultSmall, so the argument lists are not
// interchangeable.
void MatTMatMultSmall(double** C, double** A, double** B, int n, int m) { multtd2d2(C, A, B, m, n, m); }
