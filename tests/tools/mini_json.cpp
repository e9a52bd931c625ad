/*
 * Reads JSON text with nlohmann's parser and copies the result into the plain Json tree, so
 * callers never handle the library's types. ParseJson parses with a callback that refuses repeated
 * keys, then Convert walks the parsed tree recursively. What the parser rejects leaves here as
 * std::runtime_error, the same type the other refusals throw. ParseOnlyRecord puts a check of the
 * outer shape on top.
 */
#include "mini_json.h"

#include <nlohmann/json.hpp>
#include <set>
#include <stdexcept>

namespace hgm_test {
namespace {

using Parsed = nlohmann::json;

Json Convert(const Parsed& in) {
    Json out;
    switch (in.type()) {
        case Parsed::value_t::null:
            break;
        case Parsed::value_t::boolean:
            out.Kind = Json::Type::Bool;
            out.Bool = in.get<bool>();
            break;
        // All three number kinds become one double, so an integer beyond 2^53 may be rounded.
        case Parsed::value_t::number_integer:
        case Parsed::value_t::number_unsigned:
        case Parsed::value_t::number_float:
            out.Kind = Json::Type::Number;
            out.Number = in.get<double>();
            break;
        case Parsed::value_t::string:
            out.Kind = Json::Type::String;
            out.String = in.get<std::string>();
            break;
        case Parsed::value_t::array:
            out.Kind = Json::Type::Array;
            for (const Parsed& item : in) out.Array.push_back(Convert(item));
            break;
        case Parsed::value_t::object:
            out.Kind = Json::Type::Object;
            // emplace would drop a second equal key silently, but the parse has already refused
            // repeats.
            for (const auto& [key, value] : in.items()) out.Object.emplace(key, Convert(value));
            break;
        default:
            throw std::runtime_error("JSON: a value of no JSON type");
    }
    return out;
}

}  // namespace

const Json& Json::operator[](const std::string& key) const {
    const auto it = Object.find(key);
    if (it == Object.end()) throw std::runtime_error("JSON: no key " + key);
    return it->second;
}

Json ParseJson(const std::string& text) {
    // The parser keeps the last of two equal keys; a writer that repeats one is at fault, so
    // each open object's keys are tracked and a repeat refused.
    std::vector<std::set<std::string>> keys;
    // The sets form a stack, one for each object still open. In {"o": {"k": 1}, "p": {"k": 2}} the
    // set holding the first k is popped before p opens, so the second k is no repeat.
    const Parsed::parser_callback_t noteKeys = [&keys](int, Parsed::parse_event_t event,
                                                       Parsed& parsed) {
        if (event == Parsed::parse_event_t::object_start) keys.emplace_back();
        if (event == Parsed::parse_event_t::object_end) keys.pop_back();
        if (event == Parsed::parse_event_t::key &&
            !keys.back().insert(parsed.get<std::string>()).second) {
            throw std::runtime_error("JSON: duplicate key " + parsed.get<std::string>());
        }
        // Returning false would make the parser discard the value.
        return true;
    };
    try {
        return Convert(Parsed::parse(text, noteKeys));
    } catch (const Parsed::exception& e) {
        // The callback's duplicate-key error is not a Parsed::exception, so it passes this handler
        // with its message unchanged.
        throw std::runtime_error(std::string("JSON: ") + e.what());
    }
}

Json ParseOnlyRecord(const std::string& text) {
    Json parsed = ParseJson(text);
    if (parsed.Kind != Json::Type::Array || parsed.Array.size() != 1) {
        throw std::runtime_error("not an array of one record: " + text);
    }
    return std::move(parsed.Array[0]);
}

}  // namespace hgm_test
