// XML archives of a model.
#include "velkor/serialization/model.hpp"

// An explicit instantiation needs the template's body in view, so model.hpp has to bring it in.
template void skald::saveToXML<velkor::Model>(const velkor::Model&, const std::string&, const std::string&);
template void skald::loadFromXML<velkor::Model>(velkor::Model&, const std::string&, const std::string&);
