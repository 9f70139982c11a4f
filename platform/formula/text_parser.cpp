// TextParser: the precedence-climbing parser of formula texts shared by the zip-based formats.
#include "platform/formula/text_parser.h"

#include <charconv>
#include <optional>
#include <system_error>
#include <utility>
#include <vector>

#include "platform/formula/expression_draft.h"
#include "platform/text/short_decimal.h"

namespace zumt::formula {
namespace {

// Ends a parse: the whole formula becomes one Uncomputable node.
struct Stop {
  std::string reason;
};

bool IsAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
// Characters of a function's name ("_xlfn.STDEV.S", "LOG10").
bool IsFunctionChar(char c) { return IsAsciiLetter(c) || IsDigit(c) || c == '_' || c == '.'; }

// Whether `text` starts with `upper` (upper case) in ASCII letters of either case.
bool StartsWithUpper(std::string_view text, std::string_view upper) {
  if (text.size() < upper.size()) return false;
  for (std::size_t i = 0; i < upper.size(); ++i) {
    char c = text[i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c != upper[i]) return false;
  }
  return true;
}

struct BinaryOperator {
  Operator op;
  int precedence;  // higher binds tighter
  std::size_t length;
};

// The binary operator at the start of `s`, precedence 0 for none.
BinaryOperator BinaryAt(std::string_view s) {
  if (s.empty()) return {Operator::Plus, 0, 0};
  const char next = s.size() > 1 ? s[1] : '\0';
  switch (s[0]) {
    case '=': return {Operator::Equal, 1, 1};
    case '<':
      if (next == '>') return {Operator::NotEqual, 1, 2};
      if (next == '=') return {Operator::LessEqual, 1, 2};
      return {Operator::Less, 1, 1};
    case '>':
      if (next == '=') return {Operator::GreaterEqual, 1, 2};
      return {Operator::Greater, 1, 1};
    case '&': return {Operator::Concat, 2, 1};
    case '+': return {Operator::Add, 3, 1};
    case '-': return {Operator::Subtract, 3, 1};
    case '*': return {Operator::Multiply, 4, 1};
    case '/': return {Operator::Divide, 4, 1};
    case '^': return {Operator::Power, 5, 1};
    default: return {Operator::Plus, 0, 0};
  }
}

// Where the parser stands: inside a function's argument list or not (the
// separator means "next argument" only there).
enum class Context : std::uint8_t { Top, Parentheses, Arguments };

class TextParser {
 public:
  TextParser(std::string_view text, const TextDialect& dialect) : s_(text), dialect_(dialect) {}

  Expression Parse() {
    try {
      SkipSpace();
      if (AtEnd()) throw Stop{"empty formula"};
      e_.root = ParseExpression(0, Context::Top);
      SkipSpace();
      if (!AtEnd()) Unexpected(Context::Top);
      return draft_.Finish();
    } catch (const Stop& stop) {
      return Expression::Uncomputable(stop.reason);
    }
  }

 private:
  bool AtEnd() const { return i_ >= s_.size(); }
  char Peek() const { return AtEnd() ? '\0' : s_[i_]; }
  std::string_view Rest() const { return s_.substr(i_); }

  void SkipSpace() {
    while (!AtEnd() && IsSpace(s_[i_])) ++i_;
  }

  std::uint32_t Leaf(Node&& n) { return e_.Add(std::move(n)); }
  // An operator's node, built in place over its operands.
  std::uint32_t Operation(NodeKind kind, Operator op, std::initializer_list<std::uint32_t> operands) {
    Node& n = e_.nodes.emplace_back();
    n.kind = kind;
    n.op = op;
    n.firstOperand = static_cast<std::uint32_t>(e_.operandList.size());
    n.operandCount = static_cast<std::uint32_t>(operands.size());
    e_.operandList.insert(e_.operandList.end(), operands);
    return static_cast<std::uint32_t>(e_.nodes.size() - 1);
  }
  std::uint32_t Unary(Operator op, std::uint32_t operand) { return Operation(NodeKind::Unary, op, {operand}); }

  // Precedence climbing: operators of at least `min` precedence. The loop
  // takes a left-associative chain without recursing; only a right operand
  // that holds tighter operators, parentheses and arguments go deeper.
  std::uint32_t ParseExpression(int min, Context context) {
    if (++depth_ > kMaxNesting) throw Stop{"formula nested too deeply"};
    std::uint32_t left = ParseUnary(context);
    for (;;) {
      SkipSpace();
      const BinaryOperator op = BinaryAt(Rest());
      if (op.precedence == 0 || op.precedence < min) break;
      i_ += op.length;
      const std::uint32_t right = ParseExpression(op.precedence + 1, context);
      left = Operation(NodeKind::Binary, op.op, {left, right});
    }
    --depth_;
    return left;
  }

  // Prefix signs, an operand, then postfix percent signs. The signs bind
  // tighter than everything else: "-A1%" is (-A1)%.
  std::uint32_t ParseUnary(Context context) {
    std::vector<Operator> signs;
    for (;;) {
      SkipSpace();
      if (Peek() == '-') {
        signs.push_back(Operator::Negate);
      } else if (Peek() == '+') {
        signs.push_back(Operator::Plus);
      } else {
        break;
      }
      ++i_;
      if (depth_ + static_cast<int>(signs.size()) > kMaxNesting) throw Stop{"formula nested too deeply"};
    }
    std::uint32_t node = ParseOperand(context);
    int added = static_cast<int>(signs.size());
    for (auto op = signs.rbegin(); op != signs.rend(); ++op) node = Unary(*op, node);
    for (;;) {
      SkipSpace();
      if (Peek() != '%') break;
      ++i_;
      if (depth_ + ++added > kMaxNesting) throw Stop{"formula nested too deeply"};
      node = Unary(Operator::Percent, node);
    }
    return node;
  }

  std::uint32_t ParseOperand(Context context) {
    SkipSpace();
    if (AtEnd()) throw Stop{"formula ends where an operand is expected"};
    const char c = Peek();
    if (c == '(') return ParseParentheses();
    if (c == '"') return ParseString();
    if (c == '{') throw Stop{"array constant"};
    if (c == '#') return ParseError();
    if (std::uint32_t call; TryCall(call)) return call;
    if (std::uint32_t boolean; TryBoolean(boolean)) return boolean;
    OperandText ref = dialect_.readOperand(Rest());
    if (!ref.uncomputable.empty()) throw Stop{std::move(ref.uncomputable)};
    if (ref.length > 0) {
      i_ += ref.length;
      return Leaf(std::move(ref.node));
    }
    if (IsDigit(c) || c == '.') return ParseNumber();
    if (c == ')' || c == dialect_.separator) throw Stop{"operand missing before '" + std::string(1, c) + "'"};
    Unexpected(context);
  }

  std::uint32_t ParseParentheses() {
    ++i_;
    const std::uint32_t inner = ParseExpression(0, Context::Parentheses);
    SkipSpace();
    if (Peek() != ')') Unexpected(Context::Parentheses);
    ++i_;
    return inner;
  }

  // "text" with "" for a quote.
  std::uint32_t ParseString() {
    Node n;
    n.kind = NodeKind::Text;
    ++i_;
    for (;;) {
      if (AtEnd()) throw Stop{"text without its closing quote"};
      const char c = s_[i_++];
      if (c == '"') {
        if (Peek() != '"') break;
        ++i_;
      }
      n.text.push_back(c);
    }
    return Leaf(std::move(n));
  }

  std::uint32_t ParseError() {
    static constexpr struct {
      std::string_view text;
      ErrorValue value;
    } kErrors[] = {{"#NULL!", ErrorValue::Null}, {"#DIV/0!", ErrorValue::Div0}, {"#VALUE!", ErrorValue::Value},
                   {"#REF!", ErrorValue::Ref},   {"#NAME?", ErrorValue::Name},  {"#NUM!", ErrorValue::Num},
                   {"#N/A", ErrorValue::NA}};
    for (const auto& known : kErrors) {
      if (!StartsWithUpper(Rest(), known.text)) continue;
      i_ += known.text.size();
      // A reference into a deleted sheet or area keeps its tail: "#REF!A1".
      if (known.value == ErrorValue::Ref) {
        while (!AtEnd() && (IsAsciiLetter(Peek()) || IsDigit(Peek()) || Peek() == '$' || Peek() == ':')) ++i_;
      }
      Node n;
      n.kind = NodeKind::Error;
      n.error = known.value;
      return Leaf(std::move(n));
    }
    std::size_t end = i_ + 1;
    while (end < s_.size() && (IsFunctionChar(s_[end]) || s_[end] == '/')) ++end;
    if (end < s_.size() && (s_[end] == '!' || s_[end] == '?')) ++end;
    throw Stop{"error value " + std::string(s_.substr(i_, end - i_)) + " outside the model"};
  }

  // NAME( ... ): a function call with its arguments; an empty argument is MissingArg.
  bool TryCall(std::uint32_t& out) {
    const char first = Peek();
    if (!IsAsciiLetter(first) && first != '_') return false;
    std::size_t end = i_;
    while (end < s_.size() && IsFunctionChar(s_[end])) ++end;
    if (end >= s_.size() || s_[end] != '(') return false;
    Node call;
    call.kind = NodeKind::Call;
    call.text = dialect_.functionName(s_.substr(i_, end - i_));
    i_ = end + 1;
    // The arguments gather on top of one stack that nested calls share.
    const std::size_t base = arguments_.size();
    SkipSpace();
    if (Peek() != ')') {
      for (;;) {
        SkipSpace();
        if (Peek() == dialect_.separator || Peek() == ')') {
          Node missing;
          missing.kind = NodeKind::MissingArg;
          const std::uint32_t leaf = Leaf(std::move(missing));
          arguments_.push_back(leaf);
        } else {
          const std::uint32_t argument = ParseExpression(0, Context::Arguments);
          arguments_.push_back(argument);
          SkipSpace();
        }
        if (Peek() == ')') break;
        if (Peek() != dialect_.separator) Unexpected(Context::Arguments);
        ++i_;
      }
    }
    ++i_;
    out = e_.AddWithOperands(std::move(call), arguments_.data() + base, arguments_.size() - base);
    arguments_.resize(base);
    return true;
  }

  // TRUE and FALSE written as values, not as function calls.
  bool TryBoolean(std::uint32_t& out) {
    for (const std::string_view word : {std::string_view("TRUE"), std::string_view("FALSE")}) {
      if (!StartsWithUpper(Rest(), word)) continue;
      const std::size_t end = i_ + word.size();
      if (end < s_.size() && (IsFunctionChar(s_[end]) || s_[end] == '!' ||
                              static_cast<unsigned char>(s_[end]) >= 0x80)) {
        return false;
      }
      i_ = end;
      Node n;
      n.kind = NodeKind::Boolean;
      n.number = word == "TRUE" ? 1.0 : 0.0;
      out = Leaf(std::move(n));
      return true;
    }
    return false;
  }

  // Digits with an optional fraction and exponent ("12", ".5", "1.5E-3").
  std::uint32_t ParseNumber() {
    const std::size_t start = i_;
    std::size_t integerDigits = 0, leadingZeros = 0;
    bool significant = false;
    while (IsDigit(Peek())) {
      if (Peek() != '0') significant = true;
      if (significant) ++integerDigits;
      ++i_;
    }
    if (Peek() == '.') {
      ++i_;
      while (IsDigit(Peek())) {
        if (!significant && Peek() == '0') ++leadingZeros;
        if (Peek() != '0') significant = true;
        ++i_;
      }
    }
    long exponent = 0;
    if ((Peek() == 'E' || Peek() == 'e') && i_ > start) {
      const std::size_t mark = i_++;
      if (Peek() == '+' || Peek() == '-') ++i_;
      const std::size_t digits = i_;
      while (IsDigit(Peek())) {
        if (exponent < 100000) exponent = exponent * 10 + (Peek() - '0');
        ++i_;
      }
      if (i_ == digits) throw Stop{"number with an empty exponent"};
      if (s_[mark + 1] == '-') exponent = -exponent;
    }
    Node n;
    n.kind = NodeKind::Number;
    if (const std::optional<double> v = text::ParseShortDecimal(s_.substr(start, i_ - start))) {
      n.number = *v;
      return Leaf(std::move(n));
    }
    const auto [end, ec] = std::from_chars(s_.data() + start, s_.data() + i_, n.number);
    if (ec == std::errc::result_out_of_range) {
      // Too small to hold is 0, as spreadsheet programs read it; too large is no number at all.
      const long magnitude = integerDigits > 0 ? static_cast<long>(integerDigits) + exponent
                                               : exponent - static_cast<long>(leadingZeros);
      if (magnitude > 0) throw Stop{"number out of range"};
      n.number = 0.0;
    } else if (ec != std::errc() || end != s_.data() + i_) {
      throw Stop{"malformed number"};
    }
    return Leaf(std::move(n));
  }

  // What stands where no operand or operator may: an operator outside the
  // model (a range between expressions, a union, an intersection) or a fault.
  [[noreturn]] void Unexpected(Context context) {
    // Two references with blanks between them intersect in some dialects.
    const bool spaced = i_ > 0 && IsSpace(s_[i_ - 1]);
    if (AtEnd()) throw Stop{"formula ends early"};
    const char c = Peek();
    if (c == ':') throw Stop{"range operator between expressions"};
    if (c == dialect_.unionOperator && !(c == dialect_.separator && context == Context::Arguments)) {
      throw Stop{"union of references"};
    }
    if (c == dialect_.intersectionOperator) throw Stop{"intersection of references"};
    if (spaced && dialect_.intersectionOperator == ' ' && c != ')' && c != dialect_.separator) {
      throw Stop{"intersection of references"};
    }
    if (c == ')') throw Stop{"unbalanced parenthesis"};
    throw Stop{"unexpected '" + std::string(1, c) + "' at offset " + std::to_string(i_)};
  }

  std::string_view s_;
  const TextDialect& dialect_;
  std::size_t i_ = 0;
  int depth_ = 0;
  ExpressionDraft draft_;
  Expression& e_ = draft_.Get();
  std::vector<std::uint32_t> arguments_;  // the arguments of the calls being read, innermost on top
};

}  // namespace

Expression ParseText(std::string_view text, const TextDialect& dialect) {
  return TextParser(text, dialect).Parse();
}

std::size_t ReadColumn(std::string_view text, std::int32_t& column, bool& absolute) {
  std::size_t i = 0;
  absolute = i < text.size() && text[i] == '$';
  if (absolute) ++i;
  std::int32_t value = 0;
  const std::size_t first = i;
  while (i < text.size() && IsAsciiLetter(text[i])) {
    if (i - first >= 3) return 0;
    value = value * 26 + ((text[i] | 0x20) - 'a' + 1);
    ++i;
  }
  if (i == first || value > kSheetColumns) return 0;
  column = value - 1;
  return i;
}

std::size_t ReadRow(std::string_view text, std::int32_t& row, bool& absolute) {
  std::size_t i = 0;
  absolute = i < text.size() && text[i] == '$';
  if (absolute) ++i;
  std::int64_t value = 0;
  const std::size_t first = i;
  while (i < text.size() && IsDigit(text[i])) {
    value = value * 10 + (text[i] - '0');
    if (value > kSheetRows) return 0;
    ++i;
  }
  if (i == first || value == 0) return 0;
  row = static_cast<std::int32_t>(value - 1);
  return i;
}

std::string UpperAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

}  // namespace zumt::formula
