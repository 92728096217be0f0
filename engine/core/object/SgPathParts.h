#pragma once
// A path taken apart into drive, directory, file name and extension, and put together again.
//
// Both "\" and "/" are accepted as separators; the parts and joined paths use "/".

#include <string>
#include <string_view>

class SgPathParts {
public:
    // Splits `path`: the drive is a leading letter and colon ("D:"), the directory runs up to and
    // including the last separator, the extension is the last point and what follows it in the
    // remaining name, the file name is the rest. Absent parts are empty; the sub-directory starts
    // empty.
    explicit SgPathParts(std::string_view path);

    const std::string& GetDrive() const { return drive_; }
    const std::string& GetDirectory() const { return directory_; }
    const std::string& GetFileName() const { return fileName_; }
    const std::string& GetExtension() const { return extension_; }
    const std::string& GetSubDirectory() const { return subDirectory_; }

    void SetDrive(std::string_view drive) { drive_ = Normalized(drive); }
    void SetDirectory(std::string_view directory) { directory_ = Normalized(directory); }
    void SetFileName(std::string_view fileName) { fileName_ = Normalized(fileName); }
    void SetExtension(std::string_view extension) { extension_ = Normalized(extension); }
    // A folder to add below the directory when joining ("maps", or "maps/tiles").
    void SetSubDirectory(std::string_view subDirectory) { subDirectory_ = Normalized(subDirectory); }

    // Drive + directory + sub-directory + file name + extension. The sub-directory follows the
    // directory after a "/" unless the directory is empty or already ends with one; a non-empty
    // directory part is then ended with "/", a drive without its colon gets one, and an extension
    // without its point gets one. The parts themselves do not change.
    std::string Join() const;

private:
    static std::string Normalized(std::string_view text);

    std::string directory_;
    std::string drive_;
    std::string extension_;
    std::string fileName_;
    std::string subDirectory_;
};
