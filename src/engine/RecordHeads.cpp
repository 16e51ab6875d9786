#include "engine/RecordHeads.h"

#include <algorithm>
#include <cstring>

#include "util/PieceReads.h"

namespace zorvik {

TRecordHeadStream::TRecordHeadStream(const std::string& file, int64_t first, int64_t stride, int records)
    : fFile(file),
      fFirst(first),
      fStride(stride),
      fRecords(records),
      fSize(fFile.Size()),
      fPieces(kBatch * kPieceBytes) {}

int64_t TRecordHeadStream::Seek(int64_t offset, TSeekOrigin origin) {
  int64_t target = offset;
  if (origin == TSeekOrigin::soCurrent) target += fPosition;
  if (origin == TSeekOrigin::soEnd) target += fSize;
  if (target < 0) {
    fPosition = 0;
    return -1;
  }
  fPosition = target;
  return fPosition;
}

bool TRecordHeadStream::Load(int64_t j) {
  fFrom = fTo = 0;
  const int64_t to = std::min<int64_t>(fRecords + 1, j + kBatch);
  std::vector<TPieceRead> pieces;
  pieces.reserve(static_cast<size_t>(to - j));
  for (int64_t b = j; b < to; ++b)
    if (PieceTo(b) > PieceFrom(b))
      pieces.push_back(
          {fPieces.data() + (b - j) * kPieceBytes, static_cast<size_t>(PieceTo(b) - PieceFrom(b)), PieceFrom(b)});
  if (!ReadPieces(fFile.Descriptor(), pieces)) return false;
  fFrom = j;
  fTo = to;
  return true;
}

int64_t TRecordHeadStream::Read(void* buffer, int64_t count) {
  if (fPosition + kBefore >= fFirst && count > 0) {
    const int64_t j = (fPosition + kBefore - fFirst) / fStride;
    if (j <= fRecords && fPosition >= PieceFrom(j) && fPosition + count <= PieceTo(j) &&
        ((j >= fFrom && j < fTo) || Load(j))) {
      std::memcpy(buffer, fPieces.data() + (j - fFrom) * kPieceBytes + (fPosition - PieceFrom(j)),
                  static_cast<size_t>(count));
      fPosition += count;
      return count;
    }
  }
  fFile.SetPosition(fPosition);
  const int64_t got = fFile.Read(buffer, count);
  fPosition += std::max<int64_t>(got, 0);
  return got;
}

}  // namespace zorvik
