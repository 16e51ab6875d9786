#include "engine/MarkedAppend.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>


namespace zorvik {
namespace {

// The vector path appends exactly the words the portable one keeps, in the same order, whatever the values
// (zeros of either sign, negatives, infinities, NaN, values at the selector's limit), the hours marked and the
// selector's limit; with few hours marked it is not taken, so every count of marks is tried.
template <class TWord>
void ExpectSameWords() {
  if (!detail::kHasVectorAppend) GTEST_SKIP() << "no vector instructions for it on this processor";
  constexpr size_t kStride = 37;  // receptors of the column block
  std::mt19937 random(7);
  const float special[] = {
      0.0f,   -0.0f, -1.5f, std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN(),
      1e-38f, 2.5f,  2.5f};
  std::vector<float> block(32 * kStride);
  for (int round = 0; round < 400; ++round) {
    for (float& v : block)
      v = random() % 4 == 0 ? special[random() % std::size(special)] : static_cast<float>(random() % 40) * 0.125f;
    const uint32_t bits = static_cast<uint32_t>(round % 33);  // marks: 0 .. 32 of them
    uint32_t hours = 0;
    while (static_cast<uint32_t>(std::popcount(hours)) < bits) hours |= 1u << (random() % 32);
    const bool skipZeros = round % 2 == 1;
    // Selectors that kept the same values before, up to their first cut, so that their limits are the same and
    // the marks fit without another cut (no limit in the first rounds).
    std::vector<TWord> bufferA(100), bufferB(100);
    detail::TLowestWordsOf<TWord> a(bufferA.data(), 100, 8), b(bufferB.data(), 100, 8);
    const TWord none = a.LimitWord();
    for (uint32_t i = 0; round >= 40 && a.LimitWord() == none; ++i) {
      const float v = static_cast<float>(random() % 40) * 0.125f;
      a.Offer(v, i);
      b.Offer(v, i);
    }
    ASSERT_EQ(a.LimitWord(), b.LimitWord());
    const TWord* fromA = a.Room(0);
    const TWord* fromB = b.Room(0);
    const size_t j = static_cast<size_t>(round) % kStride;
    AppendMarked(block.data() + j, kStride, hours, 5000, a, skipZeros, true);
    AppendMarked(block.data() + j, kStride, hours, 5000, b, skipZeros, false);
    const TWord* endA = a.Room(0);
    ASSERT_EQ(endA - fromA, b.Room(0) - fromB) << round;
    for (const TWord* p = fromA; p < endA; ++p) ASSERT_EQ(*p, fromB[p - fromA]) << round;
  }
}

TEST(MarkedAppendTest, VectorsAppendTheWordsOfThePortableCode) {
  ExpectSameWords<uint64_t>();
  ExpectSameWords<uint32_t>();
}

}  // namespace
}  // namespace zorvik
