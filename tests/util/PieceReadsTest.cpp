#include "util/PieceReads.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/TestSupport.h"
#include "util/FileHandle.h"

namespace zorvik {
namespace {

class PieceReadsTest : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    for (int i = 0; i < 40000; ++i) fText += static_cast<char>('a' + (i * 7) % 26);
    test::WriteAll(fDir.File("f.bin"), fText);
    fFile = TFileHandle(OpenRetry(fDir.File("f.bin").c_str(), O_RDONLY));
    ASSERT_TRUE(fFile);
  }
  test::TempDir fDir;
  std::string fText;
  TFileHandle fFile;
};

// More pieces than one batch holds, of every size, in any order, some overlapping: each lands where it was asked.
TEST_P(PieceReadsTest, ReadsEveryPieceIntoItsPlace) {
  constexpr int kPieces = 150;
  std::vector<std::string> out(kPieces);
  std::vector<TPieceRead> pieces;
  for (int i = 0; i < kPieces; ++i) {
    const size_t bytes = 1 + static_cast<size_t>(i * 37 % 300);
    const int64_t offset = (kPieces - i) * 211 % 39000;
    out[static_cast<size_t>(i)].assign(bytes, '\0');
    pieces.push_back({out[static_cast<size_t>(i)].data(), bytes, offset});
  }
  ASSERT_TRUE(ReadPieces(fFile.Get(), pieces, GetParam()));
  for (int i = 0; i < kPieces; ++i)
    EXPECT_EQ(out[static_cast<size_t>(i)], fText.substr(static_cast<size_t>(pieces[static_cast<size_t>(i)].offset),
                                                        pieces[static_cast<size_t>(i)].bytes))
        << i;
}

// A piece that runs past the end of the file, or a descriptor that cannot be read, fails the batch; the pieces
// that end at the last byte do not.
TEST_P(PieceReadsTest, FailsWhereAPieceCannotBeReadWhole) {
  std::vector<char> a(100), b(100);
  const auto size = static_cast<int64_t>(fText.size());
  EXPECT_TRUE(
      ReadPieces(fFile.Get(), std::vector<TPieceRead>{{a.data(), 100, 0}, {b.data(), 100, size - 100}}, GetParam()));
  EXPECT_EQ(std::string(b.begin(), b.end()), fText.substr(fText.size() - 100));
  EXPECT_FALSE(
      ReadPieces(fFile.Get(), std::vector<TPieceRead>{{a.data(), 100, 0}, {b.data(), 100, size - 99}}, GetParam()));
  EXPECT_FALSE(ReadPieces(fFile.Get(), std::vector<TPieceRead>{{a.data(), 100, size}, {b.data(), 100, 0}}, GetParam()));
  const TFileHandle writeOnly(OpenRetry(fDir.File("f.bin").c_str(), O_WRONLY));
  EXPECT_FALSE(
      ReadPieces(writeOnly.Get(), std::vector<TPieceRead>{{a.data(), 100, 0}, {b.data(), 100, 200}}, GetParam()));
}

INSTANTIATE_TEST_SUITE_P(BatchedAndSingle, PieceReadsTest, ::testing::Bool());

}  // namespace
}  // namespace zorvik
