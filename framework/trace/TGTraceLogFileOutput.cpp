#include "framework/trace/TGTraceLogFileOutput.h"

#include <cstring>

#include "framework/platform/TGPlatform.h"

TGTraceLogFileOutput::TGTraceLogFileOutput(const char* name, bool append) : stream_(std::make_unique<TGFileStream>()) {
    char path[1024];
    if (name != nullptr && name[0] != '\0' && TGPlatform::Instance().BuildPath(path, name)) {
        // Never through a link planted at the name, which would send the writes out of the folder.
        open_ = stream_->Open(path, append ? TGFile::MODE_APPEND : TGFile::MODE_WRITE,
                              TGFile::FLAG_WRITE_THROUGH | TGFile::FLAG_NO_LINK);
    }
}

void TGTraceLogFileOutput::Print(const char* text) {
    if (!open_ || text == nullptr) {
        return;
    }
    stream_->Write(text, static_cast<int32_t>(std::strlen(text)));
}

void TGTraceLogFileOutput::EndLine() {
    if (open_) {
        stream_->Flush();
    }
}
