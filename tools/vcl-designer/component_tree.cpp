/*
 * Writes a component and everything below it, as indented text or as nested JSON. Both forms
 * recurse through Components, the ownership tree, and give the parent as a label, so a control
 * sits under its owner even when another control displays it. Each level uses dynamic_cast to find
 * which facts apply, so a derived class gets the facts of its bases as well. ComponentLabel
 * supplies the naming for both forms.
 */
#include "component_tree.h"

#include "hex_text.h"
#include "vcl/combo_box.h"
#include "vcl/control.h"
#include "vcl/win_control.h"

namespace designer {
namespace {

// One line for each component, indented two spaces a level: at depth 2 the line starts with four
// spaces. The tests are independent, so a combo box passes through the control facts before its
// items are added.
void Text(const vcl::TComponent& c, int depth, std::string& out) {
    out.append(static_cast<std::size_t>(depth) * 2, ' ');
    out += ComponentLabel(&c);
    out += "  owner " + ComponentLabel(c.Owner());
    if (const auto* control = dynamic_cast<const vcl::TControl*>(&c)) {
        out += ", parent " + ComponentLabel(control->Parent());
        out += ", at " + std::to_string(control->Left()) + "," + std::to_string(control->Top());
        out +=
            ", size " + std::to_string(control->Width()) + "x" + std::to_string(control->Height());
        out += ", colour " + ColourText(control->Color());
    }
    if (const auto* win = dynamic_cast<const vcl::TWinControl*>(&c)) {
        out += ", " + std::to_string(win->ControlCount()) + " child controls";
    }
    if (const auto* box = dynamic_cast<const vcl::TComboBox*>(&c)) {
        out += ", items [";
        bool first = true;
        for (const std::string& item : box->Items()) {
            out += (first ? "" : ", ") + item;
            first = false;
        }
        out += "]";
    }
    out += '\n';
    for (int i = 0; i < c.ComponentCount(); ++i) Text(*c.Components(i), depth + 1, out);
}

// A missing owner or parent becomes JSON null here, so a reader need not recognise the text
// "(none)".
void LabelOrNull(const vcl::TComponent* c, tools::JsonWriter& json) {
    if (c != nullptr) {
        json.String(ComponentLabel(c));
    } else {
        json.Null();
    }
}

}  // namespace

std::string ComponentLabel(const vcl::TComponent* c) {
    if (c == nullptr) return "(none)";
    // A label named Label1 gives "Label1: TLabel"; without its name it gives "TLabel".
    return c->Name().empty() ? c->ClassName() : c->Name() + ": " + c->ClassName();
}

std::string ColourText(vcl::TColor colour) {
    return tools::ColorValueHex(colour);
}

std::string ComponentTreeText(const vcl::TComponent& root) {
    std::string out;
    Text(root, 0, out);
    return out;
}

// Writes one complete object, so the writer must be at a place that takes a value: after a key or
// inside an array.
void WriteComponentTree(const vcl::TComponent& c, tools::JsonWriter& json) {
    json.BeginObject();
    json.Key("class").String(c.ClassName());
    json.Key("name").String(c.Name());
    json.Key("owner");
    LabelOrNull(c.Owner(), json);
    if (const auto* control = dynamic_cast<const vcl::TControl*>(&c)) {
        json.Key("parent");
        LabelOrNull(control->Parent(), json);
        json.Key("left").Int(control->Left());
        json.Key("top").Int(control->Top());
        json.Key("width").Int(control->Width());
        json.Key("height").Int(control->Height());
        json.Key("colour").String(ColourText(control->Color()));
    }
    if (const auto* win = dynamic_cast<const vcl::TWinControl*>(&c)) {
        // Labels are enough here: this lists who is displayed inside the control, while full
        // objects are nested by ownership under "components".
        json.Key("controls").BeginArray();
        for (int i = 0; i < win->ControlCount(); ++i) json.String(ComponentLabel(win->Controls(i)));
        json.EndArray();
    }
    if (const auto* box = dynamic_cast<const vcl::TComboBox*>(&c)) {
        json.Key("items").BeginArray();
        for (const std::string& item : box->Items()) json.String(item);
        json.EndArray();
    }
    json.Key("components").BeginArray();
    for (int i = 0; i < c.ComponentCount(); ++i) WriteComponentTree(*c.Components(i), json);
    json.EndArray();
    json.EndObject();
}

}  // namespace designer
