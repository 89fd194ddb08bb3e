// Text, XML and string archives: non-finite values round trip, loads are all or nothing, a failed save
// leaves the previous file whole, the numbers of matrices written and read directly are the archive
// library's own text.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <limits>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "archive-text.hpp"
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
      {"22 serialization::archive 18 3 0 1", "input stream error - count 3 exceeds what the archive holds"},
      {"not an archive", "invalid signature"},
      {"22 serialization::archive 18 99999999999 0 1",
       "input stream error - count 99999999999 exceeds what the archive holds"},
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

TEST(SerializationArchives, AFailedSaveOfANewFileLeavesNoFileAndItsOwnError) {
  const std::string file = temporaryPath("never.txt");
  try {
    skald::saveToText(Throwing(), file);
    FAIL() << "the save did not fail";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "serializer failure");
  }
  std::ifstream left(file);
  EXPECT_FALSE(left.good());
}

bool sameBits(const Eigen::MatrixXd& a, const Eigen::MatrixXd& b) {
  return a.rows() == b.rows() && a.cols() == b.cols() &&
         std::memcmp(a.data(), b.data(), sizeof(double) * std::size_t(a.size())) == 0;
}

TEST(SerializationArchives, MatricesWrittenDirectlyAreTheLibrarysTextAndReadBackBitForBit) {
  std::mt19937_64 rng(5);
  std::uniform_real_distribution<double> mantissa(-1, 1);
  std::uniform_int_distribution<int> exponent(-330, 308);
  Eigen::MatrixXd m(7, 9);
  for (Eigen::Index k = 0; k < m.size(); ++k) m.data()[k] = mantissa(rng) * std::pow(10.0, exponent(rng));
  // Edges of the format, and non-finite values first, among, and last.
  const double edges[] = {0.0, -0.0, 1.0, 0.1, DBL_MAX, -DBL_MAX, DBL_MIN, DBL_TRUE_MIN, 1e22, 1e23, kNan, -kInf};
  for (int k = 0; k < 12; ++k) m.data()[5 * k] = edges[k];
  m.data()[0] = kInf;
  m.data()[m.size() - 1] = kNan;
  const std::string text = skald::saveToString(m);
  EXPECT_EQ(text, libraryText(m));
  Eigen::MatrixXd back;
  skald::loadFromString(back, text);
  Eigen::MatrixXd finite = m, finite_back = back;
  for (Eigen::Index k = 0; k < m.size(); ++k) {
    EXPECT_EQ(std::isnan(back.data()[k]), std::isnan(m.data()[k])) << k;
    if (std::isnan(m.data()[k])) finite.data()[k] = finite_back.data()[k] = 0;
  }
  EXPECT_TRUE(sameBits(finite_back, finite));
  // Files too, text and XML, and an empty matrix and a one-coefficient one among others in one object.
  const std::string file = temporaryPath("matrices.txt"), xml = temporaryPath("matrices.xml");
  const std::vector<Eigen::MatrixXd> several{m.topRows(2), Eigen::MatrixXd(0, 3), m.leftCols(1), m.block(1, 1, 1, 1)};
  skald::saveToText(several, file);
  EXPECT_EQ(fileText(file), libraryText(several));
  skald::saveToXML(several, xml, "matrices");
  EXPECT_EQ(fileText(xml), libraryXml(several, "matrices"));
  for (const bool from_xml : {false, true}) {
    SCOPED_TRACE(from_xml ? "xml" : "text");
    std::vector<Eigen::MatrixXd> loaded;
    if (from_xml)
      skald::loadFromXML(loaded, xml, "matrices");
    else
      skald::loadFromText(loaded, file);
    ASSERT_EQ(loaded.size(), 4u);
    EXPECT_EQ(loaded[1].rows(), 0);
    EXPECT_EQ(loaded[1].cols(), 3);
    EXPECT_EQ(loaded[0].rows(), 2);
    EXPECT_TRUE(std::isinf(loaded[0](0, 0)));
    EXPECT_TRUE(sameBits(loaded[2].bottomRows(6), m.leftCols(1).bottomRows(6)));
    EXPECT_TRUE(sameBits(loaded[3], m.block(1, 1, 1, 1)));
  }
  std::remove(file.c_str());
  std::remove(xml.c_str());
}

TEST(SerializationArchives, MatrixNumbersOfOtherWritersAreReadAsTheLibraryReadsThem) {
  Eigen::Vector3d v(1.5, 2.5, 3.5);
  const std::string text = skald::saveToString(v);
  const std::string first = "1.50000000000000000e+00", second = " 2.50000000000000000e+00";
  ASSERT_NE(text.find(first), std::string::npos);
  ASSERT_NE(text.find(second), std::string::npos);
  auto with = [&](const std::string& a, const std::string& b) {
    std::string t = text;
    t.replace(t.find(first), first.size(), a);
    t.replace(t.find(second), second.size(), b);
    return t;
  };
  // Short forms, a plus sign, other white space, an underflow and a non-finite spelling.
  const std::pair<std::pair<const char*, const char*>, Eigen::Vector3d> read[] = {
      {{"1.5", "\n\t -0.25"}, Eigen::Vector3d(1.5, -0.25, 3.5)},
      {{"+2", " 1e-400"}, Eigen::Vector3d(2, 0, 3.5)},
      {{"-inf", " 7"}, Eigen::Vector3d(-kInf, 7, 3.5)},
  };
  for (const auto& [tokens, expected] : read) {
    Eigen::Vector3d got = Eigen::Vector3d::Zero();
    skald::loadFromString(got, with(tokens.first, tokens.second));
    EXPECT_EQ(got, expected) << tokens.first << tokens.second;
    EXPECT_EQ(got, libraryRead<Eigen::Vector3d>(with(tokens.first, tokens.second))) << tokens.first;
  }
  // Overflow, not a number, a number run into letters, a token beyond any number's length: refused,
  // the target unchanged.
  const std::pair<const char*, const char*> refused[] = {
      {"1e400", " 2"},
      {"abc", " 2"},
      {"1.5x", " 2"},
      {"1", " 11111111111111111111111111111111111111111111111111111111111111111"}};
  for (const auto& [a, b] : refused) {
    Eigen::Vector3d target(9, 9, 9);
    EXPECT_THROW(skald::loadFromString(target, with(a, b)), boost::archive::archive_exception) << a << b;
    EXPECT_EQ(target, Eigen::Vector3d(9, 9, 9));
  }
  // Cut short.
  Eigen::Vector3d target(9, 9, 9);
  EXPECT_THROW(skald::loadFromString(target, text.substr(0, text.find(second))), boost::archive::archive_exception);
  EXPECT_EQ(target, Eigen::Vector3d(9, 9, 9));
}

// An XML array's items as other writers may space them, or damaged: the direct reader accepts what the
// archive library's reader accepts, with the same numbers, and refuses what it refuses.
TEST(SerializationArchives, XmlItemsAreReadAsTheLibraryReadsThem) {
  const Eigen::Vector3d v(1.5, 2.5, 3.5);
  const std::string xml = temporaryPath("items.xml");
  skald::saveToXML(v, xml, "v");
  const std::string text = fileText(xml);
  const std::string second = "<item>2.50000000000000000e+00</item>";
  ASSERT_NE(text.find(second), std::string::npos);
  const char* variants[] = {
      "<item>2.5 </item>", "<item >-7</item\n>", "<item>+2</item>", "<item>1e-400</item>", "<item>-inf</item>",
      "<item>.5</item>",   "<item> 2.5</item>",   "<item>2.5e</item>", "<item>2.5</itam>",  "<item>x</item>",
      "<item>1e400</item>", "<item></item>",      "<item>2.5",        "<item 2.5</item>",  "<iten>2.5</iten>",
  };
  int accepted = 0;
  for (const char* variant : variants) {
    SCOPED_TRACE(variant);
    std::string damaged = text;
    damaged.replace(damaged.find(second), second.size(), variant);
    {
      std::ofstream out(xml);
      out << damaged;
    }
    Eigen::Vector3d direct(9, 9, 9), library(9, 9, 9);
    bool direct_ok = true, library_ok = true;
    try {
      skald::loadFromXML(direct, xml, "v");
    } catch (const std::exception&) {
      direct_ok = false;
    }
    try {
      library = libraryReadXml<Eigen::Vector3d>(damaged, "v");
    } catch (const std::exception&) {
      library_ok = false;
    }
    EXPECT_EQ(direct_ok, library_ok);
    accepted += direct_ok;
    if (direct_ok && library_ok) EXPECT_EQ(direct, library);
    if (!direct_ok) EXPECT_EQ(direct, Eigen::Vector3d(9, 9, 9));
  }
  EXPECT_EQ(accepted, 6);  // the first six
  std::remove(xml.c_str());
}

// Numbers as other writers may spell them, or damaged, in place of one number of a vector: the direct reader
// accepts what the archive library's reader accepts, with the same values, and refuses what it refuses, in text
// and XML archives.
template <typename T>
std::vector<T> directOrLibrary(const std::string& archive, bool xml, bool direct, const std::string& file) {
  std::vector<T> loaded{T(9)};
  if (!xml) {
    if (direct)
      skald::loadFromString(loaded, archive);
    else
      loaded = libraryRead<std::vector<T>>(archive);
    return loaded;
  }
  if (!direct) return libraryReadXml<std::vector<T>>(archive, "v");
  {
    std::ofstream out(file);
    out << archive;
  }
  skald::loadFromXML(loaded, file, "v");
  return loaded;
}

template <typename T>
void expectNumbersReadAsTheLibraryReadsThem(const std::vector<T>& three, const std::vector<std::string>& tokens,
                                            const char* type) {
  const std::string file = temporaryPath("numbers.xml");
  // Three numbers, then the same amid a hundred copies of the first on either side (long arrays of short
  // integers are read many at a time).
  std::vector<T> long_run(100, three[0]);
  long_run.insert(long_run.end(), three.begin(), three.end());
  long_run.insert(long_run.end(), 100, three[0]);
  for (const std::vector<T>& original : {three, long_run}) for (const bool xml : {false, true}) {
    std::string archive;
    if (xml) {
      skald::saveToXML(original, file, "v");
      archive = fileText(file);
      EXPECT_EQ(archive, libraryXml(original, "v")) << type;
    } else {
      archive = skald::saveToString(original);
      EXPECT_EQ(archive, libraryText(original)) << type;
    }
    // The middle one of the three numbers, as the archive writes it.
    std::string written;
    if constexpr (std::is_floating_point<T>::value) {
      char text[32];
      written.assign(text, std::to_chars(text, text + sizeof text, three[1], std::chars_format::scientific, 17).ptr);
    } else {
      written = std::to_string(three[1] + 0);
    }
    const std::string before = xml ? "<item>" + written + "</item>" : " " + written + " ";
    const std::size_t at = archive.find(before);
    ASSERT_NE(at, std::string::npos) << type << before;
    for (const std::string& token : tokens) {
      SCOPED_TRACE(std::string(type) + (xml ? " xml " : " text ") + std::to_string(original.size()) + " numbers " +
                   ::testing::PrintToString(token));
      std::string damaged = archive;
      damaged.replace(at, before.size(), xml ? "<item>" + token + "</item>" : " " + token + " ");
      std::vector<T> direct, library;
      bool direct_ok = true, library_ok = true;
      try {
        direct = directOrLibrary<T>(damaged, xml, true, file);
      } catch (const std::exception&) {
        direct_ok = false;
      }
      try {
        library = directOrLibrary<T>(damaged, xml, false, file);
      } catch (const std::exception&) {
        library_ok = false;
      }
      EXPECT_EQ(direct_ok, library_ok);
      if (direct_ok && library_ok) {
        ASSERT_EQ(direct.size(), library.size());
        EXPECT_EQ(std::memcmp(direct.data(), library.data(), sizeof(T) * direct.size()), 0);
      }
    }
  }
  std::remove(file.c_str());
}

TEST(SerializationArchives, IntegersOfOtherWritersAreReadAsTheLibraryReadsThem) {
  const std::vector<std::string> tokens = {
      "7", "+7", "-7", "007", "-0", "0x10", "127", "128", "-128", "-129", "255", "256", "300", "32767", "32768",
      "-32768", "-32769", "65535", "65536", "2147483647", "2147483648", "-2147483649", "4294967295", "4294967296",
      "9223372036854775807", "9223372036854775808", "-9223372036854775808", "-9223372036854775809",
      "18446744073709551615", "18446744073709551616", "00000000000000000000000000042", "-1", "+-1", "-", "+", "",
      "x", "1x", "1.5", "1e3", "\n\t 7", " 7", "7 "};
  expectNumbersReadAsTheLibraryReadsThem<signed char>({-5, -128, 127}, tokens, "signed char");
  expectNumbersReadAsTheLibraryReadsThem<unsigned char>({5, 200, 0}, tokens, "unsigned char");
  expectNumbersReadAsTheLibraryReadsThem<short>({-5, 31000, 7}, tokens, "short");
  expectNumbersReadAsTheLibraryReadsThem<int>({-5, -2000000000, 7}, tokens, "int");
  expectNumbersReadAsTheLibraryReadsThem<unsigned int>({5, 4000000000u, 7}, tokens, "unsigned int");
  expectNumbersReadAsTheLibraryReadsThem<long>({-5, -9000000000000000000l, 7}, tokens, "long");
  expectNumbersReadAsTheLibraryReadsThem<unsigned long>({5, 18000000000000000000ul, 7}, tokens, "unsigned long");
}

// The archives' own form of a double is read where it is; the numbers next to its range, its rounding and its
// spelling are read as the library reads them, and every double written reads back bit for bit.
TEST(SerializationArchives, DoublesInTheArchivesFormAreReadAsTheLibraryReadsThem) {
  const std::vector<std::string> tokens = {
      "9.00719925474099300e+15",   // 2^53 + 1: halfway, rounds to even
      "9.00719925474099500e+15",   // 2^53 + 3: halfway, rounds to even upwards
      "1.79769313486231570e+308",  // the largest double
      "1.79769313486231581e+308",  // rounds down to it
      "1.79769313486231590e+308",  // beyond it
      "2.22507385850720138e-308",  // the least normal
      "2.22507385850720100e-308",  // a subnormal
      "4.94065645841246544e-324",  // the least subnormal
      "1.00000000000000000e-400",  // below every double
      "0.00000000000000000e+00", "-0.00000000000000000e+00", "0.00000000000000000e+999", "1.00000000000000000E+00",
      "1.00000000000000000e+000", "1.00000000000000000e+0001", "1.00000000000000000e+1", "1.0000000000000000e+00",
      "1.000000000000000000e+00", "+1.00000000000000000e+00", "-+1.00000000000000000e+00",
      "1.00000000000000000e+00x", "1.00000000000000000e+", "1,00000000000000000e+00", "1.0000000000000000ae+00",
      "inf", "-inf", "nan", "-nan", "infinity"};
  expectNumbersReadAsTheLibraryReadsThem<double>({-1.5, 0.25, 3.0}, tokens, "double");

  std::mt19937_64 rng(11);
  std::vector<double> values(20000);
  for (double& v : values) {
    const std::uint64_t bits = rng();
    std::memcpy(&v, &bits, sizeof v);
    if (!std::isfinite(v)) v = 1.0 / double(bits | 1);
  }
  std::vector<double> back;
  skald::loadFromString(back, skald::saveToString(values));
  ASSERT_EQ(back.size(), values.size());
  EXPECT_EQ(std::memcmp(back.data(), values.data(), sizeof(double) * values.size()), 0);
}

}  // namespace serialization_archives_tests
