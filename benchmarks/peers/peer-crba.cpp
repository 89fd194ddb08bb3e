// The joint-space inertia matrix beside MuJoCo's mj_crb, on the same generated URDF read by both libraries:
// chains (joint frames translated only, and turned as well) and trees (a complete binary tree, four limbs on
// one base), nv 8 to 512, revolute joints about the coordinate axes in turn.
// Ours: crba(model, data, q), in the default convention and in the world one; each call places the joints
// itself (joint calc, liMi, and oMi for WORLD) from q. Theirs: mj_crb alone; the mj_kinematics and mj_comPos
// that it needs run untimed before each round. Both get the same q (mapped by joint name) in every round,
// and the two matrices must agree entry by entry (mapped by joint name) before a round's times count.
#include <mujoco/mujoco.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "peer-harness.hpp"
#include "velkor/algorithm/crba.hpp"
#include "velkor/parsers/urdf.hpp"

namespace {

/// A URDF robot of n moving links; parent(k) gives the link that link k (1 ... n) hangs from, 0 the base.
std::string robotUrdf(int n, const std::function<int(int)>& parent, bool turnedFrames, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> u(-1, 1), mass(0.5, 2.0), diag(0.03, 0.05);
  std::ostringstream s;
  s.precision(17);
  auto link = [&](int k) {
    s << "<link name=\"l" << k << "\"><inertial><origin xyz=\"" << 0.05 * u(rng) << ' ' << 0.05 * u(rng) << ' '
      << 0.05 + 0.02 * u(rng) << "\" rpy=\"0 0 0\"/><mass value=\"" << mass(rng) << "\"/><inertia ixx=\""
      << diag(rng) << "\" ixy=\"" << 0.001 * u(rng) << "\" ixz=\"" << 0.001 * u(rng) << "\" iyy=\"" << diag(rng)
      << "\" iyz=\"" << 0.001 * u(rng) << "\" izz=\"" << diag(rng) << "\"/></inertial></link>\n";
  };
  s << "<robot name=\"generated\">\n";
  link(0);
  for (int k = 1; k <= n; ++k) {
    link(k);
    const char* axis[3] = {"1 0 0", "0 1 0", "0 0 1"};
    s << "<joint name=\"j" << k << "\" type=\"revolute\"><parent link=\"l" << parent(k) << "\"/><child link=\"l"
      << k << "\"/><origin xyz=\"" << 0.02 * u(rng) << ' ' << 0.02 * u(rng) << ' ' << 0.1 + 0.02 * u(rng)
      << "\" rpy=\"";
    if (turnedFrames)
      s << u(rng) << ' ' << u(rng) << ' ' << u(rng);
    else
      s << "0 0 0";
    s << "\"/><axis xyz=\"" << axis[k % 3] << "\"/><limit lower=\"-3\" upper=\"3\" effort=\"1\" velocity=\"1\"/>"
      << "</joint>\n";
  }
  s << "</robot>\n";
  return s.str();
}

struct Shape {
  std::string name;
  bool turnedFrames;
  std::function<int(int, int)> parent;  // (link k, n) -> its parent link
};

/// MuJoCo reads the same document from a file.
mjModel* loadIntoMujoco(const std::string& urdf) {
  char path[] = "/tmp/peer-crba-XXXXXX.urdf";
  const int fd = mkstemps(path, 5);
  if (fd < 0 || write(fd, urdf.data(), urdf.size()) != ssize_t(urdf.size())) peers::agree(false, "temporary file");
  close(fd);
  char error[1000] = "";
  mjModel* m = mj_loadXML(path, nullptr, error, sizeof error);
  unlink(path);
  peers::agree(m != nullptr, std::string("mj_loadXML: ") + error);
  return m;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace velkor;
  // An argument keeps the cases whose name (say "chain, nv 512") contains it.
  const std::string only = argc > 1 ? argv[1] : "";
  const std::vector<Shape> shapes = {
      {"chain", false, [](int k, int) { return k - 1; }},
      {"chain, turned frames", true, [](int k, int) { return k - 1; }},
      {"binary tree", false, [](int k, int) { return k / 2; }},
      // Four limbs of n/4 links on the first link.
      {"four limbs", false, [](int k, int n) {
         const int limb = (n - 1 + 3) / 4;
         return k == 1 ? 0 : ((k - 2) % limb == 0 ? 1 : k - 1);
       }},
  };
  const std::vector<int> sizes = {8, 16, 32, 64, 128, 256, 384, 512};
  const std::vector<std::pair<Convention, std::string>> conventions = {{Convention::LOCAL, "crba (LOCAL, the default)"},
                                                                       {Convention::WORLD, "crba WORLD"}};
  for (const auto& convention : conventions) {
    peers::Table table("Joint-space inertia: " + convention.second + " against mj_crb (after untimed mj_kinematics, "
                       "mj_comPos), per call", "mj_crb");
    for (const Shape& shape : shapes)
      for (const int n : sizes) {
        const std::string name = shape.name + ", nv " + std::to_string(n);
        if (name.find(only) == std::string::npos) continue;
        const std::string urdf = robotUrdf(n, [&](int k) { return shape.parent(k, n); }, shape.turnedFrames, 7u + n);
        Model model;
        urdf::buildModelFromXML(urdf, model);
        Data data(model);
        mjModel* m = loadIntoMujoco(urdf);
        mjData* d = mj_makeData(m);
        peers::agree(model.nv == n && m->nv == n, shape.name + ": both read " + std::to_string(n) + " dofs");
        // Joint j's velocity index in each library.
        std::vector<int> ours(n), theirs(n), qadr(n), jq(n);
        for (int k = 0; k < n; ++k) {
          const std::string name = "j" + std::to_string(k + 1);
          const JointIndex j = model.getJointId(name);
          const int mj = mj_name2id(m, mjOBJ_JOINT, name.c_str());
          peers::agree(j < JointIndex(model.njoints) && mj >= 0, "joint " + name + " in both models");
          ours[k] = model.idx_vs[j];
          jq[k] = model.idx_qs[j];
          theirs[k] = m->jnt_dofadr[mj];
          qadr[k] = m->jnt_qposadr[mj];
        }
        // Several calls per timing, so that the small models' timings last tens of microseconds.
        const int reps = std::max(1, 2048 / n);
        std::mt19937 rng(11u + n);
        std::uniform_real_distribution<double> angle(-3, 3);
        Eigen::VectorXd q(model.nq);
        std::vector<mjtNum> full(std::size_t(n) * n);
        auto prepare = [&](int) {
          for (int k = 0; k < n; ++k) {
            q[jq[k]] = angle(rng);
            d->qpos[qadr[k]] = q[jq[k]];
          }
          mj_kinematics(m, d);
          mj_comPos(m, d);
        };
        auto runOurs = [&](int) {
          for (int r = 0; r < reps; ++r) crba(model, data, q, convention.first);
        };
        auto runTheirs = [&](int) {
          for (int r = 0; r < reps; ++r) mj_crb(m, d);
        };
        auto check = [&](int) {
          mj_fullM(m, full.data(), d->qM);
          const Eigen::MatrixXd M = data.M.selfadjointView<Eigen::Upper>();
          double worst = 0, scale = M.cwiseAbs().maxCoeff();
          for (int a = 0; a < n; ++a)
            for (int b = 0; b < n; ++b)
              worst = std::max(worst, std::abs(M(ours[a], ours[b]) - full[std::size_t(theirs[a]) * n + theirs[b]]));
          // MuJoCo keeps each body's inertia as principal moments and axes, found iteratively: with the
          // products of inertia set to zero the two agree to 1e-15, with them to some 1e-9.
          char what[200];
          std::snprintf(what, sizeof what, "%s nv %d: M differs by %.3g of its largest entry", shape.name.c_str(), n,
                        worst / scale);
          peers::agree(worst <= 1e-7 * scale, what);
        };
        peers::Comparison c = peers::compare(n >= 256 ? 61 : 201, prepare, runOurs, runTheirs, check);
        c.ours_us /= reps;
        c.theirs_us /= reps;
        table.row(name, c);
        mj_deleteData(d);
        mj_deleteModel(m);
      }
  }
  return 0;
}
