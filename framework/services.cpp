// framework/services.cpp: progress line, PRUN, INKEYTRAP and the traps, amounts in words,
// sequence numbers, the switch help screen and the console shims.
#include "framework/services.hpp"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <map>

#include "framework/msgbox.hpp"
#include "framework/window.hpp"
#include "platform/console/colour.hpp"
#include "platform/core/error.hpp"
#include "platform/fs/dospath.hpp"
#include "platform/proc/run.hpp"
#include "platform/text/cp866.hpp"
#include "platform/text/literal.hpp"
#include "platform/text/numfmt.hpp"
#include "platform/text/strtool.hpp"

namespace fw {

namespace con = plat::con;

// ---- progress line ---------------------------------------------------------------------------

namespace {

// A positive palette in the line wins. Otherwise the choice is made anew at every drawing, from
// the hook when one is installed, so a palette change between two updates shows in the next one.
int paletteOf(const ProgressLine& line) {
  if (line.palette > 0) return line.palette;
  if (hooks().currentPalette) return hooks().currentPalette();
  return PWGETPALETTE();
}

// Restores the current window's cursor when the drawing is done.
struct CursorKeeper {
  // The constructor notes the cursor and the destructor puts it back, so a progress update in the
  // middle of other output does not move the place where that output continues, whichever way the
  // drawing function is left.
  con::Windows& w;
  int row, col;
  explicit CursorKeeper(con::Windows& win) : w(win), row(win.cursorRow()), col(win.cursorCol()) {}
  ~CursorKeeper() { w.setCursor(row, col); }
};

void drawEmpty(const ProgressLine& line) {
  con::Windows& w = con::console().windows();
  CursorKeeper keep(w);
  uint8_t attr = paletteAttr(paletteOf(line), 30);
  w.fill(line.row, line.col, line.row, line.col + line.width - 1, uint8_t(line.fill[0]), attr);
}

}  // namespace

ProgressLine PRUNLINE(int row, int col, int width, double total, int /*ignored*/, int palette) {
  ProgressLine line;
  line.palette = palette;
  line.row = row;
  line.col = col;
  line.width = width;
  line.total = total;
  // Centres the four cells of the percentage and holds a 1-based position. For a width of 40 it is
  // 18 + 1 = 19, so PSETRUNLINE starts at cell 18 counted from 0 and the text takes cells 18 to
  // 21.
  line.percentOffset = int(std::floor(width / 2.0 - 2)) + 1;
  drawEmpty(line);
  return line;
}

// Moves the line forward only: the digits change when the percentage exceeds the last one shown,
// and the bar when it gains cells. A smaller value, or a larger total that lowers the percentage,
// leaves the screen as it is until PZERORUNLINE resets the line. A new total is stored first
// because the value is capped against it.
void PSETRUNLINE(ProgressLine& line, double value, std::optional<double> newTotal) {
  if (newTotal) line.total = *newTotal;
  if (value > line.total) value = line.total;
  int percent = line.total == 0 ? 0 : int(std::floor(value * 100 / line.total));
  if (percent < 0) percent = 0;
  // The bar length comes from the whole percentage, not from the value, so bar and digits agree.
  // With width 40, value 1 of 3 gives 33 percent and floor(13.2) = 13 cells.
  int cells = int(std::floor(line.width * double(percent) / 100));
  con::Windows& w = con::console().windows();
  CursorKeeper keep(w);
  const int pal = paletteOf(line);
  const uint8_t done = paletteAttr(pal, 29), todo = paletteAttr(pal, 5);
  const int first = line.percentOffset - 1;  // cell of the hundreds digit, from the line's start
  const bool showPercent = PNDISPCLASS == 1;
  if (showPercent && percent > line.lastPercent) {
    int h = percent / 100, t = percent / 10 % 10, u = percent % 10;
    // Leading zeros become blanks: 7 gives two blanks and "7", 40 gives a blank and "40", and 100
    // fills all three places.
    int chars[4] = {h ? '0' + h : ' ', (h || t) ? '0' + t : ' ', '0' + u, '%'};
    for (int i = 0; i < 4; ++i) {
      // Only changed digits are written. The starting mark -1 equals no character, so the first
      // showing writes all three.
      if (i < 3 && chars[i] == line.digits[size_t(i)]) continue;
      if (i == 3 && line.digits[0] != -1) continue;  // "%" stands since the first showing
      int cell = first + i;
      w.write(line.row, line.col + cell, std::string(1, char(chars[i])),
              cell < line.filled ? done : todo);
    }
    for (int i = 0; i < 3; ++i) line.digits[size_t(i)] = chars[i];
    line.lastPercent = percent;
  }
  // The digits above were coloured by the old bar length. This pass rewrites the bar from its
  // first cell and puts the percentage characters back in the finished colour where the bar has
  // reached them; before the first showing those cells are plain blanks.
  if (cells > line.filled) {
    for (int cell = 0; cell < cells && cell < line.width; ++cell) {
      int k = cell - first;
      if (showPercent && line.digits[0] != -1 && k >= 0 && k < 4) {
        int ch = k < 3 ? line.digits[size_t(k)] : '%';
        w.write(line.row, line.col + cell, std::string(1, char(ch)), done);
      } else {
        w.write(line.row, line.col + cell, " ", done);
      }
    }
    line.filled = cells;
  }
}

// Completes the line: the value equals the total, which gives 100 percent for a positive total.
// With a total of zero the percentage stays 0 and nothing is drawn.
void PSETRUNLINE(ProgressLine& line) { PSETRUNLINE(line, line.total); }

// The stored digits, bar length and percentage must be reset together with the redrawing.
// Otherwise the next PSETRUNLINE would take the erased characters for still standing and skip
// them.
void PZERORUNLINE(ProgressLine& line, double total) {
  line.total = total;
  line.digits = {-1, -1, -1};
  line.filled = 0;
  line.lastPercent = 0;
  drawEmpty(line);
}

void PBACKRUNLINE(ProgressLine&) {}

// ---- external programs -----------------------------------------------------------------------

int PRUN(std::string_view commandLine) { return plat::proc::runCommandLine(commandLine); }

// ---- key waits and traps ---------------------------------------------------------------------

namespace {

// The table is built on first use, so a procedure can be registered even while static objects of
// other files are being initialised. Keys are upper-case names.
std::map<std::string, TrapProcedure>& trapProcedures() {
  static std::map<std::string, TrapProcedure> m;
  return m;
}
// An empty name means that no input trap is set.
std::string gInputTrap;
bool gInputPassCaller = false;
std::string gShiftTrap;
int gShiftMask = 0;

}  // namespace

// Registering a name again, in whatever letter case, replaces the earlier procedure.
void registerTrapProcedure(std::string_view name, TrapProcedure fn) {
  trapProcedures()[plat::text::upper(name)] = std::move(fn);
}

// The trap runs after the wait has ended and before the caller sees the key. Its name is looked up
// at each call, so TRAPINPUT may name a procedure that is registered later; a name not found is
// passed over silently and the key is still returned.
int INKEYTRAP(double seconds) {
  int key = con::console().keyboard().inkey(seconds);
  if (!gInputTrap.empty()) {
    auto it = trapProcedures().find(plat::text::upper(gInputTrap));
    if (it != trapProcedures().end() && it->second)
      it->second(key, gInputPassCaller ? "INKEYTRAP" : "");
  }
  return key;
}

// Returns the name just set, not the previous one, so a caller that wants to restore an earlier
// trap must remember it itself. An empty name switches the trap off.
std::string TRAPINPUT(std::string_view procedure, bool passCaller) {
  gInputTrap = std::string(procedure);
  gInputPassCaller = passCaller;
  return gInputTrap;
}

std::string TRAPSHIFT(std::string_view procedure, int mask) {
  gShiftTrap = std::string(procedure);
  gShiftMask = mask;
  return gShiftTrap;
}

// ---- amounts in words ------------------------------------------------------------------------

namespace {

std::string cp(std::string_view s) { return std::string(s); }

// The order is fixed by DIGITGROUP: it starts at 10^12 and divides by 1000 for each entry, and it
// treats the last entry, the thousands, as feminine. Each entry holds the forms for many, for one
// and for two to four; the trailing blanks separate the words when they are joined.
const std::vector<WordForms>& groupForms() {
  static const std::vector<WordForms> g = {
      {cp("триллионов "_cp), cp("триллион "_cp), cp("триллиона "_cp)},
      {cp("миллиардов "_cp), cp("миллиард "_cp), cp("миллиарда "_cp)},
      {cp("миллионов "_cp), cp("миллион "_cp), cp("миллиона "_cp)},
      {cp("тысяч "_cp), cp("тысяча "_cp), cp("тысячи "_cp)},
  };
  return g;
}

const std::array<std::string_view, 9> kUnits = {
    "один "_cp, "два "_cp, "три "_cp, "четыре "_cp, "пять "_cp,
    "шесть "_cp, "семь "_cp, "восемь "_cp, "девять "_cp};
const std::array<std::string_view, 9> kTens = {
    "десять "_cp, "двадцать "_cp, "тридцать "_cp, "сорок "_cp, "пятьдесят "_cp,
    "шестьдесят "_cp, "семьдесят "_cp, "восемьдесят "_cp, "девяносто "_cp};
const std::array<std::string_view, 9> kHundreds = {
    "сто "_cp, "двести "_cp, "триста "_cp, "четыреста "_cp, "пятьсот "_cp,
    "шестьсот "_cp, "семьсот "_cp, "восемьсот "_cp, "девятьсот "_cp};
// Holds 11 to 19, indexed by the units digit minus 1. Ten itself comes from the first entry of
// kTens.
const std::array<std::string_view, 9> kTeens = {
    "одиннадцать "_cp, "двенадцать "_cp, "тринадцать "_cp, "четырнадцать "_cp, "пятнадцать "_cp,
    "шестнадцать "_cp, "семнадцать "_cp, "восемнадцать "_cp, "девятнадцать "_cp};

// The amount is rounded to hundredths before it is split, so 1.999 becomes 200 hundredths, that is
// 2 and "00", never 1 and 100. The sign is dropped. A whole part of zero gives no words at all,
// not even the currency name, so 0.5 yields only blanks, "50" and the small unit.
std::string amountText(double amount, const WordForms& forms, std::string_view small) {
  long long total = std::llround(std::fabs(amount) * 100);
  long long whole = total / 100;
  int cents = int(total % 100);
  std::string words = DIGITGROUP(whole, forms);
  words += cents ? "  " : " ";
  // The cast matters because Cyrillic letters in CP866 lie above 127 and would be negative in a
  // signed char.
  if (!words.empty()) words[0] = char(plat::text::upperChar(uint8_t(words[0])));
  char two[3] = {char('0' + cents / 10), char('0' + cents % 10), 0};
  return words + two + " " + std::string(small);
}

}  // namespace

// Spells the number from trillions down, calling itself for each non-zero group of three digits
// with that group's word forms. A group is below 1000, so the inner call finds no higher groups
// and the recursion is one level deep. The sign is ignored, digits from 10^15 up are cut off by
// the remainder, and zero gives an empty string.
std::string DIGITGROUP(long long n, const WordForms& forms, bool feminine) {
  if (n < 0) n = -n;
  std::string out;
  long long scale = 1000000000000LL;
  const auto& groups = groupForms();
  for (size_t g = 0; g < groups.size(); ++g, scale /= 1000) {
    long long count = (n / scale) % 1000;
    // Russian thousands are feminine, so 1000 and 2000 need the feminine words for one and two,
    // while millions and above take the masculine ones.
    if (count) out += DIGITGROUP(count, groups[g], g == groups.size() - 1);
  }
  int rest = int(n % 1000);
  int h = rest / 100, t = rest / 10 % 10, u = rest % 10;
  if (h) out += kHundreds[size_t(h - 1)];
  if (t == 1 && u > 0) {
    out += kTeens[size_t(u - 1)];
    // Clearing the units sends 11 to 19 to the last branch below, which adds the form for many.
    // Otherwise 11 would also get the word for one.
    u = 0;
  } else if (t > 0) {
    out += kTens[size_t(t - 1)];
  }
  if (u == 1) {
    out += feminine ? cp("одна "_cp) : cp("один "_cp);
    out += forms[1];
  } else if (u == 2) {
    out += feminine ? cp("две "_cp) : cp("два "_cp);
    out += forms[2];
  } else if (u == 3 || u == 4) {
    out += kUnits[size_t(u - 1)];
    out += forms[2];
  } else if (u >= 5) {
    out += kUnits[size_t(u - 1)];
    out += forms[0];
  } else if (!out.empty()) {
    // Reached when the units digit is zero: 20, 100 and 1000 still need their noun in the form for
    // many. The check keeps zero empty.
    out += forms[0];
  }
  return out;
}

std::string PRUB2TXT(double amount) {
  // No trailing blank here, unlike the group words, because amountText adds the gap before the
  // hundredths itself.
  static const WordForms rub = {cp("рублей"_cp), cp("рубль"_cp), cp("рубля"_cp)};
  return amountText(amount, rub, "коп."_cp);
}

std::string PBAK2TXT(double amount) {
  static const WordForms usd = {cp("доллаpов США"_cp), cp("доллаp США"_cp), cp("доллаpа США"_cp)};
  return amountText(amount, usd, "цент."_cp);
}

// ---- sequence numbers ------------------------------------------------------------------------

long long freeSequenceNumber(long long last, int digits,
                             const std::function<bool(const std::string& key)>& exists) {
  if (digits < 1) return 0;
  long long limit = 1;
  for (int i = 0; i < digits && limit < 1000000000000000000LL / 10; ++i) limit *= 10;
  // The number after the last is taken without asking `exists`, so `last` must be the highest in
  // use. With 3 digits, 41 gives 42, while 999 would give 1000 and starts the search for a gap
  // from 1. A negative `last` gives 1.
  if (last + 1 < limit) return last + 1 < 1 ? 1 : last + 1;
  for (long long n = 1; n < limit; ++n) {
    // The key is right-aligned to the field width to match keys stored as text; the caller
    // converts it back for a numeric order.
    std::string key = plat::padl(plat::numberToText(double(n)), digits);
    if (!exists(key)) return n;
  }
  // Zero means that every number is taken; it is never a valid number itself.
  return 0;
}

// Finds the next number through the given order, which must be keyed on `field`, since the last
// record is taken as the highest. The filter is lifted so that numbers of hidden records count as
// used. Filter and position are put back on success and on failure alike.
long long PGETFREENPP(plat::db::WorkArea& area, std::string_view field, int digits, int order) {
  plat::db::WorkArea::Position pos = area.position();
  plat::expr::CompiledPtr filter = area.filter();
  long long n = 0;
  try {
    area.setOrder(order);
    area.clearFilter();
    // The key is the number itself on a numeric order, else its text right-aligned in `digits`.
    bool numeric = true;
    // Seeking a numeric key serves as a probe: the error it raises on another key type selects
    // text keys for the searches below.
    try {
      area.seekKeyOf(plat::Value(0.0));
    } catch (const plat::Error&) {
      numeric = false;
    }
    area.goBottom();
    // An empty table counts as 0, so its first number is 1.
    long long last = area.eof() ? 0 : std::llround(area.get(field).number());
    n = freeSequenceNumber(last, digits, [&](const std::string& key) {
      return numeric ? area.seek(plat::Value(plat::parseNumber(key))) : area.seek(plat::Value(key));
    });
  } catch (...) {
    area.setFilter(filter);
    area.restore(pos);
    throw;
  }
  area.setFilter(filter);
  area.restore(pos);
  // Shown after the work area is restored, so the table is already back in the caller's state
  // while the message is up.
  if (n == 0) PMSG("Сообщение|Добавление невозможно - Нет свободного места!"_cp);
  return n;
}

// ---- fonts and the switch help screen --------------------------------------------------------

bool CHANGEFONT(bool /*fromFile*/) {
  // A font needs an EGA, VGA or PGA adapter with a loadable character set; the terminal draws
  // its own font, so there is nothing to load.
  if (!(ISEGA() || ISVGA() || ISPGA())) return false;
  // ISVGA lets the call get this far, but FONTLOAD below returns false, and so does this function.
  return FONTLOAD(GETFONT());
}

namespace {

struct Option {
  char value;
  std::string_view text;
};

// Builds the title line followed by one line per option, ticking the one whose letter equals the
// current switch. A value outside the list ticks none.
std::vector<std::string> optionBlock(std::string_view title, char current,
                                     std::initializer_list<Option> options) {
  std::vector<std::string> out{std::string(title)};
  for (const Option& o : options) {
    std::string line = "  ";
    line += o.value == current ? std::string("√ "_cp) : std::string("  ");
    line += o.value;
    line += " - ";
    line += o.text;
    out.push_back(line);
  }
  return out;
}

}  // namespace

std::vector<std::string> creditsLines(const Switches& s) {
  std::vector<std::string> out;
  std::vector<std::string> left, right;
  auto add = [](std::vector<std::string>& to, std::vector<std::string> block) {
    to.insert(to.end(), block.begin(), block.end());
  };
  add(left, optionBlock("Pежим дисплея пpи стаpте:"_cp, s.startMode,
                        {{'0', "не переключать"_cp}, {'1', "цветной"_cp},
                         {'2', "монохромный"_cp}}));
  add(left, optionBlock("Pежим дисплея пpи выходе:"_cp, s.exitMode,
                        {{'3', "не переключать"_cp}, {'4', "цветной"_cp},
                         {'5', "монохромный"_cp}}));
  add(left, optionBlock("Pежим печати:"_cp, s.printerInit,
                        {{'6', "инициализировать принтер"_cp}, {'7', "не инициализировать"_cp}}));
  std::vector<std::string> status =
      optionBlock("", s.printerStatus,
                  {{'8', "показывать состояние принтера"_cp}, {'9', "не показывать"_cp}});
  // The empty title of this block is skipped, so its options continue under the print mode
  // heading. They follow a switch of their own, which is why two ticks can stand under that
  // heading.
  left.insert(left.end(), status.begin() + 1, status.end());

  add(right, optionBlock("Выбоp палитpы:"_cp, s.palette,
                         {{'A', "автоматически"_cp}, {'E', "16x16 цветов"_cp},
                          {'C', "16x8 цветов"_cp}, {'B', "16x8 оттенков серого"_cp},
                          {'M', "4 цвета"_cp}}));
  add(right, optionBlock("Загpузка шpифта:"_cp, s.font,
                         {{'P', "программой"_cp}, {'F', "из файла"_cp}}));
  const std::string commands[3] = {std::string("?|H  - вызвать эту подсказку"_cp),
                                   std::string("X    - запомнить паpаметpы"_cp),
                                   std::string("*    - pедактиpовать `Помощь'"_cp)};
  const int inner = 32;
  std::string title = std::string("Команды"_cp);
  // The box is inner + 2 = 34 columns wide. Here that is 3 for the corner part, 7 for the title, 1
  // blank, 32 - 3 - 7 = 22 dashes and the corner. Taking the byte count as the width works because
  // CP866 has one byte per character.
  std::string top = std::string("┌─ "_cp) + title + " " +
                    plat::replicate("─"_cp, inner - 3 - int(title.size())) + std::string("┐"_cp);
  right.push_back(top);
  for (const std::string& cmd : commands)
    right.push_back(std::string("│ "_cp) + plat::padr(cmd, inner - 1) + std::string("│"_cp));
  right.push_back(std::string("└"_cp) + plat::replicate("─"_cp, inner) + std::string("┘"_cp));

  out.emplace_back("");
  out.emplace_back("");  // identification line: none
  out.emplace_back("Паpаметpы командной стpоки библиотеки"_cp);
  out.emplace_back(plat::replicate("─"_cp, 79));
  size_t rows = std::max(left.size(), right.size());
  for (size_t i = 0; i < rows; ++i) {
    std::string l = i < left.size() ? left[i] : "";
    std::string r = i < right.size() ? right[i] : "";
    // The left block is padded to 40 columns so that the right one starts at the same place on
    // every row, even where the left has run out. Trimming then removes the padding of rows
    // without a right part.
    out.emplace_back(plat::rtrim(plat::padr(l, 40) + r));
  }
  out.emplace_back("");
  out.emplace_back("Паpаметpы, пpедназначенные для библиотеки необходимо заключить в {}"_cp);
  out.emplace_back("");  // identification line: none
  return out;
}

void CREDITS(const Switches& s) {
  con::Console& c = con::console();
  con::Windows& w = c.windows();
  // The window is selected before the colour and the clearing, so that these and the lines that
  // follow all go to window 0 and not to the one that was current.
  w.select(0);
  uint8_t attr = con::parseColor("+W/N");
  w.setColor(attr);
  w.clear(attr);
  for (const std::string& line : creditsLines(s)) c.writeLine(line);
  // On a terminal the screen stays until a key is pressed: the end of the program gives the
  // terminal back and would take it away at once.
  if (!noKeyWaits()) c.keyboard().inkey(0);
}

// ---- console shims ---------------------------------------------------------------------------

void SOUND(int hz, double ticks) {
  if (!con::hasConsole()) return;
  // The duration is given in PC timer ticks, 18.2 to the second: 2 ticks become 110 ms.
  int ms = int(std::lround(ticks * 1000.0 / 18.2));
  con::console().sound().tone(hz, ms);
}

// The keys go into the same keyboard that INKEYTRAP reads.
void KEYSEND(std::string_view keys) { con::console().keyboard().push(keys); }
bool ISVGA() { return true; }
bool ISEGA() { return false; }
bool ISPGA() { return false; }
bool ISCGA() { return false; }
bool ISMONO() { return false; }
bool ISHERCULES() { return false; }
bool ISMCGA() { return false; }
int KBDTYPE() { return 2; }
// From here to PINITPRN the calls accept their arguments, touch no hardware and give fixed
// answers, so a caller must not expect a value it has set to be read back.
void KBDSPEED(int, int) {}
void CGA80() {}
void SETPBIOS(int) {}
int GETPBIOS() { return 0; }
int NUMDISKF() { return 0; }
std::string GETFONT() { return ""; }
bool FONTRESET() { return true; }
bool FONTLOAD(std::string_view) { return false; }
int PEEKBYTE(int, int) { return 32; }
bool POKEBYTE(int, int, int) { return false; }
bool SPOOLACTIV() { return false; }
bool SPOOLADD(std::string_view) { return false; }
void SETCOLORMODE() {}
void SETMONOMODE() {}
void PINITPRN() {}

// Appends the text as it is, adding no line end, and closes the file at each call, so earlier
// entries are already in the file if the program stops later. The "e" in the mode keeps the handle
// from being inherited by programs started meanwhile.
void TODEBUG(std::string_view fileName, std::string_view text) {
  auto host = plat::fs::hostPath(fileName);
  std::FILE* f = host ? std::fopen(host->c_str(), "abe") : nullptr;
  if (!f) {
    // A path that cannot be translated never reaches fopen, so its code comes from the path layer
    // and errno is used only when the opening itself failed.
    int code = host ? plat::dosCodeFromErrno(errno) : plat::fs::lastError();
    if (con::hasConsole())
      con::console().writeLine(std::string("Ошибка открытия файла:"_cp) +
                               plat::numberToText(double(code)));
    return;
  }
  std::fwrite(text.data(), 1, text.size(), f);
  std::fclose(f);
}

}  // namespace fw
