// Memory for the font image, asked of the operating system in whole pages.
#pragma once

#include <cstddef>
#include <cstdint>

// A zeroed block of `size` bytes (more than 0) that starts on a page, every
// page of it in place; nullptr when the memory cannot be had.
uint8_t* ObtainPages(size_t size);
// The block of `size` bytes enlarged to `newSize`, its content kept and the
// new bytes zero; nullptr, with the old block kept, when the memory cannot be
// had. A null block is obtained afresh.
uint8_t* EnlargePages(uint8_t* block, size_t size, size_t newSize);
// Gives back a block of `size` bytes; a null block is nothing.
void ReturnPages(uint8_t* block, size_t size);
