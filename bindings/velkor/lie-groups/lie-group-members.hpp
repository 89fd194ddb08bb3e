#pragma once
// The members of the Python class LieGroup, registered by families in the order of the class's member table.

#include <boost/python.hpp>

#include "velkor/multibody/liegroup/cartesian-product-variant.hpp"

namespace velkor {
namespace python {

typedef boost::python::class_<CartesianProductOperationVariant> LieGroupClass;

/// integrate, dIntegrate, dIntegrate_dq and dIntegrate_dv (three forms each), dIntegrateTransport.
void defLieGroupIntegrationMembers(LieGroupClass& cl);
/// difference, dDifference (three forms), interpolate, random, randomConfiguration, distance,
/// squaredDistance, normalize.
void defLieGroupDifferenceMembers(LieGroupClass& cl);

}  // namespace python
}  // namespace velkor
