// tests/reception/errtable/errtable_test.cpp: error rows, the error-code look-up by month and the
// list lines.
#include <fcntl.h>

#include <fstream>

#include "recvcore/errtable.hpp"
#include "tests/reception/receive_fixture.hpp"

namespace {

using plat::Date;
using plat::Value;

// Checks how rc::FMEK turns error entries into list text and adds their rows to the MEK work area,
// then how list files are written and what happens when MEK cannot be made. Tests of FMEK call
// errNat for the code table and src for the current record and a new MEK, then compare the
// returned text with what rows() reads back. Apart from the arguments, the calls are linked
// through the shared workspace and rc globals such as DDATE_END, LERRDELETED and CFLD_SANK, so
// those must be set before FMEK runs.
class ErrTable : public rctest::Receive {
 protected:
  // `ERR_NAT` with code 1043 beginning on `begin1043`, opened with its order.
  void errNat(Date begin1043) {
    // Frees the alias and the file, so a test can call this again with another begin date.
    su::workspace().close("ERR_NAT");
    makeTable("DAT/ERR_NAT.DBF",
              {{"NPP", 'N', 4, 0}, {"NAME", 'C', 250, 0}, {"MEK_ID", 'N', 3, 0},
               {"DATE_BEG", 'D', 8, 0}, {"DATE_END", 'D', 8, 0}},
              {{{"NPP", 1043}, {"NAME", std::string("Wording 1043")}, {"MEK_ID", 51},
                {"DATE_BEG", begin1043}},
               {{"NPP", 75}, {"NAME", std::string("Place")}, {"MEK_ID", 52},
                {"DATE_BEG", Date::fromYmd(2020, 1, 1)}},
               {{"NPP", 1968}, {"NAME", std::string("Other")}, {"MEK_ID", 53},
                {"DATE_BEG", Date::fromYmd(2020, 1, 1)}},
               {{"NPP", 500}, {"NAME", std::string("Old wording")}, {"MEK_ID", 54},
                {"DATE_BEG", Date::fromYmd(2020, 1, 1)}, {"DATE_END", Date::fromYmd(2024, 3, 31)}}});
    auto& ws = su::workspace();
    ASSERT_TRUE(ws.use("ERR_NAT", "C:\\RVMO\\DAT\\ERR_NAT.DBF", plat::db::OpenMode::Exclusive));
    // The key keeps the rows of one code together in date order: 1043 begun on 1 June 2024 gives
    // "104320240601", and 75 is padded to "  75".
    ws.at("ERR_NAT").createIndex("STR(NPP,4)+DTOS(DATE_BEG)", "C:\\RVMO\\DAT\\ERR_NAT1.NTX");
  }
  // A work copy of one record and the error table.
  void src(int prNov) {
    su::workspace().close("SRC");
    makeTable("SRC.DBF", {{"GUID1", 'C', 32, 0}, {"PR_NOV", 'N', 1, 0}},
              {{{"GUID1", std::string("G1")}, {"PR_NOV", 0}}, {{"GUID1", std::string("G2")}, {"PR_NOV", prNov}}});
    ASSERT_TRUE(su::workspace().use("SRC", "C:\\RVMO\\SRC.DBF", plat::db::OpenMode::Exclusive));
    // FMEK takes the record number from the position in SRC, so the expected rows begin with 2.
    rc::SRC().goTo(2);
    // Starts MEK empty again, which is why a second src in a test leaves only the later row to
    // compare.
    rc::PCREATEMEK();
  }
  // Gives each MEK row as N_REC/PRIZN/NPP_ERR/MEK_ID/COMMENT, with the field's trailing padding
  // cut, and leaves MEK at its end.
  std::vector<std::string> rows() {
    auto& m = su::workspace().at("MEK");
    std::vector<std::string> r;
    for (m.goTop(); !m.eof(); m.skip())
      r.push_back(std::to_string(int(m.get("N_REC").number())) + "/" +
                  std::to_string(int(m.get("PRIZN").number())) + "/" +
                  std::to_string(int(m.get("NPP_ERR").number())) + "/" +
                  std::to_string(int(m.get("MEK_ID").number())) + "/" +
                  plat::rtrim(m.get("COMMENT").text()));
    return r;
  }
};

TEST_F(ErrTable, CodeValidFromTheFirstGivesItsClassFromTheTenthTheFallback) {
  errNat(Date::fromYmd(2024, 6, 1));
  src(0);
  EXPECT_EQ(rc::FMEK({{1043, "(Date_Beg=01.06.2024)", ""}}), "\r\n        Wording 1043 (Date_Beg=01.06.2024)");
  EXPECT_EQ(rows(), (std::vector<std::string>{"2/0/1043/51/(Date_Beg=01.06.2024)"}));
  errNat(Date::fromYmd(2024, 6, 10));
  src(0);
  // The fallback drops the detail from both the text and the row, and the class becomes 207, which
  // no ERR_NAT row holds.
  EXPECT_EQ(rc::FMEK({{1043, "(detail)", ""}}), std::string("\r\n        ") + plat::text::fromUtf8("Код ошибки 1043 "_utf8));
  EXPECT_EQ(rows(), (std::vector<std::string>{"2/0/1043/207/"}));
}

TEST_F(ErrTable, ResubmissionFindsTheWordingValidAtTheCaseEnd) {
  errNat(Date::fromYmd(2024, 6, 1));
  // With PR_NOV 1 the look-up follows DDATE_END: code 500 ended on 31 March 2024, so 15 March
  // finds it and 15 April does not.
  src(1);
  rc::DDATE_END = Date::fromYmd(2024, 3, 15);
  EXPECT_EQ(rc::FMEK({{500, "(x)", ""}}), "\r\n        Old wording (x)");
  rc::DDATE_END = Date::fromYmd(2024, 4, 15);
  // The code is padded to four places, hence two spaces before 500.
  EXPECT_EQ(rc::FMEK({{500, "(x)", ""}}), std::string("\r\n        ") + plat::text::fromUtf8("Код ошибки  500 "_utf8));
  EXPECT_EQ(rows(), (std::vector<std::string>{"2/0/500/54/(x)", "2/0/500/207/"}));
}

TEST_F(ErrTable, TwoEntriesTwoRowsTwoLinesAndTheRemovalTag) {
  errNat(Date::fromYmd(2024, 6, 1));
  src(0);
  rc::LERRDELETED = false;
  // An empty detail still leaves the space after "Other", and the tag PLACE does not raise
  // LERRDELETED.
  EXPECT_EQ(rc::FMEK({{75, "(Place=3)", ""}, {1968, "", "PLACE"}}),
            "\r\n        Place (Place=3)\r\n        Other ");
  EXPECT_FALSE(rc::LERRDELETED);
  EXPECT_EQ(rows().size(), 2u);
  rc::FMEK({{75, "", "DELETED"}});
  EXPECT_TRUE(rc::LERRDELETED);
  rc::LERRDELETED = false;
  // A tag equal to the current CFLD_SANK raises the flag just as DELETED does.
  rc::CFLD_SANK = "SANK2";
  rc::FMEK({{75, "", "SANK2"}});
  EXPECT_TRUE(rc::LERRDELETED);
  rc::CFLD_SANK = "SANK";
  // A row given whole, and the order that puts a record's rows together, lowest flag first.
  EXPECT_EQ(rc::FMEK(rc::MekRow{212, 0, "", 1}, 4), "");
  auto& m = su::workspace().at("MEK");
  m.setOrder(1);
  // The key starts with the record number padded to six places; all rows here belong to record 2,
  // so the bottom row has its highest flag.
  ASSERT_TRUE(m.seek(Value(std::string("     2"))));
  EXPECT_EQ(int(m.get("PRIZN").number()), 0);
  m.goBottom();
  EXPECT_EQ(int(m.get("PRIZN").number()), 4);
  EXPECT_EQ(int(m.get("S_TIP").number()), 1);
  EXPECT_EQ(int(m.get("MEK_ID").number()), 212);
}

}  // namespace

namespace {

TEST_F(ErrTable, ListHeadingsComeOnceBeforeTheFirstBlock) {
  auto lists = rc::errorLists('n', 1);
  ASSERT_EQ(lists.size(), 3u);
  EXPECT_EQ(lists[1].name, "C:\\RVMO\\TMP\\n0012.txt");
  std::string host = at("TMP/n0012.txt").string();
  // The test opens the files itself by host path, because writeListBlock writes to the handle it
  // finds in the list.
  lists[1].handle = ::open(host.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  lists[0].handle = ::open(at("TMP/n0011.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_TRUE(rc::writeListBlock(lists[1], 2, "#     1 A\r\n        warn"));
  ASSERT_TRUE(rc::writeListBlock(lists[1], 2, "#     2 B"));
  // Kind 1 gets no heading, only the line end added after the block.
  ASSERT_TRUE(rc::writeListBlock(lists[0], 1, "#     3 C"));
  ::close(lists[1].handle);
  ::close(lists[0].handle);
  std::ifstream in(host, std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text, plat::text::fromUtf8("Прием возможен! Но данные требуют дополнит.проверки периода лечения, и(или) даты рождения, и(или) паспортных данных!\r\n"_utf8) +
                      "#     1 A\r\n        warn\r\n#     2 B\r\n");
  std::ifstream in1(at("TMP/n0011.txt"), std::ios::binary);
  std::string text1((std::istreambuf_iterator<char>(in1)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text1, "#     3 C\r\n");
}

}  // namespace

namespace {

TEST_F(ErrTable, AnErrorTableAnotherRunHoldsIsReportedNotAnErrorBox) {
  ASSERT_TRUE(rc::PCREATEMEK());
  plat::db::Workspace other;
  // Our own area must be closed first, or the second workspace could not take the file
  // exclusively.
  su::workspace().close("MEK");
  ASSERT_TRUE(other.use("M", at("TMP/MEK.DBF").string(), plat::db::OpenMode::Exclusive));
  captured.clear();
  captureOnF12();
  // The keys are queued before the call because the message is answered inside it.
  con.feed({plat::con::K_F12, plat::con::K_ENTER});
  EXPECT_FALSE(rc::PCREATEMEK());
  ASSERT_EQ(captured.size(), 1u);
  EXPECT_TRUE(sutest::contains(captured[0], plat::text::fromUtf8("при создании файла C:\\RVMO\\TMP\\MEK.DBF"_utf8)))
      << u(captured[0]);
  EXPECT_FALSE(su::workspace().isOpen("MEK"));
}

}  // namespace
