// The font image: the whole font file in memory, with room to grow, and the
// only code that touches its bytes directly. Every access names a byte range
// and is refused when any byte of it lies outside the image.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/files.h"

constexpr int32_t kImageMaxBlocks = 10;
constexpr int32_t kImageBlockSize = 65000;
constexpr int32_t kImageMaxSize = kImageMaxBlocks * kImageBlockSize;

// Status codes of the store; other values are the file layer's error codes.
constexpr uint16_t kImageAlreadyAllocated = 10001;
constexpr uint16_t kImageNoMemory = 10002;
constexpr uint16_t kImageNotContiguous = 10003;
constexpr uint16_t kImageFileTooLarge = 10004;
constexpr uint16_t kImageShortRead = 100;

bool AllocateImage(int32_t size, uint16_t& status);
int32_t LoadImage(FileHandle file, bool allowPartial, uint16_t& status);
void ReleaseImage();
// The byte at offset, or nullptr outside the image.
const uint8_t* ImageAt(int32_t offset);

int32_t ImageCapacity();
int32_t ImageLoadedSize();
bool ImageAllocated();

// True when [offset, offset + length) lies inside the image; never overflows.
bool ImageHolds(int64_t offset, int64_t length);

// Big-endian fields.
bool ReadU16(int32_t offset, uint16_t& value);
bool ReadU32(int32_t offset, uint32_t& value);
bool WriteU16(int32_t offset, uint16_t value);
bool WriteU32(int32_t offset, uint32_t value);

// Byte ranges.
bool ReadImageBytes(int32_t offset, int32_t length, uint8_t* into);
bool WriteImageBytes(int32_t offset, const uint8_t* from, int32_t length);
bool FillImage(int32_t offset, int32_t length, uint8_t value);
// Overlap-safe move inside the image.
bool MoveImageBytes(int32_t to, int32_t from, int32_t length);
// Enlarges the image to `size` bytes (at most the limit), keeping its content
// and clearing the new bytes.
bool GrowImage(int32_t size);

// Sum of the big-endian 32-bit words of a range; a final partial word counts
// as if padded with zeros.
bool ImageChecksum(int32_t offset, int32_t length, uint32_t& sum);

// Test switch: the largest image an allocation may obtain (the memory there is).
extern int32_t ImageMemoryAvailable;
