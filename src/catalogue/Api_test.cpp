/*
 * Tests the Api helpers through case tables: method and protocol choice, flattening of nested and
 * RepeatList parameters, and which parameters the required check asks about and the error text it
 * builds. It also tests the listing order. That order test runs both SortParameters and an
 * insertion sort built on ParameterSlice and expects the same names from each.
 */
#include "catalogue/Api.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace tarvo::catalogue {
namespace {

// Fills only the fields these tests read; the default Required of 0 counts as optional.
Parameter P(const char* name, const char* type = "string", std::int64_t required = 0,
            std::vector<Parameter> children = {}) {
  Parameter p;
  p.Name = name;
  p.Type = type;
  p.Required = required;
  p.SubParameters = std::move(children);
  return p;
}

TEST(Api, MethodAndProtocol) {
  struct Case { const char* method; const char* wantMethod; };
  // POST wins wherever it appears in the string; every other verb, including PUT and DELETE, and
  // the empty string fall back to GET.
  const Case methods[] = {
      {"GET|POST", "POST"}, {"POST|GET", "POST"}, {"POST", "POST"}, {"post", "POST"},
      {"GET", "GET"},       {"PUT", "GET"},       {"DELETE", "GET"}, {"HEAD", "GET"},
      {"", "GET"},
  };
  for (const Case& c : methods) {
    SCOPED_TRACE(c.method);
    Api api;
    api.Method = c.method;
    EXPECT_EQ(api.GetMethod(), c.wantMethod);
  }
  struct ProtocolCase { const char* protocol; const char* want; };
  // Only a leading https counts, so "HTTP|HTTPS" stays http; this differs from the substring match
  // used for POST.
  const ProtocolCase protocols[] = {
      {"HTTP|HTTPS", "http"}, {"HTTPS|HTTP", "https"}, {"https", "https"},
      {"HTTPS", "https"},     {"http", "http"},        {"", "http"},
  };
  for (const ProtocolCase& c : protocols) {
    SCOPED_TRACE(c.protocol);
    Api api;
    api.Protocol = c.protocol;
    EXPECT_EQ(api.GetProtocol(), c.want);
  }
}

// Collects flattened names in visit order, so an equality check also checks the order.
std::vector<std::string> flatten(const Api& api) {
  std::vector<std::string> names;
  api.ForeachParameters([&](const std::string& name, const Parameter&) { names.push_back(name); });
  return names;
}

TEST(Api, FlattensParentsAndRepeatLists) {
  struct Case {
    const char* what;
    std::vector<Parameter> params;
    std::vector<std::string> want;
  };
  // In the RepeatList-with-children case the parent is expanded under "Tag.1.", and its childless
  // RepeatList child Value still gets its own ".1". The last case shows that the type comparison
  // is case-sensitive.
  const Case cases[] = {
      {"no parameters", {}, {}},
      {"filter with children and a grandchild",
       {P("WidgetId"),
        P("WidgetFilter", "Filter", 0, {P("Key"), P("Value"), P("Rule", "string", 0, {P("Key")})})},
       {"WidgetId", "WidgetFilter.1.Key", "WidgetFilter.1.Value", "WidgetFilter.1.Rule.1.Key"}},
      {"childless types keep the plain name except RepeatList",
       {P("Tags", "RepeatList"), P("Ids", "Array"), P("Where", "Filter"), P("Opts", "Object")},
       {"Tags.1", "Ids", "Where", "Opts"}},
      {"a RepeatList with children is a parent",
       {P("Tag", "RepeatList", 1, {P("Key"), P("Value", "RepeatList")})},
       {"Tag.1.Key", "Tag.1.Value.1"}},
      {"type names are exact", {P("L", "repeatlist")}, {"L"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Api api;
    api.Parameters = c.params;
    EXPECT_EQ(flatten(api), c.want);
  }
}

// The visitor is given every leaf, hidden ones included; any filtering is the caller's choice.
TEST(Api, VisitorSeesHiddenLeaves) {
  Api api;
  api.Parameters = {P("Secret")};
  api.Parameters[0].Hidden = true;
  std::vector<bool> hidden;
  api.ForeachParameters([&](const std::string&, const Parameter& p) { hidden.push_back(p.Hidden); });
  EXPECT_EQ(hidden, std::vector<bool>{true});
}

TEST(Api, CheckRequiredParameters) {
  struct Case {
    const char* what;
    std::vector<Parameter> params;
    std::set<std::string> supplied;
    std::vector<std::string> wantAsked;
    const char* wantErr;  // "" for success
  };
  // Required 2 and -1 count as optional and a required RepeatList is skipped, so the fourth case
  // asks nothing. For a parent only its own name is asked, even when a child is marked required.
  const Case cases[] = {
      {"no parameters", {}, {}, {}, ""},
      {"two missing, reported in catalogue order",
       {P("WidgetId", "string", 1), P("Alpha"), P("Region", "string", 1)}, {},
       {"WidgetId", "Region"},
       "required parameters not assigned: \n  --WidgetId\n  --Region"},
      {"all supplied", {P("WidgetId", "string", 1)}, {"WidgetId"}, {"WidgetId"}, ""},
      {"required RepeatList and Required 2 are never asked",
       {P("Tags", "RepeatList", 1), P("Size", "int64", 2), P("Neg", "int64", -1)}, {}, {}, ""},
      {"a required parent is asked by its own name, never its children",
       {P("Filter", "Filter", 1, {P("Key", "string", 1)})}, {}, {"Filter"},
       "required parameters not assigned: \n  --Filter"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Api api;
    api.Parameters = c.params;
    std::vector<std::string> asked;
    Status st = api.CheckRequiredParameters([&](const std::string& name) {
      asked.push_back(name);
      return c.supplied.count(name) > 0;
    });
    EXPECT_EQ(asked, c.wantAsked);
    // An empty wantErr marks expected success; the error text is streamed only when that
    // expectation fails.
    if (*c.wantErr == '\0') {
      EXPECT_TRUE(st.ok()) << st.error().text;
    } else {
      ASSERT_FALSE(st.ok());
      EXPECT_EQ(st.error().text, c.wantErr);
    }
  }
}

// Hidden does not exempt a parameter from the required check.
TEST(Api, HiddenRequiredParameterIsStillChecked) {
  Api api;
  api.Parameters = {P("Secret", "string", 1)};
  api.Parameters[0].Hidden = true;
  Status st = api.CheckRequiredParameters([](const std::string&) { return false; });
  ASSERT_FALSE(st.ok());
  EXPECT_EQ(st.error().text, "required parameters not assigned: \n  --Secret");
}

std::vector<std::string> names(const std::vector<Parameter>& params) {
  std::vector<std::string> out;
  for (const Parameter& p : params) out.push_back(p.Name);
  return out;
}

TEST(ParameterOrder, RequiredFirstThenBytes) {
  struct Case {
    const char* what;
    std::vector<Parameter> params;
    std::vector<std::string> want;
  };
  // In "mixed", Z precedes a because uppercase bytes are smaller. std::string compares chars as
  // unsigned, so in the last case é, whose first byte is above 0x7F, follows both z names.
  const Case cases[] = {
      {"mixed", {P("b"), P("Z", "string", 1), P("a", "string", 1), P("C")}, {"Z", "a", "C", "b"}},
      {"Required 2 sorts with the optional ones",
       {P("b", "string", 2), P("c", "string", 1), P("a")}, {"c", "a", "b"}},
      {"bytes, not letters", {P("éa"), P("zz"), P("Zz")}, {"Zz", "zz", "éa"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<Parameter> params = c.params;
    SortParameters(params);
    EXPECT_EQ(names(params), c.want);

    // The slice operations give the same order through any in-place sort.
    std::vector<Parameter> viaSlice = c.params;
    ParameterSlice slice(viaSlice);
    // A plain insertion sort that moves each element left while Less says it comes before its
    // neighbour, using only Len, Less and Swap.
    for (std::size_t i = 1; i < slice.Len(); ++i) {
      for (std::size_t j = i; j > 0 && slice.Less(j, j - 1); --j) slice.Swap(j, j - 1);
    }
    EXPECT_EQ(names(viaSlice), c.want);
  }
}

}  // namespace
}  // namespace tarvo::catalogue
