// package_probe: loads one package in its own process and reports, as "key: value" lines, what a
// host can see of it. The package tests run it as a child so that a faulty package cannot take
// the test runner down. Usage: package_probe COMMAND PACKAGE
//   lifecycle  module list, unit table and live components across load and unload
//   analyse    the analysis exports called by name against the class's own methods
//   create     THistoGramControl made and freed through its exports, and the palette
//   records    class objects, their type information and the unit table through the exports
//   clash      the package's Register meeting classes of the same names that the host registered
//   histogram  GetHistoGram through its export with missing bitmaps and arrays, and with one
//              array for two channels, against the method
//   null:ENTRY:PARAMETER  MakeGradation, GetBMPInfo or GetRGBCount through its export with that
//              one argument null: what it raised, and whether the other arguments kept their
//              contents
#include <dlfcn.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <thread>

#include "hgm/histogram.h"
#include "hgm/type_info.h"
#include "vcl/component.h"
#include "vcl/exception.h"
#include "vcl/form.h"
#include "vcl/module.h"
#include "vcl/package.h"
#include "vcl/package_table.h"
#include "vcl/registration.h"

namespace {

// How many of the process's mappings are of a resource module ("*.res").
int ResourceMappings() {
    // The kernel lists one mapping per line with the file's path last. A file mapped in several
    // pieces is counted once for each piece, so the number is of mappings and not of files.
    std::ifstream maps("/proc/self/maps");
    int count = 0;
    for (std::string line; std::getline(maps, line);) {
        // The size test must come first: on a shorter line size() - 4 would wrap around and
        // compare would throw.
        if (line.size() > 4 && line.compare(line.size() - 4, 4, ".res") == 0) ++count;
    }
    return count;
}

// Looks an export up by its exact name and throws when it is absent, so callers can use the result
// at once. T is taken on trust: for a function it must match the exported signature, and for a
// data export it is a pointer to the exported variable.
template <typename T>
T Entry(const vcl::TPackage& package, const std::string& name) {
    void* address = package.Symbol(name);
    if (address == nullptr) throw vcl::EPackageError("export " + name + " not found");
    return reinterpret_cast<T>(address);
}

// The export is a variable that holds a pointer to the class object, hence two dereferences: the
// first reads the variable, the second reaches the object. The reference is good only while the
// package stays loaded.
const vcl::TClass& ClassExport(const vcl::TPackage& package, const std::string& name) {
    return **Entry<const vcl::TClass* const*>(package, name);
}

// Puts the whole palette on one line, pages and classes in registry order, for example "Samples:
// TDial TPanel;QIVA: TGauge;". With no pages the text is empty.
std::string PaletteText() {
    std::string text;
    for (const vcl::TPalettePage& page : vcl::PalettePages()) {
        text += page.Name + ":";
        for (const vcl::TClass* c : page.Classes) text += " " + c->ClassName();
        text += ";";
    }
    return text;
}

// Prints the same counts before, during and after one load, so that the caller can compare them.
// Flags come out as 1 or 0, since the stream is not set to print words.
void Lifecycle(const std::string& file) {
    std::cout << "modules before: " << vcl::ModuleCount() << '\n';
    {
        // The inner block ends the package object's life before the last counts are printed, so
        // those cover the explicit Unload and the destructor that follows it.
        vcl::TPackage package(file);
        const auto modules = vcl::Modules();
        std::cout << "modules loaded: " << modules.size() << '\n';
        for (const vcl::TLibModule& m : modules) {
            std::cout << "module file: " << m.FileName << '\n';
            // Compares the instance recorded in the module list with the handle of the package
            // just opened, which tells whether the entry is this package's.
            std::cout << "module is package: " << (m.Instance == package.Instance()) << '\n';
            std::cout << "module resources: " << m.ResourceFileName << '\n';
        }
        std::cout << "resource mappings: " << ResourceMappings() << '\n';
        // Entry returns the function and the trailing parentheses call it. The table is read only
        // before Unload, as the pointer comes from the package.
        const auto* table =
            Entry<const vcl::TPackageInfoTable* (*)()>(package, "@GetPackageInfoTable")();
        std::cout << "initialized: " << vcl::IsPackageInitialized(*table) << '\n';
        // Host threads starting and ending leave the package as it was.
        std::thread([] {}).join();
        std::thread([] {
            std::cout << "thread sees modules: " << vcl::ModuleCount() << '\n';
        }).join();
        // Compared with the count before the threads ran, this shows whether a thread's end was
        // mistaken for the end of the process or library.
        std::cout << "modules after threads: " << vcl::ModuleCount() << '\n';
        package.Register();
        std::cout << "palette: " << PaletteText() << '\n';
        package.Unload();
        // Unload is called explicitly so that the palette and the mappings can be read while the
        // package object still exists.
        std::cout << "palette after unload: " << PaletteText() << '\n';
        std::cout << "resource mappings after unload: " << ResourceMappings() << '\n';
    }
    std::cout << "modules after: " << vcl::ModuleCount() << '\n';
    std::cout << "live components after: " << vcl::LiveComponentCount() << '\n';
    std::cout << "packages after: " << vcl::LoadedPackages().size() << '\n';
}

// A 3x2 bitmap of 24 bits: red three times, green, blue and (30, 20, 10), so four colours.
void Fill(vcl::TBitmap& bmp) {
    bmp.SetPixelFormat(vcl::pf24bit);
    bmp.SetSize(3, 2);
    // Each row is 3 pixels of 3 bytes, so 9 bytes. Red appears once in the first row and twice in
    // the second.
    constexpr std::array<std::array<std::uint8_t, 9>, 2> kRows = {{
        {0, 0, 255, 0, 255, 0, 255, 0, 0},   // red, green, blue (stored B, G, R)
        {0, 0, 255, 10, 20, 30, 0, 0, 255},  // red, (30, 20, 10), red
    }};
    for (std::size_t y = 0; y < kRows.size(); ++y) {
        // Only the 9 pixel bytes are copied; whatever padding a scan line has after them is left
        // as it was.
        std::copy(kRows[y].begin(), kRows[y].end(), bmp.ScanLine(static_cast<int>(y)));
    }
}

// Runs each analysis twice on one instance, through the export and through the method, and prints
// whether the results agree, along with a few values that can be worked out by hand from the small
// bitmap.
void Analyse(const std::string& file) {
    // Declared first so that it is destroyed last: the instance made below comes from the
    // package's class object and must be freed while the package is still loaded.
    vcl::TPackage package(file);
    using RGBCount = std::int32_t (*)(hgm::THistoGram*, const vcl::TBitmap*);
    using HistoGram =
        void (*)(hgm::THistoGram*, const vcl::TBitmap*, std::int32_t*, std::int32_t*, std::int32_t*,
                 std::int32_t*, vcl::TBitmap*, vcl::TBitmap*, vcl::TBitmap*, vcl::TBitmap*);
    const auto rgbCount = Entry<RGBCount>(package, "HGM.THistoGram.GetRGBCount");
    const auto histoGram = Entry<HistoGram>(package, "HGM.THistoGram.GetHistoGram");

    // The instance comes from the package's own class object, as a host would make it.
    const std::unique_ptr<vcl::TComponent> made(
        ClassExport(package, "HGM.THistoGram").Create(nullptr));
    std::cout << "instance class: " << made->ClassName() << '\n';
    // The cast is unchecked. It holds because the object was made by the class object exported
    // under this very class name.
    auto* instance = static_cast<hgm::THistoGram*>(made.get());

    vcl::TBitmap bmp;
    Fill(bmp);
    std::cout << "export rgb count: " << rgbCount(instance, &bmp) << '\n';
    std::cout << "method rgb count: " << instance->GetRGBCount(bmp) << '\n';

    // Stale counts in the caller's arrays must be replaced, not added to, on both paths.
    std::array<hgm::TChannelCounts, 4> byExport{};
    std::array<hgm::TChannelCounts, 4> byMethod{};
    // The two fills differ on purpose of the comparison: if either path left old counts in place
    // or added to them, 1234 and 99 would keep the arrays from being equal.
    for (auto& counts : byExport) counts.fill(1234);
    for (auto& counts : byMethod) counts.fill(99);
    // The first four charts receive the export's drawings and the last four the method's.
    std::array<vcl::TBitmap, 8> charts;
    histoGram(instance, &bmp, byExport[0].data(), byExport[1].data(), byExport[2].data(),
              byExport[3].data(), &charts[0], &charts[1], &charts[2], &charts[3]);
    instance->GetHistoGram(bmp, byMethod[0], byMethod[1], byMethod[2], byMethod[3], charts[4],
                           charts[5], charts[6], charts[7]);
    // Compares all four channels at once, every one of their counts included.
    std::cout << "histograms equal: " << (byExport == byMethod) << '\n';
    // Index 0 is the red channel. Three of the six pixels are pure red and no other has red 255,
    // so the count to expect is 3.
    std::cout << "red 255 count: " << byExport[0][255] << '\n';
    // Index 3 is brightness. The mean of a pure red, green or blue pixel is 255 / 3 = 85, and five
    // of the six pixels are pure; the sixth has a mean of (30 + 20 + 10) / 3 = 20.
    std::cout << "bright 85 count: " << byExport[3][85] << '\n';
    std::cout << "chart size: " << charts[0].Width() << "x" << charts[0].Height() << '\n';

    using BMPInfo = void (*)(hgm::THistoGram*, const vcl::TBitmap*, vcl::TBitmap*, std::string*,
                             std::string*, std::string*, std::string*);
    std::array<std::string, 4> textsByExport;
    std::array<std::string, 4> textsByMethod;
    // Both calls draw into this one bitmap, so the second replaces the first's result. Only the
    // texts are compared below.
    vcl::TBitmap sheet;
    Entry<BMPInfo>(package, "HGM.THistoGram.GetBMPInfo")(instance, &bmp, &sheet, &textsByExport[0],
                                                         &textsByExport[1], &textsByExport[2],
                                                         &textsByExport[3]);
    instance->GetBMPInfo(bmp, sheet, textsByMethod[0], textsByMethod[1], textsByMethod[2],
                         textsByMethod[3]);
    std::cout << "info texts equal: " << (textsByExport == textsByMethod) << '\n';
    std::cout << "pixel text: " << textsByExport[1] << '\n';

    using Gradation =
        void (*)(hgm::THistoGram*, vcl::TBitmap*, vcl::TColor, vcl::TColor, std::uint8_t);
    // One strip for the export and one for the method, of the same size and format so that their
    // rows can be compared byte by byte.
    std::array<vcl::TBitmap, 2> strips;
    for (auto& strip : strips) {
        strip.SetPixelFormat(vcl::pf24bit);
        strip.SetSize(16, 4);
    }
    Entry<Gradation>(package, "HGM.THistoGram.MakeGradation")(
        instance, &strips[0], vcl::RGB(0, 0, 0), vcl::RGB(255, 0, 0), hgm::gsVertical);
    instance->MakeGradation(strips[1], vcl::RGB(0, 0, 0), vcl::RGB(255, 0, 0), hgm::gsVertical);
    // Starts true and is only ever narrowed, so one differing row is enough to make the final
    // answer 0.
    bool same = true;
    for (int y = 0; y < 4; ++y) {
        // A row is 16 pixels of 3 bytes, which makes 48 bytes to compare.
        same = same &&
               std::equal(strips[0].ScanLine(y), strips[0].ScanLine(y) + 48, strips[1].ScanLine(y));
    }
    std::cout << "gradations equal: " << same << '\n';
    // Byte 47 is the red of the last pixel: 15 * 3 + 2, red being the third byte. The conversion
    // to int makes the stream print a number instead of a character.
    std::cout << "gradation right edge red: " << int{strips[0].ScanLine(0)[47]} << '\n';
}

// A 120x120 picture: every pixel's red is x, green 0, blue 255 - x.
void FillRamp(vcl::TBitmap& bmp) {
    // With x from 0 to 119 red runs from 0 to 119 and blue from 255 down to 136, so neither leaves
    // the range of a byte. Each red value occurs in 120 pixels, one per row, and green is 0 in all
    // 14400.
    bmp.SetPixelFormat(vcl::pf24bit);
    bmp.SetSize(120, 120);
    for (int y = 0; y < 120; ++y) {
        std::uint8_t* row = bmp.ScanLine(y);
        for (int x = 0; x < 120; ++x) {
            // Bytes lie in the order blue, green, red. Pixel x = 10 has blue 245 at byte 30, green
            // 0 at byte 31 and red 10 at byte 32.
            row[3 * x] = static_cast<std::uint8_t>(255 - x);
            row[3 * x + 1] = 0;
            row[3 * x + 2] = static_cast<std::uint8_t>(x);
        }
    }
}

// A 5x5 bitmap standing for "what the caller had before".
void Earlier(vcl::TBitmap& bmp) {
    // The size is the marker: 5x5 differs from the 258x111 of a chart, so a bitmap that was drawn
    // into can be told from one left alone.
    bmp.SetPixelFormat(vcl::pf24bit);
    bmp.SetSize(5, 5);
}

// Looks at the size only. A repaint that kept 5x5 would not be noticed here, which is why
// NullArgument also checks the pixels.
bool IsEarlier(const vcl::TBitmap& bmp) {
    return bmp.Width() == 5 && bmp.Height() == 5;
}

// Judges a finished chart by its size alone, without looking at what was drawn.
bool IsChart(const vcl::TBitmap& bmp) {
    return bmp.Width() == 258 && bmp.Height() == 111;
}

// First takes the method's results as the reference, then calls the export with one kind of
// unusual argument at a time. The outputs are reset to known markers before each null case, so
// what the export touched shows in the printed line.
void Histogram(const std::string& file) {
    vcl::TPackage package(file);
    using HistoGram =
        void (*)(hgm::THistoGram*, const vcl::TBitmap*, std::int32_t*, std::int32_t*, std::int32_t*,
                 std::int32_t*, vcl::TBitmap*, vcl::TBitmap*, vcl::TBitmap*, vcl::TBitmap*);
    const auto entry = Entry<HistoGram>(package, "HGM.THistoGram.GetHistoGram");
    const std::unique_ptr<vcl::TComponent> made(
        ClassExport(package, "HGM.THistoGram").Create(nullptr));
    auto* instance = static_cast<hgm::THistoGram*>(made.get());
    vcl::TBitmap source;
    FillRamp(source);

    // The method's own results, each channel into an array of its own.
    std::array<hgm::TChannelCounts, 4> expected{};
    // These charts serve as a reference only later, in the shared-array case, where the method
    // draws them anew.
    std::array<vcl::TBitmap, 4> expectedCharts;
    instance->GetHistoGram(source, expected[0], expected[1], expected[2], expected[3],
                           expectedCharts[0], expectedCharts[1], expectedCharts[2],
                           expectedCharts[3]);

    // Puts back the state "nothing written yet": every count 7 and every chart 5x5. It must run
    // before each null case, or results of the previous call would pass for results of the next.
    const auto fresh = [](std::array<hgm::TChannelCounts, 4>& counts,
                          std::array<vcl::TBitmap, 4>& charts) {
        for (auto& c : counts) c.fill(7);
        for (auto& chart : charts) Earlier(chart);
    };
    // True only if none of the counts in the four arrays has changed from the marker 7.
    const auto allSeven = [](const std::array<hgm::TChannelCounts, 4>& counts) {
        return std::all_of(counts.begin(), counts.end(), [](const hgm::TChannelCounts& c) {
            return std::all_of(c.begin(), c.end(), [](std::int32_t v) { return v == 7; });
        });
    };
    std::array<hgm::TChannelCounts, 4> counts{};
    std::array<vcl::TBitmap, 4> charts;

    fresh(counts, charts);
    // Everything but the source is valid, so a write before the source is checked would show in
    // the arrays or the charts.
    entry(instance, nullptr, counts[0].data(), counts[1].data(), counts[2].data(), counts[3].data(),
          &charts[0], &charts[1], &charts[2], &charts[3]);
    std::cout << "null source: arrays unchanged " << allSeven(counts) << ", charts unchanged "
              << std::all_of(charts.begin(), charts.end(), IsEarlier) << '\n';

    fresh(counts, charts);
    // Only the green array is missing. The red array comes before it in the argument list, so a
    // count done channel by channel without checking first would show there.
    entry(instance, &source, counts[0].data(), nullptr, counts[2].data(), counts[3].data(),
          &charts[0], &charts[1], &charts[2], &charts[3]);
    std::cout << "null array: arrays unchanged " << allSeven(counts) << ", charts unchanged "
              << std::all_of(charts.begin(), charts.end(), IsEarlier) << '\n';

    fresh(counts, charts);
    // All arrays are given but the green chart is not, which separates the counting from the
    // drawing.
    entry(instance, &source, counts[0].data(), counts[1].data(), counts[2].data(), counts[3].data(),
          &charts[0], nullptr, &charts[2], &charts[3]);
    // Reports the three stages apart: whether counting was completed, whether the chart before the
    // missing one was drawn, and whether the two after it were left at 5x5.
    std::cout << "null green chart: counts as the method " << (counts == expected) << ", red chart "
              << IsChart(charts[0]) << ", blue and bright unchanged "
              << (IsEarlier(charts[2]) && IsEarlier(charts[3])) << '\n';

    fresh(counts, charts);
    // With no chart to draw, the counts are the only output left to check.
    entry(instance, &source, counts[0].data(), counts[1].data(), counts[2].data(), counts[3].data(),
          nullptr, nullptr, nullptr, nullptr);
    std::cout << "no charts: counts as the method " << (counts == expected) << '\n';

    // One array for red and green, one for blue and brightness: the method itself, given the
    // same array twice, counts both channels into it.
    hgm::TChannelCounts redGreen{};
    hgm::TChannelCounts blueBright{};
    hgm::TChannelCounts methodRedGreen{};
    hgm::TChannelCounts methodBlueBright{};
    redGreen.fill(7);
    blueBright.fill(7);
    entry(instance, &source, redGreen.data(), redGreen.data(), blueBright.data(), blueBright.data(),
          &charts[0], &charts[1], &charts[2], &charts[3]);
    // Gives the method the same sharing, so counts and charts are compared under equal conditions.
    // This overwrites the reference charts drawn earlier.
    instance->GetHistoGram(source, methodRedGreen, methodRedGreen, methodBlueBright,
                           methodBlueBright, expectedCharts[0], expectedCharts[1],
                           expectedCharts[2], expectedCharts[3]);
    bool bothCounted = true;
    for (std::size_t v = 0; v < 256; ++v) {
        // The sum is worked out from the unshared reference counts. At v = 0 red has 120 pixels
        // and green 14400, so the shared array must hold 14520; at v = 50 it must hold 120 + 0.
        bothCounted = bothCounted && redGreen[v] == expected[0][v] + expected[1][v] &&
                      blueBright[v] == expected[2][v] + expected[3][v];
    }
    std::cout << "shared arrays: as the method "
              << (redGreen == methodRedGreen && blueBright == methodBlueBright)
              << ", both channels counted " << bothCounted << '\n';
    bool sameCharts = true;
    for (std::size_t i = 0; i < 4; ++i) {
        // Rows 0 to 110 are those of a chart 111 high, the height that IsChart expects.
        for (int y = 0; y < 111; ++y) {
            // Compares whole rows by RowBytes, so any bytes beyond the pixels must match too.
            sameCharts = sameCharts && std::equal(charts[i].ScanLine(y),
                                                  charts[i].ScanLine(y) + charts[i].RowBytes(),
                                                  expectedCharts[i].ScanLine(y));
        }
    }
    std::cout << "shared arrays: charts as the method " << sameCharts << '\n';
}

// One export called with one null argument, every other argument holding "what the caller had
// before"; a crash here ends the child, not the test runner.
void NullArgument(const std::string& file, const std::string& entry, const std::string& parameter) {
    // Loaded outside the try block below, so a failure to load or to find the class goes to main
    // and ends with status 1, apart from what the probed call raises.
    vcl::TPackage package(file);
    const std::unique_ptr<vcl::TComponent> made(
        ClassExport(package, "HGM.THistoGram").Create(nullptr));
    auto* instance = static_cast<hgm::THistoGram*>(made.get());
    // Replaces an argument by null when its name is the one asked for and passes it on otherwise.
    // A PARAMETER that matches no name leaves all arguments in place, and the call then runs as an
    // ordinary one.
    const auto pick = [&parameter](const char* name, auto* argument) {
        return parameter == name ? nullptr : argument;
    };
    vcl::TBitmap source;
    Fill(source);
    vcl::TBitmap target;
    Earlier(target);
    std::array<std::string, 4> texts;
    texts.fill("before");
    // Checks the bitmap and all four texts whichever export is called. An output that was swapped
    // for null is still in its first state, so it does not disturb the answer.
    const auto unchanged = [&] {
        bool same = IsEarlier(target);
        for (const std::string& text : texts) same = same && text == "before";
        // The 5x5 target of MakeGradation starts black: no band was painted over it.
        for (int y = 0; y < target.Height(); ++y) {
            same = same && std::all_of(target.ScanLine(y), target.ScanLine(y) + target.RowBytes(),
                                       [](std::uint8_t b) { return b == 0; });
        }
        return same;
    };
    // Only EInvalidOperation counts as an answer here; other exceptions pass on to main.
    try {
        if (entry == "MakeGradation") {
            using Gradation =
                void (*)(hgm::THistoGram*, vcl::TBitmap*, vcl::TColor, vcl::TColor, std::uint8_t);
            Entry<Gradation>(package, "HGM.THistoGram.MakeGradation")(
                pick("self", instance), pick("bmp", &target), vcl::RGB(0, 0, 0),
                vcl::RGB(255, 0, 0), hgm::gsVertical);
        } else if (entry == "GetBMPInfo") {
            using BMPInfo = void (*)(hgm::THistoGram*, const vcl::TBitmap*, vcl::TBitmap*,
                                     std::string*, std::string*, std::string*, std::string*);
            // The names given to pick are the ones a command line must use after the second colon,
            // such as pixelText.
            Entry<BMPInfo>(package, "HGM.THistoGram.GetBMPInfo")(
                pick("self", instance), pick("bmp", &source), pick("paletteBmp", &target),
                pick("paletteText", &texts[0]), pick("pixelText", &texts[1]),
                pick("byteText", &texts[2]), pick("bitText", &texts[3]));
        } else if (entry == "GetRGBCount") {
            using RGBCount = std::int32_t (*)(hgm::THistoGram*, const vcl::TBitmap*);
            Entry<RGBCount>(package, "HGM.THistoGram.GetRGBCount")(pick("self", instance),
                                                                   pick("bmp", &source));
        } else {
            // Thrown inside the try block, so an unknown ENTRY is printed as a raised
            // EInvalidOperation and the program goes on to its normal end.
            throw vcl::EInvalidOperation("no export " + entry + " is probed");
        }
        // Reached only when the export returned without throwing.
        std::cout << "raised: nothing\n";
    } catch (const vcl::EInvalidOperation& error) {
        std::cout << "raised: EInvalidOperation: " << error.what() << '\n';
    }
    // Printed in both cases, as a call that raises may still have written something first.
    std::cout << "others unchanged: " << unchanged() << '\n';
}

void Create(const std::string& file) {
    vcl::TPackage package(file);
    package.Register();
    std::cout << "palette: " << PaletteText() << '\n';
    using CreateEntry = vcl::TComponent* (*)(vcl::TComponent*);
    using DestroyEntry = void (*)(vcl::TComponent*);
    // Both entries are fetched before anything is made, so a missing one stops the probe with no
    // control left to free.
    const auto create = Entry<CreateEntry>(package, "HGM.THistoGramControl.Create");
    const auto destroy = Entry<DestroyEntry>(package, "HGM.THistoGramControl.Destroy");
    {
        vcl::TForm form(nullptr);
        // Taken after the form is made, so the difference printed further down is that of the
        // control and whatever it owns.
        const std::size_t before = vcl::LiveComponentCount();
        // The form is the owner, so the raw pointer needs no guard: if something throws before
        // destroy, the form still has charge of the control.
        vcl::TComponent* control = create(&form);
        std::cout << "created: " << control->ClassName() << '\n';
        std::cout << "owner is form: " << (control->Owner() == &form) << '\n';
        std::cout << "owned by control: " << control->ComponentCount() << '\n';
        // Compares addresses, not names: the probe links the same unit and has class objects of
        // its own, which bear the same names but are different objects.
        std::cout << "class object: "
                  << (&control->ClassType() == &ClassExport(package, "HGM.THistoGramControl"))
                  << '\n';
        // The control must leave its owner's list as it is freed, otherwise the form would free it
        // again at the end of the block. The next line prints what the form still owns.
        destroy(control);
        std::cout << "form owns after destroy: " << form.ComponentCount() << '\n';
        // Zero means that the control and everything it owned are gone.
        std::cout << "live change: " << vcl::LiveComponentCount() - before << '\n';
        // Freeing something else through the control's entry is refused, not done.
        vcl::TForm other(nullptr);
        try {
            destroy(&other);
            std::cout << "destroy of a form: done\n";
        } catch (const vcl::Exception& error) {
            std::cout << "destroy of a form: refused\n";
        }
    }
    // Both forms have ended with the block while the package is still loaded, so the count is not
    // affected by unloading.
    std::cout << "live components: " << vcl::LiveComponentCount() << '\n';
}

// Reads the package's descriptive data and cross-checks it: the same fact is reached along two
// routes, by exported name and through a pointer in a record, and the two addresses are compared.
void Records(const std::string& file) {
    vcl::TPackage package(file);
    for (const char* name : {"HGM.THistoGram", "HGM.THistoGramControl"}) {
        const vcl::TClass& cls = ClassExport(package, name);
        // The type information shares the class's symbol name and is told apart by its symbol
        // version, so a lookup by name alone would not select it.
        const void* info = package.VersionedSymbol(name, "VCLTYPEINFO");
        // The null test comes first because the next operand reads through the pointer. The symbol
        // is a variable holding the address, so what it holds is compared with the class's own
        // record.
        const bool same = info != nullptr &&
                          *static_cast<const vcl::TClassTypeInfo* const*>(info) == &cls.TypeInfo();
        std::cout << name << ": " << cls.UnitName() << "." << cls.ClassName() << " parent "
                  << cls.ClassParent()->ClassName() << ", type information reachable " << same
                  << '\n';
    }
    // One dereference, as this export is a variable that points to the enumeration's record.
    const auto* style = *Entry<const vcl::TEnumTypeInfo* const*>(package, "HGM.TNewGradStyle");
    std::cout << "HGM.TNewGradStyle: " << style->UnitName() << "." << style->Name() << " size "
              << style->OrdinalSize() << ", members";
    for (const std::string& m : style->MemberNames()) std::cout << " " << m;
    std::cout << '\n';

    using TableEntry = const vcl::TPackageInfoTable* (*)();
    // The package's name is the prefix under which the same functions are exported a second time.
    const std::string unit = package.Name();
    const auto* table = Entry<TableEntry>(package, "@GetPackageInfoTable")();
    // Both names must yield the same table address, not just tables with equal contents.
    std::cout << "tables agree: "
              << (table == Entry<TableEntry>(package, unit + ".@GetPackageInfoTable")()) << '\n';
    std::cout << "units:";
    for (int i = 0; i < table->UnitCount; ++i) std::cout << " " << table->UnitInfo[i].Name;
    std::cout << '\n';
    // Relies on the table having at least one unit; the last one is at UnitCount - 1.
    const auto& last = table->UnitInfo[table->UnitCount - 1];
    // Compares the entry points stored in the table with the addresses found by name, without
    // calling them.
    std::cout << "last unit sections are exports: "
              << (reinterpret_cast<void*>(last.Init) == package.Symbol("HGM.HGM") &&
                  reinterpret_cast<void*>(last.FInit) == package.Symbol("HGM.Finalization"))
              << '\n';
    // The versioned-name entries are the same load and unload as Initialize and Finalize.
    Entry<void (*)()>(package, unit + ".@PackageUnload")();
    // The unload entry undoes the initialization but the library stays mapped, so the table can
    // still be read and the load entry can still be looked up and called.
    std::cout << "after @PackageUnload initialized: " << vcl::IsPackageInitialized(*table) << '\n';
    Entry<void (*)()>(package, unit + ".@PackageLoad")();
    // Loading again also brings the package back to the initialized state before its destructor
    // runs.
    std::cout << "after @PackageLoad initialized: " << vcl::IsPackageInitialized(*table) << '\n';
}

// The probe's own copies of the unit's classes (it links the unit) take the names first.
void Clash(const std::string& file) {
    // Must come before the package is loaded: whichever class registers a name first holds it, and
    // here that has to be the host's.
    vcl::RegisterComponents("Host", {&hgm::THistoGramClass(), &hgm::THistoGramControlClass()});
    try {
        // Lives inside the try block, so when Register throws the package is destroyed before the
        // handler runs. The counts printed at the end then show what a refused package leaves
        // behind.
        vcl::TPackage package(file);
        package.Register();
        std::cout << "registered\n";
    } catch (const vcl::EComponentError& error) {
        std::cout << "refused: " << error.what() << '\n';
    }
    std::cout << "modules after: " << vcl::ModuleCount() << '\n';
    // The host's own entries should still be listed here, as they were there before the package.
    std::cout << "palette after: " << PaletteText() << '\n';
}

}  // namespace

// Exit status 0 means that the command ran to its end, 1 that an exception stopped it and 2 that
// the command line was wrong. Status 0 says nothing about the findings, which are in the printed
// lines.
int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr
            << "usage: package_probe "
               "lifecycle|analyse|create|records|clash|histogram|null:ENTRY:PARAMETER PACKAGE\n";
        return 2;
    }
    const std::string command = argv[1];
    // Unbuffered, so that what a resource module writes at unload lands between our lines.
    std::cout << std::unitbuf;
    try {
        if (command == "lifecycle") {
            Lifecycle(argv[2]);
        } else if (command == "analyse") {
            Analyse(argv[2]);
        } else if (command == "create") {
            Create(argv[2]);
        } else if (command == "records") {
            Records(argv[2]);
        } else if (command == "clash") {
            Clash(argv[2]);
        } else if (command == "histogram") {
            Histogram(argv[2]);
        } else if (command.rfind("null:", 0) == 0 && command.find(':', 5) != std::string::npos) {
            // The condition requires the prefix "null:" and a second colon. For
            // "null:GetBMPInfo:pixelText" that colon is at 15, so ENTRY is the 10 characters from
            // 5 and PARAMETER is all from 16 on.
            const std::size_t colon = command.find(':', 5);
            NullArgument(argv[2], command.substr(5, colon - 5), command.substr(colon + 1));
        } else {
            std::cerr << "package_probe: unknown command " << command << '\n';
            return 2;
        }
    } catch (const std::exception& error) {
        // Errors go to the error stream, which keeps the "key: value" output free of them. Lines
        // already printed stay valid.
        std::cerr << "package_probe: " << error.what() << '\n';
        return 1;
    }
    return 0;
}
