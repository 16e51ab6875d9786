// The sweep of an hour's slice (decode, sums, non-zero counts, values reaching their limits, listed or marked,
// values counted at or above their ceilings or within gaps) against the same steps written out value by value,
// for the vector form and the portable one, both precisions, every tail length.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "engine/EngineOptions.h"
#include "engine/SliceSweep.h"

namespace zorvik {
namespace {

using TSweep = int (*)(const uint8_t*, size_t, bool, const TSliceSweep&);

// Pairs the bytes the sweep reads with the values they came from, so each check can recompute its
// expectation from the same inputs.
struct TSlice {
  std::vector<uint8_t> raw;
  std::vector<double> values;  // as written
};

// Writes each value in the chosen width starting one byte past the vector's start, so the sweep
// gets a pointer that is offset by one. For example, three doubles make 25 bytes, and the second
// value sits in bytes 9 to 16.
TSlice MakeSlice(const std::vector<double>& values, bool doublePrecision) {
  TSlice s{{}, values};
  s.raw.resize(values.size() * (doublePrecision ? 8 : 4) + 1);  // +1: the slice need not be aligned
  for (size_t j = 0; j < values.size(); ++j) {
    if (doublePrecision) {
      std::memcpy(&s.raw[1 + 8 * j], &values[j], 8);
    } else {
      const auto f = static_cast<float>(values[j]);
      std::memcpy(&s.raw[1 + 4 * j], &f, 4);
    }
  }
  return s;
}

// The caller passes the length as the seed, so each length gets its own fixed, repeatable
// sequence.
std::vector<double> Values(unsigned seed, size_t n) {
  std::mt19937 random(seed);
  std::vector<double> v(n);
  for (auto& x : v) {
    // Each value falls into one of ten equally likely buckets. Seven of them give ordinary
    // multiples of 0.37 between 0 and 369.63.
    const unsigned r = random() % 10;
    // Zeros, values at and around the zero limit, negatives and ordinary values.
    x = r == 0 ? 0.0 : r == 1 ? kZeroValueLimit : r == 2 ? 2 * kZeroValueLimit : r == 3 ? -1.5 : (random() % 1000) * 0.37;
  }
  return v;
}

// Runs every combination of the two sweeps, both widths, lengths that leave partial tiles, and
// each optional output being present or absent.
TEST(SliceSweepTest, EveryStepMatchesTheValueByValueDefinition) {
  for (TSweep sweep : {&SweepSlice, &detail::SweepSlicePortable})
    for (bool doublePrecision : {true, false})
      for (size_t n : {size_t{0}, size_t{1}, size_t{15}, size_t{16}, size_t{17}, size_t{47}, size_t{200}})
        for (bool withCeilings : {false, true})
          for (bool withMarks : {false, true})
            for (bool withRow : {true, false}) {
              SCOPED_TRACE(withCeilings ? "ceilings" : "no ceilings");
              SCOPED_TRACE(withMarks ? "marks" : "listed");
              SCOPED_TRACE(withRow ? "row kept" : "no row");
              const TSlice slice = MakeSlice(Values(static_cast<unsigned>(n), n), doublePrecision);
              std::vector<float> limits(n);
              // Every seventh limit is minus infinity, so that value reaches its limit whatever it
              // holds unless a ceiling or gap claims it. For j = 1 the limit is 53.
              for (size_t j = 0; j < n; ++j) limits[j] = j % 7 == 0 ? -INFINITY : static_cast<float>((j * 53) % 300);
              // Outputs start at 1.0, 2 and 3 (and 1 for the gaps) so the checks prove the sweep
              // adds to them instead of overwriting them.
              std::vector<double> sums(n, 1.0);
              std::vector<int32_t> nonZero(n, 2);
              std::vector<float> row(n);
              // A list can hold at most one entry per started tile, which never exceeds n /
              // kSweepTile + 1.
              std::vector<uint32_t> tiles(n / kSweepTile + 1), lanes(n / kSweepTile + 1);
              // Ceilings above, at and below the limits (a value at its ceiling is counted, not listed).
              std::vector<float> ceilings(n);
              // Every fifth ceiling is infinite and is never reached. For j = 3 the ceiling is 87.
              for (size_t j = 0; j < n; ++j) ceilings[j] = j % 5 == 0 ? INFINITY : static_cast<float>((j * 29) % 370);
              std::vector<int32_t> above(n, 3);
              // Two gaps below the ceilings, a row apart (some empty: bottom not below top).
              const size_t gapStride = n + 3;
              std::vector<float> gapTops(2 * gapStride), gapBottoms(2 * gapStride);
              std::vector<int32_t> between(2 * gapStride, 1);
              for (size_t j = 0; j < n; ++j) {
                gapTops[j] = static_cast<float>((j * 31) % 300);
                // Every fourth first gap is empty, because its bottom is above its top. For j = 1
                // the first gap is [-9, 31) and the second is [-79, -19), so -1.5 falls only in
                // the first.
                gapBottoms[j] = j % 4 == 0 ? gapTops[j] + 1.0f : gapTops[j] - 40.0f;
                gapTops[gapStride + j] = gapBottoms[j] - 10.0f;
                gapBottoms[gapStride + j] = gapTops[gapStride + j] - 60.0f;
              }
              // Marks keep the bits they had; the sweep adds its own.
              constexpr uint32_t kBit = 1u << 9;
              std::vector<uint32_t> marks(n);
              for (size_t j = 0; j < n; ++j) marks[j] = j % 3 == 0 ? 0x5u : 0u;
              // Outputs that are switched off are passed as null, and the gap count is 0 when
              // there are no ceilings.
              const int listed = sweep(slice.raw.data() + 1, n, doublePrecision,
                                       {limits.data(), sums.data(), nonZero.data(), withRow ? row.data() : nullptr,
                                        tiles.data(), lanes.data(),
                                        withCeilings ? ceilings.data() : nullptr, withCeilings ? above.data() : nullptr,
                                        withMarks ? marks.data() : nullptr, kBit,
                                        withCeilings ? gapTops.data() : nullptr,
                                        withCeilings ? gapBottoms.data() : nullptr,
                                        withCeilings ? between.data() : nullptr, withCeilings ? size_t{2} : 0,
                                        gapStride});

              std::vector<uint32_t> expectTiles, expectLanes;
              for (size_t j = 0; j < n; ++j) {
                // Both widths are checked through float, so the sums are expected to add the float
                // value widened back to double.
                const auto f = static_cast<float>(slice.values[j]);
                if (withRow) {
                  ASSERT_EQ(row[j], f) << n << " " << j;
                }
                ASSERT_EQ(sums[j], 1.0 + static_cast<double>(f)) << j;
                // Only values strictly above kZeroValueLimit count as non-zero. A value equal to
                // the limit leaves the count at 2, while twice the limit raises it to 3.
                ASSERT_EQ(nonZero[j], 2 + (static_cast<double>(f) > kZeroValueLimit)) << j;
                const bool counted = withCeilings && f >= ceilings[j];
                bool between0 = false;
                if (withCeilings) {
                  ASSERT_EQ(above[j], 3 + counted) << j;
                  for (size_t g = 0; g < 2; ++g) {
                    const size_t at = g * gapStride + j;
                    const bool in = f >= gapBottoms[at] && f < gapTops[at];
                    ASSERT_EQ(between[at], 1 + in) << g << " " << j;
                    between0 |= in;
                  }
                }
                // A value that is counted at its ceiling or falls inside either gap is neither
                // listed nor marked.
                const bool reached = f >= limits[j] && !counted && !between0;
                if (withMarks) {
                  // In mark mode the value's bit is ORed into whatever the mark held. Skipping the
                  // list build leaves the expected list empty, so the sweep must return 0.
                  ASSERT_EQ(marks[j], (j % 3 == 0 ? 0x5u : 0u) | (reached ? kBit : 0u)) << n << " " << j;
                  continue;
                }
                if (reached) {
                  // Because j only rises, only the last entry can share j's tile. For a tile size
                  // of 16, hits at j = 17 and j = 20 give one entry: tile 16 with lanes 0x12.
                  if (expectTiles.empty() || expectTiles.back() != j - j % kSweepTile) {
                    expectTiles.push_back(static_cast<uint32_t>(j - j % kSweepTile));
                    expectLanes.push_back(0);
                  }
                  expectLanes.back() |= 1u << (j % kSweepTile);
                }
              }
              // The return value is the number of tiles listed.
              ASSERT_EQ(listed, static_cast<int>(expectTiles.size())) << n;
              for (size_t t = 0; t < expectTiles.size(); ++t) {
                EXPECT_EQ(tiles[t], expectTiles[t]) << n;
                EXPECT_EQ(lanes[t], expectLanes[t]) << n;
              }
            }
}

// Places each bad value at the first position, inside a tile, at tile edges and at the last of 37
// values, and expects -1 each time.
TEST(SliceSweepTest, UnreadableValueAnywhereIsReported) {
  const double bad[] = {std::numeric_limits<double>::quiet_NaN(), INFINITY, -INFINITY, 1e39, -1e39};
  for (TSweep sweep : {&SweepSlice, &detail::SweepSlicePortable})
    for (bool doublePrecision : {true, false})
      for (double value : bad)
        for (size_t at : {size_t{0}, size_t{7}, size_t{16}, size_t{35}, size_t{36}}) {
          // ±1e39 has no single-precision form, so only the double run tests it.
          if (!doublePrecision && std::fabs(value) < INFINITY && std::fabs(value) > FLT_MAX) continue;  // no float
          std::vector<double> values(37, 1.0);
          values[at] = value;
          const TSlice slice = MakeSlice(values, doublePrecision);
          std::vector<double> sums(37);
          std::vector<int32_t> nonZero(37);
          std::vector<float> row(37), limits(37, 0.5f);
          std::vector<uint32_t> tiles(3), lanes(3);
          // Every other value is 1.0 against a limit of 0.5, so the valid values would be listed,
          // yet the result must still be -1.
          EXPECT_EQ(sweep(slice.raw.data() + 1, 37, doublePrecision,
                          {limits.data(), sums.data(), nonZero.data(), row.data(), tiles.data(), lanes.data()}),
                    -1)
              << value << " at " << at;
        }
  // The largest single-precision value is readable.
  std::vector<double> values(20, FLT_MAX);
  // The limits pointer is null here and nothing is listed, so a readable slice returns 0.
  const TSlice slice = MakeSlice(values, true);
  std::vector<double> sums(20);
  std::vector<int32_t> nonZero(20);
  std::vector<float> row(20);
  std::vector<uint32_t> tiles(2), lanes(2);
  EXPECT_EQ(SweepSlice(slice.raw.data() + 1, 20, true, {nullptr, sums.data(), nonZero.data(), row.data(), tiles.data(), lanes.data()}), 0);
}

}  // namespace
}  // namespace zorvik
