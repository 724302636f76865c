// payment/tariffs.hpp: the tariff look-ups of a receive's records and the choice of the tariff
// size of a KSG case.
//
// The stated tariff `TARIF` of the current record of the work copy is compared with the reference
// value valid at the record's date of care: `PTARIF` (outpatient, visit, paraclinic and ambulance
// tariffs, `TAR`), `PHMPTARIF` (high-tech care, `HMP_TAR`), `PKSGTARIF` (the base rate of a KSG bed,
// `KSG_BS`) and `PDOPTARIF` (the additional dialysis tariff, `DTAR`). A missing tariff is filled or
// a tariff that must not be there is cleared where the rules allow it, with a correction line;
// everything else is an entry of the record's error list.
//
// `TAR`, `HMP_TAR` and `DTAR` are keyed by code and month: each has one look-up function here, in
// which a row of the same code that begins later in the month of the date hides the earlier row
// (the tables' documented behaviour). `KSG_BS` is sought date-valid at the full date.
//
// `DEFSIZETAR` chooses the tariff size of a KSG case (the percent `PR` and the size id
// `SIZETAR_ID`) from the result combinations `SIZECMB` and the sizes `SZTAR`; the percent is that
// of the `SZTAR` row valid at the date that decided the fit. Every look-up restores the order and
// record of the tables it moves in.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/db/workarea.hpp"
#include "platform/text/date.hpp"

namespace pay {

// What the tariff checks read of the record's checks so far.
struct TariffFlags {
  plat::Date date;          // the look-up date (date of care)
  bool lksg = false;        // a KSG bed
  bool lhmp = false;        // high-tech care
  bool ldialksg = false;    // a dialysis service paid within a KSG (case months 202207-202212)
  bool ldialsluch = false;  // a dialysis case
  bool ltlt = false;        // ambulance tele-consultation speciality
  bool levac = false;       // evacuation speciality
};

// A found reference row: its tariff and begin date.
struct TariffRow {
  bool found = false;
  double tarif = 0;
  plat::Date begin;
};
// The month-keyed look-ups, one per table (key without the month; `order` of `TAR` 2 or 3).
TariffRow seekTar(int order, std::string_view key, const plat::Date& date);
TariffRow seekHmpTar(std::string_view key, const plat::Date& date);
TariffRow seekDtar(std::string_view key, const plat::Date& date);

void PTARIF(plat::db::WorkArea& src, std::string_view purpose, const TariffFlags& f);
void PHMPTARIF(plat::db::WorkArea& src, int stayType, const TariffFlags& f);
void PKSGTARIF(plat::db::WorkArea& src, int stayType, const TariffFlags& f);
void PDOPTARIF(plat::db::WorkArea& src, const TariffFlags& f);

struct KsgBase {
  double bs = 0, nfz = 0, koefPri = 0;
};
// The base-rate row of the record's speciality, else of speciality 0, valid at the date.
KsgBase FTARIFKSG2(plat::db::WorkArea& src, int stayType, const plat::Date& date);

// What the size choice reads besides the record.
struct SizeContext {
  bool lksg = false;
  bool lhmp = false;
  plat::Date date;  // date of care
  // Drug-therapy modes of the record's services and criteria ({code, mode}), from its checks.
  std::vector<std::pair<std::string, int>> serviceModes, criterionModes;
  // The stay of the record (mode 1): its number of KSG beds, and the bed days summed over the KSG
  // beds of the record's case.
  int stayKsgBeds = 0;
  int caseBedDays = 0;
};
// The receive's size context of the current record (set by the record steps).
SizeContext& sizeContext();

// The tariff percent (0 when none) of mode 1 (the current record), 2 (a grouper candidate),
// 3 (a bed of an ordinary case) or 4 (a bed of a KSG case).
int DEFSIZETAR(plat::db::WorkArea& src, int mode, int ksg, int interrupt, int result, int stayType,
               int bedDays, int payFlag, long recno);

// One combination of `SIZECMB`.
struct SizeCombination {
  std::string results, interrupts;  // lists of codes
  int sizeId = 0;
  std::string param;
};
struct SizeFit {
  std::string idsText;        // ids joined by " или ", two characters each
  std::vector<int> ids;
  std::vector<int> percents;  // percent of the deciding SZTAR row of each id
  int drugMode = 0;
  int payFlag = 0;
};
SizeFit FDEFSIZETAR(plat::db::WorkArea& src, int mode, int ksg,
                    const std::vector<SizeCombination>& list, size_t first, int result,
                    int interrupt, int bedDays, int payFlag, long recno);

}  // namespace pay
