// Binary buffers of the standard containers: layouts byte for byte, appends and consumption, and the
// all-or-nothing rules for truncated, crafted and oversized archives.
#include <gtest/gtest.h>

#include <boost/archive/archive_exception.hpp>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "skald/archive.hpp"
#include "velkor/serialization/standard-containers.hpp"

namespace vs = velkor::serialization;

namespace serialization_buffers_tests {

// Saves standard containers through the binary archive functions, compares the bytes with
// hand-built strings, and loads good, cut and altered archives back. The helpers at the top copy a
// stream buffer without consuming it, strip the archive header and spell out expected bytes; the
// tests build on them and share no state. The failure tests share one pattern: note the buffer and
// often the target, expect a throw, then check that neither changed. Sizes throughout rest on a
// 40-byte header, which the first test pins.
std::string readable(const boost::asio::streambuf& buffer) {
  const auto data = buffer.data();
  return std::string(static_cast<const char*>(data.data()), data.size());
}

// Finds the header length by measuring instead of assuming it: an empty vector of doubles archives
// to header plus 8 count bytes, so 48 - 8 = 40 and the body starts at offset 40. If such a vector
// wrote anything besides its count, every body would be cut at the wrong place.
template <typename T>
std::string archiveBody(const T& object) {
  boost::asio::streambuf header_only, full;
  skald::saveToBinary(std::vector<double>(), header_only);  // header + 8-byte count
  skald::saveToBinary(object, full);
  return readable(full).substr(readable(header_only).size() - 8);
}

// Builds the string byte by byte so that zeros are kept; a string built from a literal would end
// at the first zero.
std::string bytes(std::initializer_list<int> values) {
  std::string s;
  for (int v : values) s.push_back(static_cast<char>(v));
  return s;
}

// These helpers copy the value's bytes as they lie in memory, so expected strings follow the byte
// order of the machine running the test.
std::string u64(std::uint64_t v) { return std::string(reinterpret_cast<const char*>(&v), 8); }
std::string i64(std::int64_t v) { return std::string(reinterpret_cast<const char*>(&v), 8); }
std::string u32(std::uint32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); }
std::string f64(double v) { return std::string(reinterpret_cast<const char*>(&v), 8); }

TEST(SerializationBuffers, HeaderIsTheArchiveLibrarysOwn) {
  boost::asio::streambuf buffer;
  skald::saveToBinary(std::vector<double>(), buffer);
  const std::string all = readable(buffer);
  ASSERT_EQ(all.size(), 40u + 8u);
  // The signature is preceded by its length as 8 bytes, so the two fill bytes 0 to 29 of the
  // header.
  EXPECT_EQ(all.substr(0, 8), u64(22));
  EXPECT_EQ(all.substr(8, 22), "serialization::archive");
}

// One expected layout: the body is the archive without its header, and the name is printed when
// the comparison fails.
struct LayoutCase {
  const char* name;
  std::string body;
  std::string expected;
};

TEST(SerializationBuffers, LayoutsByteForByte) {
  Eigen::MatrixXd m(2, 1);
  m << 1.5, -2.0;
  Eigen::Matrix<bool, Eigen::Dynamic, 1> b(3);
  b << true, false, true;
  const std::string pre = bytes({0, 0, 0, 0, 0});  // tracking flag, class version 0
  // The five prefix bytes come once per class, not once per object: the second matrix has none,
  // and an empty vector has only the vector's own. Dynamic matrices store rows and columns,
  // dynamic vectors only rows, and fixed 3-vectors no size at all. A 0 x 3 matrix is thus just its
  // two sizes, 16 bytes.
  const LayoutCase cases[] = {
      {"empty vector of doubles", archiveBody(vs::StdVecDouble()), u64(0)},
      {"vector of doubles", archiveBody(vs::StdVecDouble{1.0, 2.0}), u64(2) + f64(1.0) + f64(2.0)},
      {"vector of indices", archiveBody(vs::StdVecIndex{7, 9}), u64(2) + u64(7) + u64(9)},
      {"empty vector of matrices", archiveBody(vs::StdVecMatrixXd()), pre + u64(0) + u32(0)},
      {"vector of one matrix", archiveBody(vs::StdVecMatrixXd{m}),
       pre + u64(1) + u32(0) + pre + i64(2) + i64(1) + f64(1.5) + f64(-2.0)},
      {"vector of two matrices", archiveBody(vs::StdVecMatrixXd{m, Eigen::MatrixXd(0, 3)}),
       pre + u64(2) + u32(0) + pre + i64(2) + i64(1) + f64(1.5) + f64(-2.0) + i64(0) + i64(3)},
      {"vector of bool vectors", archiveBody(vs::StdVecVectorXb{b}),
       pre + u64(1) + u32(0) + pre + i64(3) + bytes({1, 0, 1})},
      {"vector of 3-vectors", archiveBody(vs::StdVecVector3{Eigen::Vector3d(1, 2, 3)}),
       pre + u64(1) + u32(0) + pre + f64(1) + f64(2) + f64(3)},
  };
  for (const LayoutCase& c : cases) EXPECT_EQ(c.body, c.expected) << c.name;
}

TEST(SerializationBuffers, StreamBufferAppendsAndConsumesInOrder) {
  boost::asio::streambuf buffer;
  const vs::StdVecMatrixXd first{Eigen::MatrixXd::Constant(2, 2, 3.0)}, second{Eigen::MatrixXd::Identity(3, 1), Eigen::MatrixXd()};
  skald::saveToBinary(first, buffer);
  const std::size_t one = buffer.size();
  // The second save goes behind the first in the same buffer, so each load must stop exactly at
  // the end of its own archive or the next one would start at the wrong byte.
  skald::saveToBinary(second, buffer);
  vs::StdVecMatrixXd a, b;
  skald::loadFromBinary(a, buffer);
  EXPECT_EQ(buffer.size(), readable(buffer).size());
  skald::loadFromBinary(b, buffer);
  EXPECT_EQ(buffer.size(), 0u);
  ASSERT_EQ(a.size(), 1u);
  EXPECT_TRUE(a[0].isApprox(first[0]));
  ASSERT_EQ(b.size(), 2u);
  EXPECT_EQ(b[0], second[0]);
  EXPECT_EQ(b[1].size(), 0);
  EXPECT_GT(one, 40u);
}

TEST(SerializationBuffers, NonFiniteValuesRoundTripInEveryArchive) {
  const vs::StdVecDouble v{std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                           std::numeric_limits<double>::quiet_NaN(), 0.1};
  vs::StdVecDouble text_back, bin_back;
  skald::loadFromString(text_back, skald::saveToString(v));
  boost::asio::streambuf buffer;
  skald::saveToBinary(v, buffer);
  skald::loadFromBinary(bin_back, buffer);
  // Elements are checked one at a time because NaN never equals itself, so comparing whole vectors
  // would fail even after a correct round trip.
  for (const vs::StdVecDouble* back : {&text_back, &bin_back}) {
    ASSERT_EQ(back->size(), 4u);
    EXPECT_TRUE(std::isinf((*back)[0]) && (*back)[0] > 0);
    EXPECT_TRUE(std::isinf((*back)[1]) && (*back)[1] < 0);
    EXPECT_TRUE(std::isnan((*back)[2]));
    EXPECT_EQ((*back)[3], 0.1);
  }
  // The text form carries 17 digits after the point, 18 significant ones; 17 significant digits
  // are enough to recover any double exactly, which the equality on 0.1 relies on.
  EXPECT_NE(skald::saveToString(v).find("1.00000000000000006e-01"), std::string::npos);
}

TEST(SerializationBuffers, TruncatedArchivesFailAndLeaveEverythingAsItWas) {
  boost::asio::streambuf full;
  skald::saveToBinary(vs::StdVecMatrixXd{Eigen::MatrixXd::Ones(2, 2), Eigen::MatrixXd::Zero(9, 9), Eigen::MatrixXd::Zero(1, 3)}, full);
  const std::string archive = readable(full);
  // Tries every proper prefix, from the empty buffer to one byte short; the full archive is left
  // out because it would load.
  for (std::size_t cut = 0; cut < archive.size(); ++cut) {
    boost::asio::streambuf buffer;
    std::ostream(&buffer) << archive.substr(0, cut);
    vs::StdVecMatrixXd target{Eigen::MatrixXd::Constant(1, 1, 4.0)};
    // A short read, or a stored count or size refused for the bytes left after it; the archive library takes
    // a library version missing after the signature (8 + 22 bytes) for an unsupported one.
    const std::string expected = cut == 8 + 22 ? "unsupported version" : "input stream error";
    try {
      skald::loadFromBinary(target, buffer);
      ADD_FAILURE() << "cut at " << cut << ": loaded";
    } catch (const boost::archive::archive_exception& e) {
      // Searching backwards from position 0 can match only at the start, so this is a prefix test
      // and the message may go on after it.
      EXPECT_EQ(std::string(e.what()).rfind(expected, 0), 0u) << "cut at " << cut << ": " << e.what();
    }
    // The failed load must also give back the bytes it had already read, leaving the buffer as it
    // was filled.
    EXPECT_EQ(readable(buffer), archive.substr(0, cut)) << "cut at " << cut;
    ASSERT_EQ(target.size(), 1u);
    EXPECT_EQ(target[0](0, 0), 4.0);
  }
}

TEST(SerializationBuffers, CraftedCountsAndDimensionsAreRefusedBeforeAllocation) {
  boost::asio::streambuf good;
  skald::saveToBinary(vs::StdVecDouble{}, good);
  const std::string header = readable(good).substr(0, 40);
  const std::string pre = bytes({0, 0, 0, 0, 0});
  // Each entry announces more than it holds or an impossible size. A count of 3 needs 24 bytes
  // where 16 follow; 2^30 x 2^30 doubles would need 2^63 bytes, one more than a signed 64-bit size
  // can express.
  const std::pair<const char*, std::string> crafted[] = {
      {"huge count of doubles", header + u64(std::uint64_t(1) << 60)},
      {"count beyond the bytes left", header + u64(3) + f64(1) + f64(2)},
      {"huge count of matrices", header + pre + u64(std::uint64_t(1) << 40) + u32(0)},
      {"negative rows", header + pre + u64(1) + u32(0) + pre + i64(-1) + i64(1)},
      {"huge dimensions", header + pre + u64(1) + u32(0) + pre + i64(1 << 30) + i64(1 << 30)},
      {"huge signature length", u64(std::uint64_t(1) << 40) + header.substr(8)},
  };
  for (const auto& c : crafted) {
    boost::asio::streambuf buffer;
    std::ostream(&buffer) << c.second;
    // The case's name selects the target type: a new matrix case must contain one of these words,
    // or it is loaded as a vector of doubles.
    if (std::string(c.first).find("matri") != std::string::npos || std::string(c.first).find("rows") != std::string::npos ||
        std::string(c.first).find("dimensions") != std::string::npos) {
      vs::StdVecMatrixXd target;
      // The exact exception type matters: an attempted allocation that failed with std::bad_alloc
      // would not satisfy this check.
      EXPECT_THROW(skald::loadFromBinary(target, buffer), boost::archive::archive_exception) << c.first;
    } else {
      vs::StdVecDouble target;
      EXPECT_THROW(skald::loadFromBinary(target, buffer), boost::archive::archive_exception) << c.first;
    }
    EXPECT_EQ(buffer.size(), c.second.size()) << c.first;
  }
}

TEST(SerializationBuffers, StaticBufferIsZeroedBoundedAndUntouchedByAFailedSave) {
  skald::StaticBuffer empty(0);
  EXPECT_EQ(empty.data(), nullptr);
  vs::StdVecDouble v{1, 2, 3};
  try {
    skald::saveToBinary(v, empty);
    ADD_FAILURE() << "save into an empty buffer";
  } catch (const std::ios_base::failure& e) {
    EXPECT_EQ(std::string(e.what()).rfind("no write access", 0), 0u);
  }
  EXPECT_THROW(skald::loadFromBinary(v, empty), std::ios_base::failure);

  skald::StaticBuffer buffer(64);
  for (std::size_t k = 0; k < buffer.capacity(); ++k) ASSERT_EQ(buffer.data()[k], 0);
  skald::saveToBinary(vs::StdVecDouble{5.0}, buffer);  // 40 + 8 + 8 bytes
  // Copies the whole capacity, not just the 56 bytes in use, so that a stray write in the tail
  // would show too.
  const std::string before(buffer.data(), 64);
  try {
    // Needs 72 bytes where 64 exist, and must fail without leaving a partial archive over the
    // earlier one.
    skald::saveToBinary(v, buffer);  // 40 + 8 + 24 bytes
    ADD_FAILURE() << "save into a small buffer";
  } catch (const std::ios_base::failure& e) {
    EXPECT_EQ(std::string(e.what()).rfind("write area exhausted", 0), 0u);
  }
  EXPECT_EQ(std::string(buffer.data(), 64), before);
  vs::StdVecDouble back;
  skald::loadFromBinary(back, buffer);
  EXPECT_EQ(back, vs::StdVecDouble{5.0});
  // Fifty bytes cannot hold the 56-byte archive, so the next load throws and the target keeps its
  // value.
  buffer.reserve(50);
  EXPECT_THROW(skald::loadFromBinary(back, buffer), boost::archive::archive_exception);
  EXPECT_EQ(back, vs::StdVecDouble{5.0});
  // Exactly the 72 bytes that the refused save needed, so this also checks that an archive may
  // fill the buffer to its last byte.
  buffer.reserve(72);
  skald::saveToBinary(v, buffer);
  skald::loadFromBinary(back, buffer);
  EXPECT_EQ(back, v);
}

TEST(SerializationBuffers, OnlyTheByteOneLoadsAsTrue) {
  boost::asio::streambuf buffer;
  skald::saveToBinary(std::vector<bool>{true, true, true}, buffer);
  // The three element bytes end the archive: make them 1, 2 and 255.
  std::string bytes = readable(buffer);
  // Only the last two elements are altered; the first stays 1 as the control that must still load
  // as true. The others are nonzero, so a plain conversion to bool would turn them into true as
  // well.
  bytes[bytes.size() - 2] = '\x02';
  bytes[bytes.size() - 1] = '\xff';
  boost::asio::streambuf crafted;
  std::ostream(&crafted).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  std::vector<bool> loaded;
  skald::loadFromBinary(loaded, crafted);
  EXPECT_EQ(loaded, (std::vector<bool>{true, false, false}));
}

}  // namespace serialization_buffers_tests
