// The font image's memory: anonymous pages, mapped in place in one call.
//
// The whole file is read into the image at once, so every page is written
// soon: mapping them all up front spares a fault per page in the middle of
// the reads, and a block that starts on a page lies as the file's pages do,
// so the kernel copies a read whole lines at a time. A small image comes
// from the heap: for a few pages a mapping of their own costs more than the
// faults it spares. Under AddressSanitizer every image stays on the heap,
// where the checker watches its ends.
#include "platform/memory.h"

#include <sys/mman.h>

#include <cstdlib>
#include <cstring>

#if defined(__SANITIZE_ADDRESS__)
#define GLYPHTAG_HEAP_PAGES 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define GLYPHTAG_HEAP_PAGES 1
#endif
#endif

#ifdef GLYPHTAG_HEAP_PAGES

uint8_t* ObtainPages(size_t size) { return static_cast<uint8_t*>(std::calloc(size, 1)); }

void ReturnPages(uint8_t* block, size_t) { std::free(block); }

#else

namespace {
constexpr size_t kMappedFrom = 64 * 1024;  // measured: below it the heap is faster
}  // namespace

uint8_t* ObtainPages(size_t size) {
  if (size < kMappedFrom) return static_cast<uint8_t*>(std::calloc(size, 1));
  void* block = mmap(nullptr, size, PROT_READ | PROT_WRITE,
                     MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
  return block == MAP_FAILED ? nullptr : static_cast<uint8_t*>(block);
}

void ReturnPages(uint8_t* block, size_t size) {
  if (block == nullptr) return;
  if (size < kMappedFrom) {
    std::free(block);
  } else {
    munmap(block, size);
  }
}

#endif

uint8_t* EnlargePages(uint8_t* block, size_t size, size_t newSize) {
  uint8_t* grown = ObtainPages(newSize);
  if (grown == nullptr) return nullptr;
  if (block != nullptr) {
    std::memcpy(grown, block, size);
    ReturnPages(block, size);
  }
  return grown;
}
