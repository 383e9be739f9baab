#pragma once
// Symbols are hidden by default; a deliverable's interface is marked with
// these. Functions other libraries look up by name are C-linked.
#define MV_EXPORT __attribute__((visibility("default")))
#ifdef __cplusplus
#define MV_CAPI extern "C" MV_EXPORT
#else
#define MV_CAPI MV_EXPORT
#endif
