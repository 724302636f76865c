// reception/ldat.cpp: the summary work table of a receive.
#include "platform/db/workarea.hpp"
#include "platform/db/workspace.hpp"
#include "reception/state.hpp"
#include "reception/transfer.hpp"
#include "startup/globals.hpp"

namespace db = plat::db;

namespace rc {

bool LSUM_DOP = false, LTAR1_S = false, LTAR2_S = false;

void PCRLDAT() {
  db::Workspace& ws = su::workspace();
  db::Workspace::SelectGuard keep(ws);
  const bool par = NVID == 3;
  plat::dbf::Structure fields = ws.at(par ? "PAR" : "VED").table().fields();
  fields.push_back({"SMO_NAME", 'C', 30, 0});
  if (!par) fields.push_back({"P_OTK", 'N', 1, 0});
  for (auto& f : fields) f.offset = 0;
  ws.close("LDAT");
  const std::string path = su::CPATHTMP + "LOADDAT.DBF";
  db::Workspace::createTable(path, fields);
  ws.use("LDAT", path, db::OpenMode::Exclusive);
  db::WorkArea& l = ws.at("LDAT");
  struct Key {
    const char* file;
    const char* text;
  };
  std::vector<Key> keys;
  switch (NVID) {
    case 3:
      keys = {{"LOADDAT1", "Str(Over_Base)+Purpose+Str(NppSmo)+Str(NppDoctor)+ Str(Stacionar)+Str(Lpu_From)+ Pens+Str(Attach)+Str(Over_MZ)+DtoS(Date_Lech)+ Str(Pr_Nov)"}};
      break;
    case 2:
      keys = {{"LOADDAT1", "Str(Place)+STR(NppSmo)+Str(NppDoctor)+Purpose+Str(Pr)+ Pens+DToS(Date_Tar)+Str(Over_MZ)+ Str(KPG)+Str(KSG)+Str(KPG_SLUCH)+Str(KSG_SLUCH)+ DtoS(Date_Lech)+Str(Pr_Nov)+ Str(Spec1_V)+Str(Model_Id)+Spec1_Fld"},
              {"LOADDAT3", "Str(Place)+STR(NppSmo)+Str(NppDoctor)+Purpose+Str(Pr)+ Pens+DToS(Date_Tar)+Str(Over_MZ)+ Str(HMP_ID)+Str(Over_Base)+DtoS(Date_Lech)+ Str(Pr_Nov)+ Str(Spec1_V)+Spec1_Fld"}};
      break;
    case 4:
      keys = {{"LOADDAT1", "Str(NppSmo)+Str(NppDoctor)+Str(Pr)+Str(Sp_Spec)+ Kval+Pens+DToS(Date_Tar)+Str(Over_MZ)+Str(Lpu_From)+ DtoS(Date_Lech)+Str(Lpu_To)+Str(Pr_Nov)"}};
      break;
    default:
      keys = {{"LOADDAT1", "Str(NppLpu)+Str(Place)+Str(NppSmo)+Str(NppDoctor)+Purpose+Str(Pr)+ Str(Prizn_ZS)+Pens+DToS(Date_Tar)+Str(Over_MZ)+Str(Mut_FD)+Str(Attach)+ DtoS(Date_Lech)+Str(Pr_Nov)+ Str(Obr_Vis)+Str(Cnt_Vis)+Str(Spec1_V)+Kval+Purp7+Spec1_Fld"},
              {"LOADDAT3", "Str(NppLpu)+Str(Place)+Str(NppSmo)+Str(NppDoctor)+Purpose+Str(Pr)+ Pens+DToS(Date_Tar)+Str(Over_MZ)+Str(KPG)+Str(KSG)+ DtoS(Date_Lech)+Str(Pr_Nov)+Str(Spec1_V)+Str(Model_Id)+Spec1_Fld"},
              {"LOADDAT4", "Str(NppSmo)+Str(NppDoctor)+Str(Pr)+ Kval+Pens+DToS(Date_Tar)+Str(Over_MZ)+ Str(Disp_Typ)+Str(Disp_Level)+Str(Detail)+ DtoS(Date_Lech)+Str(Disp_Oplat)+Str(Disp_Pre)+Str(Pr_Nov)+Str(P_Otk)"}};
  }
  std::vector<std::string> files;
  for (const Key& k : keys) {
    files.push_back(su::CPATHTMP + k.file + ".NTX");
    l.createIndex(k.text, files.back());
  }
  l.detachIndexes();
  for (const std::string& f : files) l.attachIndex(f);
  l.setOrder(1);
}

}  // namespace rc
