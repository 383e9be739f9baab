#pragma once
// The in-memory sample index of one AVI stream: data positions (after the
// chunk header), sizes and key flags, in file order.
#include <cstdint>
#include <vector>

struct SingleIndex {
  int64_t llPos;
  uint32_t dwSize;
  uint32_t dwKey;
};

class CIndexList {
 public:
  void Add(int64_t position, uint32_t size, unsigned key) {
    if (size > m_largest) m_largest = size;
    m_total += size;
    if (key) m_keys.push_back(uint32_t(m_entries.size()));
    m_entries.push_back({position, size, key ? 1u : 0u});
  }
  void Clear() {
    m_entries.clear();
    m_keys.clear();
    m_total = 0;
    m_largest = 0;
  }
  // 0 without key entries, 1 when all are keys, else the widest gap.
  uint32_t GetMaxKeyDistance() const {
    if (m_keys.empty()) return 0;
    if (m_keys.size() == m_entries.size()) return 1;
    uint32_t widest = 0;
    for (size_t i = 1; i < m_keys.size(); ++i) {
      const uint32_t d = m_keys[i] - m_keys[i - 1];
      if (d > widest) widest = d;
    }
    return widest;
  }

  size_t Count() const { return m_entries.size(); }
  const SingleIndex& operator[](size_t i) const { return m_entries[i]; }
  const std::vector<uint32_t>& Keys() const { return m_keys; }
  uint64_t Total() const { return m_total; }
  uint32_t Largest() const { return m_largest; }

 private:
  std::vector<SingleIndex> m_entries;
  std::vector<uint32_t> m_keys;  // entry numbers, ascending
  uint64_t m_total = 0;
  uint32_t m_largest = 0;
};
