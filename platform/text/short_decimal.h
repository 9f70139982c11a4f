// ParseShortDecimal: a plain decimal of at most 15 digits read exactly, without the general conversion.
#pragma once

#include <optional>
#include <string_view>

namespace zumt::text {

// Reads an optional '-' and then digits with at most one '.' among them, 1
// to 15 digits in all ("12", "-0.25", "1.", ".5"), the form nearly every
// number in a workbook's text takes. The digits as one whole number and the
// power of ten they are divided by are both exact doubles then, so one
// division rounds as the full conversion (std::from_chars) does, to the
// bit, at a fraction of its cost. Nothing for any other form (a sign '+',
// an exponent, blanks, more digits), which is left to the full conversion.
std::optional<double> ParseShortDecimal(std::string_view text);

}  // namespace zumt::text
