#pragma once
// The list run's host for the benchmarks: fixed names, the window's default format,
// every question answered yes, nothing viewed. A benchmark that needs more (a gauge
// that counts, no progress) derives from it.

#include "ListRun.h"
#include "TagFormat.h"
#include "forms/MessageBox.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

inline constexpr std::string_view BenchFormat = "%4d. %1:s - %2:s";

class TBenchHost : public TListRunHost {
public:
    TBenchHost(std::string input, std::string output) : FInput(std::move(input)), FOutput(std::move(output)) {}

    std::string InputFileText() override { return FInput; }
    std::string OutputFileText() override { return FOutput; }
    void SetOutputFileText(const std::string& name) override { FOutput = name; }
    bool ThenViewChecked() override { return false; }
    int MessageBox(const std::string&, const std::string&, int) override { return IDYES; }
    TTagArgSet LineArgs() override { return FFormat.Args(); }
    void BuildTagLine(const TTagText& tag, std::int32_t number, std::string_view fullPath, std::string& line) override
    {
        FFormat.Build(tag, number, fullPath, line);
    }
    bool ShellOpen(const std::string&) override { return true; }

private:
    std::string FInput;
    std::string FOutput;
    const TTagLineFormat FFormat{BenchFormat, true};
};
