// Symmetric3, Force and Motion in archives: the names of their fields in XML, non-finite values through
// text, XML and binary, the refusal of newer class versions; and the checks of a rotational inertia.
#include <gtest/gtest.h>
#include <unistd.h>

#include <boost/archive/archive_exception.hpp>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>

#include "skald/archive.hpp"
#include "velkor/serialization/force.hpp"
#include "velkor/serialization/motion.hpp"
#include "velkor/serialization/symmetric3.hpp"
#include "velkor/spatial/extras/rotational-inertia-checks.hpp"

namespace vs = velkor::serialization;

namespace serialization_spatial_vectors_tests {
const double kInf = std::numeric_limits<double>::infinity();
const double kNan = std::numeric_limits<double>::quiet_NaN();

// Named after the process: test programs of other build folders may run at the same moment.
std::string temporaryPath(const char* name) {
  return std::string(::testing::TempDir()) + "velkor-" + std::to_string(::getpid()) + "-" + name;
}

// Reads the whole file in one insertion, so blanks and line ends stay as written. A file that
// cannot be opened gives an empty string, in which no tag is found, so the ordering and presence
// checks that use the result fail.
std::string readFile(const std::string& path) {
  std::ifstream is(path);
  std::stringstream ss;
  ss << is.rdbuf();
  return ss.str();
}

// A NaN differs from itself, so a pair of NaNs is accepted explicitly and other values must be
// equal to the last bit. The test with == treats 0.0 and -0.0 as equal, so the sign of a zero is
// not compared here.
template <typename Vector6>
bool sameWithNan(const Vector6& a, const Vector6& b) {
  for (int k = 0; k < 6; ++k)
    if (!(a[k] == b[k] || (std::isnan(a[k]) && std::isnan(b[k])))) return false;
  return true;
}

// Six values that a text format loses easily: both infinities, NaN, a negative zero, 1/3, which
// needs 17 significant decimal digits to come back exactly, and 1e-310, a subnormal below the
// smallest normal double of about 2.2e-308.
Eigen::Matrix<double, 6, 1> special() {
  Eigen::Matrix<double, 6, 1> v;
  v << kInf, -kInf, kNan, -0.0, 1.0 / 3.0, 1e-310;
  return v;
}

// Saves one vector through a text string, an XML file and a binary buffer, then compares the three
// loaded copies with the original. The coefficients argument maps an element to its six numbers,
// which lets one template serve Symmetric3, Force and Motion.
template <typename Vector, typename Coefficients>
void expectRoundTrips(const Vector& saved, Coefficients coefficients, const char* tag) {
  const std::string xml_file = temporaryPath("spatial-vectors.xml");
  // The three targets start empty, so their size after loading comes from the archive alone.
  Vector from_string, from_xml, from_stream;
  skald::loadFromString(from_string, skald::saveToString(saved));
  skald::saveToXML(saved, xml_file, tag);
  // The tag given for loading is the one used for saving, because an XML archive looks its
  // elements up by name.
  skald::loadFromXML(from_xml, xml_file, tag);
  boost::asio::streambuf buffer;
  skald::saveToBinary(saved, buffer);
  skald::loadFromBinary(from_stream, buffer);
  for (const Vector* loaded : {&from_string, &from_xml, &from_stream}) {
    // The size has to match before elements are indexed; on a mismatch the assertion leaves this
    // helper at once, which gtest permits because the helper returns void.
    ASSERT_EQ(loaded->size(), saved.size());
    for (std::size_t i = 0; i < saved.size(); ++i)
      EXPECT_TRUE(sameWithNan(coefficients((*loaded)[i]), coefficients(saved[i]))) << i;
  }
  std::remove(xml_file.c_str());
}

TEST(SerializationSpatialVectors, NonFiniteValuesRoundTripThroughEveryArchiveKind) {
  // An ordinary second element follows the special one, so a reader that loses its place after
  // inf, nan or a subnormal shows up as a wrong second element.
  vs::StdVecSymmetric3 matrices{velkor::Symmetric3(special()), velkor::Symmetric3::Identity()};
  vs::StdVecForce forces{velkor::Force(special()), velkor::Force::Random()};
  vs::StdVecMotion motions{velkor::Motion(special()), velkor::Motion::Random()};
  expectRoundTrips(matrices, [](const velkor::Symmetric3& S) { return S.data(); }, "matrices");
  expectRoundTrips(forces, [](const velkor::Force& f) { return f.toVector(); }, "forces");
  expectRoundTrips(motions, [](const velkor::Motion& m) { return m.toVector(); }, "motions");
}

TEST(SerializationSpatialVectors, XmlNamesTheFields) {
  const std::string xml_file = temporaryPath("spatial-fields.xml");
  skald::saveToXML(velkor::Motion(special()), xml_file, "motion");
  const std::string motion = readFile(xml_file);
  // find returns the position of the first match, so the smaller index means that the linear part
  // is written before the angular one.
  EXPECT_LT(motion.find("<linear>"), motion.find("<angular>"));
  EXPECT_NE(motion.find("<item>"), std::string::npos);
  skald::saveToXML(velkor::Symmetric3::Identity(), xml_file, "matrix");
  EXPECT_NE(readFile(xml_file).find("<data>"), std::string::npos);
  std::remove(xml_file.c_str());
}

TEST(SerializationSpatialVectors, NewerClassVersionsAreRefusedAndLeaveTheTargetUnchanged) {
  // After the 40-byte header: vector preamble (5), count (8), item version (4), element tracking flag (1),
  // then the element's class version (4 bytes) at offset 58.
  boost::asio::streambuf saved;
  // One valid archive is made first and copied into a string; each pass of the loop below changes
  // a single byte of a fresh copy, so the two refusals are tested independently.
  skald::saveToBinary(vs::StdVecMotion{velkor::Motion::Random()}, saved);
  const char* first = static_cast<const char*>(saved.data().data());
  const std::string bytes(first, first + saved.size());
  // 22 is the sum of the parts listed above, 5 + 8 + 4 + 1 + 4, and 48 is six doubles of 8 bytes,
  // 110 bytes in total. If this size changes, the offsets 41 and 58 have to be worked out again.
  ASSERT_EQ(bytes.size(), 40u + 22u + 48u);
  // The vector's preamble starts at byte 40 with one byte of tracking, so its class version starts
  // at 41. Byte 58 starts the version of the element: 40 + 5 + 8 + 4 + 1.
  for (std::size_t at : {std::size_t(41), std::size_t(58)}) {
    std::string modified = bytes;
    // On a little-endian machine the first of the four bytes is the lowest, so the stored version
    // becomes 1 instead of 0.
    modified[at] = 1;
    skald::StaticBuffer buffer(modified.size());
    std::copy(modified.begin(), modified.end(), buffer.data());
    // The target holds one zero motion rather than being empty, so both a changed size and a
    // changed value can be noticed after the refusal.
    vs::StdVecMotion target{velkor::Motion::Zero()};
    try {
      skald::loadFromBinary(target, buffer);
      ADD_FAILURE() << "a stored class version 1 at byte " << at << " was accepted";
    } catch (const boost::archive::archive_exception& e) {
      // Comparing the code separates the version refusal from other archive errors, such as a
      // truncated stream, which throw the same exception type.
      EXPECT_EQ(e.code, boost::archive::archive_exception::unsupported_class_version) << at;
    }
    ASSERT_EQ(target.size(), 1u);
    EXPECT_TRUE(target[0].isZero(0.0));
  }
}

TEST(RotationalInertiaChecks, ConstructorAndSetterTests) {
  using velkor::RotationalInertiaStatus;
  // The two symmetry tests are set against each other at two scales. Here the deviation is 1e-15
  // against entries of 1e-4, a ratio of 1e-11.
  Eigen::Matrix3d M = Eigen::Matrix3d::Identity() * 1e-4;
  M(1, 0) += 1e-15;  // tiny against a small matrix: refused relatively, accepted absolutely
  EXPECT_EQ(velkor::checkRotationalInertia(M), RotationalInertiaStatus::NotSymmetric);
  EXPECT_TRUE(velkor::isSymmetricWithin(M));
  // The opposite case: a deviation of 1e-9 against entries of 1e4 is a ratio of only 1e-13,
  // accepted relatively but too large for the absolute test.
  M = Eigen::Matrix3d::Identity() * 1e4;
  M(0, 1) += 1e-9;
  EXPECT_EQ(velkor::checkRotationalInertia(M), RotationalInertiaStatus::Valid);
  EXPECT_FALSE(velkor::isSymmetricWithin(M));
  // A diagonal matrix is symmetric, so the result must come from the test of positivity, here
  // failed by the moment -3.
  M = Eigen::Vector3d(1, -3, 1).asDiagonal();
  EXPECT_EQ(velkor::checkRotationalInertia(M), RotationalInertiaStatus::NotPositive);
  EXPECT_STREQ(velkor::rotationalInertiaMessage(RotationalInertiaStatus::NotPositive),
               "The 3d inertia should be positive.");
  // With NaN everywhere no comparison can hold, and the matrix is reported as not symmetric rather
  // than as not positive.
  M.setConstant(kNan);
  EXPECT_EQ(velkor::checkRotationalInertia(M), RotationalInertiaStatus::NotSymmetric);
  EXPECT_FALSE(velkor::isSymmetricWithin(M));
  // Zero moments pass: the condition refuses negative values, not zero ones.
  EXPECT_EQ(velkor::checkRotationalInertia(Eigen::Matrix3d::Zero()), RotationalInertiaStatus::Valid);
  // The two triangles differ on purpose, 3 and 5 above the diagonal against 3.5 and 5.5 below. The
  // expected value holds 3 and 5, so the setter's conversion reads the upper triangle, unlike the
  // Symmetric3 constructor from a matrix, which reads the lower one.
  M << 1, 2, 3, 2, 4, 5, 3.5, 5.5, 6;
  EXPECT_EQ(velkor::symmetric3FromSetterMatrix(M), velkor::Symmetric3(1, 2, 4, 3, 5, 6));
}

}  // namespace serialization_spatial_vectors_tests
