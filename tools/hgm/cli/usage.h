#pragma once
// The help texts of the tool and of each command.
#include <string_view>

namespace hgm::cli {

const char* ToolUsage() noexcept;
// The usage of one command, or nullptr for a name that is not a command.
const char* CommandUsage(std::string_view command) noexcept;

}  // namespace hgm::cli
