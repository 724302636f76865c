// checks/person.cpp: the sex text of the person checks and its registration.
#include "checks/person.hpp"

#include "platform/text/literal.hpp"
#include "platform/text/numfmt.hpp"

namespace chk {

using namespace plat::text::literals;

namespace {
std::string sexDetail(int sex) {
  return "(SEX='" + plat::formatNumber(sex, 1, 0) + "')";
}
}  // namespace

std::string sexText(int sex) {
  if (sex == 0) return std::string("жен"_cp);
  if (sex == 1) return std::string("муж"_cp);
  return std::string("пол "_cp) + sexDetail(sex);
}

std::string FCHECKSEX(CheckEnv& env, int sex, bool patient) {
  if (sex != 0 && sex != 1) env.add(patient ? 2 : 241, sexDetail(sex));
  return sexText(sex);
}

RVMO_CHECK_FAMILY(person)
RVMO_REGISTER_CHECK(FCHECKSEX, [](CheckEnv& e, const Args& a) {
  return plat::Value(FCHECKSEX(e, int(a.at(0).number()), a.at(1).logical()));
});

}  // namespace chk
