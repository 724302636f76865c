// Tests on the shipped installation data (data/dictionary and data/demo): every directory
// expression evaluates, the rebuild on an empty data tree creates every listed table and index and
// each index verifies, and the demo installation starts.
#include "platform/console/console.hpp"
#include "platform/db/verify.hpp"
#include "platform/db/workarea.hpp"
#include "startup/mainproc.hpp"
#include "startup/settings.hpp"
#include "tests/startup/entry/fixture.hpp"

namespace sutest {
namespace {

const fsys::path kData = fsys::path(RVMO_SOURCE_DIR) / "data";

class Shipped : public Install {
 protected:
  void SetUp() override {
    if (!fsys::exists(kData / "dictionary" / "list.csv")) GTEST_SKIP() << "no data/dictionary";
  }
  // The directory variables as the demo's SETUP gives them.
  void demoDirectories() {
    su::CPATHDAT = su::FFULLPATH("DAT");
    su::CPATHPRJ = su::FFULLPATH("PRJ");
    su::CPATHECO = su::FFULLPATH("ECO");
    su::CPATHEXP = su::FFULLPATH("EXPORT");
    su::CPATHIMP = su::FFULLPATH("IMPORT");
    su::CPATHDOC = su::FFULLPATH("DOC");
    su::CPATHTMP = "C:\\TMP\\";
  }
  // Runs `fn`; a message box waiting for a key fails the test with the screen shown.
  template <class Fn>
  void noMessages(Fn fn) {
    try {
      fn();
    } catch (const plat::con::NoKeyError&) {
      ADD_FAILURE() << "a message box appeared:\n" << plat::text::toUtf8(screen());
    }
  }
  struct Listed {
    std::string alias, path;
    double npp;
    std::vector<std::pair<int, std::string>> keys;
  };
  // Every entry with a directory has its table and every index file, and each index verifies.
  void expectEveryTableBuilt(const std::vector<Listed>& all) {
    int tables = 0, indexes = 0;
    for (const Listed& e : all) {
      if (e.path.empty()) continue;
      const std::string dos = *su::evalPath(e.path) + e.alias;
      std::optional<std::string> host = plat::fs::hostPath(dos + ".dbf");
      ASSERT_TRUE(host && fsys::exists(*host)) << dos;
      ++tables;
      for (const auto& [n, key] : e.keys) {
        std::optional<std::string> ix = plat::fs::hostPath(dos + std::to_string(n) + ".ntx");
        ASSERT_TRUE(ix && fsys::exists(*ix)) << dos << " index " << n << " " << key;
        plat::ntx::CheckReport r = plat::db::verifyIndexFile(*host, *ix);
        EXPECT_TRUE(r.ok) << dos << " index " << n;
        ++indexes;
      }
    }
    EXPECT_GT(tables, 0);
    EXPECT_GT(indexes, 0);
  }
  // The entries of the program's dictionary copy.
  std::vector<Listed> entries() {
    std::vector<Listed> out;
    auto& ws = su::workspace();
    EXPECT_TRUE(ws.use("L", "C:\\RVMO\\PRJ\\list.dbf", plat::db::OpenMode::ReadOnly));
    EXPECT_TRUE(ws.use("N", "C:\\RVMO\\PRJ\\Ntx.dbf", plat::db::OpenMode::ReadOnly));
    auto& l = ws.at("L");
    auto& n = ws.at("N");
    for (l.goTop(); !l.eof(); l.skip(1)) {
      Listed e{plat::alltrim(l.get("ALIAS").text()), plat::alltrim(l.get("PATH").text()),
               l.get("NPP").number(), {}};
      for (n.goTop(); !n.eof(); n.skip(1))
        if (n.get("NPPLIST").number() == e.npp)
          e.keys.emplace_back(int(n.get("NPP").number()), plat::alltrim(n.get("INDEXKEY").text()));
      out.push_back(e);
    }
    ws.close("L");
    ws.close("N");
    return out;
  }
};

// Every directory expression of the dictionary gives a directory text; "R" on an empty data tree
// creates every table that has one with all its indexes, and every index verifies.
TEST_F(Shipped, RebuildOnEmptyDataTree) {
  su::install::apply(home.string(), {(kData / "dictionary").string()});
  configure();
  demoDirectories();
  const std::vector<Listed> all = entries();
  ASSERT_FALSE(all.empty());
  for (const Listed& e : all) {
    if (e.path.empty()) continue;
    std::optional<std::string> dir = su::evalPath(e.path);
    ASSERT_TRUE(dir.has_value()) << e.alias << ": " << e.path;
    EXPECT_EQ(dir->back(), '\\') << e.alias;
  }
  noMessages([] { su::MAKEAFBP(su::programProjectDir()); });
  expectEveryTableBuilt(all);
}

// mkinst leaves the demo installation with every described table and index built.
TEST_F(Shipped, MkinstBuildsEveryTable) {
  if (!fsys::exists(kData / "demo")) GTEST_SKIP() << "no data/demo";
  ASSERT_EQ(su::install::mkinstMain({home.string(), (kData / "dictionary").string(),
                                     (kData / "demo").string()}),
            0);
  plat::con::ConsoleScope back(con);
  configure();
  demoDirectories();
  expectEveryTableBuilt(entries());
}

// The entries without a directory (year registers, templates) have field lists the engine accepts
// and keys that compile: each is made in a scratch directory.
TEST_F(Shipped, EntriesWithoutDirectoryBuild) {
  su::install::apply(home.string(), {(kData / "dictionary").string()});
  configure();
  demoDirectories();
  fsys::create_directories(at("SCRATCH"));
  for (const Listed& e : entries()) {
    if (!e.path.empty()) continue;
    SCOPED_TRACE(e.alias);
    noMessages([&] { EXPECT_TRUE(su::MAKEOFBP(std::nullopt, e.alias, "C:\\RVMO\\SCRATCH\\" + e.alias)); });
    su::workspace().closeAll();
    for (const auto& [n, key] : e.keys) {
      const fsys::path ix = at("SCRATCH/" + e.alias + std::to_string(n) + ".ntx");
      EXPECT_TRUE(fsys::exists(ix)) << key;
    }
  }
}

// The demo installation starts: every table is opened (indexes built at this first start) and the
// title row shows the raised version.
TEST_F(Shipped, DemoStarts) {
  if (!fsys::exists(kData / "demo")) GTEST_SKIP() << "no data/demo";
  su::install::apply(home.string(), {(kData / "dictionary").string(), (kData / "demo").string()});
  configure();
  std::string script;
  for (int i = 0; i < 400; ++i) script += "idle ";
  con.feedScript(script + "Esc Enter");
  noMessages([&] { EXPECT_EQ(su::runMain({}), su::kRunOk); });
  EXPECT_EQ(row(0).substr(2, 7), "v.25.05");
  EXPECT_FALSE(su::AOPENFILES.empty());
  EXPECT_TRUE(con.scriptEmpty());
}

}  // namespace
}  // namespace sutest
