// tests/reception/prepare/prepare_test.cpp: the structure tests of a received file, hostile
// files, and the work copy with its preparation pass.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>

#include <fstream>

#include "framework/msgbox.hpp"
#include "platform/fs/files.hpp"
#include "platform/text/cp866.hpp"
#include "tests/reception/receive_fixture.hpp"
#include "tests/support/process.hpp"

namespace {

using namespace plat::text::literals;
namespace con = plat::con;
namespace fsys = std::filesystem;
using plat::dbf::Structure;

// Reads in binary mode so that two results can be compared byte for byte. A file that cannot be
// opened gives an empty string.
std::string bytesOf(const fsys::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Captured screens are in CP866, so the UTF-8 text is converted before the search.
bool has(const std::string& screen, const char* utf8) {
  return sutest::contains(screen, plat::text::fromUtf8(utf8));
}

// Tests the path of a received file: OPENSRC opens it, CHECKSTRUCT compares it with a template,
// and FCRNATIVE builds the work copy that the later phases use. The opening and structure tests
// mostly go through structure(), which returns the text of the refusal box; the work copy tests
// call FCRNATIVE directly and then inspect SRC or the written file.
class Prepare : public rctest::Receive {
 protected:
  // Opens the file and tests it against `tpl` interactively; the box text ("" when none).
  std::string structure(const std::string& rel, const Structure& tpl, bool companion = false) {
    captured.clear();
    captureOnF12();
    // The keys are queued before the check because a box waits for input: F12 captures its text,
    // then Enter closes it.
    con.feed({con::K_F12, con::K_ENTER});
    rc::RunLog log;
    rc::KindOfCare kind = rc::kindOfCare(rc::NVID);
    std::string dos = "C:\\RVMO\\" + plat::strtran(rel, "/", "\\");
    // The structure check runs only if the file was opened, so a file that fails to open gives one
    // box, not two.
    bool ok = companion ? rc::OPENXSRC(dos, kind, log) && rc::CHSTRUCTX(dos, tpl, kind, log)
                        : rc::OPENSRC(dos, kind, log) && rc::CHECKSTRUCT(tpl, kind, log);
    // Only one of the two areas was in use, but both are closed so that the next call can rewrite
    // the file and open it again.
    su::workspace().close("SRC");
    su::workspace().close("XSRC");
    if (ok) {
      EXPECT_TRUE(captured.empty());
      con.feed({});
      return {};
    }
    EXPECT_EQ(captured.size(), 1u);
    // EXPECT_EQ does not stop the function, so a missing box must not lead to indexing an empty
    // vector. The marker text makes the caller's comparison fail readably.
    return captured.empty() ? "<no box>" : captured[0];
  }
};

TEST_F(Prepare, TemplatesCarryTheFieldsTheChecksRead) {
  for (const char* name : {"NATIV12", "NATIV13", "NATIV14", "NATIV15"}) {
    Structure t = rc::readTemplate(name);
    ASSERT_FALSE(t.empty()) << name;
    for (const char* f : {"TAL_D", "VB_P", "CONS", "SP_DATE", "SP_TIME", "TAL_NUM", "VNOV_M"})
      EXPECT_GE(plat::dbf::findField(t, f), 0) << name << " " << f;
    // These fields must stay out of the templates. EarlierPeriodsAndFirstSanctionActs adds SANK2
    // and S_TIP2 itself to get a file that carries them.
    for (const char* f : {"SANK2", "S_TIP2", "XFILE"})
      EXPECT_LT(plat::dbf::findField(t, f), 0) << name << " " << f;
    // prepareFields works on the structure it is given, so it gets a copy.
    Structure copy = t;
    EXPECT_NO_THROW(plat::dbf::prepareFields(copy, name));
  }
  EXPECT_FALSE(rc::readTemplate("XNATIVE").empty());
  // The checks sit on the month limits: 202306 still takes NATIV12, 202307 takes NATIV13, 202308
  // and 202412 both take NATIV14, and 202501 takes NATIV15.
  EXPECT_EQ(rc::templateName("202501"), "NATIV15");
  EXPECT_EQ(rc::templateName("202412"), "NATIV14");
  EXPECT_EQ(rc::templateName("202308"), "NATIV14");
  EXPECT_EQ(rc::templateName("202307"), "NATIV13");
  EXPECT_EQ(rc::templateName("202306"), "NATIV12");
}

TEST_F(Prepare, StructureTestWithTheToleranceOfEachMonth) {
  struct Case {
    const char* ym;
    bool korr;
    // Turns the month's template into the structure of the received file, so a case states just
    // the difference being judged.
    std::function<Structure(Structure)> change;
    int records;
    const char* reason;  // UTF-8; "" passes
  };
  // Most tolerances come as neighbouring months, one passing and one refused. A missing K_ZP
  // passes in 202312 but not in 202401, a missing UIDSPMO in 202504 but not in 202505, and KZ as
  // 8.4 in 202212 but not in 202301. REAB also depends on LFILE_KORR: in 202406 it may be missing
  // only while the flag is false, in 202405 even when it is true.
  const std::vector<Case> cases = {
      {"202406", false, [](Structure t) { return without(t, "REAB"); }, 1, ""},
      {"202406", true, [](Structure t) { return without(t, "REAB"); }, 1, "Отсутствует поле REAB"_utf8},
      {"202407", false, [](Structure t) { return without(t, "REAB"); }, 1, "Отсутствует поле REAB"_utf8},
      {"202405", true, [](Structure t) { return without(t, "REAB"); }, 1, ""},
      {"202406", false, [](Structure t) { return with(t, "SP_DT1", 'C', 8); }, 1, ""},
      {"202406", false, [](Structure t) { return with(t, "SP_DT1", 'C', 20); }, 1,
       "Неверный размер поля SP_DT1"_utf8},
      {"202406", false, [](Structure t) { return with(t, "COD_LPU", 'C', 4); }, 1,
       "Неверный тип поля COD_LPU"_utf8},
      {"202406", false, [](Structure t) { return with(t, "FAMILY", 'C', 30); }, 1, ""},
      {"202406", false, [](Structure t) { return with(t, "PLACE", 'N', 1); }, 1,
       "Неверный размер поля PLACE"_utf8},
      {"202212", false, [](Structure t) { return with(t, "KZ", 'N', 8, 4); }, 1, ""},
      {"202301", false, [](Structure t) { return with(t, "KZ", 'N', 8, 4); }, 1,
       "Неверный размер поля KZ"_utf8},
      {"202312", false, [](Structure t) { return without(t, "K_ZP"); }, 1, ""},
      {"202401", false, [](Structure t) { return without(t, "K_ZP"); }, 1, "Отсутствует поле K_ZP"_utf8},
      {"202504", false, [](Structure t) { return without(t, "UIDSPMO"); }, 1, ""},
      {"202505", false, [](Structure t) { return without(t, "UIDSPMO"); }, 1,
       "Отсутствует поле UIDSPMO"_utf8},
      {"202407", false, [](Structure t) { return without(t, "DET"); }, 1, ""},
      {"202408", false, [](Structure t) { return without(t, "DET"); }, 1, "Отсутствует поле DET"_utf8},
      {"202406", false, [](Structure t) { return t; }, 0, "Пустой файл !"_utf8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.ym) + " " + c.reason);
    // CHECKSTRUCT takes no month argument, so the receive state has to be set first. The template
    // is picked for the same month; otherwise the case would fail on differences between
    // templates.
    month(c.ym, 1);
    // month() does not touch this flag, so each case sets it, or the value of the previous case
    // would carry over.
    rc::LFILE_KORR = c.korr;
    Structure tpl = rc::readTemplate(rc::templateName(c.ym));
    std::vector<rctest::Row> rows(size_t(c.records), record(1));
    // makeTable skips a value whose type no longer matches its field. With COD_LPU retyped to
    // text, the record is still written, just with that field blank.
    makeTable("IN/N0010101.DBF", c.change(tpl), rows);
    std::string box = structure("IN/N0010101.DBF", tpl);
    // An empty reason means the file must pass without a box. Otherwise the box must hold both the
    // specific reason and the general refusal line.
    if (*c.reason == 0) {
      EXPECT_EQ(box, "");
    } else {
      EXPECT_TRUE(has(box, c.reason)) << u(box);
      EXPECT_TRUE(has(box, "Прием файла перс.учета по поликлинике невозможен..."_utf8))
          << box;
    }
  }
}

TEST_F(Prepare, CompanionTestAllowsOnlyNarrowerLongTexts) {
  month("202501", 1);
  Structure tpl = rc::readTemplate("XNATIVE");
  // ONK_USL passes at width 100 and is refused at 254, so a width that differs from the template
  // is tolerated in one direction only. GUID1 at 36 is refused as well.
  makeTable("IN/XN0012501.DBF", with(tpl, "ONK_USL", 'C', 100), {{{"GUID1", std::string("A")}}});
  EXPECT_EQ(structure("IN/XN0012501.DBF", tpl, true), "");
  makeTable("IN/XN0012501.DBF", with(tpl, "ONK_USL", 'C', 254), {{{"GUID1", std::string("A")}}});
  std::string box = structure("IN/XN0012501.DBF", tpl, true);
  EXPECT_TRUE(has(box, "Неверный размер поля ONK_USL"_utf8)) << box;
  // For this field the box adds a description of its content to the field name.
  EXPECT_TRUE(has(box, "сведения об услуге при лечении онкологического"_utf8)) << box;
  makeTable("IN/XN0012501.DBF", with(tpl, "GUID1", 'C', 36), {{{"GUID1", std::string("A")}}});
  EXPECT_TRUE(has(structure("IN/XN0012501.DBF", tpl, true),
                               "Неверный размер поля GUID1"_utf8));
}

// Header bytes of a table written by hand: version, date, count, lengths, descriptors.
std::string handMade(uint32_t count, const std::vector<std::tuple<std::string, char, int>>& fields,
                     int dataBytes) {
  std::string h(32, '\0');
  h[0] = 3;
  h[1] = 124;
  h[2] = 6;
  h[3] = 1;
  // The count is stored in bytes 4 to 7, lowest byte first. For example, 4000000000 is 0xEE6B2800
  // and is written as 00 28 6B EE.
  for (int i = 0; i < 4; ++i) h[size_t(4 + i)] = char((count >> (8 * i)) & 0xFF);
  // The header is 32 bytes, 32 more for each field, and one terminator byte, which makes 97 for
  // two fields.
  uint16_t hl = uint16_t(32 + 32 * fields.size() + 1);
  // Starts at 1 for the deletion flag in front of each record. Fields of 32 and 8 characters give
  // 41, which is the dataBytes value passed for one such record.
  uint16_t rl = 1;
  for (auto& f : fields) rl = uint16_t(rl + std::get<2>(f));
  h[8] = char(hl & 0xFF);
  h[9] = char(hl >> 8);
  h[10] = char(rl & 0xFF);
  h[11] = char(rl >> 8);
  for (auto& [name, type, width] : fields) {
    std::string d(32, '\0');
    // The name starts at offset 0 and must end before offset 11, where the type byte goes.
    // Replacing as many characters as are inserted keeps the descriptor at 32 bytes, with zeros
    // after the name.
    d.replace(0, name.size(), name);
    d[11] = type;
    d[16] = char(width);
    h += d;
  }
  h += '\x0D';
  // Spaces make records that are blank and not marked as deleted. No end-of-file byte follows.
  h += std::string(size_t(dataBytes), ' ');
  return h;
}

TEST_F(Prepare, HostileFilesAreRefusedAsBrokenStructureAndLeftAlone) {
  month("202406", 1);
  Structure tpl = rc::readTemplate("NATIV14");
  makeTable("IN/GOOD.DBF", tpl, {record(1), record(2)});
  std::string good = bytesOf(at("IN/GOOD.DBF"));
  // Gives the good two-record file a different count and ending. The old 0x1A is dropped first so
  // that the tail directly follows the last record, and the count is overwritten in the header
  // without changing the records.
  auto counted = [&](uint32_t n, const std::string& tail) {
    std::string b = good;
    if (!b.empty() && b.back() == '\x1A') b.pop_back();
    b += tail;
    for (int i = 0; i < 4; ++i) b[size_t(4 + i)] = char((n >> (8 * i)) & 0xFF);
    return b;
  };
  // The record length is read from bytes 10 and 11 of the file just made, so the extra record
  // below fits whatever length the template has.
  const size_t recLen = size_t(uint8_t(good[10])) | size_t(uint8_t(good[11])) << 8;
  // The first five entries have a count that disagrees with the data; the 2000 bytes of the fifth
  // hold about 60 records of 33 bytes, not four billion. The last three have matching lengths, so
  // the field list alone must get them refused: a B field, a repeated name and a zero width.
  const std::vector<std::pair<std::string, std::string>> files = {
      {"truncated mid-record", good.substr(0, good.size() - 700)},
      {"count one short", counted(1, "\x1A")},
      {"count none of two", counted(0, "\x1A")},
      {"a whole record after the counted ones", counted(2, std::string(recLen, ' ') + "\x1A")},
      {"four billion records", handMade(4000000000u, {{"GUID1", 'C', 32}}, 2000)},
      {"a B field", handMade(1, {{"GUID1", 'C', 32}, {"SUMMA", 'B', 8}}, 41)},
      {"two GUID1", handMade(1, {{"GUID1", 'C', 32}, {"GUID1", 'C', 32}}, 65)},
      {"width 0", handMade(1, {{"GUID1", 'C', 32}, {"PLACE", 'N', 0}}, 33)},
  };
  for (const auto& [what, bytes] : files) {
    SCOPED_TRACE(what);
    sutest::Install::write(at("IN/N0012406.DBF"), bytes);
    std::string box = structure("IN/N0012406.DBF", tpl);
    EXPECT_TRUE(has(box, "Нарушена структура файла C:\\RVMO\\IN\\N0012406.DBF"_utf8)) << u(box);
    EXPECT_FALSE(has(box, "Ошибка"_utf8)) << box;
    // A refusal must leave the received file byte for byte as it was, and no work copy may appear
    // in the program directory.
    EXPECT_EQ(bytesOf(at("IN/N0012406.DBF")), bytes);
    EXPECT_FALSE(fsys::exists(at("N0012406.DBF")));
  }
}

TEST_F(Prepare, MutatedFilesAreRefusedOrReceivedNeverACrash) {
  // Batch mode keeps a refusal from opening a box; no keys are queued here, and there are far too
  // many variants to answer one by one.
  fw::setBatchMode(true);
  month("202406", 1);
  Structure tpl = rc::readTemplate("NATIV14");
  makeTable("IN/GOOD.DBF", tpl, {record(1), record(2), record(3)});
  const std::string good = bytesOf(at("IN/GOOD.DBF"));
  const size_t header = size_t(uint8_t(good[8])) | size_t(uint8_t(good[9])) << 8;
  std::vector<std::string> variants;
  // Each of the first 32 header bytes is set to three values in turn. A value the byte already has
  // is skipped, because that variant would equal the good file.
  for (size_t i = 0; i < 32; ++i)
    for (int v : {0x00, 0xFF, 0x7F})
      if (uint8_t(good[i]) != v) {
        std::string m = good;
        m[i] = char(v);
        variants.push_back(m);
      }
  for (size_t i = 32; i < header; i += 7) {
    std::string m = good;
    // XOR with a nonzero constant changes the byte whatever it was, so no comparison is needed
    // here. The step of 7 lands on different offsets in successive 32-byte descriptors.
    m[i] = char(uint8_t(m[i]) ^ 0x5A);
    variants.push_back(m);
  }
  // A step of size / 40 + 1 gives at most 40 cuts, starting with an empty file. At 4000 bytes the
  // step would be 101 and the last cut 3939 bytes long.
  for (size_t n = 0; n < good.size(); n += good.size() / 40 + 1) variants.push_back(good.substr(0, n));
  int received = 0;
  for (const std::string& bytes : variants) {
    sutest::Install::write(at("IN/N0012406.DBF"), bytes);
    rc::RunLog log;
    rc::KindOfCare kind = rc::kindOfCare(1);
    std::string path;
    // Refusal and receipt are both accepted for a single variant; what may not happen is an
    // exception leaving these calls.
    ASSERT_NO_THROW({
      if (rc::OPENSRC("C:\\RVMO\\IN\\N0012406.DBF", kind, log) && rc::CHECKSTRUCT(tpl, kind, log))
        path = rc::FCRNATIVE("C:\\RVMO\\IN\\N0012406.DBF", kind, log, 1, 0, "0");
    });
    if (!path.empty()) ++received;
    // Clean-up runs for refused variants too: a file can open as SRC and then fail CHECKSTRUCT,
    // and the area would still be open when the next variant is written to the same path.
    rc::releaseWorkCopies();
    su::workspace().close("SRC");
  }
  // Keeps the loop from passing emptily: if every variant were refused, FCRNATIVE would never have
  // met a changed file, and if all were received, the checks would have caught nothing.
  EXPECT_GT(received, 0);
  EXPECT_LT(received, int(variants.size()));
}

TEST_F(Prepare, WorkCopyHasTheComputedFieldsReset) {
  month("202403", 2);
  Structure tpl = rc::readTemplate("NATIV14");
  // The stay starts on 1 March and ends `days` later, so `days` may not exceed 30 or the date
  // leaves the month.
  auto bed = [](int n, const char* purpose, int days) {
    rctest::Row r = record(n);
    r["PLACE"] = 5;
    r["USL_OK"] = 1;
    r["PURPOSE"] = plat::text::fromUtf8(purpose);
    r["DATE_BEG"] = plat::Date::fromYmd(2024, 3, 1);
    r["DATE_END"] = plat::Date::fromYmd(2024, 3, 1 + days);
    return r;
  };
  std::vector<rctest::Row> rows = {bed(1, "К "_utf8, 0), bed(2, "К "_utf8, 4), bed(3, "Д "_utf8, 4), bed(4, "К "_utf8, 4)};
  rows[0]["KOEFF"] = 2.5;  // not in the file: ignored
  makeTable("IN/S0012403.DBF", tpl, rows, {false, false, false, true});
  rc::RunLog log;
  rc::KindOfCare kind = rc::kindOfCare(2);
  std::string path = rc::FCRNATIVE("C:\\RVMO\\IN\\S0012403.DBF", kind, log, 1, 0, "");
  ASSERT_EQ(path, "C:\\RVMO\\S0012403.DBF");
  plat::db::WorkArea& s = rc::SRC();
  const Structure& f = s.table().fields();
  for (const char* n : {"PR", "ID_GOSPIT", "KOEFF", "SUMMA", "SUMD1_T", "BED_STAT", "DATE_TAR", "KVAL"})
    EXPECT_GE(plat::dbf::findField(f, n), 0) << n;
  // Width 6 with 3 decimals is why the starting value 1 reads as " 1.000", with a leading blank,
  // in the raw record at the end.
  EXPECT_EQ(f[size_t(plat::dbf::findField(f, "KOEFF"))].width, 6);
  EXPECT_EQ(f[size_t(plat::dbf::findField(f, "KOEFF"))].dec, 3);
  std::vector<int> beds;
  for (s.goTop(); !s.eof(); s.skip()) {
    beds.push_back(int(s.get("BED_STAT").number()));
    EXPECT_EQ(s.get("KOEFF").number(), 1.0);
    EXPECT_EQ(s.get("SUMD1_T").number(), 0.0);
    // The preparation pass also normalises text: "ab-1" becomes "AB-1", " ab " loses its leading
    // blank and becomes "AB", and an empty NOVOR becomes "0".
    EXPECT_EQ(s.get("NHISTORY").text().substr(0, 3), "AB-");
    EXPECT_EQ(plat::rtrim(s.get("DOCSER").text()), "AB");
    EXPECT_EQ(plat::rtrim(s.get("NOVOR").text()), "0");
  }
  // For purpose К the first and last day count as one, with a minimum of 1, so stays of 0 and 4
  // days give 1 and 4. For purpose Д both ends count, so the same 4 days give 5.
  EXPECT_EQ(beds, (std::vector<int>{1, 4, 5}));  // the deleted fourth row is skipped
  EXPECT_EQ(s.lastRec(), 4u);
  // A deleted record is passed over by skip() but still counts in lastRec() and can be reached by
  // number, so record numbers match those of the received file.
  s.goTo(4);
  EXPECT_TRUE(s.deleted());
  // The raw bytes of the work copy: KOEFF 1.000 in its width.
  EXPECT_EQ(s.table().field(plat::dbf::findField(f, "KOEFF")).width, 6);
  rc::closeWorkCopies();
  // closeWorkCopies alone leaves the file held, as HeldWorkCopyCannotBeReplacedFromElsewhere
  // shows, so the release comes before the file is read from disk.
  rc::releaseWorkCopies();
  Rows r = read("S0012403.DBF");
  EXPECT_EQ(r.get(0, "KOEFF"), " 1.000");
}

// A mistyped year of admission gives a stay longer than the bed-day field holds: the work copy is
// still made (the record checks judge the dates), the field stays 0.
TEST_F(Prepare, AStayLongerThanTheBedDayFieldKeepsItAtZero) {
  month("202403", 2);
  Structure tpl = rc::readTemplate("NATIV14");
  rctest::Row r = record(1);
  r["PLACE"] = 5;
  r["USL_OK"] = 1;
  r["PURPOSE"] = plat::text::fromUtf8("К "_utf8);
  // From 1 March 1924 to 5 March 2024 is 36529 days, five digits for a field four characters wide.
  // The second row has the right year and gives 4, which shows that the pass goes on after the
  // overlong stay.
  r["DATE_BEG"] = plat::Date::fromYmd(1924, 3, 1);
  r["DATE_END"] = plat::Date::fromYmd(2024, 3, 5);
  rctest::Row ok = r;
  ok["DATE_BEG"] = plat::Date::fromYmd(2024, 3, 1);
  makeTable("IN/S0012403.DBF", tpl, {r, ok});
  rc::RunLog log;
  std::string path;
  EXPECT_NO_THROW(path = rc::FCRNATIVE("C:\\RVMO\\IN\\S0012403.DBF", rc::kindOfCare(2), log, 1, 0, ""));
  ASSERT_EQ(path, "C:\\RVMO\\S0012403.DBF");
  rc::closeWorkCopies();
  rc::releaseWorkCopies();
  Rows rows = read("S0012403.DBF");
  EXPECT_EQ(rows.get(0, "BED_STAT"), "   0");
  EXPECT_EQ(rows.get(1, "BED_STAT"), "   4");
}

TEST_F(Prepare, PolyclinicWorkCopyAgeAndBedsOfPlaceSix) {
  month("202406", 1);
  Structure tpl = rc::readTemplate("NATIV14");
  rctest::Row day = record(2);
  day["PLACE"] = 6;
  day["PURPOSE"] = plat::text::fromUtf8("Д "_utf8);
  day["DATE_BEG"] = plat::Date::fromYmd(2024, 6, 3);
  day["DATE_END"] = plat::Date::fromYmd(2024, 6, 7);
  makeTable("IN/N0012406.DBF", tpl, {record(1), day});
  rc::RunLog log;
  ASSERT_FALSE(rc::FCRNATIVE("C:\\RVMO\\IN\\N0012406.DBF", rc::kindOfCare(1), log, 1, 0, "").empty());
  rc::closeWorkCopies();
  rc::releaseWorkCopies();
  Rows r = read("N0012406.DBF");
  EXPECT_EQ(r.get(0, "AGE_DISP"), "-1.00");
  EXPECT_EQ(r.get(0, "KOEFF"), " 1.000");
  EXPECT_EQ(r.get(0, "BED_STAT"), "   0");
  // 3 to 7 June with both ends counted is 5 days. The ordinary visit in the first record has PLACE
  // 1 and gets 0.
  EXPECT_EQ(r.get(1, "BED_STAT"), "   5");
}

TEST_F(Prepare, FileReceivedAgainUnderItsWorkNameKeepsItsData) {
  month("202403", 2);
  Structure tpl = rc::readTemplate("NATIV14");
  // The received file already lies at the path of the work copy, so source and target are the same
  // file and the rebuild must not lose the data.
  makeTable("S0012403.DBF", tpl, {record(1), record(2), record(3)}, {false, true, false});
  rc::RunLog log;
  rc::KindOfCare kind = rc::kindOfCare(2);
  // The second round receives the output of the first, so the computed fields are already in the
  // structure when the copy is made again.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    std::string path = rc::FCRNATIVE("C:\\RVMO\\S0012403.DBF", kind, log, 1, 0, "");
    ASSERT_EQ(path, "C:\\RVMO\\S0012403.DBF");
    rc::closeWorkCopies();
    rc::releaseWorkCopies();
    Rows r = read("S0012403.DBF");
    ASSERT_EQ(r.records.size(), 3u);
    // GUID1 is the record's number padded with zeros to 32 characters, so the last six digits
    // identify the row.
    EXPECT_EQ(r.get(0, "GUID1").substr(26), "100001");
    EXPECT_EQ(r.get(2, "GUID1").substr(26), "100003");
    // The deleted record has to survive with its mark; dropping it would shift the numbers of the
    // records after it.
    EXPECT_EQ(r.records[1][0], '*');
    EXPECT_FALSE(fsys::exists(at("T0012403.DBF")));
  }
}

TEST_F(Prepare, AFailedRebuildPutsTheReceivedFileBackUnderItsName) {
  month("202403", 2);
  Structure tpl = rc::readTemplate("NATIV14");
  makeTable("S0012403.DBF", tpl, std::vector<rctest::Row>(60, record(1)));
  const std::string before = bytesOf(at("S0012403.DBF"));
  // The size limit applies to a whole process, so it is set in a child and ends with it. The child
  // reports success when FCRNATIVE returns an empty path.
  pid_t pid = testsupport::spawn([&] {
    fw::setBatchMode(true);
    // Writing past the limit raises SIGXFSZ, which by default ends the process. With the signal
    // ignored the write returns an error instead, and the code under test gets to handle it.
    signal(SIGXFSZ, SIG_IGN);
    rlimit lim{40000, 40000};
    setrlimit(RLIMIT_FSIZE, &lim);
    rc::RunLog log;
    return rc::FCRNATIVE("C:\\RVMO\\S0012403.DBF", rc::kindOfCare(2), log, 1, 0, "").empty();
  });
  EXPECT_EQ(testsupport::waitFor(pid), 0);
  // Equal bytes show that the original is back under its own name, not a partly written copy. The
  // file with the T name must be gone as well.
  EXPECT_EQ(bytesOf(at("S0012403.DBF")), before);
  EXPECT_FALSE(fsys::exists(at("T0012403.DBF")));
}

TEST_F(Prepare, WorkOrdersAndPayingInsurer) {
  month("202406", 1);
  Structure tpl = rc::readTemplate("NATIV14");
  // two appeals: the first with a visit
  rctest::Row first = record(1), visit = record(2), third = record(3);
  // GUID2 ties records into a group: the first two share the GUID1 of the first record, and the
  // third forms a group of its own.
  first["GUID2"] = first["GUID1"];
  visit["GUID2"] = first["GUID1"];
  third["GUID2"] = third["GUID1"];
  makeTable("IN/N0012406.DBF", tpl, {first, visit, third});
  rc::RunLog log;
  ASSERT_FALSE(rc::FCRNATIVE("C:\\RVMO\\IN\\N0012406.DBF", rc::kindOfCare(1), log, 1, 0, "").empty());
  rc::PINDEXSRC();
  plat::db::WorkArea& s = rc::SRC();
  EXPECT_EQ(s.orderCount(), 4);
  // PINDEXSRC builds four orders but leaves none selected, so a later phase has to choose its
  // order explicitly.
  EXPECT_EQ(s.order(), 0);
  s.setOrder(3);
  std::vector<long> byGroup;
  for (s.goTop(); !s.eof(); s.skip()) byGroup.push_back(s.recNo());
  EXPECT_EQ(byGroup, (std::vector<long>{1, 2, 3}));  // the group's own record first
  EXPECT_EQ(s.orderKeySize(3), 65);
  // FSMOFIN takes the month from CYEARMONTH, so the same code can give different payers: 42 gives
  // 3 in 202203 and 58 in 202204, while 58 gives 0 and then 58. A code without a payer, such as 7
  // or 5, gives 0.
  struct C {
    const char* ym;
    const char* code;
    int payer;
  } cases[] = {{"202406", "57", 57}, {"202406", "30", 30}, {"202406", "1 ", 36}, {"202406", "36", 36},
               {"202203", "42", 3},  {"202204", "42", 58}, {"202203", "58", 0},  {"202204", "58", 58},
               {"202406", "31", 39}, {"202406", "7 ", 0},  {"202406", "5", 0}};
  for (const C& c : cases) {
    rc::CYEARMONTH = c.ym;
    EXPECT_EQ(rc::FSMOFIN(c.code), c.payer) << c.ym << " " << c.code;
  }
}

TEST_F(Prepare, EarlierPeriodsAndFirstSanctionActs) {
  month("202406", 2);
  Structure tpl = rc::readTemplate("NATIV14");
  // The template lacks both fields, so they are added here to let the file carry a second sanction
  // pair.
  tpl.push_back({"SANK2", 'N', 3, 0});
  tpl.push_back({"S_TIP2", 'N', 2, 0});
  auto resub = [](int n, int del, int m) {
    rctest::Row r = record(n);
    r["PR_NOV"] = 1;
    r["DEL_PREV"] = del;
    r["RSLT"] = 101;
    r["DATE_VIPIS"] = plat::Date::fromYmd(2024, m, 10);
    return r;
  };
  // Each period is listed once. The two March records with DEL_PREV 0 give one 202403 in APR_NOV2,
  // and the April record with DEL_PREV 9 goes to APR_NOV3. The June record belongs to the receive
  // month and appears in neither list.
  std::vector<rctest::Row> rows = {resub(1, 0, 3), resub(2, 0, 3), resub(3, 9, 4), resub(4, 0, 6)};
  rows[0]["SANK2"] = 5;
  rows[0]["S_TIP2"] = 1;
  rows[0]["NUM_ACT"] = std::string("A-1 ");
  rows[0]["DATE_ACT"] = plat::Date::fromYmd(2024, 5, 2);
  rows[1]["SANK"] = 7;
  rows[1]["S_TIP"] = 1;
  rows[1]["NUM_ACT"] = std::string("A-2");
  rows[1]["DATE_ACT"] = plat::Date::fromYmd(2024, 5, 3);
  makeTable("IN/S0012406.DBF", tpl, rows);
  rc::RunLog log;
  ASSERT_FALSE(rc::FCRNATIVE("C:\\RVMO\\IN\\S0012406.DBF", rc::kindOfCare(2), log, 1, 0, "").empty());
  EXPECT_EQ(rc::APR_NOV2, (std::vector<plat::Value>{plat::Value("202403")}));
  EXPECT_EQ(rc::APR_NOV3, (std::vector<plat::Value>{plat::Value("202404")}));
  ASSERT_EQ(rc::ANUM_ACT1.size(), 1u);  // both insurer 57: the first act only
  EXPECT_EQ(rc::ANUM_ACT1[0].insurer, 57);
  EXPECT_EQ(rc::ANUM_ACT1[0].value.text(), "A-1");
  EXPECT_EQ(rc::ANUM_ACT1[0].recno, 1);
  EXPECT_EQ(rc::ADATE_ACT1[0].value.date(), plat::Date::fromYmd(2024, 5, 2));
  plat::db::WorkArea& s = rc::SRC();
  s.goTo(1);
  // The sanction is carried over in both directions: record 1 came with only SANK2 = 5 and now has
  // SANK 5, and record 2 came with only SANK = 7 and now has SANK2 7, its type copied along with
  // it.
  EXPECT_EQ(s.get("SANK").number(), 5);
  s.goTo(2);
  EXPECT_EQ(s.get("SANK2").number(), 7);
  EXPECT_EQ(s.get("S_TIP2").number(), 1);
}

TEST_F(Prepare, HeldWorkCopyCannotBeReplacedFromElsewhere) {
  month("202406", 1);
  makeTable("IN/N0012406.DBF", rc::readTemplate("NATIV14"), {record(1)});
  rc::RunLog log;
  ASSERT_FALSE(rc::FCRNATIVE("C:\\RVMO\\IN\\N0012406.DBF", rc::kindOfCare(1), log, 1, 0, "").empty());
  // Closing the areas does not give up the hold on the file; only releaseWorkCopies does, and the
  // deletion at the end of the test relies on that.
  rc::closeWorkCopies();
  const std::string held = bytesOf(at("N0012406.DBF"));
  // The attempt is made from another process, because the hold belongs to this one. The child ends
  // with 0 when the deletion fails.
  pid_t pid = testsupport::spawn([] { return !plat::fs::removeFile("C:\\RVMO\\N0012406.DBF"); });
  EXPECT_EQ(testsupport::waitFor(pid), 0);
  // Another workstation receiving the same MO and month from the program directory: its delete of
  // the held work copy fails with the delete-failure message, nothing is made.
  makeTable("N0012406_2.DBF", rc::readTemplate("NATIV14"), {record(7)});
  makeTable("IN/N0012406.DBF", rc::readTemplate("NATIV14"), {record(8)});
  // The child starts with the parent's open areas, so it closes them and opens LPU again for
  // itself. Its source lies in the program directory under a different name, but the work name
  // comes out as the held N0012406.DBF.
  pid = testsupport::spawn([this] {
    captured.clear();
    captureOnF12();
    con.feed({con::K_F12, con::K_ENTER});
    su::workspace().closeAll();
    EXPECT_TRUE(su::workspace().use("LPU", "C:\\RVMO\\LPU.DBF", plat::db::OpenMode::Shared));
    rc::RunLog log;
    if (!rc::FCRNATIVE("C:\\RVMO\\N0012406_2.DBF", rc::kindOfCare(1), log, 1, 0, "").empty())
      return false;
    return captured.size() == 1 && has(captured[0], "Невозможно удалить файла"_utf8) &&
           has(captured[0], "Код ошибки"_utf8);
  });
  EXPECT_EQ(testsupport::waitFor(pid), 0);
  // The failed attempt must not have altered the held copy. After the release, the same deletion
  // from a child succeeds.
  EXPECT_EQ(bytesOf(at("N0012406.DBF")), held);
  rc::releaseWorkCopies();
  pid = testsupport::spawn([] { return plat::fs::removeFile("C:\\RVMO\\N0012406.DBF"); });
  EXPECT_EQ(testsupport::waitFor(pid), 0);
}

}  // namespace

namespace {

TEST_F(Prepare, BatchStructureFailureIsOneRunLogLine) {
  fw::setBatchMode(true);
  month("202406", 1);
  Structure tpl = rc::readTemplate("NATIV14");
  makeTable("IN/N0012406.DBF", with(tpl, "COD_LPU", 'C', 4), {record(1)});
  // The log is given a real descriptor, because in batch mode the refusal goes there instead of to
  // a box.
  rc::RunLog log{"C:\\RVMO\\TMP\\N001.TXT", ::open(at("TMP/N001.TXT").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644)};
  ASSERT_GE(log.handle, 0);
  rc::KindOfCare kind = rc::kindOfCare(1);
  ASSERT_TRUE(rc::OPENSRC("C:\\RVMO\\IN\\N0012406.DBF", kind, log));
  EXPECT_FALSE(rc::CHECKSTRUCT(tpl, kind, log));
  // Eleven bytes are shorter than the 32-byte table header, so this file already fails in OPENSRC,
  // while the one before it opened and failed in CHECKSTRUCT.
  sutest::Install::write(at("IN/BAD.DBF"), "not a table");
  EXPECT_FALSE(rc::OPENSRC("C:\\RVMO\\IN\\BAD.DBF", kind, log));
  ::close(log.handle);
  // Each failure is a single CP866 line, made of the reason, a space and the refusal text, and
  // ended by CR LF. The two lines follow the order of the calls.
  EXPECT_EQ(bytesOf(at("TMP/N001.TXT")),
            plat::text::fromUtf8("Неверный тип поля COD_LPU Прием файла перс.учета по поликлинике невозможен...\r\n"
                                 "Нарушена структура файла C:\\RVMO\\IN\\BAD.DBF Прием файла перс.учета по поликлинике невозможен...\r\n"_utf8));
}

}  // namespace

namespace {

TEST_F(Prepare, AFileAnotherWorkstationHoldsIsReportedByTheFileErrorReporter) {
  makeTable("IN/N0012406.DBF", rc::readTemplate("NATIV14"), {record(1)});
  // A second Workspace in the same process plays the other workstation. It opens the file
  // exclusively by its host path, while OPENSRC uses the DOS path of the same file.
  plat::db::Workspace other;
  ASSERT_TRUE(other.use("X", at("IN/N0012406.DBF").string(), plat::db::OpenMode::Exclusive));
  captured.clear();
  captureOnF12();
  con.feed({con::K_F12, con::K_ENTER});
  rc::RunLog log;
  EXPECT_FALSE(rc::OPENSRC("C:\\RVMO\\IN\\N0012406.DBF", rc::kindOfCare(1), log));
  ASSERT_EQ(captured.size(), 1u);
  EXPECT_TRUE(has(captured[0], "файл : "_utf8)) << u(captured[0]);
  // A file in use must not be reported as damaged, since its structure was never read.
  EXPECT_FALSE(has(captured[0], "Нарушена структура"_utf8));
  // A failed open must not leave the alias behind in the workspace.
  EXPECT_FALSE(su::workspace().isOpen("SRC"));
}

}  // namespace
