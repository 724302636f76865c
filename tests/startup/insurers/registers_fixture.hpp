// tests/startup/insurers/registers_fixture.hpp: an installation with the program's dictionary copy
// holding the year registers and the reference tables they relate to, for the register, year and
// screen tests.
#pragma once

#include <string>
#include <vector>

#include "startup/globals.hpp"
#include "tests/startup/access/fixture.hpp"

namespace sutest {

// Fields of the small registers of the fixture (the keys and the fields the screens read).
inline const std::vector<std::string> kRegisterFields = {
    "NPPLPU:N:4",  "MONTH:N:2",   "PLACE:N:2",    "NPPSMO:N:2",  "NPPDOCTOR:N:4", "PURPOSE:C:2",
    "CATEGORY:N:1", "PR:N:3",     "DATE_TAR:D:8", "DATE_LECH:D:8", "PENS:C:1",   "ATTACH:N:4",
    "MUT_FD:N:1",  "OBR_VIS:N:1", "CNT_VIS:N:1",  "SMOFIN1:C:7", "SMOFIN:C:7",   "VISIT:N:8",
    "BED_STAT:N:8", "BED_CARE:N:8", "UET_ALL:N:12:2", "SUMMA:N:15:2", "VISIT1:N:8",
    "BED_STAT1:N:8", "UET_ALL1:N:12:2", "SUMMA1:N:15:2", "SUMMA_CARE:N:15:2", "CODCITY:C:11",
    "LONG_R:N:1",  "TYPE_R:N:1"};
inline const std::vector<std::string> kParFields = {
    "NPPLPU:N:4", "MONTH:N:2",  "NPPSMO:N:2",  "PURPOSE:C:2",  "NPPDOCTOR:N:4", "CATEGORY:N:1",
    "DATE_TAR:D:8", "STACIONAR:N:1", "LPU_FROM:N:4", "ATTACH:N:4", "PENS:C:1", "DATE_LECH:D:8",
    "SMOFIN1:C:7", "SMOFIN:C:7", "VISIT:N:8",  "SUMMA:N:15:2", "CODCITY:C:11", "MUT_FD:N:1",
    "UET_ALL:N:12:2", "VISIT1:N:8", "SUMMA1:N:15:2", "UET_ALL1:N:12:2", "RSRCH_ID:C:10",
    "COND_ID:N:3", "TYPED:N:1"};

class Registers : public Access {
 protected:
  Registers() {
    fsys::create_directories(at("DAT"));
    std::vector<std::string> vedKeys = {"STR(NPPLPU,4)+STR(MONTH,2)+STR(PLACE,2)+STR(NPPSMO,2)",
                                        "STR(NPPLPU,4)+STR(MONTH,2)+STR(PLACE,2)+STR(NPPDOCTOR,4)",
                                        "STR(NPPLPU,4)+STR(MONTH,2)+STR(PLACE,2)+PURPOSE",
                                        "STR(ATTACH,4)+STR(MONTH,2)+STR(PLACE,2)+PURPOSE"};
    std::vector<std::string> parKeys = {"STR(NPPLPU,4)+STR(MONTH,2)+PURPOSE+STR(NPPSMO,2)",
                                        "STR(LPU_FROM,4)+STR(MONTH,2)+STR(NPPLPU,4)+PURPOSE",
                                        "CODCITY+STR(MONTH,2)+STR(NPPLPU,4)+PURPOSE",
                                        "STR(ATTACH,4)+STR(MONTH,2)+PURPOSE+STR(NPPLPU,4)"};
    dictionary("PRJ", {{79, "VED", "", "", kRegisterFields, vedKeys},
                       {80, "PAR", "", "", kParFields, parKeys},
                       {81, "EXT", "", "", kRegisterFields, vedKeys}});
    su::CPATHDAT = "C:\\RVMO\\DAT\\";
    su::publishDirectories();
  }

  // The reference tables the relations reach: DOC, PURP, TAR (on order 2), PTAR, RSRCH.
  void referenceTables() {
    open("SPECIAL",
         "NPP:N:4:0,NAME:C:100,TYPED:N:1:0\n1001,Терапия,0\n1002,Педиатрия,1\n"
         "1801,Лабораторная диагностика крови и мочи у взрослых пациентов,0\n"_utf8,
         {"STR(NPP,4)"}, "DOC");
    open("PURP",
         "PLACE:N:2:0,PURPOSE:C:2,COMMENT:C:40,SOKR:C:10,DATEBEG:D,DATEEND:D\n"
         "1,1,Лечебно-диагностическая,Леч.,20050101,\n10,18,Лабораторные исследования,Лаб.,20050101,\n"_utf8,
         {"STR(PLACE,2)+PURPOSE"});
    open("TAR",
         "COD_SPEC:N:4:0,MUT_FD:N:1:0,LONG_R:N:1:0,TYPE_R:N:1:0,CATEGORY:N:1:0,PLACE:N:2:0,"
         "PURPOSE:C:2,OBR_VIS:N:1:0,CNT_VIS:N:2:0,DATE_TAR:D,TARIF:N:12:2\n"
         "1001,0,0,0,1,1,1,0,0,20190101,380.10\n"
         "1001,0,0,0,0,1,1,0,0,20250101,520.40\n"
         "1801,0,0,0,0,10,18,0,0,20250101,310.00\n",
         {"STR(COD_SPEC,4)+DTOS(DATE_TAR)",
          "STR(COD_SPEC,4)+STR(MUT_FD,1)+STR(LONG_R,1)+STR(TYPE_R,1)+STR(CATEGORY,1)+STR(PLACE,2)+"
          "PURPOSE+STR(OBR_VIS,1)+STR(CNT_VIS,2)+DTOS(DATE_TAR)"});
    su::workspace().at("TAR").setOrder(2);
  }

  // Appends a row to the open register of `alias`: field=value pairs.
  void addRow(const std::string& alias,
              const std::vector<std::pair<std::string, plat::Value>>& values) {
    auto& a = su::workspace().at(alias);
    ASSERT_TRUE(a.append());
    for (const auto& [f, v] : values) a.put(f, v);
    a.commit();
    a.unlock();
  }

  bool hostExists(const std::string& rel) const {
    // Look-up is case-insensitive on the DOS side; files are created with the given case.
    for (const auto& e : fsys::directory_iterator(at("DAT")))
      if (plat::text::upper(e.path().filename().string()) == plat::text::upper(rel)) return true;
    return false;
  }
};

}  // namespace sutest
