#pragma once
// A canvas written to and read from an XML file through the xml library,
// under a root element "Root".
#include <QString>
#include <string>

#include "DiagramScene.h"
#include "XmlApi.h"
#include "XmlValues.h"

namespace canvastest {

inline bool SaveCanvas(CDiagramScene& scene, const std::string& path) {
  void* writer = XMLMakerCreate(0, nullptr);
  void** root = XMLAddNode(writer, nullptr, L"Root");
  scene.SaveData(writer, root);
  XMLMakerReleaseNode(writer, &root);
  const std::wstring wide = ToWString(QString::fromStdString(path));
  const bool saved = XMLSave(writer, wide.c_str()) != 0;
  XMLMakerRelease(writer);
  return saved;
}

inline bool LoadCanvas(CDiagramScene& scene, const std::string& path) {
  void* reader = XMLParserCreate();
  const std::wstring wide = ToWString(QString::fromStdString(path));
  bool loaded = XMLLoad(reader, wide.c_str()) != 0;
  void** root = loaded ? XMLGetNode(reader, nullptr, L"Root", 0) : nullptr;
  if (root) scene.LoadData(reader, root);
  loaded = loaded && root;
  XMLParserReleaseNode(reader, &root);
  XMLParserRelease(reader);
  return loaded;
}

}  // namespace canvastest
