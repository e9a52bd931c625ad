#pragma once
// Base64 (RFC 4648, with padding), for embedding pictures in the report page as data URIs.
#include <cstdint>
#include <span>
#include <string>

namespace hgm::cli {

std::string Base64Encode(std::span<const std::uint8_t> bytes);

}  // namespace hgm::cli
