// Objects read through shared pointers: a load that fails at any byte leaves no object behind (the one
// being read included), a load that completes keeps the sharing of the saved pointers.
#include <gtest/gtest.h>
#include <boost/asio/streambuf.hpp>
#include <boost/serialization/base_object.hpp>
#include <boost/serialization/vector.hpp>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "skald/archive.hpp"
#include "skald/binary.hpp"
#include "skald/shared-pointer.hpp"

namespace archive_shared_pointers_tests {

/// A polymorphic value that counts its live instances.
struct Counted {
  static int alive;
  std::vector<double> payload;
  Counted() { ++alive; }
  Counted(const Counted& other) : payload(other.payload) { ++alive; }
  virtual ~Counted() { --alive; }
  template <class Archive>
  void serialize(Archive& ar, const unsigned int) {
    ar& BOOST_SERIALIZATION_NVP(payload);
  }
};
int Counted::alive = 0;

/// A concrete class that may hold another object through a shared pointer of its own.
struct Leaf : Counted {
  std::shared_ptr<Counted> inner;
  template <class Archive>
  void serialize(Archive& ar, const unsigned int) {
    ar& boost::serialization::make_nvp("base", boost::serialization::base_object<Counted>(*this));
    ar& BOOST_SERIALIZATION_NVP(inner);
  }
};

/// Two pointers to one leaf, and a leaf holding another.
struct Holder {
  std::shared_ptr<Counted> first, again, nested;
  template <class Archive>
  void serialize(Archive& ar, const unsigned int) {
    ar& BOOST_SERIALIZATION_NVP(first);
    ar& BOOST_SERIALIZATION_NVP(again);
    ar& BOOST_SERIALIZATION_NVP(nested);
  }
};

std::shared_ptr<Counted> leaf(std::vector<double> payload, std::shared_ptr<Counted> inner = nullptr) {
  auto made = std::make_shared<Leaf>();
  made->payload = std::move(payload);
  made->inner = std::move(inner);
  return made;
}

}  // namespace archive_shared_pointers_tests

SKALD_CLASS_EXPORT_KEY(archive_shared_pointers_tests::Leaf, "archive_shared_pointers_tests::Leaf")
BOOST_CLASS_EXPORT_IMPLEMENT(archive_shared_pointers_tests::Leaf)

namespace archive_shared_pointers_tests {

std::string temporaryPath(const char* name) {
  return std::string(::testing::TempDir()) + "velkor-" + std::to_string(::getpid()) + "-" + name;
}

/// The archive of `holder` in one of the forms, and a load of a prefix of it into a target.
struct Form {
  const char* name;
  std::string archive;
  void (*load)(Holder&, const std::string&);
};

std::vector<Form> forms(const Holder& holder) {
  boost::asio::streambuf buffer;
  skald::saveToBinary(holder, buffer);
  const std::string xml_file = temporaryPath("pointers.xml");
  skald::saveToXML(holder, xml_file, "holder");
  std::ifstream xml_stream(xml_file);
  const std::string xml((std::istreambuf_iterator<char>(xml_stream)), std::istreambuf_iterator<char>());
  std::remove(xml_file.c_str());
  return {
      {"text", skald::saveToString(holder), [](Holder& h, const std::string& a) { skald::loadFromString(h, a); }},
      {"binary", std::string(static_cast<const char*>(buffer.data().data()), buffer.size()),
       [](Holder& h, const std::string& a) {
         boost::asio::streambuf in;
         std::ostream(&in).write(a.data(), static_cast<std::streamsize>(a.size()));
         skald::loadFromBinary(h, in);
       }},
      {"XML", xml,
       [](Holder& h, const std::string& a) {
         const std::string file = temporaryPath("cut.xml");
         std::ofstream(file) << a;
         skald::loadFromXML(h, file, "holder");
         std::remove(file.c_str());
       }},
  };
}

TEST(ArchiveSharedPointers, ALoadCutAnywhereLeavesNoObjectBehind) {
  Holder saved;
  saved.first = leaf({1, 2, 3});
  saved.again = saved.first;
  saved.nested = leaf({4}, leaf({5, 6}));
  const int alive = Counted::alive;
  ASSERT_EQ(alive, 3);
  for (const Form& form : forms(saved)) {
    for (std::size_t cut = 0; cut < form.archive.size(); ++cut) {
      // A cut within the last number of a text archive may still read: then the target holds three leaves.
      Holder target;
      bool loaded = true;
      try {
        form.load(target, form.archive.substr(0, cut));
      } catch (const std::exception&) {
        loaded = false;
      }
      ASSERT_EQ(target.first != nullptr, loaded) << form.name << ", cut at " << cut;
      ASSERT_EQ(Counted::alive, alive + (loaded ? 3 : 0)) << form.name << ", cut at " << cut;
    }
    Holder whole;
    form.load(whole, form.archive);
    EXPECT_EQ(Counted::alive, alive + 3) << form.name;
    EXPECT_EQ(whole.first, whole.again) << form.name;
    EXPECT_EQ(whole.first->payload, saved.first->payload) << form.name;
    ASSERT_NE(dynamic_cast<const Leaf&>(*whole.nested).inner, nullptr) << form.name;
    EXPECT_EQ(dynamic_cast<const Leaf&>(*whole.nested).inner->payload, std::vector<double>({5, 6})) << form.name;
  }
  EXPECT_EQ(Counted::alive, alive);
}

}  // namespace archive_shared_pointers_tests
