#pragma once

// A reader over in-memory files for tests; a missing file fails as the
// embedded tree does.

#include <map>
#include <memory>
#include <string>

#include "catalogue/Reader.h"

namespace tarvo::testing {

class MapReader : public catalogue::Reader {
 public:
  explicit MapReader(std::map<std::string, std::string> files) : files_(std::move(files)) {}
  Result<std::string> ReadFrom(std::string_view path) const override {
    auto it = files_.find(std::string(path));
    if (it == files_.end()) {
      return Error::Plain("open api-meta/" + std::string(path) + ": file does not exist");
    }
    return it->second;
  }

 private:
  std::map<std::string, std::string> files_;
};

inline std::shared_ptr<const catalogue::Reader> NewMapReader(std::map<std::string, std::string> files) {
  return std::make_shared<MapReader>(std::move(files));
}

}  // namespace tarvo::testing
