#pragma once
// A keyed store over one configuration tree bound to a file, a root element
// name and a version. Keys are dotted or slashed paths ("System.Display",
// "/System/Display"); every value is text, numbers in the C locale.
#include <memory>
#include <string>

#include "XMLConfig.h"

class ConfigFile {
 public:
  // Loads the file; a missing, unreadable or foreign file gives an empty
  // store. A null file name gives a store that cannot be flushed.
  ConfigFile(const wchar_t* file, const wchar_t* root, const wchar_t* version, unsigned long flags);
  virtual ~ConfigFile();

  const wchar_t* GetConfigStrPtr(const wchar_t* key) const;
  bool GetConfigStr(const wchar_t* key, std::wstring& text) const;
  bool GetConfigInt(const wchar_t* key, int* value) const;
  bool GetConfigUint(const wchar_t* key, unsigned* value) const;
  bool GetConfigDbl(const wchar_t* key, double* value) const;

  // 1 stored, 0 refused (bad key, text XML cannot carry, a double whose
  // text does not fit 255 characters).
  int SetConfigStr(const wchar_t* key, const wchar_t* value);
  int SetConfigInt(const wchar_t* key, int value);
  int SetConfigUint(const wchar_t* key, unsigned value);
  int SetConfigDbl(const wchar_t* key, double value);

  const wchar_t* GetAttribute(const wchar_t* key, const wchar_t* attribute);
  int SetAttribute(const wchar_t* key, const wchar_t* attribute, const wchar_t* value);

  // Replaces the file with the tree: true only when the new file is in place.
  bool Flush();

 private:
  std::unique_ptr<XMLConfig> m_pConfig;
  std::wstring m_fileName;  // empty: no file
  std::unique_ptr<std::wstring> m_rootName;
  std::unique_ptr<std::wstring> m_version;
};

// Splits a key at its last "." (else its last "/") into a folder path with
// every "." turned into "/" and a leaf. False for a null key or a folder
// part longer than 511 characters.
bool SplitConfigKey(const wchar_t* key, std::wstring& folder, std::wstring& leaf);
