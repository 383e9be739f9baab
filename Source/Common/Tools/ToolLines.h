#pragma once
// What the lines of the DVD tools say. spumux and dvdauthor tag their lines
// "INFO:", "STAT:", "WARN:" and "ERR:" (spumux carries on after an "ERR:"
// and still exits with 0); dvdauthor's "STAT:" progress ends in "\r" and
// may give "(n/m, p%)". genisoimage prints " 33.73% done, estimate finish
// ..." as it goes, "I: " notes, and its complaints under its own name.
#include <string>

namespace toolrun {

struct ToolLine {
  enum Kind { kEmpty, kText, kInfo, kStatus, kWarning, kError, kProgress };
  Kind kind = kEmpty;
  // The line without the blanks around it.
  std::string text;
  // How far the tool is, 0..100, when the line says; else -1.
  double percent = -1;
};

ToolLine SpumuxLine(const std::string& line);
ToolLine DvdauthorLine(const std::string& line);
ToolLine GenisoimageLine(const std::string& line);

}  // namespace toolrun
