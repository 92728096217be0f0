/*
 * Loads a UI layout from a preloaded stream or a file into controls, icon descriptors, frames and
 * frame sequences, and then drives them each frame. LoadLayoutFrom reads the sections in a fixed
 * order: the header, icons, controls, frames, then sequences. After the controls it builds the
 * base frame from their loaded state and links every other frame to it. At run time, Update steps
 * transitions and the update list, Draw walks the draw list inside pushed transforms, and the
 * frame and sequence queues start each head entry as the one before it finishes. The layout
 * version, the loading and drawing scenes and the layout scale live in one process-wide
 * LayoutState that every scene shares.
 */
#include "ui/TGScene.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "engine/core/scene/SgRenderer.h"
#include "framework/data/TGBinaryImporter.h"
#include "framework/data/TGDataReader.h"
#include "framework/data/TGImporter.h"
#include "framework/data/TGStringTableRegistry.h"
#include "framework/data/TGXMLImporter.h"
#include "framework/files/TGAsyncStream.h"
#include "framework/files/TGStream.h"
#include "framework/platform/TGPlatform.h"
#include "framework/resources/TGArchiveManager.h"
#include "framework/trace/TGTrace.h"
#include "ui/UIArithmetic.h"
#include "ui/UIChangeRecord.h"
#include "ui/UIControl.h"
#include "ui/UIControlFactory.h"
#include "ui/UIDraw.h"
#include "ui/UIFocusControl.h"
#include "ui/UIFontManager.h"
#include "ui/UIFrame.h"
#include "ui/UIFrameSequence.h"
#include "ui/UIIconDesc.h"
#include "ui/UISprite.h"
#include "ui/UITransitionList.h"

namespace {

// Key under which MakeBaseFrame stores the frame captured from the controls as loaded; a file
// frame of the same name is replaced by it.
constexpr const char* kBaseFrameName = "BASEFRAME";

// The process-wide state of layout loading and drawing.
struct LayoutState {
    // Set by each ReadHeader and read by ReadPosition while controls load, so it always holds the
    // version of the most recent layout read.
    std::int32_t majorVersion = 1;
    std::int32_t minorVersion = 0;
    TGScene* loading = nullptr;
    TGScene* drawing = nullptr;
    // Saved and restored around each Draw, together with the drawing scene, so a draw nested
    // inside another leaves the outer values in place.
    bool drawingFlag = false;
    // Counts the PushLayoutScale calls not yet popped; the scale is recomputed only at 0.
    int scaleNesting = 0;
    float scaleX = 1.0f;
    float scaleY = 1.0f;
    bool uiScaling = false;
};

// A function-local static, so the state is built on first use and every scene shares the same
// instance.
LayoutState& Layout() {
    static LayoutState state;
    return state;
}

// Keeps the loading scene set for the duration of a load.
class LoadingScope {
public:
    // Remembers the scene already loading, so a load started inside another load hands the outer
    // scene back when it ends.
    explicit LoadingScope(TGScene* scene) : previous_(Layout().loading) { Layout().loading = scene; }
    ~LoadingScope() { Layout().loading = previous_; }
    LoadingScope(const LoadingScope&) = delete;
    LoadingScope& operator=(const LoadingScope&) = delete;

private:
    TGScene* previous_;
};

// Looks the name up through a std::string copy because these maps have no lookup by string_view;
// the result is the stored object's raw pointer, or null.
template <class Map>
auto FindIn(const Map& map, std::string_view name) -> decltype(map.begin()->second.get()) {
    const auto at = map.find(std::string(name));
    return at != map.end() ? at->second.get() : nullptr;
}

template <class T>
void EraseValue(std::vector<T*>& list, const T* value) {
    // Removes every copy of the value, not only the first.
    list.erase(std::remove(list.begin(), list.end(), value), list.end());
}

}  // namespace

TGScene::TGScene(std::uint32_t objectId) : TGEventHandlerObject(objectId) {}

// The root reference is dropped before the contents are destroyed; preloaded streams that no load
// consumed are closed here.
TGScene::~TGScene() {
    root_ = nullptr;
    DestroyAll();
    ReleaseStringTable();
    for (auto& [name, stream] : preloaded_) {
        TGArchiveManager::Instance().CloseStream(stream);
    }
}

// --- Life -----------------------------------------------------------------------------------------

void TGScene::CreateRoot() {
    SetFocus(nullptr, false);
    root_ = new SgNode;
}

// The focus is cleared before any control goes, so no focus handler runs on a control that has
// already been released.
void TGScene::DestroyAll() {
    SetFocus(nullptr, false);
    updateList_.clear();
    for (UIControl* control : controls_) {
        control->Release();
    }
    controlMap_.clear();
    controls_.clear();
    drawList_.clear();
    // The owned controls are moved into a local before they are deleted, so a destructor that
    // reaches back into the scene finds owned_ already empty.
    std::vector<std::unique_ptr<UIControl>> owned;
    owned.swap(owned_);
    owned.clear();
    for (auto& [name, icon] : icons_) {
        icon->Release();
    }
    icons_.clear();
    frameQueue_.clear();
    sequenceQueue_.clear();
    baseFrame_ = nullptr;
    frames_.clear();
    sequences_.clear();
    textures_.clear();
    // Clears only the busy bit; FLAG_CONSTRUCTED and any other bits are kept.
    flags_ &= static_cast<std::uint8_t>(~FLAG_BUSY);
}

void TGScene::Update(float seconds) {
    UITransitionList::Instance().Step(seconds);
    // A copy: an object may leave the list during its own update.
    const std::vector<UIControl*> updates = updateList_;
    for (UIControl* control : updates) {
        // A control removed from the list by an earlier update in this pass is skipped even though
        // it is still in the copy.
        if (std::find(updateList_.begin(), updateList_.end(), control) != updateList_.end()) {
            control->Update(seconds);
        }
    }
    // Swapped out first, so controls handed to DeferDelete while these are released wait for the
    // next Update rather than joining this loop.
    std::vector<std::unique_ptr<UIControl>> doomed;
    doomed.swap(deferredDelete_);
    for (const std::unique_ptr<UIControl>& control : doomed) {
        control->Release();
    }
}

void TGScene::Draw() {
    LayoutState& layout = Layout();
    // The previous drawing scene and flag are restored at the end, so a scene drawn from inside
    // another scene's Draw leaves the outer one current.
    TGScene* const previous = layout.drawing;
    const bool previousFlag = layout.drawingFlag;
    layout.drawingFlag = true;
    layout.drawing = this;
    // Pushed in the order identity, then layout scale, and popped in reverse; an unbalanced pair
    // would leave a transform on the UIDraw stack for the next draw.
    PushTransform();
    PushLayoutScale();
    SgRenderer* renderer = UIDraw::GetRenderer();
    if (renderer != nullptr) {
        renderer->BeginScreenSpace();
    }
    DrawBackground();
    // A copy: drawing must not be disturbed by a control that changes the order.
    const std::vector<UIControl*> order = drawList_;
    for (UIControl* control : order) {
        if (!control->IsHiddenOrDisabled()) {
            DrawControl(control);
        }
    }
    if (renderer != nullptr) {
        renderer->EndScreenSpace();
    }
    PopLayoutScale();
    PopTransform();
    layout.drawing = previous;
    layout.drawingFlag = previousFlag;
}

bool TGScene::AreStreamsReady() const {
    for (const auto& [name, stream] : preloaded_) {
        // Only asynchronous streams can be pending; a plain stream counts as ready, and so does a
        // failed load, since it will never finish.
        const auto* async = dynamic_cast<const TGAsyncStream*>(stream);
        if (async != nullptr && async->GetLoadState() != TGAsyncStream::LOAD_FINISHED &&
            async->GetLoadState() != TGAsyncStream::LOAD_FAILED) {
            return false;
        }
    }
    return true;
}

// --- Loading --------------------------------------------------------------------------------------

void TGScene::SetPreloadedStream(const std::string& name, TGStream* stream, bool binary) {
    // A second stream under the same name closes the first, unless it is that very stream.
    TGStream*& slot = preloaded_[name];
    if (slot != nullptr && slot != stream) {
        TGArchiveManager::Instance().CloseStream(slot);
    }
    slot = stream;
    // Only the LAYOUT stream sets the binary choice; streams under other names leave it as it was.
    if (name == "LAYOUT") {
        preloadedBinary_ = binary;
    }
}

bool TGScene::LoadLayout(const char* fileName, bool releaseTable) {
    const auto preloaded = preloaded_.find("LAYOUT");
    // When a preloaded layout exists it is used and fileName is ignored. It is taken out of the
    // map before reading, so the destructor will not close it a second time.
    if (preloaded != preloaded_.end()) {
        TGStream* stream = preloaded->second;
        preloaded_.erase(preloaded);
        bool loaded = false;
        if (preloadedBinary_) {
            TGBinaryImporter reader;
            loaded = reader.OpenStream(*stream) && LoadLayoutFrom(reader, releaseTable);
        } else {
            TGXMLImporter reader;
            reader.SetConversion(TGXMLImporter::Conversion::OFF);
            loaded = reader.OpenStream(*stream, nullptr) && LoadLayoutFrom(reader, releaseTable);
        }
        // The stream is closed whether or not the load succeeded.
        TGArchiveManager::Instance().CloseStream(stream);
        return loaded;
    }
    TGImporter reader;
    if (fileName == nullptr || !reader.Open(fileName)) {
        if (fileName != nullptr) {
            // The screen stays empty (black); the line says which file it wanted.
            TGTRACE(TGUI, "TGScene: the layout %s cannot be opened (missing, or not a regular file)\n", fileName);
        }
        // The report of the previous load is cleared so it cannot be mistaken for this one.
        report_ = LoadReport{};
        return false;
    }
    const bool loaded = LoadLayoutFrom(reader, releaseTable);
    reader.Close();
    return loaded;
}

bool TGScene::LoadLayoutFrom(TGDataReader& reader, bool releaseTable) {
    // The report is reset before any check, so a reader without a UILayout root leaves a report
    // whose opened flag is false.
    report_ = LoadReport{};
    // While the scope lives, GetLoadingScene answers this scene to the controls, icons and frames
    // that load; any return puts the previous scene back.
    LoadingScope scope(this);
    if (!reader.EnterElement("UILayout")) {
        return false;
    }
    report_.opened = true;
    ReadHeader(reader);
    // Must follow ReadHeader, which supplies ScreenWidth, and precede LoadControls, which measures
    // text.
    ScaleFonts();
    LoadIcons(reader);
    LoadControls(reader);
    // Iterates over a copy, so an AfterLoad that adds or removes controls does not disturb the
    // loop.
    for (UIControl* control : std::vector<UIControl*>(controls_)) {
        control->AfterLoad();
    }
    // The table is released only after AfterLoad and before the frames load, so by then the
    // controls must already hold their texts.
    if (stringTable_ != nullptr && releaseTable) {
        ReleaseStringTable();
    }
    LoadFrames(reader);
    // Runs after the controls load, so the base frame captures each one, and before LinkFrames,
    // which links the other frames to it.
    MakeBaseFrame();
    LinkFrames();
    LoadSequences(reader);
    reader.LeaveElement();
    return true;
}

void TGScene::ReadHeader(TGDataReader& reader) {
    // Absent version values fall back to 1 and 0, which ReadPosition treats as the old Left/Top
    // format.
    std::int32_t major = 1;
    std::int32_t minor = 0;
    reader.ReadInt("MajorVersion", major);
    reader.ReadInt("MinorVersion", minor);
    SetLayoutVersion(major, minor);
    const char* table = nullptr;
    // A name of kMaxTablePath characters or more is ignored, and so is one whose path BuildPath
    // cannot make; the current table is then kept.
    if (reader.ReadString("L10NFileName", table) && table != nullptr && std::strlen(table) < kMaxTablePath) {
        char path[kMaxTablePath + 1] = {};
        if (TGPlatform::Instance().BuildPath(path, table)) {
            TGStringTable* acquired = TGStringTableRegistry::Acquire(path, true);
            // The old table is released only once the new one has been acquired, so a failed
            // acquire leaves the scene with its current table.
            if (acquired != nullptr) {
                ReleaseStringTable();
                stringTable_ = acquired;
            }
        }
    }
    // Absent values keep what the scene already had: 480 and 0 on a fresh scene, otherwise the
    // values of the previous load.
    reader.ReadInt("ScreenWidth", screenWidth_);
    reader.ReadInt("ScreenHeight", screenHeight_);
}

void TGScene::ScaleFonts() const {
    // Text is measured while the controls load, so the fonts must be those of this layout's scale
    // by then: the screen's width over the width the layout was made for.
    const std::int32_t screenWidth = UIDraw::GetScreenWidth();
    // For example, a UI screen 960 wide with a layout ScreenWidth of 480 gives a font scale of
    // 2.0; when either width is 0 or less, the font scale is left unchanged.
    if (screenWidth_ > 0 && screenWidth > 0) {
        UIFontManager::Instance().SetScale(static_cast<float>(screenWidth) / static_cast<float>(screenWidth_));
    }
}

void TGScene::LoadIcons(TGDataReader& reader) {
    if (!reader.EnterElement("Icons")) {
        return;
    }
    while (reader.EnterElement("Icon")) {
        std::int32_t kind = 0;
        reader.ReadInt("Type", kind);
        // Once kMaxIcons are stored, and for a Type with no descriptor class, no descriptor is
        // made and the element counts as skipped, but it is still entered and left so that reading
        // stays in step.
        std::unique_ptr<UIIconDesc> icon(icons_.size() < kMaxIcons ? UICreateIconDesc(kind) : nullptr);
        if (icon != nullptr) {
            icon->Load(*this, reader);
            // An icon whose name is already taken releases and replaces the earlier one, so icons_
            // holds one descriptor per name.
            std::unique_ptr<UIIconDesc>& slot = icons_[icon->GetName()];
            if (slot != nullptr) {
                slot->Release();
            }
            slot = std::move(icon);
            ++report_.icons;
        } else {
            ++report_.skippedIcons;
        }
        reader.LeaveElement();
    }
    reader.LeaveElement();
}

void TGScene::LoadControls(TGDataReader& reader) {
    if (!reader.EnterElement("Controls")) {
        return;
    }
    while (reader.EnterElement("Control")) {
        const char* type = nullptr;
        reader.ReadString("Type", type);
        // A control without a Type gets an empty keyword, which is recorded as a skipped keyword
        // when no control is made for it.
        const std::string keyword = type != nullptr ? type : "";
        UIControl* control = controls_.size() < kMaxControls ? UICreateControl(keyword) : nullptr;
        if (control != nullptr) {
            // The owner is set before Load so that the control can reach the scene while it reads;
            // AddControl sets it again.
            control->SetOwner(this);
            control->Load(reader);
            // The scene owns every loaded control. A second control with the same name replaces
            // only the map entry, and both stay in the control and draw lists.
            AddControl(control->GetName(), control, true);
            ++report_.controls;
        } else {
            ++report_.skippedControls;
            report_.skippedKeywords.push_back(keyword);
        }
        reader.LeaveElement();
    }
    reader.LeaveElement();
}

void TGScene::LoadFrames(TGDataReader& reader) {
    if (!reader.EnterElement("Frames")) {
        return;
    }
    while (reader.EnterElement("Frame")) {
        const char* name = nullptr;
        reader.ReadString("FrameName", name);
        // Beyond kMaxFrames the element is passed over without being counted as skipped. Duplicate
        // names still count in report_.frames even though AddFrame replaces the earlier frame.
        if (frames_.size() < kMaxFrames) {
            auto frame = std::make_unique<UIFrame>(this);
            // Load returns how many of the frame's transitions it could not resolve.
            report_.skippedTransitions += frame->Load(reader);
            AddFrame(name != nullptr ? name : "", std::move(frame));
            ++report_.frames;
        }
        reader.LeaveElement();
    }
    reader.LeaveElement();
}

void TGScene::MakeBaseFrame() {
    auto base = std::make_unique<UIFrame>(this);
    for (UIControl* control : controls_) {
        // One record per control, in control-list order, holding its state as loaded.
        base->AddRecord(control->CaptureRecord());
    }
    // The raw pointer is taken before the move, and baseFrame_ is set only after AddFrame, because
    // replacing a file frame named BASEFRAME runs AddFrame's replacement step.
    UIFrame* raw = base.get();
    AddFrame(kBaseFrameName, std::move(base));
    baseFrame_ = raw;
}

void TGScene::LinkFrames() {
    // Every frame links to the base frame before any frame links its parents, in two passes over
    // the name-ordered map.
    for (auto& [name, frame] : frames_) {
        if (frame.get() != baseFrame_) {
            frame->LinkBaseFrame();
        }
    }
    for (auto& [name, frame] : frames_) {
        if (frame.get() != baseFrame_) {
            frame->LinkParents();
        }
    }
}

void TGScene::LoadSequences(TGDataReader& reader) {
    if (!reader.EnterElement("FrameSequences")) {
        return;
    }
    while (reader.EnterElement("FrameSequence")) {
        const char* name = nullptr;
        reader.ReadString("FrameSequenceName", name);
        // Like frames, sequences beyond kMaxSequences are passed over without being counted, and a
        // duplicate name replaces the earlier sequence.
        if (sequences_.size() < kMaxSequences) {
            auto sequence = std::make_unique<UIFrameSequence>(this);
            // Load returns how many frame references of the sequence it could not resolve.
            report_.skippedSequenceFrames += sequence->Load(reader);
            AddFrameSequence(name != nullptr ? name : "", std::move(sequence));
            ++report_.sequences;
        }
        reader.LeaveElement();
    }
    reader.LeaveElement();
}

// --- Controls -------------------------------------------------------------------------------------

void TGScene::AddControl(const std::string& name, UIControl* control, bool owned) {
    if (control == nullptr) {
        return;
    }
    controls_.push_back(control);
    drawList_.push_back(control);
    controlMap_[name] = control;
    control->SetOwner(this);
    if (owned) {
        // Only owned controls are deleted by the scene; for the others the scene keeps plain
        // pointers and the caller keeps ownership.
        owned_.emplace_back(control);
    }
    // The first navigable control added takes the focus with notification; controls added later
    // leave the focus where it is.
    if (focus_ == nullptr && control->IsA(UIControl::TYPE_NAVIGABLE)) {
        SetFocus(static_cast<UIFocusControl*>(control), true);
    }
}

void TGScene::RemoveControl(const std::string& name, bool destroy) {
    const auto at = controlMap_.find(name);
    if (at == controlMap_.end()) {
        return;
    }
    UIControl* control = at->second;
    controlMap_.erase(at);
    // The focus is cleared with notification before the control leaves the lists.
    if (focus_ == control) {
        SetFocus(nullptr, true);
    }
    EraseValue(controls_, control);
    EraseValue(drawList_, control);
    EraseValue(updateList_, control);
    // Every frame drops its record of the control, so no frame points at it after this returns.
    for (auto& [frameName, frame] : frames_) {
        frame->RemoveRecord(control);
    }
    const auto owned = std::find_if(owned_.begin(), owned_.end(),
                                    [control](const std::unique_ptr<UIControl>& c) { return c.get() == control; });
    // A control the scene does not own is now out of every list, but is neither released nor
    // deleted.
    if (owned == owned_.end()) {
        return;
    }
    std::unique_ptr<UIControl> taken = std::move(*owned);
    owned_.erase(owned);
    if (!destroy) {
        // Still owned by nobody but the caller, who named it: hand it over.
        taken.release();
        return;
    }
    taken.reset();
}

UIControl* TGScene::FindControl(std::string_view name) const {
    const auto at = controlMap_.find(std::string(name));
    return at != controlMap_.end() ? at->second : nullptr;
}

std::int32_t TGScene::GetZOrder(const UIControl* control) const {
    const auto at = std::find(drawList_.begin(), drawList_.end(), control);
    return at != drawList_.end() ? static_cast<std::int32_t>(at - drawList_.begin()) : -1;
}

void TGScene::SetZOrder(UIControl* control, std::int32_t index) {
    const auto at = std::find(drawList_.begin(), drawList_.end(), control);
    if (at == drawList_.end()) {
        return;
    }
    drawList_.erase(at);
    // The index is clamped once the control is out of the list. With [A, B, C], SetZOrder(A, 5)
    // gives [B, C, A], and a negative index puts the control at the bottom.
    const std::size_t place = index < 0 ? 0 : std::min(static_cast<std::size_t>(index), drawList_.size());
    drawList_.insert(drawList_.begin() + static_cast<std::ptrdiff_t>(place), control);
}

void TGScene::CaptureInFrames(UIControl* control, std::uint32_t mask) {
    for (auto& [name, frame] : frames_) {
        // Only a frame's own record is captured; frames that have none for this control are passed
        // over.
        if (UIChangeRecord* record = frame->FindOwnRecord(control)) {
            record->Capture(mask);
        }
    }
}

void TGScene::CaptureInFramesByName(std::string_view name, std::uint32_t mask) {
    if (UIControl* control = FindControl(name)) {
        CaptureInFrames(control, mask);
    }
}

UIControl* TGScene::FindControlAt(float x, float y, std::int32_t typeId) const {
    // Walks in reverse because the end of the draw list is drawn last and so lies on top.
    for (auto it = drawList_.rbegin(); it != drawList_.rend(); ++it) {
        UIControl* control = *it;
        if (!control->IsA(typeId) || control->IsHiddenOrDisabled() || !control->HitTest(x, y)) {
            continue;
        }
        if (control->IsA(UIControl::TYPE_NAVIGABLE)) {
            // A navigable control that takes the point answers for it; the walk stops there even
            // when its answer is null.
            return static_cast<UIFocusControl*>(control)->ControlAt(x, y);
        }
        return control;
    }
    return nullptr;
}

void TGScene::AddToUpdateList(UIControl* control) {
    // A control already in the list is not added again, so Update calls each one at most once per
    // frame.
    if (control != nullptr && std::find(updateList_.begin(), updateList_.end(), control) == updateList_.end()) {
        updateList_.push_back(control);
    }
}

void TGScene::RemoveFromUpdateList(UIControl* control) { EraseValue(updateList_, control); }

void TGScene::DeferDelete(UIControl* control) {
    if (control != nullptr) {
        // Taken off the update list at once, so Update will not call the control after it is
        // handed over; the scene now owns it.
        EraseValue(updateList_, control);
        deferredDelete_.emplace_back(control);
    }
}

// --- Focus ----------------------------------------------------------------------------------------

void TGScene::SetFocus(UIFocusControl* control, bool notify) {
    // Setting the control that already has the focus notifies nobody.
    if (control == focus_) {
        return;
    }
    UIFocusControl* previous = focus_;
    // focus_ is changed before the old control is told, so OnFocusLost already sees the new focus.
    focus_ = control;
    if (previous != nullptr) {
        previous->OnFocusLost(notify);
    }
    // When OnFocusLost has moved the focus elsewhere, the new control is not told it gained it.
    if (control != nullptr && focus_ == control) {
        control->OnFocusGained(notify);
    }
}

bool TGScene::HandleNavigation(std::int32_t code, bool released, std::int32_t a, std::int32_t b) {
    if (focus_ != nullptr && focus_->HandleInput(code, released, a, b)) {
        return true;
    }
    // Maps input codes to directions: code 0 moves UP, 1 DOWN, 2 LEFT and 3 RIGHT, which differs
    // from the numbering of Direction itself.
    static constexpr int kDirections[4] = {UP, DOWN, LEFT, RIGHT};
    if (!released && code >= 0 && code <= 3) {
        return MoveFocus(kDirections[code]);
    }
    return false;
}

UIFocusControl* TGScene::WalkFocus(UIFocusControl* from, int direction) const {
    UIFocusControl* candidate = from->GetTabNeighbour(direction);
    // Stops at a null neighbour, on returning to the starting control in a closed ring, or after
    // kMaxFocusSteps candidates.
    for (int step = 0; candidate != nullptr && candidate != from && step < kMaxFocusSteps; ++step) {
        if (!candidate->IsHiddenOrDisabled() && !candidate->IsSkippedByNavigation()) {
            return candidate;
        }
        candidate = candidate->GetTabNeighbour(direction);
    }
    return nullptr;
}

bool TGScene::MoveFocus(int direction) {
    UIFocusControl* previous = focus_;
    if (previous == nullptr || direction < 0 || direction > 3) {
        return false;
    }
    UIFocusControl* from = previous;
    // When no neighbour qualifies, the walk is retried from each parent in turn, up to
    // kMaxFocusSteps + 1 starting points in all.
    for (int delegates = 0; from != nullptr && delegates <= kMaxFocusSteps; ++delegates) {
        if (UIFocusControl* found = WalkFocus(from, direction)) {
            SetFocus(found, true);
            // The control that gains the focus is told the original focus, not the parent from
            // which the walk was made.
            found->OnFocusArrived(direction, previous);
            return true;
        }
        from = from->GetParent();
    }
    return false;
}

// --- Icons, frames, sequences, textures -----------------------------------------------------------

UIIconDesc* TGScene::FindIcon(std::string_view name) const { return FindIn(icons_, name); }

UISprite* TGScene::CreateIconSprite(std::string_view name) { return CreateIconSprite(FindIcon(name)); }

UISprite* TGScene::CreateIconSprite(const UIIconDesc* icon) {
    UISprite* sprite = icon != nullptr ? icon->CreateSprite() : nullptr;
    // Only animated icons join the update list; static sprites are not updated by the scene.
    if (sprite != nullptr && icon->GetKind() == UI_ICON_ANIMATED) {
        AddToUpdateList(sprite);
    }
    return sprite;
}

UIFrame* TGScene::FindFrame(std::string_view name) const {
    // frames_ compares with std::less<>, so the string_view is looked up without building a
    // std::string.
    const auto at = frames_.find(name);
    return at != frames_.end() ? at->second.get() : nullptr;
}

UIFrameSequence* TGScene::FindFrameSequence(std::string_view name) const {
    const auto at = sequences_.find(name);
    return at != sequences_.end() ? at->second.get() : nullptr;
}

void TGScene::AddFrame(const std::string& name, std::unique_ptr<UIFrame> frame) {
    if (frame == nullptr) {
        return;
    }
    frame->SetName(name);
    // The key is the name as the frame stored it after SetName, not the argument.
    std::unique_ptr<UIFrame>& slot = frames_[frame->GetName()];
    // The replaced frame stays alive until the end of this method, so the queue, the sequences and
    // the links can still be purged of it before it is deleted.
    std::unique_ptr<UIFrame> replaced = std::exchange(slot, std::move(frame));
    if (replaced == nullptr) {
        return;
    }
    // Nothing may keep pointing at the frame being replaced: the queues, the sequences and the
    // records linked to its records.
    UIFrame* old = replaced.get();
    frameQueue_.erase(
        std::remove_if(frameQueue_.begin(), frameQueue_.end(), [old](const FrameEntry& e) { return e.frame == old; }),
        frameQueue_.end());
    for (auto& [sequenceName, sequence] : sequences_) {
        sequence->RemoveFrame(old);
    }
    // When the base frame itself is replaced, baseFrame_ becomes null, so the relinking below also
    // relinks the new frame.
    if (baseFrame_ == old) {
        baseFrame_ = nullptr;
    }
    // Every remaining frame is relinked, so no record links into the records of the frame being
    // replaced.
    for (auto& [otherName, other] : frames_) {
        if (other.get() != baseFrame_) {
            other->LinkBaseFrame();
            other->LinkParents();
        }
    }
}

void TGScene::AddFrameSequence(const std::string& name, std::unique_ptr<UIFrameSequence> sequence) {
    if (sequence == nullptr) {
        return;
    }
    sequence->SetName(name);
    const std::string key = sequence->GetName();
    std::unique_ptr<UIFrameSequence>& slot = sequences_[key];
    if (slot != nullptr) {
        UIFrameSequence* old = slot.get();
        // Only the queue is purged of the old sequence; the assignment below then deletes it.
        sequenceQueue_.erase(std::remove_if(sequenceQueue_.begin(), sequenceQueue_.end(),
                                            [old](const SequenceEntry& e) { return e.sequence == old; }),
                             sequenceQueue_.end());
    }
    slot = std::move(sequence);
}

std::vector<UIFrame*> TGScene::GetFrames() const {
    std::vector<UIFrame*> frames;
    for (const auto& [name, frame] : frames_) {
        frames.push_back(frame.get());
    }
    return frames;
}

std::vector<UIFrameSequence*> TGScene::GetFrameSequences() const {
    std::vector<UIFrameSequence*> sequences;
    for (const auto& [name, sequence] : sequences_) {
        sequences.push_back(sequence.get());
    }
    return sequences;
}

SgSourceTexture* TGScene::LoadTexture(std::string_view name) {
    const std::string key(name);
    const auto at = textures_.find(key);
    // A texture is loaded at most once per name, and the scene's reference keeps it until
    // DestroyAll. A failed load is not stored, so it is tried again on the next call.
    if (at != textures_.end()) {
        return at->second.Get();
    }
    // A name of fewer than four characters has no room for an extension.
    const bool hasExtension = name.size() >= 4 && name[name.size() - 4] == '.';
    const std::string path = "Textures/" + key + (hasExtension ? "" : ".tga");
    // UI pictures are drawn at about their own size: 32-bit, no mipmaps, full alpha.
    const SgTexture::FormatPreferences preferences{2, 0, 3};
    SgPointer<SgSourceTexture> texture = SgSourceTexture::CreateFromFile(path, preferences);
    if (texture == nullptr) {
        return nullptr;
    }
    SgSourceTexture* raw = texture.Get();
    textures_.emplace(key, std::move(texture));
    return raw;
}

// --- Queues ---------------------------------------------------------------------------------------

void TGScene::QueueFrame(UIFrame* frame, float seconds, bool blocking, bool dropWaiting) {
    if (frame == nullptr) {
        return;
    }
    // dropWaiting keeps the running head: with [A, B, C], queueing D gives [A, D], and D waits for
    // A to finish.
    if (dropWaiting && frameQueue_.size() > 1) {
        frameQueue_.erase(frameQueue_.begin() + 1, frameQueue_.end());
    }
    // A frame that already ends the queue is not added twice, including when it is the only entry
    // and is still running.
    if (!frameQueue_.empty() && frameQueue_.back().frame == frame) {
        return;
    }
    frameQueue_.push_back({frame, seconds, blocking});
    // Only a frame that is now the sole entry starts at once; any later one starts through
    // FrameFinished.
    if (frameQueue_.size() == 1) {
        frame->BringIn(seconds, blocking);
    }
}

void TGScene::FrameFinished(UIFrame* frame) {
    // A finished frame that is not the head, such as one started elsewhere, leaves the queue
    // untouched.
    if (frameQueue_.empty() || frameQueue_.front().frame != frame) {
        return;
    }
    frameQueue_.pop_front();
    if (!frameQueue_.empty()) {
        // The entry is copied before BringIn, which may queue or finish frames and change the
        // deque.
        const FrameEntry next = frameQueue_.front();
        next.frame->BringIn(next.seconds, next.blocking);
    }
}

UIFrame* TGScene::GetQueuedFrame(std::size_t index) const {
    return index < frameQueue_.size() ? frameQueue_[index].frame : nullptr;
}

void TGScene::QueueSequence(UIFrameSequence* sequence, bool blocking, bool dropWaiting) {
    if (sequence == nullptr) {
        return;
    }
    if (dropWaiting && sequenceQueue_.size() > 1) {
        sequenceQueue_.erase(sequenceQueue_.begin() + 1, sequenceQueue_.end());
    }
    // As with frames, a sequence that already ends the queue is not added again.
    if (!sequenceQueue_.empty() && sequenceQueue_.back().sequence == sequence) {
        return;
    }
    sequenceQueue_.push_back({sequence, blocking});
    if (sequenceQueue_.size() == 1) {
        sequence->PlayNow(blocking);
    }
}

void TGScene::SequenceFinished(UIFrameSequence* sequence) {
    if (sequenceQueue_.empty() || sequenceQueue_.front().sequence != sequence) {
        return;
    }
    sequenceQueue_.pop_front();
    if (!sequenceQueue_.empty()) {
        // The entry is copied before PlayNow for the same reason as in FrameFinished.
        const SequenceEntry next = sequenceQueue_.front();
        next.sequence->PlayNow(next.blocking);
    }
}

// --- Drawing --------------------------------------------------------------------------------------

void TGScene::PushTransform() {
    // The top is reset to identity only when the push succeeded.
    if (UIDraw::Push()) {
        UIDraw::ResetTop();
    }
}

void TGScene::PopTransform() { UIDraw::Pop(); }

void TGScene::PushLayoutScale() {
    LayoutState& layout = Layout();
    // Only the outermost push recomputes the scale, and only with UI scaling on; nested pushes,
    // and pushes made with scaling off, reuse the last values.
    if (layout.scaleNesting == 0 && layout.uiScaling) {
        // A layout without a usable height scales like its width.
        const float width = screenWidth_ > 0 ? static_cast<float>(screenWidth_) : 0.0f;
        const float height = screenHeight_ > 0 ? static_cast<float>(screenHeight_) : 0.0f;
        layout.scaleX = width > 0.0f ? static_cast<float>(UIDraw::GetScreenWidth()) / width : 1.0f;
        // For example, a layout of 480 x 0 on a 960 x 540 screen gives scaleX 2.0, and scaleY
        // takes that same 2.0 because the layout height is 0.
        layout.scaleY = height > 0.0f ? static_cast<float>(UIDraw::GetScreenHeight()) / height : layout.scaleX;
    }
    UIDraw::Push();
    UIDraw::SetScale(layout.scaleX, layout.scaleY);
    ++layout.scaleNesting;
}

void TGScene::PopLayoutScale() {
    LayoutState& layout = Layout();
    // An unmatched pop does nothing, so the count never goes below 0.
    if (layout.scaleNesting <= 0) {
        return;
    }
    UIDraw::Pop();
    --layout.scaleNesting;
}

void TGScene::DrawControl(UIControl* control) {
    const UITransform* placement = control->GetPlacement();
    if (placement == nullptr) {
        control->Draw();
        return;
    }
    std::int32_t x = 0;
    std::int32_t y = 0;
    control->GetPosition(x, y);
    // The refresh flag is cleared around the temporary move and set again only after the original
    // position is restored.
    control->SetNeedsRefresh(false);
    std::int32_t dx = 0;
    std::int32_t dy = 0;
    control->GetAnchorOffset(dx, dy);
    // The control is shifted by its anchor offset, so that the placement transform puts the anchor
    // at its origin. For example, an offset of (10, 4) gives a position of (-10, -4).
    control->SetPosition(TruncateToInt32(-static_cast<double>(dx)), TruncateToInt32(-static_cast<double>(dy)));
    // When the multiplied push fails, the control is not drawn, but its position is still
    // restored.
    if (UIDraw::PushMultiplied(placement)) {
        control->Draw();
        UIDraw::Pop();
    }
    control->SetPosition(x, y);
    control->SetNeedsRefresh(true);
}

// --- State ----------------------------------------------------------------------------------------

void TGScene::ReleaseStringTable() {
    // Clears the pointer after release, so a second call does nothing.
    if (stringTable_ != nullptr) {
        TGStringTableRegistry::Release(stringTable_, true);
        stringTable_ = nullptr;
    }
}

void TGScene::SetBusy(bool busy) {
    // Touches only the busy bit and leaves every other bit as it was.
    flags_ = static_cast<std::uint8_t>(busy ? flags_ | FLAG_BUSY : flags_ & ~FLAG_BUSY);
}

std::int32_t TGScene::GetMajorVersion() { return Layout().majorVersion; }
std::int32_t TGScene::GetMinorVersion() { return Layout().minorVersion; }

void TGScene::SetLayoutVersion(std::int32_t major, std::int32_t minor) {
    Layout().majorVersion = major;
    Layout().minorVersion = minor;
}

TGScene* TGScene::GetLoadingScene() { return Layout().loading; }
TGScene* TGScene::GetDrawingScene() { return Layout().drawing; }
void TGScene::SetUIScaling(bool on) { Layout().uiScaling = on; }
bool TGScene::IsUIScaling() { return Layout().uiScaling; }
void TGScene::ResetProcessState() {
    LayoutState& layout = Layout();
    TGScene* const loading = layout.loading;
    TGScene* const drawing = layout.drawing;
    // Everything returns to its initial values except the loading and drawing scenes, which the
    // scopes that set them still hold.
    layout = LayoutState{};
    layout.loading = loading;
    layout.drawing = drawing;
}
float TGScene::GetLayoutScaleX() { return Layout().scaleX; }
float TGScene::GetLayoutScaleY() { return Layout().scaleY; }

bool TGScene::ReadPosition(TGDataReader& reader, const char* name, std::int32_t& x, std::int32_t& y) {
    x = 0;
    y = 0;
    const LayoutState& layout = Layout();
    // The old format reads Left and Top from the current element and answers true even when those
    // values are absent, leaving (0, 0).
    if (layout.majorVersion < 2 || layout.minorVersion < 0) {
        reader.ReadInt("Left", x);
        reader.ReadInt("Top", y);
        return true;
    }
    if (!reader.EnterElement(name)) {
        return false;
    }
    bool languageSpecific = false;
    reader.ReadBool("LanguageSpecific", languageSpecific);
    bool found = true;
    if (!languageSpecific) {
        reader.ReadInt("x", x);
        reader.ReadInt("y", y);
    } else if (reader.EnterElement("Languages")) {
        // When the layout has no element for the platform's region folder, the position stays (0,
        // 0) and the answer is false.
        if (reader.EnterElement(TGPlatform::Instance().GetRegionFolder())) {
            reader.ReadInt("x", x);
            reader.ReadInt("y", y);
            reader.LeaveElement();
        } else {
            found = false;
        }
        reader.LeaveElement();
    } else {
        found = false;
    }
    // Leaves the element named by `name` on every path that entered it, so the reader stays at the
    // same depth for the caller.
    reader.LeaveElement();
    return found;
}
