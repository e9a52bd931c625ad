#pragma once
// Embedded colour profiles (TPictureFacts::IccProfile) described for people.
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace vcl {

// The profile's own description text ("sRGB IEC61966-2.1", "Display P3"...), read with liblcms2
// as ASCII (other characters become '?') and without surrounding white space; nullopt when the
// bytes are not a profile liblcms2 can parse, or the profile describes itself with no text.
// Safe to call from several threads at once.
std::optional<std::string> IccProfileDescription(std::span<const std::uint8_t> profile);

}  // namespace vcl
