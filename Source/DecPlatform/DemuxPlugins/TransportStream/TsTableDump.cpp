// The association and program map tables as the probe prints them to
// standard output. Every text here is the system's own and goes through
// FixedOutput.h unchanged ("auxillary" included).
#include "TsTableDump.h"

#include <stdbool.h>
#include <stdint.h>
#include <sys/types.h>  // ssize_t, size_t for the libdvbpsi headers
// clang-format off
#include <dvbpsi/dvbpsi.h>
#include <dvbpsi/psi.h>
#include <dvbpsi/descriptor.h>
#include <dvbpsi/pat.h>
#include <dvbpsi/pmt.h>
// clang-format on

#include "FixedOutput.h"
#include "TsProbe.h"

namespace {

// Maps a stream_type to the name of its standard. Values 0 to 14 index the table, and 0x80 and
// above are user private. Everything else, negatives included, is reserved: 0x02 gives "ISO/IEC
// 13818-2 Video", while 0x1b (27) gives "ISO/IEC 13818-1 reserved".
const char* StandardName(int streamType) {
  static const char* const kNames[] = {
      "Reserved",
      "ISO/IEC 11172 Video",
      "ISO/IEC 13818-2 Video",
      "ISO/IEC 11172 Audio",
      "ISO/IEC 13818-3 Audio",
      "ISO/IEC 13818-1 Private Section",
      "ISO/IEC 13818-1 Private PES data packets",
      "ISO/IEC 13522 MHEG",
      "ISO/IEC 13818-1 Annex A DSM CC",
      "H222.1",
      "ISO/IEC 13818-6 type A",
      "ISO/IEC 13818-6 type B",
      "ISO/IEC 13818-6 type C",
      "ISO/IEC 13818-6 type D",
      "ISO/IEC 13818-1 auxillary",
  };
  if (streamType >= 0 && streamType < int(sizeof(kNames) / sizeof(kNames[0])))
    return kNames[streamType];
  return streamType >= 0x80 ? "User Private" : "ISO/IEC 13818-1 reserved";
}

// Prints one line per descriptor: the IOD and CA tags by name, and any other tag as unknown with
// its value in hex.
void DumpDescriptor(const dvbpsi_descriptor_t* d) {
  constexpr uint8_t kIod = 0x1d;
  constexpr uint8_t kCa = 0x09;
  if (d->i_tag == kIod) {
    PrintFixedOut(" * descriptor : IOD (0x1d)\r");
  } else if (d->i_tag == kCa) {
    // The system identifier is the first two data bytes; a shorter
    // descriptor has none.
    const unsigned id =
        d->i_length >= 2 && d->p_data ? unsigned(d->p_data[0]) << 8 | d->p_data[1] : 0;
    // The identifier is read big-endian, so data bytes 0x0B then 0x00 print as SysID 0xb00.
    PrintFixedOut(" * descriptor : CA (0x9) SysID 0x%x\r\n", id);
  } else {
    PrintFixedOut(" * descriptor : unknown (0x%x)\r\n", unsigned(d->i_tag));
  }
}

}  // namespace

// Prints the table's header, then one row per program in the order of the p_next list. A table
// with no programs prints only the header lines.
void DumpPat(const dvbpsi_pat_s* table) {
  PrintFixedOut("\n");
  PrintFixedOut("New PAT");
  PrintFixedOut("  transport_stream_id : %d\n", int(table->i_ts_id));
  PrintFixedOut("  version_number      : %d\n", int(table->i_version));
  PrintFixedOut("    | program_number @ [NIT|PMT]_PID");
  for (const dvbpsi_pat_program_t* p = table->p_first_program; p; p = p->p_next)
    PrintFixedOut("    | %14d @ 0x%x (%d)\n", int(p->i_number), unsigned(p->i_pid), int(p->i_pid));
  PrintFixedOut("  active              : %d\n", int(table->b_current_next));
}

// Prints the program's header and one row per elementary stream, then the descriptors of the
// program. The descriptor lists of the individual streams are not walked.
void DumpPmt(const dvbpsi_pmt_s* table) {
  PrintFixedOut("\n");
  PrintFixedOut("New active PMT");
  PrintFixedOut("  program_number : %d\n", int(table->i_program_number));
  PrintFixedOut("  version_number : %d\n", int(table->i_version));
  PrintFixedOut("  PCR_PID        : 0x%x (%d)\n", unsigned(table->i_pcr_pid),
                int(table->i_pcr_pid));
  PrintFixedOut("    | type @ elementary_PID");
  for (const dvbpsi_pmt_es_t* es = table->p_first_es; es; es = es->p_next) {
    // FindStreamType gives the demuxer's own name for the type; a type with no row prints an empty
    // last column.
    const TsStreamType* row = FindStreamType(es->i_type);
    PrintFixedOut("    | 0x%02x (%s) @ 0x%x (%d) \t%s\n", unsigned(es->i_type),
                  StandardName(es->i_type), unsigned(es->i_pid), int(es->i_pid),
                  row ? row->name : "");
  }
  for (const dvbpsi_descriptor_t* d = table->p_first_descriptor; d; d = d->p_next)
    DumpDescriptor(d);
}
