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

/// An abstract base that counts the live instances of its classes.
struct Counted {
  static int alive;
  std::vector<double> payload;
  Counted() { ++alive; }
  Counted(const Counted& other) : payload(other.payload) { ++alive; }
  virtual ~Counted() { --alive; }
  virtual void concrete() const = 0;
  template <class Archive>
  void serialize(Archive& ar, const unsigned int) {
    ar& BOOST_SERIALIZATION_NVP(payload);
  }
};
int Counted::alive = 0;

/// A concrete class that may hold another object through a shared pointer of its own.
struct Leaf : Counted {
  std::shared_ptr<Counted> inner;
  void concrete() const override {}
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

/// A leaf stored in place, then a pointer to another leaf: the one in place is tracked (leaves are stored
/// through pointers), so that a pointer record can refer back to it.
struct Mixed {
  Leaf in_place;
  std::shared_ptr<Counted> pointer;
  template <class Archive>
  void serialize(Archive& ar, const unsigned int) {
    ar& BOOST_SERIALIZATION_NVP(in_place);
    ar& BOOST_SERIALIZATION_NVP(pointer);
  }
};

/// An abstract class with an export key: its type is known by that key, but nothing loads it through a pointer.
struct Abstract : Counted {
  template <class Archive>
  void serialize(Archive& ar, const unsigned int) {
    ar& boost::serialization::make_nvp("base", boost::serialization::base_object<Counted>(*this));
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
BOOST_CLASS_EXPORT_KEY2(archive_shared_pointers_tests::Abstract, "archive_shared_pointers_tests::Abstract")
BOOST_CLASS_EXPORT_IMPLEMENT(archive_shared_pointers_tests::Abstract)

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

/// `text` with its first `old` replaced by `by` (which must be there).
std::string replaced(std::string text, const std::string& old, const std::string& by) {
  const std::size_t at = text.find(old);
  EXPECT_NE(at, std::string::npos) << old << " in " << text;
  return at == std::string::npos ? text : text.replace(at, old.size(), by);
}

// Pointer records that the archive library took as they were, crafted in a text archive: each is refused with
// the one error its fault gives (a class identifier out of sequence, a class without a pointer loader and a
// reference to an object not read through a pointer: the unregistered-class error; a class name longer than
// the library takes: the invalid-class-name error), and nothing it read is left behind.
TEST(ArchiveSharedPointers, PointerRecordsNamingNoObjectReadInFullAreRefused) {
  Holder holder;
  holder.first = leaf({1});
  holder.nested = leaf({2});
  const std::string text = skald::saveToString(holder);
  Mixed mixed;
  mixed.in_place.payload = {3};
  mixed.pointer = leaf({4});
  const std::string mixed_text = skald::saveToString(mixed);
  // The first pointer of `holder`: class id 2 (after the holder's and the shared pointer's), with the key.
  const std::string key = "35 archive_shared_pointers_tests::Leaf";
  const std::string abstract_key = "39 archive_shared_pointers_tests::Abstract";
  // The pointer of `mixed`: the class of leaves (class id 1, given to the leaf in place), a new object
  // (identifier 1) and its record. Referring back to object 0 instead names the leaf stored in place.
  const std::string pointer = " 1\n1 1 0 4.00000000000000000e+00 -1\n";
  const int alive = Counted::alive;
  typedef boost::archive::archive_exception Error;
  struct Case {
    const char* what;
    std::string archive;
    bool mixed;  // an archive of `mixed`, else of `holder`
    Error::exception_code expected;  // the one error it must raise
  };
  const std::vector<Case> cases = {
      {"a class id beyond the next one", replaced(text, "2 " + key, "9 " + key), false, Error::unregistered_class},
      {"a negative class id", replaced(text, "2 " + key, "-7 " + key), false, Error::unregistered_class},
      {"the key of a class that nothing loads through a pointer", replaced(text, key, abstract_key), false,
       Error::unregistered_class},
      {"a class name longer than any", replaced(text, key, "1000000000000 archive_shared_pointers_tests::Leaf"),
       false, Error::invalid_class_name},
      {"a reference back to an object stored in place", replaced(mixed_text, pointer, " 1\n0\n"), true,
       Error::unregistered_class},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_NE(c.archive, c.mixed ? mixed_text : text);
    Holder holder_target;
    Mixed mixed_target;
    try {
      if (c.mixed)
        skald::loadFromString(mixed_target, c.archive);
      else
        skald::loadFromString(holder_target, c.archive);
      ADD_FAILURE() << "loaded";
    } catch (const boost::archive::archive_exception& e) {
      EXPECT_EQ(e.code, c.expected) << e.what();
    }
    EXPECT_EQ(holder_target.first, nullptr);
    EXPECT_EQ(mixed_target.pointer, nullptr);
  }
  EXPECT_EQ(Counted::alive, alive);
}

}  // namespace archive_shared_pointers_tests
