#pragma once
// The readers build into a copy of the caller's model and hand it over only when the whole read succeeded,
// so that a failed read leaves the caller's model as it was.

#include <utility>

namespace velkor {

template <typename ModelType, typename Build>
ModelType& buildAllOrNothing(ModelType& model, Build&& build) {
  ModelType work(model);
  build(work);
  model = std::move(work);
  return model;
}

}  // namespace velkor
