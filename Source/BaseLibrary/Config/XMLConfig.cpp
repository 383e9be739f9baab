/*
 * Keeps settings as a tree of CONFIG_EX_NODE, each with its own text, named children and
 * attributes. The tree is rooted at m_root, which stands for the file's root element. Load parses
 * the file with XMLParse and rebuilds the tree through LoadRecursive, and Save builds a document
 * with XMLMake through SaveRecursive and writes it. Reads go through Find, which never creates
 * nodes. Writes go through Make, which checks every name as an XML name before creating missing
 * folders, so the tree holds only names that can be saved.
 */
#include "XMLConfig.h"

#include <cwchar>
#include <iterator>
#include <vector>

#include "LogClient.h"
#include "Xml/XMLMake.h"
#include "Xml/XMLParse.h"
#include "Xml/XmlText.h"

namespace {

bool Empty(const wchar_t* s) { return !s || !s[0]; }

// Cuts a path at each "/" after one leading "/"; a trailing "/" adds
// nothing. False when a name is longer than a path name may be.
bool SplitPath(const wchar_t* path, std::vector<std::wstring>& names) {
  names.clear();
  // A null or empty path yields no names, which callers treat as the node they started from.
  if (Empty(path)) return true;
  // Only one leading slash is skipped: "/System/Display/" gives "System" and "Display", and the
  // trailing slash adds no empty name.
  const wchar_t* p = path[0] == L'/' ? path + 1 : path;
  while (*p) {
    const wchar_t* end = wcschr(p, L'/');
    const size_t len = end ? size_t(end - p) : wcslen(p);
    if (len > kConfigNameChars) return false;
    names.emplace_back(p, len);
    if (!end) break;
    p = end + 1;
  }
  return true;
}

// Names that are written as elements must be XML names without a prefix,
// or the saved file would not load again.
bool IsElementName(const std::wstring& name) {
  std::string utf8;
  return name.size() <= kConfigNameChars && xmltext::ToXmlNCName(name.c_str(), xmltext::kLongText, utf8);
}

bool IsAttributeName(const wchar_t* name) {
  std::string utf8;
  return xmltext::ToXmlNCName(name, xmltext::kShortName, utf8);
}

bool IsText(const wchar_t* text, size_t maxBytes) {
  std::string utf8;
  return xmltext::ToUtf8(text, maxBytes, utf8);
}

}  // namespace

CONFIG_EX_NODE* GetNode(CONFIG_EX_NODE* node, const wchar_t* path, bool create) {
  if (!node) return nullptr;
  std::vector<std::wstring> names;
  if (!SplitPath(path, names)) return nullptr;
  for (const std::wstring& name : names) {
    auto it = node->children.find(name);
    if (it == node->children.end()) {
      if (!create) return nullptr;
      // Reached only with create set; the new child starts with no text, children or attributes.
      it = node->children.emplace(name, CONFIG_EX_NODE()).first;
    }
    node = &it->second;
  }
  return node;
}

CONFIG_EX_NODE* XMLConfig::Find(const wchar_t* folder, const wchar_t* key) const {
  // A null folder with a key searches the root's children. An empty key returns the folder node
  // itself, so the key "A." reads A's own text.
  if (!folder && !key) return nullptr;
  if (folder && wcslen(folder) > kConfigFolderChars) return nullptr;
  CONFIG_EX_NODE* node = ::GetNode(&m_root, folder, false);
  if (!node || Empty(key)) return node;
  auto it = node->children.find(key);
  return it == node->children.end() ? nullptr : &it->second;
}

CONFIG_EX_NODE* XMLConfig::Make(const wchar_t* folder, const wchar_t* key) {
  if (!folder && !key) return nullptr;
  if (folder && wcslen(folder) > kConfigFolderChars) return nullptr;
  std::vector<std::wstring> names;
  if (!SplitPath(folder, names)) return nullptr;
  // The key becomes the last path name, so folder "System/Display" with key "Style" reaches three
  // levels down.
  if (!Empty(key)) names.emplace_back(key);
  for (const std::wstring& name : names) {
    if (!IsElementName(name)) return nullptr;  // checked before anything is created
  }
  CONFIG_EX_NODE* node = &m_root;
  // operator[] creates each missing level on the way; existing nodes keep their text and
  // attributes.
  for (const std::wstring& name : names) node = &node->children[name];
  return node;
}

int XMLConfig::Load(const wchar_t* file, const wchar_t* root) {
  if (!file) {
    // A null file empties the tree; a file without the root element leaves the tree as it was, and
    // the tree is cleared only once that element is found.
    m_root = CONFIG_EX_NODE();
    return 0;
  }
  XMLParse parser;
  parser.Load(file);
  void** element = parser.GetNode(nullptr, Empty(root) ? L"Configures" : root, 0);
  if (!element) return 0;
  m_root = CONFIG_EX_NODE();
  LoadRecursive(parser, m_root, element);
  return 1;
}

void LoadRecursive(const XMLParse& parser, CONFIG_EX_NODE& node, void** element) {
  const int attributes = parser.GetAttributeCount(element);
  for (int i = 0; i < attributes; ++i) {
    std::wstring name, value;
    if (parser.GetAttributeValue(element, i, name, value)) node.attributes[name] = value;
  }
  // A node holds its own text beside its children (the saver writes both);
  // of two same-named siblings, the later text wins and the children merge.
  std::wstring text;
  if (parser.GetOwnText(element, text)) node.value = text;
  std::vector<void**> children;
  // "*" asks for every child node; IsElement below drops the ones that are not elements.
  parser.GetNamedNodes(element, L"*", children);
  for (void** child : children) {
    std::wstring name;
    // comments and instructions are not settings
    if (!parser.IsElement(child) || !parser.GetNodeName(child, name) || name.empty()) continue;
    // operator[] reuses an existing child of the same name, which is how same-named siblings end
    // up in one node.
    LoadRecursive(parser, node.children[name], child);
  }
}

namespace {

bool IsBlank(const std::wstring& text) {
  // Only space, tab, CR and LF count as blank.
  return text.find_first_not_of(L" \t\r\n") == std::wstring::npos;
}

}  // namespace

// A child the writer refuses is left out with a log line; the rest of the
// tree is still written, so one odd name never stops every later save.
bool SaveRecursive(const CONFIG_EX_NODE& node, XMLMake& maker, void** element) {
  if (!node.value.empty()) {
    // blanks beside child elements read back as layout; a character data
    // section keeps them
    const bool kept = !node.children.empty() && IsBlank(node.value)
                          ? maker.AddCDataValue(element, node.value.c_str())
                          : maker.SetNodeValue(element, node.value.c_str());
    if (!kept) LogEx(L"Configuration: a setting's text cannot be written and is left out.");
  }
  for (const auto& [name, value] : node.attributes) {
    if (!maker.SetAttributeValue(element, name.c_str(), value.c_str()))
      LogEx(L"Configuration: an attribute that cannot be written is left out (%zu characters).",
            name.size());
  }
  // Children are written in map order, by character code, not in the order they were set or
  // loaded.
  for (const auto& [name, child] : node.children) {
    void** sub = maker.AddNode(element, name.c_str());
    if (!sub) {
      LogEx(L"Configuration: a setting whose name cannot be written is left out (%zu characters).",
            name.size());
      continue;
    }
    if (!SaveRecursive(child, maker, sub)) return false;
  }
  return true;
}

int XMLConfig::Save(const wchar_t* file, const wchar_t* root, const wchar_t* version,
                    const wchar_t* company, const wchar_t* name) const {
  if (!file) return 0;
  XMLMake maker(1, L"UTF-16");
  void** element = maker.AddNode(nullptr, Empty(root) ? L"Configures" : root);
  // A null version writes "V1.0", and a failure on the root's attributes stops before anything is
  // written to the file.
  if (!element || !maker.SetAttributeValue(element, L"version", version ? version : L"V1.0")) return 0;
  if (company && !maker.SetAttributeValue(element, L"company", company)) return 0;
  if (name && !maker.SetAttributeValue(element, L"name", name)) return 0;
  if (!SaveRecursive(m_root, maker, element)) return 0;
  return maker.Save(file);
}

const wchar_t* XMLConfig::GetValue(const wchar_t* folder, const wchar_t* key) const {
  const CONFIG_EX_NODE* node = Find(folder, key);
  return node ? node->value.c_str() : nullptr;
}

int XMLConfig::GetValue(const wchar_t* folder, const wchar_t* key, std::wstring& text) const {
  const wchar_t* value = GetValue(folder, key);
  if (!value) return 0;
  text = value;
  return 1;
}

int XMLConfig::GetValueCount(const wchar_t* folder) const {
  const CONFIG_EX_NODE* node = ::GetNode(&m_root, folder, false);
  // Counts every child, whether or not it has text.
  return node ? int(node->children.size()) : 0;
}

const wchar_t* XMLConfig::GetValue(const wchar_t* folder, int index, const wchar_t** name) const {
  const CONFIG_EX_NODE* node = ::GetNode(&m_root, folder, false);
  // The index counts children in map order by character code. With children "alpha" and "Beta",
  // index 0 is "Beta", because 'B' (0x42) sorts before 'a' (0x61). std::advance walks the map, so
  // each call takes time linear in the index.
  if (!node || index < 0 || size_t(index) >= node->children.size()) return nullptr;
  auto it = node->children.begin();
  std::advance(it, index);
  if (name) *name = it->first.c_str();
  return it->second.value.c_str();
}

int XMLConfig::GetValue(const wchar_t* folder, int index, std::wstring& name, std::wstring& value) const {
  const wchar_t* childName = nullptr;
  const wchar_t* text = GetValue(folder, index, &childName);
  if (!text) return 0;
  name = childName;
  value = text;
  return 1;
}

const wchar_t* XMLConfig::GetAttribute(const wchar_t* folder, const wchar_t* key,
                                       const wchar_t* attribute) const {
  if (Empty(attribute)) return nullptr;
  // A null folder becomes "" so that a null key still reaches the root; Find would return null for
  // both null.
  CONFIG_EX_NODE* node = Find(folder ? folder : L"", key);
  if (!node) return nullptr;
  auto it = node->attributes.find(attribute);
  if (it == node->attributes.end()) {
    if (!IsAttributeName(attribute)) return nullptr;  // never add what cannot be saved
    // The added empty attribute stays in the tree, so a later Save writes it to the file.
    it = node->attributes.emplace(attribute, std::wstring()).first;
  }
  return it->second.c_str();
}

int XMLConfig::GetAttribute(const wchar_t* folder, const wchar_t* key, const wchar_t* attribute,
                            std::wstring& text) const {
  const wchar_t* value = GetAttribute(folder, key, attribute);
  if (!value) return 0;
  text = value;
  return 1;
}

int XMLConfig::SetValue(const wchar_t* folder, const wchar_t* key, const wchar_t* value) {
  // Value text has no length limit here, unlike attribute values, which are checked against
  // kLongText.
  if (!value || !IsText(value, xmltext::kUnlimited)) return 0;
  CONFIG_EX_NODE* node = Make(folder, key);
  if (!node) return 0;
  node->value = value;
  return 1;
}

int XMLConfig::SetAttribute(const wchar_t* folder, const wchar_t* key, const wchar_t* attribute,
                            const wchar_t* value) {
  if (!attribute || !value || !IsAttributeName(attribute) || !IsText(value, xmltext::kLongText)) return 0;
  // As in GetAttribute, the empty folder lets a null folder with a null key set an attribute on
  // the root.
  CONFIG_EX_NODE* node = Make(folder ? folder : L"", key);
  if (!node) return 0;
  node->attributes[attribute] = value;
  return 1;
}
