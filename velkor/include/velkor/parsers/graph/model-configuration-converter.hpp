#pragma once
// Moves configuration and tangent vectors between two models built from one graph with different roots:
// joints are matched by name and a joint walked the other way round gets its reversed configuration.

#include <vector>

#include "velkor/multibody/model.hpp"
#include "velkor/parsers/graph/model-graph.hpp"

namespace velkor {
namespace graph {

/// Where one joint's entries lie in the source and the target vector.
struct JointIndexMapping {
  int source_index;
  int target_index;
  int size;
};

template <typename _Scalar, int _Options, template <typename, int> class JointCollectionTpl>
struct ModelConfigurationConverterTpl {
  typedef _Scalar Scalar;
  typedef ModelTpl<Scalar, _Options, JointCollectionTpl> Model;
  typedef JointModelTpl<Scalar, _Options, JointCollectionTpl> JointModel;
  typedef Eigen::Matrix<Scalar, Eigen::Dynamic, 1, _Options> VectorXs;

  /// A converted joint (never a composite: composites are replaced by their joints), its direction relation.
  struct JointConversion {
    JointModel joint;
    Scalar sign;
    bool same_direction;
  };

  std::vector<JointIndexMapping> configuration_mapping;
  std::vector<JointIndexMapping> tangent_mapping;
  std::vector<JointConversion> joint_conversions;
  int source_nq = 0, source_nv = 0, target_nq = 0, target_nv = 0;

  /// q_target (of target_nq entries) receives q_source (source_nq entries) in the target model's layout.
  void convertConfigurationVector(const Eigen::Ref<const VectorXs>& q_source, Eigen::Ref<VectorXs> q_target) const;
  /// v_target (target_nv entries) receives v_source (source_nv entries, at q_source) in the target's layout.
  void convertTangentVector(const Eigen::Ref<const VectorXs>& q_source, const Eigen::Ref<const VectorXs>& v_source,
                            Eigen::Ref<VectorXs> v_target) const;
};

/// The converter from `source` to `target`, both built from one graph, with the records of their builds.
/// Every converted joint must exist by name and kind in the target (std::invalid_argument naming it).
template <typename S, int O, template <typename, int> class JC>
ModelConfigurationConverterTpl<S, O, JC> createConverter(const ModelTpl<S, O, JC>& source,
                                                         const ModelTpl<S, O, JC>& target,
                                                         const ModelGraphBuildInfo& source_info,
                                                         const ModelGraphBuildInfo& target_info);

typedef ModelConfigurationConverterTpl<double, 0, JointCollectionDefaultTpl> ModelConfigurationConverter;

}  // namespace graph
}  // namespace velkor

#include "velkor/parsers/graph/model-configuration-converter.hxx"

namespace velkor {
namespace graph {
extern template struct ModelConfigurationConverterTpl<double, 0, JointCollectionDefaultTpl>;
extern template ModelConfigurationConverter createConverter(const Model&, const Model&, const ModelGraphBuildInfo&,
                                                            const ModelGraphBuildInfo&);
}  // namespace graph
}  // namespace velkor
