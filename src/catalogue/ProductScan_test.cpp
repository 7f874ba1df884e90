/*
 * Checks ScanProductSet against json::Parse and DecodeProductSet. A table of texts states which
 * ones the scanner must accept. Each accepted text must decode through both paths to equal
 * records, product by product. A second test checks that scanned API names stay readable after the
 * caller drops its own handle on the text.
 */
#include "catalogue/ProductScan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "catalogue/Decode.h"
#include "json/Json.h"

namespace tarvo::catalogue {
namespace {

// Compares every field one by one, since Product has no equality operator of its own.
void expectSame(const Product& fast, const Product& slow) {
  EXPECT_EQ(fast.Code, slow.Code);
  EXPECT_EQ(fast.Domain, slow.Domain);
  EXPECT_EQ(fast.Catalog1, slow.Catalog1);
  EXPECT_EQ(fast.Catalog2, slow.Catalog2);
  EXPECT_EQ(fast.Name, slow.Name);
  EXPECT_EQ(fast.LocationServiceCode, slow.LocationServiceCode);
  EXPECT_EQ(fast.RegionalEndpoints, slow.RegionalEndpoints);
  EXPECT_EQ(fast.GlobalEndpoint, slow.GlobalEndpoint);
  EXPECT_EQ(fast.RegionalEndpointPattern, slow.RegionalEndpointPattern);
  EXPECT_EQ(fast.ApiStyle, slow.ApiStyle);
  // The scanner's lists come out sorted; the parser's are sorted by the repository.
  std::vector<std::string> names = slow.ApiNames.Names();
  // Example: the parser's {"StartWidget", "Describe", "StartWidget", "a"} sorts to {"Describe",
  // "StartWidget", "StartWidget", "a"}, because upper-case bytes come before lower-case ones and
  // duplicates stay.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(fast.ApiNames, names);
}

// The scanner may decline any text, but a text it accepts must decode through
// the parser to the same records; declined texts go to the parser, which
// words the errors.
TEST(ScanProductSet, AcceptsOnlyWhatTheParserDecodesTheSame) {
  // accepted is what ScanProductSet must return for text.
  struct Case { const char* name; std::string text; bool accepted; };
  // The accepted texts cover a CRLF catalogue layout, unknown keys of every JSON kind, repeated
  // keys, nulls and an invalid byte in a skipped string. Each declined text holds one thing the
  // scanner does not take, whether or not it is valid JSON.
  const Case cases[] = {
      {"catalogue layout",
       "{\r\n  \"products\": [\r\n    {\r\n      \"id\": 2,\r\n      \"code\": \"widget\",\r\n"
       "      \"name\": {\r\n        \"en\": \"widget\",\r\n        \"zh\": \"\xe5\xb0\x8f\xe9\x83\xa8\xe4\xbb\xb6\"\r\n      },\r\n"
       "      \"domain\": \"widget.api.example\",\r\n      \"regional_endpoints\": {\"default_region\": \"w\"},\r\n"
       "      \"global_endpoint\": \"\",\r\n      \"api_style\": \"rpc\",\r\n"
       "      \"apis\": [\r\n        \"StartWidget\",\r\n        \"Describe\",\r\n        \"StartWidget\",\r\n        \"a\"\r\n      ]\r\n"
       "    },\r\n    {\"code\": \"Gadget\", \"apis\": [], \"catalog1\": {}, \"catalog2\": {\"k\": \"v\"},\r\n"
       "     \"location_service_code\": \"l\", \"regional_endpoint_patterns\": \"p\"}\r\n  ]\r\n}",
       true},
      {"empty object", "{}", true},
      {"empty list", " {\"products\" : [ ] } ", true},
      {"unknown keys of any kind are skipped",
       R"({"x": {"a": [1, -2.5e+3, 0.5E-1, true, false, null, "s\u0041\n", {}]}, "products": [{"id": {"deep": [[]]}, "code": "w"}]})",
       true},
      {"repeated keys: the later wins, a repeated map starts empty",
       R"({"products": [{"code": "a", "name": {"en": "x", "zh": "y"}, "code": "b", "name": {"en": "z"}, "apis": ["A"], "apis": ["B", "C"]}]})",
       true},
      {"null keeps a string, empties a map and a list, is empty inside a map",
       R"({"products": [{"domain": "d", "domain": null, "name": null, "apis": null, "regional_endpoints": {"r": null}}]})",
       true},
      {"invalid UTF-8 in a skipped string", "{\"note\": \"\xff\", \"products\": [{\"code\": \"w\"}]}", true},
      {"escaped code", R"({"products": [{"code": "w\u0069dget"}]})", false},
      {"escaped API name", R"({"products": [{"code": "w", "apis": ["A\/B"]}]})", false},
      {"invalid UTF-8 in an API name", "{\"products\": [{\"code\": \"w\", \"apis\": [\"A\xc3\"]}]}", false},
      {"escaped key", R"({"products": [{"\u0063ode": "w"}]})", false},
      {"products twice", R"({"products": [{"code": "a"}], "products": [{"code": "b"}]})", false},
      {"null product", R"({"products": [null]})", false},
      {"products null", R"({"products": null})", false},
      {"code of another kind", R"({"products": [{"code": 5}]})", false},
      {"API name of another kind", R"({"products": [{"apis": ["a", 1]}]})", false},
      {"null API name", R"({"products": [{"apis": ["a", null]}]})", false},
      {"map member of another kind", R"({"products": [{"name": {"en": 1}}]})", false},
      {"products of another kind", R"({"products": {}})", false},
      {"root of another kind", "[]", false},
      {"text after the value", "{} x", false},
      {"byte-order mark", "\xef\xbb\xbf{}", false},
      {"leading zero", R"({"id": 01, "products": []})", false},
      {"fraction without digits", R"({"id": 1., "products": []})", false},
      {"raw control character", "{\"products\": [{\"code\": \"a\tb\"}]}", false},
      {"bad escape", R"({"x": "\q", "products": []})", false},
      {"short unicode escape", R"({"x": "\u12", "products": []})", false},
      {"unclosed object", R"({"products": [{"code": "a"}])", false},
      {"trailing comma", R"({"products": [{"code": "a"},]})", false},
      {"bare word", R"({"x": nul, "products": []})", false},
      {"empty text", "", false},
      {"deep unknown value", "{\"x\": " + std::string(100, '[') + std::string(100, ']') + "}", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // text is held in a shared_ptr because the scanner passes it on as the owner of the name
    // lists.
    auto text = std::make_shared<const std::string>(c.text);
    ProductSet fast;
    const bool accepted = ScanProductSet(*text, text, fast);
    EXPECT_EQ(accepted, c.accepted);
    // For a declined text only the scanner's answer is checked.
    if (!accepted) continue;
    ProductSet slow;
    Result<json::Value> doc = json::Parse(*text);
    // Every accepted case is valid JSON that decodes, so both steps must succeed.
    ASSERT_TRUE(doc.ok());
    ASSERT_TRUE(DecodeProductSet(doc.value(), slow).ok());
    // Equal counts are asserted first, so the loop below never indexes past either list.
    ASSERT_EQ(fast.Products.size(), slow.Products.size());
    // Products are compared by position, so the scanner must keep the file's order.
    for (size_t i = 0; i < fast.Products.size(); ++i) expectSame(fast.Products[i], slow.Products[i]);
  }
}

// The names are cut out of the text when first read, so they must survive
// the loss of every other owner of the text.
TEST(ScanProductSet, NamesOutliveTheCallersText) {
  ProductSet set;
  {
    // text is the only owner outside the set, so after this block only the name list's copy keeps
    // the string alive.
    auto text = std::make_shared<const std::string>(R"({"products": [{"apis": ["b", "a", "b"]}]})");
    ASSERT_TRUE(ScanProductSet(*text, text, set));
  }
  // Reading the names now copies them out of text that only the list still owns, and they come
  // back sorted.
  EXPECT_EQ(set.Products.at(0).ApiNames, (std::vector<std::string>{"a", "b", "b"}));
}

}  // namespace
}  // namespace tarvo::catalogue
