#pragma once

// The catalogue's products as the build leaves them for start-up: loading
// products.json (reading, decoding, checking codes, sorting) is done once, by
// a host tool at build time, and written out as plain tables, so that a run
// finds its product with a binary search and decodes nothing. The tool also
// loads every listed API file for what the product help shows of it. The tables
// hold offsets into one text rather than pointers: the compiled index needs
// no relocations and no constructor.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/Reader.h"

namespace tarvo::catalogue {

// The bytes [offset, offset + size) of an index's text.
struct IndexText {
  std::uint32_t offset = 0;
  std::uint32_t size = 0;
};

struct IndexPair {
  IndexText key;
  IndexText value;
};

// Entries [first, first + count) of a table.
struct IndexRange {
  std::uint32_t first = 0;
  std::uint32_t count = 0;
};

struct IndexProduct {
  IndexText code;
  IndexText lowerCode;  // GetLowerCode() of the record
  IndexText domain;
  IndexText locationServiceCode;
  IndexText globalEndpoint;
  IndexText regionalEndpointPattern;
  IndexText apiStyle;
  // Into pairs, each map's entries in ascending key order.
  IndexRange catalog1;
  IndexRange catalog2;
  IndexRange name;
  IndexRange regionalEndpoints;
  // Into names: the product's API names sorted by bytes, duplicates kept.
  IndexRange apiNames;
};

// What the product help shows of one listed API, as GetApi gives it.
enum class ApiFile : std::uint8_t {
  // Not read at build time, or it did not load: a run calls GetApi, which
  // reads it again and logs the failure with the run's own time.
  kUnknown,
  kLoaded,
};

struct IndexApi {
  ApiFile file = ApiFile::kUnknown;
  IndexText method;
  IndexText pathPattern;
  IndexText description;
  bool readOnly = false;  // Api::ReadOnly
  // The paging declaration: its style, then each list after a line feed;
  // empty when the file declares none.
  IndexText paging;
};

enum class LoadOutcome : std::uint8_t {
  kLoaded,
  // products.json could not be read. Start-up reads it again to stop with the
  // run's own log line and read error.
  kUnreadable,
  // Start-up stops with message.
  kFailed,
};

// A loaded catalogue's products, or why it does not load.
struct Index {
  LoadOutcome outcome = LoadOutcome::kLoaded;
  IndexText message;
  const char* text = "";
  const IndexProduct* products = nullptr;  // in the order of products.json
  std::uint32_t productCount = 0;
  const std::uint32_t* byLowerCode = nullptr;  // product numbers, by lowerCode
  const std::uint32_t* byCode = nullptr;       // product numbers, by code as spelled
  const IndexPair* pairs = nullptr;
  const IndexText* names = nullptr;
  // Beside names, one for each; null when the API files were not read.
  const IndexApi* apis = nullptr;

  std::string_view Text(IndexText t) const { return {text + t.offset, t.size}; }
};

// The tables of an index built in memory.
struct IndexData {
  LoadOutcome outcome = LoadOutcome::kLoaded;
  IndexText message;
  std::string text;
  std::vector<IndexProduct> products;
  std::vector<std::uint32_t> byLowerCode;
  std::vector<std::uint32_t> byCode;
  std::vector<IndexPair> pairs;
  std::vector<IndexText> names;
  std::vector<IndexApi> apis;  // empty, or one for each of names

  // Points into this; valid while it lives unchanged.
  Index View() const;
};

enum class ApiFiles {
  kSkip,
  // Also reads and decodes every listed API file, for the product help.
  kRead,
};

// Loads products.json through reader as a run once did at start-up, without
// stopping: the outcome and, unless loaded, the message a run stops with
// ("read json from …", "unmarshal json …" or "Duplicated Name:<code>").
IndexData BuildIndex(const Reader& reader, ApiFiles apiFiles = ApiFiles::kSkip);

}  // namespace tarvo::catalogue
