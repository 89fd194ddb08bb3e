// Shape archives: every shape round trips by value and through a CollisionGeometry pointer in the three
// archive kinds; crafted polytope archives are refused and leave the target as it was.
#include <gtest/gtest.h>

#include <boost/archive/binary_iarchive.hpp>
#include <boost/archive/binary_oarchive.hpp>
#include <boost/archive/text_iarchive.hpp>
#include <boost/archive/text_oarchive.hpp>
#include <boost/archive/xml_iarchive.hpp>
#include <boost/archive/xml_oarchive.hpp>
#include <boost/serialization/shared_ptr.hpp>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "ostrel/serialization/shapes.hpp"
#include "ostrel/serialization/transform.hpp"

namespace shape_archives_tests {

namespace s = ostrel::serialization;

std::string temporaryPath(const std::string& name) { return std::string(::testing::TempDir()) + name; }

// Builds the corner tetrahedron with vertices at the origin and at `scale` along each axis. Both
// lists are newly allocated on each call, and the counts passed to the constructor must match
// their lengths. Tests use different scales to tell the loaded shape from the target's former one.
std::shared_ptr<ostrel::Convex<ostrel::Triangle>> tetrahedron(double scale = 1) {
  auto points = std::make_shared<std::vector<ostrel::Vec3s>>(std::vector<ostrel::Vec3s>{
      ostrel::Vec3s::Zero(), scale * ostrel::Vec3s::UnitX(), scale * ostrel::Vec3s::UnitY(), scale * ostrel::Vec3s::UnitZ()});
  auto triangles = std::make_shared<std::vector<ostrel::Triangle>>(std::vector<ostrel::Triangle>{
      ostrel::Triangle(0, 1, 2), ostrel::Triangle(0, 3, 1), ostrel::Triangle(0, 2, 3), ostrel::Triangle(1, 3, 2)});
  return std::make_shared<ostrel::Convex<ostrel::Triangle>>(points, 4, triangles, 4);
}

// Every shape with its base members set away from their defaults.
std::vector<std::shared_ptr<ostrel::ShapeBase>> sampleShapes() {
  // The order matters: the by-value test picks shapes by index and casts them without a check, so
  // a shape inserted in the middle would be cast to the wrong class.
  std::vector<std::shared_ptr<ostrel::ShapeBase>> shapes = {
      std::make_shared<ostrel::Box>(1, 2, 3),
      std::make_shared<ostrel::Sphere>(0.5),
      std::make_shared<ostrel::Ellipsoid>(1, 2, 3),
      std::make_shared<ostrel::Capsule>(0.5, 2),
      std::make_shared<ostrel::Cone>(0.5, 2),
      std::make_shared<ostrel::Cylinder>(0.5, 2),
      std::make_shared<ostrel::Plane>(ostrel::Vec3s(0, 0, 2), 0.1),  // n not of unit length: stored as is
      std::make_shared<ostrel::Halfspace>(ostrel::Vec3s(1, 0, 0), -1),
      std::make_shared<ostrel::TriangleP>(ostrel::Vec3s(0, 0, 0), ostrel::Vec3s(1, 0, 0), ostrel::Vec3s(0, 1, 0)),
      tetrahedron()};
  for (auto& shape : shapes) {
    // The box is computed before the swept-sphere radius is set, so it lacks that margin. A load
    // that recomputed the box instead of restoring it would give a larger one for the bounded
    // shapes and fail the comparison.
    shape->computeLocalAABB();
    shape->cost_density = 0.25;
    shape->threshold_occupied = 0.75;
    shape->threshold_free = -1;
    shape->setSweptSphereRadius(0.125);
  }
  return shapes;
}

// Compares the base members one by one and exactly, so a text medium has to write enough digits to
// restore each value bit for bit. A failure then names the member that was lost.
template <typename T>
void expectSameBase(const T& a, const T& b, const std::string& what) {
  EXPECT_EQ(a.aabb_center, b.aabb_center) << what;
  EXPECT_EQ(a.aabb_radius, b.aabb_radius) << what;
  EXPECT_EQ(a.aabb_local.min_, b.aabb_local.min_) << what;
  EXPECT_EQ(a.aabb_local.max_, b.aabb_local.max_) << what;
  EXPECT_EQ(a.cost_density, b.cost_density) << what;
  EXPECT_EQ(a.threshold_occupied, b.threshold_occupied) << what;
  EXPECT_EQ(a.threshold_free, b.threshold_free) << what;
  EXPECT_EQ(a.getSweptSphereRadius(), b.getSweptSphereRadius()) << what;
}

// Saves `shape` through every medium and loads it back into a default object of its class.
template <typename T>
void roundTripByValue(const T& shape, const std::string& what) {
  // The three file names are the same for every shape, so each call overwrites the files of the
  // one before.
  const std::string text = temporaryPath("shape.txt"), xml = temporaryPath("shape.xml"), bin = temporaryPath("shape.bin");
  s::saveToText(shape, text);
  s::saveToXML(shape, xml, "shape");
  s::saveToBinary(shape, bin);
  // Filled once and read by a single entry of the list below; a second load from it would find the
  // data already consumed.
  boost::asio::streambuf buffer;
  s::saveToBuffer(shape, buffer);
  // Each entry loads into the object it is given, so all media share the checks in the loop. The
  // string medium saves and loads in one step.
  const std::vector<std::function<void(T&)>> loads = {
      [&](T& t) { s::loadFromText(t, text); }, [&](T& t) { s::loadFromXML(t, xml, "shape"); },
      [&](T& t) { s::loadFromBinary(t, bin); }, [&](T& t) { s::loadFromBuffer(t, buffer); },
      [&](T& t) { s::loadFromString(t, s::saveToString(shape)); }};
  for (std::size_t k = 0; k < loads.size(); ++k) {
    T loaded;
    int tag = 0;
    // A caller's pointer means nothing in an archive. Setting it to a non-null address first shows
    // that loading resets it, which a default null would hide.
    loaded.user_data = &tag;
    loads[k](loaded);
    EXPECT_TRUE(loaded == shape) << what << " medium " << k;
    expectSameBase(loaded, shape, what);
    EXPECT_EQ(loaded.user_data, nullptr) << what;
  }
}

// Saves and loads through the base pointer, so the archive itself must record which class to
// create. The two archive types have to be of the same kind; `archive_text`, if given, receives
// the raw contents.
template <typename Archive, typename IArchive>
std::shared_ptr<ostrel::CollisionGeometry> throughPointer(const std::shared_ptr<ostrel::CollisionGeometry>& geometry,
                                                           bool xml, std::string* archive_text = nullptr) {
  std::stringstream ss;
  ss.imbue(skald::internal::archiveLocale());  // planes and halfspaces have infinite boxes
  {
    // The inner scope destroys the output archive before anything is read. An XML archive writes
    // its closing tags in its destructor, so reading earlier would meet an incomplete document.
    Archive oa(ss);
    oa << boost::serialization::make_nvp("geometry", geometry);
  }
  // Taken after the output archive is gone, so the text is complete.
  if (archive_text) *archive_text = ss.str();
  std::shared_ptr<ostrel::CollisionGeometry> loaded;
  IArchive ia(ss);
  ia >> boost::serialization::make_nvp("geometry", loaded);
  (void)xml;
  return loaded;
}

TEST(ShapeArchives, EveryShapeRoundTripsByValueInEveryMedium) {
  const auto shapes = sampleShapes();
  // The casts give the template the concrete class: by-value saving works on the static type, and
  // the loop inside needs a default object of that same type.
  roundTripByValue(static_cast<const ostrel::Box&>(*shapes[0]), "Box");
  roundTripByValue(static_cast<const ostrel::Sphere&>(*shapes[1]), "Sphere");
  roundTripByValue(static_cast<const ostrel::Ellipsoid&>(*shapes[2]), "Ellipsoid");
  roundTripByValue(static_cast<const ostrel::Capsule&>(*shapes[3]), "Capsule");
  roundTripByValue(static_cast<const ostrel::Cone&>(*shapes[4]), "Cone");
  roundTripByValue(static_cast<const ostrel::Cylinder&>(*shapes[5]), "Cylinder");
  roundTripByValue(static_cast<const ostrel::Plane&>(*shapes[6]), "Plane");
  roundTripByValue(static_cast<const ostrel::Halfspace&>(*shapes[7]), "Halfspace");
  roundTripByValue(static_cast<const ostrel::TriangleP&>(*shapes[8]), "TriangleP");
  roundTripByValue(static_cast<const ostrel::Convex<ostrel::Triangle>&>(*shapes[9]), "Convex");
}

TEST(ShapeArchives, EveryShapeRoundTripsThroughAGeometryPointer) {
  for (const auto& shape : sampleShapes()) {
    const std::shared_ptr<ostrel::CollisionGeometry> geometry = shape;
    std::string text;
    // Only the text archive is copied out, as the class name is searched for there.
    const auto from_text = throughPointer<boost::archive::text_oarchive, boost::archive::text_iarchive>(geometry, false, &text);
    const auto from_xml = throughPointer<boost::archive::xml_oarchive, boost::archive::xml_iarchive>(geometry, true);
    const auto from_binary =
        throughPointer<boost::archive::binary_oarchive, boost::archive::binary_iarchive>(geometry, false);
    for (const auto& loaded : {from_text, from_xml, from_binary}) {
      ASSERT_TRUE(loaded);
      // The comparison runs through base references, so a load that produced another class would
      // also fail.
      EXPECT_TRUE(*loaded == *geometry) << text;
    }
    // The class is named by its export key; only the polytope's key has no leading "::".
    const bool convex = dynamic_cast<const ostrel::ConvexBase*>(geometry.get()) != nullptr;
    EXPECT_NE(text.find(convex ? " ostrel::Convex<ostrel::Triangle>" : " ::ostrel::"), std::string::npos) << text;
  }
  const std::shared_ptr<ostrel::CollisionGeometry> null;
  // A null pointer must come back null rather than as an empty shape. The extra parentheses keep
  // the macro from splitting its argument at the template comma.
  EXPECT_FALSE((throughPointer<boost::archive::text_oarchive, boost::archive::text_iarchive>(null, false)));
}

TEST(ShapeArchives, ByValueArchivesNameNoClass) {
  // Without a class name in it, such an archive can be read only by a caller who already knows the
  // type.
  EXPECT_EQ(s::saveToString(ostrel::Box(1, 2, 3)).find("ostrel"), std::string::npos);
}

TEST(ShapeArchives, PolytopeLoadsGiveTheirOwnListsAndRebuildNeighbours) {
  const auto source = tetrahedron(2);
  ostrel::Convex<ostrel::Triangle> shared = *tetrahedron();
  // Both polytopes now hold the same point and triangle lists, so writing into them in place would
  // show through `holder`.
  ostrel::Convex<ostrel::Triangle> holder(shared.points, 4, shared.polygons, 4);  // shares shared's lists
  s::loadFromString(shared, s::saveToString(*source));
  EXPECT_TRUE(shared == *source);
  // The load has to allocate new lists. Had it reused the shared ones, vertex 1 of `holder` would
  // have become (2, 0, 0) instead of staying (1, 0, 0).
  EXPECT_NE(shared.points, holder.points);
  EXPECT_EQ((*holder.points)[1], ostrel::Vec3s::UnitX());  // the other holder kept its values
  ASSERT_TRUE(shared.neighbors);
  ASSERT_EQ(shared.neighbors->size(), 4u);
  // The neighbours are derived from the triangles. In a tetrahedron each vertex touches the other
  // three, so vertex 0 lists 1, 2, 3 in rising order, and the four lists together hold 4 × 3 = 12
  // indices.
  const ostrel::ConvexBase::Neighbors& n0 = (*shared.neighbors)[0];
  ASSERT_EQ(n0.count, 3);
  EXPECT_EQ(n0[0], 1u);
  EXPECT_EQ(n0[1], 2u);
  EXPECT_EQ(n0[2], 3u);
  EXPECT_EQ(shared.neighbor_indices->size(), 12u);
}

// Splits a text archive at whitespace, so that one value can be replaced by its position.
std::vector<std::string> tokens(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> out;
  for (std::string token; in >> token;) out.push_back(token);
  return out;
}

// Puts the tokens back with single spaces; the text archive reads values separated by whitespace,
// so the original spacing need not be restored.
std::string join(const std::vector<std::string>& t) {
  std::string out;
  for (const std::string& token : t) out += token + " ";
  return out;
}

TEST(ShapeArchives, CraftedPolytopeArchivesAreRefusedAndLeaveTheTargetUnchanged) {
  // Three times the size of the archived shape, so even a partly applied load would make the
  // target differ from it.
  const ostrel::Convex<ostrel::Triangle> reference = *tetrahedron(3);
  const std::vector<std::string> good = tokens(s::saveToString(*tetrahedron()));
  // The counts: num_points 4, num_normals_and_offsets 0, num_warm_start_supports.
  std::size_t counts = 0;
  // Looks for three matching tokens in a row, since a lone 4 could be some other value. The bound
  // k + 2 keeps the look-ahead inside the list.
  for (std::size_t k = 0; k + 2 < good.size(); ++k)
    if (good[k] == "4" && good[k + 1] == "0" && good[k + 2] == std::to_string(ostrel::ConvexBase::num_support_warm_starts)) {
      counts = k;
      break;
    }
  // Zero doubles as "not found", which works because the archive starts with its header and the
  // counts cannot be there.
  ASSERT_NE(counts, 0u);
  // Each refusal says what it refuses (after the stream error's text, which a read past the end gives alone);
  // the counts fit in memory, so that a load missing its check would fail otherwise, not run out of memory.
  struct Case {
    const char* what;
    std::size_t position;
    const char* value;
    const char* message;
  };
  // The last token is an index of the last triangle; with four points only 0 to 3 are valid, so 4
  // is the smallest bad value. A count of 1000000 points or triangles is reported as 3000000
  // because each has three numbers. Entries with position 0 get their real position in the loop.
  const Case cases[] = {
      {"triangle index beyond the points", good.size() - 1, "4", "input stream error - triangle index beyond the points"},
      {"huge point count", counts, "1000000", "input stream error - count 3000000 exceeds what the archive holds"},
      {"negative warm-start count", counts + 2, "-1", "input stream error - negative warm-start count"},
      {"warm-start index beyond the points", 0, "9", "input stream error - warm-start index beyond the points"},
      {"huge triangle count", 0, "1000000", "input stream error - count 3000000 exceeds what the archive holds"},
  };
  for (Case c : cases) {
    std::vector<std::string> crafted = good;
    if (std::string(c.what) == "warm-start index beyond the points") {
      // The indices follow the 3×W points of the warm-start view and its "cols" token.
      c.position = good.size() - 1 - 3 * 4 - 2 /* Triangle class info */ - 1 /* num_polygons */ - 3 /* center */ - 1;
    }
    // Counted back from the end: four triangles of three indices fill the last 12 tokens and two
    // tokens of class information precede them, which puts the triangle count at size - 15. A
    // change to the tetrahedron or to the order of saving moves these positions.
    if (std::string(c.what) == "huge triangle count") c.position = good.size() - 1 - 3 * 4 - 2;
    crafted[c.position] = c.value;
    // A fresh copy for each case, so that one failed load cannot influence the next.
    ostrel::Convex<ostrel::Triangle> target = reference;
    try {
      s::loadFromString(target, join(crafted));
      ADD_FAILURE() << c.what << ": loaded";
    } catch (const boost::archive::archive_exception& e) {
      // The whole message is compared, because an archive refused for a different reason would
      // otherwise pass unnoticed.
      EXPECT_STREQ(e.what(), c.message) << c.what;
    }
    EXPECT_TRUE(target == reference) << c.what;
  }
}

TEST(ShapeArchives, NewerClassVersionsAreRefused) {
  std::vector<std::string> t = tokens(s::saveToString(ostrel::Sphere(1)));
  // After the header (3 tokens) and the Sphere's tracking level: its class version.
  t[4] = "1";
  ostrel::Sphere sphere(2);
  EXPECT_THROW(s::loadFromString(sphere, join(t)), boost::archive::archive_exception);
  // The target keeps its own radius 2, not the archived 1, so the version is checked before any
  // member is written.
  EXPECT_EQ(sphere.radius, 2);
}

TEST(ShapeArchives, EveryCutAndEveryByteChangeOfABinaryPolytopeArchiveIsSafe) {
  boost::asio::streambuf buffer;
  s::saveToBuffer(*tetrahedron(), buffer);
  // Copies the bytes with an explicit size, as a binary archive contains zeros; looking at the
  // data this way does not consume the buffer.
  const std::string bytes(static_cast<const char*>(buffer.data().data()), buffer.size());
  const ostrel::Convex<ostrel::Triangle> reference = *tetrahedron(3);
  // Loads one altered archive into a copy of the reference and returns whether it parsed. A
  // refused load must leave both target and input untouched; an accepted one must give a polytope
  // that passes its own face check.
  auto load = [&](const std::string& archive) {
    boost::asio::streambuf in;
    std::ostream(&in).write(archive.data(), static_cast<std::streamsize>(archive.size()));
    ostrel::Convex<ostrel::Triangle> target = reference;
    try {
      s::loadFromBuffer(target, in);
    } catch (const std::exception&) {
      EXPECT_TRUE(target == reference);
      EXPECT_EQ(in.size(), archive.size());  // nothing consumed
      return false;
    }
    // A change that still parses gives a polytope whose counts fit its lists and whose faces name vertices.
    EXPECT_NO_THROW(target.checkFaces());
    return true;
  };
  // Covers every proper prefix, from no bytes at all to all but the last; none of them may load.
  for (std::size_t cut = 0; cut < bytes.size(); ++cut) EXPECT_FALSE(load(bytes.substr(0, cut))) << "cut at " << cut;
  for (std::size_t k = 0; k < bytes.size(); ++k)
    for (const char value : {'\xff', '\x7f', '\x00'}) {
      std::string changed = bytes;
      changed[k] = value;
      // The result is ignored on purpose: a changed coordinate byte can still give a valid
      // polytope, and a value equal to the old byte changes nothing. The checks inside the helper
      // cover both outcomes.
      load(changed);
    }
}

}  // namespace shape_archives_tests
