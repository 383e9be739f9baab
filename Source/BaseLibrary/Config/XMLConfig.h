#pragma once
// The in-memory configuration tree with its load and save. Folders are
// paths of child names separated by "/"; a null or empty folder is the
// root node, which stands for the file's root element.
#include <map>
#include <string>

class XMLMake;
class XMLParse;

struct CONFIG_EX_NODE {
  std::wstring value;
  std::map<std::wstring, CONFIG_EX_NODE> children;     // ordered by character code
  std::map<std::wstring, std::wstring> attributes;
};

// Limits of one path name and of a folder path, in characters. Longer ones
// are refused: a cut name would merge two settings.
constexpr size_t kConfigNameChars = 127;
constexpr size_t kConfigFolderChars = 511;

// The node reached from `node` by `path`, creating missing children when
// `create` is set; null when a child is missing or a name is too long.
CONFIG_EX_NODE* GetNode(CONFIG_EX_NODE* node, const wchar_t* path, bool create);

class XMLConfig {
 public:
  XMLConfig() = default;
  virtual ~XMLConfig() = default;

  int Load(const wchar_t* file, const wchar_t* root);
  // 1 when the file was replaced with the tree; 0 when nothing could be
  // built or written (the old file is then untouched).
  int Save(const wchar_t* file, const wchar_t* root, const wchar_t* version, const wchar_t* company,
           const wchar_t* name) const;

  const wchar_t* GetValue(const wchar_t* folder, const wchar_t* key) const;
  int GetValue(const wchar_t* folder, const wchar_t* key, std::wstring& text) const;
  int GetValueCount(const wchar_t* folder) const;
  const wchar_t* GetValue(const wchar_t* folder, int index, const wchar_t** name) const;
  int GetValue(const wchar_t* folder, int index, std::wstring& name, std::wstring& value) const;
  // Adds a missing attribute of an existing node with an empty value.
  const wchar_t* GetAttribute(const wchar_t* folder, const wchar_t* key, const wchar_t* attribute) const;
  int GetAttribute(const wchar_t* folder, const wchar_t* key, const wchar_t* attribute,
                   std::wstring& text) const;
  // 1 when stored; 0 (nothing changed) for a name that is not an XML name,
  // an over-long name or folder, or a value XML cannot carry.
  int SetValue(const wchar_t* folder, const wchar_t* key, const wchar_t* value);
  int SetAttribute(const wchar_t* folder, const wchar_t* key, const wchar_t* attribute,
                   const wchar_t* value);

 private:
  CONFIG_EX_NODE* Find(const wchar_t* folder, const wchar_t* key) const;
  CONFIG_EX_NODE* Make(const wchar_t* folder, const wchar_t* key);

  mutable CONFIG_EX_NODE m_root;  // attribute reads may add an attribute
};

void LoadRecursive(const XMLParse& parser, CONFIG_EX_NODE& node, void** element);
bool SaveRecursive(const CONFIG_EX_NODE& node, XMLMake& maker, void** element);
