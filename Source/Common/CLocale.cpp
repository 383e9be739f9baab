/*
 * Each locale is created once, on its first call, and the same handle is returned afterwards;
 * C.UTF-8 falls back to C.
 */
#include "CLocale.h"

locale_t CLocale() {
  static const locale_t c = newlocale(LC_ALL_MASK, "C", locale_t(0));
  return c;
}

locale_t CUtf8Locale() {
  static const locale_t c = [] {
    locale_t l = newlocale(LC_ALL_MASK, "C.UTF-8", locale_t(0));
    return l ? l : newlocale(LC_ALL_MASK, "C", locale_t(0));
  }();
  return c;
}
