// framework/getfield.cpp: the input field: pictures, the editing buffer and its keys.
#include "framework/getfield.hpp"

#include <algorithm>

#include "framework/state.hpp"
#include "platform/console/console.hpp"
#include "platform/expr/varstore.hpp"
#include "platform/text/cp866.hpp"
#include "platform/text/literal.hpp"
#include "platform/text/numfmt.hpp"
#include "platform/text/strtool.hpp"

namespace fw {
namespace {

namespace con = plat::con;
namespace tx = plat::text;

// Plain ASCII range test, so the result depends on neither the locale nor the sign of char.
bool isDigitCh(unsigned char c) { return c >= '0' && c <= '9'; }

// Logical answers typed in either layout: T, Y, Д are true; F, N, Н false.
int logicalOf(unsigned char c) {
  // Case is folded first, so lower-case answers count as well. The -1 at the end makes accepts()
  // refuse the key.
  const unsigned char u = tx::upperChar(c);
  if (u == 'T' || u == 'Y' || u == static_cast<unsigned char>("Д"_cp[0])) return 1;
  if (u == 'F' || u == 'N' || u == static_cast<unsigned char>("Н"_cp[0])) return 0;
  return -1;
}

}  // namespace

// The settings are built on first use, so code running during static initialisation can already
// call this. Every field shares them.
ReadSettings& readSettings() {
  static ReadSettings s;
  return s;
}

void startReader() { readSettings().insert = true; }

namespace {
// The framework's start-up sets the reader up through its hook.
struct AutoInstall {
  AutoInstall() {
    // A hook that is already installed wins; this one only fills an empty slot.
    if (!hooks().initReader) hooks().initReader = startReader;
  }
} gAutoInstall;
}  // namespace

// ---- GetSet ------------------------------------------------------------------------------------

GetSet GetSet::of(plat::Value& variable) {
  GetSet g;
  // The closures keep only the address, so the variable must outlive every copy of this GetSet.
  plat::Value* p = &variable;
  g.get = [p] { return *p; };
  g.set = [p](const plat::Value& v) { *p = v; };
  return g;
}

GetSet GetSet::var(std::string name) {
  GetSet g;
  // The name is looked up at each read and write, not once here.
  g.get = [name] { return plat::expr::vars().getByName(name); };
  g.set = [name](const plat::Value& v) { plat::expr::vars().setByName(name, v); };
  return g;
}

GetSet GetSet::none() {
  GetSet g;
  g.get = [] { return plat::Value(); };
  g.set = [](const plat::Value&) {};
  return g;
}

// ---- GetField ----------------------------------------------------------------------------------

GetField::GetField(int r, int c, GetSet data, std::string pic)
    : row(r), col(c), block(std::move(data)), picture(std::move(pic)) {}

// A field without a getter reads as an empty Value, and varPut() drops the write when there is no
// setter.
plat::Value GetField::varGet() const { return block.get ? block.get() : plat::Value(); }

void GetField::varPut(const plat::Value& v) {
  if (block.set) block.set(v);
}

// Sets the type, function letters and template that transform(), unTransform() and editable()
// depend on, so it has to run before them. It runs on focus and at each unfocused draw by the
// field itself, so the type follows the current value.
void GetField::build(const plat::Value& v) {
  switch (v.type()) {
    case plat::Value::Type::Number: type_ = 'N'; break;
    case plat::Value::Type::Date: type_ = 'D'; break;
    case plat::Value::Type::Logical: type_ = 'L'; break;
    default: type_ = 'C'; break;
  }
  funcs_.clear();
  template_.clear();
  if (!picture.empty() && picture[0] == '@') {
    // Function letters end at the first blank: "@K 999" gives funcs_ "K" and template_ "999".
    // Without a blank the template stays empty and is derived from the value below.
    const size_t blank = picture.find(' ');
    funcs_ = tx::upper(picture.substr(1, blank == std::string::npos ? std::string::npos : blank - 1));
    if (blank != std::string::npos) template_ = picture.substr(blank + 1);
  } else {
    template_ = picture;
  }
  if (template_.empty()) {
    switch (type_) {
      case 'N': {
        const plat::Number& n = v.numberInfo();
        const int dec = n.dec < 0 ? 0 : n.dec;
        int width = n.width;
        // A negative width means unknown: ten whole digits, plus the point and decimals if there
        // are any. With 2 decimals that is 13, giving ten nines, a point and two nines.
        if (width < 0) width = 10 + (dec > 0 ? dec + 1 : 0);
        if (dec > 0 && width > dec + 1)
          template_ = std::string(size_t(width - dec - 1), '9') + "." + std::string(size_t(dec), '9');
        else
          template_ = std::string(size_t(std::max(width, 1)), '9');
        break;
      }
      case 'D': template_ = "99.99.9999"; break;
      case 'L': template_ = "L"; break;
      // At least one position is kept, so an empty text can still be typed into.
      default: template_ = std::string(std::max<size_t>(v.text().size(), 1), 'X'); break;
    }
  }
  decPos_ = -1;
  decimals_ = 0;
  if (type_ == 'N') {
    const size_t dot = template_.find('.');
    // "99999.99" gives decPos_ 5 and decimals_ 2. Without a point decPos_ stays -1, which turns
    // toDecPos() off.
    if (dot != std::string::npos) {
      decPos_ = int(dot);
      decimals_ = int(template_.size() - dot - 1);
    }
  }
}

bool GetField::editable(int i) const {
  // A position outside the template counts as not editable; runEnd() relies on this to stop at the
  // end.
  if (i < 0 || i >= int(template_.size())) return false;
  const char t = template_[size_t(i)];
  if (type_ == 'N' && i == decPos_) return false;
  switch (t) {
    case '9': case '#': case 'A': case 'N': case 'X': case '!': case 'L': case 'Y':
      return true;
    case 'a': case 'n': case 'x': case 'l': case 'y':
      return true;
    default:
      return false;
  }
}

int GetField::firstEditable() const {
  for (int i = 0; i < int(template_.size()); ++i)
    if (editable(i)) return i;
  // The result is 0 even when nothing is editable, so typing still has to ask accepts(), which
  // refuses a literal position.
  return 0;
}

int GetField::lastEditable() const {
  for (int i = int(template_.size()) - 1; i >= 0; --i)
    if (editable(i)) return i;
  return 0;
}

// Last position of the unbroken editable run holding i. Inserting and deleting shift text only
// within it, so literals never move: in "99.99.9999" the run from 0 ends at 1.
int GetField::runEnd(int i) const {
  int j = i;
  while (editable(j + 1)) ++j;
  return j;
}

// ch is changed in place when the template calls for another form, so the caller must store ch and
// not the key it passed in.
bool GetField::accepts(int i, unsigned char& ch) const {
  if (!editable(i)) return false;
  const unsigned char t = tx::upperChar(static_cast<unsigned char>(template_[size_t(i)]));
  if (funcs_.find('!') != std::string::npos) ch = tx::upperChar(ch);
  // Dates take digits alone, whatever the template letter says.
  if (type_ == 'D') return isDigitCh(ch);
  switch (t) {
    case '9':
      // A sign is taken at any position of a number, because unTransform() only asks whether a
      // minus occurs somewhere.
      return isDigitCh(ch) || (type_ == 'N' && (ch == '-' || ch == '+'));
    case '#':
      return isDigitCh(ch) || ch == ' ' || ch == '-' || ch == '+';
    case 'A':
      return tx::isAlpha(ch);
    case 'N':
      return tx::isAlpha(ch) || isDigitCh(ch);
    case 'X':
      return ch >= 32;
    case '!':
      ch = tx::upperChar(ch);
      return ch >= 32;
    case 'L': {
      const int l = logicalOf(ch);
      if (l < 0) return false;
      // Answers in either layout are stored as one letter, so unTransform() need only look for T
      // or Y.
      ch = l ? 'T' : 'F';
      return true;
    }
    case 'Y': {
      const int l = logicalOf(ch);
      if (l < 0) return false;
      ch = l ? 'Y' : 'N';
      return true;
    }
    default:
      return false;
  }
}

std::string GetField::transform(const plat::Value& v) const {
  switch (type_) {
    case 'N':
      return plat::formatNumber(v.number(), int(template_.size()), decimals_);
    case 'D':
      return v.date().dtoc();
    case 'L': {
      const bool yn = !template_.empty() && tx::upperChar(static_cast<unsigned char>(template_[0])) == 'Y';
      return v.logical() ? (yn ? "Y" : "T") : (yn ? "N" : "F");
    }
    default: {
      const std::string& text = v.text();
      const bool upperAll = funcs_.find('!') != std::string::npos;
      std::string out;
      size_t k = 0;
      // Text is held without the template's literals. With "999-99" the value "12345" shows as
      // "123-45", since k advances only at editable positions.
      bool literals = false;
      for (int i = 0; i < int(template_.size()); ++i)
        if (!editable(i)) literals = true;
      for (int i = 0; i < int(template_.size()); ++i) {
        if (literals && !editable(i)) {
          out += template_[size_t(i)];
          continue;
        }
        // Short text is filled up with blanks; text beyond the template is not shown.
        unsigned char c = k < text.size() ? static_cast<unsigned char>(text[k]) : ' ';
        ++k;
        if (upperAll || template_[size_t(i)] == '!') c = tx::upperChar(c);
        out += char(c);
      }
      return out;
    }
  }
}

plat::Value GetField::unTransform() const {
  switch (type_) {
    case 'N': {
      // Blanks and plus signs are dropped and a minus counts wherever it stands: "  -12.50" gives
      // -12.5. A blank field gives 0.
      bool minus = false;
      std::string digits;
      for (char c : buffer_) {
        if (c == '-') minus = true;
        else if (isDigitCh(static_cast<unsigned char>(c)) || c == '.') digits += c;
      }
      double v = digits.empty() ? 0.0 : plat::parseNumber(digits);
      if (minus) v = -v;
      // Width and decimals go along with the value; build() asks for these two when there is no
      // picture.
      return plat::Value::num(v, int(template_.size()), decimals_);
    }
    case 'D':
      return plat::Date::ctod(buffer_);
    case 'L': {
      const int i = firstEditable();
      const char c = i < int(buffer_.size()) ? buffer_[size_t(i)] : 'F';
      // Anything but T or Y, a blank included, is false.
      return c == 'T' || c == 'Y';
    }
    default: {
      bool literals = false;
      for (int i = 0; i < int(template_.size()); ++i)
        if (!editable(i)) literals = true;
      // Literals are taken out again, so "123-45" returns as "12345". Trailing blanks are kept.
      if (!literals) return buffer_;
      std::string out;
      for (int i = 0; i < int(buffer_.size()); ++i)
        if (editable(i)) out += buffer_[size_t(i)];
      return out;
    }
  }
}

bool GetField::badDate() const {
  if (type_ != 'D') return false;
  bool any = false;
  for (char c : buffer_)
    if (isDigitCh(static_cast<unsigned char>(c))) any = true;
  // A date without digits is a legal empty date; only typed digits that form no date are bad.
  return any && plat::Date::ctod(buffer_).empty();
}

// The order matters: build() needs the value, transform() and firstEditable() need the template,
// and clear_ needs funcs_. focus_ is set before display() so that the buffer is drawn and the
// cursor placed.
void GetField::setFocus() {
  original_ = varGet();
  build(original_);
  buffer_ = transform(original_);
  pos_ = firstEditable();
  changed_ = false;
  typeOut_ = false;
  // Arms clearIfFirst(): the first accepted character replaces the old content of a number or a
  // "K" field.
  clear_ = funcs_.find('K') != std::string::npos || type_ == 'N';
  focus_ = true;
  display();
}

// Nothing is written back here. Once focus_ is off, display() shows the data again, so call
// assign() first to keep the edit.
void GetField::killFocus() {
  focus_ = false;
  typeOut_ = false;
  display();
}

void GetField::undo() {
  if (!focus_) return;
  // Goes back to the value read at setFocus(), whereas reset() reads the data anew. Neither writes
  // the data.
  buffer_ = transform(original_);
  pos_ = firstEditable();
  changed_ = false;
  typeOut_ = false;
  display();
}

void GetField::reset() {
  if (!focus_) {
    display();
    return;
  }
  buffer_ = transform(varGet());
  pos_ = firstEditable();
  changed_ = false;
  typeOut_ = false;
  display();
}

void GetField::assign() {
  if (!focus_) return;
  // original_ and changed_ stay as they are, so undo() still returns the buffer to the value from
  // the start of the edit.
  varPut(unTransform());
}

void GetField::placeCursor() {
  if (!con::hasConsole()) return;
  con::Windows& w = con::console().windows();
  w.setCursor(row, col + pos_);
  w.setCursorShape(readSettings().insert ? con::CursorShape::Insert : con::CursorShape::Normal);
}

void GetField::display() {
  if (!con::hasConsole()) return;
  // A caller's display function takes over all drawing, the cursor included.
  if (displayFn) {
    displayFn(*this);
    return;
  }
  con::Windows& w = con::console().windows();
  std::string text;
  if (focus_) {
    text = buffer_;
  } else {
    // Without focus the data is read afresh at each draw. With focus the buffer is shown instead,
    // as it holds typing not yet assigned.
    const plat::Value v = varGet();
    build(v);
    text = transform(v);
  }
  // Blanks of the same length keep the coloured area visible while hiding the content.
  if (hidden) text = std::string(text.size(), ' ');
  w.write(row, col, text, focus_ ? colorFocus : colorNormal);
  if (focus_) placeCursor();
}

void GetField::clearIfFirst() {
  // Works once per arming. Moving the cursor disarms it, so the user can edit the old content
  // instead of replacing it.
  if (!clear_) return;
  clear_ = false;
  if (pos_ != firstEditable()) return;
  for (int i = 0; i < int(buffer_.size()); ++i)
    if (editable(i)) buffer_[size_t(i)] = ' ';
}

void GetField::overStrike(unsigned char ch) { typeAt(ch, false); }

void GetField::insert(unsigned char ch) { typeAt(ch, true); }

// A typed character at the cursor: overwriting it, or shifting the rest of the editable run right
// first; then the cursor moves to the next editable position, or the field is typed full.
void GetField::typeAt(unsigned char ch, bool shift) {
  // After the last position was filled, further characters are ignored until a movement, deletion,
  // undo or reset clears typeOut_.
  if (!focus_ || typeOut_) return;
  // Point and comma are never stored in a number; both jump to the decimals, and do nothing when
  // the template has none.
  if (type_ == 'N' && (ch == '.' || ch == ',')) {
    toDecPos();
    return;
  }
  unsigned char c = ch;
  // Tested before clearIfFirst(), so a refused key does not wipe the old value.
  if (!accepts(pos_, c)) return;
  clearIfFirst();
  if (shift) {
    const int end = runEnd(pos_);
    // The last character of the run falls out: Z typed at position 1 of "AB12" gives "AZB1".
    for (int j = end; j > pos_; --j) buffer_[size_t(j)] = buffer_[size_t(j - 1)];
  }
  buffer_[size_t(pos_)] = char(c);
  changed_ = true;
  // Literals are stepped over: in "99.99.9999" a digit typed at 1 moves the cursor to 3. Past the
  // end the cursor stays and the field counts as typed full.
  int next = pos_ + 1;
  while (next < int(buffer_.size()) && !editable(next)) ++next;
  if (next >= int(buffer_.size())) typeOut_ = true;
  else pos_ = next;
  display();
}

void GetField::typeChar(unsigned char ch) {
  if (readSettings().insert) insert(ch);
  else overStrike(ch);
}

void GetField::home() {
  clear_ = false;
  typeOut_ = false;
  pos_ = firstEditable();
  placeCursor();
}

void GetField::end() {
  clear_ = false;
  typeOut_ = false;
  int last = -1;
  for (int i = 0; i < int(buffer_.size()); ++i)
    if (editable(i) && buffer_[size_t(i)] != ' ') last = i;
  // The cursor goes just after the last non-blank, position 2 for "AB  ". In a full field it stays
  // on the last editable position.
  int p = last < 0 ? firstEditable() : last + 1;
  while (p < int(buffer_.size()) && !editable(p)) ++p;
  if (p > lastEditable()) p = lastEditable();
  pos_ = p;
  placeCursor();
}

void GetField::left() {
  clear_ = false;
  typeOut_ = false;
  // With no editable position further left the cursor stays put.
  for (int p = pos_ - 1; p >= 0; --p)
    if (editable(p)) {
      pos_ = p;
      break;
    }
  placeCursor();
}

void GetField::right() {
  clear_ = false;
  typeOut_ = false;
  for (int p = pos_ + 1; p < int(buffer_.size()); ++p)
    if (editable(p)) {
      pos_ = p;
      break;
    }
  placeCursor();
}

void GetField::wordRight() {
  clear_ = false;
  typeOut_ = false;
  const int n = int(buffer_.size());
  // Skips the rest of this word, then the blanks: from 0 in "AB CD" to 3. Running off the end
  // leads to the last editable position.
  int p = pos_;
  while (p < n && buffer_[size_t(p)] != ' ') ++p;
  while (p < n && buffer_[size_t(p)] == ' ') ++p;
  if (p >= n || !editable(p)) p = std::min(std::max(p, firstEditable()), lastEditable());
  pos_ = p;
  placeCursor();
}

void GetField::wordLeft() {
  clear_ = false;
  typeOut_ = false;
  // Blanks to the left are skipped first, then the word before them: from 3 in "AB CD" to 0.
  int p = pos_;
  while (p > 0 && buffer_[size_t(p - 1)] == ' ') --p;
  while (p > 0 && buffer_[size_t(p - 1)] != ' ') --p;
  if (!editable(p)) p = firstEditable();
  pos_ = p;
  placeCursor();
}

void GetField::del() {
  if (!focus_ || !editable(pos_)) return;
  clear_ = false;
  typeOut_ = false;
  // Only this run closes up: deleting at 0 in "12.05.2024" gives "2 .05.2024".
  const int end = runEnd(pos_);
  const std::string before = buffer_;
  for (int j = pos_; j < end; ++j) buffer_[size_t(j)] = buffer_[size_t(j + 1)];
  buffer_[size_t(end)] = ' ';
  // Deleting among trailing blanks alters nothing and so does not mark the field as changed.
  if (buffer_ != before) changed_ = true;
  display();
}

void GetField::backSpace() {
  if (!focus_) return;
  clear_ = false;
  typeOut_ = false;
  // Steps back over literals to the previous editable position and deletes there; at the first one
  // nothing is deleted.
  int p = pos_ - 1;
  while (p >= 0 && !editable(p)) --p;
  if (p < 0) return;
  pos_ = p;
  del();
}

void GetField::delEnd() {
  if (!focus_) return;
  clear_ = false;
  typeOut_ = false;
  const std::string before = buffer_;
  // Blanks are written in place, without shifting, so literals keep their positions.
  for (int i = pos_; i < int(buffer_.size()); ++i)
    if (editable(i)) buffer_[size_t(i)] = ' ';
  if (buffer_ != before) changed_ = true;
  display();
}

void GetField::delWordRight() {
  if (!focus_ || !editable(pos_)) return;
  const int end = runEnd(pos_);
  // The characters are counted before deleting, because each del() pulls the rest of the run to
  // the cursor. At 0 in "AB CD" k is 3, which leaves "CD" and blanks.
  int k = 0;
  int p = pos_;
  while (p <= end && buffer_[size_t(p)] != ' ') ++p, ++k;
  while (p <= end && buffer_[size_t(p)] == ' ') ++p, ++k;
  for (int i = 0; i < k; ++i) del();
}

void GetField::delWordLeft() {
  if (!focus_) return;
  int p = pos_;
  while (p > 0 && editable(p - 1) && buffer_[size_t(p - 1)] == ' ') --p;
  while (p > 0 && editable(p - 1) && buffer_[size_t(p - 1)] != ' ') --p;
  // The cursor moves to the word's start first, then del() runs once per character passed. The
  // scan stops at a literal, so only the current run is touched.
  const int k = pos_ - p;
  pos_ = p;
  for (int i = 0; i < k; ++i) del();
  placeCursor();
}

// Right-aligns the whole part and fills the decimals: "12   .  " under "99999.99" becomes "
// 12.00", with the cursor at 6.
void GetField::toDecPos() {
  if (!focus_ || type_ != 'N' || decPos_ < 0) return;
  std::string digits;
  bool minus = false;
  // While clear_ is armed the old digits are ignored, so a point as the first key gives 0 and zero
  // decimals.
  if (!clear_) {
    for (int i = 0; i < decPos_; ++i) {
      const char c = buffer_[size_t(i)];
      if (c == '-') minus = true;
      else if (isDigitCh(static_cast<unsigned char>(c))) digits += c;
    }
  }
  // Leading zeros go; a lone sign keeps a zero after it ("-" and "-0" stay a sign).
  size_t nz = digits.find_first_not_of('0');
  digits = nz == std::string::npos ? "0" : digits.substr(nz);
  std::string whole = (minus ? "-" : "") + digits;
  // The whole part must fill exactly decPos_ characters, as the copy below indexes that many.
  if (int(whole.size()) > decPos_) whole = whole.substr(whole.size() - size_t(decPos_));
  whole = plat::padl(whole, decPos_);
  for (int i = 0; i < decPos_; ++i) buffer_[size_t(i)] = whole[size_t(i)];
  for (int i = decPos_ + 1; i < int(buffer_.size()); ++i) {
    // Decimals already typed are kept; only blanks become zeros, unless the old content is being
    // replaced.
    if (clear_ || buffer_[size_t(i)] == ' ') buffer_[size_t(i)] = '0';
  }
  clear_ = false;
  typeOut_ = false;
  changed_ = true;
  // If the template ends with the point, the cursor goes to the digit before it.
  pos_ = decPos_ + 1 < int(buffer_.size()) ? decPos_ + 1 : decPos_ - 1;
  display();
}

}  // namespace fw
