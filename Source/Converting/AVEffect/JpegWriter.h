#pragma once
// The effect library's own baseline JPEG writer: a 24-bit BMP file in, a
// JFIF file out (4:4:4, the example tables of ITU-T T.81 Annex K with the
// quantisers halved). Each call keeps its own tables and buffers.
#include "Export.h"

// 1 when the JPEG file was written; 0 for a BMP that is not a complete
// 24-bit bitmap of 1..65535 × 1..65535 pixels, or when the JPEG cannot be
// created.
MV_EXPORT int BMP2JPEG(const char* bmpPath, const char* jpegPath);
