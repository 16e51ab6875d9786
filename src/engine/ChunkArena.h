#pragma once
// Memory for the values of one chunk of receptors: one mapping, handed out by a monotonic resource and reused
// chunk after chunk, so that the next chunk touches no new memory at all.
//
// None of these mappings asks for huge pages. On the virtual machines we measure on, a huge page that the
// process touches first is often one the host has taken back while it lay free: its first touch then costs
// several milliseconds a megabyte, against under half a millisecond for small pages. Measured on single runs a
// few seconds apart (10,000 receptors x 8,760 hours): the 75th percentile 0.62x the wall time with small pages,
// the 98th 0.74x, the viewer's load 0.81x; back to back, when the freed huge pages are still warm, about the same
// either way.
#include <cstddef>
#include <memory>
#include <mutex>
#include <vector>
#include <memory_resource>
#include <optional>

namespace zorvik {

// A block of fresh memory of its own mapping, returned to the system when destroyed. Its bytes start as zeros.
class TMappedBlock {
 public:
  explicit TMappedBlock(size_t bytes);
  ~TMappedBlock();
  TMappedBlock(const TMappedBlock&) = delete;
  TMappedBlock& operator=(const TMappedBlock&) = delete;
  void* Data() const { return fBase; }
  size_t Size() const { return fSize; }
  // Brings the first `bytes` into the process now, for a caller about to write all of them: one call instead of
  // a fault per page on the first write (on the virtual machines measured, half the cost). Pages brought in
  // before are not asked for again (nor after the system could not bring them: the first writes then do).
  void Populate(size_t bytes);
  // The same for bytes `from` .. `from + bytes - 1` alone, for callers that fill parts of the block on threads of
  // their own (no record is kept of what was brought in).
  void PopulateRange(size_t from, size_t bytes) const;

 private:
  void* fBase = nullptr;
  size_t fSize = 0;
  size_t fPopulated = 0;
};

// Blocks handed from one task to the next: memory a task gives back is the next task's, already in the
// process, instead of fresh memory the system must clear first. Thread-safe.
class TBlockPool {
 public:
  // A block of at least `bytes`: one given back (the largest; replaced when too small) or a new one.
  std::unique_ptr<TMappedBlock> Take(size_t bytes);
  void Give(std::unique_ptr<TMappedBlock> block);

 private:
  std::mutex fLock;
  std::vector<std::unique_ptr<TMappedBlock>> fFree;
};

class TChunkArena {
 public:
  TChunkArena() = default;
  ~TChunkArena();
  TChunkArena(const TChunkArena&) = delete;
  TChunkArena& operator=(const TChunkArena&) = delete;

  // Starts a chunk that needs about `bytes`: everything handed out before is released. Falls back to the
  // heap beyond the mapping.
  std::pmr::memory_resource* StartChunk(size_t bytes);

 private:
  void Unmap();
  void* fBase = nullptr;
  size_t fSize = 0;
  size_t fPopulated = 0;  // bytes brought into the process
  std::optional<std::pmr::monotonic_buffer_resource> fResource;
};

}  // namespace zorvik
