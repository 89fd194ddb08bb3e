// The long seeded sweep of the contact table: every pair kind in both orders, every aspect, scale, layout
// and gap, for `count` seeds from `seed`, against the certified references. Prints one line per failure
// and a table of failures by pair kind and check; exits 1 when anything failed.
//
//   contact-sweep [--seed S] [--count N] [--pair sphere-box] [--mesh-only] [--no-mesh] [--quiet]
//                 [--failing-checks]
//
// --pair takes a pair kind in either order and runs both orders. --failing-checks prints the failing
// checks by pair kind in the form of the table test's list (run it with the default seed and count).

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "contact-checks.hpp"

using namespace ostrel_test;

namespace {

void usage() {
  std::fprintf(stderr,
               "usage: contact-sweep [--seed S] [--count N] [--pair KIND-KIND] [--mesh-only] [--no-mesh] [--quiet] "
               "[--failing-checks]\n");
  std::exit(2);
}

bool matches(const std::string& pair, Kind a, Kind b) {
  return pair.empty() || pair == std::string(name(a)) + "-" + name(b) || pair == std::string(name(b)) + "-" + name(a);
}

}  // namespace

int main(int argc, char** argv) {
  int seed = 0, count = 1;
  std::string pair;
  bool pairs = true, meshes = true, quiet = false, failing_checks = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) usage();
      return argv[++i];
    };
    if (arg == "--seed")
      seed = std::atoi(value().c_str());
    else if (arg == "--count")
      count = std::atoi(value().c_str());
    else if (arg == "--pair")
      pair = value();
    else if (arg == "--mesh-only")
      pairs = false;
    else if (arg == "--no-mesh")
      meshes = false;
    else if (arg == "--quiet")
      quiet = true;
    else if (arg == "--failing-checks")
      failing_checks = true;
    else
      usage();
  }
  FailureLog log;
  log.print_each = !quiet && !failing_checks;
  const auto start = std::chrono::steady_clock::now();
  for (int s = seed; s < seed + count; ++s) {
    if (pairs)
      for (Kind a : kAllKinds)
        for (Kind b : kAllKinds) {
          if (!matches(pair, a, b)) continue;
          for (Aspect aa : aspectsOf(a))
            for (Aspect ab : aspectsOf(b))
              for (Scalar scale : kScales)
                for (Layout layout : layoutsOf(a, b)) runCell(Cell{a, b, aa, ab, scale, layout}, s, log);
        }
    if (meshes)
      for (Kind k : kAllKinds) {
        if (!pair.empty() && pair.find(name(k)) == std::string::npos) continue;
        for (Aspect aspect : aspectsOf(k))
          for (Scalar scale : kScales) runMeshCell(k, aspect, scale, s, log);
        for (Aspect degenerate : {Aspect::Segment, Aspect::Point, Aspect::Collinear})
          for (Scalar scale : kScales) runDegenerateMeshCell(k, degenerate, scale, s, log);
      }
  }
  if (failing_checks) {
    log.printFailingChecks();
    return 0;
  }
  log.printSummary();
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("%.1f s\n", seconds);
  return log.failures().empty() ? 0 : 1;
}
