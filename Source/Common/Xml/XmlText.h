#pragma once
// Text hand-over between wide strings and libxml2's UTF-8, shared by the
// XML classes and the configuration tree built on them.
#include <cstddef>
#include <string>

namespace xmltext {

constexpr size_t kShortName = 127;   // element names of AddElementValue, attribute names
constexpr size_t kLongText = 1023;   // other names, paths and attribute values
constexpr size_t kUnlimited = size_t(-1);

// Strict conversion; false when the text holds a character XML 1.0 cannot
// carry or its UTF-8 form is longer than maxBytes.
bool ToUtf8(const wchar_t* text, size_t maxBytes, std::string& out);
// A file path: any character but NUL, at most kLongText bytes.
bool PathToUtf8(const wchar_t* path, std::string& out);
// The whole UTF-8 text as wide characters.
std::wstring FromUtf8(const char* text);
// An XML name (QName form, colons allowed) that fits maxBytes.
bool ToXmlName(const wchar_t* name, size_t maxBytes, std::string& out);
bool IsXmlChar(wchar_t c);

}  // namespace xmltext

namespace xmltext {
// An XML name without a colon (no namespace prefix) that fits maxBytes.
bool ToXmlNCName(const wchar_t* name, size_t maxBytes, std::string& out);
}  // namespace xmltext
