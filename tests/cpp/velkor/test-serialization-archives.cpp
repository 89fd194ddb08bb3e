// Text, XML and string archives: non-finite values round trip, loads are all or nothing, a failed save
// leaves the previous file whole.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <limits>
#include <stdexcept>
#include <string>
#include <utility>

#include "skald/archive.hpp"
#include "skald/eigen.hpp"
#include "skald/vector.hpp"

namespace serialization_archives_tests {
const double kInf = std::numeric_limits<double>::infinity();
const double kNan = std::numeric_limits<double>::quiet_NaN();

// A value whose serializer fails half way through a save.
struct Throwing {
  template <class Archive>
  void serialize(Archive&, const unsigned int) {
    throw std::runtime_error("serializer failure");
  }
};

// Named after the process: test programs of other build folders may run at the same moment.
std::string temporaryPath(const char* name) {
  return std::string(::testing::TempDir()) + "velkor-" + std::to_string(::getpid()) + "-" + name;
}

bool sameWithNan(const Eigen::VectorXd& a, const Eigen::VectorXd& b) {
  if (a.size() != b.size()) return false;
  for (Eigen::Index k = 0; k < a.size(); ++k)
    if (!(a[k] == b[k] || (std::isnan(a[k]) && std::isnan(b[k])))) return false;
  return true;
}

TEST(SerializationArchives, NonFiniteValuesRoundTripThroughEveryTextForm) {
  Eigen::VectorXd v(4);
  v << kInf, -kInf, kNan, 1.0 / 3.0;
  const std::string text_file = temporaryPath("archive.txt"), xml_file = temporaryPath("archive.xml");
  Eigen::VectorXd from_string, from_text, from_xml;
  skald::loadFromString(from_string, skald::saveToString(v));
  skald::saveToText(v, text_file);
  skald::loadFromText(from_text, text_file);
  skald::saveToXML(v, xml_file, "vector");
  skald::loadFromXML(from_xml, xml_file, "vector");
  EXPECT_TRUE(sameWithNan(from_string, v));
  EXPECT_TRUE(sameWithNan(from_text, v));
  EXPECT_TRUE(sameWithNan(from_xml, v));
  EXPECT_NE(skald::saveToString(v).find("3.33333333333333315e-01"), std::string::npos);
  std::remove(text_file.c_str());
  std::remove(xml_file.c_str());
}

TEST(SerializationArchives, FailedLoadsLeaveTheTargetUnchanged) {
  const std::vector<double> original{1.0, 2.0};
  const std::pair<std::string, const char*> cases[] = {
      {"", "input stream error"},
      {"22 serialization::archive 18 3 0 1", "input stream error-count 3 exceeds what the archive holds"},
      {"not an archive", "invalid signature"},
      {"22 serialization::archive 18 99999999999 0 1",
       "input stream error-count 99999999999 exceeds what the archive holds"},
      {"99999999999 serialization::archive 18 0 0 1", "invalid signature"},
  };
  for (const auto& [text, message] : cases) {
    std::vector<double> target = original;
    try {
      skald::loadFromString(target, text);
      ADD_FAILURE() << text << ": loaded";
    } catch (const boost::archive::archive_exception& e) {
      EXPECT_STREQ(e.what(), message) << text;
    }
    EXPECT_EQ(target, original) << text;
  }
  std::vector<double> target = original;
  try {
    skald::loadFromText(target, "/nonexistent/file.txt");
    ADD_FAILURE() << "missing file";
  } catch (const std::invalid_argument& e) {
    EXPECT_STREQ(e.what(), "/nonexistent/file.txt does not seem to be a valid file.");
  }
  EXPECT_EQ(target, original);
}

TEST(SerializationArchives, AFailedSaveLeavesThePreviousFileWhole) {
  const std::string file = temporaryPath("kept.txt");
  skald::saveToText(std::vector<double>{1.0}, file);
  std::ifstream before_stream(file);
  const std::string before((std::istreambuf_iterator<char>(before_stream)), std::istreambuf_iterator<char>());
  EXPECT_THROW(skald::saveToText(Throwing(), file), std::runtime_error);
  std::ifstream after_stream(file);
  const std::string after((std::istreambuf_iterator<char>(after_stream)), std::istreambuf_iterator<char>());
  EXPECT_EQ(after, before);
  std::ifstream temporary(file + ".tmp-save");
  EXPECT_FALSE(temporary.good());
  std::remove(file.c_str());
}

}  // namespace serialization_archives_tests
