#pragma once
// Texts from printf-style formats, usually translated ones. Translations
// come from files, so the safe forms replace one placeholder as text and
// never hand the format to printf.
#include <QString>

// vswprintf over the whole format, of any length.
QString QFORMAT(const wchar_t* format, ...);
// The first "%s" replaced by argument; "%%" gives "%", anything else stays.
QString QFORMAT1(QString format, QString argument);
// The same with the first "%d" and a number.
QString QFORMATD(QString format, int value);
