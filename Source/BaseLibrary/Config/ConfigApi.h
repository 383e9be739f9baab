#pragma once
// The configuration interface of the settings library: one process-wide
// store (the g functions), separate stores behind handles (the Config
// functions), the per-user configuration folder and small text routines.
// Keys are dotted or slashed paths ("LastProject", "/System/DisplayStyle");
// values are text, numbers written and read in the C locale. Setters return
// 1 when stored and 0 when there is no store or the key or value is refused
// (not an XML name, a name over 127 or a folder over 511 characters, a
// character XML cannot carry). Flushes return 1 only when the file was
// replaced; a failed write leaves the old file whole.
#include <string>

#include "Export.h"
#include "PortTypes.h"

// Global store.
MV_CAPI int InitGlobalConfig(const wchar_t* file, const wchar_t* root, const wchar_t* version,
                             unsigned long flags);
MV_CAPI int ShutdownGlobalConfig();
MV_CAPI int gConfigFlush();
MV_CAPI const wchar_t* gGetConfigStrPtr(const wchar_t* key);
MV_CAPI int gGetConfigStr(const wchar_t* key, std::wstring& text);
MV_CAPI int gGetConfigStrEx(const wchar_t* key, wchar_t* buffer, int size);
MV_CAPI int gGetConfigInt(const wchar_t* key, int* value);
MV_CAPI int gGetConfigUint(const wchar_t* key, unsigned* value);
MV_CAPI int gGetConfigDbl(const wchar_t* key, double* value);
MV_CAPI const wchar_t* gGetConfigAttribute(const wchar_t* key, const wchar_t* attribute);
MV_CAPI int gSetConfigStr(const wchar_t* key, const wchar_t* value);
MV_CAPI int gSetConfigInt(const wchar_t* key, int value);
MV_CAPI int gSetConfigUint(const wchar_t* key, unsigned value);
MV_CAPI int gSetConfigDbl(const wchar_t* key, double value);
MV_CAPI int gSetConfigAttribute(const wchar_t* key, const wchar_t* attribute, const wchar_t* value);
// Deletes a file of the configuration folder of company and product. The
// name must be a plain file name (no "/", no ".."). 1 whether or not a file
// was there; 0 for a refused name or folder.
MV_CAPI int gClearConfigFile(const wchar_t* company, const wchar_t* product, const wchar_t* file);
MV_CAPI int gClearConfigFileA(const char* company, const char* product, const char* file);

// Separate stores; a null handle gives 0, null or no effect.
MV_CAPI void* ConfigFileInit(const wchar_t* file, const wchar_t* root, const wchar_t* version,
                             unsigned long flags);
MV_CAPI void ConfigFileDestroy(void* handle);
MV_CAPI int ConfigFlush(void* handle);
MV_CAPI const wchar_t* ConfigGetStrPtr(void* handle, const wchar_t* key);
MV_CAPI int ConfigGetStr(void* handle, const wchar_t* key, std::wstring& text);
MV_CAPI int ConfigGetStrEx(void* handle, const wchar_t* key, wchar_t* buffer, int size);
MV_CAPI int ConfigGetInt(void* handle, const wchar_t* key, int* value);
MV_CAPI int ConfigGetUint(void* handle, const wchar_t* key, unsigned* value);
MV_CAPI int ConfigGetDbl(void* handle, const wchar_t* key, double* value);
MV_CAPI const wchar_t* ConfigGetAttribute(void* handle, const wchar_t* key, const wchar_t* attribute);
MV_CAPI int ConfigSetStr(void* handle, const wchar_t* key, const wchar_t* value);
MV_CAPI int ConfigSetInt(void* handle, const wchar_t* key, int value);
MV_CAPI int ConfigSetUint(void* handle, const wchar_t* key, unsigned value);
MV_CAPI int ConfigSetDbl(void* handle, const wchar_t* key, double value);
MV_CAPI int ConfigSetAttribute(void* handle, const wchar_t* key, const wchar_t* attribute,
                               const wchar_t* value);

// The configuration folder: the user's Preferences folder ($XDG_CONFIG_HOME,
// else $HOME/.config), then "/company" and "/product", each created (0755)
// when missing; with both null "/.Configure" instead; with both empty the
// Preferences folder itself, ending in "/". Returns the length written, or
// 0 (and an empty text) when the path does not fit size characters with
// its terminator.
MV_CAPI int sysGetConfigurePathW(wchar_t* path, int size, const wchar_t* company, const wchar_t* product);

MV_CAPI char* UintToStr(unsigned value, char* buffer, int base);  // "%u", else "%x"
MV_CAPI unsigned StrToUint(const char* text, int base);
MV_CAPI int xBase64Encode(char* out, const unsigned char* in, int length);
MV_CAPI int xBase64Decode(unsigned char* out, const char* text, int length);

MV_CAPI void gOutput(const wchar_t* text);
MV_CAPI void gOutputEx(unsigned long flags, const wchar_t* text);
MV_CAPI void gOutputImg(tagBITMAPINFO* info, void* bits);
