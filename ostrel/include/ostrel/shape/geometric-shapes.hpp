#pragma once
// Every primitive shape of the collision library.

#include "ostrel/shape/box.hpp"
#include "ostrel/shape/capsule.hpp"
#include "ostrel/shape/cone.hpp"
#include "ostrel/shape/convex.hpp"
#include "ostrel/shape/cylinder.hpp"
#include "ostrel/shape/ellipsoid.hpp"
#include "ostrel/shape/halfspace.hpp"
#include "ostrel/shape/plane.hpp"
#include "ostrel/shape/sphere.hpp"
#include "ostrel/shape/triangle-p.hpp"
