#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "catalogue/Product.h"

namespace tarvo::catalogue {

// Decodes products.json straight from its text, without building a JSON
// tree, when the text has the plain shape of a catalogue: strings that are
// kept hold no escapes and only valid UTF-8, every known key has the kind it
// should, "products" appears once and holds only objects. Each product's
// API names stay in text until read (ApiNameList). Returns false for any
// other text, valid or not; the caller then decodes it through the JSON
// parser, which also words the errors. A text accepted here decodes to the
// same records as through the parser.
// owner keeps text alive, or is null when text lives as long as the program.
bool ScanProductSet(std::string_view text, const std::shared_ptr<const std::string>& owner, ProductSet& out);

}  // namespace tarvo::catalogue
