#pragma once
// SchemaDump: runs a read schema (the element names and value types a loader asks for, in its
// order) over a data reader and prints every value it read.

#include <cstdio>
#include <string>
#include <vector>

#include "framework/data/TGDataReader.h"

// Steps of a schema, one per command-line word:
//   enter:Name   leave   each:Name ... end (the steps between, for every element Name in turn)
//   int:Name  uint:Name  short:Name  float:Name  bool:Name  string:Name  copy:Name  color:Name
//   enum:Name=Text,Text,...  (values 0, 1, ... in order; "Text=7" gives a value of its own)
class SchemaDump {
public:
    // Parses the steps; false with a reason for an unknown step or an unbalanced each/end.
    bool Parse(const std::vector<std::string>& words, std::string& reason);
    // Runs the steps over the reader and prints one line per step to `out`:
    // "<type> <Name> = <value>", "<type> <Name> missing", "enter <Name>", "leave" ...,
    // indented by the depth of the elements entered.
    void Run(TGDataReader& reader, std::FILE* out) const;

private:
    struct Step {
        std::string kind;
        std::string name;
        std::vector<std::string> enumTexts;
        std::vector<TGEnumEntry> enumTable;  // points into enumTexts
        std::size_t end = 0;                 // each: the index of its "end"
    };

    void RunRange(TGDataReader& reader, std::FILE* out, std::size_t first, std::size_t last, int depth) const;
    void RunValue(TGDataReader& reader, std::FILE* out, const Step& step, int depth) const;

    std::vector<Step> steps_;
};
