// Connection strings of "KEY=value;" attributes: writing a value so that it reads back whole, reading one.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zumt {

// `value` as it is written after "KEY=". A value that a reader would cut or
// misread (one holding ";", "=", "{" or "}", or beginning or ending with a
// blank) is put in braces, each "}" in it doubled; any other value, an
// ordinary path with blanks inside included, is written unchanged.
std::string ConnectionAttributeValue(std::string_view value);

// The value of the first attribute named `key` (compared without regard to
// case, blanks around the key ignored), braces removed and "}}" read
// as "}". Nothing when the key is absent or its braced value is not closed.
std::optional<std::string> ConnectionAttribute(std::string_view text, std::string_view key);

}  // namespace zumt
