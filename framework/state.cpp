// framework/state.cpp: the built-in palettes and the initial values of the interface state.
#include "framework/state.hpp"

#include <cstdlib>

#include "platform/console/colour.hpp"
#include "platform/text/literal.hpp"

namespace fw {

namespace {

// Gives the four display classes the same text, for entries whose colour does not depend on the
// class.
ColorEntry all4(const char* c) { return {c, c, c, c}; }

// Builds the table by position: palette, entry and class numbers start at 1 while the indexes
// start at 0, so palette 4, entry 5, class 1 is p[3][4][0], "+W/B". An entry inserted in the
// middle renumbers those after it, and a changed entry count must also be made in kPaletteSizes.
std::vector<Palette> makeBuiltin() {
  std::vector<Palette> p(5);
  // 1: desktop and status line.
  p[0] = {
      {"W/N", "W/N", "W/N", "W/N"},
      {"+W/N", "+W/N", "+W/N", "W/N"},
      {"*N/W", "N/W", "N/W", "N/W"},
      {"*R/W", "R/W", "+W/BG", "N/W"},
  };
  // 2: menus.
  p[1] = {
      {"*N/W", "N/W", "N/W", "N/W"},        // 1
      {"*N/W", "N/W", "N/W", "N/W"},        // 2
      {"+W/N", "+W/N", "+W/N", "W/N"},      // 3
      {"+W/N", "+W/N", "+W/N", "W/N"},      // 4
      {"*+W/N", "+W/N", "+W/N", "W/N"},     // 5
      {"+W/N", "+W/N", "+W/N", "W/N"},      // 6
      all4("N/N"),                          // 7
      all4("N/N"),                          // 8
      {"*N/W", "N/W", "N/W", "N/W"},        // 9
      {"*W/W", "+N/W", "BG/W", "N/W"},      // 10
      all4("W/N"),                          // 11
      all4("W/N"),                          // 12
      {"*W/N", "W/N", "W/N", "W/N"},        // 13
      all4("W/N"),                          // 14
      all4("N/N"),                          // 15
      all4("N/N"),                          // 16
      {"+W/N", "+W/N", "+W/N", "W/N"},      // 17
      {"+N/N", "+N/N", "+N/N", "N/N"},      // 18
      {"*R/W", "R/W", "+W/BG", "W/N"},      // 19
  };
  // 3: messages.
  p[2] = {
      {"+W/B", "+W/B", "+W/GR", "N/W"},     // 1
      {"+W/B", "+W/B", "+W/GR", "N/W"},     // 2
      {"*B/W", "B/W", "N/W", "W/N"},        // 3
      {"*B/W", "B/W", "N/W", "W/N"},        // 4
      {"+W/N", "+W/N", "+W/N", "W/N"},      // 5
      {"*+W/B", "+G/N", "+W/N", "W/N"},     // 6
      all4("N/N"),                          // 7
      all4("N/N"),                          // 8
      {"W/B", "W/B", "W/GR", "N/W"},        // 9
      {"W/B", "W/B", "W/GR", "N/W"},        // 10
      {"B/W", "B/W", "+B/W", "W/N"},        // 11
      {"B/W", "B/W", "+B/W", "W/N"},        // 12
      all4("W/N"),                          // 13
      {"*W/B", "G/N", "W/N", "W/N"},        // 14
      all4("N/N"),                          // 15
      all4("N/N"),                          // 16
      {"+W/N", "+W/N", "+W/N", "W/N"},      // 17
      all4("W/N"),                          // 18
      {"*+BG/B", "+BG/B", "+W/B", "N/W"},   // 19
      {"N/W", "N/BG", "+G/G", "N/W"},       // 20
      {"B/W", "B/BG", "BG/G", "N/W"},       // 21
      {"R/W", "R/BG", "+W/G", "N/W"},       // 22
      {"N/B", "N/B", "N/GR", "N/W"},        // 23
      {"*N/W", "N/W", "N/W", "W/N"},        // 24
  };
  // 4: windows and browse tables (the default of every window).
  p[3] = {
      {"*+W/B", "+W/B", "+W/BG", "N/W"},    // 1
      {"*+W/B", "+W/B", "+W/BG", "N/W"},    // 2
      {"*B/W", "B/W", "N/W", "W/N"},        // 3
      {"*B/W", "B/W", "N/W", "W/N"},        // 4
      {"+W/B", "+W/N", "+W/N", "W/N"},      // 5
      {"+W/N", "+BG/N", "+W/N", "W/N"},     // 6
      all4("N/N"),                          // 7
      all4("N/N"),                          // 8
      {"*W/B", "W/B", "W/BG", "N/W"},       // 9
      {"*+BG/B", "+BG/B", "W/BG", "N/W"},   // 10
      {"B/W", "B/W", "+B/W", "W/N"},        // 11
      {"B/W", "B/W", "+B/W", "W/N"},        // 12
      {"W/B", "W/N", "W/N", "W/N"},         // 13
      {"W/N", "BG/N", "W/N", "W/N"},        // 14
      all4("N/N"),                          // 15
      all4("N/N"),                          // 16
      {"+W/B", "+W/N", "+W/RB", "W/N"},     // 17
      {"+BG/B", "+BG/N", "BG/RB", "W/N"},   // 18
      {"*+BG/B", "+BG/B", "+W/GR", "N/W"},  // 19
      {"N/W", "N/BG", "+BG/G", "N/W"},      // 20
      {"B/W", "B/BG", "BG/G", "N/W"},       // 21
      {"R/W", "R/BG", "+W/G", "N/W"},       // 22
      {"*N/B", "N/B", "N/BG", "N/W"},       // 23
      {"*N/W", "N/W", "N/W", "W/N"},        // 24
      {"*N/BG", "N/BG", "BG/W", "N/W"},     // 25
      {"*+G/B", "+R/B", "N/BG", "N/W"},     // 26
      {"+G/B", "+R/N", "+W/RB", "W/N"},     // 27
      {"*+R/B", "+R/B", "+W/GR", "N/W"},    // 28
      {"*B/W", "B/W", "RB/W", "N/W"},       // 29
      {"+W/B", "+W/B", "+W/RB", "W/N"},     // 30
      {"*+B/B", "B/B", "RB/RB", "N/N"},     // 31
  };
  // 5: help, palette 3 with its own frame, text and marker colours.
  p[4] = p[2];
  // p[4] is already a full copy of palette 3, so these assignments leave the message palette
  // alone. Only the class 1 text differs from the copied entries; classes 2 to 4 repeat them, so
  // at the initial class 4 help and messages have the same colours.
  p[4][0] = p[4][1] = {"+W/G", "+W/B", "+W/GR", "N/W"};
  p[4][8] = p[4][9] = {"W/G", "W/B", "W/GR", "N/W"};
  p[4][18] = {"+GR/G", "+BG/B", "+W/B", "N/W"};
  return p;
}

// The low bytes of Alt plus each of the 47 character keys.
std::string altLowBytes() {
  static const unsigned char b[47] = {
      0x29, 0x78, 0x79, 0x7A, 0x7B, 0x7C, 0x7D, 0x7E, 0x7F, 0x80, 0x81, 0x82, 0x83, 0x2B, 0x10, 0x11,
      0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18, 0x19, 0x1A, 0x1B, 0x1E, 0x1F, 0x20, 0x21, 0x22, 0x23,
      0x24, 0x25, 0x26, 0x27, 0x28, 0x2C, 0x2D, 0x2E, 0x2F, 0x30, 0x31, 0x32, 0x33, 0x34, 0x35};
  // The length is passed explicitly, so the bytes are not read as a zero-terminated string. Some
  // are above 0x7F and turn negative where char is signed; compare them as unsigned char.
  return std::string(reinterpret_cast<const char*>(b), sizeof b);
}

}  // namespace

// The table is built on the first call, so static initialisers can use it whatever order the files
// are initialised in. Callers get a read-only reference; PACOLOR holds its own copy and can be
// changed without altering the built-in colours.
const std::vector<Palette>& builtinPalettes() {
  static const std::vector<Palette> p = makeBuiltin();
  return p;
}

// Variables in one file are initialised from top to bottom. These must stay above kStateReady,
// whose initialiser calls resetState and assigns to them; a string defined below it would be
// assigned before it was constructed. Static initialisers in other files cannot count on finding
// these values set.
std::vector<Palette> PACOLOR = builtinPalettes();
bool PFEGAVGA = false;
int PNDISPCLASS = 4;
std::string PCEXEPATH;
std::string PCBOX;
std::string PCBOXKILLED;
std::string PCFILLSIMB;
std::string PCARRL, PCARRR, PCARRT, PCARRB;
std::string PCVSCROLL, PCHSCROLL;
std::string PCVSCROLLBUTT, PCHSCROLLBUTT;
std::string PCKEYLAT;
std::string PCKEYRUS;
std::string PCKEYALTLOW;
plat::con::Image PCMAINSCR;
bool PFPRNINIT = true;
bool PFPRNSTAT = false;
int PNROWS = 25;
int PNCOLS = 80;
// A shared_ptr can be held and reset while its record type is only declared, because the deleter
// is fixed where the record is created.
std::shared_ptr<GetList> AGETLIST;
std::shared_ptr<FormRecord> AGETELEM;
std::shared_ptr<TableRecord> ATABELEM;
std::vector<std::string> PAPACKALIAS;
BrowseEventHook PTEVENT;
std::function<void()> PBHELP;

// The slots are created on first use, so another area can assign its slot even from a static
// initialiser.
Hooks& hooks() {
  static Hooks h;
  return h;
}

// Runs more than once, so every variable is assigned here whatever it held before. A new
// program-wide variable needs its line here too, or its old value survives a reset.
void resetState() {
  PACOLOR = builtinPalettes();
  PFEGAVGA = false;
  PNDISPCLASS = 4;
  PCEXEPATH.clear();
  // Eight characters clockwise from the top left corner, so index 2 is the top right corner and
  // index 7 the left side. The order must match in both frames.
  PCBOX = "╔═╗║╝═╚║"_cp;
  PCBOXKILLED = "┌─┐│┘─└│"_cp;
  PCFILLSIMB = std::string(1, char(177));
  PCARRL = std::string(1, char(17));
  PCARRR = std::string(1, char(16));
  PCARRT = std::string(1, char(30));
  PCARRB = std::string(1, char(31));
  PCVSCROLL = PCHSCROLL = std::string(1, char(176));
  PCVSCROLLBUTT = PCHSCROLLBUTT = std::string(1, char(219));
  // The three key tables run in parallel with 47 positions each: index 14 is Q here and Й in
  // PCKEYRUS, and the same index in PCKEYALTLOW gives its Alt byte. The doubled backslash counts
  // as one character. Adding, removing or moving a key must be done in all three.
  PCKEYLAT = "`1234567890-=\\QWERTYUIOP[]ASDFGHJKL;'ZXCVBNM,./";
  PCKEYRUS = "`1234567890-=\\ЙЦУКЕНГШЩЗХЪФЫВАПРОЛДЖЭЯЧСМИТЬБЮ/"_cp;
  PCKEYALTLOW = altLowBytes();
  PCMAINSCR = plat::con::Image();
  PFPRNINIT = true;
  PFPRNSTAT = false;
  // Gives up only this holder's share; a record lives on while another shared_ptr owns it.
  AGETLIST.reset();
  AGETELEM.reset();
  ATABELEM.reset();
  PAPACKALIAS.clear();
  // A handler that does nothing lets the hook be called without a test. PBHELP below is left empty
  // instead and must be tested first, since calling an empty std::function throws.
  PTEVENT = [](int, TableRecord*) {};
  PBHELP = nullptr;
  // The framework works on 80 x 25 cells; a larger console is used at its top left.
  PNROWS = 25;
  PNCOLS = 80;
}

namespace {
// Initial values are set once before main runs, as the start-up would.
const bool kStateReady = (resetState(), true);
}  // namespace

std::string PGETONECOLOR(int palette, int entry) {
  // The sizes are cast to int so that zero and negative numbers are compared as signed values and
  // rejected before the index is converted to size_t.
  if (palette < 1 || palette > int(PACOLOR.size())) return "";
  const Palette& p = PACOLOR[size_t(palette - 1)];
  if (entry < 1 || entry > int(p.size())) return "W/N";
  // A class outside 1 to 4 is moved to the nearest end: 0 reads as 1, 9 as 4. The stored
  // PNDISPCLASS is not changed.
  int cls = PNDISPCLASS < 1 ? 1 : PNDISPCLASS > 4 ? 4 : PNDISPCLASS;
  return p[size_t(entry - 1)][size_t(cls - 1)];
}

std::string PGETCOLOR(int palette, const std::vector<int>& entries) {
  // Checked here as well as in PGETONECOLOR; otherwise a bad palette with three entries would give
  // ",," instead of an empty text.
  if (palette < 1 || palette > int(PACOLOR.size())) return "";
  std::string out;
  for (size_t i = 0; i < entries.size(); ++i) {
    // The comma goes before each text but the first, so every requested entry keeps its position.
    // With the built-in palettes at class 4, palette 1 with entries 3 and 0 gives "N/W,W/N"; an
    // empty list gives an empty text.
    if (i) out += ',';
    out += PGETONECOLOR(palette, entries[i]);
  }
  return out;
}

uint8_t paletteAttr(int palette, int entry) {
  // The text is looked up and parsed on each call, so a change of PACOLOR or PNDISPCLASS shows at
  // the next call. A palette number beyond the table hands parseColor an empty text.
  return plat::con::parseColor(PGETONECOLOR(palette, entry));
}

}  // namespace fw
