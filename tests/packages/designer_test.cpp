// The host vcl-designer, run as a child process: palettes, placing a component, the description,
// and each refusal with its message and exit status.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "child_process.h"
#include "package_paths.h"
#include "temp_folder.h"

namespace packages_test {
namespace {

ChildResult Designer(std::vector<std::string> args) {
    args.insert(args.begin(), kDesigner);
    return RunChild(args);
}

void ExpectContainsAll(const std::string& text, const std::vector<std::string>& parts) {
    for (const std::string& part : parts)
        EXPECT_NE(text.find(part), std::string::npos) << "missing: " << part << "\nin: " << text;
}

TEST(Designer, EachEditionPutsExactlyItsOneClassOnThePage) {
    const struct {
        std::string package;
        std::string palette;
    } rows[] = {
        {kHgmPanel, "QIVA: THistoGramControl\n"},
        {kHgmBasic, "QIVA: THistoGram\n"},
    };
    for (const auto& row : rows) {
        const ChildResult r = Designer({"palette", row.package});
        EXPECT_EQ(r.ExitCode, 0) << r.Err;
        EXPECT_EQ(r.Out, row.palette);
        EXPECT_EQ(r.Err, "");
    }
}

TEST(Designer, JsonPaletteReportsNothingLeftAfterUnload) {
    const ChildResult r = Designer({"--json", "palette", kHgmBasic});
    ASSERT_EQ(r.ExitCode, 0) << r.Err;
    ExpectContainsAll(r.Out, {"\"package\": \"hgmbasic\"",
                              "\"palette\": [{\"page\": \"QIVA\", \"classes\": [\"THistoGram\"]}]",
                              "\"leftAfterUnload\": {\"modules\": 0, \"liveComponents\": 0}"});
}

TEST(Designer, PlacesTheRegisteredClassOnAFormAndLeavesNothing) {
    const struct {
        std::string package;
        std::string className;
        std::vector<std::string> tree;
    } rows[] = {
        {kHgmPanel,
         "THistoGramControl",
         {"Form1: TForm  owner (none)",
          "  HistoGramControl1: THistoGramControl  owner Form1: TForm, parent Form1: TForm, at "
          "0,0, "
          "size 300x300, colour $00FFFFFF, 3 child controls",
          "    TImage  owner HistoGramControl1: THistoGramControl, parent HistoGramControl1",
          "    TLabel  owner HistoGramControl1: THistoGramControl, parent HistoGramControl1",
          "    TComboBox  owner HistoGramControl1: THistoGramControl, parent HistoGramControl1",
          "items [輝度, 赤色, 緑色, 青色]"}},
        // The basic edition's class is a plain panel with the panel's defaults and no children.
        {kHgmBasic,
         "THistoGram",
         {"  HistoGram1: THistoGram  owner Form1: TForm, parent Form1: TForm, at 0,0, size 185x41, "
          "colour $00F0F0F0, 0 child controls\n"}},
    };
    for (const auto& row : rows) {
        const ChildResult r = Designer({"place", row.package, row.className});
        EXPECT_EQ(r.ExitCode, 0) << r.Err;
        ExpectContainsAll(r.Out, row.tree);
        ExpectContainsAll(r.Out, {"after unload: 0 modules, 0 live components\n"});
    }
}

TEST(Designer, JsonPlaceGivesTheTreeWithComboBoxItems) {
    const ChildResult r = Designer({"place", "--json", kHgmPanel, "THistoGramControl"});
    ASSERT_EQ(r.ExitCode, 0) << r.Err;
    ExpectContainsAll(r.Out, {"\"placed\": \"THistoGramControl\"", "\"class\": \"TComboBox\"",
                              "\"items\": [\"輝度\", \"赤色\", \"緑色\", \"青色\"]",
                              "\"width\": 300, \"height\": 300, \"colour\": \"$00FFFFFF\"",
                              "\"leftAfterUnload\": {\"modules\": 0, \"liveComponents\": 0}"});
}

TEST(Designer, InfoShowsTheDescriptionWithoutLoading) {
    const ChildResult r = Designer({"info", kHgmPanel});
    ASSERT_EQ(r.ExitCode, 0) << r.Err;
    ExpectContainsAll(
        r.Out, {"package: hgmpanel\n", "kind: package, design time only\n", "requires: vcl30\n",
                "contains: hgmpanel (main), HGM, VclInit (start-up)\n", "exports (20):\n",
                "  hgmpanel.@PackageLoad\n", "  HGM.THistoGram  (version VCLTYPEINFO)\n"});
    const ChildResult json = Designer({"info", "--json", kHgmBasic});
    ASSERT_EQ(json.ExitCode, 0) << json.Err;
    ExpectContainsAll(json.Out, {"\"requires\": [\"vcl30\"]",
                                 "\"contains\": [{\"name\": \"hgmbasic\", \"role\": \"main\"}, "
                                 "{\"name\": \"HGM\", \"role\": \"unit\"}, "
                                 "{\"name\": \"VclInit\", \"role\": \"startup\"}]",
                                 "\"designTime\": true, \"runTime\": false"});
}

TEST(Designer, RefusesWithTheFileAndTheFault) {
    const fixtures::TempFolder dir;
    const std::string text = dir.Write("notes.so", "just some text\n").string();
    const std::string truncated = dir.Write("cut.so", ReadBytes(kHgmPanel).substr(0, 200)).string();
    // A sound description in a file the dynamic loader cannot map (program headers far away).
    std::string unmappable = ReadBytes(kNoEntries);
    unmappable.replace(0x20, 8, std::string("\x00\x00\x00\x00\x00\x00\x00\x7f", 8));
    const std::string broken = dir.Write("broken.so", unmappable).string();
    const struct {
        std::vector<std::string> args;
        std::vector<std::string> message;
    } rows[] = {
        {{"info", text}, {text, ": not a package: not an ELF file"}},
        {{"palette", text}, {text, ": not a package: not an ELF file"}},
        {{"palette", truncated},
         {truncated, ": not a package: the section header table lies outside"}},
        {{"palette", kVcl30}, {kVcl30, ": not a package: it carries no package description"}},
        {{"info", dir.Path().string() + "/absent.so"},
         {"absent.so: not a package: cannot be read"}},
        {{"palette", kNoEntries},
         {kNoEntries, "package noentries has no load and unload entries (Initialize, Finalize)"}},
        {{"palette", broken}, {broken, ": cannot load package noentries: "}},
        {{"palette", kFailingInit},
         {kFailingInit, ": package failinginit failed to initialize: unit Broken could not start"}},
        {{"palette", kNeedsOther},
         {kNeedsOther,
          "cannot load package needsother: it requires package qreport30, which is not loaded"}},
        {{"place", kHgmBasic, "THistoGramControl"},
         {kHgmBasic,
          "class THistoGramControl is not registered on the palette (it offers QIVA: THistoGram)"}},
        {{"place", kHgmPanel, "TNoSuchThing"}, {"class TNoSuchThing is not registered"}},
        // Both editions in one host: the second is refused, naming the unit and both packages.
        {{"palette", kHgmPanel, kHgmBasic},
         {kHgmBasic,
          "cannot load package hgmbasic: it contains unit HGM, which is also contained in "
          "the loaded package hgmpanel (" +
              kHgmPanel + ")"}},
        {{"palette", kHgmBasic, kHgmPanel},
         {kHgmPanel,
          "cannot load package hgmpanel: it contains unit HGM, which is also contained in "
          "the loaded package hgmbasic (" +
              kHgmBasic + ")"}},
        {{"palette", kHgmPanel, kHgmPanel}, {"a package of that name is already loaded"}},
    };
    for (const auto& row : rows) {
        const ChildResult r = Designer(row.args);
        EXPECT_EQ(r.ExitCode, 1) << row.args[0] << " " << row.args[1] << "\n" << r.Err;
        EXPECT_EQ(r.Out, "");
        ExpectContainsAll(r.Err, row.message);
        // Refused before any code of the package ran.
        EXPECT_EQ(r.Err.find("needsother was loaded"), std::string::npos);
    }
}

TEST(Designer, JsonRefusalIsAnErrorRecord) {
    const ChildResult r = Designer({"--json", "palette", kVcl30});
    EXPECT_EQ(r.ExitCode, 1);
    ExpectContainsAll(r.Out, {"{\"error\": \"", "not a package"});

    // A file name is bytes, not text: what is not UTF-8 becomes U+FFFD, so the record parses.
    const fixtures::TempFolder dir;
    const std::string odd = dir.Write("odd\xff\xfe.so", "just some text\n").string();
    const ChildResult named = Designer({"--json", "info", odd});
    EXPECT_EQ(named.ExitCode, 1);
    ExpectContainsAll(named.Out, {"odd\xEF\xBF\xBD\xEF\xBF\xBD.so: not a package"});
    EXPECT_EQ(named.Out.find('\xff'), std::string::npos) << named.Out;
}

TEST(Designer, WrongArgumentsGiveUsageAndStatusTwo) {
    const std::vector<std::string> rows[] = {
        {},
        {"frobnicate"},
        {"info"},
        {"info", kHgmPanel, kHgmBasic},
        {"palette"},
        {"place", kHgmPanel},
        {"--verbose", "palette", kHgmPanel},
    };
    for (const auto& args : rows) {
        const ChildResult r = Designer(args);
        EXPECT_EQ(r.ExitCode, 2) << (args.empty() ? "(none)" : args[0]);
        ExpectContainsAll(r.Err, {"vcl-designer: ", "usage: vcl-designer"});
        EXPECT_EQ(r.Out, "");
    }
    const ChildResult help = Designer({"--help"});
    EXPECT_EQ(help.ExitCode, 0);
    ExpectContainsAll(help.Out, {"usage: vcl-designer", "palette PACKAGE..."});
}

}  // namespace
}  // namespace packages_test
