#pragma once
// The `profiles` library: a catalogue of output formats read from the XML
// files of "Profiles" in the application folder, arranged in the groups of
// "Profiles/Groups.sys" plus the generated "Others" and "All Profiles".
// Built once on one thread, then read; no locking.
#include <stdint.h>
#include <wchar.h>

#include "Export.h"

// Opaque to callers; valid until PFMUninit.
struct ProfileGroup;
struct ProfileFormat;

// Fixed-width texts: at most the field's count of characters, the rest zero;
// a text that fills its field has no terminator.
typedef struct PFM_GROUP_INFO {
  wchar_t szName[64];
  wchar_t szDescription[128];
  wchar_t szIcon[64];
} PFM_GROUP_INFO;

typedef struct PFM_FORMAT_INFO {
  wchar_t szName[64];
  wchar_t szFullName[128];
  wchar_t szDescription[128];
  wchar_t szExtention[16];
  uint32_t dwFourCC;
} PFM_FORMAT_INFO;

// filter: four-character codes each followed by ";" (e.g. "MPG2;MP4 ;"),
// null or empty for none. 1 when at least one format was loaded. A second
// call without PFMUninit appends a second set of groups.
MV_CAPI int PFMInit(const char* filter);
// Empties groups, formats and filter; safe without PFMInit.
MV_CAPI void PFMUninit(void);

MV_CAPI int PFMGetGroupCount(void);
MV_CAPI struct ProfileGroup* PFMGetGroupItem(int index);
MV_CAPI int PFMGetGroupInfo(struct ProfileGroup* group, PFM_GROUP_INFO* info);
MV_CAPI int PFMGetGroupForamtCount(struct ProfileGroup* group);
MV_CAPI const wchar_t* PFMGetGroupForamtItemName(struct ProfileGroup* group, int index);

MV_CAPI struct ProfileFormat* PFMGetFormat(const wchar_t* name);
MV_CAPI int PFMGetFormatInfo(struct ProfileFormat* format, PFM_FORMAT_INFO* info);
// value needs room for 512 characters, def for 128. 1 when the format has
// the setting; 0 with both texts emptied when it has not; 0 with nothing
// written for a null format.
MV_CAPI int PFMGetFormatSubInfo(struct ProfileFormat* format, const wchar_t* element,
                                wchar_t* value, wchar_t* def);
// The group file's default format, or null when none was read.
MV_CAPI const wchar_t* PFMGetDefaultFormatName(void);
