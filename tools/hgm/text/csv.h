#pragma once
// CSV fields as RFC 4180 writes them: quoted when they hold a comma, a quote or a line break,
// with quotes doubled.
#include <string>
#include <string_view>

namespace hgm::cli {

std::string CsvField(std::string_view text);

}  // namespace hgm::cli
