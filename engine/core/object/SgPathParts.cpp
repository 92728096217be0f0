/*
 * Splits a path into drive, directory, file name and extension after turning backslashes into
 * slashes, and joins the parts, plus an optional sub-directory, back into one path.
 */
#include "engine/core/object/SgPathParts.h"

#include <algorithm>

SgPathParts::SgPathParts(std::string_view path) {
    const std::string text = Normalized(path);
    std::string_view rest = text;
    if (rest.size() >= 2 && rest[1] == ':') {
        drive_ = rest.substr(0, 2);
        rest.remove_prefix(2);
    }
    const std::size_t lastSeparator = rest.rfind('/');
    if (lastSeparator != std::string_view::npos) {
        directory_ = rest.substr(0, lastSeparator + 1);
        rest.remove_prefix(lastSeparator + 1);
    }
    // For "C:\maps\level.one.nif" this gives drive "C:", directory "/maps/", file name "level.one"
    // and extension ".nif".
    const std::size_t lastPoint = rest.rfind('.');
    if (lastPoint != std::string_view::npos) {
        extension_ = rest.substr(lastPoint);
        rest = rest.substr(0, lastPoint);
    }
    fileName_ = rest;
}

std::string SgPathParts::Join() const {
    std::string directory = directory_;
    if (!subDirectory_.empty()) {
        // Directory "/maps/" with sub-directory "tiles" joins as "/maps/tiles/" before the file
        // name.
        if (!directory.empty() && directory.back() != '/') {
            directory += '/';
        }
        directory += subDirectory_;
    }

    std::string path = drive_;
    // The colon is added only to a non-empty drive.
    if (!path.empty() && path.back() != ':') {
        path += ':';
    }
    path += directory;
    if (!directory.empty() && directory.back() != '/') {
        path += '/';
    }
    path += fileName_;
    if (!extension_.empty() && extension_.front() != '.') {
        path += '.';
    }
    path += extension_;
    return path;
}

std::string SgPathParts::Normalized(std::string_view text) {
    std::string out(text);
    std::replace(out.begin(), out.end(), '\\', '/');
    return out;
}
