/*
 * Describes a component and everything it owns, as indented text or as nested JSON. Both forms
 * recurse through Components, the ownership relation, so a component is written out under its
 * owner; parents and child controls appear only as labels or counts. dynamic_cast decides which
 * details apply: position, size and colour for a control, child controls for a TWinControl, items
 * for a combo box.
 */
#include "component_tree.h"

#include <cstdio>

#include "json.h"
#include "vcl/combo_box.h"
#include "vcl/control.h"
#include "vcl/win_control.h"

namespace designer {
namespace {

// Accepts null, since a root may have no owner and a control no parent. An unnamed component shows
// its class alone, a named one reads like "Button1: TButton".
std::string Label(const vcl::TComponent* c) {
    if (c == nullptr) return "(none)";
    return c->Name().empty() ? c->ClassName() : c->Name() + ": " + c->ClassName();
}

std::string ColourText(vcl::TColor colour) {
    char text[16];
    // Eight hex digits with leading zeros: the value 255 gives $000000FF. With the dollar sign and
    // the terminator that takes 10 of the 16 bytes.
    std::snprintf(text, sizeof text, "$%08X", static_cast<unsigned>(colour));
    return text;
}

std::vector<std::string> ItemsOf(const vcl::TComponent& c) {
    std::vector<std::string> items;
    if (const auto* box = dynamic_cast<const vcl::TComboBox*>(&c)) {
        for (const std::string& item : box->Items()) items.push_back(item);
    }
    return items;
}

void Text(const vcl::TComponent& c, int depth, std::string& out) {
    out.append(static_cast<std::size_t>(depth) * 2, ' ');
    out += Label(&c);
    out += "  owner " + Label(c.Owner());
    if (const auto* control = dynamic_cast<const vcl::TControl*>(&c)) {
        out += ", parent " + Label(control->Parent());
        out += ", at " + std::to_string(control->Left()) + "," + std::to_string(control->Top());
        out +=
            ", size " + std::to_string(control->Width()) + "x" + std::to_string(control->Height());
        out += ", colour " + ColourText(control->Color());
    }
    if (const auto* win = dynamic_cast<const vcl::TWinControl*>(&c)) {
        out += ", " + std::to_string(win->ControlCount()) + " child controls";
    }
    const auto items = ItemsOf(c);
    // The type is tested, not the list, so an empty combo box still shows "items []" and other
    // components show no items at all.
    if (dynamic_cast<const vcl::TComboBox*>(&c) != nullptr) {
        out += ", items [";
        for (std::size_t i = 0; i < items.size(); ++i) out += (i ? ", " : "") + items[i];
        out += "]";
    }
    out += '\n';
    for (int i = 0; i < c.ComponentCount(); ++i) Text(*c.Components(i), depth + 1, out);
}

std::string Json(const vcl::TComponent& c) {
    std::string out = "{\"class\": " + JsonString(c.ClassName());
    out += ", \"name\": " + JsonString(c.Name());
    out += ", \"owner\": " + (c.Owner() ? JsonString(Label(c.Owner())) : std::string("null"));
    if (const auto* control = dynamic_cast<const vcl::TControl*>(&c)) {
        out += ", \"parent\": " +
               (control->Parent() ? JsonString(Label(control->Parent())) : std::string("null"));
        out += ", \"left\": " + std::to_string(control->Left());
        out += ", \"top\": " + std::to_string(control->Top());
        out += ", \"width\": " + std::to_string(control->Width());
        out += ", \"height\": " + std::to_string(control->Height());
        out += ", \"colour\": " + JsonString(ColourText(control->Color()));
    }
    if (const auto* win = dynamic_cast<const vcl::TWinControl*>(&c)) {
        std::vector<std::string> children;
        for (int i = 0; i < win->ControlCount(); ++i) {
            // Labels only: expanding the children here would repeat those that are also among the
            // owned components below.
            children.push_back(JsonString(Label(win->Controls(i))));
        }
        out += ", \"controls\": " + JsonList(children);
    }
    if (dynamic_cast<const vcl::TComboBox*>(&c) != nullptr)
        out += ", \"items\": " + JsonStrings(ItemsOf(c));
    std::vector<std::string> owned;
    for (int i = 0; i < c.ComponentCount(); ++i) owned.push_back(Json(*c.Components(i)));
    out += ", \"components\": " + JsonList(owned) + "}";
    return out;
}

}  // namespace

std::string ComponentTreeText(const vcl::TComponent& root) {
    std::string out;
    Text(root, 0, out);
    return out;
}

std::string ComponentTreeJson(const vcl::TComponent& root) {
    return Json(root);
}

}  // namespace designer
