#include "mini_json.h"

#include <cstdlib>
#include <stdexcept>

namespace hgm_test {
namespace {

class Parser {
  public:
    explicit Parser(const std::string& text) : text_(text) {}

    Json Document() {
        Json value = Value();
        SkipSpace();
        if (at_ != text_.size()) Fail("text after the value");
        return value;
    }

  private:
    [[noreturn]] void Fail(const std::string& what) const {
        throw std::runtime_error("JSON: " + what + " at offset " + std::to_string(at_));
    }
    void SkipSpace() {
        while (at_ < text_.size() && (text_[at_] == ' ' || text_[at_] == '\n' ||
                                      text_[at_] == '\t' || text_[at_] == '\r')) {
            ++at_;
        }
    }
    bool Take(char c) {
        SkipSpace();
        if (at_ < text_.size() && text_[at_] == c) return ++at_, true;
        return false;
    }
    void Expect(char c) {
        if (!Take(c)) Fail(std::string("expected '") + c + "'");
    }
    bool TakeWord(const char* word) {
        const std::string w(word);
        if (text_.compare(at_, w.size(), w) == 0) return at_ += w.size(), true;
        return false;
    }

    Json Value() {
        SkipSpace();
        if (at_ >= text_.size()) Fail("unexpected end");
        Json v;
        const char c = text_[at_];
        if (c == '{') {
            ++at_;
            v.Kind = Json::Type::Object;
            if (Take('}')) return v;
            do {
                SkipSpace();
                const std::string key = StringLiteral();
                Expect(':');
                if (!v.Object.emplace(key, Value()).second) Fail("duplicate key " + key);
            } while (Take(','));
            Expect('}');
        } else if (c == '[') {
            ++at_;
            v.Kind = Json::Type::Array;
            if (Take(']')) return v;
            do v.Array.push_back(Value());
            while (Take(','));
            Expect(']');
        } else if (c == '"') {
            v.Kind = Json::Type::String;
            v.String = StringLiteral();
        } else if (TakeWord("true") || TakeWord("false")) {
            v.Kind = Json::Type::Bool;
            v.Bool = text_[at_ - 1] == 'e' && text_[at_ - 2] == 'u';
        } else if (TakeWord("null")) {
            v.Kind = Json::Type::Null;
        } else {
            const char* start = text_.c_str() + at_;
            char* end = nullptr;
            if (!(c == '-' || (c >= '0' && c <= '9'))) Fail("unexpected character");
            v.Kind = Json::Type::Number;
            v.Number = std::strtod(start, &end);
            at_ += static_cast<std::size_t>(end - start);
        }
        return v;
    }

    std::string StringLiteral() {
        if (at_ >= text_.size() || text_[at_] != '"') Fail("expected a string");
        ++at_;
        std::string out;
        for (;;) {
            if (at_ >= text_.size()) Fail("unterminated string");
            const auto c = static_cast<unsigned char>(text_[at_++]);
            if (c == '"') return out;
            if (c < 0x20) Fail("raw control character in a string");
            if (c != '\\') {
                out += static_cast<char>(c);
                continue;
            }
            if (at_ >= text_.size()) Fail("unterminated escape");
            const char e = text_[at_++];
            switch (e) {
                case '"':
                    out += '"';
                    break;
                case '\\':
                    out += '\\';
                    break;
                case '/':
                    out += '/';
                    break;
                case 'b':
                    out += '\b';
                    break;
                case 'f':
                    out += '\f';
                    break;
                case 'n':
                    out += '\n';
                    break;
                case 'r':
                    out += '\r';
                    break;
                case 't':
                    out += '\t';
                    break;
                case 'u': {
                    if (at_ + 4 > text_.size()) Fail("short \\u escape");
                    const unsigned cp =
                        static_cast<unsigned>(std::stoul(text_.substr(at_, 4), nullptr, 16));
                    at_ += 4;
                    if (cp < 0x80) {
                        out += static_cast<char>(cp);
                    } else if (cp < 0x800) {
                        out += static_cast<char>(0xC0 | (cp >> 6));
                        out += static_cast<char>(0x80 | (cp & 0x3F));
                    } else {
                        out += static_cast<char>(0xE0 | (cp >> 12));
                        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
                        out += static_cast<char>(0x80 | (cp & 0x3F));
                    }
                    break;
                }
                default:
                    Fail("unknown escape");
            }
        }
    }

    const std::string& text_;
    std::size_t at_ = 0;
};

}  // namespace

const Json& Json::operator[](const std::string& key) const {
    const auto it = Object.find(key);
    if (it == Object.end()) throw std::runtime_error("JSON: no key " + key);
    return it->second;
}

Json ParseJson(const std::string& text) {
    return Parser(text).Document();
}

}  // namespace hgm_test
