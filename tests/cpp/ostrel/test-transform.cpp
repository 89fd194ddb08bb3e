// Transform3s: composition and inversion against first principles, and its archive layout.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>

#include "ostrel/serialization/transform.hpp"

namespace transform_tests {

// GoogleTest's TempDir() already ends in a separator, so the name is appended directly. The names
// are fixed: a later run overwrites the files of an earlier one.
std::string temporaryPath(const char* name) { return std::string(::testing::TempDir()) + name; }

TEST(Transform3s, CompositionAndInverseAgreeWithPointMaps) {
  std::srand(7);
  for (int trial = 0; trial < 20; ++trial) {
    const ostrel::Transform3s a = ostrel::Transform3s::Random(), b = ostrel::Transform3s::Random();
    const ostrel::Vec3s p = ostrel::Vec3s::Random();
    EXPECT_TRUE((a * b).transform(p).isApprox(a.transform(b.transform(p)), 1e-12));
    EXPECT_TRUE(a.inverse().transform(a.transform(p)).isApprox(p, 1e-12));
    // inverseTimes(b) stands for inverse(a) * b, so the reference applies b to the point first and
    // then undoes a.
    EXPECT_TRUE(a.inverseTimes(b).transform(p).isApprox(a.inverse().transform(b.transform(p)), 1e-12));
    ostrel::Transform3s c = a;
    c *= b;
    // Exact comparison, with no tolerance: the in-place product must give the same doubles as the
    // out-of-place one.
    EXPECT_TRUE(c == a * b);
    c.inverseInPlace();
    // c now holds the inverse of a * b, hence the product with a * b is the identity.
    EXPECT_TRUE((c * (a * b)).isIdentity(1e-12));
    // Random draws a rotation and a translation in [-1, 1]^3.
    EXPECT_TRUE((a.getRotation().transpose() * a.getRotation()).isIdentity(1e-12));
    // Orthogonality alone would let a reflection pass, with determinant -1; this rules it out.
    EXPECT_NEAR(a.getRotation().determinant(), 1, 1e-12);
    EXPECT_LE(a.getTranslation().cwiseAbs().maxCoeff(), 1);
  }
}

TEST(Transform3s, QuaternionConstructorDoesNotNormalise) {
  const ostrel::Transform3s t(ostrel::Quatf(0, 2, 0, 0), ostrel::Vec3s(1, 2, 3));  // w, x, y, z
  // With x = 2 and the rest 0, the unnormalised formula gives 1 - 2(y² + z²) = 1, then twice 1 - 2
  // * 4 = -7. A normalised quaternion would have given 1, -1, -1.
  EXPECT_EQ(t.getRotation(), ostrel::Vec3s(1, -7, -7).asDiagonal().toDenseMatrix());
  const ostrel::Quatf unit = ostrel::Quatf(0.3, -0.5, 0.1, 0.8).normalized();
  const ostrel::Quatf back = ostrel::Transform3s(unit).getQuatRotation();
  // q and -q are the same rotation, so either sign is accepted.
  EXPECT_TRUE(back.coeffs().isApprox(unit.coeffs(), 1e-12) || back.coeffs().isApprox(-unit.coeffs(), 1e-12));
}

TEST(Transform3sArchive, TextLayoutListsRThenTColumnByColumn) {
  ostrel::Matrix3s R;
  // The comma initialiser fills row by row, while the archive lists columns: (0, 1, 0), then (-1,
  // 0, 0), then (0, 0, 1). A symmetric matrix could not tell the two orders apart.
  R << 0, -1, 0, 1, 0, 0, 0, 0, 1;  // 90 degrees about z
  const std::string text = ostrel::serialization::saveToString(ostrel::Transform3s(R, ostrel::Vec3s(0.1, 0, 0)));
  const std::string expected_r =
      "0.00000000000000000e+00 1.00000000000000000e+00 0.00000000000000000e+00 "
      "-1.00000000000000000e+00 0.00000000000000000e+00 0.00000000000000000e+00 "
      "0.00000000000000000e+00 0.00000000000000000e+00 1.00000000000000000e+00";
  EXPECT_NE(text.find(expected_r), std::string::npos) << text;
  // The double nearest 0.1 is slightly above it, which shows as the final 6 at 17 decimals. The
  // newline in the pattern pins these three numbers to the end of a line.
  EXPECT_NE(text.find("1.00000000000000006e-01 0.00000000000000000e+00 0.00000000000000000e+00\n"), std::string::npos)
      << text;
}

TEST(Transform3sArchive, EveryMediumRoundTripsNonFiniteValuesBitForBit) {
  // Deliberately not a rotation: a load that re-orthonormalised R or rejected odd values would
  // fail here.
  ostrel::Matrix3s R = ostrel::Matrix3s::Constant(2);
  R(0, 0) = std::numeric_limits<double>::infinity();
  R(1, 2) = -0.0;
  const ostrel::Transform3s saved(R, ostrel::Vec3s(-std::numeric_limits<double>::infinity(), 1e308, 0.1));
  namespace s = ostrel::serialization;
  const std::string text = temporaryPath("t.txt"), xml = temporaryPath("t.xml"), bin = temporaryPath("t.bin");
  s::saveToText(saved, text);
  s::saveToXML(saved, xml, "transform");
  s::saveToBinary(saved, bin);
  boost::asio::streambuf buffer;
  s::saveToBuffer(saved, buffer);
  ostrel::Transform3s a, b, c, d, e;
  s::loadFromText(a, text);
  s::loadFromXML(b, xml, "transform");
  s::loadFromBinary(c, bin);
  s::loadFromBuffer(d, buffer);
  s::loadFromString(e, s::saveToString(saved));
  for (const ostrel::Transform3s* t : {&a, &b, &c, &d, &e}) EXPECT_TRUE(*t == saved);
  // -0.0 == 0.0 holds, so the equality above cannot see a lost sign; it is checked on the binary
  // copy.
  EXPECT_TRUE(std::signbit(c.getRotation()(1, 2)));
  // The load must consume exactly what the save wrote, with no bytes left behind.
  EXPECT_EQ(buffer.size(), 0u);

  // NaN reads back too (not equal to itself, so checked apart).
  ostrel::Matrix3s N = ostrel::Matrix3s::Identity();
  N(2, 1) = std::numeric_limits<double>::quiet_NaN();
  ostrel::Transform3s f;
  s::loadFromString(f, s::saveToString(ostrel::Transform3s(N, ostrel::Vec3s::Zero())));
  EXPECT_TRUE(std::isnan(f.getRotation()(2, 1)));
}

TEST(Transform3sArchive, FailedLoadsLeaveTheTargetUnchanged) {
  namespace s = ostrel::serialization;
  // Each load below that must fail writes into the same t, and a single comparison with this copy
  // at the end covers them all.
  const ostrel::Transform3s original = ostrel::Transform3s::Random();
  const std::string text = s::saveToString(ostrel::Transform3s::Random());
  boost::asio::streambuf buffer;
  s::saveToBuffer(ostrel::Transform3s::Random(), buffer);
  const std::size_t full = buffer.size();
  // Binary cut inside R: the 72-byte block arrives short; nothing is consumed.
  boost::asio::streambuf cut;
  {
    std::ostream os(&cut);
    // The 40 bytes dropped are the 24 of the translation and the last 16 of R, leaving 56 of the
    // 72 that R needs.
    os.write(static_cast<const char*>(buffer.data().data()), static_cast<std::streamsize>(full - 40));
  }
  ostrel::Transform3s t = original;
  EXPECT_THROW(s::loadFromBuffer(t, cut), boost::archive::archive_exception);
  EXPECT_EQ(cut.size(), full - 40);
  EXPECT_THROW(s::loadFromString(t, text.substr(0, text.size() / 2 + 20)), boost::archive::archive_exception);
  // The 30 characters dropped cover the last number, so the reader meets a word where it expects a
  // number.
  EXPECT_THROW(s::loadFromString(t, text.substr(0, text.size() - 30) + " word"), boost::archive::archive_exception);
  // A file that cannot be opened is reported with another exception type than damaged content.
  EXPECT_THROW(s::loadFromText(t, temporaryPath("missing-transform.txt")), std::invalid_argument);
  // A header announcing a signature of gigabytes is refused before anything is allocated for it.
  std::string huge = text;
  // The text starts with the length of the signature "serialization::archive", 22; replacing those
  // two digits changes the announced length and leaves the signature itself alone.
  huge.replace(0, 2, "9999999999");
  EXPECT_THROW(s::loadFromString(t, huge), boost::archive::archive_exception);
  // The temporary stream closes at the end of the statement, so the file is complete before it is
  // loaded.
  std::ofstream(temporaryPath("huge-signature.txt").c_str()) << huge;
  EXPECT_THROW(s::loadFromText(t, temporaryPath("huge-signature.txt")), boost::archive::archive_exception);
  EXPECT_TRUE(t == original);
}

TEST(Transform3sArchive, EmptyTagNameIsALocatedErrorAndTouchesNoFile) {
  const std::string path = temporaryPath("kept.xml");
  std::ofstream(path.c_str()) << "old content";
  try {
    // The tag must be checked before the file is opened, since opening it for output would already
    // erase the old content.
    ostrel::serialization::saveToXML(ostrel::Transform3s(), path, "");
    FAIL();
  } catch (const std::invalid_argument& e) {
    // The whole message is compared, so a change to the reported function signature or line number
    // fails this test as well.
    EXPECT_EQ(std::string(e.what()),
              "From file: ostrel/serialization/archive\n"
              "in function: void __cdecl ostrel::serialization::saveToXML(const T &, const std::string &, const "
              "std::string &) [T = ostrel::Transform3s]\n"
              "at line: 205\n"
              "message: Tag name should not be empty.\n");
  }
  std::ifstream in(path.c_str());
  std::string content;
  std::getline(in, content);
  EXPECT_EQ(content, "old content");
}

}  // namespace transform_tests
