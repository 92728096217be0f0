/*
 * Runs a sample generator program inside an installation folder and rewrites one element's text in
 * that installation's "data/globals.xml", which the client tests use to build sample
 * installations.
 */
#include "tests/support/client/SampleInstallation.h"

#include "tests/support/ChildProgram.h"

namespace halvorn::test {

int RunSampleGenerator(const std::string& program, const std::filesystem::path& folder,
                       const std::vector<std::string>& options) {
    std::vector<std::string> arguments{folder.string()};
    arguments.insert(arguments.end(), options.begin(), options.end());
    return RunToTheEnd(program, arguments, folder.c_str(), {}, 120000);
}

bool SetInstalledGlobal(TempDir& install, const std::string& element, const std::string& value) {
    std::string xml = TempDir::Read(install.Path() / "data" / "globals.xml");
    const std::string open = "<" + element + ">";
    const std::size_t start = xml.find(open);
    const std::size_t end = xml.find("</" + element + ">");
    if (start == std::string::npos || end == std::string::npos || end < start) {
        return false;
    }
    // The text between the tags is swapped in place. For example, with element "Speed" in
    // "<Speed>3</Speed>", start is 0, the open tag is 7 characters and end is 8, so 1 character is
    // replaced.
    xml.replace(start + open.size(), end - start - open.size(), value);
    install.Write("data/globals.xml", xml);
    return true;
}

}  // namespace halvorn::test
