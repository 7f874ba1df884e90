#pragma once

#include "resource/Tree.h"

namespace tarvo::resource {

// The catalogue directory compiled into the program, its files under
// "api-meta/".
const Tree& Metadatas();

}  // namespace tarvo::resource
