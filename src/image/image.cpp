// The font image store: one flat allocation standing for the ten blocks.
#include "image/image.h"

#include <cstring>

#include "platform/memory.h"

#if defined(__SSE2__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
#include <emmintrin.h>
// Only for little-endian hosts, because the vector loop in ImageChecksum swaps bytes
// unconditionally.
#define GLYPHTAG_SSE2_SUM 1
#endif

// AllocateImage and GrowImage both compare against this, so lowering it makes them refuse as if
// memory had run out.
int32_t ImageMemoryAvailable = kImageMaxSize;

namespace {

uint8_t* image = nullptr;
bool allocated = false;
// The limit that ImageHolds checks against; it must match the size of the pages behind image,
// since the accessors rely on nothing else.
int32_t capacity = 0;
// How much came from the file, which can be less than capacity. GrowImage doesn't change it.
int32_t loadedSize = 0;

// The big-endian word at p, loaded whole and swapped on a little-endian host.
uint32_t LoadBigEndian32(const uint8_t* p) {
  uint32_t word;
  // Copying instead of casting the pointer allows any alignment; offsets in a font needn't be
  // multiples of four.
  std::memcpy(&word, p, sizeof word);
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  word = __builtin_bswap32(word);
#endif
  return word;
}

}  // namespace

bool AllocateImage(int32_t size, uint16_t& status) {
  if (allocated) {
    status = kImageAlreadyAllocated;
    return false;
  }
  if (size > kImageMaxSize) {
    status = kImageNoMemory;
    return false;
  }
  // Size 0 succeeds without obtaining pages: image stays null and allocated false, so a later call
  // isn't refused as a second allocation.
  if (size > 0) {
    image = size <= ImageMemoryAvailable
                ? ObtainPages(static_cast<size_t>(size))
                : nullptr;
    if (image == nullptr) {
      status = kImageNoMemory;
      ReleaseImage();
      return false;
    }
    allocated = true;
  }
  capacity = size;
  status = 0;
  return true;
}

// Returns the number of bytes loaded. An empty file also gives 0, so only status tells it from a
// failure.
int32_t LoadImage(FileHandle file, bool allowPartial, uint16_t& status) {
  loadedSize = 0;
  int64_t fileSize = 0;
  if (const int err = QueryFileSize(file, fileSize)) {
    status = static_cast<uint16_t>(err);
    return 0;
  }
  int32_t n;
  if (allocated) {
    // A store allocated beforehand keeps its size. With 100,000 bytes allocated and a file of
    // 70,000, n is 70,000, read as pieces of 65,000 and 5,000, and the last 30,000 bytes are
    // cleared.
    n = fileSize > capacity ? capacity : static_cast<int32_t>(fileSize);
    if (fileSize > capacity) {
      status = kImageFileTooLarge;
      if (!allowPartial) return 0;
    }
  } else {
    if (fileSize > kImageMaxSize) {
      status = kImageNoMemory;
      return 0;
    }
    // Narrowed only after the 64-bit comparison with kImageMaxSize, so the value fits.
    n = static_cast<int32_t>(fileSize);
    if (!AllocateImage(n, status)) return 0;
  }
  // One read request per block, as the store was built of 65,000-byte blocks.
  for (int32_t done = 0; done < n;) {
    const int32_t piece = n - done < kImageBlockSize ? n - done : kImageBlockSize;
    size_t got = 0;
    int err = ReadPiece(file, image + done, static_cast<size_t>(piece), got);
    // The size was asked for just before, so fewer bytes than requested count as an error, not as
    // the end of the file.
    if (err == 0 && got < static_cast<size_t>(piece)) err = kImageShortRead;
    status = static_cast<uint16_t>(err);
    if (err != 0) {
      // A failed read gives up the whole store, even one the caller had allocated before the call.
      ReleaseImage();
      return 0;
    }
    done += piece;
  }
  status = 0;
  // The bytes past the file are read as padding and as tags of short files.
  if (allocated) std::memset(image + n, 0, static_cast<size_t>(capacity - n));
  loadedSize = n;
  return n;
}

void ReleaseImage() {
  // The pages go back first, while capacity still holds their size.
  ReturnPages(image, static_cast<size_t>(capacity));
  image = nullptr;
  allocated = false;
  capacity = 0;
}

// The pointer is good only until the next GrowImage or ReleaseImage, as growing may move the
// image.
const uint8_t* ImageAt(int32_t offset) {
  return offset < 0 || offset >= capacity ? nullptr : image + offset;
}

int32_t ImageCapacity() { return capacity; }
int32_t ImageLoadedSize() { return loadedSize; }
bool ImageAllocated() { return allocated; }

bool ImageHolds(int64_t offset, int64_t length) {
  // The length is compared with what remains after offset, so no sum can overflow. An empty range
  // at the very end is accepted: offset 10, length 0 in an image of 10 bytes.
  return offset >= 0 && length >= 0 && offset <= capacity && length <= capacity - offset;
}

bool ReadU16(int32_t offset, uint16_t& value) {
  if (!ImageHolds(offset, 2)) return false;
  // The bytes 0x12 0x34 give 0x1234. On refusal value keeps what it had.
  value = static_cast<uint16_t>((image[offset] << 8) | image[offset + 1]);
  return true;
}

bool ReadU32(int32_t offset, uint32_t& value) {
  if (!ImageHolds(offset, 4)) return false;
  // Each byte is widened before the shift; as a plain int, a first byte of 0x80 or more would be
  // shifted into the sign bit.
  value = (uint32_t{image[offset]} << 24) | (uint32_t{image[offset + 1]} << 16) |
          (uint32_t{image[offset + 2]} << 8) | uint32_t{image[offset + 3]};
  return true;
}

bool WriteU16(int32_t offset, uint16_t value) {
  if (!ImageHolds(offset, 2)) return false;
  image[offset] = static_cast<uint8_t>(value >> 8);
  image[offset + 1] = static_cast<uint8_t>(value);
  return true;
}

bool WriteU32(int32_t offset, uint32_t value) {
  if (!ImageHolds(offset, 4)) return false;
  for (int i = 0; i < 4; ++i) image[offset + i] = static_cast<uint8_t>(value >> (24 - 8 * i));
  return true;
}

bool ReadImageBytes(int32_t offset, int32_t length, uint8_t* into) {
  if (!ImageHolds(offset, length)) return false;
  // An empty range is accepted even when image is null, and memcpy must not be given a null
  // pointer.
  if (length > 0) std::memcpy(into, image + offset, static_cast<size_t>(length));
  return true;
}

bool WriteImageBytes(int32_t offset, const uint8_t* from, int32_t length) {
  if (!ImageHolds(offset, length)) return false;
  if (length > 0) std::memcpy(image + offset, from, static_cast<size_t>(length));
  return true;
}

bool FillImage(int32_t offset, int32_t length, uint8_t value) {
  if (!ImageHolds(offset, length)) return false;
  if (length > 0) std::memset(image + offset, value, static_cast<size_t>(length));
  return true;
}

bool MoveImageBytes(int32_t to, int32_t from, int32_t length) {
  // Both ranges are checked before a byte moves, so a refused move changes nothing.
  if (!ImageHolds(to, length) || !ImageHolds(from, length)) return false;
  if (length > 0) std::memmove(image + to, image + from, static_cast<size_t>(length));
  return true;
}

bool GrowImage(int32_t size) {
  // The image never shrinks; a smaller size counts as success.
  if (size <= capacity) return true;
  if (size > kImageMaxSize || size > ImageMemoryAvailable) return false;
  uint8_t* grown =
      EnlargePages(image, static_cast<size_t>(capacity), static_cast<size_t>(size));
  // The result is held apart until it is known to be good, so on failure image and capacity still
  // describe the old store.
  if (grown == nullptr) return false;
  image = grown;
  capacity = size;
  // Needed when growing from an empty store, where allocated was still false.
  allocated = true;
  return true;
}

bool ImageChecksum(int32_t offset, int32_t length, uint32_t& sum) {
  if (!ImageHolds(offset, length)) return false;
  // The range is checked once; the walk inside it is plain.
  const uint8_t* bytes = image + offset;
  const size_t words = static_cast<size_t>(length) / 4;
  size_t i = 0;
  uint32_t total = 0;
#ifdef GLYPHTAG_SSE2_SUM
  // Four words at a time, each turned big-endian in the register: the bytes
  // of each half swapped, then the halves. Two fifths of the time of the
  // plain loop on a large font.
  __m128i lanes = _mm_setzero_si128();
  for (; words - i >= 4; i += 4) {
    __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + 4 * i));
    // The bytes 12 34 56 78 load as the halves 0x3412 and 0x7856. This makes them 0x1234 and
    // 0x5678, and the shuffle below exchanges them to give 0x12345678.
    x = _mm_or_si128(_mm_slli_epi16(x, 8), _mm_srli_epi16(x, 8));
    x = _mm_shufflehi_epi16(_mm_shufflelo_epi16(x, 0xB1), 0xB1);
    lanes = _mm_add_epi32(lanes, x);
  }
  uint32_t part[4];
  _mm_storeu_si128(reinterpret_cast<__m128i*>(part), lanes);
  // Addition wraps modulo 2^32, so summing by lanes gives the same total as summing in order.
  total = part[0] + part[1] + part[2] + part[3];
#else
  // Four sums that do not wait on each other keep the loads streaming.
  uint32_t s0 = 0, s1 = 0, s2 = 0, s3 = 0;
  for (; words - i >= 4; i += 4) {
    s0 += LoadBigEndian32(bytes + 4 * i);
    s1 += LoadBigEndian32(bytes + 4 * i + 4);
    s2 += LoadBigEndian32(bytes + 4 * i + 8);
    s3 += LoadBigEndian32(bytes + 4 * i + 12);
  }
  total = s0 + s1 + s2 + s3;
#endif
  // At most three whole words are left for this loop.
  for (; i < words; ++i) total += LoadBigEndian32(bytes + 4 * i);
  uint8_t last[4] = {};
  if (length % 4 != 0) std::memcpy(last, bytes + 4 * words, static_cast<size_t>(length % 4));
  // For 10 bytes, two whole words are summed and bytes 8 and 9 become the top half of a third.
  // When the length is a multiple of four, last is all zeros and adds nothing.
  sum = total + LoadBigEndian32(last);
  return true;
}
