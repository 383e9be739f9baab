#pragma once
// Value readers and writers of the project file over the `xml` library:
// integers as "%d" text read back as unsigned, doubles as "%lf", binary
// records as Base64, and whole texts.
#include <QString>
#include <cstdint>
#include <string>
#include <vector>

#include "PortTypes.h"
#include "XmlApi.h"

int XMLAddElementValue(void* writer, void** parent, const wchar_t* name, int value);
int XMLAddElementValue(void* writer, void** parent, const wchar_t* name, unsigned value);
int XMLAddElementValue(void* writer, void** parent, const wchar_t* name, double value);
// Base64 of n bytes.
int XMLAddElementValue(void* writer, void** parent, const wchar_t* name, const void* data, int n);
int XMLAddElementValue(void* writer, void** parent, const wchar_t* name, const QString& text);

// The found flag; `out` is unchanged when the element is missing or holds
// no number.
int XMLGetElementValue(void* reader, void** parent, const wchar_t* name, unsigned* out);
int XMLGetElementValue(void* reader, void** parent, const wchar_t* name, double* out);
// Decodes the Base64 text into out, at most n bytes; bytes the text does not
// hold stay as they were.
int XMLGetElementValueHex(void* reader, void** parent, const wchar_t* name, void* out, int n);
// All bytes the Base64 text holds, up to maxBytes.
int XMLGetElementBytes(void* reader, void** parent, const wchar_t* name, size_t maxBytes,
                       std::vector<uint8_t>& out);
// Whole texts; unchanged when the element is missing.
int XMLGetElementText(void* reader, void** parent, const wchar_t* name, std::wstring& out);
int XMLGetElementText(void* reader, void** parent, const wchar_t* name, QString& out);

// Field visitors, so that one list of names serves saving and loading:
// a class lists its fields once as visit(name, field) calls.
inline int XMLWriteField(void* w, void** p, const wchar_t* n, int32_t v) { return XMLAddElementValue(w, p, n, int(v)); }
inline int XMLWriteField(void* w, void** p, const wchar_t* n, uint32_t v) { return XMLAddElementValue(w, p, n, unsigned(v)); }
inline int XMLWriteField(void* w, void** p, const wchar_t* n, bool v) { return XMLAddElementValue(w, p, n, int(v)); }
inline int XMLWriteField(void* w, void** p, const wchar_t* n, const std::wstring& v) {
  return XMLAddElementValue(w, p, n, v.c_str());
}
int XMLReadField(void* r, void** p, const wchar_t* n, int32_t& v);
int XMLReadField(void* r, void** p, const wchar_t* n, uint32_t& v);
int XMLReadField(void* r, void** p, const wchar_t* n, bool& v);
inline int XMLReadField(void* r, void** p, const wchar_t* n, std::wstring& v) { return XMLGetElementText(r, p, n, v); }

struct FieldWriter {
  void* writer;
  void** parent;
  template <class T>
  void operator()(const wchar_t* name, const T& value) const {
    XMLWriteField(writer, parent, name, value);
  }
};

struct FieldReader {
  void* reader;
  void** parent;
  template <class T>
  void operator()(const wchar_t* name, T& value) const {
    XMLReadField(reader, parent, name, value);
  }
};

// Little-endian fields of the binary records.
void PutLE32(uint8_t* p, uint32_t v);
uint32_t GetLE32(const uint8_t* p);
void PutLEDouble(uint8_t* p, double v);
double GetLEDouble(const uint8_t* p);
void PutLERect(uint8_t* p, const tagRECT& r);
tagRECT GetLERect(const uint8_t* p);

// A signed field through the unsigned reader: the same 32-bit pattern.
int XMLGetElementInt(void* reader, void** parent, const wchar_t* name, int32_t& field);
// A whole 16-byte rectangle; unchanged when missing.
int XMLGetElementRect(void* reader, void** parent, const wchar_t* name, tagRECT& rect);

QString ToQString(const std::wstring& text);
std::wstring ToWString(const QString& text);
