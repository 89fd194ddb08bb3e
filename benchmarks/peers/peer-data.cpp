// Making and copying the workspace of a model beside MuJoCo's mjData: `Data(model)` against `mj_makeData`,
// `Data(other)` against `mj_copyData` into a new mjData, on serial hinge chains of nv 64 to 512 and on MuJoCo's
// sample 22_humanoids.xml (nv 594). Both libraries read the same MJCF file. Times are side by side (the
// harness alternates them); memory is what one workspace adds to the resident set of the process, each
// measured alone after the allocator has given back what it could.
#include <malloc.h>
#include <mujoco/mujoco.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "peer-harness.hpp"
#include "velkor/multibody/data.hpp"
#include "velkor/parsers/mjcf.hpp"

namespace {

const char* const kHumanoids = "/usr/share/mujoco/model/humanoid/22_humanoids.xml";

/// An MJCF file of a serial chain of `nv` hinges about x, y and z in turn: nested bodies of up to six hinges
/// each (MuJoCo's limit), at most 90 of them (its XML reader refuses an element nesting much deeper), each
/// with its own inertial.
std::string writeChain(int nv) {
  const int per_body = (nv + 89) / 90, bodies = (nv + per_body - 1) / per_body;
  const char* const axes[] = {"1 0 0", "0 1 0", "0 0 1"};
  std::ostringstream xml;
  xml << "<mujoco model=\"chain\">\n<worldbody>\n";
  for (int b = 0, j = 0; b < bodies; ++b) {
    xml << "<body name=\"b" << b << "\" pos=\"0 0 0.1\">";
    for (int k = 0; k < per_body && j < nv; ++k, ++j)
      xml << "<joint name=\"j" << j << "\" type=\"hinge\" axis=\"" << axes[j % 3] << "\"/>";
    xml << "<inertial pos=\"0 0 0.05\" mass=\"1\" diaginertia=\"0.01 0.01 0.002\"/>\n";
  }
  for (int b = 0; b < bodies; ++b) xml << "</body>";
  xml << "\n</worldbody>\n</mujoco>\n";
  const std::string path = "/tmp/peer-data-chain-" + std::to_string(nv) + "-" + std::to_string(getpid()) + ".xml";
  std::ofstream(path) << xml.str();
  return path;
}

/// Resident bytes of this process.
long residentBytes() {
  long pages = 0, resident = 0;
  std::ifstream("/proc/self/statm") >> pages >> resident;
  return resident * sysconf(_SC_PAGESIZE);
}

/// What `make` adds to the resident set while its result lives (`release` frees it afterwards).
template <typename Make, typename Release>
double residentMB(Make make, Release release) {
  malloc_trim(0);
  const long before = residentBytes();
  auto made = make();
  const long after = residentBytes();
  release(made);
  return double(after - before) / 1e6;
}

struct Case {
  std::string name, path;  // the file to read, or a chain of `chain_nv` hinges written for the run
  int chain_nv;
};

struct Result {
  std::string row;
  peers::Comparison make, copy;
  double ours_mb, theirs_mb;
};

Result run(Case c) {
  if (c.chain_nv > 0) c.path = writeChain(c.chain_nv);
  velkor::Model model;
  velkor::RigidConstraintModelVector constraints;
  velkor::mjcf::buildModel(c.path, model, constraints);
  char error[1000] = "";
  mjModel* m = mj_loadXML(c.path.c_str(), nullptr, error, sizeof error);
  if (c.chain_nv > 0) std::remove(c.path.c_str());
  if (!m) {
    std::fprintf(stderr, "peer-data: MuJoCo cannot load %s: %s\n", c.path.c_str(), error);
    std::exit(1);
  }
  Result result;
  result.row = c.name + " (nv " + std::to_string(model.nv) + ")";
  peers::agree(model.nv == m->nv, result.row + ": MuJoCo's nv is " + std::to_string(m->nv));

  std::unique_ptr<velkor::Data> ours;
  mjData* theirs = nullptr;
  const auto check = [&](int) {
    peers::agree(ours && ours->tau.size() == m->nv && theirs != nullptr, result.row + ": both workspaces made");
    ours.reset();
    mj_deleteData(theirs);
    theirs = nullptr;
  };
  const auto nothing = [](int) {};
  result.make = peers::compare(
      15, nothing, [&](int) { ours.reset(new velkor::Data(model)); }, [&](int) { theirs = mj_makeData(m); }, check);

  const velkor::Data source(model);
  mjData* source_mj = mj_makeData(m);
  result.copy = peers::compare(
      15, nothing, [&](int) { ours.reset(new velkor::Data(source)); },
      [&](int) { theirs = mj_copyData(nullptr, m, source_mj); }, check);
  mj_deleteData(source_mj);

  result.ours_mb = residentMB([&] { return new velkor::Data(model); }, [](velkor::Data* d) { delete d; });
  result.theirs_mb = residentMB([&] { return mj_makeData(m); }, [](mjData* d) { mj_deleteData(d); });
  mj_deleteModel(m);
  return result;
}

}  // namespace

int main() {
  std::vector<Case> cases;
  for (const int nv : {64, 128, 256, 512}) cases.push_back({"hinge chain", "", nv});
  if (std::ifstream(kHumanoids).good())
    cases.push_back({"22_humanoids.xml", kHumanoids, 0});
  else
    std::printf("(%s not found: apt-get install libmujoco-samples)\n", kHumanoids);
  std::vector<Result> results;
  for (const Case& c : cases) results.push_back(run(c));

  const peers::Table make_table("Data(model) against mj_makeData", "mj_makeData");
  for (const Result& r : results) make_table.row(r.row, r.make);
  const peers::Table copy_table("Data(other) against mj_copyData into a new mjData", "mj_copyData");
  for (const Result& r : results) copy_table.row(r.row, r.copy);
  std::printf("\nResident memory of one workspace\n\n| case | ours (MB) | mjData (MB) | ours / theirs |\n|---|---|---|---|\n");
  for (const Result& r : results)
    std::printf("| %s | %.1f | %.1f | %.2f |\n", r.row.c_str(), r.ours_mb, r.theirs_mb, r.ours_mb / r.theirs_mb);
  return 0;
}
