// framework/state.hpp: the interface state that every screen of the framework reads.
//
// These are the program-wide variables the start-up (`XPMAIN`, desktop.hpp) creates before any
// application code runs: the colour palettes, the frame, fill and scroll-bar characters, the
// keyboard layout tables, the desktop image, the printer switches, the application hooks, the
// current form and browse table, and the screen size. They live for the whole run; `resetState`
// puts every one back to its initial value (the start-up calls it first, tests call it between
// cases).
//
// Palettes: `PACOLOR`[palette-1][entry-1][class-1] is a colour text ("+W/B") for display class 1..4.
// Five palettes are built in (1 desktop and status line, 2 menus, 3 messages, 4 windows and browse
// tables, 5 help); a palette file may replace them (desktop.hpp). `PGETCOLOR` and `PGETONECOLOR`
// read them for the current display class `PNDISPCLASS`; `paletteAttr` gives the attribute byte.
//
// Records that later areas define (the form's input fields and FormRecord, the TableRecord) are
// held here through forward-declared types, so that those areas can define them without touching
// this header; a nested run saves and restores the holder.
//
// Hooks: actions the start-up and the ends of the program must trigger in other areas (saving the
// calculator, installing the error handler, the help-edit flag) are `std::function` slots in
// `hooks()`. The area that owns the action assigns its slot at start; an empty slot does nothing,
// except the window slots, whose default is the window manager (PWINIT, closing every window,
// PWGETPALETTE).
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/console/console.hpp"

namespace fw {

// One palette entry: its colour text for display classes 1 to 4.
using ColorEntry = std::array<std::string, 4>;
// One palette: its entries, entry 1 first.
using Palette = std::vector<ColorEntry>;

// Number of entries each built-in palette has (palettes 1 to 5).
inline constexpr std::array<int, 5> kPaletteSizes = {4, 19, 24, 31, 24};

// The five built-in palettes.
const std::vector<Palette>& builtinPalettes();

// ---- program-wide variables ----------------------------------------------------------------

extern std::vector<Palette> PACOLOR;  // the colour table in use
extern bool PFEGAVGA;                 // display class 1: bright backgrounds, two-column scroll bars
extern int PNDISPCLASS;               // current display class 1..4 (initial 4)
extern std::string PCEXEPATH;         // program directory, DOS form, ending with "\"
extern std::string PCBOX;             // active frame: TL, T, TR, R, BR, B, BL, L
extern std::string PCBOXKILLED;       // inactive frame
extern std::string PCFILLSIMB;        // desktop fill character (177)
extern std::string PCARRL, PCARRR, PCARRT, PCARRB;  // scroll-bar arrows (17, 16, 30, 31)
extern std::string PCVSCROLL, PCHSCROLL;            // scroll-bar track (176)
extern std::string PCVSCROLLBUTT, PCHSCROLLBUTT;    // scroll-bar thumb (219)
extern std::string PCKEYLAT;          // the 47 character keys in the Latin layout
extern std::string PCKEYRUS;          // the same keys in the Russian layout (CP866)
extern std::string PCKEYALTLOW;       // low byte of Alt plus the key at the same position
extern plat::con::Image PCMAINSCR;    // the whole screen just after the desktop was drawn
extern bool PFPRNINIT;                // initialise the printer before printing (switch 5 = "6")
extern bool PFPRNSTAT;                // show printer status while printing (switch 6 = "8")
extern int PNROWS;                    // screen rows (25); the status line is row PNROWS - 1
extern int PNCOLS;                    // screen columns (80)

// Records of the forms and browse tables, defined by those areas.
struct GetList;      // the current form's input fields
struct FormRecord;   // the current form
struct TableRecord;  // the current browse table
extern std::shared_ptr<GetList> AGETLIST;
extern std::shared_ptr<FormRecord> AGETELEM;
extern std::shared_ptr<TableRecord> ATABELEM;
extern std::vector<std::string> PAPACKALIAS;  // aliases in which browse tables deleted records

// Application hook of the default browse-table event handler: (event, table). Does nothing by
// default.
using BrowseEventHook = std::function<void(int event, TableRecord* table)>;
extern BrowseEventHook PTEVENT;
// The help block evaluated by F1 (`HELP`); set by `XPMAIN`.
extern std::function<void()> PBHELP;

// ---- hooks into other areas -------------------------------------------------------------------

struct Hooks {
  std::function<void()> initWindows;          // window manager set-up (empty: PWINIT)
  std::function<void()> initBrowse;           // browse-table frame characters (step 8)
  std::function<void()> initCalculator;       // INITCALC (step 8)
  std::function<void()> installErrorHandler;  // VITRAERROR as the run-time handler (step 8)
  std::function<void()> initReader;           // the input fields' settings: insert mode on (step 4)
  std::function<void()> closeAllWindows;      // every window closed (empty: XPWCLOSE each)
  std::function<void()> saveCalculator;       // UNLOADCALC (PABORT)
  std::function<void(bool)> setHelpEdit;      // help-edit mode (switch "*")
  std::function<int()> currentPalette;        // current window's palette (empty: PWGETPALETTE)
  // Ends the process with the exit code; the default is std::exit. Tests replace it by one that
  // throws, so that PQUIT and PABORT can be observed.
  std::function<void(int code)> exitProgram;
};
Hooks& hooks();

// Puts every variable above back to its initial value (hooks are kept).
void resetState();

// ---- palettes --------------------------------------------------------------------------------

// The colour setting of the entries of `palette` (1-based) for the current display class,
// joined by ","; an entry number <= 0 (an empty position) or beyond the palette gives "W/N"; a
// palette beyond the table gives "".
std::string PGETCOLOR(int palette, const std::vector<int>& entries);
// One colour text of `palette`, `entry` for the current display class ("W/N" beyond the palette,
// "" beyond the table).
std::string PGETONECOLOR(int palette, int entry);
// The attribute byte of that colour text.
uint8_t paletteAttr(int palette, int entry);

}  // namespace fw
