#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "base/Result.h"

namespace tarvo {

// The rest of an open file. Errors read "read <path>: <reason>".
Result<std::string> ReadAll(int fd, const std::string& path);
// A whole file. Errors read "open <path>: <reason>" or "read <path>: <reason>".
Result<std::string> ReadFile(const std::string& path);

// Writes all of data to fd, going on after interrupted and partial writes.
// path only names the file in the error: "write <path>: <reason>".
Status WriteAll(int fd, std::string_view data, std::string_view path);

// One directory, like mkdir(2). Errors read "mkdir <path>: <reason>".
Status MakeDirectory(const std::string& path, mode_t mode);
// The directory and its missing parents; an element that exists must be a
// directory (or a link to one). Errors name the element that failed.
Status MakeDirectories(const std::string& path, mode_t mode);

// Replaces the file at path with data so that a reader sees the old or the
// new text, never a mix, and a failure keeps the old file:
//  - a symbolic link is followed, so the link survives and its target changes;
//  - the text goes to a temporary file beside the target, created 0600,
//    then given the old file's mode (newFileMode for a new file), owner and
//    group, synced and renamed over the target;
//  - where a rename cannot work (the target is a mount point of its own) or
//    the directory takes no new entries while the file itself is writable,
//    the file is rewritten in place instead (truncated, written, synced);
//  - SIGINT, SIGTERM and SIGHUP during the save remove the temporary file
//    before they end the process; an in-place rewrite is finished first.
// Errors name the target: "open <path>: permission denied",
// "write <path>: file too large".
Status ReplaceFile(const std::string& path, std::string_view data, mode_t newFileMode);

// While it lives, SIGINT, SIGTERM and SIGHUP (where they would end the
// process) first remove the file at path, then end the process with the
// signal's usual status. One at a time; Release() when the file is gone or
// has been renamed.
class RemoveOnSignal {
 public:
  explicit RemoveOnSignal(const std::string& path);
  ~RemoveOnSignal();
  RemoveOnSignal(const RemoveOnSignal&) = delete;
  RemoveOnSignal& operator=(const RemoveOnSignal&) = delete;
  void Release();
};

// A new temporary file, open for writing, that receives a file's kept lines.
struct tempFile {
  int fd = -1;
  std::string path;
};
using tempFileMaker = std::function<Result<tempFile>()>;
// "complete-<digits>" in dir, created exclusively with mode 0600; the digits
// come from random (a uniform integer below its bound).
tempFileMaker systemTempFile(std::string dir, std::function<std::int64_t(std::int64_t)> random);

// home joined with name and cleaned lexically: no "//", no "." elements,
// ".." resolved, no trailing "/" ("" + ".bashrc" is ".bashrc").
std::string joinPath(const std::string& home, const std::string& name);

// Line-wise edits of a text file such as a shell start-up file. Lines end at
// LF with one CR before it dropped; a last line without LF counts. Errors
// read "<op> <path>: <reason>".
// Whether a whole line equals lookFor.
Result<bool> lineInFile(const std::string& name, const std::string& lookFor);
// Appends "\n", content and "\n"; a failed write puts the file back as it was.
Status appendToFile(const std::string& name, const std::string& content);
// Removes every line equal to content: the file is copied to "<name>.bck",
// the kept lines go to a temporary file which is copied back over name, and
// the backup is removed.
Status removeFromFile(const std::string& name, const std::string& content, const tempFileMaker& makeTemp);
// The kept lines, each ended by LF, in a new temporary file; returns its path.
Result<std::string> removeContentToTempFile(const std::string& name, const std::string& content,
                                            const tempFileMaker& makeTemp);
// A copy no more readable than its source.
Status copyFile(const std::string& src, const std::string& dst);
// The lines of data, as lineInFile reads them.
std::vector<std::string> splitLines(const std::string& data);

}  // namespace tarvo
