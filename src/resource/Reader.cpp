#include "resource/Reader.h"

#include <cstdio>
#include <ctime>
#include <ostream>
#include <utility>

#include "base/World.h"

namespace tarvo::resource {
namespace {

constexpr std::string_view kRoot = "api-meta";

}  // namespace

Reader::Reader(const Tree& tree, std::ostream& err, Clock clock)
    : tree_(&tree), err_(&err), clock_(std::move(clock)) {}

Result<std::string> Reader::ReadFrom(std::string_view path) const {
  std::string full(kRoot);
  full += '/';
  full += path;
  // The tree holds only clean relative paths, so an exact lookup already
  // finds nothing for "", "/x", "a//b", "./x" or "a/../x".
  if (auto data = tree_->Find(full)) return std::string(*data);
  if (tree_->IsDirectory(full)) return fail("read " + full + ": is a directory");
  return fail("open " + full + ": file does not exist");
}

Error Reader::fail(std::string text) const {
  const LocalTime t = clock_();
  char stamp[64];
  std::snprintf(stamp, sizeof stamp, "%04d/%02d/%02d %02d:%02d:%02d ", t.year, t.month, t.day,
                t.hour, t.minute, t.second);
  *err_ << stamp << "Error reading file: " << text << '\n' << std::flush;
  return Error::Plain(std::move(text));
}

}  // namespace tarvo::resource
