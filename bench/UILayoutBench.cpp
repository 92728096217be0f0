// UI costs against plain baselines in the same run: loading the largest generated layout (with
// stand-in control classes, so every control is built) against reading its XML through the data
// reader, and stepping 1,000 running position transitions against a plain loop over 1,000 records
// that does the same arithmetic and moves the same controls through the same virtual call.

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

// Every moved control is moved through its virtual SetPosition: buttons, icons, strings, pages,
// list boxes, sliders, text entries and progress bars place their own parts there (a page moves
// its children), so the call is part of the design, not of the list's overhead. The baseline makes
// that call too, on controls of the same class, so the pair measures what the list adds: reaching
// every transition through the list's pointer, checking it alive and of its kind, and leaving its
// serial for callbacks. Aim: at most 2x. Before, the baseline was the arithmetic alone, and the
// pair (about 4 times) mostly weighed the virtual call the design requires.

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

// The same work over plain records: elapsed time, the fraction, two truncated positions, and the
// control moved through its virtual SetPosition when its whole pixels change.
void BM_PlainLoopWithTheSameMoves(benchmark::State& state) {
    struct Record {
        float elapsed = 0.0f, duration = 1.0e6f;
        float fromX = 0.0f, fromY = 0.0f, spanX = 0.0f, spanY = 0.0f;
        std::int32_t lastX = 0, lastY = 0;
        UIControl* control = nullptr;
    };
    std::vector<std::unique_ptr<UIControl>> controls;
    std::vector<Record> records(kTransitions);
    for (int i = 0; i < kTransitions; ++i) {
        controls.push_back(std::make_unique<UIControl>());
        Record& r = records[static_cast<std::size_t>(i)];
        r.spanX = static_cast<float>(2000000000 - i);
        r.spanY = static_cast<float>(-2000000000 + i);
        r.control = controls.back().get();
    }
    for (auto _ : state) {
        for (Record& r : records) {
            r.elapsed += 0.001f;
            if (r.elapsed >= r.duration) {
                continue;
            }
            const float t = r.elapsed / r.duration;
            const auto x = static_cast<std::int32_t>(r.fromX + r.spanX * t);
            const auto y = static_cast<std::int32_t>(r.fromY + r.spanY * t);
            if (x != r.lastX || y != r.lastY) {
                r.lastX = x;
                r.lastY = y;
                r.control->SetPosition(x, y);
            }
        }
    }
    benchmark::DoNotOptimize(controls.back()->GetX());
}

BENCHMARK(BM_LoadLargestLayout);
BENCHMARK(BM_ReadLargestLayoutXml);
BENCHMARK(BM_StepThousandTransitions);
BENCHMARK(BM_PlainLoopWithTheSameMoves);

}  // namespace

int main(int argc, char** argv) {
    constexpr std::array<halvorn::bench::RatioPair, 2> pairs{{
        {"BM_LoadLargestLayout", "BM_ReadLargestLayoutXml", halvorn::bench::AtMost(3.0)},
        {"BM_StepThousandTransitions", "BM_PlainLoopWithTheSameMoves", halvorn::bench::AtMost(2.0)},
    }};
    // Interleaved: the plain loop's pace moves by half between runs on a shared machine (2.2 to
    // 3.6 us at load 3 to 9), and a change that falls on one side only would decide the ratio.
    return halvorn::bench::RunAndPrintRatios(argc, argv, pairs, {.interleaveRepetitions = true});
}
