// Building and tearing down component trees: a form holding many controls (owned by the form and
// placed on it, as a designer leaves them), and the histogram panel itself.
#include <benchmark/benchmark.h>

#include "hgm/histogram_control.h"
#include "vcl/form.h"
#include "vcl/panel.h"

namespace {

void BM_FormWithPlacedPanels(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    for (auto _ : state) {
        auto* form = new vcl::TForm(nullptr);
        for (int i = 0; i < count; ++i) (new vcl::TPanel(form))->SetParent(form);
        delete form;
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_FormWithPlacedPanels)->RangeMultiplier(10)->Range(10, 100000);

void BM_FormWithOwnedPanels(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    for (auto _ : state) {
        auto* form = new vcl::TForm(nullptr);
        for (int i = 0; i < count; ++i) new vcl::TPanel(form);
        delete form;
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_FormWithOwnedPanels)->RangeMultiplier(10)->Range(10, 100000);

void BM_HistoGramControlOnAForm(benchmark::State& state) {
    vcl::TForm form(nullptr);
    for (auto _ : state) {
        auto* control = new hgm::THistoGramControl(&form);
        benchmark::DoNotOptimize(control);
        delete control;
    }
}
BENCHMARK(BM_HistoGramControlOnAForm);

}  // namespace

BENCHMARK_MAIN();
