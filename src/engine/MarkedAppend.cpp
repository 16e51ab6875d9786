/*
 * Reads the hours marked in a 32-bit mask from one float column, whose entries lie `stride` floats
 * apart, using AVX-512, and appends each kept hour to `out` as a word. With 32-bit words a word is
 * the value's descending key; with 64-bit words the key is high and the hour's position (`first`
 * plus its index) is low. An hour is kept only when its word is below `limit` and, with
 * `skipZeros`, its value is greater than kZeroFloat. The return value is the number of words
 * written.
 */
#include "engine/MarkedAppend.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace zorvik::detail {

#if defined(__x86_64__)
const bool kHasVectorAppend = __builtin_cpu_supports("avx512f");

namespace {
// The descending keys of 16 values, as DescendingValueKey makes them.
__attribute__((target("avx512f"))) inline __m512i DescendingKeys(__m512i bits) {
  const __m512i sign = _mm512_set1_epi32(static_cast<int>(0x80000000u));
  const __m512i magnitude = _mm512_and_si512(bits, _mm512_set1_epi32(0x7fffffff));
  const __mmask16 negative = _mm512_test_epi32_mask(bits, sign);
  // Positives get the sign bit set and negatives are inverted, so the unsigned order follows the
  // float order.
  __m512i ascending = _mm512_mask_mov_epi32(_mm512_or_si512(bits, sign), negative,
                                            _mm512_ternarylogic_epi32(bits, bits, bits, 0x55));  // ~bits
  // Both zeros share the key 0x80000000, so -0 and +0 rank as equal.
  ascending = _mm512_mask_mov_epi32(ascending, _mm512_cmpeq_epi32_mask(magnitude, _mm512_setzero_si512()), sign);
  // Every NaN gets ascending 0, which becomes descending 0xFFFFFFFF, so no 32-bit limit lets it
  // through.
  ascending = _mm512_mask_mov_epi32(ascending, _mm512_cmpgt_epu32_mask(magnitude, _mm512_set1_epi32(0x7f800000)),
                                    _mm512_setzero_si512());
  return _mm512_ternarylogic_epi32(ascending, ascending, ascending, 0x55);
}

template <class TWord>
__attribute__((target("avx512f,popcnt"))) uint32_t AppendAvx512(const float* column, size_t stride, uint32_t hours,
                                                                uint32_t first, TWord limit, bool skipZeros,
                                                                TWord* out) {
  uint32_t kept = 0;
  const __m512i lanes = _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
  for (uint32_t half = 0; half < 32; half += 16) {
    const auto marked = static_cast<__mmask16>(hours >> half);
    if (marked == 0) continue;
    const __m512i b = _mm512_add_epi32(lanes, _mm512_set1_epi32(static_cast<int>(half)));
    const __m512i at = _mm512_mullo_epi32(b, _mm512_set1_epi32(static_cast<int>(stride)));
    // Only marked lanes are read; the others are left as 0 and stay out of `keep`.
    const __m512 v = _mm512_mask_i32gather_ps(_mm512_setzero_ps(), marked, at, column, 4);
    const __m512i keys = DescendingKeys(_mm512_castps_si512(v));
    __mmask16 keep = marked;
    // This ordered comparison is false for NaN, so skipping zeros also drops every NaN.
    if (skipZeros) keep &= _mm512_cmp_ps_mask(v, _mm512_set1_ps(kZeroFloat), _CMP_GT_OQ);
    if constexpr (sizeof(TWord) == sizeof(uint64_t)) {
      const __m512i positions = _mm512_add_epi32(b, _mm512_set1_epi32(static_cast<int>(first)));
      // Words of eight hours at a time: each 64-bit lane takes the hour's position low and its key high.
      for (int q = 0; q < 2; ++q) {
        const __m512i pairs = q == 0 ? _mm512_setr_epi32(0, 16, 1, 17, 2, 18, 3, 19, 4, 20, 5, 21, 6, 22, 7, 23)
                                     : _mm512_setr_epi32(8, 24, 9, 25, 10, 26, 11, 27, 12, 28, 13, 29, 14, 30, 15, 31);
        const __m512i words = _mm512_permutex2var_epi32(positions, pairs, keys);
        // The limit is compared with the whole 64-bit word, so the key decides the result and the
        // position only breaks ties.
        const auto take =
            static_cast<__mmask8>(static_cast<__mmask8>(keep >> (8 * q)) &
                                  _mm512_cmplt_epu64_mask(words, _mm512_set1_epi64(static_cast<long long>(limit))));
        if (take == 0) continue;
        const auto count = static_cast<uint32_t>(_mm_popcnt_u32(take));
        // The taken words are packed into the low lanes. For example, take 0b1010 gives count 2
        // and store mask 0b11, so only those two words are written.
        _mm512_mask_storeu_epi64(out + kept, static_cast<__mmask8>((1u << count) - 1),
                                 _mm512_maskz_compress_epi64(take, words));
        kept += count;
      }
    } else {
      const auto take =
          static_cast<__mmask16>(keep & _mm512_cmplt_epu32_mask(keys, _mm512_set1_epi32(static_cast<int>(limit))));
      if (take == 0) continue;
      const auto count = static_cast<uint32_t>(_mm_popcnt_u32(take));
      _mm512_mask_storeu_epi32(out + kept, static_cast<__mmask16>((1u << count) - 1),
                               _mm512_maskz_compress_epi32(take, keys));
      kept += count;
    }
  }
  return kept;
}
}  // namespace

template <class TWord>
uint32_t AppendMarkedVector(const float* column, size_t stride, uint32_t hours, uint32_t first, TWord limit,
                            bool skipZeros, TWord* out) {
  // The body uses AVX-512 instructions, so it needs a processor for which kHasVectorAppend is
  // true.
  return AppendAvx512(column, stride, hours, first, limit, skipZeros, out);
}
#else
// Without x86-64 there is no vector path, and AppendMarkedVector appends nothing.
const bool kHasVectorAppend = false;

template <class TWord>
uint32_t AppendMarkedVector(const float*, size_t, uint32_t, uint32_t, TWord, bool, TWord*) {
  return 0;
}
#endif

template uint32_t AppendMarkedVector(const float*, size_t, uint32_t, uint32_t, uint64_t, bool, uint64_t*);
template uint32_t AppendMarkedVector(const float*, size_t, uint32_t, uint32_t, uint32_t, bool, uint32_t*);

}  // namespace zorvik::detail
