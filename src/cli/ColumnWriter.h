#pragma once

#include <ostream>
#include <string>
#include <string_view>

namespace tarvo::cli {

// Elastic tab stops for help tables and `configure list`: a cell is text
// ended by a tab; each column is aligned over a run of consecutive lines that
// have that column, to max(8, widest cell + 1) code points, padded with
// blanks. Text after a line's last tab is written as it is. Nothing reaches
// the stream before Flush.
class ColumnWriter {
 public:
  explicit ColumnWriter(std::ostream& out) : out_(out) {}
  void Write(std::string_view text) { buf_ += text; }
  void Flush();

 private:
  std::ostream& out_;
  std::string buf_;
};

// The whole of text formatted as ColumnWriter would write it.
std::string FormatColumns(std::string_view text);

}  // namespace tarvo::cli
