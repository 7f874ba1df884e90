/*
 * Turns parsed JSON into product sets, API records, parameters and paging declarations. Each
 * record decoder walks its object's members in order and picks a typed field decoder by key, so a
 * repeated key is decoded again and overwrites. Unknown keys match no branch and are skipped. The
 * first failing field stops the walk and its Status is returned. Error paths are dotted key chains
 * from the root: a list passes its own path to every element, so array indices never appear.
 */
#include "catalogue/Decode.h"

#include <charconv>
#include <string_view>

namespace tarvo::catalogue {
namespace {

using Kind = json::Value::Kind;

// Names a JSON kind for error text; the final return covers a Kind value outside the listed cases.
const char* kindName(Kind k) {
  switch (k) {
    case Kind::kNull: return "null";
    case Kind::kBool: return "bool";
    case Kind::kNumber: return "number";
    case Kind::kString: return "string";
    case Kind::kArray: return "array";
    case Kind::kObject: return "object";
  }
  return "value";
}

// field is the dotted path of JSON keys from the file's root, e.g.
// "parameters.children.required"; empty for the root itself.
Error typeError(std::string_view what, std::string_view field, std::string_view type) {
  // With field "parameters.children.hidden" and type "bool" this gives "json: cannot unmarshal
  // number into field parameters.children.hidden of type bool". An empty field says "into value"
  // instead.
  std::string text = "json: cannot unmarshal ";
  text += what;
  text += field.empty() ? " into value" : " into field ";
  text += field;
  text += " of type ";
  text += type;
  return Error::Plain(std::move(text));
}

Error typeError(const json::Value& v, std::string_view field, std::string_view type) {
  return typeError(kindName(v.kind()), field, type);
}

// The dot is added only after a non-empty parent: join("", "name") is "name", and
// join("parameters", "required") is "parameters.required".
std::string join(std::string_view parent, std::string_view key) {
  std::string path(parent);
  if (!path.empty()) path += '.';
  path += key;
  return path;
}

Status decodeString(const json::Value& v, std::string_view parent, std::string_view key,
                    std::string& out) {
  if (v.kind() == Kind::kString) {
    out = v.AsString();
    return Success();
  }
  // Null is accepted and leaves out unchanged, so a later null does not erase an earlier value of
  // a repeated key.
  if (v.IsNull()) return Success();
  return typeError(v, join(parent, key), "string");
}

Status decodeBool(const json::Value& v, std::string_view parent, std::string_view key, bool& out) {
  if (v.kind() == Kind::kBool) {
    out = v.AsBool();
    return Success();
  }
  if (v.IsNull()) return Success();
  return typeError(v, join(parent, key), "bool");
}

// Only an integer literal within range fits: 1.0, 1e2 and 2^63 do not.
Status decodeInt64(const json::Value& v, std::string_view parent, std::string_view key,
                   std::int64_t& out) {
  if (v.IsNull()) return Success();
  if (v.kind() != Kind::kNumber) return typeError(v, join(parent, key), "int64");
  // Decodes from the number's literal text, so the exact way the file writes it decides whether it
  // fits.
  const std::string& text = v.NumberText();
  std::int64_t n = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
  // from_chars stops at the first non-digit, so with 1.0 end stops at the dot and falls short of
  // the text's end. 9223372036854775808 overflows and sets ec. Either way the error quotes the
  // literal; -0 parses as 0.
  if (ec != std::errc() || end != text.data() + text.size()) {
    return typeError("number " + text, join(parent, key), "int64");
  }
  out = n;
  return Success();
}

Status decodeStringMap(const json::Value& v, std::string_view parent, std::string_view key,
                       std::map<std::string, std::string>& out) {
  // A map, unlike a scalar, is cleared first, so after null or a repeated key only the last
  // value's entries remain.
  out.clear();
  if (v.IsNull()) return Success();
  if (v.kind() != Kind::kObject) return typeError(v, join(parent, key), "object");
  for (const auto& [k, item] : v.Members()) {
    std::string s;
    // An entry's error names the map's own field path and not the entry key: a number under
    // products.name reports "products.name".
    if (Status st = decodeString(item, parent, key, s); !st) return st;
    // Assignment overwrites, so when Members() yields a key twice, the later value stays.
    out[k] = std::move(s);
  }
  return Success();
}

Status decodeStringList(const json::Value& v, std::string_view parent, std::string_view key,
                        std::vector<std::string>& out) {
  out.clear();
  if (v.IsNull()) return Success();
  if (v.kind() != Kind::kArray) return typeError(v, join(parent, key), "array");
  out.reserve(v.Items().size());
  for (const json::Value& item : v.Items()) {
    // The element is appended before it is decoded, so a null element stays an empty string.
    std::string& s = out.emplace_back();
    if (Status st = decodeString(item, parent, key, s); !st) return st;
  }
  return Success();
}

// Decodes a list of records; each element starts empty. path names the list.
template <class T, class DecodeOne>
Status decodeList(const json::Value& v, const std::string& path, std::vector<T>& out,
                  DecodeOne decodeOne) {
  // Each element is default-built by emplace_back and then filled, so a null element becomes an
  // empty record. Every element reuses the list's own path.
  out.clear();
  if (v.IsNull()) return Success();
  if (v.kind() != Kind::kArray) return typeError(v, path, "array");
  out.reserve(v.Items().size());
  for (const json::Value& item : v.Items()) {
    if (Status st = decodeOne(item, path, out.emplace_back()); !st) return st;
  }
  return Success();
}

// Nested children recurse through decodeList with the path extended by "children", so a child's
// field error reads parameters.children.<key>.
Status decodeParameter(const json::Value& v, const std::string& path, Parameter& out) {
  if (v.IsNull()) return Success();
  if (v.kind() != Kind::kObject) return typeError(v, path, "object");
  for (const auto& [key, item] : v.Members()) {
    Status st = Success();
    if (key == "name") {
      st = decodeString(item, path, key, out.Name);
    } else if (key == "description") {
      st = decodeString(item, path, key, out.Description);
    } else if (key == "position") {
      st = decodeString(item, path, key, out.Position);
    } else if (key == "type") {
      st = decodeString(item, path, key, out.Type);
    } else if (key == "required") {
      st = decodeInt64(item, path, key, out.Required);
    } else if (key == "hidden") {
      st = decodeBool(item, path, key, out.Hidden);
    } else if (key == "example") {
      st = decodeString(item, path, key, out.Example);
    } else if (key == "children") {
      st = decodeList(item, join(path, key), out.SubParameters, decodeParameter);
    }
    if (!st) return st;
  }
  return Success();
}

Status decodePaging(const json::Value& v, const std::string& path, PagingDeclaration& out) {
  // Reset first, so a later paging value, null included, fully replaces an earlier one, style and
  // lists alike.
  out = PagingDeclaration{};
  if (v.IsNull()) return Success();
  if (v.kind() != Kind::kObject) return typeError(v, path, "object");
  for (const auto& [key, item] : v.Members()) {
    Status st = Success();
    if (key == "style") {
      st = decodeString(item, path, key, out.Style);
    } else if (key == "lists") {
      st = decodeStringList(item, path, key, out.Lists);
    }
    if (!st) return st;
  }
  return Success();
}

Status decodeProduct(const json::Value& v, const std::string& path, Product& out) {
  // Fields are not reset here, so a product fills only the fields its keys carry; each list
  // element starts empty from decodeList.
  if (v.IsNull()) return Success();
  if (v.kind() != Kind::kObject) return typeError(v, path, "object");
  for (const auto& [key, item] : v.Members()) {
    Status st = Success();
    if (key == "code") {
      st = decodeString(item, path, key, out.Code);
    } else if (key == "name") {
      st = decodeStringMap(item, path, key, out.Name);
    } else if (key == "domain") {
      st = decodeString(item, path, key, out.Domain);
    } else if (key == "regional_endpoints") {
      st = decodeStringMap(item, path, key, out.RegionalEndpoints);
    } else if (key == "global_endpoint") {
      st = decodeString(item, path, key, out.GlobalEndpoint);
    } else if (key == "api_style") {
      st = decodeString(item, path, key, out.ApiStyle);
    } else if (key == "apis") {
      std::vector<std::string> names;
      st = decodeStringList(item, path, key, names);
      out.ApiNames = std::move(names);
    } else if (key == "catalog1") {
      st = decodeStringMap(item, path, key, out.Catalog1);
    } else if (key == "catalog2") {
      st = decodeStringMap(item, path, key, out.Catalog2);
    } else if (key == "location_service_code") {
      st = decodeString(item, path, key, out.LocationServiceCode);
    } else if (key == "regional_endpoint_patterns") {
      st = decodeString(item, path, key, out.RegionalEndpointPattern);
    }
    if (!st) return st;
  }
  return Success();
}

}  // namespace

// Only "products" is read; product field errors therefore read products.<key>, and a second
// "products" key replaces the list because decodeList clears it.
Status DecodeProductSet(const json::Value& v, ProductSet& out) {
  if (v.IsNull()) return Success();
  if (v.kind() != Kind::kObject) return typeError(v, "", "object");
  for (const auto& [key, item] : v.Members()) {
    if (key != "products") continue;
    if (Status st = decodeList(item, key, out.Products, decodeProduct); !st) return st;
  }
  return Success();
}

// Scalar keys get an empty parent, so their path is the bare key. parameters and paging pass their
// key as the path, so nested errors read parameters.required or paging.lists.
Status DecodeApi(const json::Value& v, Api& out) {
  if (v.IsNull()) return Success();
  if (v.kind() != Kind::kObject) return typeError(v, "", "object");
  for (const auto& [key, item] : v.Members()) {
    Status st = Success();
    if (key == "name") {
      st = decodeString(item, "", key, out.Name);
    } else if (key == "description") {
      st = decodeString(item, "", key, out.Description);
    } else if (key == "version") {
      st = decodeString(item, "", key, out.Version);
    } else if (key == "contentType") {
      st = decodeString(item, "", key, out.ContentType);
    } else if (key == "protocol") {
      st = decodeString(item, "", key, out.Protocol);
    } else if (key == "method") {
      st = decodeString(item, "", key, out.Method);
    } else if (key == "pathPattern") {
      st = decodeString(item, "", key, out.PathPattern);
    } else if (key == "simple") {
      st = decodeString(item, "", key, out.Simple);
    } else if (key == "parameters") {
      st = decodeList(item, key, out.Parameters, decodeParameter);
    } else if (key == "readOnly") {
      st = decodeBool(item, "", key, out.ReadOnly);
    } else if (key == "paging") {
      st = decodePaging(item, key, out.Paging);
    }
    if (!st) return st;
  }
  return Success();
}

}  // namespace tarvo::catalogue
