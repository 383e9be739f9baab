// The AMF0 walk of the script tag. Every step is checked against the tag's
// own bytes: a size that runs past them ends the parse.
#include "FlvMetadata.h"

#include <cmath>
#include <cstring>
#include <map>
#include <string>

#include "ByteReader.h"

namespace {

constexpr int kMaxKey = 63;
constexpr int kMaxDepth = 32;  // arrays inside arrays

enum AmfType {
  kNumber = 0,
  kBoolean = 1,
  kString = 2,
  kObject = 3,
  kReference = 7,
  kEcmaArray = 8,
  kStrictArray = 10,
  kDate = 11,
  kLongString = 12,
};

// An AMF0 number: a big-endian double; 0 when the bytes run out.
double ReadNumber(ByteReader& r) { return av_int2dbl(int64_t(r.U64BE())); }

// The numbers of the key-frame arrays by their array index. The times make
// the entries and the positions fill them in, whichever array comes first.
struct KeyframeLists {
  std::map<int, double> times;
  std::map<int, double> positions;

  void Add(const char* key, int arrayIndex, double value) {
    if (strcmp(key, "keyframes") == 0 || strcmp(key, "times") == 0)
      times.emplace(arrayIndex, value);
    else if (strcmp(key, "filepositions") == 0)
      positions.emplace(arrayIndex, value);
  }

  void MergeInto(FlvIndex* index) const {
    if (!index) return;
    std::map<int, int64_t> timeOf;
    for (const auto& t : times) {
      const double ms = t.second * 1000;
      if (!(ms >= -9e18 && ms <= 9e18)) continue;
      timeOf[t.first] = int64_t(ms);
      index->insert({int64_t(ms), 0});
    }
    for (const auto& p : positions) {
      if (!(p.second >= -9e18 && p.second <= 9e18)) continue;
      const auto t = timeOf.find(p.first);
      if (t != timeOf.end()) {
        index->find({t->second, 0})->position = int64_t(p.second);
      } else if (times.empty() && p.first >= 0 && size_t(p.first) < index->size()) {
        auto e = index->begin();
        std::advance(e, p.first);
        e->position = int64_t(p.second);
      }
    }
  }
};

// The size of a value (type byte included) of `n` bytes; may exceed n.
int64_t ValueSize(const char* key, const uint8_t* v, int64_t n, KeyframeLists* lists,
                  int arrayIndex, bool inArray, int depth) {
  if (n < 1) return 1;
  ByteReader value(v, size_t(n));
  switch (value.U8()) {
    case kNumber: {
      const double number = ReadNumber(value);
      if (!value.Overrun() && inArray && lists) lists->Add(key, arrayIndex, number);
      return 9;
    }
    case kBoolean:
      return 2;
    case kString:
    case kObject: {
      const uint32_t length = value.U16BE();
      return value.Overrun() ? 3 : 3 + int64_t(length);
    }
    case 4:
    case 5:
    case 6:
    case 9:
    case kDate:
      return 9;
    case kReference:
      return 3;
    case kEcmaArray:
      for (int64_t i = 0; i <= 255 && i + 3 < n; ++i)
        if (v[i + 1] == 0 && v[i + 2] == 0 && v[i + 3] == 9) return 4 + i;
      return 1;
    case kStrictArray: {
      const uint32_t count = value.U32BE();
      if (value.Overrun()) return 5;
      int64_t size = 5;
      if (depth >= kMaxDepth) return n + 1;
      // Every element takes a byte at least: a count beyond the bytes left
      // ends at the tag's end.
      for (uint32_t i = 0; i < count; ++i) {
        if (size >= n) return n + 1;
        size += ValueSize(key, v + size, n - size, lists, int(i), true, depth + 1);
      }
      return size;
    }
    case kLongString:
      return 5;
    default:
      return 1;
  }
}

}  // namespace

double av_int2dbl(int64_t bits) {
  double d;
  static_assert(sizeof(d) == sizeof(bits), "64-bit double");
  memcpy(&d, &bits, sizeof(d));
  return std::isfinite(d) ? d : 0.0;
}

int64_t ParseAmfData(const char* key, const uint8_t* value, int length, FlvIndex* index,
                     int arrayIndex) {
  if (!key || !value || length <= 0) return 1;
  KeyframeLists lists;
  const int64_t size = ValueSize(key, value, length, &lists, arrayIndex, false, 0);
  lists.MergeInto(index);
  return size;
}

void ParseMetaTag(double& frameRate, MEDIA_FILE_INFO* info, const uint8_t* tagData, int length,
                  FlvIndex* index) {
  if (!tagData || length < 1 || tagData[0] != kString) return;
  ByteReader r(tagData + 1, size_t(length - 1));
  KeyframeLists lists;
  char key[kMaxKey + 1];
  while (r.Has(2)) {
    const uint32_t keyLength = r.U16BE();
    if (!r.Has(keyLength + 1)) break;
    const bool fits = keyLength <= uint32_t(kMaxKey);
    if (fits) memcpy(key, r.Current(), keyLength);
    key[fits ? keyLength : 0] = 0;
    r.Skip(keyLength);
    const uint8_t type = r.U8();
    const uint8_t* v = r.Current();
    const int64_t n = int64_t(r.Remaining());
    ByteReader value = r;  // the value's own reads leave r at its start
    int64_t step = 0;
    switch (type) {
      case kNumber: {
        step = 8;
        const double number = ReadNumber(value);
        if (!value.Overrun() && fits) {
          if (strcmp(key, "duration") == 0) {
            if (info) {
              info->dDuration = number;
              if (info->nProgramCount > 0 && info->pPrograms) info->pPrograms[0].dDuration = number;
            }
          } else if (strcmp(key, "framerate") == 0) {
            frameRate = number;
          }
        }
        break;
      }
      case kBoolean:
        step = 1;
        break;
      case kString: {
        const uint32_t length = value.U16BE();
        step = value.Overrun() ? 2 : 2 + int64_t(length);
        break;
      }
      case kObject: {
        if (fits && strcmp(key, "keyframes") == 0) break;  // its pairs follow
        const uint32_t length = value.U16BE();
        if (value.Overrun()) {
          step = 2;
        } else {
          const int64_t inner = 2 + int64_t(length);
          step = inner < n ? inner + ValueSize(key, v + inner, n - inner, &lists, 0, false, 0)
                           : inner;
        }
        break;
      }
      case 4:
      case 5:
      case 6:
      case 9:
        step = 8;
        break;
      case kReference:
        step = 2;
        break;
      case kEcmaArray:
        step = 4;
        break;
      case kStrictArray: {
        const uint32_t count = value.U32BE();
        step = 4;
        if (value.Overrun()) break;
        uint32_t i = 0;
        for (; i < count && step < n; ++i)
          step += ValueSize(key, v + step, n - step, &lists, int(i), true, 1);
        if (i < count) step = n + 1;  // more elements than bytes
        break;
      }
      case kDate:
        step = 10;
        break;
      case kLongString:
        step = 4;
        break;
      default:
        step = 0;
        break;
    }
    if (step > n) break;
    r.Skip(size_t(step));
  }
  lists.MergeInto(index);
}
