// The five exports of "subpicdec.dylib" around DVDSubtitle.
#include "SubPicExports.h"

#include "DVDSubtitle.h"

namespace {

DVDSubtitle* Decoder(void* handle) { return static_cast<DVDSubtitle*>(handle); }

}  // namespace

// Only the first palette buffer is passed on; a null palette, or a size Create refuses, yields a
// null handle.
MV_CAPI void* ST_DVDInit(int width, int height, unsigned char** palette) {
  if (!palette) return nullptr;
  return DVDSubtitle::Create(width, height, palette[0]).release();
}

MV_CAPI int ST_DVDPutData(void* decoder, MEDIA_BLOCK* block) {
  // Returns 1 without a decoder, a block, or a sub-picture block; an empty data range still
  // returns 0 and adds nothing.
  if (!decoder || !block || block->nType != MEDIA_BLOCK_SUBPIC) return 1;
  if (block->pBuffer && block->nDataOffset >= 0 && block->nDataEnd > block->nDataOffset)
    Decoder(decoder)->PutData(block->pBuffer + block->nDataOffset,
                              size_t(block->nDataEnd - block->nDataOffset));
  return 0;
}

MV_CAPI SubPicFrame* ST_DVDGetNextFrame(void* decoder) {
  return decoder ? Decoder(decoder)->GetNextFrame() : nullptr;
}

// Returns the same handle so that callers keep using it after the collected bytes are dropped.
MV_CAPI void* ST_DVDReset(void* decoder) {
  if (decoder) Decoder(decoder)->Reset();
  return decoder;
}

// Ends ownership of the object ST_DVDInit released; deleting null does nothing.
MV_CAPI void ST_DVDClose(void* decoder) { delete Decoder(decoder); }
