#pragma once
// Engine object with a name, a chain of extra-data records and a chain of time controllers.

#include <optional>
#include <string>

#include "engine/core/object/SgObject.h"
#include "engine/core/object/SgPointer.h"

class SgExtraData;
class SgTimeController;

class SgObjectNET : public SgObject {
    SG_DECLARE_CLASS(SgObjectNET, SgObject)

public:
    // Process-wide clone naming: what copies made by a clone are called.
    enum CloneNaming : std::uint32_t {
        kCloneUnnamed = 0,      // copies have no name
        kCloneSameName = 1,     // copies take the source's name
        kCloneDollarSuffix = 2  // copies take the source's name followed by "$"
    };
    static void SetCloneNaming(std::uint32_t mode);
    static std::uint32_t GetCloneNaming();

    SgObjectNET();
    // Frees the name and releases both chains.
    ~SgObjectNET() override;

    // Replaces the name with a copy of `name`; null clears it.
    void SetName(const char* name);
    // The name, or null when the object has none.
    const char* GetName() const { return name_ ? name_->c_str() : nullptr; }

    // First record of the extra-data chain, or null.
    SgExtraData* GetExtraData() const { return extraData_.Get(); }
    // Makes `first` the first record of the chain (the chain it leads stays as it is); null
    // removes the chain. For objects built in code (tools, tests).
    void SetExtraData(SgExtraData* first);

    // First controller of the chain, or null.
    SgTimeController* GetControllers() const { return controllers_.Get(); }
    // Puts `controller` first, its next becoming the old first controller; null and a controller
    // already in the chain are ignored.
    void PrependController(SgTimeController* controller);
    // Takes `controller` out of the chain, clears its next and releases the chain's reference to
    // it. Nothing for null, an empty chain or a controller that is not in the chain.
    void RemoveController(SgTimeController* controller);

    // Record after the SgObject part: name (length-prefixed, length below 1: no name), link id of
    // the first extra-data record, link id of the first controller.
    void LoadFromStream(SgStream& stream) override;
    // Resolves both chains; a link of the wrong class fails the load.
    void LinkFromStream(SgStream& stream) override;
    // Registers the object, and when that is new, its first extra-data record and controller
    // (each registers the rest of its chain).
    bool RegisterForSave(SgStream& stream) override;
    void SaveToStream(SgStream& stream) override;
    // The SgObject test; names both absent or equal texts; extra-data and controller chains of
    // equal length, pairwise equal.
    bool IsEqualTo(const SgObject* other) const override;
    // The SgObject lines, "--- SgObjectNET ---", "m_pName", then the lines of every extra-data
    // record and every controller of the chains, in chain order.
    void AddViewerStrings(SgViewerStrings& lines) const override;
    // Passes the fix-up to the first controller, which passes it along its chain.
    void FixupClone() override;

protected:
    // Records the pair, names the copy by the clone-naming mode and copies both chains in order.
    void CopyMembersTo(SgObjectNET* copy);

private:
    std::optional<std::string> name_;
    SgPointer<SgExtraData> extraData_;
    SgPointer<SgTimeController> controllers_;
};
