#pragma once
// Appending the marked hours of a receptor's column of an hour batch to its selector (the deep ranks' path of
// the 1-hour reading, see TPrReceptorList::ReadHourlySelected).
#include <bit>
#include <cstddef>
#include <cstdint>

#include "engine/EngineOptions.h"
#include "engine/SortedListStore.h"

namespace zorvik {

namespace detail {
// The set bits of a word, inline: without a processor flag for it, std::popcount is a library call.
inline uint32_t BitCount(uint32_t x) {
#if defined(__POPCNT__)
  return static_cast<uint32_t>(std::popcount(x));
#else
  x -= (x >> 1) & 0x55555555u;
  x = (x & 0x33333333u) + ((x >> 2) & 0x33333333u);
  return (((x + (x >> 4)) & 0x0F0F0F0Fu) * 0x01010101u) >> 24;
#endif
}

// Whether AppendMarkedVector may be called: the processor has the vector instructions it takes.
extern const bool kHasVectorAppend;
// Columns whose values lie further apart are appended by the portable code (the vector loads take 32-bit offsets).
inline constexpr size_t kMaxVectorAppendStride = size_t{1} << 25;
// Fewer marked hours go faster one at a time. Measured on 10,000 receptors: the percentiles 10, 50 and 90
// together take 0.86x the time; the 75th percentile alone, whose selectors take about three hours of a batch
// each, takes 1.14x with vectors for every batch and the same time with this limit.
inline constexpr uint32_t kMinVectorMarked = 8;
// The words AppendMarked keeps, 16 hours to a vector: the marked values are loaded together, their words made
// and compared with `limit` together, and the ones kept packed into `out` in order; returns their number.
template <class TWord>
uint32_t AppendMarkedVector(const float* column, size_t stride, uint32_t hours, uint32_t first, TWord limit,
                            bool skipZeros, TWord* out);
}  // namespace detail

// Appends to a selector the words of the hours of one receptor's column of an hour batch (values `stride`
// apart, of positions `first` on) that `hours` marks (a bit per hour, from the first), other than those at or
// above its limit (with skipZeros, other than zero values), in hour order. The marked hours are together in the
// selector's buffer, so that its lines are written once, not an entry at a time across the hours. `vectors`
// false keeps to the portable code (for tests).
template <class TWord>
inline void AppendMarked(const float* column, size_t stride, uint32_t hours, uint32_t first,
                         detail::TLowestWordsOf<TWord>& select, bool skipZeros, bool vectors = true) {
  const uint32_t marked = detail::BitCount(hours);
  TWord* out = select.Room(marked);
  const TWord limit = select.LimitWord();
  uint32_t kept = 0;
  if (vectors && detail::kHasVectorAppend && stride <= detail::kMaxVectorAppendStride &&
      marked >= detail::kMinVectorMarked) {
    kept = detail::AppendMarkedVector(column, stride, hours, first, limit, skipZeros, out);
  } else {
    for (; hours != 0; hours &= hours - 1) {
      const auto b = static_cast<uint32_t>(std::countr_zero(hours));
      const float v = column[b * stride];
      const TWord word = detail::TLowestWordsOf<TWord>::WordOf(v, first + b);
      out[kept] = word;
      kept += static_cast<uint32_t>((word < limit) & (!skipZeros | (v > kZeroFloat)));
    }
  }
  select.Appended(kept);
  // The next batch's words for this selector go on from here, into a line no write has brought in yet: asking
  // for it now hides the wait (measured on the 75th percentile of 10,000 receptors: 6 % less processor time).
  __builtin_prefetch(out + kept + 8, 1);
}

}  // namespace zorvik
