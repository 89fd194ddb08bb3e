#pragma once
// The input archives of every load: the archive library's text, XML and binary archives, reading the same
// bytes, with the class identifier of each pointer record checked as it is read. The library takes an
// identifier it has not given out yet for the next one and stores what it learns of that class at the
// identifier's place in its table of classes: an identifier beyond the next one (a changed digit) wrote past
// the end of the table. An identifier is accepted when it is the null pointer's (-1), one that the archive has
// given out, or the next one; anything else is refused as an unregistered class. The archive counts the
// classes it has given out by their class information, which it reads once per class. A class that enters
// the table without it (a tracked class stored without class information, the pointed-to class of a pointer
// to a class that is not abstract, which skald's shared pointers never read) is not counted: the next
// identifier can then only be taken for one given out, which the library checks.
// The class name that comes with a new class in a pointer record is read with its stored length checked
// first: the library sized a string to that length before it compared it with the longest name it takes, so
// that a changed byte of the length had it allocate and clear up to all the memory there is.

#include <boost/archive/archive_exception.hpp>
#include <boost/archive/basic_archive.hpp>
#include <boost/archive/binary_iarchive.hpp>
#include <boost/archive/text_iarchive.hpp>
#include <boost/archive/xml_iarchive.hpp>
#include <boost/serialization/extended_type_info.hpp>
#include <cstddef>
#include <type_traits>
#include <utility>

namespace skald {

template <class Base>
class CheckedInputArchive : public Base {
 public:
  template <typename... Args>
  explicit CheckedInputArchive(Args&&... args) : Base(std::forward<Args>(args)...) {}

 private:
  void vload(boost::archive::class_id_optional_type& id) override {
    static_cast<Base&>(*this) >> id;
    ++classes_;
  }
  void vload(boost::archive::class_id_type& id) override {
    static_cast<Base&>(*this) >> id;
    const int value = id;
    if (value < -1 || value > static_cast<int>(classes_))
      throw boost::archive::archive_exception(boost::archive::archive_exception::unregistered_class);
  }

  void vload(boost::archive::class_name_type& name) override {
    constexpr bool binary = std::is_base_of<boost::archive::binary_iarchive, Base>::value;
    if constexpr (std::is_base_of<boost::archive::xml_iarchive, Base>::value) {
      // An attribute of the element, as long as the file has it; the reader checks its length.
      static_cast<Base&>(*this) >> name;
    } else {
      std::size_t length = 0;
      if constexpr (binary)
        this->load_binary(&length, sizeof length);
      else
        static_cast<Base&>(*this) >> length;
      if (length > BOOST_SERIALIZATION_MAX_KEY_SIZE - 1)
        throw boost::archive::archive_exception(boost::archive::archive_exception::invalid_class_name);
      if constexpr (binary) {
        this->load_binary(name.t, length);
      } else {
        this->is.get();  // the space between the length and the characters
        this->is.read(name.t, static_cast<std::streamsize>(length));
        if (this->is.gcount() != static_cast<std::streamsize>(length))
          throw boost::archive::archive_exception(boost::archive::archive_exception::input_stream_error);
      }
      name.t[length] = '\0';
    }
  }

  std::size_t classes_ = 0;
};

typedef CheckedInputArchive<boost::archive::text_iarchive> TextInputArchive;
typedef CheckedInputArchive<boost::archive::xml_iarchive> XmlInputArchive;
typedef CheckedInputArchive<boost::archive::binary_iarchive> BinaryInputArchive;

}  // namespace skald
