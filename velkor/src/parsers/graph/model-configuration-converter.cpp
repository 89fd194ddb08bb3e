// The configuration converter instantiated for double.

#include "velkor/parsers/graph/model-configuration-converter.hpp"

namespace velkor {
namespace graph {
template struct ModelConfigurationConverterTpl<double, 0, JointCollectionDefaultTpl>;
template ModelConfigurationConverter createConverter(const Model&, const Model&, const ModelGraphBuildInfo&,
                                                     const ModelGraphBuildInfo&);
}  // namespace graph
}  // namespace velkor
