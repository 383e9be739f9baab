#pragma once
#include <cstddef>
#include <cstdint>

// W32toW16 that also reports how many units it wrote.
int ConvertW32toW16(const wchar_t* src, int srcLength, uint16_t* dst, int dstLength, bool strict,
                    size_t* written);
