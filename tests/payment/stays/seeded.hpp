// tests/payment/stays/seeded.hpp: a seeded grouping table and seeded KSG beds over small pools of
// codes, for the comparison of the pruned search with the plain product and for the bench.
#pragma once

#include <random>
#include <string>
#include <vector>

namespace staytest {

struct SeededRow {
  std::string medus, mkb, mkb1, mkb2, age, sex, los, crit, frac;
  int ksg = 0;
  long id = 0;
};
struct SeededBed {
  std::string mkb, mkb1, mkb2, services, crit;
  int age = 0, sex = 1, days = 1;
};

struct Seeded {
  // Code pools in CP866 ("М", "Ж" are the sex codes of the table).
  std::vector<std::string> services, diagnoses, secondary, complications, criteria;
  std::string male, female;

  Seeded(std::string m, std::string f) : male(std::move(m)), female(std::move(f)) {
    // The pools are small on purpose of overlap: 40 services from A16.18.100 to A16.18.139 and 60
    // diagnoses from K10.1 to K69.1, so random beds often meet a row's codes.
    for (int i = 0; i < 40; ++i) services.push_back("A16.18." + std::to_string(100 + i));
    for (int i = 0; i < 60; ++i) diagnoses.push_back("K" + std::to_string(10 + i) + ".1");
    // These two give the labels "C.", "C00-C80" and "I." of rows() diagnoses of their own letter;
    // the generated codes all begin with K.
    diagnoses.push_back("C50.1");
    diagnoses.push_back("I10");
    secondary = {"I10", "E11.9", "J18.1", "C50.1"};
    complications = {"J18.1", "N17.9"};
    criteria = {"it1", "rb3", "sh001", "fr01", "gsh1"};
  }

  std::vector<SeededRow> rows(int n, unsigned seed) const {
    // A fixed seed gives the same rows again. Adding, removing or moving a draw changes everything
    // drawn after it.
    std::mt19937 g(seed);
    auto pick = [&](const std::vector<std::string>& v, int blankOdds) -> std::string {
      // blankOdds is a percentage: 85 leaves the field empty in about 85 rows of 100. A blank
      // costs one draw, a value two.
      if (int(g() % 100) < blankOdds) return "";
      return v[g() % v.size()];
    };
    const std::vector<std::string> labels = {"C.", "C00-C80", "I."};
    std::vector<SeededRow> out;
    for (int i = 0; i < n; ++i) {
      SeededRow r;
      r.medus = pick(services, 50);
      r.mkb = int(g() % 10) == 0 ? labels[g() % labels.size()] : pick(diagnoses, 30);
      r.mkb1 = pick(secondary, 85);
      r.mkb2 = pick(complications, 92);
      r.age = pick({"1", "2", "5", "6", "7"}, 80);
      r.sex = pick({male, female}, 85);
      r.los = pick({"1", "2", "3", "4"}, 80);
      r.crit = pick({"it1", "rb3", "sh001", "gsh1"}, 85);
      r.frac = pick({"fr01"}, 97);
      // Keeps each row tied to a service, a diagnosis or a criterion, so that none rests on age,
      // sex or length of stay alone.
      if (r.medus.empty() && r.mkb.empty() && r.crit.empty()) r.mkb = diagnoses[g() % diagnoses.size()];
      // Groups run from 401 to 414, so many rows share one; id stays unique.
      r.ksg = 401 + int(g() % 14);
      r.id = i + 1;
      out.push_back(r);
    }
    return out;
  }

  std::vector<SeededBed> beds(int n, unsigned seed) const {
    std::mt19937 g(seed);
    std::vector<SeededBed> out;
    for (int i = 0; i < n; ++i) {
      SeededBed b;
      b.mkb = diagnoses[g() % diagnoses.size()];
      if (g() % 3 == 0) b.mkb1 = secondary[g() % secondary.size()];
      if (g() % 5 == 0) b.mkb2 = complications[g() % complications.size()];
      // Up to two services, joined by "_", about a quarter marked "~2", as in
      // "A16.18.103_A16.18.120~2".
      const int ns = int(g() % 3);
      for (int k = 0; k < ns; ++k)
        b.services += (k ? "_" : "") + services[g() % services.size()] + (g() % 4 == 0 ? "~2" : "");
      // The prefix and the pick are independent, so "it1_it1" can occur.
      if (g() % 3 == 0) b.crit = std::string(g() % 2 ? "it1_" : "") + criteria[g() % criteria.size()];
      b.age = int(g() % 90);
      // A number here, while the rows carry the table's letters.
      b.sex = 1 + int(g() % 2);
      b.days = 1 + int(g() % 35);
      out.push_back(b);
    }
    return out;
  }
};

}  // namespace staytest
