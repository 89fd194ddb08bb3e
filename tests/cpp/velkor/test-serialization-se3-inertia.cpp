// Placements and inertias in text and XML archives: field order and names, translation before rotation,
// non-finite values, and the refusal of newer class versions.
#include <gtest/gtest.h>
#include <unistd.h>

#include <boost/archive/archive_exception.hpp>
#include <cmath>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>

#include "skald/archive.hpp"
#include "velkor/serialization/inertia.hpp"
#include "velkor/serialization/se3.hpp"

namespace serialization_se3_inertia_tests {
// Named after the process: test programs of other build folders may run at the same moment.
std::string temporaryPath(const char* name) {
  return std::string(::testing::TempDir()) + "velkor-" + std::to_string(::getpid()) + "-" + name;
}

std::string readFile(const std::string& path) {
  std::ifstream is(path);
  std::stringstream ss;
  ss << is.rdbuf();
  return ss.str();
}

velkor::SE3 samplePlacement() {
  Eigen::Matrix3d R = Eigen::Matrix3d::Identity();
  R(1, 0) = 0.5;  // the second coefficient in column-major order
  return velkor::SE3(R, Eigen::Vector3d(1, 2, 3));
}

TEST(SerializationSE3Inertia, TextWritesTheTranslationFirst) {
  const std::string text = skald::saveToString(samplePlacement());
  // After the archive header and the class preamble: 3 translation numbers, then R column by column.
  std::istringstream is(text.substr(text.find("serialization::archive") + 22));
  double values[12];
  int library_version, tracking, version;
  is >> library_version >> tracking >> version;
  for (double& v : values) is >> v;
  ASSERT_TRUE(is);
  const double expected[12] = {1, 2, 3, 1, 0.5, 0, 0, 1, 0, 0, 0, 1};
  for (int k = 0; k < 12; ++k) EXPECT_EQ(values[k], expected[k]) << k;
  velkor::SE3 back;
  skald::loadFromString(back, text);
  EXPECT_EQ(back, samplePlacement());
}

TEST(SerializationSE3Inertia, XmlNamesAndNonFiniteValuesRoundTrip) {
  velkor::SE3 M = samplePlacement();
  M.translation()[0] = std::numeric_limits<double>::infinity();
  M.rotation()(2, 2) = std::numeric_limits<double>::quiet_NaN();
  const std::string path = temporaryPath("se3.xml");
  skald::saveToXML(M, path, "placement");
  const std::string xml = readFile(path);
  EXPECT_LT(xml.find("<translation>"), xml.find("<rotation>"));
  EXPECT_NE(xml.find("<item>"), std::string::npos);
  velkor::SE3 back;
  skald::loadFromXML(back, path, "placement");
  EXPECT_TRUE(std::isinf(back.translation()[0]) && std::isnan(back.rotation()(2, 2)));
  EXPECT_TRUE((back.rotation().topRows(2).array() == M.rotation().topRows(2).array()).all());

  const velkor::Inertia I(2.5, Eigen::Vector3d(0.1, -0.2, 0.3), velkor::Symmetric3::Identity());
  skald::saveToXML(I, path, "body");
  const std::string ixml = readFile(path);
  EXPECT_LT(ixml.find("<mass>"), ixml.find("<lever>"));
  EXPECT_LT(ixml.find("<lever>"), ixml.find("<inertia "));
  velkor::Inertia Iback;
  skald::loadFromXML(Iback, path, "body");
  EXPECT_EQ(Iback, I);
  std::remove(path.c_str());
}

TEST(SerializationSE3Inertia, NewerClassVersionsAreRefusedAndTheTargetKept) {
  std::string text = skald::saveToString(samplePlacement());
  // The class preamble "0 0" after the header becomes "0 1".
  const std::size_t header_end = text.find("serialization::archive") + 22;
  std::istringstream is(text.substr(header_end));
  std::string library_version;
  is >> library_version;
  const std::size_t preamble = text.find("0 0", header_end + 1 + library_version.size());
  text.replace(preamble, 3, "0 1");
  velkor::SE3 target = velkor::SE3::Identity();
  EXPECT_THROW(skald::loadFromString(target, text), boost::archive::archive_exception);
  EXPECT_TRUE(target.isIdentity(0));
}

}  // namespace serialization_se3_inertia_tests
