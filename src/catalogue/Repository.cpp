#include "catalogue/Repository.h"

#include <algorithm>
#include <optional>

#include "base/Fatal.h"
#include "base/Strings.h"
#include "catalogue/Decode.h"
#include "catalogue/ProductScan.h"
#include "json/Json.h"

namespace tarvo::catalogue {
namespace {

Error readError(std::string_view path, const Error& error) {
  return Error::Plain("read json from " + std::string(path) + " failed " + error.text);
}

template <class T, class Decoder>
Status decodeJson(std::string_view bytes, std::string_view path, T& target, Decoder decode) {
  Result<json::Value> doc = json::Parse(bytes);
  Status decoded = doc ? decode(doc.value(), target) : Status(doc.error());
  if (!decoded) {
    return Error::Plain("unmarshal json " + std::string(path) + " failed " + decoded.error().text);
  }
  return Success();
}

template <class T, class Decoder>
Status readJsonFrom(const Reader& reader, std::string_view path, T& target, Decoder decode) {
  Result<std::string> bytes = reader.ReadFrom(path);
  if (!bytes) return readError(path, bytes.error());
  return decodeJson(bytes.value(), path, target, decode);
}

}  // namespace

Status ReadJsonFrom(const Reader& reader, std::string_view path, ProductSet& target) {
  return readJsonFrom(reader, path, target, DecodeProductSet);
}

Status ReadJsonFrom(const Reader& reader, std::string_view path, Api& target) {
  return readJsonFrom(reader, path, target, DecodeApi);
}

Repository LoadRepository(std::shared_ptr<const Reader> reader) {
  constexpr std::string_view kPath = "products.json";
  // The API name lists point into the text: it is either the reader's own,
  // alive for the whole run, or a copy that the lists share.
  std::shared_ptr<const std::string> owner;
  std::optional<std::string_view> text = reader->ReadInPlace(kPath);
  if (!text) {
    Result<std::string> bytes = reader->ReadFrom(kPath);
    if (!bytes) FatalStop(readError(kPath, bytes.error()).text);
    owner = std::make_shared<const std::string>(std::move(bytes.value()));
    text = std::string_view(*owner);
  }
  ProductSet set;
  if (!ScanProductSet(*text, owner, set)) {
    if (Status st = decodeJson(*text, kPath, set, DecodeProductSet); !st) FatalStop(st.error().text);
  }

  Repository repo;
  repo.reader = std::move(reader);
  repo.Products.reserve(set.Products.size());
  repo.Names.reserve(set.Products.size());
  repo.index.reserve(set.Products.size());
  for (Product& product : set.Products) {
    std::string key = product.GetLowerCode();
    if (repo.index.contains(key)) FatalStop("Duplicated Name:" + product.Code);
    repo.Names.push_back(product.Code);
    product.ApiNames.Sort();
    repo.index.emplace(std::move(key), std::make_shared<const Product>(product));
    repo.Products.push_back(std::move(product));
  }
  std::sort(repo.Names.begin(), repo.Names.end());
  return repo;
}

const Product* Repository::GetProduct(std::string_view code) const {
  auto it = index.find(ToLower(code));
  return it == index.end() ? nullptr : it->second.get();
}

std::pair<Api, bool> Repository::GetApi(std::string_view productCode,
                                        std::string_view apiName) const {
  auto it = index.find(ToLower(productCode));
  if (it == index.end()) return {Api{}, false};
  std::string path = it->second->GetLowerCode();
  path += '/';
  path += apiName;
  path += ".json";
  Api api;
  if (!ReadJsonFrom(*reader, path, api)) return {std::move(api), false};
  api.Product = it->second;
  return {std::move(api), true};
}

}  // namespace tarvo::catalogue
