#pragma once
// The file decoder library's side of the DVD sub-picture decoder: the record
// it produces, the binding of "subpicdec.dylib" (optional: without it video
// decodes without overlays) and the blending into a picture.
#include <cstdint>

#include "DecoderHub/MediaFrame.h"
#include "SubPicApi.h"

// Null while the library is not loaded; callers test each before use. Set
// and cleared only at library start-up and shut-down, when no decoder exists.
MV_CAPI PFN_ST_DVD_INIT DVDSubPicCreate;
MV_CAPI PFN_ST_DVD_PUT_DATA DVDSubPicPutData;
MV_CAPI PFN_ST_DVD_GET_NEXT_FRAME DVDSubPicGetNextFrame;
MV_CAPI PFN_ST_DVD_RESET DVDSubPicReset;
MV_CAPI PFN_ST_DVD_CLOSE DVDSubPicClose;
MV_CAPI void* g_hDVDLib;

// Binds "subpicdec.dylib" of the application folder (first unbinding what
// is bound); a missing library or entry only logs.
void LoadDVDSubPlugin();
void FreeDVDSubPlugin();

// Blends the visible box of the sub-picture into a YV12 picture whose rows
// are its width apart (chroma (width + 1) / 2), as the work pictures are.
void WriteSubPic(MEDIA_FRAME* picture, const SubPicFrame* subpic);
// Frees the four planes and the record of a sub-picture copy; null ignored.
void ReleaseSubPicFrame(SubPicFrame* subpic);
