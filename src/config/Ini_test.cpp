/*
 * Checks IniFile against table cases for delimiters, comments, quoting, continued values and
 * %(name)s references, then against section order, error texts, the bound on a self-referencing
 * value and a bare triple quote. Each table case parses one text and looks up one key, expecting
 * either an exact string or, when want is null, no value at all.
 */
#include "config/Ini.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tarvo::config {
namespace {

TEST(IniFile, Values) {
  struct Case {
    const char* name;
    std::string text;
    const char* section;
    const char* key;
    // A null pointer here is what makes the loop expect Value to return no value rather than
    // comparing strings.
    const char* want;  // nullptr: absent
  };
  // Some expected values show the order of the parser's steps. In "k = \"a # b\"" the inline
  // comment is cut first, which leaves the unmatched "\"a", so its quote stays. In the
  // continuation case "ab " is joined with the trimmed "cd" and "ef # g", giving "ab cdef # g",
  // and the "# g" stays. In the pass case k becomes %(a)s, then %(b)s, then %(c)s, then "end".
  const Case cases[] = {
      {"keys before any header belong to DEFAULT", "a = 1\n[s]\nb = 2\n", "DEFAULT", "a", "1"},
      {"colon delimiter, blanks trimmed", "[s]\nk :  v w  \n", "s", "k", "v w"},
      {"split at the first delimiter", "[s]\nk = a:b=c\n", "s", "k", "a:b=c"},
      {"first delimiter may be a colon", "[s]\nk:x = y\n", "s", "k", "x = y"},
      {"keys are case-sensitive", "[s]\nKey = v\n", "s", "key", nullptr},
      {"no fallback to DEFAULT for a lookup", "a = 1\n[s]\n", "s", "a", nullptr},
      {"sections are case-sensitive", "[S]\nk = v\n", "s", "k", nullptr},
      {"comment lines", "# k = 1\n; k = 2\n  # k = 3\nk = 4\n", "DEFAULT", "k", "4"},
      {"inline comment cut, even inside quotes", "k = \"a # b\"\n", "DEFAULT", "k", "\"a"},
      {"semicolon inline comment", "k = abc ; note\n", "DEFAULT", "k", "abc"},
      {"one pair of double quotes removed", "k = \"\"v\"\"\n", "DEFAULT", "k", "\"v\""},
      {"single quotes removed", "k = ' v '\n", "DEFAULT", "k", " v "},
      {"unmatched quotes stay", "k = \"v'\n", "DEFAULT", "k", "\"v'"},
      {"a lone quote stays", "k = \"\n", "DEFAULT", "k", "\""},
      {"empty value", "k =\n", "DEFAULT", "k", ""},
      {"last line without line feed", "k = v", "DEFAULT", "k", "v"},
      {"carriage returns are trimmed", "k = v\r\n", "DEFAULT", "k", "v"},
      {"triple quotes on one line are literal", "k = \"\"\"a # \"b\" ;\"\"\" tail\n", "DEFAULT", "k",
       "a # \"b\" ;"},
      {"triple quotes span lines", "k = \"\"\"one\n  two # x\nthree\"\"\"\nj = 1\n", "DEFAULT", "k",
       "one\n  two # x\nthree"},
      {"backtick literal runs to the last backtick", "k = `a`b` # c\n", "DEFAULT", "k", "a`b"},
      {"backtick across lines", "k = `a\nb`\n", "DEFAULT", "k", "a\nb"},
      {"backslash continues the value", "k = ab \\\n   cd\\\n ef # g\nj = 1\n", "DEFAULT", "k", "ab cdef # g"},
      {"continuation ends at an empty line", "k = a\\\n\nj = 1\n", "DEFAULT", "k", "a"},
      {"continuation at the end of the file", "k = a\\", "DEFAULT", "k", "a"},
      {"later key wins", "k = 1\nk = 2\n", "DEFAULT", "k", "2"},
      {"repeated section headers share one section", "[s]\na = 1\n[t]\n[s]\nb = 2\n", "s", "a", "1"},
      {"header text after the last bracket is dropped", "[a]b] # c\nk = v\n", "a]b", "k", "v"},
      {"byte-order mark at the start", "\xEF\xBB\xBFk = v\n", "DEFAULT", "k", "v"},
      {"reference to the same section", "[s]\nuser = ann\nk = %(user)s-%(user)s\n", "s", "k", "ann-ann"},
      {"reference falls back to DEFAULT", "user = bob\n[s]\nk = id-%(user)s\n", "s", "k", "id-bob"},
      {"self reference falls back to DEFAULT", "k = base\n[s]\nk = %(k)s+1\n", "s", "k", "base+1"},
      {"unknown reference stays and stops the expansion", "a = x\n[s]\nk = %(zz)s %(a)s\n", "s", "k",
       "%(zz)s %(a)s"},
      {"references are expanded in passes", "[s]\na = %(b)s\nb = %(c)s\nc = end\nk = %(a)s\n", "s", "k", "end"},
      {"a reference needs a name", "[s]\nk = %()s\n", "s", "k", "%()s"},
      {"non-ASCII blanks trimmed at both ends", "k =\u00a0v w\u3000\u2003\n", "DEFAULT", "k", "v w"},
      {"non-ASCII blanks around a key", "\u3000k\u00a0= v\n", "DEFAULT", "k", "v"},
      {"a cut character at the end is no blank", "k = v\xC2\n", "DEFAULT", "k", "v\xC2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto ini = IniFile::Parse(c.text);
    // Parse must succeed for every table text; the error text is printed only when it fails.
    ASSERT_TRUE(ini.ok()) << ini.error().text;
    auto v = ini->Value(c.section, c.key);
    if (c.want == nullptr) {
      // gtest evaluates a streamed message only when the assertion fails, so *v is read only when
      // v does hold a value.
      EXPECT_FALSE(v.has_value()) << *v;
    } else {
      ASSERT_TRUE(v.has_value());
      EXPECT_EQ(*v, c.want);
    }
  }
}

// The implicit DEFAULT comes first even though "[DEFAULT]" is the third header. The repeated "[b]"
// is listed once, and "k" under the explicit header lands in that same DEFAULT section.
TEST(IniFile, SectionsInFileOrderAfterDefault) {
  auto ini = IniFile::Parse("[b]\n[a]\n[DEFAULT]\nk = v\n[b]\n");
  ASSERT_TRUE(ini.ok());
  EXPECT_EQ(ini->SectionStrings(), (std::vector<std::string>{"DEFAULT", "b", "a"}));
  EXPECT_TRUE(ini->HasKey("DEFAULT", "k"));
}

TEST(IniFile, ErrorsNameTheLineNotItsText) {
  struct Case {
    std::string text;
    const char* error;
  };
  const Case cases[] = {
      {"[s]\nsecret-without-delimiter\n", "key-value delimiter not found on line 2"},
      {"[unclosed secret\n", "unclosed section header on line 1"},
      {"[]\n", "empty section name on line 1"},
      {"= secret\n", "empty key name on line 1"},
      {"a = 1\nk = \"\"\"secret\nmore\n", "missing closing quote of the value on line 2"},
      {"k = `secret", "missing closing quote of the value on line 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    auto ini = IniFile::Parse(c.text);
    ASSERT_FALSE(ini.ok());
    EXPECT_EQ(ini.error().text, c.error);
  }
}

// The two upper-bound checks pin the stopping rule. If a pass would take the value from n bytes to
// about 2n past kMaxExpandedValue, that pass is not kept, so the result is over half the bound and
// still holds an unexpanded reference.
TEST(IniFile, SelfReferenceStopsGrowing) {
  // Each pass doubles the value; without a bound 99 passes would never end.
  auto ini = IniFile::Parse("k = x%(k)s%(k)s\n");
  ASSERT_TRUE(ini.ok());
  auto v = ini->Value("DEFAULT", "k");
  ASSERT_TRUE(v.has_value());
  EXPECT_LE(v->size(), kMaxExpandedValue);
  EXPECT_GT(v->size(), kMaxExpandedValue / 2);
  EXPECT_NE(v->find("%(k)s"), std::string::npos);
}

// Three quotes with nothing after them are not an opening triple quote. One pair of double quotes
// is removed from `"""`, which leaves a single `"`.
TEST(IniFile, TripleQuotesNeedMoreThanTheQuotes) {
  // Three quotes alone at the end of the file are an ordinary value.
  auto ini = IniFile::Parse("k = \"\"\"");
  ASSERT_TRUE(ini.ok());
  EXPECT_EQ(ini->Value("DEFAULT", "k").value_or("<none>"), "\"");
}

}  // namespace
}  // namespace tarvo::config
