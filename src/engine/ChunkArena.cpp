#include "engine/ChunkArena.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <new>

namespace zorvik {

namespace {
// Mappings grow in steps of this size, so that a chunk a little larger than the last one seldom maps anew.
constexpr size_t kGranule = size_t{2} << 20;
}

TMappedBlock::TMappedBlock(size_t bytes) : fSize(std::max<size_t>(bytes, 1)) {
  void* base = ::mmap(nullptr, fSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (base == MAP_FAILED) throw std::bad_alloc();
  fBase = base;
}

TMappedBlock::~TMappedBlock() { ::munmap(fBase, fSize); }

namespace {
// Brings bytes `populated` .. `bytes` of a mapping at `base` (of `size` bytes) into the process; returns the new
// extent brought in (see TMappedBlock::Populate).
size_t PopulateMapping(void* base, size_t size, size_t populated, size_t bytes) {
  bytes = std::min(bytes, size);
  if (bytes <= populated) return populated;
#ifdef MADV_POPULATE_WRITE
  // Whole pages from the first one not yet asked for (the mapping starts on a page).
  const auto page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
  const size_t from = populated / page * page;
  ::madvise(static_cast<char*>(base) + from, bytes - from, MADV_POPULATE_WRITE);
#endif
  return bytes;
}
}  // namespace

void TMappedBlock::Populate(size_t bytes) { fPopulated = PopulateMapping(fBase, fSize, fPopulated, bytes); }

void TMappedBlock::PopulateRange(size_t from, size_t bytes) const { PopulateMapping(fBase, fSize, from, from + bytes); }

std::unique_ptr<TMappedBlock> TBlockPool::Take(size_t bytes) {
  {
    const std::lock_guard lock(fLock);
    if (!fFree.empty()) {
      auto largest = std::max_element(fFree.begin(), fFree.end(),
                                      [](const auto& a, const auto& b) { return a->Size() < b->Size(); });
      std::unique_ptr<TMappedBlock> block = std::move(*largest);
      fFree.erase(largest);
      if (block->Size() >= bytes) return block;
    }
  }
  return std::make_unique<TMappedBlock>(bytes);
}

void TBlockPool::Give(std::unique_ptr<TMappedBlock> block) {
  if (!block) return;
  const std::lock_guard lock(fLock);
  fFree.push_back(std::move(block));
}

TChunkArena::~TChunkArena() {
  fResource.reset();
  Unmap();
}

void TChunkArena::Unmap() {
  if (fBase) ::munmap(fBase, fSize);
  fBase = nullptr;
  fSize = 0;
  fPopulated = 0;
}

std::pmr::memory_resource* TChunkArena::StartChunk(size_t bytes) {
  fResource.reset();
  const size_t wanted = (bytes + kGranule - 1) / kGranule * kGranule;
  if (wanted > fSize) {
    Unmap();
    void* base = ::mmap(nullptr, wanted, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (base != MAP_FAILED) {
      fBase = base;
      fSize = wanted;
    }
  }
  if (fBase) {
    // Each receptor's store takes its room in turn and fills most of it: the room is brought in at once.
    fPopulated = PopulateMapping(fBase, fSize, fPopulated, bytes);
    fResource.emplace(fBase, fSize, std::pmr::new_delete_resource());
  } else {
    fResource.emplace(std::pmr::new_delete_resource());
  }
  return &*fResource;
}

}  // namespace zorvik
