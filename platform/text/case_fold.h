#pragma once
// The one case fold of UTF-8 text, shared by the workbook reader (table and
// column names), the query engine (names and texts) and the data source
// (connection string keys, result columns): ASCII, Latin-1, Latin Extended-A
// and Cyrillic (U+0400-U+04FF) capitals become small letters; every other
// byte sequence, malformed ones included, is kept as it is. Whoever matches
// names must use this fold, or two layers disagree on which column a name means.

#include <string>
#include <string_view>

namespace zumt::text {

std::string FoldCase(std::string_view text);
// FoldCase(a) == FoldCase(b), without building the folded texts for a length mismatch.
bool EqualsNoCase(std::string_view a, std::string_view b);

}  // namespace zumt::text
