#pragma once
// The Cartesian product of configuration groups chosen at run time (the Python class LieGroup).
//
// A product is an ordered list of components, each a group of one of the eight kinds of
// LieGroupCollectionDefaultTpl. Its configuration vector is the concatenation of its components'
// configurations (nq entries) and its tangent vector the concatenation of their tangent vectors (nv entries);
// component i owns the slices that start at the sums of the sizes of the components before it. Every
// operation walks the components in order and runs the group's own kernel (liegroup-operations.hpp) on its
// slices; the Jacobians of a product are block-diagonal and the Jacobian products apply each block to its
// own rows or columns only, without forming the whole matrix.
//
// Every operation checks the sizes of its arguments against nq and nv (std::invalid_argument with the
// "wrong argument size" message) and the argument position (ARG0 or ARG1) before it writes anything.
//
// The operations are defined in cartesian-product-variant.hxx and instantiated once, for double, in the
// library; include the .hxx to use another scalar type.

#include <string>
#include <vector>

#include <Eigen/Core>

#include "velkor/multibody/liegroup/liegroup-generic.hpp"

namespace velkor {

template <typename _Scalar, int _Options, template <typename, int> class LieGroupCollectionTpl>
struct CartesianProductOperationVariantTpl {
  typedef _Scalar Scalar;
  enum { Options = _Options };
  typedef LieGroupCollectionTpl<Scalar, Options> LieGroupCollection;
  typedef typename LieGroupCollection::LieGroupVariant LieGroupGeneric;
  typedef Eigen::Matrix<Scalar, Eigen::Dynamic, 1, Options> VectorXs;
  typedef Eigen::Matrix<Scalar, Eigen::Dynamic, Eigen::Dynamic, Options> MatrixXs;
  typedef Eigen::Ref<const VectorXs> ConstVectorRef;
  typedef Eigen::Ref<VectorXs> VectorRef;
  typedef Eigen::Ref<const MatrixXs> ConstMatrixRef;
  typedef Eigen::Ref<MatrixXs> MatrixRef;

  /// The empty product: no component, nq = nv = 0, empty name and neutral element.
  CartesianProductOperationVariantTpl();
  /// The product of one group.
  explicit CartesianProductOperationVariantTpl(const LieGroupGeneric& component);

  /// Appends one group: its sizes, its name (after " x " when the product was not empty) and its neutral
  /// element. Throws std::length_error, leaving the product unchanged, when the sizes would overflow an int.
  void append(const LieGroupGeneric& component);

  int nq() const { return m_nq; }
  int nv() const { return m_nv; }
  const std::string& name() const { return m_name; }
  const VectorXs& neutral() const { return m_neutral; }
  const std::vector<LieGroupGeneric>& components() const { return m_components; }
  const std::vector<int>& componentNqs() const { return m_componentNqs; }
  const std::vector<int>& componentNvs() const { return m_componentNvs; }

  /// qout = q (+) v, component by component (qout may be q).
  void integrate(const ConstVectorRef& q, const ConstVectorRef& v, const VectorRef& qout) const;
  /// The nv x nv Jacobian of integrate with respect to q (ARG0) or v (ARG1), combined with J by `mode`: ASSIGN
  /// zeroes J first (the blocks between components stay zero), ADD and SUBTRACT change the diagonal blocks
  /// only, another mode writes nothing.
  void dIntegrate(const ConstVectorRef& q, const ConstVectorRef& v, const MatrixRef& J, const ArgumentPosition arg,
                  const AssignmentOperatorType mode = ASSIGN) const;
  void dIntegrate_dq(const ConstVectorRef& q, const ConstVectorRef& v, const MatrixRef& J,
                     const AssignmentOperatorType mode = ASSIGN) const;
  void dIntegrate_dv(const ConstVectorRef& q, const ConstVectorRef& v, const MatrixRef& J,
                     const AssignmentOperatorType mode = ASSIGN) const;
  /// Jout (=, +=, -=) J Jin (jacobianOnTheLeft: Jin has nv rows) or Jin J (Jin has nv columns), J the Jacobian
  /// of integrate with respect to q (ARG0) or v (ARG1); Jout has the shape of Jin.
  void applyIntegrationJacobian(const ConstVectorRef& q, const ConstVectorRef& v, const ConstMatrixRef& Jin,
                                const MatrixRef& Jout, const bool jacobianOnTheLeft, const ArgumentPosition arg,
                                const AssignmentOperatorType mode = ASSIGN) const;
  /// Jout = J Jin, J the Jacobian of integrate with respect to q (ARG0) or v (ARG1): a matrix expressed at
  /// q (+) v carried to the tangent space at q. Jin has nv rows; Jout has its shape.
  void dIntegrateTransport(const ConstVectorRef& q, const ConstVectorRef& v, const ConstMatrixRef& Jin,
                           const MatrixRef& Jout, const ArgumentPosition arg) const;

  /// d = q1 (-) q0, the tangent vector at q0 that carries q0 to q1.
  void difference(const ConstVectorRef& q0, const ConstVectorRef& q1, const VectorRef& d) const;
  /// The nv x nv Jacobian of difference(q0, q1) with respect to q0 (ARG0) or q1 (ARG1).
  void dDifference(const ConstVectorRef& q0, const ConstVectorRef& q1, const MatrixRef& J,
                   const ArgumentPosition arg) const;
  /// Jout (=, +=, -=) J Jin or Jin J, J the Jacobian of difference(q0, q1) with respect to q0 (ARG0) or
  /// q1 (ARG1); Jout has the shape of Jin and may be Jin itself.
  void dDifference(const ConstVectorRef& q0, const ConstVectorRef& q1, const ConstMatrixRef& Jin,
                   const MatrixRef& Jout, const bool jacobianOnTheLeft, const ArgumentPosition arg,
                   const AssignmentOperatorType mode = ASSIGN) const;

  /// qout = q0 (+) u (q1 (-) q0): q0 at u = 0, q1 at u = 1; other values extrapolate.
  void interpolate(const ConstVectorRef& q0, const ConstVectorRef& q1, const Scalar& u, const VectorRef& qout) const;
  /// The sum over the components of the squared norm of their difference.
  Scalar squaredDistance(const ConstVectorRef& q0, const ConstVectorRef& q1) const;
  Scalar distance(const ConstVectorRef& q0, const ConstVectorRef& q1) const;
  /// Divides every quaternion and (cos, sin) pair of q by its norm (a zero or NaN block is left as it is).
  void normalize(const VectorRef& q) const;

  /// A random element: translations and free coordinates in [-1, 1], rotations uniform.
  VectorXs random() const;
  /// A random element whose translations and free coordinates lie between the bounds (the rotations' bounds
  /// are not read). An infinite bound throws std::range_error "non bounded limit. Cannot uniformly sample
  /// joint at rank k", k the coordinate's index within its component.
  VectorXs randomConfiguration(const ConstVectorRef& lower, const ConstVectorRef& upper) const;

  /// This product's components followed by other's.
  CartesianProductOperationVariantTpl operator*(const CartesianProductOperationVariantTpl& other) const;
  CartesianProductOperationVariantTpl& operator*=(const CartesianProductOperationVariantTpl& other);
  /// Same number of components, equal position by position (isSameGroup).
  bool operator==(const CartesianProductOperationVariantTpl& other) const;
  bool operator!=(const CartesianProductOperationVariantTpl& other) const { return !(*this == other); }

 private:
  std::vector<LieGroupGeneric> m_components;
  int m_nq;
  int m_nv;
  std::vector<int> m_componentNqs;
  std::vector<int> m_componentNvs;
  std::string m_name;
  VectorXs m_neutral;
};

typedef CartesianProductOperationVariantTpl<double, 0, LieGroupCollectionDefaultTpl> CartesianProductOperationVariant;
typedef CartesianProductOperationVariant::LieGroupGeneric LieGroupGeneric;

extern template struct CartesianProductOperationVariantTpl<double, 0, LieGroupCollectionDefaultTpl>;

}  // namespace velkor
