#pragma once
// Wide texts of the libraries into QStrings the way the windows take them:
// through a 512-byte UTF-8 buffer, so at most 511 bytes of UTF-8 (whole
// characters) survive. Null gives an empty text.
#include <QString>

QString WideToQString(const wchar_t* text);
