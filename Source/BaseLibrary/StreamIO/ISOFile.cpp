#include <cwchar>
#include <string>

#include "FileEx.h"

ISOFile::ISOFile() = default;

ISOFile::~ISOFile() { ISOFile::Close(); }

int ISOFile::Open(const wchar_t* name, const char* mode) {
  Close();
  if (!name) return 0;
  // "disc.iso:title": the image file is the name up to the first colon
  // behind the last dot.
  std::wstring image(name);
  const size_t dot = image.rfind(L'.');
  if (dot != std::wstring::npos) {
    const size_t colon = image.find(L':', dot);
    if (colon != std::wstring::npos) image.resize(colon);
  }
  // The base's Open closes first (this Close too), so the full name is kept
  // only once the image is open.
  if (!FileEx::Open(image.c_str(), mode)) {
    Close();
    return 0;
  }
  const size_t length = wcslen(name);
  m_pIsoName.reset(new wchar_t[length + 1]);
  wmemcpy(m_pIsoName.get(), name, length + 1);
  return 1;
}

void ISOFile::Close() {
  FileEx::Close();
  m_pIsoName.reset();
}

const wchar_t* ISOFile::GetFileName() { return m_pIsoName.get(); }
