// The box walk and the container boxes of the movie box. A box whose size
// cannot make progress stops the walk; a child is bounded by its parent.
#include "Mp4Boxes.h"

#include <zlib.h>

#include <algorithm>
#include <vector>

#include "Mp4BoxReaders.h"
#include "PortTypes.h"

namespace {

// Calls body(type, payload) for each child box of a payload; body answers
// false to stop with failure. A size of 1 to 7 stops the loop.
template <class Body>
bool ForEachChild(ByteReader& p, Body body) {
  // Each turn needs a whole 8-byte header; fewer trailing bytes end the walk with success.
  while (p.Remaining() >= 8) {
    uint64_t size = p.U32BE();
    const uint32_t type = p.U32LE();
    // Size 0 means the box runs to the end of the payload. For example, with 20 bytes left after
    // the header the size becomes 28, giving a 20-byte child.
    if (size == 0) size = p.Remaining() + 8;
    // Sizes 1 to 7 stop the walk, including 1, since 64-bit sizes are not read at this level.
    if (size < 8) break;
    // A child that claims more than its parent still holds is cut to the parent's remaining bytes.
    ByteReader child = p.Sub(size_t(std::min<uint64_t>(size - 8, p.Remaining())));
    if (!body(type, child)) return false;
  }
  return true;
}

// ReadMdia succeeds only when "mdhd", "hdlr" and "minf" were each seen and read, and "minf" held
// an "stbl".
bool ReadMdia(ByteReader& p, Mp4Context* ctx) {
  if (p.Size() < 4 || !ctx) return false;
  bool mdhd = false, hdlr = false, minf = false;
  const bool ok = ForEachChild(p, [&](uint32_t type, ByteReader& c) {
    switch (type) {
      // Both readers fill the context's current track, the same one ReadTrak takes right after
      // "tkhd".
      case FourCC("mdhd"): mdhd = true; return mp4box::ReadMdhd(c, ctx->GetCurrentTrack());
      case FourCC("hdlr"): hdlr = true; return mp4box::ReadHdlr(c, ctx->GetCurrentTrack());
      case FourCC("minf"): {
        minf = true;
        if (c.Size() == 0) return false;
        bool stbl = false;
        // Inside "minf", only "stbl" is read, and each of its children goes to ReadStblChild.
        const bool good = ForEachChild(c, [&](uint32_t t, ByteReader& m) {
          if (t != FourCC("stbl")) return true;  // vmhd, smhd, dinf: nothing kept
          stbl = true;
          return ForEachChild(m, [&](uint32_t s, ByteReader& b) {
            return mp4box::ReadStblChild(s, b, ctx);
          });
        });
        return good && stbl;
      }
      default: return true;
    }
  });
  // A missing required box fails the media box even when every box present parsed.
  return ok && mdhd && hdlr && minf;
}

// "tkhd" must be the first child; any other first box fails the track, and with it the movie.
bool ReadTrak(ByteReader& p, Mp4Context* ctx, BoxMOOV* moov) {
  if (p.Size() < 4) return false;
  bool first = true, tkhd = false, mdia = false;
  Mp4Context::TRACK* track = nullptr;
  const bool ok = ForEachChild(p, [&](uint32_t type, ByteReader& c) {
    if (first) {
      first = false;
      if (type != FourCC("tkhd") || !mp4box::ReadTkhd(c, ctx)) return false;
      tkhd = true;
      track = ctx ? ctx->GetCurrentTrack() : nullptr;
      return true;
    }
    if (type != FourCC("mdia")) return true;  // edts, uuid and others are not read
    mdia = true;
    return ReadMdia(c, ctx);
  });
  if (!ok || !tkhd || !mdia) return false;
  // Only tracks with a nonzero ID are registered; a later track with the same ID replaces the
  // earlier one in the map.
  if (track && track->nTrackID != 0) moov->mapTracks[track->nTrackID] = track;
  return true;
}

// Declared ahead because ReadCmov reads the inflated movie through it.
bool ReadMoovBody(ByteReader& p, Mp4Context* ctx, BoxMOOV* moov, int depth);

// A zlib-compressed movie header; its movie box joins this one.
bool ReadCmov(ByteReader& p, Mp4Context* ctx, BoxMOOV* moov, int depth) {
  // The inflated movie is read at depth 1, so a "cmov" inside it fails.
  if (depth > 0) return false;  // no compressed header inside a compressed one
  const uint32_t dcomSize = p.U32BE();
  const uint32_t dcomType = p.U32LE();
  const uint32_t algorithm = p.U32LE();
  if (dcomType != FourCC("dcom") || algorithm != FourCC("zlib") || dcomSize < 12 || p.Overrun())
    return false;
  // The "dcom" box is at least its 12 bytes of size, type and algorithm; any rest is skipped.
  p.Skip(dcomSize - 12);
  uint64_t cmvdSize = p.U32BE();
  const uint32_t cmvdType = p.U32LE();
  const uint32_t inflated = p.U32BE();
  // "cmvd" has a 12-byte header: size, type and inflated length. Size 0 runs to the end of the
  // payload.
  if (cmvdSize == 0) cmvdSize = p.Remaining() + 12;
  // The packed size must be smaller than the inflated one; for example, cmvdSize 100 with inflated
  // 100 fails.
  if (cmvdType != FourCC("cmvd") || p.Overrun() || cmvdSize < 12 || cmvdSize >= inflated)
    return false;
  // zlib inflates at most about 1032 to 1.
  const uint64_t packed = std::min<uint64_t>(cmvdSize - 12, p.Remaining());
  // An inflated length of 1,032,000 needs at least 1000 packed bytes.
  if (packed == 0 || inflated > kMaxInflatedMoovBytes || inflated / 1032 > packed) return false;
  std::vector<uint8_t> out(inflated);
  uLongf outSize = inflated;
  // uncompress sets outSize to the bytes actually produced, and only those are read.
  if (uncompress(out.data(), &outSize, p.Current(), uLong(packed)) != Z_OK) return false;
  ByteReader inner(out.data(), outSize);
  // The inflated data starts with a movie box header whose type is not checked.
  const uint32_t size = inner.U32BE();
  inner.U32LE();
  if (size < 8 || inner.Overrun()) return true;
  ByteReader body = inner.Sub(std::min<size_t>(size - 8, inner.Remaining()));
  // Anything the inner read already stored in ctx and moov stays, even when it fails.
  ReadMoovBody(body, ctx, moov, depth + 1);  // its result is not used
  return true;
}

bool ReadMoovBody(ByteReader& p, Mp4Context* ctx, BoxMOOV* moov, int depth) {
  return ForEachChild(p, [&](uint32_t type, ByteReader& c) {
    switch (type) {
      case FourCC("mvhd"):
        if (!mp4box::ReadMvhd(c, ctx)) return false;
        moov->bHasMVHD = true;
        return true;
      case FourCC("trak"): return ReadTrak(c, ctx, moov);
      case FourCC("cmov"): return ReadCmov(c, ctx, moov, depth);
      default: return true;
    }
  });
}

// These are the types a QuickTime file may open with when it has no "ftyp".
bool IsQuickTimeStart(uint32_t type) {
  switch (type) {
    case FourCC("skip"): case FourCC("wide"): case FourCC("free"): case FourCC("pnot"):
    case FourCC("moov"): case FourCC("mdat"):
      return true;
    default:
      return false;
  }
}

}  // namespace

// The length takes up to 4 bytes of 7 bits each, with the high bit meaning more follow. For
// example, 0x81 0x05 gives (1<<7)|5 = 133 with headerBytes 3.
uint32_t MPEG4ReadDescr(ByteReader& r, int* tag, int* headerBytes) {
  *tag = r.U8();
  uint32_t length = 0;
  int bytes = 1;
  for (int i = 0; i < 4; ++i) {
    const uint8_t c = r.U8();
    ++bytes;
    length = (length << 7) | (c & 0x7F);
    if (!(c & 0x80)) break;
  }
  *headerBytes = bytes;
  return length;
}

// A movie needs an "mvhd" and at least one registered track.
bool Mp4ReadMoov(ByteReader payload, Mp4Context* context, BoxMOOV* moov) {
  if (!moov) return false;
  if (!ReadMoovBody(payload, context, moov, 0)) return false;
  return moov->bHasMVHD && !moov->mapTracks.empty();
}

// Mp4WalkFile needs a file of at least 20 bytes and both output objects. The first box decides the
// mode: "ftyp" is parsed for brands, a QuickTime start type sets MOV mode, and anything else
// fails. The walk then steps box by box until the end of the file.
bool Mp4WalkFile(const ReaderView& reader, Mp4Context* ctx, BoxMOOV* moov) {
  const int64_t length = reader.Length();
  if (length < 20 || !ctx || !moov) return false;
  uint8_t head[16];
  if (!reader.ReadAt(0, head, 8)) return false;
  ByteReader first(head, 8);
  uint64_t size = first.U32BE();
  const uint32_t type = first.U32LE();
  int64_t pos = 0;
  if (type == FourCC("ftyp")) {
    if (size == 0) size = uint64_t(length);
    if (size < 8 || size > uint64_t(length)) return false;
    std::vector<uint8_t> body(size_t(std::min<uint64_t>(size - 8, 4096)));
    if (!reader.ReadFull(body.data(), int(body.size())) ||
        !mp4box::ReadFtyp(ByteReader(body.data(), body.size()), ctx))
      return false;
    // The walk resumes after "ftyp"; on the QuickTime path pos stays 0, so the first box is
    // visited again.
    pos = int64_t(size);
  } else if (IsQuickTimeStart(type)) {
    ctx->SetMovMode();
  } else {
    return false;
  }
  bool found = false;
  while (pos < length) {
    if (!reader.ReadAt(pos, head, 8)) break;
    ByteReader h(head, 8);
    uint64_t box = h.U32BE();
    const uint32_t boxType = h.U32LE();
    int64_t header = 8;
    // Size 0 spans the rest of the file. Size 1 takes a 64-bit size after the header, which makes
    // the header 16 bytes.
    if (box == 0) {
      box = uint64_t(length - pos);
    } else if (box == 1) {
      if (!reader.ReadFull(head + 8, 8)) break;
      ByteReader big(head + 8, 8);
      box = big.U64BE();
      header = 16;
    }
    // Sizes that cannot hold their own header make no progress.
    if (box < uint64_t(header)) break;
    if (boxType == FourCC("moov")) {
      // A box cut by the end of the file is read as far as the file goes.
      const uint64_t inFile = uint64_t(std::max<int64_t>(0, length - pos - header));
      const uint64_t available = std::min<uint64_t>(box - uint64_t(header), inFile);
      if (available > uint64_t(kMaxMoovBytes)) return false;
      std::vector<uint8_t> body(static_cast<size_t>(available));
      if (!reader.ReadFull(body.data(), int(body.size()))) return false;
      *moov = BoxMOOV();
      if (!Mp4ReadMoov(ByteReader(body.data(), body.size()), ctx, moov)) return false;
      found = true;
    }
    // A box running past the end of the file ends the walk, after a "moov" has already been read
    // as far as the file goes.
    if (box > uint64_t(length - pos)) break;
    pos += int64_t(box);
  }
  if (found) ctx->BoundSampleCounts(length);
  return found;
}
