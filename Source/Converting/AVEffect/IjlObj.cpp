/*
 * Loads a shared library with dlopen and binds four functions by name. Until Init succeeds, each
 * wrapper returns -1. The handle sits in a unique_ptr whose deleter calls dlclose, so Release and
 * the destructor close it after clearing the pointers.
 */
#include "IjlObj.h"

#include <dlfcn.h>

#include "LogClient.h"

void CIjlObj::Closer::operator()(void* handle) const {
  if (handle) dlclose(handle);
}

CIjlObj::CIjlObj(const char* file) : m_file(file ? file : "") {}

CIjlObj::~CIjlObj() { Release(); }

int CIjlObj::Init() {
  if (IsReady()) return 1;
  if (m_file.empty()) return 0;
  // Held locally, so every early return closes the library again.
  std::unique_ptr<void, Closer> library(dlopen(m_file.c_str(), RTLD_NOW | RTLD_LOCAL));
  if (!library) {
    LogEx(L"CIjlObj: cannot open \"%s\"\r\n", m_file.c_str());
    return 0;
  }
  auto initProc = reinterpret_cast<InitProc>(dlsym(library.get(), "ijlInit"));
  auto freeProc = reinterpret_cast<FreeProc>(dlsym(library.get(), "ijlFree"));
  auto readProc = reinterpret_cast<ReadProc>(dlsym(library.get(), "ijlRead"));
  auto writeProc = reinterpret_cast<WriteProc>(dlsym(library.get(), "ijlWrite"));
  if (!initProc || !freeProc || !readProc || !writeProc) {
    LogEx(L"CIjlObj: \"%s\" lacks an entry\r\n", m_file.c_str());
    return 0;
  }
  // State is committed only after all four entries are found, so a failed Init leaves nothing
  // held.
  m_library = std::move(library);
  m_init = initProc;
  m_free = freeProc;
  m_read = readProc;
  m_write = writeProc;
  return 1;
}

// The pointers are cleared before the library is closed, so IsReady turns false at once.
void CIjlObj::Release() {
  m_init = nullptr;
  m_free = nullptr;
  m_read = nullptr;
  m_write = nullptr;
  m_library.reset();
}

// Each wrapper forwards to the bound entry, or returns -1 when Init has not succeeded.
int CIjlObj::ijlInit(void* props) { return m_init ? m_init(props) : -1; }
int CIjlObj::ijlFree(void* props) { return m_free ? m_free(props) : -1; }
int CIjlObj::ijlRead(void* props, int ioType) { return m_read ? m_read(props, ioType) : -1; }
int CIjlObj::ijlWrite(void* props, int ioType) { return m_write ? m_write(props, ioType) : -1; }
