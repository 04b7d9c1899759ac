// The words of the stops of a singular stiffness: the free rigid motion and what is
// missing at a dof that nothing holds.
#include "assembly/mechanisms.h"

#include <cmath>
#include <cstdio>

#include "assembly/solvers.h"
#include "assembly/topology.h"
#include "model/mesh.h"
#include "numcore/numcore.h"

namespace {

// "x2" for a direction along a global axis, else its unit components.
std::string DirectionText(const double* d) {
  const double len = std::sqrt(d[1] * d[1] + d[2] * d[2] + d[3] * d[3]);
  char text[96];
  for (int j = 1; j <= 3; j++)
    if (std::fabs(d[j]) >= (1.0 - 1e-9) * len) {
      std::snprintf(text, sizeof text, "x%d", j);
      return text;
    }
  std::snprintf(text, sizeof text, "the direction (%.3g, %.3g, %.3g)", d[1] / len, d[2] / len, d[3] / len);
  return text;
}

// Of the orthonormal vectors v (at least one; 3 components, 1-based), one along a global
// axis where their span holds one, else the first.
void PreferAxis(const std::vector<std::array<double, 4>>& v, double* d) {
  for (int j = 1; j <= 3; j++) {
    double along = 0.0;  // length of the axis' projection on the span (v orthonormal)
    for (const auto& u : v) along += u[static_cast<size_t>(j)] * u[static_cast<size_t>(j)];
    if (along >= 1.0 - 1e-9) {
      d[1] = d[2] = d[3] = 0.0;
      d[j] = 1.0;
      return;
    }
  }
  for (int j = 1; j <= 3; j++) d[j] = v.front()[static_cast<size_t>(j)];
}

// Gram-Schmidt on 3-vectors: the orthonormal ones that the list spans.
std::vector<std::array<double, 4>> Orthonormal(const std::vector<std::array<double, 4>>& in) {
  std::vector<std::array<double, 4>> out;
  for (auto v : in) {
    const double len0 = std::sqrt(v[1] * v[1] + v[2] * v[2] + v[3] * v[3]);
    for (int pass = 0; pass < 2; pass++)
      for (const auto& u : out) {
        const double s = u[1] * v[1] + u[2] * v[2] + u[3] * v[3];
        for (int j = 1; j <= 3; j++) v[static_cast<size_t>(j)] -= s * u[static_cast<size_t>(j)];
      }
    const double len = std::sqrt(v[1] * v[1] + v[2] * v[2] + v[3] * v[3]);
    if (!(len > 1e-6 * len0)) continue;
    for (int j = 1; j <= 3; j++) v[static_cast<size_t>(j)] /= len;
    out.push_back(v);
  }
  return out;
}

// The point that the motion alpha moves most among those with a free dof it moves.
int PointMovedMost(const MeshData* mesh, const MainWorkArrays* w, const double* c, double size, const double* alpha) {
  int best = 0;
  double largest = 0.0;
  for (int p = 1; p <= mesh->nPoints; p++) {
    const char* code = w->PointDofCodes[p];
    const double* x = mesh->PointCoord[p];
    const double r[4] = {0, x[1] - c[1], x[2] - c[2], x[3] - c[3]};
    double th[4] = {0, alpha[4] / size, alpha[5] / size, alpha[6] / size}, g[4];
    crossd1(g, th, r);
    double moved = 0.0;
    bool free = false;
    for (int j = 1; j <= 3; j++) {
      g[j] += alpha[j];
      moved += g[j] * g[j];
      free = free || code[j] == 'F';
    }
    if (!free) {
      // A point whose translations are all held or absent: its rotations.
      moved = 0.0;
      for (int j = 4; j <= 6; j++)
        if (code[j] == 'F') moved += th[j - 3] * th[j - 3] * size * size;
    }
    if (moved > largest * (1.0 + 1e-9)) {
      largest = moved;
      best = p;
    }
  }
  return best;
}

bool IsBarOrCable(int type) {
  return type == _TRUSS_2D || type == _TRUSS_3D || type == _CABLE_2D || type == _CABLE_3D;
}

}  // namespace

std::string FreeMotionText(const MeshData* mesh, const MainWorkArrays* w, const double* c, double size,
                           const std::vector<RigidMotionCoefficients>& free) {
  if (free.empty()) return "";
  // Orthonormal combinations of the free motions, and the rotation part of each.
  const int q = static_cast<int>(free.size());
  std::vector<RigidMotionCoefficients> N;
  for (RigidMotionCoefficients a : free) {
    for (int pass = 0; pass < 2; pass++)
      for (const auto& u : N) {
        double s = 0.0;
        for (int m = 1; m <= 6; m++) s += u[static_cast<size_t>(m)] * a[static_cast<size_t>(m)];
        for (int m = 1; m <= 6; m++) a[static_cast<size_t>(m)] -= s * u[static_cast<size_t>(m)];
      }
    double len = 0.0;
    for (int m = 1; m <= 6; m++) len += a[static_cast<size_t>(m)] * a[static_cast<size_t>(m)];
    len = std::sqrt(len);
    if (!(len > 1e-8)) continue;
    for (int m = 1; m <= 6; m++) a[static_cast<size_t>(m)] /= len;
    N.push_back(a);
  }
  if (N.empty()) return "";
  const int n = static_cast<int>(N.size());
  // M = R^T R of the rotation parts R: its null vectors are the pure translations.
  double **M, **V, *mu;
  allocd2(&M, n, n);
  allocd2(&V, n, n);
  allocd1(&mu, n);
  for (int a = 1; a <= n; a++)
    for (int b = 1; b <= n; b++) {
      M[a][b] = 0.0;
      for (size_t m = 4; m <= 6; m++) M[a][b] += N[static_cast<size_t>(a - 1)][m] * N[static_cast<size_t>(b - 1)][m];
    }
  int nrot;
  double offmax;
  const bool solved = eigjacobi(M, n, mu, V, &nrot, &offmax);
  // In the eigenvectors of M the rotation parts are orthogonal, of squared length mu.
  std::vector<std::array<double, 4>> translations, rotations;
  std::vector<RigidMotionCoefficients> turns;  // the combinations that turn
  std::vector<double> turnMu;
  for (int e = 1; solved && e <= n; e++) {
    RigidMotionCoefficients y{};
    for (int a = 1; a <= n; a++)
      for (int m = 1; m <= 6; m++)
        y[static_cast<size_t>(m)] += V[a][e] * N[static_cast<size_t>(a - 1)][static_cast<size_t>(m)];
    if (mu[e] <= 1e-12) {
      translations.push_back({0.0, y[1], y[2], y[3]});
      continue;
    }
    const double r = std::sqrt(mu[e]);
    rotations.push_back({0.0, y[4] / r, y[5] / r, y[6] / r});
    turns.push_back(y);
    turnMu.push_back(mu[e]);
  }
  freed1(mu);
  freed2(V);
  freed2(M);
  std::string what;
  RigidMotionCoefficients alpha{};
  double d[4];
  translations = Orthonormal(translations);
  if (!translations.empty()) {
    PreferAxis(translations, d);
    what = "a translation along " + DirectionText(d);
    alpha = RigidMotionCoefficients{0.0, d[1], d[2], d[3], 0.0, 0.0, 0.0};
  } else if (!rotations.empty()) {
    PreferAxis(rotations, d);
    what = "a rotation about an axis along " + DirectionText(d);
    // The combination whose rotation part is d (scaled): sum of (theta_e . d / mu_e) y_e.
    for (size_t e = 0; e < turns.size(); e++) {
      const RigidMotionCoefficients& y = turns[e];
      const double share = (y[4] * d[1] + y[5] * d[2] + y[6] * d[3]) / turnMu[e];
      for (size_t m = 1; m <= 6; m++) alpha[m] += share * y[m];
    }
  } else {
    return "";
  }
  const int p = PointMovedMost(mesh, w, c, size, alpha.data());
  char moved[64] = "";
  if (p > 0) std::snprintf(moved, sizeof moved, "point n. %d", p);
  std::string text;
  if (q == 1)
    text = "The free motion is " + what + (p > 0 ? std::string("; it moves ") + moved + "." : std::string("."));
  else
    text = "The supports leave " + std::to_string(q) + " rigid motions free; one is\n" + what +
           (p > 0 ? std::string(", which moves ") + moved + "." : std::string("."));
  return text;
}

std::string MissingHoldText(const MeshData* mesh, const MainWorkArrays* w, int eq) {
  int point = 0, dof = 0;
  if (!EquationPointDof(w, eq, &point, &dof)) return "";
  char text[600];
  if (dof <= 3) {
    // The dof's direction in global axes, and the line of the bars and cables at the point.
    double axis[4] = {0, 0, 0, 0};
    axis[dof] = 1.0;
    const int cs = w->PointSpecialCS[point];
    if (cs != 0) copyd1(axis, mesh->AuxVectors[mesh->CoordSystems[cs].AuxVector[dof]].v, 3);
    const PointList& around = w->PointElemAdjacency[point];
    bool lines = around.count > 0, bars = false, cables = false;
    double line[4] = {0, 0, 0, 0};
    for (int k = 1; k <= around.count && lines; k++) {
      const int e = around.items[k].element, prop = w->ElemPropIndex[e];
      if (prop == 0) continue;
      const int type = mesh->ElemProps[prop].ElementType;
      cables = cables || type == _CABLE_2D || type == _CABLE_3D;
      bars = bars || type == _TRUSS_2D || type == _TRUSS_3D;
      lines = IsBarOrCable(type);
      const int nn = mesh->ElemNodeCount[e];
      const double* a = mesh->PointCoord[mesh->ElemNodes[e][1]];
      for (int j = 2; j <= nn && lines; j++) {
        const double* b = mesh->PointCoord[mesh->ElemNodes[e][j]];
        double dir[4] = {0, b[1] - a[1], b[2] - a[2], b[3] - a[3]};
        const double len = std::sqrt(dotd1(dir, dir, 3));
        if (!(len > 0.0)) continue;
        if (line[1] == 0.0 && line[2] == 0.0 && line[3] == 0.0) {
          for (int i = 1; i <= 3; i++) line[i] = dir[i] / len;
          continue;
        }
        double cr[4];
        crossd1(cr, line, dir);
        lines = std::sqrt(dotd1(cr, cr, 3)) <= 1e-9 * len;
      }
    }
    const double along = dotd1(axis, line, 3);
    double across = 0.0;
    for (int i = 1; i <= 3; i++) across += (axis[i] - along * line[i]) * (axis[i] - along * line[i]);
    if (lines && dotd1(line, line, 3) > 0.0 && std::sqrt(across) > 1e-6) {
      std::snprintf(text, sizeof text,
                    "Point n. %d joins only %s in one line (along %s): straight, they resist nothing\n"
                    "across it. A support or a link across the line is missing there%s.",
                    point, bars && cables ? "bars and cables" : cables ? "cables" : "bars", DirectionText(line).c_str(),
                    cables ? " (a straight cable\ncarries load across itself only under tension in a geometrically "
                             "nonlinear run,\nwhich cables do not take)"
                           : "");
      return text;
    }
  }
  std::snprintf(text, sizeof text,
                "A support or a link is missing at point n. %d, or an element that gives this dof\n"
                "stiffness: the elements around it leave it free.",
                point);
  return text;
}
