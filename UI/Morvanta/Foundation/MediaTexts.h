#pragma once
// Texts for times, sizes and time codes.
#include <QString>

// "hh:mm:ss"; the hours take as many digits as they need.
QString FormatTime(int seconds);
// "%1B", or "%1KB", "%1MB", "%1GB" with two decimals once the size is above
// 1024 of the unit below (1048576 bytes stay "1024.00KB").
QString FormatSize(long long bytes);
// "hh:mm:ss:ff" at the frame rate rounded to a whole number; "ff:ff:ff:ff"
// when that rounds to 0 or less. out must hold 12 bytes, more for hours
// above 99 or negative frames. Returns out.
char* Frame2TimeCode(int frame, double fps, char* out);
