#include "catalogue/Repository.h"

#include <algorithm>

#include "base/Fatal.h"
#include "base/Strings.h"
#include "catalogue/Decode.h"
#include "json/Json.h"

namespace tarvo::catalogue {
namespace {

template <class T, class Decoder>
Status readJsonFrom(const Reader& reader, std::string_view path, T& target, Decoder decode) {
  Result<std::string> bytes = reader.ReadFrom(path);
  if (!bytes) {
    return Error::Plain("read json from " + std::string(path) + " failed " + bytes.error().text);
  }
  Result<json::Value> doc = json::Parse(bytes.value());
  Status decoded = doc ? decode(doc.value(), target) : Status(doc.error());
  if (!decoded) {
    return Error::Plain("unmarshal json " + std::string(path) + " failed " + decoded.error().text);
  }
  return Success();
}

}  // namespace

Status ReadJsonFrom(const Reader& reader, std::string_view path, ProductSet& target) {
  return readJsonFrom(reader, path, target, DecodeProductSet);
}

Status ReadJsonFrom(const Reader& reader, std::string_view path, Api& target) {
  return readJsonFrom(reader, path, target, DecodeApi);
}

Repository LoadRepository(std::shared_ptr<const Reader> reader) {
  ProductSet set;
  if (Status st = ReadJsonFrom(*reader, "products.json", set); !st) FatalStop(st.error().text);

  Repository repo;
  repo.reader = std::move(reader);
  repo.Products.reserve(set.Products.size());
  repo.Names.reserve(set.Products.size());
  repo.index.reserve(set.Products.size());
  for (Product& product : set.Products) {
    std::string key = product.GetLowerCode();
    if (repo.index.contains(key)) FatalStop("Duplicated Name:" + product.Code);
    repo.Names.push_back(product.Code);
    std::sort(product.ApiNames.begin(), product.ApiNames.end());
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
