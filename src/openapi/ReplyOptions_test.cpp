// The reply flags as the parser leaves them: every value is checked here, so
// a bad one never reaches a request.

#include "openapi/ReplyOptions.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace tarvo::openapi {
namespace {

using Given = std::vector<std::pair<std::string, std::string>>;

// Builds a fresh flag set, then sets each given flag as the parser would: it is marked as
// assigned, and it takes the value only when its AssignedMode is not AssignedNone, so a switch
// such as all-pages is given "" and simply counts as set. An unknown name fails the test but is
// skipped, so the other flags are still set.
Result<ReplyOptions> read(const Given& given) {
  cli::FlagSet fs;
  AddReplyFlags(fs);
  for (const auto& [name, value] : given) {
    cli::Flag* f = fs.Get(name);
    EXPECT_NE(f, nullptr) << name;
    if (f == nullptr) continue;
    EXPECT_TRUE(f->setIsAssigned().ok());
    if (f->AssignedMode != cli::AssignedNone) {
      EXPECT_TRUE(f->assign(value).ok());
    }
  }
  // Returns whatever ReadReplyOptions makes of the set, either the options or the first error it
  // reports.
  return ReadReplyOptions(fs);
}

TEST(ReadReplyOptions, Errors) {
  struct Case {
    Given given;
    const char* error;
  };
  // Each case is matched on the exact message text. The value checks for wait-interval and
  // wait-timeout also give wait-until, so they reach the value rule rather than the "only applies
  // with --wait-until" one. "1e3" is refused because exponent forms are not seconds here, and
  // "0.0999" is under the 0.1 s floor.
  const Case cases[] = {
      {{{"query", "Instances[?Status=='Running'"}}, "--query: syntax error at column 29: unexpected end of expression"},
      {{{"query", "nosuch(@)"}}, "--query: unknown function at column 1: nosuch()"},
      {{{"wait-until", "length(@, @)"}},
       "--wait-until: wrong number of arguments at column 1: length() takes 1 argument, got 2"},
      {{{"output", "JSON"}}, "--output: unknown format \"JSON\" (use json, text, jsonl or table)"},
      {{{"wait-until", "a"}, {"wait-interval", "0"}},
       "--wait-interval: \"0\" is not a number of seconds greater than 0 and at most 1000000000"},
      {{{"wait-until", "a"}, {"wait-timeout", "-1"}},
       "--wait-timeout: \"-1\" is not a number of seconds greater than 0 and at most 1000000000"},
      {{{"wait-until", "a"}, {"wait-timeout", "1e3"}},
       "--wait-timeout: \"1e3\" is not a number of seconds greater than 0 and at most 1000000000"},
      {{{"wait-until", "a"}, {"wait-interval", "0.001"}},
       "--wait-interval: \"0.001\" is shorter than 0.1 s, the shortest wait"},
      {{{"wait-until", "a"}, {"wait-interval", "0.0999"}},
       "--wait-interval: \"0.0999\" is shorter than 0.1 s, the shortest wait"},
      {{{"wait-interval", "2"}}, "--wait-interval: only applies with --wait-until"},
      {{{"wait-timeout", "2"}}, "--wait-timeout: only applies with --wait-until"},
      {{{"wait-until", "a"}, {"all-pages", ""}}, "--wait-until: cannot be combined with --all-pages"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    auto r = read(c.given);
    // A case that unexpectedly succeeds ends the whole test here, before error() is read.
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().text, c.error);
  }
}

TEST(ReadReplyOptions, Values) {
  // With no flags the defaults are no query, JSON output, single pages and no wait.
  auto none = read({});
  ASSERT_TRUE(none.ok());
  EXPECT_FALSE(none->query.has_value());
  EXPECT_EQ(none->format, output::Format::kJson);
  EXPECT_FALSE(none->allPages);
  EXPECT_FALSE(none->wait.has_value());

  auto all = read({{"query", "a"}, {"output", "table"}, {"all-pages", ""}});
  ASSERT_TRUE(all.ok()) << all.error().text;
  EXPECT_TRUE(all->query.has_value());
  EXPECT_EQ(all->format, output::Format::kTable);
  EXPECT_TRUE(all->allPages);
  EXPECT_FALSE(all->wait.has_value());

  // ".25" is accepted. An unset timeout becomes 600 s, and its text "600" is kept for the
  // not-reached message.
  auto wait = read({{"wait-until", "a"}, {"wait-interval", ".25"}});
  ASSERT_TRUE(wait.ok()) << wait.error().text;
  ASSERT_TRUE(wait->wait.has_value());
  EXPECT_EQ(wait->wait->interval, 0.25);
  EXPECT_EQ(wait->wait->timeout, 600);
  EXPECT_EQ(wait->wait->timeoutText, "600");
}

TEST(ParseSeconds, Forms) {
  // Accepted forms include a leading dot, a trailing dot and exactly the upper limit.
  const std::pair<const char*, double> good[] = {{"5", 5}, {"0.5", 0.5}, {".5", 0.5}, {"7.", 7}, {"1000000000", 1e9}};
  for (const auto& [text, want] : good) EXPECT_EQ(ParseSeconds(text), want) << text;
  // The limits hold for the text, not for its nearest double.
  EXPECT_EQ(ParseSeconds("1000000000.000"), 1e9);
  EXPECT_EQ(ParseSeconds("0001000000000"), 1e9);
  // 1e-401 rounds to zero as a double, yet the text is above zero, so it must still give a
  // positive number.
  EXPECT_GT(ParseSeconds("0." + std::string(400, '0') + "1").value_or(0), 0);
  // Refused: empty text, a lone dot, zero, signs, exponents, inf, nan, hex and surrounding blanks.
  // Also refused is anything over 1e9, even "1000000000.0000001", whose nearest double is 1e9
  // itself.
  for (const char* text : {"", ".", "0", "0.0", "-1", "+1", "1e2", "inf", "nan", "0x10", " 1", "1 ", "1000000000.5",
                           "1000000000.0000001", "1000000001", "10000000000"}) {
    EXPECT_FALSE(ParseSeconds(text).has_value()) << text;
  }
}

}  // namespace
}  // namespace tarvo::openapi
