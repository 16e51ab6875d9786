#include "util/PieceReads.h"

#include <linux/io_uring.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include "util/FileHandle.h"

namespace zorvik {

namespace {

// A submission queue, used by one thread at a time. Pieces go in as reads at their offsets, one call hands them
// all to the system and waits for all of them; reads of pages in memory are done within that call.
class TSubmissionQueue {
 public:
  static constexpr unsigned kEntries = 64;

  // Null where the system has no queue to give.
  static std::unique_ptr<TSubmissionQueue> Make() {
    std::unique_ptr<TSubmissionQueue> queue(new TSubmissionQueue);
    return queue->Setup() ? std::move(queue) : nullptr;
  }
  ~TSubmissionQueue() {
    if (fSqes) ::munmap(fSqes, fSqesBytes);
    if (fCq && fCq != fSq) ::munmap(fCq, fCqBytes);
    if (fSq) ::munmap(fSq, fSqBytes);
  }
  TSubmissionQueue(const TSubmissionQueue&) = delete;
  TSubmissionQueue& operator=(const TSubmissionQueue&) = delete;
  bool Broken() const noexcept { return fBroken; }

  // Reads up to kEntries pieces, each one's bytes read (or its error) into `got`; false where one was not read
  // whole (the caller reads it on its own then) or the queue failed (Broken then tells).
  bool Read(int fd, std::span<const TPieceRead> pieces, std::span<int64_t> got) noexcept {
    const auto n = static_cast<unsigned>(pieces.size());
    const unsigned tail = std::atomic_ref(*fSqTail).load(std::memory_order_relaxed);
    for (unsigned i = 0; i < n; ++i) {
      const unsigned slot = (tail + i) & fSqMask;
      io_uring_sqe& sqe = fSqes[slot];
      std::memset(&sqe, 0, sizeof sqe);
      sqe.opcode = IORING_OP_READ;
      sqe.fd = fd;
      sqe.addr = reinterpret_cast<uint64_t>(pieces[i].to);
      // A piece beyond a read's length comes short, and its reader finishes it.
      sqe.len = static_cast<uint32_t>(std::min<size_t>(pieces[i].bytes, size_t{1} << 30));
      sqe.off = static_cast<uint64_t>(pieces[i].offset);
      sqe.user_data = i;
      fSqArray[slot] = slot;
    }
    std::atomic_ref(*fSqTail).store(tail + n, std::memory_order_release);
    unsigned done = 0;
    while (done < n) {
      const unsigned unsubmitted = tail + n - std::atomic_ref(*fSqHead).load(std::memory_order_acquire);
      if (Enter(unsubmitted, n - done) < 0 && errno != EINTR && errno != EAGAIN && errno != EBUSY) {
        // Nothing comes back from a queue that fails: the pieces are read on their own, into the same places, and
        // the queue is not used again.
        fBroken = true;
        return false;
      }
      unsigned head = std::atomic_ref(*fCqHead).load(std::memory_order_relaxed);
      const unsigned cqTail = std::atomic_ref(*fCqTail).load(std::memory_order_acquire);
      for (; head != cqTail; ++head, ++done) {
        const io_uring_cqe& cqe = fCqes[head & fCqMask];
        got[cqe.user_data] = cqe.res;
      }
      std::atomic_ref(*fCqHead).store(head, std::memory_order_release);
    }
    bool whole = true;
    for (unsigned i = 0; i < n; ++i) whole &= got[i] == static_cast<int64_t>(pieces[i].bytes);
    return whole;
  }

 private:
  TSubmissionQueue() = default;

  bool Setup() noexcept {
    io_uring_params params{};
    const int fd = static_cast<int>(::syscall(__NR_io_uring_setup, kEntries, &params));
    if (fd < 0) return false;
    fRing.Reset(fd);
    fSqBytes = params.sq_off.array + params.sq_entries * sizeof(unsigned);
    fCqBytes = params.cq_off.cqes + params.cq_entries * sizeof(io_uring_cqe);
    const bool single = (params.features & IORING_FEAT_SINGLE_MMAP) != 0;
    if (single) fSqBytes = fCqBytes = std::max(fSqBytes, fCqBytes);
    fSq = Map(fSqBytes, IORING_OFF_SQ_RING);
    fCq = single ? fSq : Map(fCqBytes, IORING_OFF_CQ_RING);
    fSqesBytes = params.sq_entries * sizeof(io_uring_sqe);
    fSqes = static_cast<io_uring_sqe*>(Map(fSqesBytes, IORING_OFF_SQES));
    if (!fSq || !fCq || !fSqes) return false;
    fSqHead = At<unsigned>(fSq, params.sq_off.head);
    fSqTail = At<unsigned>(fSq, params.sq_off.tail);
    fSqMask = *At<unsigned>(fSq, params.sq_off.ring_mask);
    fSqArray = At<unsigned>(fSq, params.sq_off.array);
    fCqHead = At<unsigned>(fCq, params.cq_off.head);
    fCqTail = At<unsigned>(fCq, params.cq_off.tail);
    fCqMask = *At<unsigned>(fCq, params.cq_off.ring_mask);
    fCqes = At<io_uring_cqe>(fCq, params.cq_off.cqes);
    return true;
  }
  void* Map(size_t bytes, int64_t offset) noexcept {
    void* at = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_POPULATE, fRing.Get(), offset);
    return at == MAP_FAILED ? nullptr : at;
  }
  template <class T>
  static T* At(void* base, uint32_t offset) {
    return reinterpret_cast<T*>(static_cast<char*>(base) + offset);
  }
  int Enter(unsigned submit, unsigned wait) noexcept {
    return static_cast<int>(
        ::syscall(__NR_io_uring_enter, fRing.Get(), submit, wait, IORING_ENTER_GETEVENTS, nullptr, 0));
  }

  TFileHandle fRing;
  void* fSq = nullptr;
  void* fCq = nullptr;
  io_uring_sqe* fSqes = nullptr;
  size_t fSqBytes = 0, fCqBytes = 0, fSqesBytes = 0;
  unsigned *fSqHead = nullptr, *fSqTail = nullptr, *fSqArray = nullptr, fSqMask = 0;
  unsigned *fCqHead = nullptr, *fCqTail = nullptr, fCqMask = 0;
  io_uring_cqe* fCqes = nullptr;
  bool fBroken = false;
};

// Queues outlive the threads that use them: a thread takes one for a batch and gives it back after. Making one
// costs 70 to 500 us, more than the calls a small run saves, and the worker threads come and go with each chunk.
class TQueuePool {
 public:
  // Null where the system gave no queue (it is then not asked again).
  std::unique_ptr<TSubmissionQueue> Take() noexcept {
    {
      const std::lock_guard lock(fLock);
      if (!fFree.empty()) {
        std::unique_ptr<TSubmissionQueue> queue = std::move(fFree.back());
        fFree.pop_back();
        return queue;
      }
    }
    if (fRefused.load(std::memory_order_relaxed)) return nullptr;
    std::unique_ptr<TSubmissionQueue> queue = TSubmissionQueue::Make();
    if (!queue) fRefused.store(true, std::memory_order_relaxed);
    return queue;
  }
  // A queue that failed goes.
  void Give(std::unique_ptr<TSubmissionQueue> queue) noexcept {
    if (!queue || queue->Broken()) return;
    const std::lock_guard lock(fLock);
    fFree.push_back(std::move(queue));
  }

 private:
  std::mutex fLock;
  std::vector<std::unique_ptr<TSubmissionQueue>> fFree;  // under fLock
  std::atomic<bool> fRefused{false};
};

TQueuePool& Queues() {
  static TQueuePool pool;
  return pool;
}

bool ReadWhole(int fd, const TPieceRead& piece, int64_t from) noexcept {
  const auto rest = static_cast<int64_t>(piece.bytes) - from;
  return PreadFull(fd, static_cast<char*>(piece.to) + from, static_cast<size_t>(rest), piece.offset + from) == rest;
}

}  // namespace

bool ReadPieces(int fd, std::span<const TPieceRead> pieces, bool batched) noexcept {
  std::unique_ptr<TSubmissionQueue> queue = batched && pieces.size() > 1 ? Queues().Take() : nullptr;
  const struct GiveBack {
    std::unique_ptr<TSubmissionQueue>& queue;
    ~GiveBack() { Queues().Give(std::move(queue)); }
  } giveBack{queue};
  int64_t got[TSubmissionQueue::kEntries];
  for (size_t at = 0; at < pieces.size(); at += TSubmissionQueue::kEntries) {
    const std::span<const TPieceRead> group =
        pieces.subspan(at, std::min<size_t>(TSubmissionQueue::kEntries, pieces.size() - at));
    const bool queued = queue && !queue->Broken();
    if (queued && queue->Read(fd, group, got)) continue;
    const bool broken = !queued || queue->Broken();
    // Without a queue, each piece is read on its own; a piece read short (or refused) is finished, or read again,
    // on its own: that read meets the end of the file or the error itself.
    for (size_t i = 0; i < group.size(); ++i) {
      const int64_t from = broken ? 0 : std::max<int64_t>(got[i], 0);
      if (from < static_cast<int64_t>(group[i].bytes) && !ReadWhole(fd, group[i], from)) return false;
    }
  }
  return true;
}

bool BatchedReadsAvailable() noexcept {
  std::unique_ptr<TSubmissionQueue> queue = Queues().Take();
  const bool available = queue != nullptr;
  Queues().Give(std::move(queue));
  return available;
}

}  // namespace zorvik
