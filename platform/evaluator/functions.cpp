// The function library's table: names, argument counts and bodies.
#include "platform/evaluator/functions.h"

#include <array>

namespace zumt::evaluator {
namespace {

using namespace functions;

constexpr std::uint8_t kMany = 255;

// Sorted by name for the binary search below.
constexpr std::array kFunctions{
    FunctionSpec{"ABS", 1, 1, true, Abs},
    FunctionSpec{"AND", 1, kMany, false, And},
    FunctionSpec{"AVERAGE", 1, kMany, false, Average},
    FunctionSpec{"CHOOSE", 2, kMany, true, Choose},
    FunctionSpec{"CONCATENATE", 1, kMany, true, Concatenate},
    FunctionSpec{"COUNT", 1, kMany, false, Count},
    FunctionSpec{"COUNTA", 1, kMany, false, CountA},
    FunctionSpec{"COUNTBLANK", 1, 1, false, CountBlank},
    FunctionSpec{"COUNTIF", 2, 2, false, CountIf},
    FunctionSpec{"COUNTIFS", 2, kMany, false, CountIfs},
    FunctionSpec{"EXACT", 2, 2, true, Exact},
    FunctionSpec{"FALSE", 0, 0, false, False},
    FunctionSpec{"HLOOKUP", 3, 4, false, HLookup},
    FunctionSpec{"IF", 1, 3, true, If},
    FunctionSpec{"IFERROR", 2, 2, true, IfError},
    FunctionSpec{"IFNA", 2, 2, true, IfNa},
    FunctionSpec{"INDEX", 2, 4, false, Index},
    FunctionSpec{"INT", 1, 1, true, Int},
    FunctionSpec{"ISBLANK", 1, 1, true, IsBlank},
    FunctionSpec{"ISERR", 1, 1, true, IsErr},
    FunctionSpec{"ISERROR", 1, 1, true, IsError},
    FunctionSpec{"ISNA", 1, 1, true, IsNa},
    FunctionSpec{"ISNUMBER", 1, 1, true, IsNumber},
    FunctionSpec{"ISTEXT", 1, 1, true, IsText},
    FunctionSpec{"LEFT", 1, 2, true, Left},
    FunctionSpec{"LEN", 1, 1, true, Len},
    FunctionSpec{"LOWER", 1, 1, true, Lower},
    FunctionSpec{"MATCH", 2, 3, false, Match},
    FunctionSpec{"MAX", 1, kMany, false, Max},
    FunctionSpec{"MID", 3, 3, true, Mid},
    FunctionSpec{"MIN", 1, kMany, false, Min},
    FunctionSpec{"MOD", 2, 2, true, Mod},
    FunctionSpec{"N", 1, 1, true, N},
    FunctionSpec{"NA", 0, 0, false, Na},
    FunctionSpec{"NOT", 1, 1, true, Not},
    FunctionSpec{"OR", 1, kMany, false, Or},
    FunctionSpec{"PRODUCT", 1, kMany, false, Product},
    FunctionSpec{"RIGHT", 1, 2, true, Right},
    FunctionSpec{"ROUND", 1, 2, true, Round},
    FunctionSpec{"ROUNDDOWN", 1, 2, true, RoundDown},
    FunctionSpec{"ROUNDUP", 1, 2, true, RoundUp},
    FunctionSpec{"SIGN", 1, 1, true, Sign},
    FunctionSpec{"SUM", 1, kMany, false, Sum},
    FunctionSpec{"SUMIF", 2, 3, false, SumIf},
    FunctionSpec{"SUMIFS", 3, kMany, false, SumIfs},
    FunctionSpec{"SUMPRODUCT", 1, kMany, false, SumProduct},
    FunctionSpec{"TRIM", 1, 1, true, Trim},
    FunctionSpec{"TRUE", 0, 0, false, True},
    FunctionSpec{"TRUNC", 1, 2, true, Trunc},
    FunctionSpec{"UPPER", 1, 1, true, Upper},
    FunctionSpec{"VALUE", 1, 1, true, NumberValue},
    FunctionSpec{"VLOOKUP", 3, 4, false, VLookup},
};

constexpr bool Sorted() {
  for (std::size_t i = 1; i < kFunctions.size(); ++i)
    if (!(kFunctions[i - 1].name < kFunctions[i].name)) return false;
  return true;
}
static_assert(Sorted(), "kFunctions must stay sorted by name");

// Where each first letter's names begin in kFunctions: [letter, letter + 1).
constexpr std::array<std::uint8_t, 27> LetterStarts() {
  std::array<std::uint8_t, 27> starts{};
  std::size_t f = 0;
  for (std::size_t letter = 0; letter < 26; ++letter) {
    starts[letter] = static_cast<std::uint8_t>(f);
    while (f < kFunctions.size() && kFunctions[f].name[0] == static_cast<char>('A' + letter)) ++f;
  }
  starts[26] = static_cast<std::uint8_t>(f);
  return starts;
}
constexpr std::array<std::uint8_t, 27> kLetterStarts = LetterStarts();
static_assert(kLetterStarts[26] == kFunctions.size(), "every function's name starts with a letter A-Z");

}  // namespace

// A formula's calls are looked up at each pass, so the search goes by first
// letter and then by length before any bytes are compared.
const FunctionSpec* FindFunction(std::string_view name) {
  if (name.empty() || name[0] < 'A' || name[0] > 'Z') return nullptr;
  const auto letter = static_cast<std::size_t>(name[0] - 'A');
  for (std::size_t f = kLetterStarts[letter]; f < kLetterStarts[letter + 1]; ++f)
    if (kFunctions[f].name.size() == name.size() && kFunctions[f].name == name) return &kFunctions[f];
  return nullptr;
}

}  // namespace zumt::evaluator
