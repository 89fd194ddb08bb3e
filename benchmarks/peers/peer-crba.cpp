// The joint-space inertia matrix beside MuJoCo's mj_crb, on the same generated URDF read by both libraries:
// chains (joint frames translated only, and turned as well) and trees (a complete binary tree, four limbs on
// one base), nv 8 to 512, revolute joints about the coordinate axes in turn.
// Ours: crba(model, data, q), in the default convention and in the world one; each call places the joints
// itself (joint calc, liMi, and oMi for WORLD) from q. Theirs: mj_crb alone, the mj_kinematics and mj_comPos
// that it needs run untimed before each round; and, in a last table, all three timed, from q to M as ours.
// Both get the same q (mapped by joint name) in every round, and the two matrices must agree entry by entry
// (mapped by joint name) before a round's times count.
//   peer-crba [CASE]                 the tables (the cases whose name contains CASE)
//   peer-crba --urdf SHAPE N PATH    writes the generated robot of N links to PATH
//   peer-crba --serve PATH QFILE     the C++ side of benchmarks/python/bench_peers_crba.py (see serve())
#include <mujoco/mujoco.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iostream>
#include <random>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "peer-harness.hpp"
#include "velkor/algorithm/crba.hpp"
#include "velkor/algorithm/kinematics.hpp"
#include "velkor/parsers/mjcf.hpp"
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

/// The generated robots.
const std::vector<Shape>& shapes() {
  static const std::vector<Shape> all = {
      {"chain", false, [](int k, int) { return k - 1; }},
      {"chain, turned frames", true, [](int k, int) { return k - 1; }},
      {"binary tree", false, [](int k, int) { return k / 2; }},
      // Four limbs of n/4 links on the first link.
      {"four limbs", false, [](int k, int n) {
         const int limb = (n - 1 + 3) / 4;
         return k == 1 ? 0 : ((k - 2) % limb == 0 ? 1 : k - 1);
       }},
  };
  return all;
}

std::string shapeUrdf(const Shape& shape, int n) {
  return robotUrdf(n, [&](int k) { return shape.parent(k, n); }, shape.turnedFrames, 7u + unsigned(n));
}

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

/// Serves benchmarks/python/bench_peers_crba.py, which times the module's crba from Python between this
/// program's batches, on one core: MuJoCo's path from q to the dense matrix (mj_kinematics, mj_comPos, mj_crb
/// and mj_fullM) and our library's crba alone, on the robot of `path` (URDF or MJCF, read by both) at our
/// configuration read from `qfile` (nq doubles), mapped onto MuJoCo's qpos by joint name. The two matrices
/// must agree first. Then each line "mujoco COUNT" or "crba COUNT" is answered with the ns per call of one
/// batch of COUNT calls.
int serve(const std::string& path, const std::string& qfile) {
  using namespace velkor;
  Model model;
  if (path.size() > 5 && path.compare(path.size() - 5, 5, ".urdf") == 0) {
    urdf::buildModel(path, model);
  } else {
    RigidConstraintModelVector constraints;
    mjcf::buildModel(path, model, constraints);
  }
  Data data(model);
  Eigen::VectorXd q(model.nq);
  std::ifstream in(qfile, std::ios::binary);
  in.read(reinterpret_cast<char*>(q.data()), std::streamsize(sizeof(double) * std::size_t(model.nq)));
  peers::agree(bool(in), qfile + " holds the model's q");
  char error[1000] = "";
  mjModel* m = mj_loadXML(path.c_str(), nullptr, error, sizeof error);
  peers::agree(m != nullptr, std::string("mj_loadXML: ") + error);
  mjData* d = mj_makeData(m);
  const int nv = model.nv;
  peers::agree(m->nv == nv, "both read " + std::to_string(nv) + " dofs");
  // MuJoCo's dof of each of ours; a free joint's linear velocity is its body's in the world frame (ours: in
  // the joint's frame), so its placement goes into qpos and its rotation into the comparison.
  forwardKinematics(model, data, q);
  std::vector<int> dof(std::size_t(nv), -1);
  std::vector<std::pair<int, int>> freeJoints;  // (our first dof, MuJoCo's body)
  for (JointIndex j = 1; j < JointIndex(model.njoints); ++j) {
    int mj = mj_name2id(m, mjOBJ_JOINT, model.names[j].c_str());
    // A joint that the file leaves unnamed (humanoid100.xml's free bodies) has no name in MuJoCo's model: both
    // list the joints in the file's order (the matrices' agreement below checks the pairing).
    if (mj < 0 && m->njnt == model.njoints - 1) mj = int(j) - 1;
    peers::agree(mj >= 0, "joint " + model.names[j] + " in both models");
    const int iq = model.idx_qs[j], iv = model.idx_vs[j], qadr = m->jnt_qposadr[mj], vadr = m->jnt_dofadr[mj];
    if (m->jnt_type[mj] == mjJNT_FREE && model.nvs[j] == 6) {
      const Eigen::Quaterniond r(data.oMi[j].rotation());
      const Eigen::Vector3d& p = data.oMi[j].translation();
      const double pose[7] = {p.x(), p.y(), p.z(), r.w(), r.x(), r.y(), r.z()};
      std::copy(pose, pose + 7, d->qpos + qadr);
      freeJoints.emplace_back(iv, m->jnt_bodyid[mj]);
    } else {
      peers::agree(m->jnt_type[mj] == mjJNT_HINGE && model.nqs[j] == 1 && model.nvs[j] == 1,
                   "joint " + model.names[j] + ": a free joint or a hinge in both");
      d->qpos[qadr] = q[iq];
    }
    for (int k = 0; k < model.nvs[j]; ++k) dof[std::size_t(iv + k)] = vadr + k;
  }
  std::vector<mjtNum> full(std::size_t(nv) * std::size_t(nv));
  auto theirs = [&] {
    mj_kinematics(m, d);
    mj_comPos(m, d);
    mj_crb(m, d);
    mj_fullM(m, full.data(), d->qM);
  };
  theirs();
  crba(model, data, q);
  Eigen::MatrixXd mapped(nv, nv), T = Eigen::MatrixXd::Identity(nv, nv);
  for (int a = 0; a < nv; ++a)
    for (int b = 0; b < nv; ++b) mapped(a, b) = full[std::size_t(dof[a]) * std::size_t(nv) + std::size_t(dof[b])];
  for (const auto& [iv, body] : freeJoints)
    T.block<3, 3>(iv, iv) = Eigen::Map<const Eigen::Matrix<double, 3, 3, Eigen::RowMajor>>(d->xmat + 9 * body);
  const Eigen::MatrixXd expected = T.transpose() * mapped * T, ours = data.M.selfadjointView<Eigen::Upper>();
  const double worst = (ours - expected).cwiseAbs().maxCoeff(), scale = expected.cwiseAbs().maxCoeff();
  char what[200];
  std::snprintf(what, sizeof what, "%s: M differs by %.3g of its largest entry", path.c_str(), worst / scale);
  peers::agree(worst <= 1e-7 * scale, what);
  std::printf("ready nv %d, M agrees to %.2g of its largest entry\n", nv, worst / scale);
  std::fflush(stdout);
  std::string name;
  long count = 0;
  volatile double sink = 0;
  while (std::cin >> name >> count) {
    const bool ours = name == "crba";
    peers::agree(ours || name == "mujoco", "a call named crba or mujoco, not " + name);
    const auto start = std::chrono::steady_clock::now();
    for (long k = 0; k < count; ++k) {
      if (ours)
        sink = sink + crba(model, data, q)(0, 0);
      else
        theirs(), sink = sink + full[0];
    }
    const std::chrono::duration<double, std::nano> elapsed = std::chrono::steady_clock::now() - start;
    std::printf("%.1f\n", elapsed.count() / double(std::max(count, 1L)));
    std::fflush(stdout);
  }
  mj_deleteData(d);
  mj_deleteModel(m);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace velkor;
  const std::string first = argc > 1 ? argv[1] : "";
  if (first == "--serve" && argc == 4) return serve(argv[2], argv[3]);
  // `--urdf SHAPE N PATH` writes the generated robot (a shape named as in the tables, N links) for the script.
  if (first == "--urdf" && argc == 5) {
    for (const Shape& shape : shapes())
      if (shape.name == argv[2]) {
        std::ofstream(argv[4]) << shapeUrdf(shape, std::atoi(argv[3]));
        return 0;
      }
    std::fprintf(stderr, "peer-crba: no shape %s\n", argv[2]);
    return 2;
  }
  // An argument keeps the cases whose name (say "chain, nv 512") contains it.
  const std::string only = first;
  const std::vector<int> sizes = {8, 16, 32, 64, 128, 256, 384, 512};
  struct Run {
    Convention convention;
    bool theirs_from_q;  // time mj_kinematics and mj_comPos with mj_crb
    std::string title, theirs;
  };
  const std::vector<Run> runs = {
      {Convention::LOCAL, false, "crba (LOCAL, the default) against mj_crb (after untimed mj_kinematics, mj_comPos)",
       "mj_crb"},
      {Convention::WORLD, false, "crba WORLD against mj_crb (after untimed mj_kinematics, mj_comPos)", "mj_crb"},
      {Convention::LOCAL, true, "crba (LOCAL, the default) against mj_kinematics + mj_comPos + mj_crb, both from q",
       "all three"},
  };
  for (const Run& run : runs) {
    peers::Table table("Joint-space inertia: " + run.title + ", per call", run.theirs);
    for (const Shape& shape : shapes())
      for (const int n : sizes) {
        const std::string name = shape.name + ", nv " + std::to_string(n);
        if (name.find(only) == std::string::npos) continue;
        const std::string urdf = shapeUrdf(shape, n);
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
          for (int r = 0; r < reps; ++r) crba(model, data, q, run.convention);
        };
        auto runTheirs = [&](int) {
          for (int r = 0; r < reps; ++r) {
            if (run.theirs_from_q) {
              mj_kinematics(m, d);
              mj_comPos(m, d);
            }
            mj_crb(m, d);
          }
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
