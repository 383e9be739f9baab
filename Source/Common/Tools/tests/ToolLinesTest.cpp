// What the lines of spumux, dvdauthor and genisoimage say: recorded output
// of the real tools (fixtures/record.sh), read through the runner as the
// builder and the burner read it, then single lines as a table.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "TestFiles.h"
#include "ToolLines.h"
#include "ToolRunner.h"

namespace {

using toolrun::ToolLine;

// The fixture's lines as the runner gives them, through the filter.
std::vector<ToolLine> Recorded(const char* name, ToolLine (*filter)(const std::string&)) {
  // The fixture is streamed by cat on standard output, so each recorded line, whether it ended in
  // "\n", "\r" or "\r\n", is split exactly as RelayLines splits a live tool's output.
  toolrun::ToolRunner run;
  run.SetRead(toolrun::ToolRunner::kReadStdout);
  EXPECT_TRUE(run.Start("/bin/cat", {mvtest::SourceDir() + "/fixtures/" + name}));
  std::vector<ToolLine> lines;
  // The abort callback never fires, so RelayLines relays until cat has ended and the pipe is
  // drained; each line is classified by the filter before it is stored, keeping the recorded
  // order.
  run.RelayLines([] { return false; }, [&](const std::string& line) { lines.push_back(filter(line)); });
  // cat exits with status 0 only when it could open the fixture, so a wrong path fails here as
  // well as in the empty check below.
  EXPECT_TRUE(run.EndedWell());
  EXPECT_FALSE(lines.empty()) << name;
  return lines;
}

// Keeps the texts of one kind in their original order, so a test can compare them with an exact
// vector.
std::vector<std::string> OfKind(const std::vector<ToolLine>& lines, ToolLine::Kind kind) {
  std::vector<std::string> texts;
  for (const ToolLine& l : lines)
    if (l.kind == kind) texts.push_back(l.text);
  return texts;
}

TEST(ToolLines, SpumuxGoodRun) {
  const std::vector<ToolLine> lines = Recorded("spumux-good.txt", toolrun::SpumuxLine);
  EXPECT_TRUE(OfKind(lines, ToolLine::kError).empty());
  // The status ends in "\r"; the note after it is a line of its own.
  EXPECT_EQ(OfKind(lines, ToolLine::kStatus), std::vector<std::string>{"STAT: 0:00:00.000"});
  // Only the last informational line is compared exactly; ASSERT_FALSE stops the test first, so
  // back() is never called on an empty vector.
  const std::vector<std::string> infos = OfKind(lines, ToolLine::kInfo);
  ASSERT_FALSE(infos.empty());
  EXPECT_EQ(infos.back(), "INFO: 1 subtitles added, 0 subtitles skipped, stream: 32, offset: 0.54");
  // The recording is expected to begin with a line the filter leaves as plain text.
  EXPECT_EQ(lines.front().kind, ToolLine::kText);
}

// spumux exits with 0 after this: the "ERR:" line alone tells the failure.
TEST(ToolLines, SpumuxErrorRun) {
  const std::vector<ToolLine> lines = Recorded("spumux-err.txt", toolrun::SpumuxLine);
  // The double space after "ERR:" survives, so the filter keeps spacing inside a line and trims
  // only its ends.
  EXPECT_EQ(OfKind(lines, ToolLine::kError), std::vector<std::string>{"ERR:  Unable to open file missing.png"});
  EXPECT_EQ(OfKind(lines, ToolLine::kWarning), std::vector<std::string>{"WARN: Bad image,  skipping line -1"});
}

TEST(ToolLines, DvdauthorGoodRun) {
  const std::vector<ToolLine> lines = Recorded("dvdauthor-good.txt", toolrun::DvdauthorLine);
  EXPECT_TRUE(OfKind(lines, ToolLine::kError).empty());
  // Rewriting with "\r" yields many status lines, so std::find only requires that one known value
  // is among them.
  const std::vector<std::string> stats = OfKind(lines, ToolLine::kStatus);
  // The VOBU count is rewritten in place with "\r".
  EXPECT_NE(std::find(stats.begin(), stats.end(), "STAT: VOBU 4 at 0MB, 1 PGCs"), stats.end());
  EXPECT_EQ(OfKind(lines, ToolLine::kWarning).size(), 5u);
  EXPECT_FALSE(OfKind(lines, ToolLine::kEmpty).empty());
  // A line is kEmpty exactly when its stored text is empty, so blank lines must come back with no
  // text at all.
  for (const ToolLine& l : lines) EXPECT_EQ(l.kind == ToolLine::kEmpty, l.text.empty());
}

TEST(ToolLines, DvdauthorErrorRun) {
  const std::vector<ToolLine> lines = Recorded("dvdauthor-err.txt", toolrun::DvdauthorLine);
  EXPECT_EQ(OfKind(lines, ToolLine::kError),
            std::vector<std::string>{"ERR:  2 opening input video file \"missing.mpg\" -- No such file or directory"});
}

TEST(ToolLines, GenisoimageGoodRun) {
  const std::vector<ToolLine> lines = Recorded("genisoimage-good.txt", toolrun::GenisoimageLine);
  EXPECT_TRUE(OfKind(lines, ToolLine::kError).empty());
  std::vector<double> percents;
  for (const ToolLine& l : lines)
    if (l.kind == ToolLine::kProgress) percents.push_back(l.percent);
  ASSERT_FALSE(percents.empty());
  // Each percentage must lie strictly between 0 and 100 and rise strictly over the one before, so
  // a repeated or reset value fails.
  for (size_t i = 0; i < percents.size(); ++i) {
    EXPECT_GT(percents[i], 0.0);
    EXPECT_LT(percents[i], 100.0);
    if (i) {
      EXPECT_GT(percents[i], percents[i - 1]);
    }
  }
  EXPECT_EQ(lines.front().kind, ToolLine::kInfo);
  // find returns 6 only when "extents written" starts at offset 6, so exactly six characters
  // precede it in the last line.
  EXPECT_EQ(lines.back().text.find("extents written"), 6u);
}

TEST(ToolLines, GenisoimageErrorRun) {
  const std::vector<ToolLine> lines = Recorded("genisoimage-err.txt", toolrun::GenisoimageLine);
  EXPECT_EQ(OfKind(lines, ToolLine::kError),
            std::vector<std::string>{"genisoimage: No such file or directory. Invalid node - 'no-such-folder'."});
}

// One table row: the raw line, the filter to apply, and the expected kind, trimmed text and
// percent, with -1 where the line carries none.
struct LineCase {
  const char* line;
  ToolLine (*filter)(const std::string&);
  ToolLine::Kind kind;
  const char* text;
  double percent;
};

TEST(ToolLines, SingleLinesAsATable) {
  // Blanks around a line are trimmed; an "ERR:" later in a line outranks a leading "STAT:"; "%
  // done" with no number stays plain text; a line from the other program name still counts as an
  // error.
  const LineCase cases[] = {
      {"", toolrun::DvdauthorLine, ToolLine::kEmpty, "", -1},
      {"   \t", toolrun::SpumuxLine, ToolLine::kEmpty, "", -1},
      {"STAT: fixing VOBU at 12MB (3/10, 30%)", toolrun::DvdauthorLine, ToolLine::kStatus,
       "STAT: fixing VOBU at 12MB (3/10, 30%)", 30},
      {"STAT: VOBU 4 at 0MB, 1 PGCs", toolrun::DvdauthorLine, ToolLine::kStatus, "STAT: VOBU 4 at 0MB, 1 PGCs", -1},
      {"  WARN: odd  ", toolrun::DvdauthorLine, ToolLine::kWarning, "WARN: odd", -1},
      {"STAT: 0:00:00.000 ERR:  late", toolrun::SpumuxLine, ToolLine::kError, "STAT: 0:00:00.000 ERR:  late", -1},
      {"CHAPTERS: VTS[1/1] 0.000", toolrun::DvdauthorLine, ToolLine::kText, "CHAPTERS: VTS[1/1] 0.000", -1},
      {" 9.61% done, estimate finish Wed Dec 16 10:49:13 2026", toolrun::GenisoimageLine, ToolLine::kProgress,
       "9.61% done, estimate finish Wed Dec 16 10:49:13 2026", 9.61},
      {"% done", toolrun::GenisoimageLine, ToolLine::kText, "% done", -1},
      {"genisoimage: Warning: creating filesystem with Joliet extensions", toolrun::GenisoimageLine,
       ToolLine::kWarning, "genisoimage: Warning: creating filesystem with Joliet extensions", -1},
      {"mkisofs: cannot run genisoimage: No such file or directory", toolrun::GenisoimageLine, ToolLine::kError,
       "mkisofs: cannot run genisoimage: No such file or directory", -1},
  };
  for (const LineCase& c : cases) {
    // Each row is checked on its own; the raw line is streamed into every message so a failure
    // names its row.
    const ToolLine l = c.filter(c.line);
    EXPECT_EQ(l.kind, c.kind) << c.line;
    EXPECT_EQ(l.text, c.text) << c.line;
    // EXPECT_DOUBLE_EQ allows only a few units of rounding, so a percentage parsed from "9.61"
    // must equal the literal 9.61.
    EXPECT_DOUBLE_EQ(l.percent, c.percent) << c.line;
  }
}

}  // namespace
