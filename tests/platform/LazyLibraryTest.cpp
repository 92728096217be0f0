#include "platform/LazyLibrary.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdio>
#include <string>

#include "platform/DebugOutput.h"

// Declared only, never defined: the lazy stand-ins below take its type, and the library it is
// looked up in does not exist.
extern "C" int halvorn_lazy_library_test_absent(int value);
extern "C" void halvorn_lazy_library_test_absent_procedure(int* out);

namespace lazy_library_test {

namespace {

platform::LazyLibrary& AbsentLibrary() {
    static platform::LazyLibrary library("libhalvorn-lazy-absent.so.0");
    return library;
}

platform::LazyLibrary& CLibrary() {
    static platform::LazyLibrary library("libc.so.6");
    return library;
}

PLATFORM_LAZY_FUNCTION(AbsentLibrary, halvorn_lazy_library_test_absent, -7)
PLATFORM_LAZY_PROCEDURE(AbsentLibrary, halvorn_lazy_library_test_absent_procedure)
PLATFORM_LAZY_FUNCTION(CLibrary, snprintf, -1)

class CapturedDebugOutput {
public:
    CapturedDebugOutput()
        : previous_(platform::SetDebugOutputSink([this](std::string_view text) { text_.append(text); })) {}
    ~CapturedDebugOutput() { platform::SetDebugOutputSink(previous_); }
    const std::string& Text() const { return text_; }

private:
    std::string text_;
    platform::DebugOutputSink previous_;
};

std::size_t CountOf(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++count;
    }
    return count;
}

TEST(PlatformLazyLibrary, AMissingLibraryIsReportedOnceAndItsFunctionsFailAsTheyWould) {
    const CapturedDebugOutput output;
    EXPECT_EQ(AbsentLibrary().Find("first"), nullptr);
    EXPECT_EQ(AbsentLibrary().Find("second"), nullptr);

    // The stand-ins give the failure value and leave their arguments alone; no null is called.
    EXPECT_EQ(halvorn_lazy_library_test_absent(3), -7);
    int untouched = 5;
    halvorn_lazy_library_test_absent_procedure(&untouched);
    EXPECT_EQ(untouched, 5);

    // The report names the library and says why; it comes once however often it is asked for.
    EXPECT_EQ(CountOf(output.Text(), "libhalvorn-lazy-absent.so.0 could not be loaded: "), 1u) << output.Text();
    EXPECT_GT(output.Text().size(), std::string("libhalvorn-lazy-absent.so.0 could not be loaded: \n").size());
}

TEST(PlatformLazyLibrary, FunctionsOfALoadedLibraryAreCalledAndAMissingOneIsReported) {
    const CapturedDebugOutput output;
    // A variadic function keeps its arguments as given.
    char text[32] = {};
    EXPECT_EQ(snprintf(text, sizeof(text), "%d-%s-%.1f", 42, "x", 2.5), 8);
    EXPECT_STREQ(text, "42-x-2.5");

    EXPECT_EQ(CLibrary().Find("halvorn_lazy_library_test_no_such_function"), nullptr);
    EXPECT_EQ(CountOf(output.Text(), "halvorn_lazy_library_test_no_such_function of libc.so.6 could not be loaded"), 1u)
        << output.Text();
}

}  // namespace

}  // namespace lazy_library_test
