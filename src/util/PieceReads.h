#pragma once
// Reading many pieces of one file at once.
//
// Every read is a call into the system, and on the virtual machines we measure on a call costs more than copying
// a few KB: reading a 700 MB file in spans of 16 KB took 1.6x the time of reading it in 128 KB. Where the
// system offers a submission queue (io_uring), a batch of pieces goes to it in one call; elsewhere (an older
// system, or one that refuses the queue) each piece is read on its own. The bytes and the outcome are the same.
#include <cstddef>
#include <cstdint>
#include <span>

namespace zorvik {

struct TPieceRead {
  void* to;
  size_t bytes;
  int64_t offset;
};

// Reads every piece whole from descriptor fd (opened for reading); false where one could not be read whole (a
// read error, or the file ends first). The pieces' bytes are then unspecified, and their reader is expected to
// read them again its own way to report the fault with its place. `batched` false reads each piece on its own.
bool ReadPieces(int fd, std::span<const TPieceRead> pieces, bool batched = true) noexcept;

// Whether batches of pieces go to the system in one call on this machine and thread.
bool BatchedReadsAvailable() noexcept;

}  // namespace zorvik
