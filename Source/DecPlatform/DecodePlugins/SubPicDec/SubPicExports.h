#pragma once
// The exports of "subpicdec.dylib"; the file decoder library looks them up
// by name (PFN_ST_DVD_* of SubPicApi.h).
#include "Export.h"
#include "SubPicApi.h"

// A decoder for pictures of width x height with the 16-entry palette in
// palette[0] (48 bytes: Y, Cr, Cb each); null without a palette.
MV_CAPI void* ST_DVDInit(int width, int height, unsigned char** palette);
// Collects the payload of a sub-picture block (0); any other block, or a
// null argument, is refused (1).
MV_CAPI int ST_DVDPutData(void* decoder, MEDIA_BLOCK* block);
// The decoder's own record once a whole unit is decoded, else null.
MV_CAPI SubPicFrame* ST_DVDGetNextFrame(void* decoder);
// Drops the collected bytes; gives the decoder back.
MV_CAPI void* ST_DVDReset(void* decoder);
MV_CAPI void ST_DVDClose(void* decoder);
