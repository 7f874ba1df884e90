/*
 * Exercises the catalogue decoders through ReadJsonFrom over an in-memory reader, so each error is
 * checked together with the wrapping text the repository adds around the decoder's message. Case
 * tables cover wrong-kind and out-of-range values with their exact field paths and the readOnly
 * and paging declarations. Further tests cover a syntax error, a missing file, the lenient rules
 * for unknown, repeated and null keys, and a full product record.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "catalogue/Repository.h"
#include "testing/MapReader.h"

namespace tarvo::catalogue {
namespace {

// Serves json as the only file, at w/A.json, and decodes it into api.
Status readApi(const char* json, Api& api) {
  return ReadJsonFrom(*testing::NewMapReader({{"w/A.json", json}}), "w/A.json", api);
}

TEST(ReadJsonFrom, ApiErrors) {
  struct Case { const char* json; const char* err; };
  // Paths carry no array indices: a bad field in the first child of the first parameter reads
  // parameters.children.hidden. The literal is quoted only when the value is a number whose text
  // does not fit int64. 9223372036854775808 is one past the int64 maximum.
  const Case cases[] = {
      {R"({"parameters":[{"required":"1"}]})",
       "unmarshal json w/A.json failed json: cannot unmarshal string into field "
       "parameters.required of type int64"},
      {R"({"parameters":[{"required":1.0}]})",
       "unmarshal json w/A.json failed json: cannot unmarshal number 1.0 into field "
       "parameters.required of type int64"},
      {R"({"parameters":[{"required":9223372036854775808}]})",
       "unmarshal json w/A.json failed json: cannot unmarshal number 9223372036854775808 into "
       "field parameters.required of type int64"},
      {R"({"parameters":[{"children":[{"hidden":1}]}]})",
       "unmarshal json w/A.json failed json: cannot unmarshal number into field "
       "parameters.children.hidden of type bool"},
      {R"({"parameters":{}})",
       "unmarshal json w/A.json failed json: cannot unmarshal object into field parameters of "
       "type array"},
      {R"({"parameters":["WidgetId"]})",
       "unmarshal json w/A.json failed json: cannot unmarshal string into field parameters of "
       "type object"},
      {R"({"name":["x"]})",
       "unmarshal json w/A.json failed json: cannot unmarshal array into field name of type "
       "string"},
      {R"([])",
       "unmarshal json w/A.json failed json: cannot unmarshal array into value of type "
       "object"},
      {R"({"readOnly":"yes"})",
       "unmarshal json w/A.json failed json: cannot unmarshal string into field readOnly of type bool"},
      {R"({"paging":"NextToken"})",
       "unmarshal json w/A.json failed json: cannot unmarshal string into field paging of type object"},
      {R"({"paging":{"style":"Marker","lists":"Buckets.Bucket"}})",
       "unmarshal json w/A.json failed json: cannot unmarshal string into field paging.lists of type array"},
      {R"({"paging":{"style":"Marker","lists":[1]}})",
       "unmarshal json w/A.json failed json: cannot unmarshal number into field paging.lists of type string"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    Api api;
    Status st = readApi(c.json, api);
    ASSERT_FALSE(st.ok());
    EXPECT_EQ(st.error().text, c.err);
  }
}

// Only a declared read may be called again after a server error; a file
// without the declaration reads as before: not a read.
TEST(ReadJsonFrom, ReadOnlyDeclaration) {
  struct Case {
    const char* json;
    bool readOnly;
  };
  // The last case relies on null leaving a bool as it was, so the earlier true survives.
  const Case cases[] = {
      {R"({"name":"DescribeWidgets"})", false},
      {R"({"name":"DescribeWidgets","readOnly":true})", true},
      {R"({"readOnly":false})", false},
      {R"({"readOnly":true,"readOnly":null})", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    Api api;
    ASSERT_TRUE(readApi(c.json, api).ok());
    EXPECT_EQ(api.ReadOnly, c.readOnly);
  }
}

TEST(ReadJsonFrom, SyntaxErrorAndMissingFileNameThePath) {
  Api api;
  // The input is cut off before its closing brace.
  Status st = readApi("{\"name\": \"A\"", api);
  ASSERT_FALSE(st.ok());
  EXPECT_EQ(st.error().text, "unmarshal json w/A.json failed unexpected end of JSON input");

  // With no files, opening fails, and the message shows the path looked up under api-meta/.
  st = ReadJsonFrom(*testing::NewMapReader({}), "w/B.json", api);
  ASSERT_FALSE(st.ok());
  EXPECT_EQ(st.error().text,
            "read json from w/B.json failed open api-meta/w/B.json: file does not exist");
}

TEST(ReadJsonFrom, ApiLenientRules) {
  Api api;
  // A null "method" keeps GET from the earlier key, while the second "parameters" array replaces
  // the first because lists are cleared. Unknown keys, nested or not, and unknown parameter fields
  // such as paramType are skipped. -0 decodes as 0, and the null element becomes an empty
  // Parameter.
  Status st = readApi(R"({
    "name": "First", "name": "DescribeWidgets",
    "method": "GET", "method": null,
    "unknown": {"deep": [1, {"x": null}]},
    "parameters": [{"name": "Gone"}],
    "parameters": [
      {"name": "A", "required": 2, "children": null, "paramType": "int64", "isArray": 1},
      null,
      {"name": "B", "required": -0, "hidden": true, "children": [{"name": "C"}]}
    ]
  })", api);
  ASSERT_TRUE(st.ok()) << st.error().text;
  EXPECT_EQ(api.Name, "DescribeWidgets");
  EXPECT_EQ(api.Method, "GET");  // null leaves a string as it was
  EXPECT_EQ(api.Version, "");
  ASSERT_EQ(api.Parameters.size(), 3u);
  EXPECT_EQ(api.Parameters[0].Name, "A");
  EXPECT_EQ(api.Parameters[0].Required, 2);
  EXPECT_FALSE(api.Parameters[0].Hidden);
  EXPECT_TRUE(api.Parameters[0].SubParameters.empty());
  EXPECT_EQ(api.Parameters[1].Name, "");  // a null element is an empty record
  EXPECT_TRUE(api.Parameters[2].Hidden);
  ASSERT_EQ(api.Parameters[2].SubParameters.size(), 1u);
  EXPECT_EQ(api.Parameters[2].SubParameters[0].Name, "C");

  // A null list empties what an earlier key filled, unlike a null scalar.
  Api nulled;
  ASSERT_TRUE(readApi(R"({"parameters": [{"name": "A"}], "parameters": null})", nulled).ok());
  EXPECT_TRUE(nulled.Parameters.empty());
}

TEST(ReadJsonFrom, PagingDeclaration) {
  struct Case {
    const char* json;
    const char* style;
    std::vector<std::string> lists;
  };
  // Unknown keys inside paging are skipped, and a later null paging resets both the style and the
  // lists.
  const Case cases[] = {
      {R"({"name": "A"})", "", {}},  // a file without it reads as before
      {R"({"paging": {"style": "Marker", "lists": ["Buckets.Bucket"], "later": 1}})", "Marker", {"Buckets.Bucket"}},
      {R"({"paging": {"style": "KeyMarker", "lists": ["Versions", "DeleteMarkers"]}})",
       "KeyMarker",
       {"Versions", "DeleteMarkers"}},
      {R"({"paging": {"style": "NextToken", "lists": ["A"]}, "paging": null})", "", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    Api api;
    Status st = readApi(c.json, api);
    ASSERT_TRUE(st.ok()) << st.error().text;
    EXPECT_EQ(api.Paging.Style, c.style);
    EXPECT_EQ(api.Paging.Lists, c.lists);
  }
}

TEST(ReadJsonFrom, ProductSet) {
  struct Case { const char* json; const char* err; };
  // Errors inside a product's maps and lists report products.<key>, with no index and no map key.
  const Case errors[] = {
      {R"({"products":[{"name":{"en":1}}]})",
       "unmarshal json products.json failed json: cannot unmarshal number into field "
       "products.name of type string"},
      {R"({"products":[{"apis":"DescribeWidgets"}]})",
       "unmarshal json products.json failed json: cannot unmarshal string into field "
       "products.apis of type array"},
      {R"({"products":[{"apis":[1]}]})",
       "unmarshal json products.json failed json: cannot unmarshal number into field "
       "products.apis of type string"},
      {R"({"products":{}})",
       "unmarshal json products.json failed json: cannot unmarshal object into field products "
       "of type array"},
  };
  for (const Case& c : errors) {
    SCOPED_TRACE(c.json);
    ProductSet set;
    Status st = ReadJsonFrom(*testing::NewMapReader({{"products.json", c.json}}), "products.json", set);
    ASSERT_FALSE(st.ok());
    EXPECT_EQ(st.error().text, c.err);
  }

  ProductSet set;
  // The repeated "en" in name keeps the later "Widget", catalog2 null gives an empty map, the
  // unknown id is skipped, and apis keeps the file's order.
  Status st = ReadJsonFrom(*testing::NewMapReader({{"products.json", R"({"products": [
      {"id": 7, "code": "widget", "name": {"en": "widget", "zh": "x", "en": "Widget"},
       "domain": "widget.api.example.test", "regional_endpoints": {"default_region": "d"},
       "global_endpoint": "", "api_style": "rpc", "apis": ["B", "A"],
       "catalog1": {"k": "v"}, "catalog2": null, "location_service_code": "lsc",
       "regional_endpoint_patterns": "p"}]})"}}),
                           "products.json", set);
  ASSERT_TRUE(st.ok()) << st.error().text;
  ASSERT_EQ(set.Products.size(), 1u);
  const Product& p = set.Products[0];
  EXPECT_EQ(p.Code, "widget");
  EXPECT_EQ(p.Name, (std::map<std::string, std::string>{{"en", "Widget"}, {"zh", "x"}}));
  EXPECT_EQ(p.Domain, "widget.api.example.test");
  EXPECT_EQ(p.RegionalEndpoints.at("default_region"), "d");
  EXPECT_EQ(p.ApiStyle, "rpc");
  EXPECT_EQ(p.ApiNames, (std::vector<std::string>{"B", "A"}));  // sorting is the repository's job
  EXPECT_EQ(p.Catalog1.at("k"), "v");
  EXPECT_TRUE(p.Catalog2.empty());
  EXPECT_EQ(p.LocationServiceCode, "lsc");
  EXPECT_EQ(p.RegionalEndpointPattern, "p");
}

}  // namespace
}  // namespace tarvo::catalogue
