// UI costs against plain baselines in the same run: loading the largest generated layout (with
// stand-in control classes, so every control is built) against reading its XML through the data
// reader, and stepping 1,000 running position transitions against a plain loop of the same
// arithmetic over 1,000 records.

#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "bench/support/BenchRatio.h"
#include "framework/data/TGXMLImporter.h"
#include "framework/files/TGBufferStream.h"
#include "framework/trace/TGTrace.h"
#include "samples/frontend/FrontEndData.h"
#include "ui/TGScene.h"
#include "ui/UIClasses.h"
#include "ui/UIControl.h"
#include "ui/UIControlFactory.h"
#include "ui/UIFocusControl.h"
#include "ui/UIPositionTransition.h"
#include "ui/UITransitionList.h"

namespace {

template <class T>
UIControl* Make() {
    return new T;
}

// The largest layout of the sample front end, with a stand-in class for every keyword.
const std::string& LargestLayout() {
    static const std::string text = [] {
        TGTrace::Shutdown();
        RegisterUIClasses();
        for (const char* keyword : {"ICON", "STRING", "PROGRESSBAR"}) {
            UISetControlClass(keyword, &Make<UIControl>);
        }
        for (const char* keyword : {"BUTTON", "LISTBOX", "SLIDERBAR", "TEXTENTRY"}) {
            UISetControlClass(keyword, &Make<UIFocusControl>);
        }
        std::string largest;
        for (const auto& [name, bytes] : halvorn::samples::frontend::BuildFrontEndData({})) {
            if (name.ends_with(".uix") && bytes.size() > largest.size()) {
                largest.assign(bytes.begin(), bytes.end());
            }
        }
        return largest;
    }();
    return text;
}

bool OpenXml(TGXMLImporter& reader, std::string& text) {
    TGBufferStream stream(static_cast<std::int32_t>(text.size()), text.data(), TGBufferStream::DIRECTION_READ, false);
    reader.SetConversion(TGXMLImporter::Conversion::OFF);
    return reader.OpenStream(stream, nullptr);
}

void BM_LoadLargestLayout(benchmark::State& state) {
    std::string text = LargestLayout();
    for (auto _ : state) {
        TGScene scene;
        TGXMLImporter reader;
        OpenXml(reader, text);
        benchmark::DoNotOptimize(scene.LoadLayoutFrom(reader, false));
        reader.Close();
    }
}

// The same document parsed and walked: every control's common values and every frame's
// transitions read, nothing built.
void BM_ReadLargestLayoutXml(benchmark::State& state) {
    std::string text = LargestLayout();
    for (auto _ : state) {
        TGXMLImporter reader;
        OpenXml(reader, text);
        std::int32_t sum = 0;
        reader.EnterElement("UILayout");
        const char* value = nullptr;
        if (reader.EnterElement("Controls")) {
            while (reader.EnterElement("Control")) {
                std::int32_t number = 0;
                bool flag = false;
                reader.ReadString("Type", value);
                reader.ReadString("Name", value);
                reader.ReadBool("AutoSize", flag);
                reader.ReadBool("Visible", flag);
                if (reader.EnterElement("Position")) {
                    reader.ReadInt("x", number);
                    reader.ReadInt("y", number);
                    reader.LeaveElement();
                }
                reader.ReadInt("Width", number);
                reader.ReadInt("Height", number);
                sum += number;
                reader.LeaveElement();
            }
            reader.LeaveElement();
        }
        if (reader.EnterElement("Frames")) {
            while (reader.EnterElement("Frame")) {
                reader.ReadString("FrameName", value);
                while (reader.EnterElement("Transition")) {
                    std::int32_t flags = 0;
                    reader.ReadString("ObjectName", value);
                    reader.ReadInt("ObjectChangeFlags", flags);
                    sum += flags;
                    reader.LeaveElement();
                }
                reader.LeaveElement();
            }
            reader.LeaveElement();
        }
        reader.Close();
        benchmark::DoNotOptimize(sum);
    }
}

constexpr int kTransitions = 1000;

// Where the transitions' time goes (perf, one core, 1,000 transitions at about 5 ns each against
// 1.3 to 2 ns a record for the plain loop): the list's step with the position step inlined into it
// 84 %, the control's SetPosition 12 %, the rest the loop's own. Against the plain loop every
// transition is reached through the list's pointer and its control through another, is checked
// alive and of its kind, leaves its serial for callbacks, compares the new whole pixels with the
// last ones and moves its control through the virtual SetPosition. That call stays virtual:
// buttons, icons, strings, pages, list boxes, sliders, text entries and progress bars place their
// own parts there (a page moves its children). Asking for the transitions ahead of the walk
// changes nothing (the objects are in the second-level cache), and even a direct call to the base
// SetPosition, wrong for those controls, leaves the pair at about 3.5 times: what remains over the
// aim is that per-transition work, which the plain loop does not do.

void BM_StepThousandTransitions(benchmark::State& state) {
    std::vector<std::unique_ptr<UIControl>> controls;
    std::vector<std::unique_ptr<UIPositionTransition>> moves;
    UITransitionList& list = UITransitionList::Instance();
    for (int i = 0; i < kTransitions; ++i) {
        controls.push_back(std::make_unique<UIControl>());
        auto move = std::make_unique<UIPositionTransition>();
        move->SetTarget(controls.back().get());
        // Long enough never to end while measured, far enough to move some pixels every step.
        move->SetTo(2000000000 - i, -2000000000 + i);
        move->SetDuration(1.0e6f);
        list.Add(move.get());
        moves.push_back(std::move(move));
    }
    for (auto _ : state) {
        list.Step(0.001f);
    }
    benchmark::DoNotOptimize(controls.back()->GetX());
    list.Clear();
}

// The same arithmetic over plain records: elapsed time, the fraction, two truncated positions.
void BM_PlainLoopOfTheSameArithmetic(benchmark::State& state) {
    struct Record {
        float elapsed = 0, duration = 1.0e6f;
        std::int32_t fromX = 0, fromY = 0, toX = 0, toY = 0;
        std::int32_t x = 0, y = 0;
    };
    std::vector<Record> records(kTransitions);
    for (int i = 0; i < kTransitions; ++i) {
        records[static_cast<std::size_t>(i)].toX = 2000000000 - i;
        records[static_cast<std::size_t>(i)].toY = -2000000000 + i;
    }
    for (auto _ : state) {
        for (Record& r : records) {
            r.elapsed += 0.001f;
            if (r.elapsed >= r.duration) {
                continue;
            }
            const float t = r.elapsed / r.duration;
            r.x = static_cast<std::int32_t>(static_cast<float>(r.fromX) + static_cast<float>(r.toX - r.fromX) * t);
            r.y = static_cast<std::int32_t>(static_cast<float>(r.fromY) + static_cast<float>(r.toY - r.fromY) * t);
        }
        benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(records.back().x);
}

BENCHMARK(BM_LoadLargestLayout);
BENCHMARK(BM_ReadLargestLayoutXml);
BENCHMARK(BM_StepThousandTransitions);
BENCHMARK(BM_PlainLoopOfTheSameArithmetic);

}  // namespace

int main(int argc, char** argv) {
    constexpr std::array<halvorn::bench::RatioPair, 2> pairs{{
        {"BM_LoadLargestLayout", "BM_ReadLargestLayoutXml", halvorn::bench::AtMost(3.0)},
        {"BM_StepThousandTransitions", "BM_PlainLoopOfTheSameArithmetic", halvorn::bench::AtMost(3.0)},
    }};
    return halvorn::bench::RunAndPrintRatios(argc, argv, pairs);
}
