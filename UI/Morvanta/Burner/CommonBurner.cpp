/*
 * The four ISO and DVD burn methods of the base class return -1, and AllocBurnCtl always makes a
 * CMacBurner, whatever kind it is given.
 */
#include "CommonBurner.h"

#include "MacBurner.h"

int CCommonBurner::BurnToUDFIso(const char*) { return -1; }
int CCommonBurner::BurnTo9006Iso(const char*) { return -1; }
int CCommonBurner::BurnToDvd(int, unsigned) { return -1; }
int CCommonBurner::BurnIsoData(int, const char*, unsigned) { return -1; }

CCommonBurner* AllocBurnCtl(int) { return AllocMacBurn(); }
CCommonBurner* AllocMacBurn() { return new CMacBurner; }
void FreeBurnCtl(CCommonBurner* burner) { delete burner; }
