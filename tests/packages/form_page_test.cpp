// The designer's page, `vcl-designer place PACKAGE CLASS --html DIR`, parsed with libxml2's
// HTML parser: every component of the form the JSON record describes is drawn at its bounds
// inside its parent and tagged with its name and class, the combo box lists its items with none
// selected, the component tree beside it has the same shape, and the page needs nothing outside
// itself. The page is written whole or not at all.
#include <gtest/gtest.h>
#include <libxml/HTMLparser.h>
#include <libxml/tree.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "child_process.h"
#include "mini_json.h"
#include "package_paths.h"
#include "temp_folder.h"

namespace packages_test {
namespace {

using hgm_test::Json;
using hgm_test::ParseJson;

// Frees the whole tree, nodes included. The helpers below return bare node pointers into that
// tree, so they are valid only while the owning Document is alive.
struct DocumentDeleter {
    void operator()(xmlDoc* doc) const { xmlFreeDoc(doc); }
};
using Document = std::unique_ptr<xmlDoc, DocumentDeleter>;

Document ParseHtml(const std::string& text) {
    // The parser of libxml2 2.9 does not know HTML5's sectioning elements; it still builds them.
    return Document(htmlReadMemory(text.data(), static_cast<int>(text.size()), "index.html",
                                   "UTF-8",
                                   HTML_PARSE_NONET | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING));
}

// xmlGetProp returns a fresh copy, which is moved into a string and then released with xmlFree. A
// missing attribute and an empty one both give ""; where the difference matters, use HasAttribute.
std::string Attribute(const xmlNode* node, const char* name) {
    xmlChar* value = xmlGetProp(node, reinterpret_cast<const xmlChar*>(name));
    if (value == nullptr) return "";
    std::string text(reinterpret_cast<const char*>(value));
    xmlFree(value);
    return text;
}

bool HasAttribute(const xmlNode* node, const char* name) {
    return xmlHasProp(node, reinterpret_cast<const xmlChar*>(name)) != nullptr;
}

// The text of all descendants joined together, not just the node's own text. Comparing it with a
// label therefore also shows that nothing else is written inside the element.
std::string TextOf(const xmlNode* node) {
    xmlChar* value = xmlNodeGetContent(node);
    std::string text(reinterpret_cast<const char*>(value));
    xmlFree(value);
    return text;
}

// The type is tested first because text and comment nodes have names of their own in libxml2.
// Names are compared in lower case, the form the HTML parser gives them.
bool IsElement(const xmlNode* node, const char* name) {
    return node->type == XML_ELEMENT_NODE &&
           std::string(reinterpret_cast<const char*>(node->name)) == name;
}

// Padding both sides with a space makes the search match whole words: "combo field" becomes "
// combo field ", in which " field " is found, while a class such as "treetop" does not count as
// "tree".
bool HasClass(const xmlNode* node, const std::string& cls) {
    const std::string classes = " " + Attribute(node, "class") + " ";
    return classes.find(" " + cls + " ") != std::string::npos;
}

// Only elements, in document order. White space between tags becomes text nodes, which would
// otherwise upset the size comparisons and the pairing by index below.
std::vector<const xmlNode*> Children(const xmlNode* node) {
    std::vector<const xmlNode*> out;
    for (const xmlNode* c = node->children; c != nullptr; c = c->next) {
        if (c->type == XML_ELEMENT_NODE) out.push_back(c);
    }
    return out;
}

// Visits the node, its following siblings and everything beneath them, parents before children. A
// null node ends the loop at once, so an empty element needs no special case.
void Walk(const xmlNode* node, const std::function<void(const xmlNode*)>& visit) {
    for (const xmlNode* c = node; c != nullptr; c = c->next) {
        if (c->type != XML_ELEMENT_NODE) continue;
        visit(c);
        Walk(c->children, visit);
    }
}

// Matches come back in document order. A document without a root element gives an empty list.
std::vector<const xmlNode*> FindAll(const xmlDoc* doc,
                                    const std::function<bool(const xmlNode*)>& match) {
    std::vector<const xmlNode*> out;
    Walk(xmlDocGetRootElement(doc), [&](const xmlNode* n) {
        if (match(n)) out.push_back(n);
    });
    return out;
}

// Looks at direct children only and returns the first match, or null. A nested control's tag is
// thus never mistaken for the tag of the control around it.
const xmlNode* ChildWithClass(const xmlNode* node, const std::string& cls) {
    for (const xmlNode* c : Children(node)) {
        if (HasClass(c, cls)) return c;
    }
    return nullptr;
}

// A component named Panel1 of class TPanel gives "Panel1: TPanel", a nameless one just "TPanel".
// The record's "parent" entries use the same form, which is what lets ExpectDrawn compare them
// with a label.
std::string Label(const Json& component) {
    const std::string& name = component["name"].String;
    const std::string& cls = component["class"].String;
    return name.empty() ? cls : name + ": " + cls;
}

// The drawn element of a component: its own tag, its bounds, and those of its child controls
// drawn inside it, in the order of the record.
void ExpectDrawn(const xmlNode* element, const Json& component, bool isForm) {
    const std::string label = Label(component);
    SCOPED_TRACE(label);
    EXPECT_EQ(Attribute(element, "data-class"), component["class"].String);
    EXPECT_EQ(Attribute(element, "data-name"), component["name"].String);
    const xmlNode* tag = ChildWithClass(element, "tag");
    // A failed ASSERT leaves only this call, so the siblings of a component without a tag are
    // still checked by the caller.
    ASSERT_NE(tag, nullptr);
    EXPECT_EQ(TextOf(tag), label);
    const std::string style = Attribute(element, "style");
    // Builds a whole declaration such as "left:12px;". The closing "px;" keeps 12 from matching
    // inside "left:120px;". A fractional number is cut to its integer part.
    const auto px = [&](const char* key) {
        return std::string(key) + ":" + std::to_string(static_cast<int>(component[key].Number)) +
               "px;";
    };
    // For the form itself only the size is compared; left and top are required of the controls
    // inside it.
    if (!isForm) {
        EXPECT_NE(style.find(px("left")), std::string::npos) << style;
        EXPECT_NE(style.find(px("top")), std::string::npos) << style;
    }
    EXPECT_NE(style.find(px("width")), std::string::npos) << style;
    EXPECT_NE(style.find(px("height")), std::string::npos) << style;

    // The element also holds its tag and possibly other parts, so only children marked as controls
    // are paired with the record.
    std::vector<const xmlNode*> drawnChildren;
    for (const xmlNode* c : Children(element)) {
        if (HasClass(c, "control")) drawnChildren.push_back(c);
    }
    std::vector<const Json*> childControls;
    // Owning and parenting are different relations: the record lists what a component owns, and an
    // owned component is expected here only if its parent is this one. The kind is tested first
    // because an entry may have no parent text.
    for (const Json& owned : component["components"].Array) {
        if (owned.Has("parent") && owned["parent"].Kind == Json::Type::String &&
            owned["parent"].String == label) {
            childControls.push_back(&owned);
        }
    }
    // Must stop on a mismatch, since the loop indexes both lists with the same i.
    ASSERT_EQ(drawnChildren.size(), childControls.size());
    for (std::size_t i = 0; i < childControls.size(); ++i) {
        ExpectDrawn(drawnChildren[i], *childControls[i], false);
    }
}

// The tree beside the form: one item per component, nested as the owners nest.
void ExpectTree(const xmlNode* item, const Json& component) {
    SCOPED_TRACE(Label(component));
    ASSERT_TRUE(IsElement(item, "li"));
    const xmlNode* node = ChildWithClass(item, "node");
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(TextOf(node), Label(component));
    const auto& owned = component["components"].Array;
    const xmlNode* list = nullptr;
    for (const xmlNode* c : Children(item)) {
        if (IsElement(c, "ul")) list = c;
    }
    // A leaf must have no list at all; an empty "ul" would fail here.
    if (owned.empty()) {
        EXPECT_EQ(list, nullptr);
        return;
    }
    ASSERT_NE(list, nullptr);
    const auto items = Children(list);
    // Unlike the drawing, the tree shows every owned component, whether or not it has a parent, so
    // the sizes are compared without filtering.
    ASSERT_EQ(items.size(), owned.size());
    for (std::size_t i = 0; i < owned.size(); ++i) ExpectTree(items[i], owned[i]);
}

// One row per package: the class to place and how many combo boxes its form should show. The count
// also chooses the test's name in EditionName.
struct Edition {
    std::string package;
    std::string className;
    std::size_t comboBoxes;
};

class FormPage : public ::testing::TestWithParam<Edition> {};

TEST_P(FormPage, DrawsTheRecordedFormAndItsTree) {
    const Edition& edition = GetParam();
    const fixtures::TempFolder dir;
    // The test does not create this folder, so the designer has to.
    const std::string folder = (dir.Path() / "view").string();
    const ChildResult page =
        RunChild({kDesigner, "place", edition.package, edition.className, "--html", folder});
    ASSERT_EQ(page.exitCode, 0) << page.err;
    // The report on standard output is the one without a page.
    const ChildResult plain = RunChild({kDesigner, "place", edition.package, edition.className});
    EXPECT_EQ(page.out, plain.out);
    const ChildResult json =
        RunChild({kDesigner, "--json", "place", edition.package, edition.className});
    ASSERT_EQ(json.exitCode, 0) << json.err;
    // Held by value, because the parsed document is a temporary that is gone after this statement.
    const Json form = ParseJson(json.out)["form"];

    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        files.push_back(entry.path().filename().string());
    }
    // An exact comparison, so a temporary file left behind by the writing would fail too.
    EXPECT_EQ(files, std::vector<std::string>{"index.html"});
    const std::string html = ReadBytes(folder + "/index.html");
    const Document doc = ParseHtml(html);
    ASSERT_NE(doc, nullptr);

    const auto forms = FindAll(doc.get(), [](const xmlNode* n) { return HasClass(n, "form"); });
    ASSERT_EQ(forms.size(), 1u);
    ExpectDrawn(forms[0], form, true);

    const auto trees = FindAll(
        doc.get(), [](const xmlNode* n) { return IsElement(n, "aside") && HasClass(n, "tree"); });
    ASSERT_EQ(trees.size(), 1u);
    const xmlNode* list = nullptr;
    for (const xmlNode* c : Children(trees[0])) {
        if (IsElement(c, "ul")) list = c;
    }
    ASSERT_NE(list, nullptr);
    // The outermost list has a single item, the form; everything else nests below it.
    ASSERT_EQ(Children(list).size(), 1u);
    ExpectTree(Children(list)[0], form);

    // The combo box shows its four channel names, none of them selected.
    const auto boxes = FindAll(doc.get(), [](const xmlNode* n) { return HasClass(n, "combo"); });
    // With no combo box expected, this asserts that no element has the class, and the loop does
    // not run.
    ASSERT_EQ(boxes.size(), edition.comboBoxes);
    for (const xmlNode* box : boxes) {
        EXPECT_EQ(TextOf(ChildWithClass(box, "field")), "");
        const xmlNode* items = ChildWithClass(box, "items");
        ASSERT_NE(items, nullptr);
        // -1 is the VCL's ItemIndex for "nothing selected".
        EXPECT_EQ(Attribute(items, "data-item-index"), "-1");
        std::vector<std::string> names;
        for (const xmlNode* item : Children(items)) {
            names.push_back(TextOf(item));
            EXPECT_FALSE(HasClass(item, "selected"));
        }
        EXPECT_EQ(names, (std::vector<std::string>{"輝度", "赤色", "緑色", "青色"}));
    }

    // Self-contained: no reference to any other file, no script; the reader's colour scheme.
    const auto outside = FindAll(doc.get(), [](const xmlNode* n) {
        return HasAttribute(n, "src") || HasAttribute(n, "href") || IsElement(n, "script") ||
               IsElement(n, "link") || IsElement(n, "iframe");
    });
    EXPECT_TRUE(outside.empty());
    // The style sheet is plain text to the HTML parser, so references made from CSS are looked for
    // in the raw page instead of the tree.
    EXPECT_EQ(html.find("url("), std::string::npos);
    EXPECT_EQ(html.find("@import"), std::string::npos);
    EXPECT_NE(html.find("@media (prefers-color-scheme: dark)"), std::string::npos);
    // The page contains Japanese text, which a browser could misread if the encoding were not
    // declared.
    const auto charset = FindAll(doc.get(), [](const xmlNode* n) {
        return IsElement(n, "meta") && Attribute(n, "charset") == "utf-8";
    });
    EXPECT_EQ(charset.size(), 1u);
}

// GoogleTest needs distinct names within a suite, so a further row would need more than the combo
// box count to tell it apart.
std::string EditionName(const ::testing::TestParamInfo<Edition>& row) {
    return row.param.comboBoxes != 0 ? "Full" : "Basic";
}

INSTANTIATE_TEST_SUITE_P(Designer, FormPage,
                         ::testing::Values(Edition{kHgmPanel, "THistoGramControl", 1},
                                           Edition{kHgmBasic, "THistoGram", 0}),
                         EditionName);

// A page that exists is replaced whole; a refusal or a folder that cannot be made writes
// nothing and leaves what was there.
TEST(Designer, FormPageIsWrittenWholeOrNotAtAll) {
    const fixtures::TempFolder dir;
    const auto folder = dir.Path() / "view";
    std::filesystem::create_directory(folder);
    // Known old content, which makes it visible whether a run touched the page.
    dir.Write("view/index.html", "an older page");
    const ChildResult refused =
        RunChild({kDesigner, "place", kHgmPanel, "TNoSuchThing", "--html", folder.string()});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_EQ(ReadBytes(folder / "index.html"), "an older page");

    const ChildResult placed =
        RunChild({kDesigner, "place", kHgmPanel, "THistoGramControl", "--html", folder.string()});
    EXPECT_EQ(placed.exitCode, 0) << placed.err;
    // The old page does not contain this name, so finding it proves the replacement.
    EXPECT_NE(ReadBytes(folder / "index.html").find("HistoGramControl1"), std::string::npos);
    // Exactly one entry: the new page took the old one's place and nothing was left beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder),
                            std::filesystem::directory_iterator()),
              1);

    // A regular file already has the name, so no folder can be made there.
    const std::string notAFolder = dir.Write("plain", "a file, not a folder").string();
    const ChildResult blocked =
        RunChild({kDesigner, "place", kHgmPanel, "THistoGramControl", "--html", notAFolder});
    EXPECT_EQ(blocked.exitCode, 1);
    EXPECT_EQ(blocked.out, "");
    // rfind with position 0 matches only at the start, making this a prefix test: the message must
    // open with the program and the path.
    EXPECT_EQ(blocked.err.rfind("vcl-designer: " + notAFolder + ": ", 0), 0u) << blocked.err;
    EXPECT_EQ(ReadBytes(notAFolder), "a file, not a folder");

    // An option given to a command that does not take it exits with 2, unlike the failures above,
    // which exit with 1.
    const ChildResult misplaced = RunChild({kDesigner, "palette", kHgmPanel, "--html", notAFolder});
    EXPECT_EQ(misplaced.exitCode, 2);
}

}  // namespace
}  // namespace packages_test
