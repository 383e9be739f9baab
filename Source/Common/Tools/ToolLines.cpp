#include "ToolLines.h"

#include <cctype>
#include <cstdlib>

namespace toolrun {

namespace {

std::string Trimmed(const std::string& line) {
  const char* blanks = " \t\r\n\v\f";
  const size_t first = line.find_first_not_of(blanks);
  if (first == std::string::npos) return std::string();
  return line.substr(first, line.find_last_not_of(blanks) - first + 1);
}

bool StartsWith(const std::string& text, const char* head) { return text.rfind(head, 0) == 0; }

// The number before the first "%" of text, when there is one.
double PercentIn(const std::string& text) {
  const size_t sign = text.find('%');
  if (sign == std::string::npos) return -1;
  size_t begin = sign;
  while (begin > 0 && (isdigit(static_cast<unsigned char>(text[begin - 1])) || text[begin - 1] == '.')) --begin;
  if (begin == sign) return -1;
  const double value = strtod(text.substr(begin, sign - begin).c_str(), nullptr);
  return value >= 0 && value <= 100 ? value : -1;
}

// The tagged lines of the dvdauthor family.
ToolLine Tagged(const std::string& line) {
  ToolLine out;
  out.text = Trimmed(line);
  if (out.text.empty()) return out;
  // An error may follow a status line's "\r" on the same line.
  if (out.text.find("ERR:") != std::string::npos)
    out.kind = ToolLine::kError;
  else if (StartsWith(out.text, "WARN:"))
    out.kind = ToolLine::kWarning;
  else if (StartsWith(out.text, "STAT:"))
    out.kind = ToolLine::kStatus;
  else if (StartsWith(out.text, "INFO:"))
    out.kind = ToolLine::kInfo;
  else
    out.kind = ToolLine::kText;
  if (out.kind == ToolLine::kStatus) out.percent = PercentIn(out.text);
  return out;
}

}  // namespace

ToolLine SpumuxLine(const std::string& line) { return Tagged(line); }

ToolLine DvdauthorLine(const std::string& line) { return Tagged(line); }

ToolLine GenisoimageLine(const std::string& line) {
  ToolLine out;
  out.text = Trimmed(line);
  if (out.text.empty()) return out;
  const size_t done = out.text.find("% done");
  if (done != std::string::npos && (out.percent = PercentIn(out.text)) >= 0) {
    out.kind = ToolLine::kProgress;
  } else if (StartsWith(out.text, "I:")) {
    out.kind = ToolLine::kInfo;
  } else if (StartsWith(out.text, "genisoimage:") || StartsWith(out.text, "mkisofs:")) {
    const bool warning = out.text.find(": Warning") != std::string::npos;
    out.kind = warning ? ToolLine::kWarning : ToolLine::kError;
  } else {
    out.kind = ToolLine::kText;
  }
  return out;
}

}  // namespace toolrun
