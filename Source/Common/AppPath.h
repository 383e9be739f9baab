#pragma once
#include <cwchar>

// The application folder: the folder of the running executable, without a
// trailing "/". MORVANTA_APP_DIR, when set, names it instead (tests use it to
// point at the built application folder). A result that does not fit the
// capacity gives an empty text: a cut path would name another folder.
void GetAppPath(wchar_t* out, int capacity);
void GetAppPathA(char* out, int capacity);
