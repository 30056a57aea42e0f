// Tests of the dense vector core OvVectorCore<T>.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <limits>
#include <vector>

#include "densevector/densevector_support.h"
#include "matrixlib/ovdensematrixcore.h"
#include "matrixlib/ovvectorcore.h"

using ORVANE::Matrix::OvVectorCore;
using cf = std::complex<float>;

namespace {

template <class T>
OvVectorCore<T> Make(std::initializer_list<T> values) {
  return OvVectorCore<T>(values.begin(), values.size());
}

// The values of a core, after checking that m_size matches the storage.
template <class T>
std::vector<T> Values(const OvVectorCore<T>& c) {
  // m_size is kept apart from the Eigen vector's own size, so a method that changes one and
  // forgets the other is caught by each test that calls Values.
  EXPECT_EQ(c.m_size, static_cast<size_t>(c.m_VectorPtr->size()));
  return std::vector<T>(c.data(), c.data() + c.m_VectorPtr->size());
}

}  // namespace

// ---- construction, copy, assignment -------------------------------------------------------------

TEST(VectorCore, ConstructorsRecordTheirCount) {
  OvVectorCore<double> empty;
  // A default core owns Eigen storage of length 0, unlike a moved-from core, whose pointer is
  // null.
  ASSERT_NE(empty.m_VectorPtr, nullptr);
  EXPECT_EQ(empty.m_size, 0u);
  EXPECT_EQ(Values(OvVectorCore<double>(3, 1.5)), (std::vector<double>{1.5, 1.5, 1.5}));
  EXPECT_EQ(OvVectorCore<float>(4).m_size, 4u);
  EXPECT_EQ(Values(Make<float>({1, 2})), (std::vector<float>{1, 2}));
  Eigen::VectorXf x(2);
  x << 7, 8;
  EXPECT_EQ(Values(OvVectorCore<float>(x)), (std::vector<float>{7, 8}));
}

TEST(VectorCore, CopiesAreDeep) {
  OvVectorCore<double> a = Make<double>({1, 2});
  OvVectorCore<double> b(a);
  b.at(0) = 9;
  EXPECT_EQ(Values(a), (std::vector<double>{1, 2}));
  OvVectorCore<double> c(5, 0.0);
  c = a;
  EXPECT_EQ(Values(c), (std::vector<double>{1, 2}));
  // Self-assignment must not release the storage it is about to read.
  c = c;
  EXPECT_EQ(Values(c), (std::vector<double>{1, 2}));
}

TEST(VectorCore, CopyAndAssignmentOfACoreWithoutStorage) {
  OvVectorCore<double> src(3, 1.0);
  OvVectorCore<double> moved(std::move(src));
  ASSERT_EQ(src.m_VectorPtr, nullptr);

  OvVectorCore<double> copy(src);
  EXPECT_EQ(copy.m_VectorPtr, nullptr);
  // The count is compared with the source's instead of a number, because what a moved-from core
  // keeps in m_size is not fixed here.
  EXPECT_EQ(copy.m_size, src.m_size);

  OvVectorCore<double> target(2, 0.0);
  // Assigning from a core without storage drops the target's own storage as well, so target has to
  // be given new storage by the next assignment.
  target = src;
  EXPECT_EQ(target.m_VectorPtr, nullptr);
  EXPECT_EQ(target.m_size, src.m_size);

  target = moved;  // storage is created again
  EXPECT_EQ(Values(target), (std::vector<double>{1, 1, 1}));
}

TEST(VectorCore, ReleaseDropsAHeapCore) {
  // Release takes over the heap core, so the pointer must not be used after the call.
  auto* core = new OvVectorCore<double>(10, 1.0);
  OvVectorCore<double>::Release(core);  // the sanitizer build reports a leak or double free
}

// ---- new results --------------------------------------------------------------------------------

TEST(VectorCore, SegmentBounds) {
  const auto v = Make<double>({1, 2, 3, 4});
  EXPECT_EQ(Values(v.segment(2, 2)), (std::vector<double>{3, 4}));
  EXPECT_EQ(v.segment(4, 0).m_size, 0u);
  EXPECT_OV_CHECK(v.segment(2, 3), "The segment exceeds this vector!");
  // 1 plus the largest size_t wraps to 0, so a bound test on the plain sum would let this through.
  EXPECT_OV_CHECK(v.segment(1, std::numeric_limits<size_t>::max()), "The segment exceeds this vector!");
}

TEST(VectorCore, SumsDifferencesAndSizeMessages) {
  const auto a = Make<double>({1, 2});
  const auto b = Make<double>({10, 20});
  EXPECT_EQ(Values(a + b), (std::vector<double>{11, 22}));
  EXPECT_EQ(Values(b - a), (std::vector<double>{9, 18}));
  EXPECT_EQ(Values(a * 3.0), (std::vector<double>{3, 6}));
  EXPECT_EQ(Values(a.Reverse()), (std::vector<double>{2, 1}));
  const auto c = Make<double>({1, 2, 3});
  EXPECT_OV_CHECK(a + c, "The Matrix size doesn't match vector size!");
  EXPECT_OV_CHECK(a - c, "The Matrix size doesn't match vector size!");
  EXPECT_OV_CHECK(a.Dot(c), "The Matrix size doesn't match vector size!");
}

TEST(VectorCore, ComplexScalarProductIsComplexMultiplication) {
  const auto v = Make<cf>({cf(1, 1)});
  EXPECT_EQ(Values(v * cf(0, 1)), (std::vector<cf>{cf(-1, 1)}));
}

// ---- division ------------------------------------------------------------------------------------

TEST(VectorCore, DivisionGuards) {
  auto v = Make<double>({1, 2});
  const double nan = std::numeric_limits<double>::quiet_NaN();
  EXPECT_OV_CHECK(v / 1e-30, "Divided by zero !");
  // NaN makes every ordered comparison false, so the guard has to ask for a divisor above the
  // limit; asking whether it is at or below would accept NaN.
  EXPECT_OV_CHECK(v / nan, "Divided by zero !");
  EXPECT_OV_CHECK(v.DivideInPlace(1e-30), "Division by zero!");
  EXPECT_OV_CHECK(v.DivideInPlace(nan), "Division by zero!");
  EXPECT_EQ(Values(v), (std::vector<double>{1, 2}));
  // The limit is strict: 1e-30 itself is refused and 2e-30 passes.
  EXPECT_NO_THROW(v / 2e-30);
  EXPECT_NO_THROW(v.DivideInPlace(2e-30));

  // The float instance tests its float divisor: the float nearest 1e-30 lies above it.
  auto f = Make<float>({1});
  EXPECT_NO_THROW(f.DivideInPlace(1e-30f));
}

TEST(VectorCore, FloatReciprocalAgainstTrueDivision) {
  const auto v = Make<float>({1, 2, 7});
  // operator/ multiplies by the reciprocal rounded to float, while DivideInPlace divides each
  // element. The two can differ in the last bit, so each is compared exactly with its own formula.
  const float r = static_cast<float>(1.0 / 3.0);
  const auto scaled = v / 3.0;
  auto divided = v;
  divided.DivideInPlace(3.0f);
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(scaled.at(k), v.at(k) * r);
    EXPECT_EQ(divided.at(k), v.at(k) / 3.0f);
  }
  // Complex: real and imaginary parts are multiplied by the float reciprocal alike.
  const auto z = Make<cf>({cf(1, 2)}) / 3.0;
  EXPECT_EQ(z.at(0), cf(1 * r, 2 * r));
}

TEST(VectorCore, StorageReplacedByDivideAndScaleOnly) {
  auto v = Make<double>({2, 4});
  // The address from data() shows which methods write in place. DivideInPlace and *= put new
  // storage under the core, so a pointer fetched before such a call must be fetched again.
  const double* before = v.data();
  v.ScaleAndAddInplace(1.0, v, 1.0);
  v.SetConstant(2.0);
  EXPECT_EQ(v.data(), before);
  v.DivideInPlace(2.0);
  EXPECT_NE(v.data(), before);
  before = v.data();
  v *= 3.0;
  EXPECT_NE(v.data(), before);
  EXPECT_EQ(Values(v), (std::vector<double>{3, 3}));
}

// ---- scaled sums -----------------------------------------------------------------------------------

TEST(VectorCore, ScaleAndAddForms) {
  const auto v = Make<double>({1, 2});
  const auto A = Make<double>({10, 20});
  const auto B = Make<double>({100, 200});
  // The factor before A belongs to v and the one after it to A: 2 * 1 + 3 * 10 = 32 and 2 * 2 + 3
  // * 20 = 64.
  EXPECT_EQ(Values(v.ScaleAndAdd(2.0, A, 3.0)), (std::vector<double>{32, 64}));
  EXPECT_EQ(Values(v.ScaleAndAdd(1.0, A, 1.0, B, 2.0)), (std::vector<double>{211, 422}));
  OvVectorCore<double> result(2, 0.0);
  v.ScaleAndAdd(1.0, A, -1.0, result);
  EXPECT_EQ(Values(result), (std::vector<double>{-9, -18}));

  auto w = v;
  w.ScaleAndAddInplace(2.0, A, 1.0);
  EXPECT_EQ(Values(w), (std::vector<double>{12, 24}));
  // A first factor of 0 drops the old content: 0 * 12 + 10 + 100 = 110.
  w.ScaleAndAddInplace(0.0, A, 1.0, B, 1.0);
  EXPECT_EQ(Values(w), (std::vector<double>{110, 220}));
  const double x[2] = {1, 1};
  // The raw array form takes both factors first and the array with its length after them: 110 - 10
  // * 1 = 100.
  w.ScaleAndAddInplace(1.0, -10.0, x, 2);
  EXPECT_EQ(Values(w), (std::vector<double>{100, 210}));
  w.ScaleAndAddInplace(1.0, w, 1.0);  // the destination may be an operand
  EXPECT_EQ(Values(w), (std::vector<double>{200, 420}));
}

TEST(VectorCore, ScaleAndAddSizeChecks) {
  auto v = Make<double>({1, 2});
  const auto A3 = Make<double>({1, 2, 3});
  const auto A2 = Make<double>({1, 2});
  // The 7s make a write before the size check visible: result has 3 elements while v and A2 have
  // 2.
  OvVectorCore<double> result(3, 7.0);
  EXPECT_OV_CHECK(v.ScaleAndAdd(1.0, A2, 1.0, result), "the size doesn't match");
  EXPECT_EQ(Values(result), (std::vector<double>{7, 7, 7}));
  EXPECT_OV_CHECK(v.ScaleAndAdd(1.0, A3, 1.0), "the size doesn't match");
  EXPECT_OV_CHECK(v.ScaleAndAddInplace(1.0, A3, 1.0), "the size doesn't match");
  EXPECT_OV_CHECK(v.ScaleAndAddInplace(1.0, A3, 1.0, A2, 1.0), "the size doesn't match");
  // B's size is guarded by Eigen's own check, which reports through the same mechanism.
  EXPECT_THROW(v.ScaleAndAddInplace(1.0, A2, 1.0, A3, 1.0), ORVANE::Matrix::OvCheckFailure);
  EXPECT_EQ(Values(v), (std::vector<double>{1, 2}));
}

TEST(VectorCore, ScaleAndAddMultVec) {
  // M = [1 3; 2 4] column-major, x = (1, 1): M x = (4, 6).
  const double M[4] = {1, 2, 3, 4};
  const double x[2] = {1, 1};
  auto v = Make<double>({10, 10});
  // The factors apply to v and to M x: 10 - 4 = 6 and 10 - 6 = 4.
  v.ScaleAndAddMultVec(1.0, -1.0, M, 2, 2, x, 2);
  EXPECT_EQ(Values(v), (std::vector<double>{6, 4}));
  v.ScaleAndAddMultVec(2.0, 5.0, M, 2, 0, x, 0);  // no columns: v = a v
  EXPECT_EQ(Values(v), (std::vector<double>{12, 8}));
  // One x value does not match two columns, and in the next call one row does not match the two
  // elements of v.
  EXPECT_OV_CHECK(v.ScaleAndAddMultVec(1.0, 1.0, M, 2, 2, x, 1), "Invalid input size!");
  EXPECT_OV_CHECK(v.ScaleAndAddMultVec(1.0, 1.0, M, 1, 2, x, 2), "Invalid input size!");

  const float Mf[2] = {1, 2};
  const float xf[1] = {3};
  auto f = Make<float>({1, 1});
  f.ScaleAndAddMultVec(1.0f, -1.0f, Mf, 2, 1, xf, 1);
  EXPECT_EQ(Values(f), (std::vector<float>{-2, -5}));
}

// ---- fills -----------------------------------------------------------------------------------------

TEST(VectorCore, NormalizeLeavesZeroEmptyAndNaNAlone) {
  auto z = Make<double>({0, 0});
  // Dividing by a norm of 0 would turn the zeros into NaN, so such a vector keeps its values.
  z.normalize();
  EXPECT_EQ(Values(z), (std::vector<double>{0, 0}));
  OvVectorCore<double> e;
  e.normalize();
  EXPECT_EQ(e.m_size, 0u);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // The norm is NaN here; dividing by it would spread NaN to the second element, which must stay
  // 1.
  auto n = Make<double>({nan, 1});
  n.normalize();
  EXPECT_EQ(n.at(1), 1.0);
  auto v = Make<float>({3, 4});
  v.normalize();
  EXPECT_FLOAT_EQ(v.at(0), 0.6f);
  EXPECT_FLOAT_EQ(v.at(1), 0.8f);
}

TEST(VectorCore, LinSpaced) {
  struct Case {
    size_t n;
    double low, high;
    std::vector<double> expected;
  };
  // A single value is high, not low, and a count of 0 empties the vector. Otherwise the step is
  // (high - low) / (n - 1): -3 to 3 in 4 values gives 6 / 3 = 2.
  const Case cases[] = {
      {1, 2, 5, {5}}, {3, 0, 1, {0, 0.5, 1}}, {3, 4, 0, {4, 2, 0}}, {0, 1, 2, {}}, {4, -3, 3, {-3, -1, 1, 3}}};
  for (const Case& c : cases) {
    // Seven 9s as the start show that the count is changed and no old value remains.
    OvVectorCore<double> v(7, 9.0);
    v.SetLinSpaced(c.n, c.low, c.high);
    EXPECT_EQ(Values(v), c.expected) << c.n << " " << c.low << " " << c.high;
  }
  // Over the current count; with |low| > |high| the first element is exactly low.
  OvVectorCore<double> w(4, 0.0);
  w.SetLinSpaced(0.3, 0.1);
  EXPECT_EQ(w.m_size, 4u);
  EXPECT_EQ(w.at(0), 0.3);
  EXPECT_NEAR(w.at(3), 0.1, 1e-16);
  OvVectorCore<cf> c(3);
  c.SetLinSpaced(cf(0, 0), cf(2, 4));
  EXPECT_EQ(Values(c), (std::vector<cf>{cf(0, 0), cf(1, 2), cf(2, 4)}));
}

class VectorCoreRandom : public ovtest::RandomDraws {};

TEST_F(VectorCoreRandom, FifteenBitDrawsMapOntoMinusOneToOne) {
  // A draw r maps to 2 * r / 32767 - 1. No draw gives exactly 0: 16384 gives 1 / 32767, about
  // 3.05e-5.
  Use({0, 32767, 16384});
  OvVectorCore<double> d(3);
  d.SetRandom();
  EXPECT_EQ(d.at(0), -1.0);
  EXPECT_EQ(d.at(1), 1.0);
  EXPECT_EQ(d.at(2), 2.0 * 16384 / 32767 - 1);
  Use({0, 32767});
  OvVectorCore<float> f(2);
  f.SetRandom();
  EXPECT_EQ(Values(f), (std::vector<float>{-1, 1}));
  // Complex elements take the first draw as the imaginary part.
  Use({0, 32767});
  OvVectorCore<cf> c(1);
  c.SetRandom();
  EXPECT_EQ(c.at(0), cf(1, -1));
}

TEST(VectorCore, RandomValuesOfTheCLibraryStayInRange) {
  OvVectorCore<double> v(2000);
  v.SetRandom();
  EXPECT_LE(v.m_VectorPtr->cwiseAbs().maxCoeff(), 1.0);
}

TEST(VectorCore, SetZerosConstantAndResize) {
  OvVectorCore<float> f(3);
  f.SetZeros();
  EXPECT_EQ(Values(f), (std::vector<float>{0, 0, 0}));
  f.SetConstant(2.5f);
  EXPECT_EQ(Values(f), (std::vector<float>{2.5f, 2.5f, 2.5f}));
  const float* before = f.data();
  f.Resize(3);  // same length: values and storage kept
  EXPECT_EQ(f.data(), before);
  EXPECT_EQ(Values(f), (std::vector<float>{2.5f, 2.5f, 2.5f}));
  f.Resize(5);
  EXPECT_EQ(f.m_size, 5u);
  EXPECT_EQ(f.m_VectorPtr->size(), 5);
}

// ---- reductions ------------------------------------------------------------------------------------

TEST(VectorCore, DotAndNormsPerInstance) {
  EXPECT_EQ(Make<double>({1, 2}).Dot(Make<double>({3, 4})), 11.0);
  EXPECT_EQ(Make<float>({1, 2}).Dot(Make<float>({3, 4})), 11.0f);
  EXPECT_EQ(OvVectorCore<double>().Dot(OvVectorCore<double>()), 0.0);
  // Complex: this core's elements are conjugated.
  EXPECT_EQ(Make<cf>({cf(0, 1)}).Dot(Make<cf>({cf(1, 0)})), cf(0, -1));
  // With the operands exchanged the conjugate falls on the real 1 and the result is i instead of
  // -i.
  EXPECT_EQ(Make<cf>({cf(1, 0)}).Dot(Make<cf>({cf(0, 1)})), cf(0, 1));

  EXPECT_EQ(Make<double>({3, 4}).Norm(), 5.0);
  EXPECT_EQ(Make<double>({3, 4}).SquaredNorm(), 25.0);
  EXPECT_EQ(OvVectorCore<double>().SquaredNorm(), 0.0);
  EXPECT_EQ(Make<float>({3, 4}).Norm(), 5.0);
  // The float norm is rounded to float before it is widened.
  EXPECT_EQ(Make<float>({1, 1}).Norm(), static_cast<double>(std::sqrt(2.0f)));
}

TEST(VectorCore, MinCoeffIsTheSmallestElement) {
  EXPECT_EQ(Make<double>({3, -2, 5}).MinCoeff(), -2.0);
  EXPECT_EQ(Make<float>({4, 1}).MinCoeff(), 1.0f);
  // Moduli 5, 1 and 2 are compared, so (0,-1) is returned with its sign and parts intact.
  EXPECT_EQ(Make<cf>({cf(3, 4), cf(0, -1), cf(2, 0)}).MinCoeff(), cf(0, -1));
  EXPECT_OV_CHECK(OvVectorCore<double>().MinCoeff(), "The vector is empty!");
}

// ---- solver services --------------------------------------------------------------------------------

TEST(VectorCore, AtChecksTheIndex) {
  auto v = Make<double>({1, 2, 3});
  EXPECT_EQ(v.at(2), 3.0);
  EXPECT_OV_CHECK(v.at(3), "Invalid input index");
}

TEST(VectorCore, SetSegmentForms) {
  const std::string mismatch = "The input segment vector [colVec] does not match the input [segmentLength]!";
  OvVectorCore<double> v(5, 0.0);
  const auto three = Make<double>({1, 2, 3});
  const auto copy = v.SetSegment(2, 3, three);
  EXPECT_EQ(Values(v), (std::vector<double>{0, 0, 1, 2, 3}));
  EXPECT_EQ(Values(copy), Values(v));
  // This form copies the whole of the given vector, so four elements do not fit a segment length
  // of three.
  EXPECT_OV_CHECK(v.SetSegment(2, 3, Make<double>({1, 2, 3, 4})), mismatch);
  EXPECT_OV_CHECK(v.SetSegment(3, 3, three), "The segment exceeds this vector!");

  const auto five = Make<double>({10, 11, 12, 13, 14});
  // The last argument is the start in the source: five[3] and five[4] go to the front. Starting at
  // 4 would need 4 + 2 = 6 of 5 elements and gives the length message.
  v.SetSegment(0, 2, five, 3);
  EXPECT_EQ(Values(v), (std::vector<double>{13, 14, 1, 2, 3}));
  EXPECT_OV_CHECK(v.SetSegment(0, 2, five, 4), mismatch);
  EXPECT_OV_CHECK(v.SetSegment(4, 2, five, 0), "The segment exceeds this vector!");
  // Elements 13, 14, 1 move up one place. Copying forward element by element would read values
  // already overwritten and give 13, 13, 13, 13, 3.
  v.SetSegment(1, 3, v, 0);  // overlapping copy within one vector
  EXPECT_EQ(Values(v), (std::vector<double>{13, 13, 14, 1, 3}));
}

TEST(VectorCore, SegmentUpdateWithScale) {
  // Eigen's comma initializer fills row by row, so the rows are (1,4), (2,5), (3,6) and column 1
  // holds 4, 5, 6.
  ORVANE::Matrix::OvDenseMatrixCore<double> mat(3, 2);
  *mat.m_MatrixPtr << 1, 4, 2, 5, 3, 6;
  OvVectorCore<double> v(4, 1.0);
  // Arguments are target start and length, factor, first matrix row and column: 1 + 10 * 5 = 51
  // and 1 + 10 * 6 = 61.
  v.SegmentUpdateWithScale(1, 2, 10.0, 1, 1, mat);  // v[1..2] += 10 * M(1..2, 1)
  EXPECT_EQ(Values(v), (std::vector<double>{1, 51, 61, 1}));
  EXPECT_OV_CHECK(v.SegmentUpdateWithScale(3, 2, 1.0, 0, 0, mat), "The segment exceeds this vector!");
  // Row 2 plus length 2 is 4, past the 3 rows; the next call fails on column 3 of a two-column
  // matrix.
  EXPECT_OV_CHECK(v.SegmentUpdateWithScale(0, 2, 1.0, 2, 0, mat), "The segment exceeds the matrix column!");
  EXPECT_OV_CHECK(v.SegmentUpdateWithScale(0, 2, 1.0, 0, 3, mat), "The segment exceeds the matrix column!");
  // A column index equal to the column count names no column.
  EXPECT_OV_CHECK(v.SegmentUpdateWithScale(0, 2, 1.0, 0, 2, mat), "The segment exceeds the matrix column!");
  EXPECT_EQ(Values(v), (std::vector<double>{1, 51, 61, 1}));
}

// ---- index vector cores ------------------------------------------------------------------------------

template <class I>
class IndexVectorCore : public ::testing::Test {};
using IndexTypes = ::testing::Types<int, long>;
TYPED_TEST_SUITE(IndexVectorCore, IndexTypes, ovtest::TypeNames);

TYPED_TEST(IndexVectorCore, WorkVectorOperations) {
  using I = TypeParam;
  const I raw[4] = {4, 3, 2, 1};
  OvVectorCore<I> v(raw, 4);
  OvVectorCore<I> copy(v);
  copy.at(0) = 9;
  EXPECT_EQ(Values(v), (std::vector<I>{4, 3, 2, 1}));
  EXPECT_EQ(Values(v.segment(1, 2)), (std::vector<I>{3, 2}));
  OvVectorCore<I> w(3, I(7));
  w = v;
  EXPECT_EQ(Values(w), (std::vector<I>{4, 3, 2, 1}));
  // Two zeros overwrite the front, then v[0] = 4 replaces w[2]; the last element 1 is left from
  // the assignment.
  w.SetSegment(0, 2, OvVectorCore<I>(2, I(0)));
  w.SetSegment(2, 1, v, 0);
  EXPECT_EQ(Values(w), (std::vector<I>{0, 0, 4, 1}));
  // The test assumes no values after a Resize to another length, so the vector is filled before it
  // is compared.
  w.Resize(6);
  w.SetConstant(I(5));
  EXPECT_EQ(Values(w), (std::vector<I>(6, 5)));
  w.SetZeros();
  EXPECT_EQ(Values(w), (std::vector<I>(6, 0)));
  EXPECT_OV_CHECK(w.at(6), "Invalid input index");
  EXPECT_OV_CHECK(v.segment(3, 2), "The segment exceeds this vector!");
}

// ---- printing ------------------------------------------------------------------------------------------

TEST(VectorCore, PrintsInEigenStreamFormat) {
  std::ostringstream os;
  os << Make<double>({1, 2.5, -3});
  // Elements are padded on the left to the widest one, 2.5 with three characters, with a newline
  // between them and none at the end.
  EXPECT_EQ(os.str(), "  1\n2.5\n -3");
}
