// tests/platform/expr/bench_expr.cpp: the cost of evaluating compiled keys and conditions.
#include <benchmark/benchmark.h>

#include "platform/expr/expr.hpp"
#include "test_record.hpp"

namespace {

using namespace exprtest;

// The examination key of the summary work table: 15 terms, 14 joins.
void BM_WorkTableKey(benchmark::State& st) {
  TestRecord rec = ldatRecord();
  auto e = plat::expr::compile(
      R"k(Str(NppSmo)+Str(NppDoctor)+Str(Pr)+ Kval+Pens+DToS(Date_Tar)+Str(Over_MZ)+ Str(Disp_Typ)+Str(Disp_Level)+Str(Detail)+ DtoS(Date_Lech)+Str(Disp_Oplat)+Str(Disp_Pre)+Str(Pr_Nov)+Str(P_Otk))k",
      &rec);
  for (auto _ : st) benchmark::DoNotOptimize(plat::expr::keyOf(*e, rec));
}
BENCHMARK(BM_WorkTableKey);

// The polyclinic key: 20 terms, one of them a 50-character text.
void BM_PolyclinicKey(benchmark::State& st) {
  TestRecord rec = ldatRecord();
  auto e = plat::expr::compile(
      R"k(Str(NppLpu)+Str(Place)+Str(NppSmo)+Str(NppDoctor)+Purpose+Str(Pr)+ Str(Prizn_ZS)+Pens+DToS(Date_Tar)+Str(Over_MZ)+Str(Mut_FD)+Str(Attach)+ DtoS(Date_Lech)+Str(Pr_Nov)+ Str(Obr_Vis)+Str(Cnt_Vis)+Str(Spec1_V)+Kval+Purp7+Spec1_Fld)k",
      &rec);
  for (auto _ : st) benchmark::DoNotOptimize(plat::expr::keyOf(*e, rec));
}
BENCHMARK(BM_PolyclinicKey);

// The financing condition with the variable read by name.
void BM_FinancingCondition(benchmark::State& st) {
  plat::expr::VarStore vs;
  vs.setByName("NSMOFIN", plat::Value("57_0_99"));
  auto e = plat::expr::compile("1=3 .OR.1=1 .AND. nSmoFin!='-1' .OR.1=2 .AND. nSmoFin ='-1'");
  for (auto _ : st) benchmark::DoNotOptimize(plat::expr::evalLogical(*e, {nullptr, nullptr, &vs}));
}
BENCHMARK(BM_FinancingCondition);

}  // namespace

BENCHMARK_MAIN();
