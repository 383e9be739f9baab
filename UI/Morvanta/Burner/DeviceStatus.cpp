/*
 * Decodes the library's fixed-size device status record into a DeviceStatus by reading each field
 * at the library's offsets. It also holds the bounded text copy that the burner code uses for
 * names and labels.
 */
#include "DeviceStatus.h"

#include <cstring>

#include "DiscBurner.h"

namespace {

// Copies four bytes from any offset, so the read does not depend on the record's alignment.
uint32_t UInt32At(const uint8_t* record, int offset) {
  uint32_t v;
  memcpy(&v, record + offset, sizeof v);
  return v;
}

int32_t Int32At(const uint8_t* record, int offset) { return static_cast<int32_t>(UInt32At(record, offset)); }

}  // namespace

bool ReadDeviceStatus(int device, DeviceStatus* out) {
  uint8_t record[BD_DEVICE_STATUS_SIZE] = {0};
  if (!BDGetDeviceStatus(device, record)) return false;
  // A zero no-medium flag means a disc is in the drive.
  out->present = Int32At(record, BD_STATUS_NO_MEDIUM) == 0;
  CopyField(out->medium, sizeof out->medium, reinterpret_cast<const char*>(record + BD_STATUS_MEDIUM_NAME),
            BD_STATUS_MEDIUM_NAME_CAPACITY);
  out->writable = Int32At(record, BD_STATUS_WRITABLE);
  out->erasable = Int32At(record, BD_STATUS_ERASABLE);
  out->blank = Int32At(record, BD_STATUS_BLANK);
  out->freeBlocks = UInt32At(record, BD_STATUS_FREE_BLOCKS);
  out->usedBlocks = UInt32At(record, BD_STATUS_USED_BLOCKS);
  out->capacityBlocks = UInt32At(record, BD_STATUS_CAPACITY_BLOCKS);
  return true;
}

void CopyField(char* field, size_t fieldSize, const char* source, size_t sourceCapacity) {
  if (fieldSize == 0) return;
  size_t n = strnlen(source, sourceCapacity);
  // With a fieldSize of 8 and a 20-byte source, 7 bytes are copied and the eighth byte holds the
  // terminator.
  if (n > fieldSize - 1) n = fieldSize - 1;
  memcpy(field, source, n);
  field[n] = '\0';
}
