// Tests of the window facility over the headless console: composition in z-order with shadows,
// writes into lower windows, close, board, margins, scrolling, images and output batching.
#include <gtest/gtest.h>

#include "platform/console/headless.hpp"
#include "platform/text/literal.hpp"

namespace plat::con {
namespace {

// Checks that windows keep their own cells and that the screen is composed from them, lowest
// first, with the desktop as window 0 at the bottom. Writes go to the current window in its own
// coordinates, are clipped there, and reach the screen only where no higher window covers them.
// Most tests draw through a headless console and then compare its characters, attributes or cursor
// with expected values. Others check placement, saved images, and how often the screen is shown
// when updates are batched.
constexpr uint8_t kFill = 177;  // ▒

// Desktop of ▒ in W/N with a blank last row, then three overlapping windows with shadows, each
// filled with its own letter: a (blue), b (green), c (red); c is on top.
struct Scene {
  // Must stay declared before w: members are initialised in declaration order, and w is bound to
  // an object obtained from con.
  HeadlessConsole con;
  Windows& w = con.windows();
  int a = 0, b = 0, c = 0;
  Scene() {
    // Rows 0 to 23 only, so that row 24 stays blank as the last line of the expected screens.
    w.fill(0, 0, 23, 79, kFill, 0x07);
    w.setShadow(kShadowAttr);
    // Rectangles are top, left, bottom, right with both ends included: this one is 7 rows by 24
    // columns.
    a = w.open(2, 4, 8, 27, true, 0x1F);
    // A newly opened window becomes the current one, so the fill lands in it; the oversized
    // rectangle is clipped to the window, which saves repeating its size.
    w.fill(0, 0, 99, 99, 'a', 0x1F);
    b = w.open(5, 16, 12, 40, true, 0x2F);
    w.fill(0, 0, 99, 99, 'b', 0x2F);
    // Overlaps b in rows 9 to 12 and columns 33 to 40, the area where the tests look at stacking.
    c = w.open(9, 33, 15, 58, true, 0x4F);
    w.fill(0, 0, 99, 99, 'c', 0x4F);
  }
};

// One character per cell: the attributes of the scene.
std::string attrMap(const HeadlessConsole& con) {
  std::string out;
  for (int r = 0; r < con.rows(); ++r) {
    std::string hex = con.attrText(r);
    // attrText gives two hex digits per cell, so a row of 80 cells is 160 characters and the index
    // moves by two.
    for (size_t i = 0; i < hex.size(); i += 2) {
      std::string a = hex.substr(i, 2);
      // An attribute that the scene does not use becomes '?', so it shows up as a mismatch in the
      // map instead of passing for a known one.
      out += a == "07" ? '.' : a == "08" ? 's' : a == "1F" ? 'a' : a == "2F" ? 'b' : a == "4F" ? 'c'
           : a == "2E" ? 'X' : '?';
    }
    // The last row gets its line end too, because the expected maps close with one.
    out += '\n';
  }
  return out;
}

// The screen after b's row 4 (absolute row 9) was overwritten with X end to end while c stayed on
// top: c is intact, the X end where c begins.
const char* const kScreenWritten = R"(▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒
▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒
▒▒▒▒aaaaaaaaaaaaaaaaaaaaaaaa▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒
▒▒▒▒aaaaaaaaaaaaaaaaaaaaaaaa▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒
▒▒▒▒aaaaaaaaaaaaaaaaaaaaaaaa▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒
▒▒▒▒aaaaaaaaaaaabbbbbbbbbbbbbbbbbbbbbbbbb▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒
▒▒▒▒aaaaaaaaaaaabbbbbbbbbbbbbbbbbbbbbbbbb▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒
▒▒▒▒aaaaaaaaaaaabbbbbbbbbbbbbbbbbbbbbbbbb▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒
▒▒▒▒aaaaaaaaaaaabbbbbbbbbbbbbbbbbbbbbbbbb▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒
▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒XXXXXXXXXXXXXXXXXcccccccccccccccccccccccccc▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒
▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒bbbbbbbbbbbbbbbbbcccccccccccccccccccccccccc▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒
▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒bbbbbbbbbbbbbbbbbcccccccccccccccccccccccccc▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒
▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒bbbbbbbbbbbbbbbbbcccccccccccccccccccccccccc▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒
▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒cccccccccccccccccccccccccc▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒
▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒cccccccccccccccccccccccccc▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒
▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒cccccccccccccccccccccccccc▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒
▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒
▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒
▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒
▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒
▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒
▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒
▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒
▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒
                                                                                
)"_utf8;

// Attributes of that screen: . W/N, s the shadow (8), a b c the windows, X the new text.
const char* const kAttrWritten = R"(................................................................................
................................................................................
....aaaaaaaaaaaaaaaaaaaaaaaa....................................................
....aaaaaaaaaaaaaaaaaaaaaaaass..................................................
....aaaaaaaaaaaaaaaaaaaaaaaass..................................................
....aaaaaaaaaaaabbbbbbbbbbbbbbbbbbbbbbbbb.......................................
....aaaaaaaaaaaabbbbbbbbbbbbbbbbbbbbbbbbbss.....................................
....aaaaaaaaaaaabbbbbbbbbbbbbbbbbbbbbbbbbss.....................................
....aaaaaaaaaaaabbbbbbbbbbbbbbbbbbbbbbbbbss.....................................
......ssssssssssXXXXXXXXXXXXXXXXXcccccccccccccccccccccccccc.....................
................bbbbbbbbbbbbbbbbbccccccccccccccccccccccccccss...................
................bbbbbbbbbbbbbbbbbccccccccccccccccccccccccccss...................
................bbbbbbbbbbbbbbbbbccccccccccccccccccccccccccss...................
..................sssssssssssssssccccccccccccccccccccccccccss...................
.................................ccccccccccccccccccccccccccss...................
.................................ccccccccccccccccccccccccccss...................
...................................ssssssssssssssssssssssssss...................
................................................................................
................................................................................
................................................................................
................................................................................
................................................................................
................................................................................
................................................................................
................................................................................
)";

// After c was closed: b's whole X row shows, c and its shadow are gone.
const char* const kScreenClosed = R"(▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒
▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒
▒▒▒▒aaaaaaaaaaaaaaaaaaaaaaaa▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒
▒▒▒▒aaaaaaaaaaaaaaaaaaaaaaaa▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒
▒▒▒▒aaaaaaaaaaaaaaaaaaaaaaaa▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒
▒▒▒▒aaaaaaaaaaaabbbbbbbbbbbbbbbbbbbbbbbbb▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒
▒▒▒▒aaaaaaaaaaaabbbbbbbbbbbbbbbbbbbbbbbbb▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒
▒▒▒▒aaaaaaaaaaaabbbbbbbbbbbbbbbbbbbbbbbbb▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒
▒▒▒▒aaaaaaaaaaaabbbbbbbbbbbbbbbbbbbbbbbbb▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒
▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒XXXXXXXXXXXXXXXXXXXXXXXXX▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒
▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒bbbbbbbbbbbbbbbbbbbbbbbbb▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒
▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒bbbbbbbbbbbbbbbbbbbbbbbbb▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒
▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒bbbbbbbbbbbbbbbbbbbbbbbbb▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒
▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒
▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒
▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒
▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒
▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒
▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒
▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒
▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒
▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒
▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒
▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒
                                                                                
)"_utf8;

// Attributes after the close.
const char* const kAttrClosed = R"(................................................................................
................................................................................
....aaaaaaaaaaaaaaaaaaaaaaaa....................................................
....aaaaaaaaaaaaaaaaaaaaaaaass..................................................
....aaaaaaaaaaaaaaaaaaaaaaaass..................................................
....aaaaaaaaaaaabbbbbbbbbbbbbbbbbbbbbbbbb.......................................
....aaaaaaaaaaaabbbbbbbbbbbbbbbbbbbbbbbbbss.....................................
....aaaaaaaaaaaabbbbbbbbbbbbbbbbbbbbbbbbbss.....................................
....aaaaaaaaaaaabbbbbbbbbbbbbbbbbbbbbbbbbss.....................................
......ssssssssssXXXXXXXXXXXXXXXXXXXXXXXXXss.....................................
................bbbbbbbbbbbbbbbbbbbbbbbbbss.....................................
................bbbbbbbbbbbbbbbbbbbbbbbbbss.....................................
................bbbbbbbbbbbbbbbbbbbbbbbbbss.....................................
..................sssssssssssssssssssssssss.....................................
................................................................................
................................................................................
................................................................................
................................................................................
................................................................................
................................................................................
................................................................................
................................................................................
................................................................................
................................................................................
................................................................................
)";

TEST(ConsoleWindows, ThreeOverlappingWindowsWithShadows) {
  Scene s;
  // Numbering starts at 1 since 0 is the desktop.
  EXPECT_EQ(s.a, 1);
  EXPECT_EQ(s.b, 2);
  EXPECT_EQ(s.c, 3);
  EXPECT_EQ(s.w.current(), 3);
  // The order runs from the lowest window to the topmost and leaves the desktop out.
  EXPECT_EQ(s.w.zOrder(), (std::vector<int>{1, 2, 3}));

  // Write into the middle window without raising it: the window on top stays intact.
  EXPECT_EQ(s.w.select(s.b, false), s.c);
  EXPECT_EQ(s.w.zOrder(), (std::vector<int>{1, 2, 3}));
  // The 40 characters are cut to b's 25 columns, 16 to 40. Row 4 of the window is row 5 + 4 = 9 of
  // the screen, where c starts at column 33, so only 17 of the 25 show until c is closed.
  s.w.write(4, 0, std::string(40, 'X'), 0x2E);
  EXPECT_EQ(s.con.screenText(), kScreenWritten);
  // A shadow falls on what lies lower only: a's shadow darkens the desktop in row 9 from column 6
  // to 15 and stops where b begins.
  EXPECT_EQ(attrMap(s.con), kAttrWritten);
  EXPECT_EQ(s.w.current(), s.b);

  // Closing the top window re-composes what was under it; the current window stays b.
  EXPECT_EQ(s.w.close(s.c), s.b);
  EXPECT_FALSE(s.w.isOpen(s.c));
  EXPECT_EQ(s.con.screenText(), kScreenClosed);
  // The shadow is the window's rectangle moved one row down and two columns right. For b, which
  // ends at row 12 and column 40, that leaves columns 41 and 42 in rows 6 to 13 and columns 18 to
  // 42 in row 13.
  EXPECT_EQ(attrMap(s.con), kAttrClosed);
  // The shadow keeps the characters under it.
  EXPECT_EQ(s.con.screen().at(13, 20), (Cell{kFill, kShadowAttr}));
}


TEST(ConsoleWindows, SelectRaisesByDefault) {
  Scene s;
  // select returns the window that was current before the call, not the one it selects.
  EXPECT_EQ(s.w.select(s.b), s.c);
  EXPECT_EQ(s.w.zOrder(), (std::vector<int>{1, 3, 2}));
  EXPECT_EQ(s.w.topWindow(), s.b);
  // b now covers c where they overlap (b's bottom right corner over c's top left).
  EXPECT_EQ(s.con.screen().at(9, 35).ch, 'b');
  // Column 41 is the first one right of b, so c's letter is visible there again.
  EXPECT_EQ(s.con.screen().at(9, 41).ch, 'c');
  // ... and b's shadow falls on c, keeping c's characters.
  EXPECT_EQ(s.con.screen().at(10, 41), (Cell{'c', kShadowAttr}));
  EXPECT_EQ(s.w.select(0), s.b);  // the desktop is never raised
  EXPECT_EQ(s.w.zOrder(), (std::vector<int>{1, 3, 2}));
  EXPECT_EQ(s.w.select(7), -1);   // not open: nothing changes
  // The failed select(7) must leave the desktop current, as the select(0) before it had made it.
  EXPECT_EQ(s.w.current(), 0);
}

TEST(ConsoleWindows, DesktopWritesStayUnderWindows) {
  Scene s;
  s.w.select(0);
  s.w.write(3, 0, std::string(80, 'D'), 0x07);
  // Row 3 crosses only a, which takes columns 4 to 27; the desktop text shows in the other 4 + 52
  // columns.
  EXPECT_EQ(s.con.rowText(3), "DDDD" + std::string(24, 'a') + "DDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDD");
  // Column 28 is the first shadow column of a, and row 3 the first row its shadow reaches, one
  // below the window's top.
  EXPECT_EQ(s.con.screen().at(3, 28), (Cell{'D', kShadowAttr}));
  s.w.close(s.a);
  // The 24 characters hidden by a were stored in the desktop when written, so closing a brings
  // them up without a new write.
  EXPECT_EQ(s.con.rowText(3), std::string(80, 'D'));
  EXPECT_EQ(s.w.current(), 0);  // closing another window keeps the current one
}

TEST(ConsoleWindows, ClosingTheCurrentWindowSelectsTheTopmost) {
  Scene s;
  // Makes the lowest window current without raising it, so that the window chosen after the close
  // can only come from the stacking order.
  s.w.select(s.a, false);
  // close returns the window that is current afterwards: with a gone, c is the topmost.
  EXPECT_EQ(s.w.close(s.a), s.c);
  EXPECT_EQ(s.w.close(s.c), s.b);
  EXPECT_EQ(s.w.close(0), s.b);  // the desktop cannot be closed
  // With no window left, the desktop becomes current.
  EXPECT_EQ(s.w.close(s.b), 0);
  // The desktop is not counted.
  EXPECT_EQ(s.w.count(), 0);
  // With every window closed the desktop shows again, shadows included.
  std::string plain;
  for (int i = 0; i < 80; ++i) plain += "07";
  for (int r = 0; r < 24; ++r) EXPECT_EQ(s.con.attrText(r), plain) << r;
  // Numbers are reused from the lowest.
  EXPECT_EQ(s.w.open(0, 0, 1, 1), 1);
}

TEST(ConsoleWindows, BoardMovesWindowsInsideAndRefusesWhatCannotFit) {
  HeadlessConsole con;
  Windows& w = con.windows();
  // The board ends at row 23, which keeps row 24 out of reach of the windows.
  w.setBoard(0, 0, 23, 79);
  struct Case {
    Rect asked;
    Rect placed;  // bottom < top: refused
  } cases[] = {
      {{20, 70, 26, 85}, {17, 64, 23, 79}},  // off the bottom right: moved up and left
      {{-3, -2, 4, 10}, {0, 0, 7, 12}},      // off the top left
      {{5, 5, 10, 10}, {5, 5, 10, 10}},      // fits
      {{0, 0, 23, 79}, {0, 0, 23, 79}},      // exactly the board
      {{0, 0, 24, 79}, {0, 0, -1, -1}},      // one row taller than the board
      {{5, 10, 4, 20}, {0, 0, -1, -1}},      // inverted
  };
  for (const Case& c : cases) {
    // A rectangle that sticks out keeps its size and is moved. The first case is 7 rows by 16
    // columns: its bottom goes to 23 and its right edge to 79, so its top becomes 17 and its left
    // edge 64.
    int n = w.open(c.asked.top, c.asked.left, c.asked.bottom, c.asked.right);
    if (c.placed.bottom < c.placed.top) {
      EXPECT_EQ(n, -1) << c.asked.top;
      // A refused open leaves no window to measure or close.
      continue;
    }
    // Stops the test here on failure, because n is used as a window number below; 0 would mean the
    // desktop.
    ASSERT_GT(n, 0);
    EXPECT_EQ(w.rect(n), c.placed) << c.asked.top << "," << c.asked.left;
    w.close(n);
  }
  // The status row below the board stays untouched by windows.
  w.select(0);
  // The board limits where windows are placed, not what is written to the desktop, so row 24 can
  // still be filled.
  w.write(24, 0, "status", 0x70);
  // Nine rows are asked for from row 22, so the window is moved up to rows 15 to 23 and ends just
  // above the status text.
  int n = w.open(22, 0, 30, 10, true, 0x1F);
  ASSERT_GT(n, 0);
  EXPECT_EQ(con.rowText(24).substr(0, 6), "status");
}

TEST(ConsoleWindows, AtMost255Windows) {
  HeadlessConsole con;
  Windows& w = con.windows();
  // The remainders keep the rectangles on the screen: the largest bottom is 19 + 2 = 21 and the
  // largest right edge 69 + 5 = 74. Each number must equal i, as the later reuse of 17 depends on
  // it.
  for (int i = 1; i <= 255; ++i) ASSERT_EQ(w.open(i % 20, i % 70, i % 20 + 2, i % 70 + 5), i);
  EXPECT_EQ(w.open(0, 0, 1, 1), -1);
  // The refused open did not change the current window.
  EXPECT_EQ(w.current(), 255);
  w.close(17);
  // The freed number is given out again although higher numbers are still in use.
  EXPECT_EQ(w.open(0, 0, 1, 1), 17);
}

TEST(ConsoleWindows, MarginsClipAndOffsetWindowCoordinates) {
  HeadlessConsole con;
  Windows& w = con.windows();
  int n = w.open(2, 10, 8, 30, true, 0x1F);
  w.setMargins(n, 1, 2, 1, 2);
  // The window has 7 rows and 21 columns; margins of 1 above and below leave 5 rows, and margins
  // of 2 on either side leave 17 columns.
  EXPECT_EQ(w.innerRows(), 5);
  EXPECT_EQ(w.innerCols(), 17);
  EXPECT_EQ(w.cursorRow(), 0);
  w.write(0, 0, std::string(30, 'x'), 0x1E);
  // Inner row 0 is screen row 2 + 1 = 3. Cutting the row text by column works here because the row
  // holds only ASCII, one byte per cell.
  EXPECT_EQ(con.rowText(3).substr(10, 21), "  " + std::string(17, 'x') + "  ");
  w.write(-1, 0, "above", 0x1E);  // outside the inner area: nothing
  w.write(5, 0, "below", 0x1E);
  // Row 2 is the top margin, where inner row -1 would land; row 8 is the bottom margin, where
  // inner row 5 would.
  EXPECT_EQ(con.rowText(2).substr(10, 21), std::string(21, ' '));
  EXPECT_EQ(con.rowText(8).substr(10, 21), std::string(21, ' '));
  // The text starts three columns left of the inner area, so "abc" is dropped and "def" begins at
  // inner column 0, which is screen column 10 + 2 = 12.
  w.write(2, -3, "abcdef", 0x1E);
  EXPECT_EQ(con.rowText(5).substr(12, 3), "def");
  // The cursor follows the text, in absolute terms inside the margins.
  w.write(4, 3, "ab", 0x1E);
  EXPECT_EQ(w.cursorRow(), 4);
  // The column after the two characters written at 3.
  EXPECT_EQ(w.cursorCol(), 5);
  // Window top 2, margin 1 and inner row 4 add up to 7; the column is 10 + 2 + 5 = 17.
  EXPECT_EQ(con.screen().cursorRow(), 7);
  EXPECT_EQ(con.screen().cursorCol(), 17);
  // Margins that leave nothing clip every write away.
  w.setMargins(n, 4, 0, 4, 0);
  // 7 rows less margins of 4 and 4 would be -1; the count stops at 0.
  EXPECT_EQ(w.innerRows(), 0);
  w.write(0, 0, "lost", 0x1E);
  EXPECT_EQ(con.rowText(6).substr(10, 4), "    ");
  w.setMargins(n, 0, 0, 0, 0);
  // Changing the margins moves only the coordinates, not the contents. Without margins, the x
  // written at inner (0, 0) is found at (1, 2), and the d from inner (2, 0) at (3, 2).
  EXPECT_EQ(w.cell(1, 2).ch, 'x');
  EXPECT_EQ(w.cell(3, 2).ch, 'd');
}

TEST(ConsoleWindows, ScrollUpAndDownInsideTheInnerArea) {
  HeadlessConsole con;
  Windows& w = con.windows();
  w.open(0, 0, 4, 4, true, 0x07);
  // Each row is filled with its own digit, so the results below show which row every cell came
  // from.
  for (int r = 0; r < 5; ++r) w.write(r, 0, std::string(5, char('0' + r)), 0x07);
  // A positive count moves the text up, and only within rows 1 to 3 and columns 1 to 3; the outer
  // ring of digits stays. Row 1 turns from 11111 into 12221.
  w.scroll(1, 1, 3, 3, 1, 0x70);
  const char* up[] = {"00000", "12221", "23332", "3   3", "44444"};
  for (int r = 0; r < 5; ++r) EXPECT_EQ(con.rowText(r).substr(0, 5), up[r]) << r;
  // The emptied row takes the attribute passed to scroll.
  EXPECT_EQ(con.screen().at(3, 2).attr, 0x70);
  // A negative count moves the text down: rows 0 to 2 go to 2 to 4, and the top two become blank.
  w.scroll(0, 0, 4, 4, -2, 0x07);
  const char* down[] = {"     ", "     ", "00000", "12221", "23332"};
  for (int r = 0; r < 5; ++r) EXPECT_EQ(con.rowText(r).substr(0, 5), down[r]) << r;
  // A count of 0 blanks the whole rectangle instead of leaving it alone.
  w.scroll(0, 0, 4, 4, 0, 0x07);
  for (int r = 0; r < 5; ++r) EXPECT_EQ(con.rowText(r).substr(0, 5), "     ");
  // Console lines scroll the window when they reach its last row.
  w.setCursor(4, 0);
  con.writeLine("end");
  // The line end came on the last row, so the window scrolled by one: the text moved to row 3 and
  // the cursor stayed on row 4.
  EXPECT_EQ(con.rowText(3).substr(0, 5), "end  ");
  EXPECT_EQ(w.cursorRow(), 4);
}

TEST(ConsoleWindows, SaveAndRestoreImagesOfTheComposedScreen) {
  Scene s;
  Image all = s.w.saveAll();
  // Saving takes screen coordinates and what is visible there, across window borders: this area
  // holds cells of b and c.
  Image part = s.w.save(8, 25, 10, 35);
  EXPECT_EQ(part.height(), 3);
  EXPECT_EQ(part.width(), 11);
  std::string bytes = part.bytes();
  // 3 rows by 11 columns are 33 cells of two bytes each. The size must be right before the bytes
  // are cut up below.
  ASSERT_EQ(bytes.size(), 66u);
  // Each cell is the character followed by its attribute. The first one is screen cell (8, 25),
  // inside b and one row above c.
  EXPECT_EQ(bytes.substr(0, 2), std::string("b") + char(0x2F));
  // The bytes hold no size or position, so the same rectangle must be given again to rebuild the
  // image.
  EXPECT_EQ(Image::fromBytes(8, 25, 10, 35, bytes).cells, part.cells);
  // Restoring into the desktop: only the cells the desktop shows change on screen.
  s.w.select(0);
  // Spoils every desktop cell that shows, so that the comparison after the restore cannot succeed
  // by itself.
  s.w.fill(0, 0, 24, 79, '#', 0x70);
  s.w.restore(all);
  // This compares the composed screen only; what the desktop now holds beneath the windows is not
  // looked at.
  EXPECT_EQ(s.w.saveAll().cells, all.cells);
  // An image clipped to the screen.
  Image edge = s.w.save(23, 78, 30, 90);
  // Rows 23 and 24 and columns 78 and 79 are all that is left of the requested area on a 25x80
  // screen.
  EXPECT_EQ(edge.height(), 2);
  EXPECT_EQ(edge.width(), 2);
}

TEST(ConsoleWindows, OpeningWithoutClearKeepsTheScreenUnderIt) {
  HeadlessConsole con;
  Windows& w = con.windows();
  w.write(5, 5, "under", 0x1E);
  // The false asks for no clearing, so the window starts with a copy of the cells it covers,
  // attributes included.
  int n = w.open(4, 4, 6, 12, false);
  EXPECT_EQ(w.cell(1, 1), (Cell{'u', 0x1E}));
  // Changes the window's copy only; the desktop cells below keep their text and return when the
  // window is closed.
  w.write(1, 1, "UN", 0x1E);
  w.close(n);
  EXPECT_EQ(con.rowText(5).substr(5, 5), "under");
}

// A screen that counts how often it shows its cells.
class CountingScreen : public MemoryScreen {
 public:
  CountingScreen() : MemoryScreen(25, 80) {}
  int shows = 0;

 protected:
  // Counts the call and draws nothing; the cells in memory are not affected by it.
  void present(int, int, bool) override { ++shows; }
};

TEST(ConsoleWindows, NestedBatchesShowOnceAtTheOutermostEnd) {
  CountingScreen screen;
  // Built straight on the counting screen, without a console, so that the count comes from this
  // facility alone.
  Windows w(screen);
  w.write(0, 0, "one", 0x07);
  // Outside a batch, a single write is shown at once.
  EXPECT_EQ(screen.shows, 1);
  w.beginUpdate();
  // The second begin makes the depth 2, so the first endUpdate must only lower it to 1.
  w.beginUpdate();
  int n = w.open(2, 2, 10, 10);
  w.write(0, 0, "two", 0x07);
  w.endUpdate();
  EXPECT_EQ(screen.shows, 1);
  // Still inside the outer batch: the close is held back together with the earlier open and write.
  w.close(n);
  w.endUpdate();
  // Open, write and close together cost one show, added to the one from the first write.
  EXPECT_EQ(screen.shows, 2);
  w.endUpdate();  // unbalanced: ignored
  // The depth stops at 0. If it went down to -1, the next beginUpdate would only bring it back to
  // 0 and its batch would not be held.
  EXPECT_EQ(screen.updateDepth(), 0);
  EXPECT_EQ(screen.shows, 2);
}

TEST(ConsoleWindows, CursorShapeAndPerWindowCursors) {
  HeadlessConsole con;
  Windows& w = con.windows();
  w.setCursorShape(CursorShape::Hidden);
  EXPECT_EQ(con.screen().cursorShape(), CursorShape::Hidden);
  // No window is open yet, so this sets the desktop's cursor, which must survive the work in the
  // window below.
  w.setCursor(3, 4);
  int n = w.open(10, 10, 15, 30);
  w.setCursor(1, 2);
  // The screen cursor is the window's corner plus its own cursor: 10 + 1 = 11 and 10 + 2 = 12.
  EXPECT_EQ(con.screen().cursorRow(), 11);
  EXPECT_EQ(con.screen().cursorCol(), 12);
  w.select(0);
  // Selecting moves the screen cursor back to where the desktop had left its own, without another
  // setCursor.
  EXPECT_EQ(con.screen().cursorRow(), 3);
  EXPECT_EQ(con.screen().cursorCol(), 4);
  w.select(n);
  // cursorRow and cursorCol count from the window's corner, so they give 1 and 2 here and not 11
  // and 12.
  EXPECT_EQ(w.cursorRow(), 1);
  EXPECT_EQ(w.cursorCol(), 2);
}

TEST(ConsoleWindows, GlyphsInTheScreenDump) {
  HeadlessConsole con;
  // The zero byte is added as a string of its own with a given length, because a string built from
  // a plain literal would end at it and lose what follows.
  con.windows().write(0, 0, std::string("\x10\x11\x18\x19\x1e\x1f", 6) + std::string(1, '\0') + std::string("╔═╗║√Ёё"_cp), 0x07);
  std::string shown = "►◄↑↓▲▼ ╔═╗║√Ёё "_utf8;  // byte 0 as a blank
  // The row text is UTF-8, where these glyphs take two or three bytes, so the cut uses the byte
  // size of the expected text and not its number of columns.
  EXPECT_EQ(con.rowText(0).substr(0, shown.size()), shown);
}

}  // namespace
}  // namespace plat::con
