// checks/stayslots.hpp: the slot numbers of the stay summary `AHISTORY` and of its rows, which the
// stay builder (payment/stays.hpp) fills and the bed checks read.
//
// Every slot is 1-based, as the stay checks count them; a summary holds `kHistSlots` slots, a
// KSG-bed row `kKsgRowSlots` and a bed row `kBedRowSlots`.
#pragma once

namespace chk::stay {

// The slots of the stay summary `AHISTORY`.
enum HistorySlot : int {
  kHistMainBed = 2,
  kHistBeds = 6,
  kHistBedDays = 10,
  kHistReanBeds = 11,
  kHistAdmission = 12,
  kHistPregnancy = 16,
  kHistKsgBeds = 17,
  kHistReanDays = 18,
  kHistBedRows = 19,
  kHistSlots = 19,
};

// The slots of a KSG-bed row of `AHISTORY` slot 17.
enum KsgRowSlot : int {
  kKsgNum = 1, kKsgRecno = 2, kKsgSpec = 3, kKsgIdc = 5, kKsgGroup = 6, kKsgKz = 7,
  kKsgCase = 8, kKsgPay = 9, kKsgGuid1 = 11, kKsgGuid3 = 12, kKsgMkb = 14, kKsgKpg = 16,
  kKsgBedStat = 25, kKsgRslt = 26, kKsgCodPrer = 27, kKsgRowSlots = 27,
};

// The slots of a bed row of `AHISTORY` slot 19 that the checks read.
enum BedRowSlot : int {
  kBedRecno = 1, kBedNumber = 5, kBedPlace = 11, kBedPPer = 24, kBedRowSlots = 24,
};

}  // namespace chk::stay
