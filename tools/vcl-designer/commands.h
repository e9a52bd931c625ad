#pragma once
// The host's three commands. Each appends what it prints to `report` and raises an exception
// (with the file and the fault) for a refusal; whatever it loaded is unloaded again before it
// returns. Palette and Place run package code, so they tell `step` which package they are at and
// what they do with it: a caller that runs them in a child process can then say what a package
// was doing when it took that process down.
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace designer {

enum class Step { Loading, Registering, Placing, Unloading };

// `detail` is the class being placed, empty for the other steps.
using StepReport =
    std::function<void(const std::filesystem::path& package, Step step, const std::string& detail)>;

struct Report {
    std::string text;  // for standard output
    std::string page;  // the designer's page (place with a page asked for), else empty
};

struct PlaceRequest {
    std::filesystem::path package;
    std::string className;
    bool json = false;
    bool page = false;  // also draw the form as a page
};

void Info(const std::filesystem::path& package, bool json, Report& report);
void Palette(const std::vector<std::filesystem::path>& packages, bool json, const StepReport& step,
             Report& report);
void Place(const PlaceRequest& request, const StepReport& step, Report& report);

}  // namespace designer
