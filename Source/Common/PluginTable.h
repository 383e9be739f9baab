#pragma once
// Pieces of the plug-in tables that DemuxPlugin.h and CodecPlugin.h build at
// compile time from a plug-in's list of formats.
#include <cstddef>
#include <cstdint>
#include <new>

#include "PortTypes.h"

namespace plugintable {

// Not constexpr on purpose: a table that reaches one of these does not
// compile.
inline void NameTooLongForItsField() {}
inline void FourCCNeedsFourCharacters() {}

// Copies a name into a fixed-size field with its terminator.
template <size_t N>
constexpr void CopyName(wchar_t (&field)[N], const wchar_t* name) {
  size_t i = 0;
  for (; name[i] && i + 1 < N; ++i) field[i] = name[i];
  if (name[i]) NameTooLongForItsField();
  field[i] = 0;
}

constexpr uint32_t FourCCOf(const char* text) {
  if (!text[0] || !text[1] || !text[2] || !text[3] || text[4]) FourCCNeedsFourCharacters();
  return MakeFourCC(text[0], text[1], text[2], text[3]);
}

// Overload rank for the bindings' choice among the shapes a class's methods
// may have: Prefer<2> is tried before Prefer<1>, and so on.
template <int N>
struct Prefer : Prefer<N - 1> {};
template <>
struct Prefer<0> {};

// What both hosts' bindings start from: the plug-in's object class and how
// one is made.
template <class T>
struct ObjectBinding {
  using Object = T;
  static T* New() { return new (std::nothrow) T; }
};

// A table as the hosts read it: the rows, then one all-zero row.
template <class Row, size_t N>
struct Table {
  Row rows[N + 1];
  constexpr const Row* data() const { return rows; }
};

// One row per format: its name and FourCC, then what fill(row, format)
// adds. Formats have `name` and `fourcc`; rows `szName` and `dwFourCC`.
template <class Row, class Format, size_t N, class Fill>
constexpr Table<Row, N> MakeTable(const Format (&formats)[N], Fill fill) {
  Table<Row, N> table{};
  for (size_t i = 0; i < N; ++i) {
    CopyName(table.rows[i].szName, formats[i].name);
    table.rows[i].dwFourCC = FourCCOf(formats[i].fourcc);
    fill(table.rows[i], formats[i]);
  }
  return table;
}

}  // namespace plugintable
