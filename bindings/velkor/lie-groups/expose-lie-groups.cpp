// The Python class LieGroup (a product of configuration groups) in the module scope, and the submodule
// "liegroups" with one factory per group kind.
#include "bindings/velkor/fwd.hpp"
#include "bindings/velkor/lie-groups/lie-group-members.hpp"
#include "bindings/velkor/utils/submodule.hpp"

namespace bp = boost::python;

namespace velkor {
namespace python {

namespace {

typedef CartesianProductOperationVariant LieGroup;
typedef LieGroup::LieGroupCollection Collection;

template <typename Group>
LieGroup makeGroup() {
  return LieGroup(LieGroupGeneric(Group()));
}

/// R^n; a negative n is refused with ValueError.
LieGroup makeRn(const int n) { return LieGroup(LieGroupGeneric(Collection::Rn(n))); }

std::string name(const LieGroup& lg) { return lg.name(); }
Eigen::VectorXd neutral(const LieGroup& lg) { return lg.neutral(); }
int nq(const LieGroup& lg) { return lg.nq(); }
int nv(const LieGroup& lg) { return lg.nv(); }

LieGroup multiply(const LieGroup& a, const LieGroup& b) { return a * b; }

bp::object multiplyInPlace(bp::back_reference<LieGroup&> self, const LieGroup& other) {
  self.get() *= other;
  return self.source();
}

bool equal(const LieGroup& a, const LieGroup& b) { return a == b; }

void defLieGroupMembers(LieGroupClass& cl) {
  cl.def(bp::init<>("Default constructor"));
  defLieGroupIntegrationMembers(cl);
  defLieGroupDifferenceMembers(cl);
  cl.add_property("name", &name)
      .add_property("neutral", &neutral)
      .add_property("nq", &nq)
      .add_property("nv", &nv)
      .def("__mul__", &multiply)
      .def("__imul__", &multiplyInPlace)
      .def("__eq__", &equal);
}

}  // namespace

void exposeLieGroups() {
  {
    LieGroupClass cl("LieGroup", bp::no_init);
    defLieGroupMembers(cl);
  }
  bp::object liegroups = getOrAddSubmodule("liegroups");
  bp::scope inSubmodule(liegroups);  // the previous scope comes back when this ends, on error too
  bp::def("R1", &makeGroup<Collection::R1>);
  bp::def("R2", &makeGroup<Collection::R2>);
  bp::def("R3", &makeGroup<Collection::R3>);
  bp::def("Rn", &makeRn);
  bp::def("SO2", &makeGroup<Collection::SO2>);
  bp::def("SO3", &makeGroup<Collection::SO3>);
  bp::def("SE2", &makeGroup<Collection::SE2>);
  bp::def("SE3", &makeGroup<Collection::SE3>);
}

}  // namespace python
}  // namespace velkor
