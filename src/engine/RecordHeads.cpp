/*
 * Serves reads near record boundaries from batch-filled pieces: ServeRead maps a position to its
 * boundary, and on a miss Load fetches that boundary's piece and the following ones in one call.
 */
#include "engine/RecordHeads.h"

#include <algorithm>
#include <cstring>

#include "util/PieceReads.h"

namespace zorvik {

TRecordHeadStream::TRecordHeadStream(const std::string& file, int64_t first, int64_t stride, int records)
    : TFileOverlayStream(file),
      fFirst(first),
      fStride(stride),
      fRecords(records),
      fSize(Size()),
      fPieces(kBatch * kPieceBytes) {}

bool TRecordHeadStream::Load(int64_t j) {
  // Cleared first so that a failed load, which may have overwritten part of fPieces, leaves no
  // batch marked as held.
  fFrom = fTo = 0;
  // Boundaries run 0 .. fRecords, the last one at the end of the final record.
  const int64_t to = std::min<int64_t>(fRecords + 1, j + kBatch);
  std::vector<TPieceRead> pieces;
  pieces.reserve(static_cast<size_t>(to - j));
  for (int64_t b = j; b < to; ++b)
    if (PieceTo(b) > PieceFrom(b))
      pieces.push_back(
          {fPieces.data() + (b - j) * kPieceBytes, static_cast<size_t>(PieceTo(b) - PieceFrom(b)), PieceFrom(b)});
  if (!ReadPieces(Descriptor(), pieces)) return false;
  fFrom = j;
  fTo = to;
  return true;
}

bool TRecordHeadStream::ServeRead(int64_t position, void* buffer, int64_t count) {
  if (position + kBefore < fFirst) return false;
  // With first 100 and stride 1000, position 1095 gives j = 1, whose piece covers bytes 1092 ..
  // 1155.
  const int64_t j = (position + kBefore - fFirst) / fStride;
  // A read not wholly inside one piece goes to the file.
  if (j > fRecords || position < PieceFrom(j) || position + count > PieceTo(j)) return false;
  if ((j < fFrom || j >= fTo) && !Load(j)) return false;
  std::memcpy(buffer, fPieces.data() + (j - fFrom) * kPieceBytes + (position - PieceFrom(j)),
              static_cast<size_t>(count));
  return true;
}

}  // namespace zorvik
