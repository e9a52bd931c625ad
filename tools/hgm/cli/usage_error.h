#pragma once
// UsageError: a command line the tool cannot act on. It carries the command whose usage to show.
#include <string>

#include "vcl/exception.h"

namespace hgm::cli {

class UsageError : public vcl::Exception {
  public:
    UsageError(std::string command, const std::string& message)
        : vcl::Exception(message), command_(std::move(command)) {}
    const std::string& Command() const noexcept { return command_; }

  private:
    std::string command_;
};

}  // namespace hgm::cli
