// platform/expr/functions.cpp: the built-in functions of the evaluator (STR, DTOS, EMPTY, UPPER,
// LEFT and the text, number and date functions of the xBase set) and their argument access.
//
// Every function only reads its arguments and, for DELETED() and RECNO(), the current area.
#include <algorithm>
#include <array>
#include <cmath>
#include <iterator>
#include <string>
#include <string_view>

#include "platform/core/clock.hpp"
#include "platform/core/error.hpp"
#include "platform/expr/internal.hpp"
#include "platform/text/cp866.hpp"
#include "platform/text/numfmt.hpp"
#include "platform/text/strtool.hpp"

namespace plat::expr::detail {

const std::string& Args::text(std::size_t i) const {
  if (i >= a.size() || !a[i].isText()) bad();
  return a[i].text();
}

double Args::num(std::size_t i) const {
  if (i >= a.size() || !a[i].isNumber()) bad();
  return a[i].number();
}

const Number& Args::numInfo(std::size_t i) const {
  if (i >= a.size() || !a[i].isNumber()) bad();
  return a[i].numberInfo();
}

Date Args::date(std::size_t i) const {
  if (i >= a.size() || !a[i].isDate()) bad();
  return a[i].date();
}

bool Args::logical(std::size_t i) const {
  if (i >= a.size() || !a[i].isLogical()) bad();
  return a[i].logical();
}

int Args::integer(std::size_t i) const {
  const double v = num(i);
  if (std::isnan(v)) return 0;
  constexpr double kLim = 1073741824.0;  // 2^30
  return int(std::trunc(std::clamp(v, -kLim, kLim)));
}

namespace {

// A text result, checked against the length limit.
Value textResult(const Args& x, std::string s) {
  if (s.size() > kMaxText) tooLong(x.c, x.name);
  return Value(std::move(s));
}

// A requested length or width, checked against the length limit before anything is built.
int lengthArg(const Args& x, std::size_t i) {
  const int n = x.integer(i);
  if (n > int(kMaxText)) tooLong(x.c, x.name);
  return n < 0 ? 0 : n;
}

Value intResult(long n) { return Value::num(double(n), -1, 0); }

// STR and STRZERO: the number in the given or default width and decimals.
std::string strOf(const Args& x) {
  const Number& n = x.numInfo(0);
  if (!x.has(1)) return strDefault(n);
  const int w = lengthArg(x, 1);
  int d = x.has(2) ? x.integer(2) : 0;
  if (d < 0) d = 0;
  return fmtNum(n.v, w, d);
}

Value fStr(const Args& x) { return Value(strOf(x)); }

Value fStrZero(const Args& x) {
  std::string s = strOf(x);
  if (s.find('*') != std::string::npos) return Value(std::move(s));
  const std::size_t minus = s.find('-');
  for (char& ch : s)
    if (ch == ' ') ch = '0';
  if (minus != std::string::npos && !s.empty()) {
    s[minus] = '0';
    s[0] = '-';
  }
  return Value(std::move(s));
}

Value fDtos(const Args& x) { return Value(x.date(0).dtos()); }
Value fDtoc(const Args& x) { return Value(x.date(0).dtoc()); }
Value fCtod(const Args& x) { return Value(Date::ctod(x.text(0))); }
Value fEmpty(const Args& x) { return Value(x[0].empty()); }
Value fUpper(const Args& x) { return Value(text::upper(x.text(0))); }
Value fLower(const Args& x) { return Value(text::lower(x.text(0))); }
Value fLeft(const Args& x) { return Value(left(x.text(0), std::max(0, x.integer(1)))); }
Value fRight(const Args& x) { return Value(right(x.text(0), std::max(0, x.integer(1)))); }

Value fSubstr(const Args& x) {
  const std::string& s = x.text(0);
  const int start = x.integer(1);
  if (!x.has(2)) return Value(substr(s, start));
  const int len = x.integer(2);
  if (len <= 0) return Value(std::string());
  return Value(substr(s, start, len));
}

// The text PADL/PADR/PADC pad: a text as it is, a number as its STR() without leading blanks, a
// date in the display form.
std::string padSource(const Args& x) {
  const Value& v = x[0];
  if (v.isText()) return v.text();
  if (v.isNumber()) return ltrim(strDefault(v.numberInfo()));
  if (v.isDate()) return v.date().dtoc();
  x.bad();
}

char padFill(const Args& x) {
  if (!x.has(2)) return ' ';
  const std::string& f = x.text(2);
  return f.empty() ? ' ' : f[0];
}

Value fPadl(const Args& x) { return textResult(x, padl(padSource(x), lengthArg(x, 1), padFill(x))); }
Value fPadr(const Args& x) { return textResult(x, padr(padSource(x), lengthArg(x, 1), padFill(x))); }
Value fPadc(const Args& x) { return textResult(x, padc(padSource(x), lengthArg(x, 1), padFill(x))); }
Value fRtrim(const Args& x) { return Value(rtrim(x.text(0))); }
Value fLtrim(const Args& x) { return Value(ltrim(x.text(0))); }
Value fAlltrim(const Args& x) { return Value(alltrim(x.text(0))); }

Value fVal(const Args& x) {
  const std::string& s = x.text(0);
  const double v = parseNumber(s);
  // Decimals: the digits after the '.' of the number read.
  int dec = 0;
  std::size_t i = s.find_first_not_of(" \t\r\n");
  if (i != std::string::npos) {
    if (s[i] == '+' || s[i] == '-') ++i;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i;
    if (i < s.size() && s[i] == '.') {
      ++i;
      while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, ++dec;
    }
  }
  return Value::num(v, -1, dec);
}

Value fLen(const Args& x) {
  const Value& v = x[0];
  if (v.isText()) return intResult(long(v.text().size()));
  if (v.isArray()) return intResult(long(v.items().size()));
  x.bad();
}

Value fAt(const Args& x) { return intResult(at(x.text(0), x.text(1))); }
Value fRat(const Args& x) { return intResult(rat(x.text(0), x.text(1))); }

Value fReplicate(const Args& x) {
  const std::string& s = x.text(0);
  const int n = std::max(0, x.integer(1));
  if (!s.empty() && std::size_t(n) > kMaxText / s.size()) tooLong(x.c, x.name);
  return Value(replicate(s, n));
}

Value fSpace(const Args& x) { return Value(space(lengthArg(x, 0))); }

Value fChr(const Args& x) {
  const long n = long(x.integer(0));
  return Value(std::string(1, char((unsigned char)(((n % 256) + 256) % 256))));
}

Value fAsc(const Args& x) {
  const std::string& s = x.text(0);
  return intResult(s.empty() ? 0 : (unsigned char)s[0]);
}

Value fYear(const Args& x) { return intResult(x.date(0).year()); }
Value fMonth(const Args& x) { return intResult(x.date(0).month()); }
Value fDay(const Args& x) { return intResult(x.date(0).day()); }
Value fDate(const Args&) { return Value(plat::clock().today()); }

Value fRound(const Args& x) {
  const double v = x.num(0);
  const int d = std::clamp(x.integer(1), -15, 15);
  double r;
  if (d >= 0) {
    r = roundHalfAway(v, d);
  } else {
    const double f = std::pow(10.0, -d);
    r = roundHalfAway(v / f, 0) * f;
  }
  return Value::num(r, -1, std::max(d, 0));
}

Value fInt(const Args& x) { return Value::num(std::trunc(x.num(0)), -1, 0); }

Value fAbs(const Args& x) {
  const Number& n = x.numInfo(0);
  return Value::num(std::fabs(n.v), n.width, n.dec);
}

Value minMax(const Args& x, bool wantMax) {
  const Value& a = x[0];
  const Value& b = x[1];
  if (a.isNumber() && b.isNumber())
    return (wantMax ? a.number() >= b.number() : a.number() <= b.number()) ? a : b;
  if (a.isDate() && b.isDate())
    return (wantMax ? a.date() >= b.date() : a.date() <= b.date()) ? a : b;
  x.bad();
}

Value fMin(const Args& x) { return minMax(x, false); }
Value fMax(const Args& x) { return minMax(x, true); }

// DESCEND: a value whose order is the reverse (texts by byte complement, numbers negated, dates as
// negated day numbers, logicals inverted).
Value fDescend(const Args& x) {
  const Value& v = x[0];
  switch (v.type()) {
    case Value::Type::Text: {
      std::string s = v.text();
      for (char& ch : s) ch = char((256 - (unsigned char)ch) & 0xFF);
      return Value(std::move(s));
    }
    case Value::Type::Number: {
      const Number& n = v.numberInfo();
      return Value::num(-n.v, n.width, n.dec);
    }
    case Value::Type::Date: return Value::num(-double(v.date().serial()), -1, 0);
    case Value::Type::Logical: return Value(!v.logical());
    case Value::Type::Nil: return Value();
    default: x.bad();
  }
}

Value fDeleted(const Args& x) {
  const FieldSource* s = x.c.ec.current;
  return Value(s ? s->deleted() : false);
}

Value fRecno(const Args& x) {
  const FieldSource* s = x.c.ec.current;
  return intResult(s ? s->recNo() : 0);
}

// TRANSFORM with the function flags "@!" (upper case) and "@Z" (blank when zero) and the template
// characters 9 and # (a digit or character), '.' (the decimal point of a number), ',' (shown only
// between digits), ! (a character upper-cased) and A, N, X, L (a character); anything else in the
// template is shown as it is.
Value fTransform(const Args& x) {
  const Value& v = x[0];
  const std::string& pic = x.text(1);
  bool upperAll = false, blankZero = false;
  std::string_view tmpl = pic;
  if (!tmpl.empty() && tmpl[0] == '@') {
    std::size_t e = tmpl.find(' ');
    std::string_view flags = tmpl.substr(1, e == std::string_view::npos ? std::string_view::npos : e - 1);
    for (char f : flags) {
      if (f == '!') upperAll = true;
      if (f == 'Z' || f == 'z') blankZero = true;
    }
    tmpl = e == std::string_view::npos ? std::string_view() : tmpl.substr(e + 1);
  }
  if (tmpl.size() > kMaxText) tooLong(x.c, x.name);
  auto isSlot = [](char ch) {
    return ch == '9' || ch == '#' || ch == '!' || ch == 'A' || ch == 'N' || ch == 'X' || ch == 'L';
  };
  std::string out;
  switch (v.type()) {
    case Value::Type::Number: {
      const Number& n = v.numberInfo();
      if (tmpl.empty()) {
        out = strDefault(n);
      } else {
        int intSlots = 0, decSlots = 0;
        bool afterPoint = false;
        for (char ch : tmpl) {
          if (ch == '.' && !afterPoint) afterPoint = true;
          else if (ch == '9' || ch == '#') ++(afterPoint ? decSlots : intSlots);
        }
        const std::string f = fmtNum(n.v, intSlots + (decSlots > 0 ? decSlots + 1 : 0), decSlots);
        std::size_t k = 0;
        bool point = false;
        for (char ch : tmpl) {
          if (ch == '9' || ch == '#') {
            if (k < f.size() && f[k] == '.') ++k;  // no point slot in the template
            out += k < f.size() ? f[k++] : ' ';
          } else if (ch == '.' && !point) {
            point = true;
            if (decSlots > 0 && k < f.size()) out += f[k++];
            else out += '.';
          } else if (ch == ',') {
            const char prev = out.empty() ? ' ' : out.back();
            out += (prev >= '0' && prev <= '9') ? ',' : ' ';
          } else {
            out += ch;
          }
        }
      }
      if (blankZero && n.v == 0) out.assign(out.size(), ' ');
      break;
    }
    case Value::Type::Text: {
      const std::string& s = v.text();
      if (tmpl.empty()) {
        out = s;
      } else {
        std::size_t k = 0;
        for (char ch : tmpl) {
          if (isSlot(ch)) {
            char c = k < s.size() ? s[k++] : ' ';
            if (ch == '!') c = char(text::upperChar((unsigned char)c));
            out += c;
          } else {
            out += ch;
          }
        }
      }
      if (upperAll) out = text::upper(out);
      break;
    }
    case Value::Type::Date:
      out = v.date().dtoc();
      if (blankZero && v.date().empty()) out.assign(out.size(), ' ');
      break;
    case Value::Type::Logical: out.assign(1, v.logical() ? 'T' : 'F'); break;
    case Value::Type::Nil: break;
    default: x.bad();
  }
  return Value(std::move(out));
}

constexpr std::array kBuiltins = {
    Builtin{"ABS", 1, 1, fAbs},
    Builtin{"ALLTRIM", 1, 1, fAlltrim},
    Builtin{"ASC", 1, 1, fAsc},
    Builtin{"AT", 2, 2, fAt},
    Builtin{"CHR", 1, 1, fChr},
    Builtin{"CTOD", 1, 1, fCtod},
    Builtin{"DATE", 0, 0, fDate},
    Builtin{"DAY", 1, 1, fDay},
    Builtin{"DELETED", 0, 0, fDeleted},
    Builtin{"DESCEND", 1, 1, fDescend},
    Builtin{"DTOC", 1, 1, fDtoc},
    Builtin{"DTOS", 1, 1, fDtos},
    Builtin{"EMPTY", 1, 1, fEmpty},
    Builtin{"INT", 1, 1, fInt},
    Builtin{"LEFT", 2, 2, fLeft},
    Builtin{"LEN", 1, 1, fLen},
    Builtin{"LOWER", 1, 1, fLower},
    Builtin{"LTRIM", 1, 1, fLtrim},
    Builtin{"MAX", 2, 2, fMax},
    Builtin{"MIN", 2, 2, fMin},
    Builtin{"MONTH", 1, 1, fMonth},
    Builtin{"PADC", 2, 3, fPadc},
    Builtin{"PADL", 2, 3, fPadl},
    Builtin{"PADR", 2, 3, fPadr},
    Builtin{"RAT", 2, 2, fRat},
    Builtin{"RECNO", 0, 0, fRecno},
    Builtin{"REPLICATE", 2, 2, fReplicate},
    Builtin{"RIGHT", 2, 2, fRight},
    Builtin{"ROUND", 2, 2, fRound},
    Builtin{"RTRIM", 1, 1, fRtrim},
    Builtin{"SPACE", 1, 1, fSpace},
    Builtin{"STR", 1, 3, fStr},
    Builtin{"STRZERO", 1, 3, fStrZero},
    Builtin{"SUBSTR", 2, 3, fSubstr},
    Builtin{"TRANSFORM", 2, 2, fTransform},
    Builtin{"TRIM", 1, 1, fRtrim},
    Builtin{"UPPER", 1, 1, fUpper},
    Builtin{"VAL", 1, 1, fVal},
    Builtin{"YEAR", 1, 1, fYear},
};

// The look-up is a binary search.
static_assert(std::is_sorted(kBuiltins.begin(), kBuiltins.end(), [](const Builtin& a, const Builtin& b) {
  return std::string_view(a.name) < std::string_view(b.name);
}));

}  // namespace

const Builtin* findBuiltin(std::string_view upperName) {
  auto it = std::lower_bound(kBuiltins.begin(), kBuiltins.end(), upperName,
                             [](const Builtin& b, std::string_view n) { return std::string_view(b.name) < n; });
  if (it != kBuiltins.end() && std::string_view(it->name) == upperName) return &*it;
  return nullptr;
}

bool readsOnlyArgs(const Builtin& b) {
  // Named one by one, so that a function added to the table counts as reading more until it is
  // listed here.
  static constexpr std::string_view kPure[] = {
      "ABS",   "ALLTRIM", "ASC",   "AT",    "CHR",   "CTOD",      "DAY",  "DESCEND",
      "DTOC",  "DTOS",    "EMPTY", "INT",   "LEFT",  "LEN",       "LOWER", "LTRIM",
      "MAX",   "MIN",     "MONTH", "PADC",  "PADL",  "PADR",      "RAT",   "REPLICATE",
      "RIGHT", "ROUND",   "RTRIM", "SPACE", "STR",   "STRZERO",   "SUBSTR", "TRANSFORM",
      "TRIM",  "UPPER",   "VAL",   "YEAR",
  };
  return std::find(std::begin(kPure), std::end(kPure), std::string_view(b.name)) != std::end(kPure);
}

}  // namespace plat::expr::detail
