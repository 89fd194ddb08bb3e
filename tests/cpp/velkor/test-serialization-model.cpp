// Model archives: binary archives byte for byte against an encoder written from the layout tables, round trips
// of the sample models through every archive kind, and crafted archives that must be refused with the target
// left as it was.
#include <gtest/gtest.h>

#include <boost/archive/archive_exception.hpp>
#include <boost/archive/binary_oarchive.hpp>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
#include <regex>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <tuple>
#include <typeinfo>

#include "archive-text.hpp"
#include "velkor/algorithm/joint-configuration.hpp"
#include "velkor/algorithm/kinematics.hpp"
#include "velkor/multibody/data.hpp"
#include "velkor/multibody/joint/joints.hpp"
#include "velkor/multibody/sample-models.hpp"
#include "velkor/serialization/data.hpp"
#include "velkor/serialization/model.hpp"

using namespace velkor;
namespace vs = velkor::serialization;

namespace serialization_model_tests {

// --- the layout tables, as an encoder --------------------------------------------------------------------

/// Writes what a binary archive of this library version holds: native widths, class information (one byte
/// of tracking, four of version) before the first object of each type, an object identifier (four bytes,
/// numbered in saving order) before every joint variant.
struct Encoder {
  // The archive body built so far; the library's own header is not in it, and expectedBinary()
  // puts that in front.
  std::string bytes;
  // Type labels whose class information has already been written. The labels are private to this
  // encoder and never reach the bytes; two objects share one description exactly when their labels
  // are equal.
  std::set<std::string> described;
  // Counts tracked objects over the whole archive, whatever their nesting, so one Encoder must
  // serve exactly one archive.
  std::uint32_t next_object = 0;

  void raw(const void* p, std::size_t n) { bytes.append(static_cast<const char*>(p), n); }
  // The width written is that of T, so callers must pass the exact type. The fixed-width helpers
  // below exist so that an int or a size never picks its own width by accident.
  template <typename T>
  void put(T value) {
    raw(&value, sizeof(T));
  }
  void i32(int v) { put<std::int32_t>(v); }
  void u32(std::uint32_t v) { put(v); }
  void u64(std::uint64_t v) { put(v); }
  void f64(double v) { put(v); }
  void doubles(const double* p, std::size_t n) { raw(p, 8 * n); }
  // Eight bytes of length, then the characters without a terminator: "mimic" takes 13 bytes.
  void str(const std::string& s) {
    u64(s.size());
    raw(s.data(), s.size());
  }
  // Must be called before the object's own fields. The class information goes out only on the
  // first call for a label, while the identifier of a tracked type goes out on each call. The
  // first variant therefore costs 1 + 4 + 4 = 9 bytes here and each later one 4.
  void object(const std::string& type, unsigned version = 0, bool tracked = false) {
    if (described.insert(type).second) {
      put<std::uint8_t>(tracked ? 1 : 0);
      u32(version);
    }
    if (tracked) u32(next_object++);
  }

  // Plain vectors: count, then the block; no class information, no item version.
  void ints(const std::vector<int>& v) {
    u64(v.size());
    raw(v.data(), 4 * v.size());
  }
  void indexes(const std::vector<std::size_t>& v) {
    u64(v.size());
    raw(v.data(), 8 * v.size());
  }
  // The outer vector is written as an object, with class information once, a count and an item
  // version of 0. The inner ones are plain blocks, so an empty inner vector still takes 8 bytes
  // for its count.
  void indexVectors(const std::vector<IndexVector>& v) {
    object("vector<vector<size_t>>");
    u64(v.size());
    u32(0);
    for (const IndexVector& inner : v) indexes(inner);
  }
  void names(const std::vector<std::string>& v) {
    object("vector<string>");
    u64(v.size());
    u32(0);
    for (const std::string& s : v) str(s);
  }
  // The size is a signed 64-bit number here, unlike the unsigned counts of the standard
  // containers. An empty vector writes a size of 0 and no doubles.
  void vectorX(const Eigen::VectorXd& v) {
    object("VectorXd");
    put<std::int64_t>(v.size());
    doubles(v.data(), static_cast<std::size_t>(v.size()));
  }
  // No size is written because the length is fixed by the type; after its first use a Vector3d
  // takes just 24 bytes.
  void vector3(const Eigen::Vector3d& v) {
    object("Vector3d");
    doubles(v.data(), 3);
  }
  void motion(const Motion& m) {
    object("Motion");
    doubles(m.linear().data(), 3);
    doubles(m.angular().data(), 3);
  }
  // The rotation's nine doubles are copied in the order they lie in memory, not element by
  // element, so the result depends on the matrix's storage order.
  void se3(const SE3& M) {
    object("SE3");
    doubles(M.translation().data(), 3);
    doubles(M.rotation().data(), 9);
  }
  // Symmetric3 is an object of its own nested in the inertia, so on first use its class
  // information falls between the lever and the six doubles, not at the front.
  void inertia(const Inertia& I) {
    object("Inertia");
    f64(I.mass());
    doubles(I.lever().data(), 3);
    object("Symmetric3");
    doubles(I.inertia().data().data(), 6);
  }
  template <typename Vector, typename Element>
  void objects(const std::string& type, const Vector& v, Element element, std::uint32_t item_version = 0) {
    object(type);
    u64(v.size());
    u32(item_version);
    for (const auto& e : v) element(e);
  }
  void jointIndexes(JointIndex id, int q, int v, int e) {
    u64(id);
    i32(q);
    i32(v);
    i32(e);
  }
  void joints(const Model::JointModelVector& v) {
    objects("vector<JointModel>", v, [this](const JointModel& j) { joint(j); });
  }
  // The index fields appear twice, once for the wrapper here and once for the held kind in
  // kindFields(). Between them stand the tracked variant and its kind number. The call is
  // recursive: a composite or mimic joint comes back here for the joints inside it, and those take
  // the next object identifiers.
  void joint(const JointModel& j) {
    object("JointModel");
    jointIndexes(j.id(), j.idx_q(), j.idx_v(), j.idx_vExtended());
    object("variant", 0, true);
    const int which = j.toVariant().which();
    i32(which);
    // Labelling by kind number gives each held type its own class information, written the first
    // time that kind occurs: a second RX in the same archive has none.
    object("kind " + std::to_string(which));
    boost::apply_visitor([this](const auto& held) { kindFields(held); }, j.toVariant());
  }
  template <typename Kind>
  void kindFields(const Kind& k) {
    jointIndexes(k.id(), k.idx_q(), k.idx_v(), k.idx_vExtended());
    parameters(k);
  }
  template <typename Kind>
  void parameters(const Kind&) {}
  template <int axis>
  void parameters(const JointModelHelicalTpl<double, 0, axis>& k) {
    f64(k.m_pitch);
  }
  void parameters(const JointModelRevoluteUnaligned& k) { vector3(k.axis); }
  void parameters(const JointModelPrismaticUnaligned& k) { vector3(k.axis); }
  void parameters(const JointModelRevoluteUnboundedUnaligned& k) { vector3(k.axis); }
  void parameters(const JointModelHelicalUnaligned& k) {
    vector3(k.axis);
    f64(k.m_pitch);
  }
  void parameters(const JointModelUniversal& k) {
    vector3(k.axis1);
    vector3(k.axis2);
  }
  // The scalars and the six index tables come before the children, and njoints is stored in
  // addition to the count that joints() writes. The children go through joint() again, so types
  // already described earlier in the archive are not described a second time.
  void parameters(const JointModelComposite& c) {
    i32(c.m_nq);
    i32(c.m_nv);
    i32(c.m_nvExtended);
    for (const std::vector<int>* t : {&c.m_idx_q, &c.m_nqs, &c.m_idx_v, &c.m_nvs, &c.m_idx_vExtended, &c.m_nvExtendeds})
      ints(*t);
    i32(c.njoints);
    joints(c.joints);
    objects("vector<SE3>", c.jointPlacements, [this](const SE3& M) { se3(M); });
  }
  // Here the mimic's own indexes come last, after the inner joint, scaling and offset. The inner
  // joint is written through joint(), so it has a wrapper, a variant and an object identifier of
  // its own.
  void kindFields(const JointModelMimic& m) {
    joint(m.jmodel);
    f64(m.scaling());
    f64(m.offset());
    jointIndexes(m.id(), m.idx_q(), m.idx_v(), m.idx_vExtended());
  }
  // Frame is written with class version 1, and model() passes the same number as the item version
  // of the frame vector.
  void frame(const Frame& f) {
    object("Frame", 1);
    str(f.name);
    u64(f.parentJoint);
    u64(f.parentFrame);
    se3(f.placement);
    i32(static_cast<int>(f.type));
    inertia(f.inertia);
  }
  // The order of these calls is the layout. It also decides where class information lands:
  // inertias precede frames, for example, so the Inertia description belongs to the first body
  // inertia and the frames' inertias follow without one.
  void model(const Model& m) {
    object("Model");
    i32(m.nq);
    ints(m.nqs);
    ints(m.idx_qs);
    i32(m.nv);
    ints(m.nvs);
    ints(m.idx_vs);
    i32(m.nvExtended);
    ints(m.nvExtendeds);
    ints(m.idx_vExtendeds);
    i32(m.njoints);
    i32(m.nbodies);
    i32(m.nframes);
    indexes(m.parents);
    indexVectors(m.children);
    names(m.names);
    indexVectors(m.supports);
    indexVectors(m.mimic_joint_supports);
    indexVectors(m.subtrees);
    indexes(m.mimicking_joints);
    indexes(m.mimicked_joints);
    motion(m.gravity);
    str(m.name);
    // Entries follow the container's iteration order. If there is at least one, its vector is the
    // first VectorXd and carries the class information; otherwise that falls to armature below.
    objects("map", m.referenceConfigurations, [this](const std::pair<const std::string, Eigen::VectorXd>& entry) {
      object("pair");
      str(entry.first);
      vectorX(entry.second);
    });
    for (const Eigen::VectorXd* v : {&m.armature, &m.rotorInertia, &m.rotorGearRatio, &m.friction, &m.damping,
                                     &m.effortLimit, &m.velocityLimit, &m.lowerPositionLimit, &m.upperPositionLimit})
      vectorX(*v);
    objects("vector<Inertia>", m.inertias, [this](const Inertia& I) { inertia(I); });
    objects("vector<SE3>", m.jointPlacements, [this](const SE3& M) { se3(M); });
    joints(m.joints);
    objects("vector<Frame>", m.frames, [this](const Frame& f) { frame(f); }, 1);
  }
};

// Takes the header from the library itself by opening an archive and saving nothing, so the
// encoder need not know its content. The inner scope ends the archive before the string is read,
// which makes sure that its output has reached the stream.
std::string archiveHeader() {
  std::ostringstream ss;
  { boost::archive::binary_oarchive oa(ss, 0); }
  return ss.str();
}

std::string expectedBinary(const Model& model) {
  Encoder e;
  e.model(model);
  return archiveHeader() + e.bytes;
}

// Copies the readable part of the stream buffer without consuming it.
std::string savedBinary(const Model& model) {
  boost::asio::streambuf buffer;
  skald::saveToBinary(model, buffer);
  return std::string(static_cast<const char*>(buffer.data().data()), buffer.size());
}

// The buffer is made exactly as long as the archive, so a read past a cut or a damaged count meets
// the end of the data and not spare bytes.
void loadBinary(Model& model, const std::string& bytes) {
  skald::StaticBuffer buffer(bytes.size());
  if (!bytes.empty()) std::memcpy(buffer.data(), bytes.data(), bytes.size());  // an empty buffer's data is null
  skald::loadFromBinary(model, buffer);
}

// --- the models ------------------------------------------------------------------------------------------

/// Every simple kind in one chain, each with its own frame, then a composite of three children and a mimic.
Model everyKind() {
  Model model;
  model.name = "every kind";
  // Unit length, as sqrt(1 + 4 + 4) / 3 = 1, with no component zero, so that the unaligned kinds
  // do not reduce to a coordinate axis.
  const Eigen::Vector3d axis = Eigen::Vector3d(1.0, 2.0, 2.0) / 3.0;
  const std::vector<JointModel> kinds = {
      JointModelRX(), JointModelRY(), JointModelRZ(), JointModelFreeFlyer(), JointModelPlanar(),
      JointModelRevoluteUnaligned(axis), JointModelSpherical(), JointModelSphericalZYX(), JointModelPX(),
      JointModelPY(), JointModelPZ(), JointModelPrismaticUnaligned(axis), JointModelTranslation(),
      JointModelRUBX(), JointModelRUBY(), JointModelRUBZ(), JointModelRevoluteUnboundedUnaligned(axis),
      JointModelHX(0.25), JointModelHY(-0.5), JointModelHZ(0.125), JointModelHelicalUnaligned(axis, 0.75),
      JointModelUniversal(Eigen::Vector3d::UnitX(), Eigen::Vector3d::UnitZ())};
  // Joint 0 is the universe; each new joint becomes the parent of the next, which makes the chain.
  JointIndex parent = 0;
  for (std::size_t k = 0; k < kinds.size(); ++k) {
    // Placement and mass depend on k so that exchanged or shifted entries show up. For k = 3 the
    // rotation is 0.3 rad, the translation (0.1, -0.2, 0.9) and the mass 4.
    SE3 placement(Eigen::AngleAxisd(0.1 * double(k), axis).toRotationMatrix(), Eigen::Vector3d(0.1, -0.2, 0.3 * k));
    parent = model.addJoint(parent, kinds[k], placement, "joint" + std::to_string(k));
    model.appendBodyToJoint(parent, Inertia(1.0 + k, Eigen::Vector3d(0.0, 0.1, 0.2), Symmetric3::Identity()));
    model.addBodyFrame("body" + std::to_string(k), parent);
  }
  JointModelComposite composite(JointModelRX(), SE3::Identity());
  composite.addJoint(JointModelPY(), SE3(Eigen::Matrix3d::Identity(), Eigen::Vector3d(0.0, 0.0, 0.5)));
  composite.addJoint(JointModelHelicalUnaligned(axis, -0.25));
  parent = model.addJoint(parent, composite, SE3::Identity(), "composite");
  // The directing joint has to be in the model before the mimic is built: the mimic is constructed
  // from model.joints[directing], whose indexes are assigned when the joint is added.
  const JointIndex directing = model.addJoint(parent, JointModelRZ(), SE3::Identity(), "directing");
  model.addJoint(directing, JointModelMimic(JointModel(JointModelRZ()), model.joints[directing], 2.0, -0.5),
                 SE3::Identity(), "mimic");
  // Both poses are sized by nq, so they come after the last joint. They are inserted against
  // alphabetical order, which would expose an encoder or a load that relied on the order of
  // insertion.
  model.referenceConfigurations["b_pose"] = Eigen::VectorXd::Constant(model.nq, 0.5);
  model.referenceConfigurations["a_pose"] = Eigen::VectorXd::Zero(model.nq);
  // An infinite limit has to survive the text and XML routes as well as the binary one.
  model.lowerPositionLimit[0] = -std::numeric_limits<double>::infinity();
  return model;
}

std::vector<std::pair<std::string, Model>> sampleModels() {
  std::vector<std::pair<std::string, Model>> models;
  models.emplace_back("default", Model());
  models.emplace_back("every kind", everyKind());
  Model m;
  buildModels::manipulator(m, true);
  models.emplace_back("manipulator with mimic", m);
  // The model is reset before each builder runs, so that joints of the previous sample do not stay
  // in it.
  m = Model();
  buildModels::humanoid(m, true);
  models.emplace_back("humanoid", m);
  m = Model();
  buildModels::humanoidRandom(m, true, true);
  models.emplace_back("random humanoid with mimic", m);
  return models;
}

// The name is fixed, so each test uses file names of its own; tests run in parallel processes
// would otherwise overwrite one another's files.
std::string temporaryPath(const char* name) { return std::string(::testing::TempDir()) + name; }

TEST(SerializationModel, BinaryArchivesFollowTheLayoutTablesByteForByte) {
  for (const auto& [name, model] : sampleModels()) {
    SCOPED_TRACE(name);
    const std::string saved = savedBinary(model), expected = expectedBinary(model);
    // Stops here on a size mismatch because std::mismatch below walks the expected bytes for the
    // full length of the saved ones.
    ASSERT_EQ(saved.size(), expected.size());
    EXPECT_TRUE(saved == expected) << "first difference at byte "
                                   << std::mismatch(saved.begin(), saved.end(), expected.begin()).first - saved.begin();
  }
}

TEST(SerializationModel, EveryRouteRoundTrips) {
  const std::string text = temporaryPath("model.txt"), xml = temporaryPath("model.xml"),
                    binary = temporaryPath("model.bin");
  for (const auto& [name, model] : sampleModels()) {
    SCOPED_TRACE(name);
    std::vector<std::pair<const char*, std::function<void(Model&)>>> routes = {
        {"string", [&](Model& m) { skald::loadFromString(m, skald::saveToString(model)); }},
        {"text file", [&](Model& m) { skald::saveToText(model, text); skald::loadFromText(m, text); }},
        {"xml file", [&](Model& m) { skald::saveToXML(model, xml, "model"); skald::loadFromXML(m, xml, "model"); }},
        {"binary file", [&](Model& m) { skald::saveToBinary(model, binary); skald::loadFromBinary(m, binary); }},
        {"stream buffer",
         [&](Model& m) {
           boost::asio::streambuf buffer;
           skald::saveToBinary(model, buffer);
           skald::loadFromBinary(m, buffer);
           // The load has to consume the archive to its last byte, leaving nothing in front of
           // whatever is put into the buffer next.
           EXPECT_EQ(buffer.size(), 0u);
         }},
        {"static buffer",
         [&](Model& m) {
           // Sixteen bytes more than needed: a static buffer may be larger than its archive, and
           // the load must accept the unused tail.
           skald::StaticBuffer buffer(savedBinary(model).size() + 16);
           skald::saveToBinary(model, buffer);
           skald::loadFromBinary(m, buffer);
         }},
    };
    for (auto& [route, run] : routes) {
      SCOPED_TRACE(route);
      Model loaded;
      buildModels::manipulator(loaded);  // a target with content of its own, replaced whole
      ASSERT_NO_THROW(run(loaded));
      EXPECT_TRUE(loaded == model);
      EXPECT_EQ(loaded.name, model.name);
      EXPECT_EQ(skald::saveToString(loaded), skald::saveToString(model));  // every field, also those == skips
    }
  }
  // Each model overwrites the files of the one before, so removing them once at the end is enough.
  for (const std::string& f : {text, xml, binary}) std::remove(f.c_str());
}

// skald writes the numbers of text and XML archives itself: placements, inertias, spatial vectors, matrices
// and tensors alike come out as the archive library writes them, and read back to the same archive.
TEST(SerializationModel, TextAndXmlArchivesOfModelsAndDataAreTheArchiveLibrarysText) {
  for (const auto& [name, model] : sampleModels()) {
    SCOPED_TRACE(name);
    // Compares with the text that the helper from archive-text.hpp gives for the same object.
    EXPECT_EQ(skald::saveToString(model), libraryText(model));
    Data data(model);
    // Bounds of -1 and 1 are passed explicitly because the model's own limits can be infinite, as
    // in everyKind(), and give no range to draw from.
    const Eigen::VectorXd one = Eigen::VectorXd::Ones(model.nq);
    // Velocities and accelerations are non-zero so that the spatial vectors in Data hold real
    // numbers and not runs of zeros, which would hide differences in formatting.
    forwardKinematics(model, data, randomConfiguration(model, -one, one), Eigen::VectorXd::Constant(model.nv, 0.3),
                      Eigen::VectorXd::Constant(model.nv, -0.7));
    const std::string text = skald::saveToString(data);
    EXPECT_EQ(text, libraryText(data));
    Data loaded(model);
    skald::loadFromString(loaded, text);
    EXPECT_EQ(skald::saveToString(loaded), text);
    const std::string xml = temporaryPath("data.xml");
    skald::saveToXML(model, xml, "model");
    EXPECT_EQ(fileText(xml), libraryXml(model, "model"));
    skald::saveToXML(data, xml, "data");
    EXPECT_EQ(fileText(xml), libraryXml(data, "data"));
    Data from_xml(model);
    skald::loadFromXML(from_xml, xml, "data");
    EXPECT_EQ(skald::saveToString(from_xml), text);
    std::remove(xml.c_str());
  }
}

TEST(SerializationModel, TextAndXmlWriteDoublesAtFullPrecision) {
  Model model;
  model.gravity.linear() << 0.1, 1.0, 0.0;
  const std::string text = skald::saveToString(model);
  // Seventeen digits follow the point, one significant digit more than a double needs to be read
  // back exactly. The search string spans two neighbouring numbers, so it also fixes the single
  // space between them.
  EXPECT_NE(text.find("1.00000000000000006e-01 1.00000000000000000e+00"), std::string::npos);
}

// The numbers of a text or XML archive may be set apart by any white space of the classic locale, as the
// archive library's stream reads them: an archive whose line breaks another system's tools rewrote loads the
// same model. In a text archive the space before each double is replaced (the other spaces belong to the
// library's own fields, some of which take exactly one character); an XML archive takes CR and CRLF.
TEST(SerializationModel, TextAndXmlArchivesReadEveryWhiteSpaceBetweenNumbers) {
  const Model model = everyKind();
  const std::string text = skald::saveToString(model);
  // The lookahead matches only the space and leaves the number in place. Integers and infinities
  // lack the digit, point and exponent it asks for, so the spaces before them stay.
  const std::regex before_double(" (?=[-+]?[0-9]\\.[0-9]+e[-+])");
  const std::string xml = temporaryPath("spaced.xml");
  skald::saveToXML(model, xml, "model");
  const std::string lines = fileText(xml);
  for (const char* space : {"\r\n", "\r", "\n", "\v", "\f", "\t", " \r\n\v\f\t "}) {
    SCOPED_TRACE(::testing::PrintToString(std::string(space)));
    const std::string spaced = std::regex_replace(text, before_double, space);
    // Guards against an expression that matches nothing, in which case the loop would only reload
    // the original text.
    ASSERT_NE(spaced, text);
    Model loaded;
    ASSERT_NO_THROW(skald::loadFromString(loaded, spaced));
    EXPECT_EQ(skald::saveToString(loaded), text);
  }
  for (const char* line_break : {"\r\n", "\r"}) {
    SCOPED_TRACE(::testing::PrintToString(std::string(line_break)));
    {
      // Binary mode keeps the stream from translating line ends on its own, and the enclosing
      // block closes the file before it is loaded.
      std::ofstream out(xml, std::ios::binary);
      out << std::regex_replace(lines, std::regex("\n"), line_break);
    }
    Model loaded;
    ASSERT_NO_THROW(skald::loadFromXML(loaded, xml, "model"));
    EXPECT_EQ(skald::saveToString(loaded), text);
  }
  std::remove(xml.c_str());
}

/// Loads `bytes` into a target with content of its own, expects a refusal of the given type whose message
/// starts with `message`, and the target unchanged.
void expectRefused(const std::string& bytes, const std::function<void(Model&, const std::string&)>& load,
                   const std::type_info& type, const std::string& message) {
  Model target;
  buildModels::manipulator(target);
  const Model before = target;
  try {
    load(target, bytes);
    ADD_FAILURE() << "loaded";
  } catch (const std::exception& e) {
    // typeid on the reference yields the dynamic type, so the exception must be exactly the given
    // one; a class derived from it does not pass.
    EXPECT_TRUE(typeid(e) == type) << typeid(e).name();
    // rfind with position 0 can match only at the start, which makes this a prefix test.
    EXPECT_EQ(std::string(e.what()).rfind(message, 0), 0u) << e.what();
  }
  EXPECT_TRUE(target == before);
  // Comparing the archives also covers the fields that operator== leaves out.
  EXPECT_EQ(skald::saveToString(target), skald::saveToString(before));
}

TEST(SerializationModel, CraftedBinaryArchivesAreRefusedAndTheTargetKept) {
  const std::string header = archiveHeader();
  const std::string good = savedBinary(everyKind());
  // In a default model the only variant, the universe's, is preceded by its class information (tracking 1,
  // version 0) and its object identifier 0; "which" 0 follows, then the RX class information and the unset
  // index of the universe joint.
  const std::string plain = savedBinary(Model());
  // 18 bytes: tracking 1, version 4, object identifier 4, kind number 4 and RX class information
  // 5, all zero but the first. The eight 0xff bytes after them are the unset 64-bit index.
  const std::string marker = std::string(18, '\0').replace(0, 1, "\x01") + std::string(8, '\xff');
  ASSERT_NE(plain.find(marker), std::string::npos);
  // The kind number starts after tracking, version and identifier: 1 + 4 + 4 = 9 bytes into the
  // marker.
  const std::size_t which_at = plain.find(marker) + 9;
  ASSERT_LT(which_at, plain.size());
  // Takes the archive by value, so the originals stay intact for the other cases. The caller must
  // keep at + n within the string.
  auto patched = [](std::string b, std::size_t at, const void* value, std::size_t n) {
    std::memcpy(&b[at], value, n);
    return b;
  };
  const std::size_t nqs_count_at = header.size() + 5 + 4;  // Model class information, then nq
  // 2^60 items of 4 bytes would be 2^62 bytes, so the count has to be checked against the bytes
  // present before any memory is reserved for it.
  const std::uint64_t huge_count = std::uint64_t(1) << 60;
  const int which24 = 24, which_negative = -1;
  struct Case {
    const char* what;
    std::string bytes;
    const std::type_info& type;
    std::string message;
  };
  const std::type_info& archive_error = typeid(boost::archive::archive_exception);
  const Case cases[] = {
      {"empty", "", typeid(std::ios_base::failure), "no read access: iostream error"},
      {"header only", header, archive_error, "input stream error"},
      {"cut short", good.substr(0, good.size() / 2), archive_error, "input stream error"},
      {"cut by one byte", good.substr(0, good.size() - 1), archive_error, "input stream error"},
      {"kind number 24", patched(plain, which_at, &which24, 4), archive_error, "unsupported version"},
      {"negative kind number", patched(plain, which_at, &which_negative, 4), archive_error, "unsupported version"},
      {"count beyond the bytes present", patched(good, nqs_count_at, &huge_count, 8), archive_error,
       "input stream error - count " + std::to_string(huge_count) + " exceeds what the archive holds"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    expectRefused(c.bytes, loadBinary, c.type, c.message);
  }
  Model target;
  try {
    loadBinary(target, patched(plain, which_at, &which24, 4));
    FAIL() << "kind 24 loaded";
  } catch (const boost::archive::archive_exception& e) {
    // The table above checks only the type and the start of the message; this checks the error
    // code that callers can branch on.
    EXPECT_EQ(e.code, boost::archive::archive_exception::unsupported_version);
  }
  // The same target takes the unpatched archive afterwards, which shows that the patch alone
  // caused the refusal and that a refused load leaves the target usable.
  loadBinary(target, plain);
  EXPECT_TRUE(target == Model());
}

TEST(SerializationModel, InconsistentModelsAreRefused) {
  // A save writes whatever the model holds; the load refuses what does not describe a consistent tree.
  const auto inconsistent = [](const std::string& table) {
    return "The archive does not hold a consistent model: its table " + table + " disagrees with the rest of the model";
  };
  const std::vector<std::tuple<const char*, std::function<void(Model&)>, std::string>> edits = {
      {"frame kind outside the kinds", [](Model& m) { m.frames[1].type = FrameType(3); },
       "The archive holds a frame of unknown type 3"},
      {"parent frame beyond the frames", [](Model& m) { m.frames[1].parentFrame = 999; }, inconsistent("frames")},
      {"parent joint beyond the joints", [](Model& m) { m.frames[1].parentJoint = 999; }, inconsistent("frames")},
      {"nq disagreeing with the joints", [](Model& m) { m.nq += 1; }, inconsistent("lowerPositionLimit")},
      {"one name too many", [](Model& m) { m.names.push_back("extra"); }, inconsistent("names")},
      {"njoints disagreeing with the tables", [](Model& m) { m.njoints += 1; }, inconsistent("joints")},
      {"a child index out of range", [](Model& m) { m.children[0].push_back(999); }, inconsistent("children")},
      {"a short limit vector", [](Model& m) { m.effortLimit.resize(1); }, inconsistent("effortLimit")},
      {"the universe with velocity coordinates", [](Model& m) { m.nvs[0] = 7; }, inconsistent("nvs")},
      {"composite tables disagreeing with its children",
       [](Model& m) {
         // boost::get on a pointer gives null for the other kinds, so the edit reaches the
         // composite joint only.
         for (JointModel& j : m.joints)
           if (JointModelComposite* c = boost::get<JointModelComposite>(&j.toVariant())) c->m_nqs[0] = 7;
       },
       "The archive holds a composite joint whose tables disagree with its children"},
      {"composite with a missing placement",
       [](Model& m) {
         for (JointModel& j : m.joints)
           if (JointModelComposite* c = boost::get<JointModelComposite>(&j.toVariant())) c->jointPlacements.pop_back();
       },
       "The archive holds a composite joint whose number of children disagrees with its tables"},
  };
  for (const auto& [what, edit, message] : edits) {
    SCOPED_TRACE(what);
    Model crafted = everyKind();
    edit(crafted);
    // Each edit goes through a binary and a text archive and must fail with the same message, so
    // the check cannot depend on the archive kind.
    expectRefused(savedBinary(crafted), loadBinary, typeid(std::invalid_argument), message);
    expectRefused(skald::saveToString(crafted), [](Model& m, const std::string& t) { skald::loadFromString(m, t); },
                  typeid(std::invalid_argument), message);
  }
  // NaN where an index is expected.
  std::string text = skald::saveToString(everyKind());
  // The length-prefixed name followed by parent joint 0 and parent frame 0 occurs in the frame
  // table. In the table of names the same "8 universe" is followed by the length of the next name,
  // so it does not match.
  const std::string universe = "8 universe 0 0 ";
  ASSERT_NE(text.find(universe), std::string::npos);
  text.replace(text.find(universe), universe.size(), "8 universe nan 0 ");
  expectRefused(text, [](Model& m, const std::string& t) { skald::loadFromString(m, t); },
                typeid(boost::archive::archive_exception), "input stream error");
}

TEST(SerializationModel, NestingBeyondTheBoundIsRefused) {
  // Composites nested inside one another, each the single child of the next.
  auto nested = [](int depth) {
    // Depth 0 gives the bare RX joint; each pass wraps the result in one more composite, so depth
    // counts the composites.
    JointModel joint = JointModelRX();
    for (int k = 0; k < depth; ++k) joint = JointModel(JointModelComposite(joint, SE3::Identity()));
    return joint;
  };
  JointModel loaded;
  EXPECT_NO_THROW(loaded = JointModel(); skald::loadFromString(loaded, skald::saveToString(nested(vs::kMaxJointNesting - 1))));
  EXPECT_TRUE(loaded == nested(vs::kMaxJointNesting - 1));
  // An RY joint rather than a default one, so that a target reset by the failed load would be told
  // apart from a target left alone.
  JointModel target = JointModelRY();
  EXPECT_THROW(skald::loadFromString(target, skald::saveToString(nested(vs::kMaxJointNesting + 1))), std::invalid_argument);
  EXPECT_TRUE(target == JointModel(JointModelRY()));
}

TEST(SerializationModel, MimicJointsAreCheckedOnLoad) {
  JointModel directing = JointModelRZ();
  directing.setIndexes(2, 5, 5);
  JointModelMimic mimic(JointModel(JointModelRZ()), directing, 2.0, 0.5);
  // Index 3 places the mimic after its directing joint 2. The zeros given for q and v do not show
  // in idx_q(), which is still expected to be 5, the directing joint's position, after the load.
  mimic.setIndexes(3, 0, 0, 6);
  JointModel loaded;
  skald::loadFromString(loaded, skald::saveToString(JointModel(mimic)));
  const JointModelMimic& back = boost::get<JointModelMimic>(loaded.toVariant());
  EXPECT_EQ(back.jmodel.idx_q(), 0);
  EXPECT_EQ(back.idx_q(), 5);
  EXPECT_EQ(back.nvExtended(), 1);
  EXPECT_EQ(back.scaling(), 2.0);
  // A directing joint that does not come first.
  std::string text = skald::saveToString(JointModel(mimic));
  const std::string directing_id = " 2 0 0 5";  // the directing joint's index fields, wrapper and kind
  ASSERT_NE(text.find(directing_id), std::string::npos);
  // Both copies are changed so that wrapper and kind still agree and only the order is wrong:
  // directing joint 5 against the mimic's own 3. The replacement has the same length, so advancing
  // by it skips nothing.
  for (std::size_t at = 0; (at = text.find(directing_id, at)) != std::string::npos; at += directing_id.size())
    text.replace(at, directing_id.size(), " 5 0 0 5");
  JointModel target = JointModelPX();
  EXPECT_THROW(skald::loadFromString(target, text), std::invalid_argument);
  EXPECT_TRUE(target == JointModel(JointModelPX()));
}

TEST(SerializationModel, SavesReplaceFilesOnlyWhenComplete) {
  const std::string file = temporaryPath("kept.bin");
  Model model;
  buildModels::manipulator(model);
  skald::saveToBinary(model, file);
  // The empty tag makes this save fail on a path that already holds a good archive; the load that
  // follows shows the earlier file is still whole.
  EXPECT_THROW(skald::saveToXML(model, file, ""), std::invalid_argument);
  Model loaded;
  skald::loadFromBinary(loaded, file);
  EXPECT_TRUE(loaded == model);
  EXPECT_THROW(skald::saveToBinary(model, "/nonexistent-directory/model.bin"), std::invalid_argument);
  std::remove(file.c_str());
}

TEST(SerializationModel, DamagedArchivesEitherFailOrGiveAUsableModel) {
  // Bytes of an archive cleared, one in 61, each byte raised to 0xff, and cuts, one in 59: a load raises
  // or gives a model on which the kinematics run, and does so at once (a damaged length or count must not
  // have gigabytes allocated and cleared first); nothing else may happen.
  Model with_mimic;
  buildModels::manipulator(with_mimic, true);
  for (const Model& source : {with_mimic}) {
    const std::string good = savedBinary(source);
    std::size_t loaded = 0, refused = 0;
    // Only the load stands inside the try block. An exception from Data, neutral() or the
    // kinematics escapes and fails the test, because a model that was accepted must be usable.
    auto attempt = [&](const std::string& bytes) {
      Model target;
      try {
        loadBinary(target, bytes);
      } catch (const std::exception&) {
        ++refused;
        return;
      }
      ++loaded;
      Data data(target);
      Eigen::VectorXd q = neutral(target);
      forwardKinematics(target, data, q);
    };
    for (std::size_t at = 0; at < good.size(); ++at) {
      if (at % 61 == 0) {
        std::string bytes = good;
        bytes[at] = '\0';
        attempt(bytes);
      }
      {
        std::string bytes = good;
        bytes[at] = '\xff';
        const auto start = std::chrono::steady_clock::now();
        attempt(bytes);
        EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 1.0)
            << "byte " << at << " raised";
      }
      if (at % 59 == 0) attempt(good.substr(0, at));
    }
    // Cuts are made at 0, 59, 118 and so on, which is size / 59 rounded up: for 10000 bytes 170
    // cuts against a bound of 169. Refusals from changed bytes only add to the count.
    EXPECT_GE(refused, good.size() / 59);  // every cut at least
    EXPECT_GT(loaded, 0u);            // damage to doubles and names only changes values
  }
}

}  // namespace serialization_model_tests
