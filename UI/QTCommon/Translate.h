#pragma once
// The translation front: texts by key in the current language of the
// International library, an English default otherwise, and the callbacks
// through which open windows re-translate when the language changes.
// GUI thread only.
#include <QString>

#include <cstdint>

// The text of the normalised key, else the default, else the key as given;
// cut to 511 bytes of UTF-8.
QString ML(const wchar_t* key, const wchar_t* defaultText = nullptr);
// A-Z to a-z, blank, '.' and ':' to '_', the whole key.
std::wstring MLNormaliseKey(const wchar_t* key);

// Unscrambles a language text into out, which holds at least as many wide
// characters as the scrambled text plus one. Null for null input or a text
// that is not Base64.
wchar_t* DecodeStrW(const wchar_t* scrambled, wchar_t* out);

// UTF-16 to UTF-8, len units or -1 for up to the terminator; 0 done, 2 the
// buffer is full, 3 an unpaired surrogate when strict (lenient writes it as
// a three-byte sequence). The output is always terminated.
int W16toUTF8(const uint16_t* text, int len, char* out, int outSize, bool strict);

void MLRegister(void (*callback)(void*), void* data);
void MLUnregister(void (*callback)(void*));
// Calls every callback with its data, in ascending address order.
void MLUpdate();
