#include "framework/trace/TGTraceLogFileOutput.h"

#include <cstring>

#include "framework/platform/TGPlatform.h"
#include "framework/resources/TGInstallFolder.h"

TGTraceLogFileOutput::TGTraceLogFileOutput(const char* name, bool append) : stream_(std::make_unique<TGFileStream>()) {
    char path[1024];
    if (name != nullptr && name[0] != '\0' && TGPlatform::Instance().BuildPath(path, name)) {
        // Below the installation folder, never through a link on the way or at the name, nor into a
        // file with other hard links: any of them would send the writes out of the folder.
        const TGInstallFolder::Location location = TGInstallFolder::Locate(path);
        open_ = stream_->OpenBelow(location.folder.c_str(), location.relative.c_str(),
                                   append ? TGFile::MODE_APPEND : TGFile::MODE_WRITE, TGFile::FLAG_WRITE_THROUGH);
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
