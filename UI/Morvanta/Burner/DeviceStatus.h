#pragma once
// A drive's medium status as the discburner library reports it.
#include <cstddef>
#include <cstdint>

struct DeviceStatus {
  int32_t present = 0;
  char medium[260] = {0};
  int32_t writable = 0;
  int32_t erasable = 0;
  int32_t blank = 0;
  uint32_t freeBlocks = 0;  // 2048-byte blocks, as the next two
  uint32_t usedBlocks = 0;
  uint32_t capacityBlocks = 0;
};

// False when the library could not read it.
bool ReadDeviceStatus(int device, DeviceStatus* out);

// Copies a NUL-terminated text of at most sourceCapacity bytes into a field,
// cut to fit with its terminator.
void CopyField(char* field, size_t fieldSize, const char* source, size_t sourceCapacity);
