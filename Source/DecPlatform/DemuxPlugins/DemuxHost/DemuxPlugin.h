#pragma once
// How a demuxer plug-in declares itself. Its table file describes how the
// entries reach its demuxer class (a binding, in an unnamed namespace):
//
//   namespace {
//   struct WaveFile : demuxplugin::Binding<CWaveDemuxer> {
//     static MEDIA_FILE_INFO* FileInfo(STREAM_READER& r) { return WaveFileInfo(r); }
//   };
//   }  // namespace
//
// and then writes one line:
//
//   MV_DEMUX_PLUGIN(WaveFile, L"WAV File", "WAV ", 15, L".wav")
//
// which makes the demuxer table (one row, named "<name> Demuxer"), the
// media-information table and the nine C exports. A plug-in with more rows,
// or other names and priorities in its two tables, writes the three parts:
//
//   MV_DEMUX_TABLE(B, {L"MPG Lay-1 Audio File Demuxer", "MP1A", 15}, ...)
//   MV_FILE_INFO_TABLE(B, {L"MPG Lay-2 Audio File", "MP2A", L".mpa", 15}, ...)
//   MV_DEMUX_EXPORTS(B)
//
// The table rows point at functions local to the plug-in (the binding is in
// an unnamed namespace), so that a same-named export of another library in
// the process cannot stand in for them; the exports forward to the same
// functions.
#include <cstdint>

#include "DemuxInterface.h"
#include "Export.h"
#include "PluginTable.h"
#include "ReaderView.h"

namespace demuxplugin {

// The method shapes of the demuxer classes, tried in this order.
namespace shape {
using plugintable::Prefer;

template <class D>
auto Open(D& d, STREAM_READER& r, uint32_t fourcc, DEMUX_STYLE style, Prefer<2>)
    -> decltype(bool(d.Open(r, fourcc, style))) {
  return bool(d.Open(r, fourcc, style));
}
template <class D>
auto Open(D& d, STREAM_READER& r, uint32_t fourcc, DEMUX_STYLE style, Prefer<1>)
    -> decltype(bool(d.Open(&r, fourcc, style))) {
  return bool(d.Open(&r, fourcc, style));
}
template <class D>
auto Open(D& d, STREAM_READER& r, uint32_t, DEMUX_STYLE, Prefer<0>) -> decltype(bool(d.Open(r))) {
  return bool(d.Open(r));
}

template <class D>
auto Block(D& d, MEDIA_BLOCK* b, STREAM_GET_FLAG flag, Prefer<2>)
    -> decltype(int32_t(d.GetBlock(b, flag))) {
  return int32_t(d.GetBlock(b, flag));
}
template <class D>
auto Block(D& d, MEDIA_BLOCK* b, STREAM_GET_FLAG flag, Prefer<1>)
    -> decltype(int32_t(d.GetBlockData(b, flag))) {
  return int32_t(d.GetBlockData(b, flag));
}
template <class D>
auto Block(D& d, MEDIA_BLOCK* b, STREAM_GET_FLAG, Prefer<0>)
    -> decltype(int32_t(d.GetBlockData(b))) {
  return int32_t(d.GetBlockData(b));
}

template <class D>
auto Seek(D& d, int64_t position, int32_t flags, uint32_t streamID, Prefer<1>)
    -> decltype(int64_t(d.Seek(position, flags, streamID))) {
  return int64_t(d.Seek(position, flags, streamID));
}
template <class D>
auto Seek(D& d, int64_t position, int32_t flags, uint32_t, Prefer<0>)
    -> decltype(int64_t(d.Seek(position, flags))) {
  return int64_t(d.Seek(position, flags));
}

template <class D>
auto ExtraData(D& d, uint32_t streamID, Prefer<1>) -> decltype(d.GetExtraData(streamID)) {
  return d.GetExtraData(streamID);
}
template <class D>
EXTRA_DATA* ExtraData(D&, uint32_t, Prefer<0>) {
  return nullptr;
}

}  // namespace shape

// The binding a plug-in derives from. It finds the class's methods by their
// shapes: Open(reader, fourcc, style), Open(&reader, fourcc, style) or
// Open(reader) (true when usable); GetMaxBlockSize(); GetBlock(block, flag),
// GetBlockData(block, flag) or GetBlockData(block); Seek(position, flags,
// streamID) or Seek(position, flags); GetExtraData(streamID), or no extra
// data. Destroy deletes the object (its destructor closes it). A plug-in
// hides what differs with a member of the same name, and always gives
//   static MEDIA_FILE_INFO* FileInfo(STREAM_READER& reader);
template <class Demuxer>
struct Binding : plugintable::ObjectBinding<Demuxer> {
  // DemuxSeek's answer without a demuxer object.
  static constexpr int64_t kSeekWithoutDemuxer = 0;
  // Whether the demuxer table names GetExtraData (DemuxGetExtraData is
  // exported either way).
  static constexpr bool kListsExtraData = true;

  static bool Open(Demuxer& demux, STREAM_READER& reader, uint32_t fourcc, DEMUX_STYLE style) {
    return shape::Open(demux, reader, fourcc, style, plugintable::Prefer<2>());
  }
  // Called when Open fails, before the object is freed.
  static void OpenFailed(const STREAM_READER&) {}
  static int32_t MaxBlockSize(Demuxer& demux) { return demux.GetMaxBlockSize(); }
  static int32_t Block(Demuxer& demux, MEDIA_BLOCK* block, STREAM_GET_FLAG flag) {
    return shape::Block(demux, block, flag, plugintable::Prefer<2>());
  }
  static int64_t Seek(Demuxer& demux, int64_t position, int32_t flags, uint32_t streamID) {
    return shape::Seek(demux, position, flags, streamID, plugintable::Prefer<1>());
  }
  static EXTRA_DATA* ExtraData(Demuxer& demux, uint32_t streamID) {
    return shape::ExtraData(demux, streamID, plugintable::Prefer<1>());
  }
};

// The reader's file name, "" when it has none (for log lines).
inline const wchar_t* FileName(const STREAM_READER& reader) {
  const wchar_t* name = ReaderView(reader).FileName();
  return name ? name : L"";
}

// The entry points of the tables and the exports, and what each gives
// without an object: GetMaxBlockSize and GetBlock 0 (GetBlock also for a
// null block), DemuxSeek the binding's kSeekWithoutDemuxer, GetExtraData
// null, DemuxDestroy nothing.
template <class B>
struct Entries {
  using Object = typename B::Object;
  static Object* As(void* demux) { return static_cast<Object*>(demux); }

  static MEDIA_FILE_INFO* FileInfo(STREAM_READER reader) { return B::FileInfo(reader); }
  static void* Create(STREAM_READER reader, uint32_t fourcc, DEMUX_STYLE style,
                      const DEMUX_PARAM*) {
    Object* demux = B::New();
    if (demux && !B::Open(*demux, reader, fourcc, style)) {
      B::OpenFailed(reader);
      delete demux;
      demux = nullptr;
    }
    return demux;
  }
  static int32_t MaxBlockSize(void* demux) { return demux ? B::MaxBlockSize(*As(demux)) : 0; }
  static int32_t Block(void* demux, MEDIA_BLOCK* block, STREAM_GET_FLAG flag) {
    return demux && block ? B::Block(*As(demux), block, flag) : 0;
  }
  static int64_t Seek(void* demux, int64_t position, int32_t flags, uint32_t streamID) {
    return demux ? B::Seek(*As(demux), position, flags, streamID) : B::kSeekWithoutDemuxer;
  }
  static void Destroy(void* demux) { delete As(demux); }
  static EXTRA_DATA* ExtraData(void* demux, uint32_t streamID) {
    return demux ? B::ExtraData(*As(demux), streamID) : nullptr;
  }
};

struct DemuxFormat {
  const wchar_t* name;
  const char* fourcc;
  int32_t priority;
};

struct FileFormat {
  const wchar_t* name;
  const char* fourcc;
  const wchar_t* extensions;  // ".mpg;.mpeg;.vob"
  int32_t priority;
};

template <class B, size_t N>
constexpr plugintable::Table<DEMUX_INFO, N> DemuxTable(const DemuxFormat (&formats)[N]) {
  return plugintable::MakeTable<DEMUX_INFO>(formats, [](DEMUX_INFO& row, const DemuxFormat& f) {
    row.nPriority = f.priority;
    row.Create = &Entries<B>::Create;
    row.GetMaxBlockSize = &Entries<B>::MaxBlockSize;
    row.GetBlock = &Entries<B>::Block;
    row.Seek = &Entries<B>::Seek;
    row.Destroy = &Entries<B>::Destroy;
    row.GetExtraData = B::kListsExtraData ? &Entries<B>::ExtraData : nullptr;
  });
}

template <class B, size_t N>
constexpr plugintable::Table<FILE_INFO, N> FileInfoTable(const FileFormat (&formats)[N]) {
  return plugintable::MakeTable<FILE_INFO>(formats, [](FILE_INFO& row, const FileFormat& f) {
    plugintable::CopyName(row.szExtensions, f.extensions);
    row.nPriority = f.priority;
    row.GetFileInfo = &Entries<B>::FileInfo;
  });
}

}  // namespace demuxplugin

// The demuxer table g_DemuxInfoList; each row {name, FourCC, priority}.
#define MV_DEMUX_TABLE(Binding, ...)                                                \
  namespace {                                                                       \
  constexpr auto g_DemuxInfoList = demuxplugin::DemuxTable<Binding>({__VA_ARGS__}); \
  }

// The media-information table g_FileInfos; each row {name, FourCC,
// extensions, priority}.
#define MV_FILE_INFO_TABLE(Binding, ...)                                           \
  namespace {                                                                      \
  constexpr auto g_FileInfos = demuxplugin::FileInfoTable<Binding>({__VA_ARGS__}); \
  }

#define MV_DEMUX_EXPORTS(Binding)                                                              \
  MV_CAPI const FILE_INFO* QueryMediaInfo() { return g_FileInfos.data(); }                     \
  MV_CAPI const DEMUX_INFO* QueryDemuxFormatList() { return g_DemuxInfoList.data(); }          \
  MV_CAPI MEDIA_FILE_INFO* GetFileInfo(STREAM_READER reader) {                                 \
    return demuxplugin::Entries<Binding>::FileInfo(reader);                                    \
  }                                                                                            \
  MV_CAPI void* DemuxCreate(STREAM_READER reader, uint32_t fourcc, DEMUX_STYLE style,          \
                            const DEMUX_PARAM* param) {                                        \
    return demuxplugin::Entries<Binding>::Create(reader, fourcc, style, param);                \
  }                                                                                            \
  MV_CAPI int32_t DemuxGetMaxBlockSize(void* demux) {                                          \
    return demuxplugin::Entries<Binding>::MaxBlockSize(demux);                                 \
  }                                                                                            \
  MV_CAPI int32_t DemuxGetBlock(void* demux, MEDIA_BLOCK* block, STREAM_GET_FLAG flag) {       \
    return demuxplugin::Entries<Binding>::Block(demux, block, flag);                           \
  }                                                                                            \
  MV_CAPI int64_t DemuxSeek(void* demux, int64_t position, int32_t flags, uint32_t streamID) { \
    return demuxplugin::Entries<Binding>::Seek(demux, position, flags, streamID);              \
  }                                                                                            \
  MV_CAPI void DemuxDestroy(void* demux) { demuxplugin::Entries<Binding>::Destroy(demux); }    \
  MV_CAPI EXTRA_DATA* DemuxGetExtraData(void* demux, uint32_t streamID) {                      \
    return demuxplugin::Entries<Binding>::ExtraData(demux, streamID);                          \
  }

// A plug-in of one format whose two tables share name, FourCC and priority.
#define MV_DEMUX_PLUGIN(Binding, name, fourcc, priority, extensions) \
  MV_DEMUX_TABLE(Binding, {name L" Demuxer", fourcc, priority})      \
  MV_FILE_INFO_TABLE(Binding, {name, fourcc, extensions, priority})  \
  MV_DEMUX_EXPORTS(Binding)
