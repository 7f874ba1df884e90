#pragma once

#include <cstddef>
#include <string_view>

namespace tarvo::output {

// Columns that text takes on a terminal, counted per grapheme cluster (what
// a terminal draws as one character): a cluster takes the columns of its
// widest code point, wide and fullwidth ones (CJK, emoji) two, combining
// marks and format characters none, the rest one; a flag or a cluster with
// U+FE0F takes two, so an emoji with a skin tone or a family joined by
// U+200D is two columns. An invalid UTF-8 byte counts as one column, as
// terminals show a replacement.
size_t DisplayWidth(std::string_view text);

// The byte offset where the grapheme cluster that begins at start ends
// (extended clusters, by Unicode's segmentation rules).
size_t GraphemeClusterEnd(std::string_view text, size_t start);

}  // namespace tarvo::output
