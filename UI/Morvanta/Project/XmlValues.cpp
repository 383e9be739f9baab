/*
 * Converts typed values to and from the element texts of the xml library. Integers are written as
 * "%d" text and read back through an unsigned parser. Doubles are written and read in the C
 * locale, byte records travel as Base64, and QString passes through std::wstring. Readers return
 * the found flag of XMLGetElementValue and leave the target unchanged when the element is missing
 * or holds no number. The field readers and XMLGetElementRect start from the field's current
 * value, so a missing element keeps the old one.
 */
#include "XmlValues.h"

#include <cstdio>
#include <cwchar>
#include <cstdlib>
#include <cstring>

#include "CLocale.h"
#include "PortUtils.h"

int XMLAddElementValue(void* writer, void** parent, const wchar_t* name, int value) {
  // 25 characters hold any 32-bit int; the longest, "-2147483648", needs 12 with its terminator.
  wchar_t text[25];
  swprintf(text, 25, L"%d", value);
  return XMLAddElementValue(writer, parent, name, static_cast<const wchar_t*>(text));
}

// Values above INT_MAX come out negative: 4294967295 is written as "-1", which the unsigned reader
// maps back to 4294967295.
int XMLAddElementValue(void* writer, void** parent, const wchar_t* name, unsigned value) {
  return XMLAddElementValue(writer, parent, name, int(value));
}

int XMLAddElementValue(void* writer, void** parent, const wchar_t* name, double value) {
  wchar_t text[32];
  const ScopedCNumbers c;  // a decimal point, whatever the user's locale
  // "%lf" prints six decimals, so 4.5 is stored as "4.500000", and a magnitude under 0.0000005 is
  // stored as zero.
  if (swprintf(text, 32, L"%lf", value) < 0) text[0] = 0;  // a value too long for the room
  return XMLAddElementValue(writer, parent, name, static_cast<const wchar_t*>(text));
}

int XMLAddElementValue(void* writer, void** parent, const wchar_t* name, const void* data, int n) {
  if (n < 0 || (n > 0 && !data)) return 0;
  // Room for n/3*4 characters plus 8 covers the padded last group: 4 bytes need 8 Base64
  // characters and get 12.
  std::string text(size_t(n) / 3 * 4 + 8, '\0');
  const int length = Base64Encode(&text[0], static_cast<const unsigned char*>(data), n);
  // Base64 text is ASCII, so widening char by char keeps it unchanged.
  const std::wstring wide(text.begin(), text.begin() + length);
  return XMLAddElementValue(writer, parent, name, wide.c_str());
}

int XMLAddElementValue(void* writer, void** parent, const wchar_t* name, const QString& text) {
  return XMLAddElementValue(writer, parent, name, ToWString(text).c_str());
}

int XMLGetElementValue(void* reader, void** parent, const wchar_t* name, unsigned* out) {
  std::wstring text;
  if (!XMLGetElementValue(reader, parent, name, 0, text)) return 0;
  // A longer text still counts as found, but leaves out as it was.
  if (text.size() > 24) return 1;  // more than any number written here
  const std::string narrow(text.begin(), text.end());
  const char* start = narrow.c_str();
  char* end = nullptr;
  // like "%u": an optional sign, the low 32 bits of what it denotes
  const unsigned long long v = strtoull(start, &end, 10);
  // end equal to start means no digits were parsed, as with an empty element, and out keeps its
  // value; "-1" stores 4294967295.
  if (end != start && out) *out = unsigned(v);
  return 1;
}

int XMLGetElementValue(void* reader, void** parent, const wchar_t* name, double* out) {
  std::wstring text;
  if (!XMLGetElementValue(reader, parent, name, 0, text)) return 0;
  if (text.size() > 31) return 1;
  const std::string narrow(text.begin(), text.end());
  char* end = nullptr;
  // Parsing in the C locale reads "4.500000" as 4.5 whatever the user's decimal separator.
  const double v = strtod_l(narrow.c_str(), &end, CLocale());
  if (end != narrow.c_str() && out) *out = v;
  return 1;
}

int XMLGetElementBytes(void* reader, void** parent, const wchar_t* name, size_t maxBytes,
                       std::vector<uint8_t>& out) {
  out.clear();
  std::wstring text;
  if (!XMLGetElementValue(reader, parent, name, 0, text)) return 0;
  std::string ascii;
  ascii.reserve(text.size());
  for (wchar_t c : text) {
    // Whitespace is dropped, so Base64 split over several lines decodes as one text.
    if (c == L' ' || c == L'\n' || c == L'\r' || c == L'\t') continue;
    ascii.push_back(c > 0 && c < 128 ? char(c) : '?');
  }
  // Four characters give three bytes, plus 3 spare: 24 characters give room for 21.
  std::vector<uint8_t> bytes(ascii.size() / 4 * 3 + 3);
  const int n = Base64Decode(bytes.data(), ascii.c_str(), -1, int(bytes.size()));
  // A decode that yields nothing leaves out empty; the function still returns 1 because the
  // element was found.
  if (n > 0) {
    // The cap drops trailing bytes: 18 decoded bytes with maxBytes 16 keep the first 16.
    bytes.resize(size_t(n) < maxBytes ? size_t(n) : maxBytes);
    out.swap(bytes);
  }
  return 1;
}

int XMLGetElementValueHex(void* reader, void** parent, const wchar_t* name, void* out, int n) {
  std::vector<uint8_t> bytes;
  // An n of 0 or less caps the decode at zero bytes, so nothing is copied.
  if (!XMLGetElementBytes(reader, parent, name, n > 0 ? size_t(n) : 0, bytes)) return 0;
  if (out && !bytes.empty()) memcpy(out, bytes.data(), bytes.size());
  return 1;
}

int XMLGetElementText(void* reader, void** parent, const wchar_t* name, std::wstring& out) {
  std::wstring text;
  if (!XMLGetElementValue(reader, parent, name, 0, text)) return 0;
  // The swap happens only after a successful read, so out is untouched when the element is
  // missing.
  out.swap(text);
  return 1;
}

int XMLGetElementText(void* reader, void** parent, const wchar_t* name, QString& out) {
  std::wstring text;
  if (!XMLGetElementText(reader, parent, name, text)) return 0;
  out = ToQString(text);
  return 1;
}

void PutLE32(uint8_t* p, uint32_t v) {
  // Byte i takes bits 8i to 8i+7: 0x01020304 is stored as 04 03 02 01.
  for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}

uint32_t GetLE32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

void PutLEDouble(uint8_t* p, double v) {
  // Copying the bit pattern through an integer gives the same bytes whatever the host's byte
  // order.
  uint64_t bits = 0;
  memcpy(&bits, &v, 8);
  for (int i = 0; i < 8; ++i) p[i] = uint8_t(bits >> (8 * i));
}

double GetLEDouble(const uint8_t* p) {
  uint64_t bits = 0;
  for (int i = 0; i < 8; ++i) bits |= uint64_t(p[i]) << (8 * i);
  double v = 0;
  memcpy(&v, &bits, 8);
  return v;
}

void PutLERect(uint8_t* p, const tagRECT& r) {
  // The cast keeps the bit pattern: a left of -1 is stored as FF FF FF FF and read back as -1.
  PutLE32(p, uint32_t(r.left));
  PutLE32(p + 4, uint32_t(r.top));
  PutLE32(p + 8, uint32_t(r.right));
  PutLE32(p + 12, uint32_t(r.bottom));
}

tagRECT GetLERect(const uint8_t* p) {
  return tagRECT{int32_t(GetLE32(p)), int32_t(GetLE32(p + 4)), int32_t(GetLE32(p + 8)),
                 int32_t(GetLE32(p + 12))};
}

int XMLGetElementInt(void* reader, void** parent, const wchar_t* name, int32_t& field) {
  // Seeding v with the field means a missing or non-numeric element leaves the field as it was;
  // "-5" comes back as 0xFFFFFFFB, which is -5 again.
  unsigned v = unsigned(field);
  const int found = XMLGetElementValue(reader, parent, name, &v);
  field = int32_t(v);
  return found;
}

int XMLReadField(void* r, void** p, const wchar_t* n, int32_t& v) { return XMLGetElementInt(r, p, n, v); }

int XMLReadField(void* r, void** p, const wchar_t* n, uint32_t& v) {
  unsigned u = v;
  const int found = XMLGetElementValue(r, p, n, &u);
  v = u;
  return found;
}

int XMLReadField(void* r, void** p, const wchar_t* n, bool& v) {
  int32_t i = v ? 1 : 0;
  const int found = XMLGetElementInt(r, p, n, i);
  // Any nonzero number reads as true, "2" included.
  v = i != 0;
  return found;
}

int XMLGetElementRect(void* reader, void** parent, const wchar_t* name, tagRECT& rect) {
  uint8_t bytes[16];
  // Seeding the buffer with the current rectangle means data that decodes to only 8 bytes replaces
  // left and top and keeps right and bottom.
  PutLERect(bytes, rect);
  const int found = XMLGetElementValueHex(reader, parent, name, bytes, 16);
  rect = GetLERect(bytes);
  return found;
}

QString ToQString(const std::wstring& text) { return QString::fromStdWString(text); }

std::wstring ToWString(const QString& text) { return text.toStdWString(); }
