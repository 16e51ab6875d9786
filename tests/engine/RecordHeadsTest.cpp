#include "engine/RecordHeads.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/TestSupport.h"
#include "util/FileStream.h"

namespace zorvik {
namespace {

// Whatever it holds around the boundaries, the stream reads what the file holds, also where a read straddles a
// boundary's bytes, begins before the first record or runs past the end of a file shorter than its records.
TEST(RecordHeadStreamTest, ReadsWhatTheFileHoldsAnywhere) {
  struct Case {
    int64_t first, stride;
    int records;
    int64_t size;
  } cases[] = {{0, 100, 30, 3000}, {12, 100, 30, 3012}, {4, 40, 50, 2004}, {0, 100, 30, 2950}};
  for (const Case& c : cases) {
    test::TempDir dir;
    std::string text;
    for (int64_t i = 0; i < c.size; ++i) text += static_cast<char>(i * 131 % 251);
    test::WriteAll(dir.File("f.pos"), text);
    TRecordHeadStream heads(dir.File("f.pos"), c.first, c.stride, c.records);
    TFileStream file(dir.File("f.pos"));
    ASSERT_EQ(heads.Size(), c.size);
    for (int64_t pos = 0; pos < c.size + 10; pos += 7)
      for (int64_t count : {1, 4, 20, 24, 60, 70}) {
        std::vector<char> a(static_cast<size_t>(count), 'x'), b(static_cast<size_t>(count), 'x');
        heads.SetPosition(pos);
        file.SetPosition(pos);
        const int64_t got = heads.Read(a.data(), count);
        ASSERT_EQ(got, file.Read(b.data(), count)) << c.first << " " << pos << " " << count;
        ASSERT_EQ(a, b) << c.first << " " << pos << " " << count;
        ASSERT_EQ(heads.Position(), pos + std::max<int64_t>(got, 0));
      }
  }
}

}  // namespace
}  // namespace zorvik
