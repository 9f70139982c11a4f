#pragma once
// The query engine's one error type, in a header of its own so that the
// lexer and the parser can raise it without depending on the engine.

#include <stdexcept>

namespace zumt::datasource {

// Raised for SQL outside the supported subset, an unknown table or column,
// or a filter expression that cannot be parsed. The message names the culprit.
class SqlError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace zumt::datasource
