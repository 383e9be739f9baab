#pragma once
// An adapter to an outside JPEG library, opened at run time by its file name
// and bound by its four entries. Nothing in the program creates it; the
// captures use the library's own writer.
#include <memory>
#include <string>

#include "Export.h"

// The outside library's file name and entry names.
constexpr char kIjlLibrary[] = "IJL15.DLL";

class MV_EXPORT CIjlObj {
 public:
  // Entries of the outside library: each takes its property record; read and
  // write also take the kind of input or output. 0 means success there.
  using InitProc = int (*)(void* props);
  using FreeProc = int (*)(void* props);
  using ReadProc = int (*)(void* props, int ioType);
  using WriteProc = int (*)(void* props, int ioType);

  // `file` names the library (the dynamic loader's search applies to a bare
  // name); the default is kIjlLibrary.
  explicit CIjlObj(const char* file = kIjlLibrary);
  ~CIjlObj();
  CIjlObj(const CIjlObj&) = delete;
  CIjlObj& operator=(const CIjlObj&) = delete;

  // Opens the library and binds all four entries: 1, or 0 (and nothing held)
  // when the library or any entry is missing. A second call after success
  // changes nothing.
  int Init();
  void Release();
  bool IsReady() const { return m_init != nullptr; }

  // The entries; -1 when the adapter is not ready.
  int ijlInit(void* props);
  int ijlFree(void* props);
  int ijlRead(void* props, int ioType);
  int ijlWrite(void* props, int ioType);

 private:
  struct Closer {
    void operator()(void* handle) const;
  };
  std::string m_file;
  std::unique_ptr<void, Closer> m_library;
  InitProc m_init = nullptr;
  FreeProc m_free = nullptr;
  ReadProc m_read = nullptr;
  WriteProc m_write = nullptr;
};
