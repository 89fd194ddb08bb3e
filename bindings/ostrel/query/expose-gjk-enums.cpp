// The enumerations of the GJK settings, each registered once per process with its members exported.
#include <boost/python.hpp>

#include "bindings/ostrel/query/query-members.hpp"
#include "ostrel/query-settings.hpp"

namespace bp = boost::python;

namespace ostrel {
namespace python {

void exposeGJKEnums() {
  if (!linkRegisteredClass<GJKVariant>())
    bp::enum_<GJKVariant>("GJKVariant")
        .value("DefaultGJK", GJKVariant::DefaultGJK)
        .value("PolyakAcceleration", GJKVariant::PolyakAcceleration)
        .value("NesterovAcceleration", GJKVariant::NesterovAcceleration)
        .export_values();
  if (!linkRegisteredClass<GJKInitialGuess>())
    bp::enum_<GJKInitialGuess>("GJKInitialGuess")
        .value("DefaultGuess", GJKInitialGuess::DefaultGuess)
        .value("CachedGuess", GJKInitialGuess::CachedGuess)
        .value("BoundingVolumeGuess", GJKInitialGuess::BoundingVolumeGuess)
        .export_values();
  if (!linkRegisteredClass<GJKConvergenceCriterion>())
    bp::enum_<GJKConvergenceCriterion>("GJKConvergenceCriterion")
        .value("Default", GJKConvergenceCriterion::Default)
        .value("DualityGap", GJKConvergenceCriterion::DualityGap)
        .value("Hybrid", GJKConvergenceCriterion::Hybrid)
        .export_values();
  if (!linkRegisteredClass<GJKConvergenceCriterionType>())
    bp::enum_<GJKConvergenceCriterionType>("GJKConvergenceCriterionType")
        .value("Absolute", GJKConvergenceCriterionType::Absolute)
        .value("Relative", GJKConvergenceCriterionType::Relative)
        .export_values();
}

}  // namespace python
}  // namespace ostrel
