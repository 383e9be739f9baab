#pragma once
// The preview view's two calls, bound at run time: the image-view library
// may be absent, and a null view shows nothing.
#include <cstdint>

struct YUVImage;

void BuilderSetDisplayResizeMode(void* view, int32_t mode);
void BuilderShowYUVImage(void* view, const YUVImage* image);
