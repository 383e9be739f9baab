#pragma once
// Numbers are written and read in the C locale whatever the process locale
// is (Qt programs adopt the user's, which may use a decimal comma).
#include <locale.h>

// Everything "C": for strtod_l, strtol_l and friends.
locale_t CLocale();
// "C" numbers with UTF-8 characters, for wide formatting under uselocale.
locale_t CUtf8Locale();

// Switches the calling thread to CUtf8Locale() for its lifetime.
class ScopedCNumbers {
 public:
  ScopedCNumbers() : m_previous(uselocale(CUtf8Locale())) {}
  ~ScopedCNumbers() { uselocale(m_previous); }
  ScopedCNumbers(const ScopedCNumbers&) = delete;
  ScopedCNumbers& operator=(const ScopedCNumbers&) = delete;

 private:
  locale_t m_previous;
};
