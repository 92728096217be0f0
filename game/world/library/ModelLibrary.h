#pragma once
// ModelLibrary: the scenes of a models file ("Models"/"Model" with "Name" and "File"), each loaded
// once under its model name, and the Model instances made from them as deep copies.

#include <cstdint>
#include <memory>

#include "engine/core/containers/SgTStringMap.h"
#include "engine/core/object/SgPointer.h"

class Model;
class SgNode;
class TGDataReader;

// Main thread only. Model names are compared exactly. The stored scenes are never changed by play.
class ModelLibrary {
public:
    static constexpr std::uint32_t kBuckets = 37;

    ModelLibrary();
    ~ModelLibrary();
    ModelLibrary(const ModelLibrary&) = delete;
    ModelLibrary& operator=(const ModelLibrary&) = delete;

    // Reads the models file `fileName` (a data name) and loads every model it lists. Always true:
    // a file that does not open or has no "Models" element loads nothing, and a scene that cannot
    // be read is skipped.
    bool Load(const char* fileName);
    bool Load(TGDataReader& reader);
    // Reads the scene file `file` (a data name) and stores every top-level node under `name`, a
    // later one replacing an earlier; other top-level objects are ignored. False when the file
    // cannot be read or its name leads out of the installation folder.
    bool LoadModel(const char* file, const char* name);
    // Stores a loaded scene under `name`: the node is named `name` and hung under a new wrapper
    // node of the same name, which takes the node's dynamic effects; the node's rotation becomes
    // the inverse of its first child's. Replaces a scene stored under the name. Null is ignored.
    void AddScene(const char* name, SgNode* loaded);

    // A new model holding a deep copy of the scene stored under `name` (named `name`), with its
    // proxies collected; null when the name is unknown.
    std::unique_ptr<Model> CreateModel(const char* name);
    // Deletes a model made here (null accepted).
    void DestroyModel(std::unique_ptr<Model> model);
    // Releases every stored scene.
    void RemoveAll();

    bool HasModel(const char* name) const;
    // The stored wrapper node of `name`, or null.
    SgNode* FindScene(const char* name) const;
    std::uint32_t GetModelCount() const { return scenes_.GetCount(); }

private:
    SgTStringMap<SgPointer<SgNode>> scenes_{kBuckets};
};
