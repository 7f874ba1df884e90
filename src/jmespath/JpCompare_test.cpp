// Compares results with jp, an independent JMESPath implementation, on cases
// the compliance suite does not cover. jp reads numbers as doubles, so
// numbers are compared as doubles here; exact digits are tested elsewhere.
// Skipped when jp is not installed. An object's members have no order, and
// jp lists them in a random one: cases sort what comes from objects.

#include <gtest/gtest.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "jmespath/Jmespath.h"
#include "json/Json.h"

// Runs each expression through both this library and the jp program over the same JSON document
// and checks that both succeed or both fail. When both succeed, it also checks that the results
// are equal. findJp locates jp on PATH. runJp writes nothing itself: it spawns jp against a
// temporary file holding the data, passing this process's environment through environ.
// numbersAsDoubles rewrites every number on both sides as its double value before each result is
// written with WriteCompactSorted, so that text comparison ignores digits jp cannot keep.
extern char** environ;

namespace tarvo::jmespath {
namespace {

namespace fs = std::filesystem;

// Splits PATH on ':' and returns the first "<dir>/jp" that is executable; "/a:/b" tries "/a/jp"
// then "/b/jp". Without PATH it searches "/usr/bin:/bin". An empty result means jp was not found,
// which the test turns into a skip.
std::string findJp() {
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/bin:/bin";
  size_t start = 0;
  // Using <= lets an empty segment after a trailing ':' be tried too; after the last segment start
  // becomes size + 1 and the loop ends.
  while (start <= dirs.size()) {
    size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    const std::string candidate = dirs.substr(start, end - start) + "/jp";
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
    start = end + 1;
  }
  return "";
}

// ok is true only when jp was spawned and exited normally with status 0; a default Outcome,
// returned on pipe or spawn failure, counts as a failure with no output.
struct Outcome {
  bool ok = false;
  std::string output;
};

// Runs jp -f file expression; no shell, so the expression needs no quoting.
Outcome runJp(const std::string& jp, const std::string& file, const std::string& expression) {
  // jp writes its stdout into the pipe. Its stderr goes to /dev/null, so error messages never
  // reach the text parsed as JSON.
  int pipeFds[2];
  if (pipe(pipeFds) != 0) return {};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
  // The child closes its copy of the read end so that only this process holds it.
  posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  // -c asks jp for compact output; the expression is passed as one argv entry.
  std::vector<std::string> args = {jp, "-c", "-f", file, expression};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, jp.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent must close the write end before reading, otherwise read would never see end of file
  // after jp exits.
  close(pipeFds[1]);
  Outcome out;
  char buf[4096];
  ssize_t n;
  while ((n = read(pipeFds[0], buf, sizeof buf)) > 0) out.output.append(buf, static_cast<size_t>(n));
  close(pipeFds[0]);
  // The read end is closed before this check, so a failed spawn leaves no descriptor open.
  if (spawned != 0) return {};
  int status = 0;
  waitpid(pid, &status, 0);
  // A jp killed by a signal or exiting nonzero counts as not ok.
  out.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return out;
}

// Recursively replaces each number with one built from FormatDouble of its double value, so
// 9007199254740993 and 9007199254740992 come out identical, as jp sees them. Arrays and objects
// are rebuilt in their original order; every other kind is returned unchanged.
json::Value numbersAsDoubles(const json::Value& v) {
  switch (v.kind()) {
    case json::Value::Kind::kNumber: return json::Value::Number(json::FormatDouble(v.AsDouble()));
    case json::Value::Kind::kArray: {
      std::vector<json::Value> items;
      for (const json::Value& item : v.Items()) items.push_back(numbersAsDoubles(item));
      return json::Value::Array(std::move(items));
    }
    case json::Value::Kind::kObject: {
      std::vector<json::Value::Member> members;
      for (const auto& m : v.Members()) members.emplace_back(m.first, numbersAsDoubles(m.second));
      return json::Value::Object(std::move(members));
    }
    default: return v;
  }
}

TEST(JpCompare, SameResults) {
  const std::string jp = findJp();
  if (jp.empty()) GTEST_SKIP() << "jp is not installed";

  // Holds integers beyond the 53-bit double range, non-ASCII strings, an eight-level object
  // nesting, and items whose members are sometimes missing or null.
  const std::string data = R"({
    "big": [9007199254740993, 12345678901234567890, -9007199254740993, 1.5, 0],
    "names": ["Zoë", "zoe", "Ärger", "✓ok", "日本語", "😀", ""],
    "deep": {"a": {"b": {"c": {"d": {"e": {"f": {"g": [[[[1, [2]]]]]}}}}}}},
    "items": [
      {"id": "i-1", "state": "Running", "cpu": 2, "tags": [{"k": "env", "v": "prod"}], "size": 10.5},
      {"id": "i-2", "state": "Stopped", "cpu": 8, "tags": [], "size": 3},
      {"id": "i-3", "state": "Running", "cpu": 4, "tags": [{"k": "env", "v": "dev"}, {"k": "team", "v": "x"}]},
      {"id": "i-4", "state": null, "cpu": 1}
    ],
    "nums": [0, 1, 2, 3, 4, 5, 6, 7, 8, 9],
    "obj": {"x": 1, "y": [1, 2], "z": {"w": null}},
    "s": "héllo wörld"
  })";
  // Cases in the errors group, and deep..a, are expected to fail in both implementations; only
  // agreement on failure is checked for them.
  const char* expressions[] = {
      // Edge slices.
      "nums[::-1]", "nums[::-3]", "nums[-3:]", "nums[:-3]", "nums[8:2:-2]", "nums[-100:100]",
      "nums[100:]", "nums[5:1]", "nums[1:5:-1]", "nums[-1:-4:-1]", "nums[::4][::-1]", "nums[0:10:100]",
      // Unicode.
      "names", "sort(names)", "names[?length(@) > `3`]", "names[].length(@)", "reverse(s)", "length(s)",
      "max(names)", "min(names)", "starts_with(s, 'hé')", "names[?contains(@, 'ö')]",
      "sort_by(names[:4], &@)", "\"names\"[-1]", "join('·', names)",
      // Deep nesting and flattening.
      "deep.a.b.c.d.e.f.g", "deep.a.b.c.d.e.f.g[]", "deep.a.b.c.d.e.f.g[][]", "deep.a.b.c.d.e.f.g[][][][]",
      "deep.*.*.*.*", "deep..a" /* error */, "items[].tags[].v", "items[*].tags[*].v", "items[].tags[]",
      // Filters and projections.
      "items[?state == 'Running'].id", "items[?cpu > `2`].[id, cpu]", "items[?!state].id",
      "items[?state != 'Running' && cpu < `5`].id", "items[?tags[?v == 'dev']].id",
      "items[?size].{id: id, size: size}", "items[].state | [?@]", "items[*].cpu | sum(@)",
      "items[?cpu >= `4`] | length(@)", "sort_by(obj.*, &to_string(@))", "obj.z.w || obj.x", "obj.y && obj.x", "!obj.q",
      // Functions.
      "max_by(items, &cpu).id", "min_by(items, &cpu).id", "sort_by(items, &cpu)[].id",
      "map(&cpu, items)", "map(&size, items)", "avg(items[].cpu)", "sum(items[].size)", "sort(keys(obj))",
      "sort_by(values(obj), &to_string(@))", "merge(obj, `{\"x\": 2}`)", "not_null(obj.q, obj.z.w, obj.x)", "to_array(obj.x)",
      "to_string(obj)", "to_number('3.25')", "type(obj.y)", "ceil(`2.1`)", "floor(`-2.1`)", "abs(`-3`)",
      "contains(nums, `3`)", "ends_with(s, 'wörld')", "length(items)", "sort(nums)[-1]",
      "items[].{i: id, t: length(tags || `[]`)}",
      // Large numbers, compared as doubles.
      "big", "big[0]", "max(big[:2])", "sort(big)", "big[?@ > `1`]",
      // Errors.
      "sort(items)", "nums[::0]", "abs('x')", "nope()", "length()",
  };
  // The process id in the name keeps concurrent runs from sharing a file.
  const fs::path file = fs::temp_directory_path() / ("jmespath-jp-" + std::to_string(getpid()) + ".json");
  {
    std::ofstream out(file);
    out << data;
  }
  Result<json::Value> given = json::Parse(data);
  ASSERT_TRUE(given.ok());
  for (const char* expression : expressions) {
    SCOPED_TRACE(expression);
    const Outcome theirs = runJp(jp, file.string(), expression);
    Result<Expression> e = Compile(expression);
    // A compile error becomes a failed Result, so compile and evaluation errors both count as
    // failure, matching jp's nonzero exit.
    Result<json::Value> ours = e.ok() ? Search(*e, *given) : e.error();
    ASSERT_EQ(ours.ok(), theirs.ok) << (ours.ok() ? json::WriteCompactSorted(*ours) : ours.error().text)
                                    << " / jp: " << theirs.output;
    // When both fail, the error messages are not compared.
    if (!ours.ok()) continue;
    Result<json::Value> expected = json::Parse(theirs.output);
    ASSERT_TRUE(expected.ok()) << theirs.output;
    // Both sides are normalized the same way before writing, so number formatting differences
    // cannot cause a mismatch.
    EXPECT_EQ(json::WriteCompactSorted(numbersAsDoubles(*ours)), json::WriteCompactSorted(numbersAsDoubles(*expected)));
  }
  fs::remove(file);
}

}  // namespace
}  // namespace tarvo::jmespath
