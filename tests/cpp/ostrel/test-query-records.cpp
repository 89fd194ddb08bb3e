/*
 * Checks the records that carry data into and out of collision and distance queries. A request is
 * built from flag bits, a result collects contacts and cached guesses, and updateGuess feeds those
 * guesses into the next request, which is why clearing a result keeps them. Contacts and distance
 * results refer to geometries by address and hand out an owning pointer only after bind has
 * received an owner of that same geometry.
 */
#include <gtest/gtest.h>

#include <limits>
#include <memory>

#include "ostrel/collision-data.hpp"
#include "ostrel/shape/geometric-shapes.hpp"

using namespace ostrel;

TEST(QueryRecords, FlagConstructorSetsTheAskedParts) {
  struct Case {
    int flag;
    bool contact, lower_bound;
  } cases[] = {{CONTACT, true, false}, {DISTANCE_LOWER_BOUND, false, true},
               {CONTACT | DISTANCE_LOWER_BOUND, true, true}, {NO_REQUEST, false, false}};
  for (const Case& c : cases) {
    // Joining two flags with | yields an int, hence the cast back to the flag type.
    const CollisionRequest request(CollisionRequestFlag(c.flag), 7);
    EXPECT_EQ(request.num_max_contacts, 7u) << c.flag;
    EXPECT_EQ(request.enable_contact, c.contact) << c.flag;
    EXPECT_EQ(request.enable_distance_lower_bound, c.lower_bound) << c.flag;
    // Compares the base part alone: the flags must leave the general query settings at their
    // defaults.
    EXPECT_EQ(static_cast<const QueryRequest&>(request), QueryRequest()) << c.flag;
  }
}

TEST(QueryRecords, UpdateGuessCopiesTheCachedGuesses) {
  CollisionRequest request;
  CollisionResult result;
  result.cached_gjk_guess = Vec3s(0, 2, 0);
  result.cached_support_func_guess << 4, 5;
  request.updateGuess(result);
  EXPECT_EQ(request.cached_gjk_guess, Vec3s(0, 2, 0));
  EXPECT_EQ(request.cached_support_func_guess, SupportFuncGuess(4, 5));
}

TEST(QueryRecords, ContactAccessAndClear) {
  CollisionResult result;
  EXPECT_FALSE(result.isCollision());
  // An index past the end throws, also on an empty result, rather than falling back to another
  // contact.
  EXPECT_THROW(result.getContact(0), std::out_of_range);
  const Contact contact(nullptr, nullptr, 1, 2, Vec3s(1, 0, 0), Vec3s(0, 0, 1), 0.5);
  // The points lie half the depth either side of the contact position along the normal: 0.5 / 2 =
  // 0.25.
  EXPECT_EQ(contact.getNearestPoint1(), Vec3s(1, 0, 0.25));  // p2 - p1 = -depth * n
  EXPECT_EQ(contact.getNearestPoint2(), Vec3s(1, 0, -0.25));
  result.addContact(contact);
  result.cached_gjk_guess = Vec3s(0, 0, 3);
  result.updateDistanceLowerBound(-0.5);
  EXPECT_TRUE(result.isCollision());
  EXPECT_EQ(result.getContact(0), contact);
  EXPECT_THROW(result.getContact(1), std::out_of_range);
  result.clear();
  EXPECT_EQ(result.numContacts(), 0u);
  EXPECT_EQ(result.distance_lower_bound, std::numeric_limits<double>::max());
  EXPECT_EQ(result.cached_gjk_guess, Vec3s(0, 0, 3));  // kept for the next query
}

TEST(QueryRecords, GeometryReferencesHandOutOnlyBoundOwners) {
  auto sphere = std::make_shared<Sphere>(1.0);
  const auto other = std::make_shared<Sphere>(2.0);
  Contact contact(sphere.get(), nullptr, 0, 0);
  EXPECT_EQ(contact.o1.lock(), nullptr);  // a plain address: nothing vouches for it
  contact.o1.bind(other);                 // owns another geometry: ignored
  EXPECT_EQ(contact.o1.lock(), nullptr);
  contact.o1.bind(sphere);
  // The copy takes over the bound owner as well as the address, so it can still lock after the
  // local pointer is reset.
  const Contact copy = contact;
  const CollisionGeometry* address = sphere.get();
  sphere.reset();  // the contacts keep it alive
  EXPECT_EQ(copy.o1.lock().get(), address);
  contact.o1 = address;  // the same geometry again: its owner stays
  EXPECT_EQ(contact.o1.lock().get(), address);
  // Another address drops the old owner, which would otherwise be handed out for the wrong
  // geometry; the plain address still compares.
  contact.o1 = other.get();
  EXPECT_EQ(contact.o1.lock(), nullptr);
  EXPECT_EQ(contact.o1, other.get());

  DistanceResult distance;
  distance.update(1.0, nullptr, other.get(), -1, 3);
  // The update stored only an address, so the owner is bound afterwards.
  distance.o2.bind(other);
  EXPECT_EQ(distance.o2.lock(), other);
  distance.clear();
  EXPECT_EQ(distance.o2.lock(), nullptr);
}
