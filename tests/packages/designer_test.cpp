// The host vcl-designer, run as a child process: palettes, placing a component, the description,
// and each refusal with its message and exit status.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "case_name.h"
#include "child_process.h"
#include "elf_layout.h"
#include "mini_json.h"
#include "package_paths.h"
#include "temp_folder.h"

namespace packages_test {
namespace {

using hgm_test::Json;
using hgm_test::ParseJson;

// RunChild takes the program as the first element, so its path goes in front of the arguments. The
// list is taken by value, which leaves the caller's row unchanged.
ChildResult Designer(std::vector<std::string> args) {
    args.insert(args.begin(), kDesigner);
    return RunChild(args);
}

// Looks for each part on its own, so the order of the parts is not checked. A missing part does
// not end the loop, and one run therefore lists all that are absent.
void ExpectContainsAll(const std::string& text, const std::vector<std::string>& parts) {
    for (const std::string& part : parts)
        EXPECT_NE(text.find(part), std::string::npos) << "missing: " << part << "\nin: " << text;
}

// The whole output is compared, not a part of it, so a second class or another page would fail the
// row too.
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
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.out, row.palette);
        EXPECT_EQ(r.err, "");
    }
}

std::vector<std::string> StringsOf(const Json& array) {
    std::vector<std::string> out;
    for (const Json& item : array.Array) out.push_back(item.String);
    return out;
}

// The palette and the place record both carry this object. The two counts are checked separately,
// so a failure tells a module that stayed loaded from a component that was not freed.
void ExpectNothingLeft(const Json& record) {
    EXPECT_EQ(record["leftAfterUnload"]["modules"].Number, 0);
    EXPECT_EQ(record["leftAfterUnload"]["liveComponents"].Number, 0);
}

// Here --json stands before the command, while the place and info tests put it after; both
// positions have to work.
TEST(Designer, JsonPaletteReportsNothingLeftAfterUnload) {
    const ChildResult r = Designer({"--json", "palette", kHgmBasic});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    ASSERT_EQ(r.out.back(), '\n');
    const Json record = ParseJson(r.out);
    // The sizes are asserted rather than expected, so the test stops before it indexes an array
    // that is too short.
    ASSERT_EQ(record["packages"].Array.size(), 1u);
    EXPECT_EQ(record["packages"].Array[0]["file"].String, kHgmBasic);
    EXPECT_EQ(record["packages"].Array[0]["package"].String, "hgmbasic");
    ASSERT_EQ(record["palette"].Array.size(), 1u);
    EXPECT_EQ(record["palette"].Array[0]["page"].String, "QIVA");
    EXPECT_EQ(StringsOf(record["palette"].Array[0]["classes"]),
              std::vector<std::string>{"THistoGram"});
    ExpectNothingLeft(record);
}

// Each row gives pieces of the printed tree. Leading spaces belong to the pieces: two for a
// component of the form, four for a component of the control, so the nesting is checked along with
// the text.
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
        EXPECT_EQ(r.exitCode, 0) << r.err;
        ExpectContainsAll(r.out, row.tree);
        // Checked for both packages: after the form and the package are gone, neither a module nor
        // a component may remain.
        ExpectContainsAll(r.out, {"after unload: 0 modules, 0 live components\n"});
    }
}

TEST(Designer, JsonPlaceGivesTheTreeWithComboBoxItems) {
    const ChildResult r = Designer({"place", "--json", kHgmPanel, "THistoGramControl"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const Json record = ParseJson(r.out);
    EXPECT_EQ(record["package"].String, kHgmPanel);
    EXPECT_EQ(record["placed"].String, "THistoGramControl");
    const Json& form = record["form"];
    EXPECT_EQ(form["class"].String, "TForm");
    // The form has no owner, which the JSON gives as null where the text tree prints (none).
    EXPECT_EQ(form["owner"].Kind, Json::Type::Null);
    ASSERT_EQ(form["components"].Array.size(), 1u);
    const Json& control = form["components"].Array[0];
    EXPECT_EQ(control["name"].String, "HistoGramControl1");
    EXPECT_EQ(control["parent"].String, "Form1: TForm");
    EXPECT_EQ(control["width"].Number, 300);
    EXPECT_EQ(control["height"].Number, 300);
    EXPECT_EQ(control["colour"].String, "$00FFFFFF");
    // Here controls is a plain list of class names, while components, read next, holds nested
    // objects with their own fields. Both must give the three children in the same order, which is
    // why index 2 below is the combo box.
    EXPECT_EQ(StringsOf(control["controls"]),
              (std::vector<std::string>{"TImage", "TLabel", "TComboBox"}));
    ASSERT_EQ(control["components"].Array.size(), 3u);
    const Json& box = control["components"].Array[2];
    EXPECT_EQ(box["class"].String, "TComboBox");
    EXPECT_EQ(StringsOf(box["items"]), (std::vector<std::string>{"輝度", "赤色", "緑色", "青色"}));
    ExpectNothingLeft(record);
}

// Reads the same kind of description twice, as text for the full edition and as JSON for the basic
// one. The text check picks out single lines, the JSON check compares the lists whole.
TEST(Designer, InfoShowsTheDescriptionWithoutLoading) {
    const ChildResult r = Designer({"info", kHgmPanel});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    ExpectContainsAll(
        r.out, {"package: hgmpanel\n", "kind: package, design time only\n", "requires: vcl30\n",
                "contains: hgmpanel (main), HGM, VclInit (start-up)\n", "exports (20):\n",
                "  hgmpanel.@PackageLoad\n", "  HGM.THistoGram  (version VCLTYPEINFO)\n"});
    const ChildResult json = Designer({"info", "--json", kHgmBasic});
    ASSERT_EQ(json.exitCode, 0) << json.err;
    const Json record = ParseJson(json.out);
    EXPECT_EQ(record["package"].String, "hgmbasic");
    EXPECT_EQ(StringsOf(record["requires"]), std::vector<std::string>{"vcl30"});
    std::vector<std::string> units;
    // Joins name and role into one string, such as "HGM unit", so that a single comparison covers
    // the units, their roles and their order.
    for (const Json& unit : record["contains"].Array) {
        units.push_back(unit["name"].String + " " + unit["role"].String);
    }
    EXPECT_EQ(units, (std::vector<std::string>{"hgmbasic main", "HGM unit", "VclInit startup"}));
    EXPECT_TRUE(record["designTime"].Bool);
    // The kind is checked first, so that the false below is known to be a boolean in the record
    // and not an entry of another type.
    EXPECT_EQ(record["runTime"].Kind, Json::Type::Bool);
    EXPECT_FALSE(record["runTime"].Bool);
    EXPECT_EQ(record["exports"].Array.size(), 20u);
    // Counts the exports that are not marked default and requires the version VCLTYPEINFO on each.
    // With 20 exports in all and 2 of these, the other 18 must be marked default.
    int typeInfos = 0;
    for (const Json& e : record["exports"].Array) {
        if (!e["default"].Bool) {
            ++typeInfos;
            EXPECT_EQ(e["version"].String, "VCLTYPEINFO") << e["name"].String;
        }
    }
    EXPECT_EQ(typeInfos, 2);
}

struct RefusalRow {
    const char* name;
    std::vector<std::string> args;     // "DIR/" stands for the suite's folder of damaged files
    std::vector<std::string> message;  // parts of standard error, "DIR/" as in args
};

// googletest finds this by name and prints the row's name in its messages instead of the raw bytes
// of the struct.
void PrintTo(const RefusalRow& row, std::ostream* out) {
    *out << row.name;
}

// Damaged and misdescribed packages, written once for the suite's rows.
class DesignerRefusal : public ::testing::TestWithParam<RefusalRow> {
  protected:
    // Runs once before the first row, and the rows then share the files. A row must only read
    // them, because a change would reach the rows that run after it.
    static void SetUpTestSuite() {
        sharedFolder = std::make_unique<fixtures::TempFolder>();
        const fixtures::TempFolder& dir = *sharedFolder;
        dir.Write("notes.so", "just some text\n");
        // An ELF header of this class takes 64 bytes, so 200 bytes keep it whole while the section
        // table it points to lies past the end of the file.
        dir.Write("cut.so", ReadBytes(kHgmPanel).substr(0, 200));
        // A sound description in a file the dynamic loader cannot map (program headers far
        // away).
        std::string unmappable = ReadBytes(kNoEntries);
        // Offset 0x20 holds the 8-byte file offset of the program headers. In little-endian order
        // the last byte is the highest, giving 0x7f00000000000000. The length 8 is passed
        // explicitly, since a string built from the literal alone would end at its first zero
        // byte.
        unmappable.replace(0x20, 8, std::string("\x00\x00\x00\x00\x00\x00\x00\x7f", 8));
        dir.Write("broken.so", unmappable);
        // The description names a unit HGX; the registration entry is the unit HGM's.
        std::string renamed = ReadBytes(kHgmPanel);
        const auto [description, size] = Layout(renamed).Section(".vcl.packageinfo");
        // The search starts at the description section, so the same text earlier in the file is
        // not hit. The assertion after it covers both a match beyond the section and no match at
        // all, as npos is larger than any end.
        const std::size_t unitLine = renamed.find("contains HGM\n", description);
        ASSERT_LT(unitLine, description + size);
        // Replaces 12 characters with 12 and leaves the newline alone. A different length would
        // shift everything behind it and break the offsets stored in the file's headers.
        renamed.replace(unitLine, 12, "contains HGX");
        dir.Write("hgmpanel.so", renamed);
    }
    // Lets go of the folder when the suite ends instead of leaving it to the destruction of static
    // objects at program exit.
    static void TearDownTestSuite() { sharedFolder.reset(); }

    // Replaces only the three letters and keeps the slash, so "DIR/cut.so" becomes the folder's
    // path followed by "/cut.so". The mark counts only at the start of a word; a word without it,
    // such as a command or a class name, comes back unchanged.
    static std::string Resolve(std::string word) {
        if (word.starts_with("DIR/")) word.replace(0, 3, sharedFolder->Path().string());
        return word;
    }

    static std::unique_ptr<fixtures::TempFolder> sharedFolder;
};

std::unique_ptr<fixtures::TempFolder> DesignerRefusal::sharedFolder;

// Arguments and expected parts are resolved in the test body, because the rows are built before
// the folder exists. Each refusal must end with status 1 and leave standard output empty, with the
// reason on standard error.
TEST_P(DesignerRefusal, NamesTheFileAndTheFault) {
    std::vector<std::string> args;
    for (const std::string& word : GetParam().args) args.push_back(Resolve(word));
    std::vector<std::string> message;
    for (const std::string& part : GetParam().message) message.push_back(Resolve(part));
    const ChildResult r = Designer(args);
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_EQ(r.out, "");
    ExpectContainsAll(r.err, message);
    // Refused before any code of the package ran.
    EXPECT_EQ(r.err.find("needsother was loaded"), std::string::npos);
}

// A row with two packages expects the first to load and the second to be refused. The two editions
// appear in both orders, so the refusal must depend on what is already loaded and not on which
// edition it is. A new row needs a name of its own, since the test names are made from it.
std::vector<RefusalRow> RefusalRows() {
    return {
        {"info of text",
         {"info", "DIR/notes.so"},
         {"DIR/notes.so", ": not a package: not an ELF file"}},
        {"palette of text",
         {"palette", "DIR/notes.so"},
         {"DIR/notes.so", ": not a package: not an ELF file"}},
        {"a cut file",
         {"palette", "DIR/cut.so"},
         {"DIR/cut.so", ": not a package: the section header table lies outside"}},
        {"the toolkit itself",
         {"palette", kVcl30},
         {kVcl30, ": not a package: it carries no package description"}},
        {"an absent file", {"info", "DIR/absent.so"}, {"absent.so: not a package: cannot be read"}},
        {"no entries",
         {"palette", kNoEntries},
         {kNoEntries, "package noentries has no load and unload entries (Initialize, Finalize)"}},
        {"unmappable",
         {"palette", "DIR/broken.so"},
         {"DIR/broken.so", ": cannot load package noentries: "}},
        {"a failing initialization",
         {"palette", kFailingInit},
         {kFailingInit, ": package failinginit failed to initialize: unit Broken could not start"}},
        {"palette of a unit the registration does not match",
         {"palette", "DIR/hgmpanel.so"},
         {"DIR/hgmpanel.so",
          ": cannot load package hgmpanel: it registers through HGM.Register, but its "
          "description contains no unit HGM (it contains hgmpanel, HGX, VclInit)"}},
        {"place of a unit the registration does not match",
         {"place", "DIR/hgmpanel.so", "THistoGramControl"},
         {"DIR/hgmpanel.so", "contains no unit HGM"}},
        {"a class of a unit not contained",
         {"palette", kForeignClass},
         {kForeignClass,
          ": package foreignclass, unit Gauges: it registers class TDial of unit Dials, which "
          "its description does not contain (foreignclass, Gauges)"}},
        {"a required package not loaded",
         {"palette", kNeedsOther},
         {kNeedsOther,
          "cannot load package needsother: it requires package qreport30, which is not loaded"}},
        {"a class the basic edition does not register",
         {"place", kHgmBasic, "THistoGramControl"},
         {kHgmBasic,
          "class THistoGramControl is not registered on the palette (it offers QIVA: THistoGram)"}},
        {"an unknown class",
         {"place", kHgmPanel, "TNoSuchThing"},
         {"class TNoSuchThing is not registered"}},
        // Both editions in one host: the second is refused, naming the unit and both packages.
        {"the basic edition after the full one",
         {"palette", kHgmPanel, kHgmBasic},
         {kHgmBasic,
          "cannot load package hgmbasic: it contains unit HGM, which is also contained in "
          "the loaded package hgmpanel (" +
              kHgmPanel + ")"}},
        {"the full edition after the basic one",
         {"palette", kHgmBasic, kHgmPanel},
         {kHgmPanel,
          "cannot load package hgmpanel: it contains unit HGM, which is also contained in "
          "the loaded package hgmbasic (" +
              kHgmBasic + ")"}},
        {"one package twice",
         {"palette", kHgmPanel, kHgmPanel},
         {"a package of that name is already loaded"}},
    };
}

// The row names contain spaces, which googletest does not accept in a test name, so CaseNameOfRow
// supplies the names.
INSTANTIATE_TEST_SUITE_P(Designer, DesignerRefusal, ::testing::ValuesIn(RefusalRows()),
                         fixtures::CaseNameOfRow());

// With --json the refusal is a record on standard output, and its error text starts with the file,
// without the program name that leads the line on standard error.
TEST(Designer, JsonRefusalIsAnErrorRecord) {
    const ChildResult r = Designer({"--json", "palette", kVcl30});
    EXPECT_EQ(r.exitCode, 1);
    const Json record = ParseJson(r.out);
    EXPECT_EQ(record["error"].String,
              kVcl30 + ": not a package: it carries no package description");

    // A file name is bytes, not text: what is not UTF-8 becomes U+FFFD, so the record parses.
    const fixtures::TempFolder dir;
    const std::string odd = dir.Write("odd\xff\xfe.so", "just some text\n").string();
    const ChildResult named = Designer({"--json", "info", odd});
    EXPECT_EQ(named.exitCode, 1);
    // Looks at the raw output before parsing it, so a stray byte is caught even if the parser
    // would let it pass.
    EXPECT_EQ(named.out.find('\xff'), std::string::npos) << named.out;
    // Each of the two bad bytes gives its own U+FFFD, written EF BF BD in UTF-8, so two of them
    // stand between "odd" and ".so".
    ExpectContainsAll(ParseJson(named.out)["error"].String,
                      {"odd\xEF\xBF\xBD\xEF\xBF\xBD.so: not a package"});
}

// Status 2 is kept for a wrong command line, while a package that is refused gives 1. The rows
// cover no command, an unknown one, too few and too many operands, and an unknown option.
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
        // The first row has no arguments, so there is no args[0] to name in the message.
        EXPECT_EQ(r.exitCode, 2) << (args.empty() ? "(none)" : args[0]);
        ExpectContainsAll(r.err, {"vcl-designer: ", "usage: vcl-designer"});
        EXPECT_EQ(r.out, "");
    }
    // Help that was asked for is a success and goes to standard output, whereas the usage text
    // after a mistake goes to standard error.
    const ChildResult help = Designer({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    ExpectContainsAll(help.out, {"usage: vcl-designer", "palette PACKAGE..."});
}

}  // namespace
}  // namespace packages_test
