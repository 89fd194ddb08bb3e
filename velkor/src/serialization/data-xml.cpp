// XML archives of a Data.
#include "velkor/serialization/data.hpp"

template void skald::saveToXML<velkor::Data>(const velkor::Data&, const std::string&, const std::string&);
template void skald::loadFromXML<velkor::Data>(velkor::Data&, const std::string&, const std::string&);
