// Text reader throughput: TextLoader::LoadText on the shipped Shared.txt
// against nlohmann::json parsing the same tree written as compact JSON, in
// one run (7 repetitions each; medians). Prints both throughputs (MB/s of
// each parser's own input) and, as the last line, "ratio R" with R = ours / nlohmann's.
#include "game/core/TextLoader.h"
#include "support/TestFiles.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>

namespace {

std::string ReadShared() {
    return testsupport::ShippedShared();
}

// Converts depth first, calling itself for each value of a dictionary or list. A type outside the
// cases becomes JSON null.
nlohmann::json ToJson(const DicEntry& anEntry) {
    switch (anEntry.type) {
    case DicEntry::BOOL:
        return anEntry.b();
    case DicEntry::INT:
        return anEntry.i();
    case DicEntry::FLOAT:
        return anEntry.f();
    case DicEntry::STRING:
        return anEntry.s();
    case DicEntry::DICT: {
        // Starting from an explicit object makes an empty dictionary come out as {} and not as
        // null; the list case does the same for [].
        nlohmann::json obj = nlohmann::json::object();
        for (const auto& [k, v] : anEntry.d()) {
            obj[k] = ToJson(*v);
        }
        return obj;
    }
    case DicEntry::LIST: {
        nlohmann::json arr = nlohmann::json::array();
        for (const DicEntryPtr& v : anEntry.l()) {
            arr.push_back(ToJson(*v));
        }
        return arr;
    }
    }
    return nullptr;
}

const std::string& SharedText() {
    static const std::string text = ReadShared();
    return text;
}

// Built once, on first use, by loading the text and converting the tree, so both parsers read the
// same content. BM_NlohmannJson asks for it before its loop, which keeps the conversion out of the
// timing.
const std::string& SharedJson() {
    static const std::string json = [] {
        EntryDict root;
        TextLoader::LoadText(SharedText(), root);
        nlohmann::json obj = nlohmann::json::object();
        for (const auto& [k, v] : root) {
            obj[k] = ToJson(*v);
        }
        return obj.dump();
    }();
    return json;
}

void BM_TextLoader(benchmark::State& state) {
    const std::string& text = SharedText();
    for (auto _ : state) {
        // A fresh tree per iteration, so nothing carries over from the last one. Building and
        // destroying it both fall inside the timed loop, as they do for the JSON document.
        EntryDict root;
        TextLoader::LoadText(text, root);
        benchmark::DoNotOptimize(root);
    }
    // The library divides this total by the time to get the bytes_per_second counter that
    // RateReporter reads.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_TextLoader)->Repetitions(7)->ReportAggregatesOnly(true);

void BM_NlohmannJson(benchmark::State& state) {
    const std::string& json = SharedJson();
    for (auto _ : state) {
        nlohmann::json doc = nlohmann::json::parse(json);
        benchmark::DoNotOptimize(doc);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(json.size()));
}
BENCHMARK(BM_NlohmannJson)->Repetitions(7)->ReportAggregatesOnly(true);

// Console output as usual, plus the bytes per second of each benchmark.
class RateReporter : public benchmark::ConsoleReporter {
public:
    // Median bytes per second of each benchmark (a single run's when not repeated).
    std::map<std::string, double> bytesPerSecond;

    // Stores rates under the bare function name, without the repetition suffix, because main()
    // looks them up by that name. Runs that failed or carry no rate leave no entry.
    void ReportRuns(const std::vector<Run>& aRuns) override {
        ConsoleReporter::ReportRuns(aRuns);
        for (const Run& run : aRuns) {
            if (run.error_occurred) {
                continue;
            }
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            const std::string name = run.run_name.function_name;
            // Lets through medians, and single runs as long as no median is known for that name.
            // Mean, deviation and other aggregates are dropped, and a later single run cannot
            // overwrite a median.
            if (!median && (run.run_type != Run::RT_Iteration || pFromMedian.count(name))) {
                continue;
            }
            auto it = run.counters.find("bytes_per_second");
            if (it != run.counters.end()) {
                bytesPerSecond[name] = it->second.value;
                if (median) {
                    pFromMedian.insert(name);
                }
            }
        }
    }

private:
    std::set<std::string> pFromMedian;
};

} // namespace

int main(int argc, char** argv) {
    // Also loads the text into its static before any benchmark starts.
    if (SharedText().empty()) {
        std::cerr << "cannot read " PILEUP_SOURCE_DIR "/content/data/Shared.txt\n";
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    RateReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    // The reporter writes through std::cout and the lines below through printf, so flushing first
    // keeps the ratio last.
    std::cout.flush();
    // A benchmark that was filtered out has no entry, and operator[] then yields 0. The ratio
    // below guards against that: 300 over 150 MB/s prints 2.00, while a missing JSON rate prints
    // 0.00.
    const double ours = reporter.bytesPerSecond["BM_TextLoader"] / 1e6;
    const double theirs = reporter.bytesPerSecond["BM_NlohmannJson"] / 1e6;
    std::printf("input: Shared.txt %zu bytes, as JSON %zu bytes\n", SharedText().size(),
                SharedJson().size());
    std::printf("TextLoader %.1f MB/s\n", ours);
    std::printf("nlohmann::json %.1f MB/s\n", theirs);
    std::printf("ratio %.2f\n", theirs > 0.0 ? ours / theirs : 0.0);
    return 0;
}
