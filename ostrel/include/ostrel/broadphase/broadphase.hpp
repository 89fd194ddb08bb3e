#pragma once
// Every broad-phase manager kind.

#include "ostrel/broadphase/broadphase-dynamic-aabb-tree.hpp"
#include "ostrel/broadphase/broadphase-interval-tree.hpp"
#include "ostrel/broadphase/broadphase-naive.hpp"
#include "ostrel/broadphase/broadphase-sap.hpp"
#include "ostrel/broadphase/broadphase-spatial-hash.hpp"
#include "ostrel/broadphase/broadphase-ssap.hpp"
#include "ostrel/broadphase/default-broadphase-callbacks.hpp"
