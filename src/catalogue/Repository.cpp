/*
 * Turns products.json into the flat tables of an Index and serves products and API descriptions
 * from such an index. BuildIndex reads and decodes the file, rejects codes that repeat when
 * lower-cased, and feeds each product to IndexBuilder. IndexBuilder keeps every distinct string
 * once in one text and records spans into it. Repository answers lookups by binary search over
 * byLowerCode, making Product records only when asked and caching them. API summaries come from
 * the index's apis table when it holds a loaded entry, and otherwise from reading the file through
 * the Reader.
 */
#include "catalogue/Repository.h"

#include <algorithm>
#include <numeric>
#include <unordered_map>
#include <unordered_set>

#include "base/Fatal.h"
#include "base/Strings.h"
#include "catalogue/Decode.h"
#include "json/Json.h"

namespace tarvo::catalogue {
namespace {

constexpr std::string_view kProductsPath = "products.json";

// Produces "read json from <path> failed <error text>".
Error readError(std::string_view path, const Error& error) {
  return Error::Plain("read json from " + std::string(path) + " failed " + error.text);
}

template <class T, class Decoder>
Status decodeJson(std::string_view bytes, std::string_view path, T& target, Decoder decode) {
  // A parse error and a decode error both end in the same "unmarshal json <path> failed <text>"
  // message.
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

// Fills the tables of an index, keeping each distinct string once.
class IndexBuilder {
 public:
  // The message becomes the whole text, so message spans it from offset 0, and every table stays
  // empty.
  IndexData Fail(LoadOutcome outcome, const std::string& message) {
    IndexData failed;
    failed.outcome = outcome;
    failed.text = message;
    failed.message = IndexText{0, static_cast<std::uint32_t>(message.size())};
    return failed;
  }

  void Add(const Product& product, std::vector<std::string> apiNames, const Reader* apiReader) {
    IndexProduct p;
    p.code = text(product.Code);
    // GetLowerCode makes a new string, but text() stores it only once. An already lower-case code
    // reuses the code's own span.
    p.lowerCode = text(product.GetLowerCode());
    p.domain = text(product.Domain);
    p.locationServiceCode = text(product.LocationServiceCode);
    p.globalEndpoint = text(product.GlobalEndpoint);
    p.regionalEndpointPattern = text(product.RegionalEndpointPattern);
    p.apiStyle = text(product.ApiStyle);
    p.catalog1 = map(product.Catalog1);
    p.catalog2 = map(product.Catalog2);
    p.name = map(product.Name);
    p.regionalEndpoints = map(product.RegionalEndpoints);
    // Names are sorted by bytes so that GetApiSummary can binary-search a product's names.
    // Duplicates stay, and lower_bound finds the first of them.
    std::sort(apiNames.begin(), apiNames.end());
    // A product's names are appended together, so its range starts at the current end of names.
    p.apiNames = IndexRange{count(data_.names), static_cast<std::uint32_t>(apiNames.size())};
    for (const std::string& name : apiNames) {
      data_.names.push_back(text(name));
      // One IndexApi per name, in the same order, keeps apis parallel to names. BuildIndex passes
      // the same apiReader for every product, so this happens for all names or for none.
      if (apiReader != nullptr) data_.apis.push_back(api(*apiReader, product.GetLowerCode() + "/" + name + ".json"));
    }
    data_.products.push_back(p);
  }

  IndexData Finish() {
    // Returns the product numbers 0..n-1 sorted by the chosen field's bytes. Lower codes are
    // distinct after BuildIndex's check, so codes are distinct too and the order is fixed.
    // Example: codes "widget" (0) and "Gadget" (1) give byCode {1, 0}, because 'G' sorts before
    // 'w'.
    auto order = [this](IndexText IndexProduct::*field) {
      std::vector<std::uint32_t> numbers(data_.products.size());
      std::iota(numbers.begin(), numbers.end(), 0u);
      std::sort(numbers.begin(), numbers.end(), [&](std::uint32_t a, std::uint32_t b) {
        return view(data_.products[a].*field) < view(data_.products[b].*field);
      });
      return numbers;
    };
    data_.byLowerCode = order(&IndexProduct::lowerCode);
    data_.byCode = order(&IndexProduct::code);
    // data_ is moved out, so Finish ends this builder's use.
    return std::move(data_);
  }

 private:
  template <class V>
  static std::uint32_t count(const V& v) {
    return static_cast<std::uint32_t>(v.size());
  }

  // Spans are offsets, so they stay valid as text grows. Only the string_view made here must not
  // outlive the next append.
  std::string_view view(IndexText t) const { return std::string_view(data_.text).substr(t.offset, t.size); }

  IndexText text(const std::string& s) {
    // A new string gets the offset where it is about to be appended, while a repeat gets its first
    // span back. Example: with "rpc" stored at {10, 3}, a later "rpc" returns {10, 3} and text
    // does not grow.
    auto [it, added] = offsets_.try_emplace(s, IndexText{count(data_.text), count(s)});
    if (added) data_.text += s;
    return it->second;
  }

  // As GetApi loads it; a file that does not load is left to the run.
  IndexApi api(const Reader& reader, const std::string& path) {
    Api loaded;
    // A file that fails to read or decode gives kUnknown with empty spans, so a run falls back to
    // GetApi for it.
    if (!ReadJsonFrom(reader, path, loaded)) return IndexApi{};
    std::string paging = loaded.Paging.Style;
    // The style comes first, then each list after a line feed, in the form pagingOf splits.
    for (const std::string& list : loaded.Paging.Lists) paging += "\n" + list;
    return IndexApi{.file = ApiFile::kLoaded,
                    .method = text(loaded.Method),
                    .pathPattern = text(loaded.PathPattern),
                    .description = text(loaded.Description),
                    .readOnly = loaded.ReadOnly,
                    .paging = text(paging)};
  }

  IndexRange map(const std::map<std::string, std::string>& m) {
    IndexRange range{count(data_.pairs), count(m)};
    // std::map yields keys in ascending order, which makeProduct relies on to insert each pair at
    // the end.
    for (const auto& [key, value] : m) data_.pairs.push_back(IndexPair{text(key), text(value)});
    return range;
  }

  IndexData data_;
  std::unordered_map<std::string, IndexText> offsets_;
};

// The declaration as IndexBuilder::api wrote it.
PagingDeclaration pagingOf(std::string_view text) {
  PagingDeclaration out;
  // An empty text stands for no declaration at all.
  if (text.empty()) return out;
  size_t end = text.find('\n');
  out.Style = std::string(text.substr(0, end));
  // Each line feed starts one more list, which runs to the next line feed or to the end. Example:
  // "s\na\n" gives Style "s" and Lists {"a", ""}.
  while (end != std::string_view::npos) {
    const size_t start = end + 1;
    end = text.find('\n', start);
    out.Lists.emplace_back(text.substr(start, end == std::string_view::npos ? end : end - start));
  }
  return out;
}

}  // namespace

Index IndexData::View() const {
  Index index;
  index.outcome = outcome;
  index.message = message;
  // These are pointers into this IndexData's members, so any change to its vectors or text may
  // leave them dangling.
  index.text = text.c_str();
  index.products = products.data();
  index.productCount = static_cast<std::uint32_t>(products.size());
  index.byLowerCode = byLowerCode.data();
  index.byCode = byCode.data();
  index.pairs = pairs.data();
  index.names = names.data();
  // Null rather than an empty vector's data, so GetApiSummary can tell that no API table was
  // built.
  index.apis = apis.empty() ? nullptr : apis.data();
  return index;
}

IndexData BuildIndex(const Reader& reader, ApiFiles apiFiles) {
  IndexBuilder builder;
  Result<std::string> bytes = reader.ReadFrom(kProductsPath);
  // kUnreadable keeps a read error apart from decode failures, so a prebuilt index can have the
  // run read the file again.
  if (!bytes) return builder.Fail(LoadOutcome::kUnreadable, readError(kProductsPath, bytes.error()).text);
  ProductSet set;
  if (Status st = decodeJson(bytes.value(), kProductsPath, set, DecodeProductSet); !st) {
    return builder.Fail(LoadOutcome::kFailed, st.error().text);
  }
  std::unordered_set<std::string> keys;
  for (const Product& product : set.Products) {
    // Codes are compared lower-cased, so "Widget" after "widget" stops the build with the later
    // product's code as spelled.
    if (!keys.insert(product.GetLowerCode()).second) {
      return builder.Fail(LoadOutcome::kFailed, "Duplicated Name:" + product.Code);
    }
    // Products are added in file order, so a product's number is its place in products.json.
    builder.Add(product, product.ApiNames.Names(), apiFiles == ApiFiles::kRead ? &reader : nullptr);
  }
  return builder.Finish();
}

Status ReadJsonFrom(const Reader& reader, std::string_view path, ProductSet& target) {
  return readJsonFrom(reader, path, target, DecodeProductSet);
}

Status ReadJsonFrom(const Reader& reader, std::string_view path, Api& target) {
  return readJsonFrom(reader, path, target, DecodeApi);
}

Repository LoadRepository(std::shared_ptr<const Reader> reader) {
  // data becomes the Repository's owner, keeping alive the tables that index points into.
  auto data = std::make_shared<const IndexData>(BuildIndex(*reader));
  const Index index = data->View();
  if (index.outcome != LoadOutcome::kLoaded) FatalStop(index.Text(index.message));
  return Repository(index, std::move(data), std::move(reader));
}

Repository LoadRepository(const Index& index, std::shared_ptr<const Reader> reader) {
  switch (index.outcome) {
    case LoadOutcome::kLoaded:
      // No owner is passed, matching ApiNameList's rule that a null owner means the text lives as
      // long as the program.
      return Repository(index, nullptr, std::move(reader));
    case LoadOutcome::kUnreadable:
      // The read fails again, now with this run's log line and error text.
      return LoadRepository(std::move(reader));
    case LoadOutcome::kFailed:
      break;
  }
  FatalStop(index.Text(index.message));
}

// records_ holds one empty slot per product number, filled by find on first lookup.
Repository::Repository(const Index& index, std::shared_ptr<const void> owner, std::shared_ptr<const Reader> reader)
    : index_(index), owner_(std::move(owner)), reader_(std::move(reader)), records_(index.productCount) {}

Product Repository::makeProduct(std::uint32_t number) const {
  const IndexProduct& p = index_.products[number];
  // Each range holds one map's pairs in ascending key order, so emplace_hint at end() places each
  // one without a search.
  auto fill = [this](std::map<std::string, std::string>& m, IndexRange range) {
    for (std::uint32_t i = range.first; i < range.first + range.count; ++i) {
      m.emplace_hint(m.end(), index_.Text(index_.pairs[i].key), index_.Text(index_.pairs[i].value));
    }
  };
  Product out;
  out.Code = index_.Text(p.code);
  out.Domain = index_.Text(p.domain);
  fill(out.Catalog1, p.catalog1);
  fill(out.Catalog2, p.catalog2);
  fill(out.Name, p.name);
  out.LocationServiceCode = index_.Text(p.locationServiceCode);
  fill(out.RegionalEndpoints, p.regionalEndpoints);
  out.GlobalEndpoint = index_.Text(p.globalEndpoint);
  out.RegionalEndpointPattern = index_.Text(p.regionalEndpointPattern);
  out.ApiStyle = index_.Text(p.apiStyle);
  // The names stay as spans into the index until first read. owner_ keeps a run-time index alive
  // until then.
  out.ApiNames = ApiNameList::FromIndex(index_.text, index_.names + p.apiNames.first, p.apiNames.count, owner_);
  return out;
}

std::vector<Product>& Repository::Products() {
  // Shares the cached vector built by the const overload and hands it out mutable.
  return const_cast<std::vector<Product>&>(std::as_const(*this).Products());
}

const std::vector<Product>& Repository::Products() const {
  // Built once, with every product in products.json order. These Products are made apart from the
  // records that find caches.
  if (!products_) {
    products_.emplace();
    products_->reserve(index_.productCount);
    for (std::uint32_t n = 0; n < index_.productCount; ++n) products_->push_back(makeProduct(n));
  }
  return *products_;
}

const std::vector<std::string>& Repository::Names() const {
  if (!names_) {
    names_.emplace();
    names_->reserve(index_.productCount);
    for (std::uint32_t i = 0; i < index_.productCount; ++i) {
      // Going through byCode yields the codes as spelled, sorted by their bytes.
      names_->emplace_back(index_.Text(index_.products[index_.byCode[i]].code));
    }
  }
  return *names_;
}

const std::uint32_t* Repository::findNumber(std::string_view code) const {
  // Lookups ignore case by comparing lower codes. Example: with lower codes "gadget" and "widget",
  // "WIDGET" becomes "widget" and lower_bound lands on its slot. An empty table gives first ==
  // last, and the result is null.
  const std::string key = ToLower(code);
  const std::uint32_t* first = index_.byLowerCode;
  const std::uint32_t* last = first + index_.productCount;
  auto lowerCode = [this](std::uint32_t n) { return index_.Text(index_.products[n].lowerCode); };
  const std::uint32_t* it =
      std::lower_bound(first, last, key, [&](std::uint32_t n, const std::string& k) { return lowerCode(n) < k; });
  if (it == last || lowerCode(*it) != key) return nullptr;
  // Returns the slot in byLowerCode, whose value is the product number.
  return it;
}

const std::shared_ptr<const Product>* Repository::find(std::string_view code) const {
  const std::uint32_t* it = findNumber(code);
  if (it == nullptr) return nullptr;
  std::shared_ptr<const Product>& record = records_[*it];
  // The record is made on first lookup and kept, so every spelling of the code shares one record
  // afterwards.
  if (!record) record = std::make_shared<const Product>(makeProduct(*it));
  return &record;
}

const Product* Repository::GetProduct(std::string_view code) const {
  const std::shared_ptr<const Product>* record = find(code);
  return record == nullptr ? nullptr : record->get();
}

std::pair<ApiSummary, bool> Repository::GetApiSummary(std::string_view productCode, std::string_view apiName) const {
  // The table is used only when the build read the API files. Otherwise, or when the product, name
  // or loaded entry is missing, the file is read through GetApi.
  if (index_.apis != nullptr) {
    if (const std::uint32_t* number = findNumber(productCode)) {
      const IndexRange names = index_.products[*number].apiNames;
      const IndexText* first = index_.names + names.first;
      const IndexText* last = first + names.count;
      const IndexText* it = std::lower_bound(
          first, last, apiName, [this](IndexText t, std::string_view name) { return index_.Text(t) < name; });
      if (it != last && index_.Text(*it) == apiName) {
        // names and apis are parallel, so the name's place in names is also its place in apis.
        const IndexApi& api = index_.apis[it - index_.names];
        if (api.file == ApiFile::kLoaded) {
          return {ApiSummary{.Method = std::string(index_.Text(api.method)),
                             .PathPattern = std::string(index_.Text(api.pathPattern)),
                             .Description = std::string(index_.Text(api.description)),
                             .ReadOnly = api.readOnly,
                             .Paging = pagingOf(index_.Text(api.paging))},
                  true};
        }
      }
    }
  }
  auto [api, found] = GetApi(productCode, apiName);
  return {ApiSummary{.Method = std::move(api.Method),
                     .PathPattern = std::move(api.PathPattern),
                     .Description = std::move(api.Description),
                     .ReadOnly = api.ReadOnly,
                     .Paging = std::move(api.Paging)},
          found};
}

std::pair<Api, bool> Repository::GetApi(std::string_view productCode, std::string_view apiName) const {
  const std::shared_ptr<const Product>* record = find(productCode);
  if (record == nullptr) return {Api{}, false};
  // The file lives under the lower code, the same path IndexBuilder::Add reads at build time.
  std::string path = (*record)->GetLowerCode();
  path += '/';
  path += apiName;
  path += ".json";
  Api api;
  // A failed read or decode reports not found. Product is set only on success, sharing the cached
  // record.
  if (!ReadJsonFrom(*reader_, path, api)) return {std::move(api), false};
  api.Product = *record;
  return {std::move(api), true};
}

}  // namespace tarvo::catalogue
