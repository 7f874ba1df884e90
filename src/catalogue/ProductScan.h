#pragma once

#include <memory>
#include <string>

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
bool ScanProductSet(const std::shared_ptr<const std::string>& text, ProductSet& out);

}  // namespace tarvo::catalogue
