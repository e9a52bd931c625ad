/*
 * Builds one HTML page as a string, with a drawing of the form and its component tree side by
 * side. DrawControl recurses through Controls, the parent relation, because positions depend on
 * it; TreeNode recurses through Components, the owner relation. A component that is not a control
 * therefore shows up in the tree but not in the drawing. FormPage puts the document around both
 * and embeds the style, whose selectors must match the class names the two functions write.
 */
#include "form_page.h"

#include "component_tree.h"
#include "hex_text.h"
#include "html_text.h"
#include "vcl/combo_box.h"
#include "vcl/image.h"
#include "vcl/label.h"
#include "vcl/panel.h"
#include "vcl/win_control.h"

namespace designer {
namespace {

using tools::HtmlEscape;

// Sizes match the toolkit's because border-box counts a border inside the width: a panel 100 wide
// stays 100px. Each .control is absolute and so placed relative to the div of its parent. The
// form's tag sits 16px above the form, and the 18px top padding of .designer makes room for it,
// since overflow: auto would otherwise cut it off.
constexpr const char* kStyle = R"css(
:root {
  color-scheme: light dark;
  --page: #f6f7f9; --text: #1c1e21; --muted: #5b616b; --line: #c9ced6;
  --tag: #1d5bbf; --tag-text: #ffffff; --outline: rgba(29, 91, 191, 0.55);
}
@media (prefers-color-scheme: dark) {
  :root {
    --page: #15171b; --text: #e4e6ea; --muted: #a2a8b3; --line: #3a3f48;
    --tag: #8ab4ff; --tag-text: #0c1424; --outline: rgba(138, 180, 255, 0.7);
  }
}
* { box-sizing: border-box; }
body { margin: 0; padding: 16px 20px; background: var(--page); color: var(--text);
       font: 14px/1.45 system-ui, sans-serif; }
h1 { font-size: 18px; margin: 0 0 2px; }
h2 { font-size: 15px; margin: 0 0 8px; }
header p { margin: 0 0 16px; color: var(--muted); }
main { display: flex; flex-wrap: wrap; gap: 24px; align-items: flex-start; }
.designer { flex: 0 0 auto; overflow: auto; max-width: 100%; padding: 18px 2px 80px; }
.tree { flex: 1 1 320px; min-width: 280px; }
.form { position: relative; border: 1px solid var(--line); color: #000000;
        box-shadow: 0 1px 4px rgba(0, 0, 0, 0.25); }
.control { position: absolute; outline: 1px dashed var(--outline); outline-offset: -1px;
           color: #000000; }
.panel { border: 1px solid #a0a0a0; }
.image { background-image: repeating-linear-gradient(45deg, rgba(0, 0, 0, 0.07) 0 6px,
                                                      transparent 6px 12px); }
.label .text { position: absolute; left: 0; top: 0; white-space: nowrap; font-size: 11px; }
.combo { border: 1px solid #7a7a7a; }
.combo .arrow { position: absolute; right: 0; top: 0; bottom: 0; width: 17px;
                border-left: 1px solid #c0c0c0; background: #e8e8e8; text-align: center;
                font-size: 10px; line-height: 19px; }
.combo .items { position: absolute; left: -1px; right: -1px; top: 100%; margin: 0; padding: 0;
                list-style: none; background: #ffffff; border: 1px solid #7a7a7a;
                font-size: 12px; }
.combo .items li { padding: 0 4px; line-height: 16px; }
.tag { position: absolute; left: 0; top: 0; z-index: 1; padding: 0 3px; border-radius: 2px;
       background: var(--tag); color: var(--tag-text); white-space: nowrap;
       font: 10px/14px ui-monospace, monospace; pointer-events: none; }
.form > .tag { top: -16px; left: -1px; }
.image > .tag { left: auto; top: auto; right: 0; bottom: 0; }
.label > .tag { top: auto; bottom: 100%; }
.combo > .tag { left: auto; right: 100%; margin-right: 4px; }
.tree ul { list-style: none; margin: 0; padding-left: 18px; }
.tree > ul { padding-left: 0; }
.tree li { margin: 2px 0; }
.tree .node { font-weight: 600; }
.tree .facts { color: var(--muted); font-size: 12px; }
)css";

std::string Px(int value) {
    return std::to_string(value) + "px";
}

// The toolkit's colours are $00BBGGRR; CSS wants #RRGGBB.
std::string CssColour(vcl::TColor colour) {
    return tools::ColorValueAsRgbHex(colour);
}

// Picks the CSS class by the first type that matches, so a class derived from TPanel is drawn as a
// panel. "other" has no rule of its own in kStyle and gets the plain .control look.
const char* Kind(const vcl::TControl& control) {
    if (dynamic_cast<const vcl::TForm*>(&control) != nullptr) return "form";
    if (dynamic_cast<const vcl::TComboBox*>(&control) != nullptr) return "combo";
    if (dynamic_cast<const vcl::TLabel*>(&control) != nullptr) return "label";
    if (dynamic_cast<const vcl::TImage*>(&control) != nullptr) return "image";
    if (dynamic_cast<const vcl::TPanel*>(&control) != nullptr) return "panel";
    return "other";
}

// Appends a div for the control with its children's divs inside it, so the nesting in the page
// mirrors the parent relation. Text taken from components goes through HtmlEscape before it enters
// an attribute or the body.
void DrawControl(const vcl::TControl& control, std::string& html) {
    const char* kind = Kind(control);
    const bool isForm = dynamic_cast<const vcl::TForm*>(&control) != nullptr;
    html += "<div class=\"";
    html += isForm ? "form" : std::string("control ") + kind;
    html += "\" data-class=\"" + HtmlEscape(control.ClassName()) + "\" data-name=\"" +
            HtmlEscape(control.Name()) + "\" style=\"";
    // The form is the reference point for its controls and stays where the page layout puts it, so
    // its own Left and Top are left out.
    if (!isForm) html += "left:" + Px(control.Left()) + ";top:" + Px(control.Top()) + ";";
    html += "width:" + Px(control.Width()) + ";height:" + Px(control.Height()) + ";";
    // A label shows its parent through it; everything else is painted in its own colour.
    if (std::string_view(kind) != "label") {
        html += "background-color:" + CssColour(control.Color()) + ";";
    }
    html += "\">";
    html += "<span class=\"tag\">" + HtmlEscape(ComponentLabel(&control)) + "</span>";
    if (const auto* label = dynamic_cast<const vcl::TLabel*>(&control)) {
        html += "<span class=\"text\">" + HtmlEscape(label->Caption()) + "</span>";
    }
    if (const auto* box = dynamic_cast<const vcl::TComboBox*>(&control)) {
        // A negative index means no selection: the field stays empty, no item below matches it,
        // and data-item-index still carries the number. With index 1 of three items, the field
        // shows the second item and the second li is marked as selected.
        const int selected = box->ItemIndex();
        html += "<span class=\"field\">";
        if (selected >= 0) html += HtmlEscape(box->Items()[selected]);
        html += "</span><span class=\"arrow\" aria-hidden=\"true\">&#9662;</span>";
        html += "<ol class=\"items\" data-item-index=\"" + std::to_string(selected) + "\">";
        for (int i = 0; i < box->Items().Count(); ++i) {
            html += i == selected ? "<li class=\"selected\">" : "<li>";
            html += HtmlEscape(box->Items()[i]) + "</li>";
        }
        html += "</ol>";
    }
    if (const auto* win = dynamic_cast<const vcl::TWinControl*>(&control)) {
        // Children come after the control's own tag and text. Among siblings a later one paints
        // over an earlier one where they overlap, so the order of Controls shows in the picture.
        for (int i = 0; i < win->ControlCount(); ++i) DrawControl(*win->Controls(i), html);
    }
    html += "</div>\n";
}

// Writes one li and expects the caller to have opened the ul around it, as FormPage does for the
// root.
void TreeNode(const vcl::TComponent& c, std::string& html) {
    html += "<li data-class=\"" + HtmlEscape(c.ClassName()) + "\" data-name=\"" +
            HtmlEscape(c.Name()) + "\"><span class=\"node\">" + HtmlEscape(ComponentLabel(&c)) +
            "</span> <span class=\"facts\">owner " + HtmlEscape(ComponentLabel(c.Owner()));
    if (const auto* control = dynamic_cast<const vcl::TControl*>(&c)) {
        html += ", parent " + HtmlEscape(ComponentLabel(control->Parent())) + ", at " +
                std::to_string(control->Left()) + "," + std::to_string(control->Top()) + ", size " +
                std::to_string(control->Width()) + "x" + std::to_string(control->Height()) +
                ", colour " + ColourText(control->Color());
    }
    if (const auto* box = dynamic_cast<const vcl::TComboBox*>(&c)) {
        html += ", items ";
        for (int i = 0; i < box->Items().Count(); ++i) {
            html += (i > 0 ? ", " : "") + HtmlEscape(box->Items()[i]);
        }
    }
    html += "</span>";
    // The nested list goes inside this li, and is left out for a component that owns nothing so
    // that no empty ul appears.
    if (c.ComponentCount() > 0) {
        html += "\n<ul>\n";
        for (int i = 0; i < c.ComponentCount(); ++i) TreeNode(*c.Components(i), html);
        html += "</ul>\n";
    }
    html += "</li>\n";
}

}  // namespace

// Needs a live form, since both walks read its components; the returned string holds no reference
// to them. Placing a TLabel on a form named Form1 gives the title "TLabel on Form1: TForm".
std::string FormPage(const vcl::TForm& form, const PageFacts& facts) {
    const std::string title = facts.placedClass + " on " + ComponentLabel(&form);
    std::string html = "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n";
    html += "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n";
    html += "<meta name=\"color-scheme\" content=\"light dark\">\n";
    // kStyle goes in as it is, without HtmlEscape: character references are not decoded inside a
    // style element, so an escaped ">" would break the child selectors.
    html += "<title>" + HtmlEscape(title) + "</title>\n<style>" + kStyle + "</style>\n";
    html += "</head>\n<body>\n<header>\n<h1>" + HtmlEscape(title) + "</h1>\n";
    html += "<p>from package <strong>" + HtmlEscape(facts.package) + "</strong> (" +
            HtmlEscape(facts.file) + ")</p>\n</header>\n<main>\n";
    html += "<section class=\"designer\" aria-label=\"Form\">\n";
    DrawControl(form, html);
    html += "</section>\n<aside class=\"tree\" aria-label=\"Component tree\">\n";
    html += "<h2>Components</h2>\n<ul>\n";
    TreeNode(form, html);
    html += "</ul>\n</aside>\n</main>\n</body>\n</html>\n";
    return html;
}

}  // namespace designer
