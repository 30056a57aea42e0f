// Tests of the public dense vector OvDenseVector<T>.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <functional>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "OvDenseVector.h"
#include "densevector/densevector_support.h"

using ORVANE::Matrix::OvDenseVector;
using ORVANE::Matrix::OvDenseVectorI;
using ORVANE::Matrix::OvCheckFailure;
using cf = std::complex<float>;
using VD = OvDenseVector<double>;
using VF = OvDenseVector<float>;
using VC = OvDenseVector<cf>;

namespace {

template <class T>
std::vector<T> Values(const OvDenseVector<T>& v) {
  return std::vector<T>(v.data(), v.data() + v.size());
}

// A vector left without a core by a move.
VD CoreLess() {
  VD v{1.0, 2.0};
  // The move constructor hands v's core to taken, which destroys it when the function returns; v
  // is left with none.
  VD taken(std::move(v));
  return v;  // the move constructor of the return value keeps it core-less
}

}  // namespace

// ---- construction ------------------------------------------------------------------------------

TEST(DenseVector, InitializerListKeepsEveryElement) {
  // Braces pick the list constructor, so {3, 2.0} is two elements, 3 and 2. Parentheses, as in
  // counted(3, 2.0), pick count and value and give three elements of 2.
  VD v{3, 2.0};
  EXPECT_EQ(Values(v), (std::vector<double>{3, 2}));
  VD one{4.0};
  EXPECT_EQ(Values(one), (std::vector<double>{4}));
  VD counted(3, 2.0);
  EXPECT_EQ(Values(counted), (std::vector<double>{2, 2, 2}));
}

TEST(DenseVector, ConstructorsCopyTheirSource) {
  const double raw[3] = {1, 2, 3};
  EXPECT_EQ(Values(VD(raw, 3)), (std::vector<double>{1, 2, 3}));
  const float rawf[2] = {5, 6};
  EXPECT_EQ(Values(VF(rawf, 2)), (std::vector<float>{5, 6}));
  const std::vector<cf> std_values{cf(1, 2), cf(3, 4)};
  EXPECT_EQ(Values(VC(std_values)), std_values);
  // A default vector has a core of length zero, so size() answers 0 instead of failing the core
  // check as it does on a moved-from vector.
  EXPECT_EQ(VD().size(), 0u);
  EXPECT_EQ(VF(7).size(), 7u);
}

// ---- copy and move -----------------------------------------------------------------------------

TEST(DenseVector, CopiesAreDeepMovesAndSwapExchangeCores) {
  VD a{1, 2};
  VD b(a);
  b[0] = 9;
  EXPECT_EQ(a[0], 1.0);
  VD c{5, 6, 7};
  c = a;
  EXPECT_EQ(Values(c), (std::vector<double>{1, 2}));

  // The address of the elements is followed through each step: a to d by move construction, d to e
  // by Swap, then e back to d by move assignment.
  const double* storage = a.data();
  VD d(std::move(a));
  EXPECT_EQ(d.data(), storage);
  VD e{8};
  e.Swap(d);
  EXPECT_EQ(e.data(), storage);
  EXPECT_EQ(Values(d), (std::vector<double>{8}));
  d = std::move(e);
  EXPECT_EQ(d.data(), storage);
  // Move assignment exchanges the cores, so e ends up with the {8} that d held instead of being
  // left without a core, unlike the source of a move construction.
  EXPECT_EQ(Values(e), (std::vector<double>{8}));
}

TEST(DenseVector, AVectorWithoutACore) {
  VD none = CoreLess();
  EXPECT_OV_CHECK(none.size(), "this->pimpl->core");

  VD copy(none);  // copying gives an empty vector with a core
  EXPECT_EQ(copy.size(), 0u);

  VD target{1, 2, 3};
  target = none;  // the target is left without a core, like the source
  EXPECT_OV_CHECK(target.size(), "this->pimpl->core");

  VD source{4, 5};
  target = source;  // a new core, then the copy
  EXPECT_EQ(Values(target), (std::vector<double>{4, 5}));

  none.Swap(target);
  EXPECT_EQ(Values(none), (std::vector<double>{4, 5}));
  EXPECT_OV_CHECK(target.size(), "this->pimpl->core");
  target = std::move(none);
  EXPECT_EQ(Values(target), (std::vector<double>{4, 5}));
  VD other = CoreLess();
  other = CoreLess();  // neither has a core: nothing happens
}  // destruction of core-less vectors is defined

TEST(DenseVector, MethodsOnAVectorWithoutACoreFailTheCoreCheck) {
  VD none = CoreLess();
  VD full{1, 2};
  // Each entry pairs a label with a deferred call. The lambdas hold none and full by reference, so
  // all calls act on the same two vectors, and the label tells which call failed to raise the
  // check.
  const std::vector<std::pair<const char*, std::function<void()>>> calls = {
      {"data", [&] { none.data(); }},
      {"Coeff", [&] { none.Coeff(0); }},
      {"operator[]", [&] { none[0] = 1; }},
      {"SetZeros", [&] { none.SetZeros(); }},
      {"Resize", [&] { none.Resize(3); }},
      {"SetFromVector", [&] { none.SetFromVector(full.data(), 2); }},
      {"Norm", [&] { none.Norm(); }},
      {"Print", [&] { none.Print(); }},
      {"operator+ (this)", [&] { none + full; }},
      {"operator+ (argument)", [&] { full + none; }},
      {"ScaleAndAdd (result)", [&] { full.ScaleAndAdd(1, full, 1, none); }},
      {"operator== (argument)", [&] { (void)(full == none); }},
  };
  for (const auto& call : calls) EXPECT_OV_CHECK(call.second(), "this->pimpl->core") << call.first;
  EXPECT_EQ(Values(full), (std::vector<double>{1, 2}));
}

// ---- access ----------------------------------------------------------------------------------------

TEST(DenseVector, ElementAccessChecksTheIndex) {
  VD v{1, 2, 3};
  const VD& cv = v;
  v.CoeffRef(0) = 10;
  v(1) = 20;
  EXPECT_EQ(cv.Coeff(0), 10.0);
  EXPECT_EQ(cv[1], 20.0);
  EXPECT_EQ(cv(2), 3.0);
  EXPECT_EQ(v.End() - v.Begin(), 3);
  EXPECT_EQ(v.valuePtr(), v.data());
  // Index 3 is the first one past three elements and must be refused by the const and the mutable
  // forms alike; 7 lies further out.
  for (auto f : std::vector<std::function<void()>>{[&] { cv.Coeff(3); }, [&] { v[3]; }, [&] { v(3); },
                                                   [&] { cv[3]; }, [&] { v.CoeffRef(7); }}) {
    EXPECT_OV_CHECK(f(), "Invalid input index");
  }
}

TEST(DenseVector, TheInterfaceReachesTheVector) {
  VD v{1, 2};
  OvDenseVectorI<double>& i = v;
  const double values[3] = {7, 8, 9};
  i.SetFromVector(values, 3);
  EXPECT_EQ(i.size(), 3u);
  EXPECT_EQ(i.data()[2], 9.0);
  OvDenseVectorI<double>* heap = new VD(5);
  delete heap;  // the virtual destructor releases the core and the cell
}

// ---- filling and setting -------------------------------------------------------------------------

TEST(DenseVector, SetFromVectorForms) {
  const double raw[4] = {1, 2, 3, 4};
  VD v;
  v.SetFromVector(raw, raw);  // the element at last is copied too
  EXPECT_EQ(Values(v), (std::vector<double>{1}));
  // The second pointer is inclusive, so raw and raw + 3 give 3 - 0 + 1 = 4 elements, unlike an
  // iterator pair in the standard library.
  v.SetFromVector(raw, raw + 3);
  EXPECT_EQ(Values(v), (std::vector<double>{1, 2, 3, 4}));
  v.SetFromVector(std::vector<double>{5, 6});
  EXPECT_EQ(Values(v), (std::vector<double>{5, 6}));
  const double* storage = v.data();
  v.SetFromVector(raw, 2);  // the same count reuses the storage
  EXPECT_EQ(v.data(), storage);
  EXPECT_EQ(Values(v), (std::vector<double>{1, 2}));
}

TEST(DenseVector, Fills) {
  VD e;
  // Fill keeps the length and so writes nothing here, while SetConstant with a count resizes
  // first: 0 elements become 5.
  e.Fill(3.0);
  EXPECT_EQ(e.size(), 0u);
  e.SetConstant(5, 1.5);
  EXPECT_EQ(Values(e), (std::vector<double>(5, 1.5)));
  VD v(3);
  // A vector counts as a one-column matrix, so its identity has 1 in the first place and 0 below;
  // with no elements nothing is written.
  v.SetIdentity();
  EXPECT_EQ(Values(v), (std::vector<double>{1, 0, 0}));
  VD empty;
  empty.SetIdentity();
  EXPECT_EQ(empty.size(), 0u);
  VC c(2);
  c.SetOnes();
  EXPECT_EQ(Values(c), (std::vector<cf>(2, cf(1, 0))));
  c.SetIdentity();
  EXPECT_EQ(Values(c), (std::vector<cf>{cf(1, 0), cf(0, 0)}));
  VF f(2);
  f.SetZeros();
  EXPECT_EQ(Values(f), (std::vector<float>{0, 0}));
  // With a count the vector is resized, here from 2 to 3, and the step is (1 - 0) / 2 = 0.5.
  // Without one, as in the next call, the current 3 elements are refilled from 2 down to 1.
  f.SetLinSpaced(3, 0.0f, 1.0f);
  EXPECT_EQ(Values(f), (std::vector<float>{0, 0.5f, 1}));
  f.SetLinSpaced(2.0f, 1.0f);
  EXPECT_EQ(Values(f), (std::vector<float>{2, 1.5f, 1}));
}

class DenseVectorRandom : public ovtest::RandomDraws {};

TEST_F(DenseVectorRandom, RandomFillsPerInstance) {
  // A draw r becomes 2 * r / 32767 - 1, so 0 gives -1 and 32767 gives 1, the two ends of the
  // range.
  Use({0, 32767});
  VD d(2);
  d.SetRandom();
  EXPECT_EQ(Values(d), (std::vector<double>{-1, 1}));
  Use({32767, 0});
  VF f(2);
  f.SetRandom();
  EXPECT_EQ(Values(f), (std::vector<float>{1, -1}));
  Use({0, 32767, 32767, 0});  // imaginary part first, then the real part
  VC c(2);
  c.SetRandom();
  // Two draws are used per element: 0 and 32767 give imaginary -1 and real 1, hence (1,-1); 32767
  // and 0 give (-1,1).
  EXPECT_EQ(Values(c), (std::vector<cf>{cf(1, -1), cf(-1, 1)}));
}

// ---- size changes ----------------------------------------------------------------------------------

TEST(DenseVector, SizeChanges) {
  VD v{1, 2, 3};
  v.ConservativeResize(2);
  EXPECT_EQ(Values(v), (std::vector<double>{1, 2}));
  v.ConservativeResize(4);
  EXPECT_EQ(v.size(), 4u);
  EXPECT_EQ(v[1], 2.0);
  v.Resize(6);
  EXPECT_EQ(v.size(), 6u);
  v.ResizeLike(VD(2));
  EXPECT_EQ(v.size(), 2u);
  v.clear();
  EXPECT_EQ(v.size(), 0u);
}

// ---- arithmetic --------------------------------------------------------------------------------------

TEST(DenseVector, InPlaceArithmeticAndItsMessages) {
  VD v{1, 2};
  const VD w{10, 20};
  const VD three{1, 2, 3};
  v += w;
  v.AddInPlace(w);
  EXPECT_EQ(Values(v), (std::vector<double>{21, 42}));
  v -= w;
  v.SubtractInPlace(w);
  EXPECT_EQ(Values(v), (std::vector<double>{1, 2}));
  // The factors multiply to 4 * 0.5 * 3 = 6, and the divisions below by 2 and 3 take it back to 1.
  v *= 4.0;
  v.MultScaleInPlace(0.5);
  v.ScaleVec(3.0);
  EXPECT_EQ(Values(v), (std::vector<double>{6, 12}));
  v /= 2.0;
  v.DivideInPlace(3.0);
  EXPECT_EQ(Values(v), (std::vector<double>{1, 2}));

  // The operators and the named methods report a size mismatch in different words, and the
  // division messages differ by a space, so the texts cannot be swapped.
  const std::string matrixSize = "The Matrix size doesn't match vector size!";
  const std::string vectorSize = "The Vector size doesn't match another vector size!";
  EXPECT_OV_CHECK(v += three, matrixSize);
  EXPECT_OV_CHECK(v -= three, matrixSize);
  EXPECT_OV_CHECK(v.AddInPlace(three), vectorSize);
  EXPECT_OV_CHECK(v.SubtractInPlace(three), vectorSize);
  EXPECT_OV_CHECK(v /= 1e-31, "Division by zero !");
  EXPECT_OV_CHECK(v.DivideInPlace(1e-31), "Division by zero!");
  EXPECT_OV_CHECK(v.ScaleAndAddInplace(1, three, 1), "the size doesn't match");
  // Each refused call must leave v as it was, so the checks have to run before the first write.
  EXPECT_EQ(Values(v), (std::vector<double>{1, 2}));
}

TEST(DenseVector, DivisionTestsPerInstance) {
  // Float: the divisor is tested as a float, and 1e-30 rounds to a float just above it.
  VF f{1};
  EXPECT_NO_THROW(f.DivideInPlace(1e-30));
  // Complex: the divisor is tested in double, then divides as (b, 0).
  VC c{cf(2, 4)};
  // 1e-30 was accepted for the float vector above; kept as a double it does not exceed the limit
  // and is refused.
  EXPECT_OV_CHECK(c.DivideInPlace(1e-30), "Division by zero!");
  c.DivideInPlace(2.0);
  EXPECT_EQ(c[0], cf(1, 2));
  c /= 0.5;
  EXPECT_EQ(c[0], cf(2, 4));
  EXPECT_OV_CHECK(c / 1e-31, "Divided by zero !");
}

TEST(DenseVector, NewResults) {
  VD v{1, 2, 3};
  const VD w{10, 20, 30};
  EXPECT_EQ(Values(v + w), (std::vector<double>{11, 22, 33}));
  EXPECT_EQ(Values(v.Add(w)), (std::vector<double>{11, 22, 33}));
  EXPECT_EQ(Values(w - v), (std::vector<double>{9, 18, 27}));
  EXPECT_EQ(Values(w.Subtract(v)), (std::vector<double>{9, 18, 27}));
  EXPECT_EQ(Values(v * 2.0), (std::vector<double>{2, 4, 6}));
  EXPECT_EQ(Values(v.MultScale(2.0)), (std::vector<double>{2, 4, 6}));
  EXPECT_EQ(Values(w / 10.0), (std::vector<double>{1, 2, 3}));
  EXPECT_EQ(Values(w.DivideScale(10.0)), (std::vector<double>{1, 2, 3}));
  // The first factor scales v and the second w: 2 * 1 + 1 * 10 = 12. The longer form adds a third
  // term: 1 + 10 - 1 = 10.
  EXPECT_EQ(Values(v.ScaleAndAdd(2, w, 1)), (std::vector<double>{12, 24, 36}));
  EXPECT_EQ(Values(v.ScaleAndAdd(1, w, 1, v, -1)), (std::vector<double>{10, 20, 30}));
  VD result(3);
  v.ScaleAndAdd(0, w, 2, result);
  EXPECT_EQ(Values(result), (std::vector<double>{20, 40, 60}));
  EXPECT_EQ(Values(v.Reverse()), (std::vector<double>{3, 2, 1}));
  EXPECT_EQ(Values(v.segment(1, 2)), (std::vector<double>{2, 3}));
  EXPECT_EQ(Values(v.Real()), Values(v));
  EXPECT_EQ(Values(v.Conjugate()), Values(v));
  EXPECT_OV_CHECK(v.segment(2, 2), "The segment exceeds this vector!");
  EXPECT_OV_CHECK(v / 1e-31, "Divided by zero !");
  EXPECT_OV_CHECK(v + VD(2), "The Matrix size doesn't match vector size!");
  EXPECT_OV_CHECK(v.ScaleAndAdd(1, VD(2), 1), "the size doesn't match");
}

TEST(DenseVector, ComplexMeanings) {
  const VC z{cf(1, 2)};
  EXPECT_EQ(Values(z.Conjugate()), (std::vector<cf>{cf(1, -2)}));
  EXPECT_EQ(Values(z.Real()), (std::vector<cf>{cf(1, 0)}));
  // The largest modulus, |3 + 4i| = 5, comes back as a complex number with no imaginary part.
  EXPECT_EQ(VC{cf(3, 4)}.InfNorm(), cf(5, 0));
  // Dot conjugates the vector it is called on: conj(i) * 1 = -i. Exchanging the operands would
  // give i.
  EXPECT_EQ(VC{cf(0, 1)}.Dot(VC{cf(1, 0)}), cf(0, -1));
  EXPECT_EQ(Values(z * cf(0, 1)), (std::vector<cf>{cf(-2, 1)}));
  VC s{cf(1, 1)};
  s.ScaleAndAddInplace(2, VC{cf(1, 0)}, 3);
  EXPECT_EQ(s[0], cf(5, 2));
}

TEST(DenseVector, SegmentFill) {
  VD v(4, 0.0);
  const VD B{1, 2, 3, 4, 5};
  // Arguments are target start and length, source, source start and length: B[3] and B[4] land in
  // v[1] and v[2].
  v.SegmentFill(1, 2, B, 3, 2);
  EXPECT_EQ(Values(v), (std::vector<double>{0, 4, 5, 0}));
  EXPECT_THROW(v.SegmentFill(3, 2, B, 0, 2), OvCheckFailure);
  EXPECT_THROW(v.SegmentFill(0, 2, B, 0, 3), OvCheckFailure);
  EXPECT_EQ(Values(v), (std::vector<double>{0, 4, 5, 0}));
}

// ---- reductions -------------------------------------------------------------------------------------

TEST(DenseVector, ReductionsAndEmptyVectors) {
  const VD v{3, -4};
  EXPECT_EQ(v.Dot(VD{1, 1}), -1.0);
  EXPECT_EQ(v.DotProduct(VD{2, 0}), 6.0);
  EXPECT_EQ(v.SquaredNorm(), 25.0);
  EXPECT_EQ(v.Norm(), 5.0);
  // Neighbouring doubles around 5 lie about 8.9e-16 apart, so this tolerance allows a rounding
  // error of one step, where Norm must be exact.
  EXPECT_NEAR(v.BlueNorm(), 5.0, 1e-15);
  EXPECT_EQ(v.InfNorm(), 4.0);
  EXPECT_EQ(v.Sum(), -1.0);
  EXPECT_EQ(v.Mean(), -0.5);
  EXPECT_EQ(v.Prod(), -12.0);
  EXPECT_EQ(v.MinCoeff(), -4.0);
  EXPECT_OV_CHECK(v.Dot(VD(3)), "The Matrix size doesn't match vector size!");

  // Without elements a sum is 0 and a product is 1, their neutral values, but a mean or a minimum
  // does not exist and must fail.
  const VD e;
  EXPECT_EQ(e.Prod(), 1.0);
  EXPECT_EQ(e.Sum(), 0.0);
  EXPECT_EQ(e.InfNorm(), 0.0);
  EXPECT_EQ(e.Norm(), 0.0);
  EXPECT_EQ(VC().Prod(), cf(1, 0));
  EXPECT_EQ(VF().SquaredNorm(), 0.0);
  EXPECT_THROW(e.Mean(), OvCheckFailure);
  EXPECT_OV_CHECK(e.MinCoeff(), "The vector is empty!");
  // Complex elements are ordered by modulus: sqrt(2) for (1,1) is below 3 for (0,3).
  EXPECT_EQ((VC{cf(0, 3), cf(1, 1)}.MinCoeff()), cf(1, 1));
  EXPECT_EQ((VF{2, 0.5f, 1}.MinCoeff()), 0.5f);
}

TEST(DenseVector, FloatAndComplexNormsAreComputedInFloat) {
  EXPECT_EQ((VF{1, 1}.Norm()), static_cast<double>(std::sqrt(2.0f)));
  EXPECT_EQ(VC{cf(1, 1)}.Norm(), static_cast<double>(std::sqrt(2.0f)));
  // The square is rounded to float before it is widened; computing it in double would keep more
  // digits and fail the exact comparison.
  EXPECT_EQ(VF{0.1f}.SquaredNorm(), static_cast<double>(0.1f * 0.1f));
}

TEST(DenseVector, ComparisonTolerancesPerInstance) {
  // Float and complex: == uses 1e-12 held as a float, != uses 1e-5.
  const VF f1{1}, f2{1 + 1e-7f};
  // The float gap of about 1.2e-7 lies between the two tolerances, so the vectors are neither ==
  // nor !=; one operator is not the negation of the other.
  EXPECT_FALSE(f1 == f2);
  EXPECT_FALSE(f1 != f2);
  const VC c1{cf(1, 0)}, c2{cf(1 + 1e-7f, 0)};
  EXPECT_FALSE(c1 == c2);
  EXPECT_FALSE(c1 != c2);
  // Double: both use 1e-12.
  const VD d1{1}, d2{1 + 1e-7};
  EXPECT_FALSE(d1 == d2);
  EXPECT_TRUE(d1 != d2);
  EXPECT_TRUE(d1 == VD{1 + 1e-13});
  EXPECT_TRUE(d1.IsApprox(d2, 1e-6));
  EXPECT_FALSE(d1.IsApprox(d2, 1e-8));

  EXPECT_TRUE(VD() == VD());
  EXPECT_TRUE((VD{0, 0} == VD{0, 0}));
  // The tolerance is relative to the size of the vectors, so against zeros it shrinks to nothing
  // and even 1e-100 counts as a difference.
  EXPECT_FALSE((VD{0, 0} == VD{0, 1e-100}));
  EXPECT_THROW((void)(d1 == VD(2)), OvCheckFailure);
}

// ---- thin instances ------------------------------------------------------------------------------------

template <class T>
class ThinDenseVector : public ::testing::Test {};
using ThinTypes = ::testing::Types<std::complex<double>, OvInt64, int, long>;
TYPED_TEST_SUITE(ThinDenseVector, ThinTypes, ovtest::TypeNames);

TYPED_TEST(ThinDenseVector, InterfaceConstructionCopyAndAccess) {
  using T = TypeParam;
  using V = OvDenseVector<T>;
  const T raw[3] = {T(1), T(2), T(3)};
  V a(raw, 3);
  V b(std::vector<T>{T(4), T(5)});
  V c{T(6), T(7)};
  V d(2, T(8));
  EXPECT_EQ(V(4).size(), 4u);
  EXPECT_EQ(Values(a), (std::vector<T>{T(1), T(2), T(3)}));
  EXPECT_EQ(Values(b), (std::vector<T>{T(4), T(5)}));
  EXPECT_EQ(Values(c), (std::vector<T>{T(6), T(7)}));
  EXPECT_EQ(Values(d), (std::vector<T>{T(8), T(8)}));

  V copy(a);
  copy[0] = T(9);
  EXPECT_EQ(a.Coeff(0), T(1));
  b = a;
  EXPECT_EQ(b.size(), 3u);
  V moved(std::move(copy));
  EXPECT_EQ(moved(0), T(9));
  // Move construction left copy without a core; the assignment in the next line gives it one
  // again, and Swap then trades its three elements for the two of d.
  EXPECT_OV_CHECK(copy.size(), "this->pimpl->core");
  copy = std::move(moved);
  copy.Swap(d);
  EXPECT_EQ(copy.size(), 2u);
  EXPECT_OV_CHECK(a.CoeffRef(3), "Invalid input index");

  OvDenseVectorI<T>& i = a;
  i.SetFromVector(raw, 2);
  EXPECT_EQ(i.size(), 2u);
  EXPECT_EQ(static_cast<const OvDenseVectorI<T>&>(i).data()[1], T(2));
}
