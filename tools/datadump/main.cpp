// datadump: reads a data file of the installation in the working directory with a read schema
// given on the command line, and prints the values it read.
//
//   datadump <data name> <step>...
//
// The file is found as the program finds it (loose files first, then the zips of "Archives.txt",
// newest first); the switches of "commandline.arg" apply, so "-ImporterConvertXMLToBinary" makes
// the run write the twin and "-ReadBinaryOrXML" reads it. See SchemaDump.h for the steps.

#include <cstdio>
#include <string>
#include <vector>

#include "framework/config/CommandArgumentList.h"
#include "framework/data/TGImporter.h"
#include "framework/platform/TGPlatform.h"
#include "framework/resources/TGArchiveManager.h"
#include "tools/datadump/SchemaDump.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr,
                     "usage: datadump <data name> <step>...\n"
                     "steps: enter:Name leave each:Name ... end int:Name uint:Name short:Name float:Name\n"
                     "       bool:Name string:Name copy:Name color:Name enum:Name=Text,Text,...\n");
        return 2;
    }
    SchemaDump schema;
    std::string reason;
    if (!schema.Parse(std::vector<std::string>(argv + 2, argv + argc), reason)) {
        std::fprintf(stderr, "datadump: %s\n", reason.c_str());
        return 2;
    }

    CommandArgumentList::LoadFile("commandline.arg");
    TGArchiveManager& archives = TGArchiveManager::Instance();
    archives.MountArchives();
    char path[TGPlatform::kMaxPath + 1];
    if (!TGPlatform::Instance().BuildPath(path, argv[1])) {
        std::fprintf(stderr, "datadump: \"%s\" is not a data name of this installation\n", argv[1]);
        return 1;
    }
    int result = 0;
    {
        TGImporter importer;
        if (!importer.Open(path)) {
            std::fprintf(stderr, "datadump: %s cannot be read\n", path);
            result = 1;
        } else {
            std::printf("source: %s\n", importer.IsReadingTwin() ? "twin" : "xml");
            schema.Run(importer, stdout);
            importer.Close();
        }
    }
    archives.Shutdown();
    CommandArgumentList::Clear();
    return result;
}
