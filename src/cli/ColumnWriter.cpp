/*
 * Implements elastic tab stops. FormatColumns splits the text into lines and tab-ended cells, then
 * Formatter walks the columns left to right by recursion. At each level it fixes one column's
 * width over each unbroken run of lines that have that column, and writes out lines that lack it
 * using only the widths already fixed for columns to the left.
 */
#include "cli/ColumnWriter.h"

#include <vector>

#include "base/Strings.h"

namespace tarvo::cli {
namespace {

constexpr size_t kMinWidth = 8;
constexpr size_t kPadding = 1;

// newline is false only for a final segment that has no closing '\n'.
struct Line {
  std::vector<std::string_view> cells;  // tab-ended cells
  std::string_view rest;                // text after the last tab
  bool newline = false;
};

class Formatter {
 public:
  explicit Formatter(std::vector<Line> lines) : lines_(std::move(lines)) {}

  std::string Run() {
    format(0, lines_.size());
    return std::move(out_);
  }

 private:
  // Aligns the column widths_.size() over each run of lines in [line0, line1)
  // that have it, recursing into the columns to its right.
  void format(size_t line0, size_t line1) {
    // The recursion depth equals the number of fixed widths, so widths_.size() is the column this
    // call aligns.
    const size_t column = widths_.size();
    for (size_t i = line0; i < line1; ++i) {
      if (column >= lines_[i].cells.size()) continue;
      // Lines before this run lack the column, so they are written with the outer widths only.
      writeLines(line0, i);
      line0 = i;
      size_t width = kMinWidth;
      // For example, the cells "  a" and "  bb" give max(8, 3+1, 4+1) = 8. The run ends at the
      // first line with fewer cells.
      for (; i < line1 && column < lines_[i].cells.size(); ++i) {
        width = std::max(width, CodePointCount(lines_[i].cells[column]) + kPadding);
      }
      widths_.push_back(width);
      format(line0, i);
      widths_.pop_back();
      line0 = i;
      --i;  // the loop's ++i re-examines line i
    }
    writeLines(line0, line1);
  }

  void writeLines(size_t from, size_t to) {
    for (size_t i = from; i < to; ++i) {
      const Line& line = lines_[i];
      for (size_t j = 0; j < line.cells.size(); ++j) {
        out_ += line.cells[j];
        if (j < widths_.size()) {
          // Counting code points instead of bytes makes a two-character Chinese cell pad like two
          // columns. Cells in columns beyond widths_ are written without padding.
          const size_t w = CodePointCount(line.cells[j]);
          if (w < widths_[j]) out_.append(widths_[j] - w, ' ');
        }
      }
      out_ += line.rest;
      if (line.newline) out_ += '\n';
    }
  }

  std::vector<Line> lines_;
  std::vector<size_t> widths_;
  std::string out_;
};

}  // namespace

std::string FormatColumns(std::string_view text) {
  std::vector<Line> lines;
  size_t start = 0;
  // Text that ends with '\n' moves start past the end, so no empty trailing line is added. Empty
  // text gives no lines and an empty result.
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    const bool newline = end != std::string_view::npos;
    if (!newline) end = text.size();
    Line line;
    line.newline = newline;
    std::string_view body = text.substr(start, end - start);
    size_t cellStart = 0;
    for (size_t t = body.find('\t'); t != std::string_view::npos; t = body.find('\t', cellStart)) {
      line.cells.push_back(body.substr(cellStart, t - cellStart));
      cellStart = t + 1;
    }
    line.rest = body.substr(cellStart);
    lines.push_back(line);
    start = end + 1;
  }
  return Formatter(std::move(lines)).Run();
}

// Formats only what was buffered since the last Flush, so alignment never spans two flushes.
void ColumnWriter::Flush() {
  const std::string text = FormatColumns(buf_);
  out_.write(text.data(), static_cast<std::streamsize>(text.size()));
  buf_.clear();
}

}  // namespace tarvo::cli
