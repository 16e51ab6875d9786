#pragma once
// A stream over a POSTFILE in memory for the scan of its record headers. Where the records are of one size, the
// bytes around a batch of boundaries between records (the trailer of one, the header of the next) come in one
// call to the system (see ReadPieces) instead of a read at each boundary (8,760 of them in a year); every other
// read goes to the file.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "util/FileStream.h"

namespace zorvik {

class TRecordHeadStream : public TFileOverlayStream {
 public:
  // Records of `stride` bytes from byte `first` on, `records` of them. Raises EFOpenError where the file cannot
  // be opened.
  TRecordHeadStream(const std::string& file, int64_t first, int64_t stride, int records);

 private:
  static constexpr int kBatch = 64;           // boundaries read together
  static constexpr int64_t kBefore = 8;       // bytes read before a boundary
  static constexpr int64_t kPieceBytes = 64;  // and in all

  bool ServeRead(int64_t position, void* buffer, int64_t count) override;
  // The bytes kept around boundary j (at byte fFirst + j * fStride): from .. to - 1 of the file.
  int64_t PieceFrom(int64_t j) const { return std::max<int64_t>(0, fFirst + j * fStride - kBefore); }
  int64_t PieceTo(int64_t j) const { return std::min(fSize, fFirst + j * fStride - kBefore + kPieceBytes); }
  // Reads the bytes around boundaries j .. j + kBatch - 1; false where they could not all be read whole (the
  // file then reports the fault).
  bool Load(int64_t j);

  int64_t fFirst;
  int64_t fStride;
  int fRecords;
  int64_t fSize;
  std::vector<uint8_t> fPieces;
  int64_t fFrom = 0, fTo = 0;  // the boundaries whose bytes fPieces holds
};

}  // namespace zorvik
