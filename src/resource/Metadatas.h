#pragma once

#include "catalogue/Index.h"
#include "resource/Tree.h"

namespace tarvo::resource {

// The catalogue directory compiled into the program, its files under
// "api-meta/".
const Tree& Metadatas();
// Its products, loaded at build time.
const catalogue::Index& MetadatasIndex();

}  // namespace tarvo::resource
