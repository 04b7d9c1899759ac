// Faces of the thermal hexahedron: set-up, face rule, convection and radiation matrices.
#include "thermal/thermal_faces.h"

#include <cmath>
#include <cstdio>

#include "elements/kernel.h"
#include "model/outputcontrol.h"
#include "numcore/numcore.h"

namespace {

// Ends the run through errexit and is marked noreturn, so callers need no return of their own
// after it. The context is printed through "%s", so a percent sign in it, say in a pattern's name,
// comes out as it stands.
[[noreturn]] void FaceFault(const std::string& where, const char* msg) {
  std::fprintf(stderr, "%s", where.c_str());
  errexit(msg, 0);
}

// fmt must hold one integer conversion; text beyond 159 characters is cut.
std::string Format(const char* fmt, int v) {
  char buf[160];
  std::snprintf(buf, sizeof buf, fmt, v);
  return buf;
}

const char* const kConvLine =
    "Calculating the surface covection heat transfer contribution\nto the global conduction matrix:\n";
const char* const kRadLine =
    "Calculating the surface radiation heat transfer contribution\nto the global conduction matrix:\n";
const char* const kConvBlock = "   -> Block name: <SURFACE_CONVECTION_HEAT_TRANSFER>\n";
const char* const kRadBlock = "   -> Block name: <SURFACE_RADIATION_HEAT_TRANSFER>\n";

void PrintFaceMatrices(char flag, const char* kind, int elem, int n, double** F, double** KCg) {
  if (flag != 'Y') return;
  std::printf("\nSurface %s heat transfer matrix (_SOLID_HEXA_THERMAL):\n", kind);
  std::printf("Element n. %d\n", elem);
  printd2(F, n, n, stdout, "CSV", "NoNumbers", "", 1, 'E', 18, 10);
  std::printf("\nConductivity matrix KCg with surface %s heat transfer matrix (_SOLID_HEXA_THERMAL):\n", kind);
  std::printf("Element n. %d\n", elem);
  printd2(KCg, n, n, stdout, "CSV", "NoNumbers", "", 1, 'E', 18, 10);
}

// Face matrix of coefficient c(N) at each point, added into KCg.
template <class C>
void AddFaceMatrix(const MeshData* mesh, const HexaFace& f, int intType, int intNumber, const std::string& patternCtx,
                   const std::string& areaCtx, C coefficient, char flag, const char* kind, double** KCg) {
  // F has the size of the whole element, not of the face, so rows of nodes off the face stay zero
  // and both the sum and the print use element numbering.
  double** F;
  allocd2(&F, f.n, f.n);
  zerod2(F, f.n, f.n);
  IntegrateHexaFace(mesh, f, intType, intNumber, patternCtx, areaCtx, [&](const double* N, double wdA) {
    const double h = coefficient(N) * wdA;
    // f.nodes maps face positions to element positions. Example: at the centre of a 4-node face
    // each N is 0.25, so h = 8 adds 0.5 to each of 16 entries, 8 in all.
    for (int i = 1; i <= f.nf; i++)
      for (int j = 1; j <= f.nf; j++) F[f.nodes[i]][f.nodes[j]] += h * N[i] * N[j];
  });
  // Adds to KCg without clearing it, so the conductivity matrix, which overwrites its target when
  // built, has to be there first.
  for (int i = 1; i <= f.n; i++)
    for (int j = 1; j <= f.n; j++) KCg[i][j] += F[i][j];
  PrintFaceMatrices(flag, kind, f.elem, f.n, F, KCg);
  freed2(F);
}

}  // namespace

double FaceInterpolate(const double* N, const double* v, int nf) {
  double s = 0.0;
  for (int i = 1; i <= nf; i++) s += N[i] * v[i];
  return s;
}

// Gives the coefficient that, multiplied by Tf - Ts, yields e sigma (Tf^4 - Ts^4) in kelvin, by
// factoring the difference of fourth powers. Example: 300 K and 400 K give (90000 + 160000) * 700
// = 1.75e8, and times -100 that is -1.75e10 = 300^4 - 400^4.
double RadiationCoefficient(double e, double sigma, double Tf, double Ts) {
  const double tf = Tf + 273.15, ts = Ts + 273.15;
  // 546.3 is twice 273.15, so the last factor is the sum of both temperatures in kelvin.
  return e * sigma * (tf * tf + ts * ts) * (Tf + Ts + 546.3);
}

void SetUpHexaFace(const MeshData* mesh, int elem, int n, int face, const std::string& where, HexaFace* f) {
  if (n != 8 && n != 20) InternalError(__FILE__, __LINE__);
  if (face < 1 || face > 6) FaceFault(where + Format("   -> Face: %d\n", face), "Invalid face number.");
  f->elem = elem;
  f->face = face;
  f->n = n;
  f->nf = n == 8 ? 4 : 8;
  unsigned char flag = 0;
  int listed[9];
  CalcNodeFaceSolidHexa(face, n, &flag, listed);
  f->reversed = flag != 0;
  // A reversed face is walked the other way round from the same first node: for 4 nodes the listed
  // positions are taken as 1, 4, 3, 2, for 8 nodes as 1, 8, 7, 6, 5, 4, 3, 2. Odd positions stay
  // odd.
  for (int i = 1; i <= f->nf; i++) f->nodes[i] = f->reversed && i > 1 ? listed[f->nf + 2 - i] : listed[i];
  for (int i = 1; i <= f->nf; i++) {
    // Goes from the face position to the element node, then to the mesh point, so the nodes must
    // already be in their final order.
    const double* x = mesh->PointCoord[mesh->ElemNodes[elem][f->nodes[i]]];
    for (int d = 1; d <= 3; d++) f->Xf[i][d] = x[d];
  }
}

void FaceNodeValues(const HexaFace& f, int m, const double* values, const std::string& where, double* v) {
  if (m != 1 && m != f.nf)
    FaceFault(where + Format("   -> Number of values: %d\n", m),
              "The number of values must be 1 or the number of face nodes.");
  for (int i = 1; i <= f.nf; i++) {
    // Must stay the same re-ordering as in SetUpHexaFace, or values land on the wrong nodes.
    // Example: values 10, 20, 30, 40 on a reversed 4-node face become 10, 40, 30, 20.
    const int k = f.reversed && i > 1 ? f.nf + 2 - i : i;
    v[i] = m == 1 ? values[1] : values[k];
  }
}

void HexaFaceRule(const MeshData* mesh, int elem, int intType, int intNumber, const std::string& patternCtx,
                  int* c1, int* c2, const double** a1, const double** w1, const double** a2, const double** w2) {
  *c1 = *c2 = 3;
  if (intNumber != 0) {
    if (intNumber < 0 || intNumber > mesh->nIntegrations)
      FaceFault(patternCtx + Format("   -> Integration pattern: %d\n", intNumber),
                "Invalid integration pattern number.");
    const NumericalIntegration& r = mesh->Integrations[intNumber];
    *c1 = Integ_G_S1(r);
    *c2 = Integ_G_S2(r);
    // A pattern must give both counts; the 3 x 3 default does not fill in for a missing one.
    if (*c1 == 0 || *c2 == 0)
      FaceFault(patternCtx + "   -> Specified integration name: " + r.Name + "\n",
                "Integration pattern is incomplete.\nThe parameters _G_S1_k and/or _G_S2_k are missing.");
  }
  GetLineIntegrationRule(elem, intType, intNumber, *c1, a1, w1);
  GetLineIntegrationRule(elem, intType, intNumber, *c2, a2, w2);
}

// Besides the area factor it leaves the shape functions at s in N, which IntegrateHexaFace hands
// to its callback.
double HexaFaceArea(const HexaFace& f, const double* s, double* N, const std::string& areaCtx) {
  double dNbuf[9][3];
  double* dN[9];
  for (int i = 0; i <= 8; i++) dN[i] = dNbuf[i];
  CalcShapeFuncQuad(f.nf, N, s);
  CalcShapeFuncDerivQuad(f.nf, dN, s);
  double jb[4][3] = {};  // J (3 x 2): the face's tangents along s1, s2 as columns
  double* J[4] = {nullptr, jb[1], jb[2], jb[3]};
  for (int b = 1; b <= 2; b++)
    for (int d = 1; d <= 3; d++)
      for (int i = 1; i <= f.nf; i++) J[d][b] += f.Xf[i][d] * dN[i][b];
  // Cross product of the two tangents; its length is the area per unit of s1 and s2, and reversing
  // the face changes only its sign. A flat 2 x 4 face has tangents of length 1 and 2, so dA = 2,
  // and over the natural square of area 4 that makes 8.
  const double c1 = J[2][1] * J[3][2] - J[3][1] * J[2][2];
  const double c2 = J[3][1] * J[1][2] - J[1][1] * J[3][2];
  const double c3 = J[1][1] * J[2][2] - J[2][1] * J[1][2];
  const double dA = std::sqrt(c1 * c1 + c2 * c2 + c3 * c3);
  // Null against the lengths of the tangents: a face of any size in any units.
  if (JacobianIsNull(dA, 3, 2, J)) FaceFault(areaCtx, "Jacobian determinant is null:\nelement face geometry and/or mesh connectivity must be changed.");
  return dA;
}

void CalcSurfConvHeatTransferMatSolidHexaThermal(int elem, int n, int k, const char* OutputControl,
                                                 const MeshData* mesh, double** KCg) {
  if (k < 1 || k > mesh->nConvections) InternalError(__FILE__, __LINE__);
  const SurfaceConvection& r = mesh->Convections[k];
  const std::string head = std::string("\n") + kConvLine + kConvBlock + Format("   -> Counter: %d\n", k);
  HexaFace f;
  SetUpHexaFace(mesh, elem, n, r.Face, head + Format("   -> Element: %d\n", elem), &f);
  double h[9];
  // h follows the order of f.nodes, the same as N in the callback, so the two can be multiplied
  // position by position.
  FaceNodeValues(f, r.ValueCount, r.Values, head + Format("   -> Element: %d\n", elem), h);
  AddFaceMatrix(mesh, f, r.IntegrationType, r.IntegrationNumber, head + "   -> Element type: _SOLID_HEXA_THERMAL\n",
                std::string("\n") + kConvLine + Format("   -> Element: %d\n", elem),
                [&](const double* N) { return FaceInterpolate(N, h, f.nf); },
                OutputControl[OC_PRINT_MAT_KCG_SURF_CONV_HEAT_TRANSFER_SOLID_HEXA_THERMAL], "convection", KCg);
}

void CalcSurfRadHeatTransferMatSolidHexaThermal(int elem, int n, int k, const char* OutputControl,
                                                const FaceFluidTemperatures* fluid, const double* Te,
                                                const MeshData* mesh, double** KCg) {
  if (k < 1 || k > mesh->nRadiations) InternalError(__FILE__, __LINE__);
  const SurfaceRadiation& r = mesh->Radiations[k];
  const std::string head = std::string("\n") + kRadLine + kRadBlock + Format("   -> Counter: %d\n", k);
  HexaFace f;
  SetUpHexaFace(mesh, elem, n, r.Face, head + Format("   -> Element: %d\n", elem), &f);
  double e[9], Tf[9], Ts[9];
  FaceNodeValues(f, r.ValueCount, r.Values, head + Format("   -> Element: %d\n", elem), e);
  // The table lists the fluid temperatures in the face's own order: re-order as the nodes.
  const double* listed = fluid->T[elem][r.Face];
  // A radiation record needs fluid temperatures for its face; a null entry is an internal error,
  // not a message about the data.
  if (listed == nullptr) InternalError(__FILE__, __LINE__);
  FaceNodeValues(f, f.nf, listed, head, Tf);
  // Read through f.nodes, which is already re-ordered, so Ts needs no FaceNodeValues.
  for (int i = 1; i <= f.nf; i++) Ts[i] = Te[f.nodes[i]];
  const double sigma = r.Sigma;
  AddFaceMatrix(mesh, f, r.IntegrationType, r.IntegrationNumber, head + "   -> Element type: _SOLID_HEXA_THERMAL\n",
                std::string("\n") + kRadLine + Format("   -> Element: %d\n", elem),
                [&](const double* N) {
                  // Temperatures are interpolated first and the coefficient formed at the point,
                  // because it is not linear in them. The matrix therefore belongs to this Te and
                  // must be rebuilt when Te changes.
                  return RadiationCoefficient(FaceInterpolate(N, e, f.nf), sigma, FaceInterpolate(N, Tf, f.nf),
                                              FaceInterpolate(N, Ts, f.nf));
                },
                OutputControl[OC_PRINT_MAT_KCG_SURF_RAD_HEAT_TRANSFER_SOLID_HEXA_THERMAL], "radiation", KCg);
}

void CalcSurfRadHeatTransferMat(int elem, int n, int property, const char* OutputControl,
                                const FaceFluidTemperatures* fluid, const double* Te, const MeshData* mesh,
                                double** KCg) {
  const int type = mesh->ElemProps[property].ElementType;
  // The whole list is searched, since an element may have several radiation records, each added by
  // its own call.
  for (int k = 1; k <= mesh->nRadiations; k++) {
    if (mesh->Radiations[k].Element != elem) continue;
    // Tested only after a record names this element, so elements of other types without radiation
    // pass through untouched.
    if (type != _SOLID_HEXA_THERMAL) {
      std::fprintf(stderr, "\n%s%s   -> Counter: %d\n   -> Element: %d\n   -> Element type: %s\n", kRadLine, kRadBlock,
                   k, elem, GetElementTypeInfo(type).keyword);
      errexit("Surface radiation heat transfer cannot be applied to this element type.", 0);
    }
    CalcSurfRadHeatTransferMatSolidHexaThermal(elem, n, k, OutputControl, fluid, Te, mesh, KCg);
  }
}
