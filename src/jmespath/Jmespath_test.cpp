/*
 * Tests the public query interface: compile errors with their columns and kinds, type and range
 * errors that only the data reveals, exact handling of large numbers, slices and repeated keys,
 * nesting limits, budgets on queries that multiply their input, and truthiness. Most checks go
 * through run, which searches the same data three ways and requires them to agree: as a parsed
 * value, as a document, and as a document with the result given as text. So each case also checks
 * the document paths. Cases are tables of an expression and its expected output, compared as
 * compact JSON with sorted keys.
 */
#include "jmespath/Jmespath.h"

#include <gtest/gtest.h>

#include <string>

namespace tarvo::jmespath {
namespace {

// On bad JSON the test is marked failed and a default-constructed value is returned, so the case
// can still run.
json::Value parse(const std::string& text) {
  Result<json::Value> v = json::Parse(text);
  EXPECT_TRUE(v.ok()) << text;
  return v.ok() ? std::move(v).value() : json::Value();
}

// The result as printed in a reply, or the error text. The same search
// over the data's text (as a document, and with the result as text) must
// agree: the same value, or an error of the same kind.
std::string run(const std::string& expression, const std::string& data) {
  // A compile error is returned as its text, so error cases can be listed beside result cases.
  Result<Expression> e = Compile(expression);
  if (!e.ok()) return e.error().text;
  Result<json::Value> r = Search(*e, parse(data));
  // The same data is also read as a document, so that its text can be searched directly.
  Result<json::Document> document = json::Document::Read(data);
  EXPECT_TRUE(document.ok()) << data;
  if (document.ok()) {
    Result<json::Value> overText = Search(*e, *document);
    Result<std::string> asText = SearchText(*e, *document);
    EXPECT_EQ(overText.ok(), r.ok()) << expression;
    EXPECT_EQ(asText.ok(), r.ok()) << expression;
    if (r.ok() && overText.ok() && asText.ok()) {
      // Both document routes must give the same value as the value search. The text result is
      // parsed back first, so key order and spacing do not matter.
      EXPECT_EQ(json::WriteCompactSorted(*overText), json::WriteCompactSorted(*r)) << expression;
      EXPECT_EQ(json::WriteCompactSorted(parse(*asText)), json::WriteCompactSorted(*r)) << expression;
    } else if (!r.ok() && !overText.ok() && !asText.ok()) {
      EXPECT_EQ(KindOf(overText.error()), KindOf(r.error())) << expression;
      EXPECT_EQ(KindOf(asText.error()), KindOf(r.error())) << expression;
    }
  }
  if (!r.ok()) return r.error().text;
  // Results are printed compact with sorted keys, the form every expected string uses.
  return json::WriteCompactSorted(*r);
}

TEST(Compile, ErrorsNameTheColumn) {
  struct Case {
    const char* expression;
    ErrorKind kind;
    const char* message;
  };
  // Columns count characters from 1. In "foo[" the end comes after four characters, so column 5.
  // In "a | abs(@, @)" the call starts at column 5, and in "a[::0]" the 0 sits at column 5.
  const Case cases[] = {
      {"foo[", ErrorKind::kSyntax, "syntax error at column 5: unexpected end of expression"},
      {"", ErrorKind::kSyntax, "syntax error at column 1: unexpected end of expression"},
      {"a.b.c ]", ErrorKind::kSyntax, "syntax error at column 7: unexpected ']'"},
      {"foo = bar", ErrorKind::kSyntax, "syntax error at column 5: '=' is not an operator (use '==')"},
      {"a.'abc", ErrorKind::kSyntax, "syntax error at column 3: unterminated raw string"},
      {"a && #", ErrorKind::kSyntax, "syntax error at column 6: unexpected character '#'"},
      // Columns count characters, not bytes.
      {"'ü✓' #", ErrorKind::kSyntax, "syntax error at column 6: unexpected character '#'"},
      {"&foo", ErrorKind::kSyntax, "syntax error at column 1: '&' is allowed only before a function argument"},
      {"\"abs\"(@)", ErrorKind::kSyntax, "syntax error at column 1: a function name cannot be quoted"},
      {"nope(@)", ErrorKind::kUnknownFunction, "unknown function at column 1: nope()"},
      {"a | abs(@, @)", ErrorKind::kInvalidArity,
       "wrong number of arguments at column 5: abs() takes 1 argument, got 2"},
      {"not_null()", ErrorKind::kInvalidArity,
       "wrong number of arguments at column 1: not_null() takes at least 1 argument, got 0"},
      {"sort_by(@)", ErrorKind::kInvalidArity,
       "wrong number of arguments at column 1: sort_by() takes 2 arguments, got 1"},
      {"a[::0]", ErrorKind::kInvalidValue, "invalid value at column 5: slice step cannot be 0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expression);
    Result<Expression> e = Compile(c.expression);
    // Ends the test if compiling unexpectedly succeeds, since error() is read next.
    ASSERT_FALSE(e.ok());
    EXPECT_EQ(e.error().text, c.message);
    EXPECT_EQ(KindOf(e.error()), c.kind);
  }
}

TEST(Compile, InvalidJsonLiteralIsASyntaxError) {
  Result<Expression> e = Compile("a == `{x}`");
  ASSERT_FALSE(e.ok());
  // Only the prefix is fixed: rfind(..., 0) == 0 tests that the text starts with it, leaving the
  // JSON parser's own wording free.
  EXPECT_EQ(e.error().text.rfind("syntax error at column 6: invalid JSON literal: ", 0), 0u) << e.error().text;
}

TEST(Search, TypeErrorsDependOnTheData) {
  struct Case {
    const char* expression;
    const char* data;
    const char* message;
  };
  // Each case compiles, and the error comes only from the data. For example, length(a) on {} sees
  // null because a is missing, and sum of [1e308, 1e308] overflows to an invalid-value error.
  const Case cases[] = {
      {"sort(@)", "[1, \"a\"]",
       "invalid type for function sort: argument 1 must be an array of numbers or of strings, got array holding "
       "number and string"},
      {"abs(a)", "{\"a\": \"x\"}", "invalid type for function abs: argument 1 must be a number, got string"},
      {"length(a)", "{}",
       "invalid type for function length: argument 1 must be a string, an array or an object, got null"},
      {"sort_by(@, a)", "[]", "invalid type for function sort_by: argument 2 must be an expression (&...), got null"},
      {"max_by(@, &a)", "[{\"a\": 1}, {\"a\": \"b\"}]",
       "invalid type for function max_by: argument 2 must be an expression giving numbers or strings (the same for "
       "every element), got string after number"},
      {"to_string(&a)", "{}", "invalid type for function to_string: argument 1 must be a value, not an expression, "
                              "got an expression"},
      {"sum(@)", "[1e308, 1e308]",
       "invalid value for function sum: the result is out of the range of numbers"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expression);
    Result<Expression> e = Compile(c.expression);
    ASSERT_TRUE(e.ok()) << e.error().text;
    Result<json::Value> r = Search(*e, parse(c.data));
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().text, c.message);
  }
}

// Integers beyond 2^53 are IDs: a query must neither round them nor
// confuse two of them.
TEST(Search, LargeIntegersKeepTheirDigits) {
  // 9007199254740992 is 2^53, the point after which not every integer fits a double.
  // 9007199254740993 would round to it, so a query that went through doubles would make the two
  // ids equal.
  const std::string data =
      R"({"ids": [9007199254740993, 9007199254740992, 123456789012345678901234567890],)"
      R"( "neg": -9007199254740993, "s": "18446744073709551617"})";
  struct Case {
    const char* expression;
    const char* result;
  };
  // The sum and avg cases check exact big-integer arithmetic: 9007199254740993 + 9007199254740992
  // = 18014398509481985, and the average of two equal ids is exactly that id.
  const Case cases[] = {
      {"ids[0]", "9007199254740993"},
      {"ids[2]", "123456789012345678901234567890"},
      {"ids[?@ > `9007199254740992`]", "[9007199254740993,123456789012345678901234567890]"},
      {"ids[?@ == `9007199254740992`]", "[9007199254740992]"},
      {"max(ids)", "123456789012345678901234567890"},
      {"min(ids)", "9007199254740992"},
      {"sort(ids[0:2])", "[9007199254740992,9007199254740993]"},
      {"abs(neg)", "9007199254740993"},
      {"ceil(ids[0])", "9007199254740993"},
      {"floor(neg)", "-9007199254740993"},
      {"to_number(s)", "18446744073709551617"},
      {"sum(ids[0:2])", "18014398509481985"},
      {"avg([ids[0], ids[0]])", "9007199254740993"},
      {"to_string(ids[0])", "\"9007199254740993\""},
      {"contains(ids, `9007199254740992`)", "true"},
      {"sort_by(@.ids[0:2].{v: @}, &v)[0].v", "9007199254740992"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expression);
    EXPECT_EQ(run(c.expression, data), c.result);
  }
}

TEST(Search, ComputedNumbers) {
  struct Case {
    const char* expression;
    const char* result;
  };
  // avg([1.5, 2.5]) takes the double path and prints 2. The two int64 maxima sum exactly beyond
  // int64. ceil(-0.5) must print 0, not -0. to_number accepts only JSON number syntax, so ' 1' and
  // '0x10' give null.
  const Case cases[] = {
      {"avg(`[1, 2]`)", "1.5"},
      {"avg(`[1.5, 2.5]`)", "2"},
      {"sum(`[0.1, 0.2]`)", "0.30000000000000004"},
      {"sum(`[9223372036854775807, 9223372036854775807]`)", "18446744073709551614"},
      {"ceil(`-0.5`)", "0"},
      {"floor(`1e300`)", "1e+300"},
      {"ceil(`1e400`)", "1e400"},
      {"length('ab✓')", "3"},
      {"abs(`-0.0`)", "0"},
      {"to_number('1e2')", "100"},
      {"to_number(' 1')", "null"},
      {"to_number('0x10')", "null"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expression);
    EXPECT_EQ(run(c.expression, "{}"), c.result);
  }
}

TEST(Search, EdgeSlicesAndRepeatedKeys) {
  struct Case {
    const char* expression;
    const char* data;
    const char* result;
  };
  // Indexes beyond any integer type are clamped in slices, giving [] or the whole array reversed,
  // while a plain index that large gives null.
  const Case cases[] = {
      {"[::-2]", "[0,1,2,3,4]", "[4,2,0]"},
      {"[-2:]", "[0,1,2,3,4]", "[3,4]"},
      {"[99999999999999999999:]", "[0,1]", "[]"},
      {"[:-99999999999999999999:-1]", "[0,1]", "[1,0]"},
      {"[-99999999999999999999]", "[0,1]", "null"},
      {"reverse('añ✓')", "null", "\"✓ña\""},
      // A repeated key counts once, with its later value.
      {"a", R"({"a": 1, "a": 2})", "2"},
      {"keys(@)", R"({"a": 1, "b": 0, "a": 2})", R"(["b","a"])"},
      {"length(@)", R"({"a": 1, "a": 2})", "1"},
      {"*", R"({"a": 1, "a": 2})", "[2]"},
      {"@ == `{\"a\": 2}`", R"({"a": 1, "a": 2})", "true"},
      {"{a: a, a: b}", R"({"a": 1, "b": 2})", R"({"a":2})"},
      {"merge(@, `{\"a\": 3}`)", R"({"a": 1, "b": 2})", R"({"a":3,"b":2})"},
      // Keys compare decoded: an escaped key is the same key.
      {"a", R"({"a": 1, "\u0061": 2})", "2"},
      {"keys(@)", R"({"\u00e9": 1, "b": 0, "\u00e9": 2})", "[\"b\",\"\xC3\xA9\"]"},
      {"[?a > `1`].a", R"([{"a": 1}, {"a": 3, "a": 0}, {"\u0061": 5}])", "[5]"},
      {"[1]", R"([ [1, [2]] , {"x": [3]}, 4 ])", R"({"x":[3]})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expression);
    EXPECT_EQ(run(c.expression, c.data), c.result);
  }
}

TEST(Compile, DeepNestingIsRefusedNotACrash) {
  // 100000 levels of each kind of nesting must be refused with the too-deep error, not with a
  // syntax error and not with a crash.
  const std::string parens = std::string(100000, '(') + "a" + std::string(100000, ')');
  const std::string brackets = std::string(100000, '[') + std::string(100000, ']');
  const std::string nots = std::string(100000, '!') + "a";
  std::string calls;
  for (int i = 0; i < 50000; ++i) calls += "abs(";
  calls += "a" + std::string(50000, ')');
  for (const std::string& text : {parens, brackets, nots, calls}) {
    SCOPED_TRACE(text.substr(0, 20));
    Result<Expression> e = Compile(text);
    ASSERT_FALSE(e.ok());
    EXPECT_EQ(KindOf(e.error()), ErrorKind::kTooDeep);
    EXPECT_EQ(e.error().text.find("syntax error"), std::string::npos) << e.error().text;
  }
  // The limit is 400 levels, so the 401st '(' is the first one refused, and it is reported at
  // column 401.
  EXPECT_EQ(Compile(std::string(401, '(') + "a" + std::string(401, ')')).error().text,
            "expression nested too deeply at column 401: more than 400 levels");
  // Nesting a real query needs stays well inside the limit.
  EXPECT_TRUE(Compile(std::string(150, '(') + "a" + std::string(150, ')')).ok());
}

// A chain is not nesting: a.a.a..., a[0][0]... and a | a | ... of any
// length compile and run.
TEST(Search, FlatChainsOfAnyLength) {
  struct Case {
    std::string expression;
    std::string data;
    const char* result;
  };
  // The deep data is built to match: 1000 nested objects or arrays, each with an expression chain
  // of the same length. The pipe chain is 100000 steps long over flat data.
  std::string dots = "a", indexes = "a", pipes = "a";
  std::string nestedObjects = "{\"a\":1}", nestedArrays = "1";
  for (int i = 0; i < 1000; ++i) {
    dots += ".a";
    indexes += "[0]";
    nestedObjects = "{\"a\":" + nestedObjects + "}";
    nestedArrays = "[" + nestedArrays + "]";
  }
  for (int i = 0; i < 100000; ++i) pipes += " | @";
  const Case cases[] = {
      {dots, nestedObjects, "1"},
      {indexes, "{\"a\":" + nestedArrays + "}", "1"},
      {pipes, R"({"a":7})", "7"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expression.substr(0, 20));
    EXPECT_EQ(run(c.expression, c.data), c.result);
  }
}

// Raw strings: \' is the one escape; every other backslash stays.
TEST(Search, RawStrings) {
  struct Case {
    const char* expression;
    const char* result;
  };
  // '\\' holds two backslashes, so its length is 2. '\z' keeps its backslash, and in '\\\'' only
  // the final \' is an escape.
  const Case cases[] = {
      {R"('\\')", R"("\\\\")"},    {R"('a\'b')", R"("a'b")"}, {R"('\z')", R"("\\z")"},
      {R"('\\\'')", R"("\\\\'")"}, {R"(length('\\'))", "2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expression);
    EXPECT_EQ(run(c.expression, "{}"), c.result);
  }
}

// Numbers compare by exact value whatever their text, so equality is
// transitive and sorting is exact past what a double holds.
TEST(Search, NumbersCompareExactly) {
  struct Case {
    const char* expression;
    const char* result;
  };
  // 9007199254740993 and 9007199254740992.0 become the same double yet are different numbers, so
  // they must compare unequal and in order. 1e400 and -1e-400 are beyond double range yet still
  // compare by their exact values.
  const Case cases[] = {
      {"`9007199254740993` == `9007199254740992.0`", "false"},
      {"`9007199254740992.0` == `9007199254740992`", "true"},
      {"`9007199254740993` == `9007199254740992`", "false"},
      {"`9007199254740993` > `9007199254740992.0`", "true"},
      {"`1.5e3` == `1500`", "true"},
      {"`0.1e1` == `1`", "true"},
      {"`-0.0` == `0`", "true"},
      {"`1e400` > `1e399`", "true"},
      {"`-1e-400` < `0`", "true"},
      {"`123.4500` == `12345e-2`", "true"},
      {"sort(`[9007199254740993, 9007199254740992.5, 9007199254740992, -1e2, 1e-2]`) == "
       "`[-1e2, 1e-2, 9007199254740992, 9007199254740992.5, 9007199254740993]`",
       "true"},
      {"max(`[9007199254740993, 9007199254740992.0]`) == `9007199254740993`", "true"},
      {"min(`[9007199254740993, 9007199254740992.0]`) == `9007199254740992`", "true"},
      {"sum(`[18446744073709551615, 18446744073709551615, -1]`)", "36893488147419103229"},
      {"sum(`[123456789012345678901234567890123456789012, 1]`)", "123456789012345678901234567890123456789013"},
      {"avg(`[100000000000000000000, 100000000000000000002]`)", "100000000000000000001"},
      {"avg(`[-5, -4]`)", "-4.5"},
      {"sum(`[1, 0.5]`)", "1.5"},
  };
  // The first sum mixes signs in the exact adder: 36893488147419103230 - 1 = 36893488147419103229.
  // avg([-5, -4]) totals -9, which leaves a remainder when divided by 2, so it falls back to -4.5.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expression);
    EXPECT_EQ(run(c.expression, "{}"), c.result);
  }
}

// A tiny query can double its result at every step; it is stopped by a
// budget instead of eating all memory.
TEST(Search, QueriesThatMultiplyTheirInputAreStopped) {
  // Sixty rounds of [@, @] would give 2^60 leaves if copied out. Each of the four variants must
  // end with the too-large error: doubling alone, joining a string with itself, and printing or
  // measuring the doubled value.
  std::string doubling = "@";
  for (int i = 0; i < 60; ++i) doubling += " | [@, @]";
  std::string joined = "'ab'";
  for (int i = 0; i < 60; ++i) joined += " | join('', [@, @])";
  for (const std::string& text : {doubling, joined, doubling + " | to_string(@)", doubling + " | length(to_string(@))"}) {
    SCOPED_TRACE(text.substr(text.size() - 30));
    Result<Expression> e = Compile(text);
    ASSERT_TRUE(e.ok()) << e.error().text;
    Result<json::Value> r = Search(*e, parse(R"({"a": [1, 2, 3]})"));
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(KindOf(r.error()), ErrorKind::kTooLarge);
    EXPECT_EQ(r.error().text.rfind("result too large: ", 0), 0u) << r.error().text;
  }
  // Sharing keeps a moderately doubled value cheap to build and print.
  std::string some = "@";
  // Ten rounds give 1024 leaves over only ten shared levels, and the outermost array still has two
  // elements, so length is 2.
  for (int i = 0; i < 10; ++i) some += " | [@, @]";
  EXPECT_EQ(run(some + " | length(@)", "1"), "2");
}

// Handing the data over must give what a search over a copy gives, however
// often the result refers to the same part.
TEST(Search, OwnedDataGivesTheSameResults) {
  // The data contains subtrees that results reuse, plus a large integer. The moved search must
  // match even when its result refers to one part twice, as in [a, a] or a[0] | [@, @].
  const std::string data = R"({"a": [{"b": 1}, {"b": 2}], "c": {"d": "x"}, "n": 9007199254740993})";
  const char* expressions[] = {"@", "a", "a[1]", "c.d", "[a, a]", "{x: c, y: c}", "a[0] | [@, @]",
                               "`{\"lit\": 1}`", "not_null(q, n)", "a[?b > `1`]", "c || a", "missing"};
  for (const char* expression : expressions) {
    SCOPED_TRACE(expression);
    Result<Expression> e = Compile(expression);
    ASSERT_TRUE(e.ok());
    Result<json::Value> copied = Search(*e, parse(data));
    json::Value given = parse(data);
    Result<json::Value> moved = Search(*e, std::move(given));
    ASSERT_TRUE(copied.ok() && moved.ok());
    EXPECT_EQ(json::WriteCompactSorted(*moved), json::WriteCompactSorted(*copied));
  }
}

TEST(IsTruthy, FollowsJmespath) {
  struct Case {
    const char* value;
    bool truthy;
  };
  // 0, " ", [null] and {"a": null} are true: only false, null and the empty string, array and
  // object are false.
  const Case cases[] = {
      {"null", false}, {"false", false}, {"\"\"", false}, {"[]", false}, {"{}", false},
      {"true", true},  {"0", true},      {"\" \"", true}, {"[null]", true}, {"{\"a\": null}", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(IsTruthy(parse(c.value)), c.truthy);
  }
}

TEST(Search, ExpressionIsReusableAcrossValues) {
  Result<Expression> e = Compile("items[?state == 'Running'].id | sort(@)");
  ASSERT_TRUE(e.ok());
  // Copying the expression shares the compiled program. The copy and the original are searched
  // over different data, and their results must not affect each other.
  const Expression copy = *e;
  Result<json::Value> first = Search(copy, parse(R"({"items": [{"id": "b", "state": "Running"}, {"id": "a"}]})"));
  Result<json::Value> second = Search(*e, parse(R"({"items": [{"id": "c", "state": "Running"}]})"));
  ASSERT_TRUE(first.ok() && second.ok());
  EXPECT_EQ(json::WriteCompactSorted(*first), R"(["b"])");
  EXPECT_EQ(json::WriteCompactSorted(*second), R"(["c"])");
}

}  // namespace
}  // namespace tarvo::jmespath
