// Plays a DVD-Video folder from first play through libdvdnav the way a
// player would, pressing one scripted button at each menu that has buttons,
// and prints what it reached, one token per program chain started:
//   M<pgc>        a video manager menu      S<pgc>        a title set menu
//   T<title>      a title                   STOP          playback ended
//   T<title>c<n>  a title entered at its chapter n (n > 1)
//   END           the script ran out at a menu
//   LIMIT         the step limit was reached (the disc loops)
// Script tokens: a button number to press, or "w" to wait at that menu.
//   dvd_walk <dvd folder> [token ...]
#include <dvdnav/dvdnav.h>
#include <dvdread/ifo_read.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr long kMaxSteps = 400000;  // blocks and events read
constexpr size_t kMaxTokens = 60;   // program chains started

// The video manager menu whose cells hold the sector, from its IFO: before
// a title set was entered libdvdnav cannot tell the chain itself.
int MenuPgcBySector(ifo_handle_t* vmg, uint32_t sector) {
  if (!vmg || !vmg->pgci_ut || vmg->pgci_ut->nr_of_lus == 0) return 0;
  const pgcit_t* table = vmg->pgci_ut->lu[0].pgcit;
  for (int k = 0; table && k < table->nr_of_pgci_srp; ++k) {
    const pgc_t* pgc = table->pgci_srp[k].pgc;
    for (int c = 0; pgc && pgc->cell_playback && c < pgc->nr_of_cells; ++c)
      if (pgc->cell_playback[c].first_sector <= sector && sector <= pgc->cell_playback[c].last_sector) return k + 1;
  }
  return 0;
}

std::string Where(dvdnav_t* nav, ifo_handle_t* vmg) {
  int32_t title = 0, pgcn = 0, pgn = 0, part = 0;
  if (dvdnav_is_domain_vts(nav)) {
    dvdnav_current_title_info(nav, &title, &part);
    return "T" + std::to_string(title) + (part > 1 ? "c" + std::to_string(part) : "");
  }
  if (dvdnav_current_title_program(nav, &title, &pgcn, &pgn) != DVDNAV_STATUS_OK && dvdnav_is_domain_vmgm(nav)) {
    const pci_t* pci = dvdnav_get_current_nav_pci(nav);
    pgcn = pci ? MenuPgcBySector(vmg, pci->pci_gi.nv_pck_lbn) : 0;
  }
  if (dvdnav_is_domain_vmgm(nav)) return "M" + std::to_string(pgcn);
  if (dvdnav_is_domain_vtsm(nav)) {
    return "S" + std::to_string(pgcn);
  }
  return "FP";
}

// The chain being played, told apart from the one before.
std::string Chain(dvdnav_t* nav) {
  int32_t title = 0, pgcn = 0, pgn = 0;
  dvdnav_current_title_program(nav, &title, &pgcn, &pgn);
  const char* domain = dvdnav_is_domain_vts(nav) ? "T" : dvdnav_is_domain_vtsm(nav) ? "S" : "M";
  return std::string(domain) + std::to_string(title) + "/" + std::to_string(pgcn);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    fprintf(stderr, "usage: dvd_walk <dvd folder> [button|w ...]\n");
    return 64;
  }
  std::vector<std::string> script(argv + 2, argv + argc);
  size_t next = 0;
  dvdnav_t* nav = nullptr;
  if (dvdnav_open(&nav, argv[1]) != DVDNAV_STATUS_OK) {
    fprintf(stderr, "dvd_walk: cannot open %s\n", argv[1]);
    return 65;
  }
  dvdnav_set_PGC_positioning_flag(nav, 1);
  dvd_reader_t* reader = DVDOpen(argv[1]);
  ifo_handle_t* vmg = reader ? ifoOpen(reader, 0) : nullptr;
  std::vector<std::string> trace;
  bool acted = true;  // the current chain's buttons were handled
  bool inMenu = false;
  bool pending = false;  // a chain started; its token follows
  std::string chain;     // the chain of the last cell
  int rc = 2;
  std::vector<uint8_t> block(DVD_VIDEO_LB_LEN);
  for (long step = 0; step < kMaxSteps && trace.size() < kMaxTokens; ++step) {
    int32_t event = 0, len = 0;
    if (dvdnav_get_next_block(nav, block.data(), &event, &len) != DVDNAV_STATUS_OK) {
      fprintf(stderr, "dvd_walk: %s\n", dvdnav_err_to_string(nav));
      trace.push_back("ERROR");
      rc = 3;
      break;
    }
    if (event == DVDNAV_STOP) {
      trace.push_back("STOP");
      rc = 0;
      break;
    }
    if (event == DVDNAV_STILL_FRAME) {
      dvdnav_still_skip(nav);
    } else if (event == DVDNAV_WAIT) {
      dvdnav_wait_skip(nav);
    } else if (event == DVDNAV_CELL_CHANGE) {
      const auto* cell = reinterpret_cast<const dvdnav_cell_change_event_t*>(block.data());
      // The position is known from the chain's first navigation packet on.
      // A chain entered at a later chapter starts at a later cell.
      const std::string now = Chain(nav);
      if (cell->cellN == 1 || now != chain) pending = true;
      chain = now;
    } else if (event == DVDNAV_NAV_PACKET && pending) {
      pending = false;
      trace.push_back(Where(nav, vmg));
      inMenu = !dvdnav_is_domain_vts(nav);
      acted = !inMenu;
    }
    if (event == DVDNAV_NAV_PACKET && inMenu && !acted) {
      pci_t* pci = dvdnav_get_current_nav_pci(nav);
      if (pci && pci->hli.hl_gi.btn_ns > 0) {
        acted = true;
        if (next >= script.size()) {
          trace.push_back("END");
          rc = 0;
          break;
        }
        const std::string& token = script[next++];
        if (token != "w") dvdnav_button_select_and_activate(nav, pci, atoi(token.c_str()));
      }
    }
  }
  if (rc == 2) trace.push_back("LIMIT");
  std::string line;
  for (const std::string& t : trace) line += (line.empty() ? "" : " ") + t;
  // libdvdread writes notices of its own on standard output.
  printf("WALK: %s\n", line.c_str());
  if (vmg) ifoClose(vmg);
  if (reader) DVDClose(reader);
  dvdnav_close(nav);
  return rc;
}
