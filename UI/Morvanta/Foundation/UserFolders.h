#pragma once
// The user's standard folders as plain paths: made when missing, no
// trailing "/", blanks as they are. A path that does not fit in size
// characters (with its terminating 0) gives an empty text, which callers
// read as "no folder"; so does a folder that cannot be made.
#include <cwchar>

void sysGetPicturePath(wchar_t* out, int size);
void sysGetMoviePath(wchar_t* out, int size);
void sysGetMusicPath(wchar_t* out, int size);
void sysGetDocumentPath(wchar_t* out, int size);
