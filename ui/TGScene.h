#pragma once
// TGScene: one UI layout: the controls, icon descriptors, frames and frame sequences one screen
// shows, loaded from a layout file "UI/<Name>.uix" (XML or its binary twin), with the focus, the
// draw order and the per-frame update of those controls.

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/core/object/SgPointer.h"
#include "engine/core/scene/SgNode.h"
#include "engine/geometry/image/SgSourceTexture.h"
#include "framework/core/TGEventHandlerObject.h"

class TGDataReader;
class TGStream;
class TGStringTable;
class UIControl;
class UIFocusControl;
class UIFrame;
class UIFrameSequence;
class UIIconDesc;
class UISprite;

// Main thread only. The scene owns the controls its loader made, every icon descriptor, frame and
// frame sequence, one reference to each texture of its layout, one use of its string table and its
// root node. Positions are layout pixels of a screen ScreenWidth x ScreenHeight in size.
class TGScene : public TGEventHandlerObject {
public:
    static constexpr std::int32_t TYPE_ID = 513;
    static constexpr std::int32_t kDefaultScreenWidth = 480;
    // Flag bits.
    enum : std::uint8_t { FLAG_BUSY = 0x1, FLAG_CONSTRUCTED = 0x2 };
    // Focus-move directions (the order of "TabLeft", "TabRight", "TabUp", "TabDown").
    enum Direction : int { LEFT = 0, RIGHT = 1, UP = 2, DOWN = 3 };
    // Most elements of each section one layout loads; a hostile file cannot make more.
    static constexpr std::size_t kMaxIcons = 4096;
    static constexpr std::size_t kMaxControls = 4096;
    static constexpr std::size_t kMaxFrames = 1024;
    static constexpr std::size_t kMaxSequences = 1024;
    // Longest focus walk and delegate chain of MoveFocus.
    static constexpr int kMaxFocusSteps = 100;
    // Longest string-table path built for "L10NFileName".
    static constexpr std::size_t kMaxTablePath = 256;

    // What the last load left out: elements whose kind has no class (yet), or whose reference
    // names nothing of the layout, or beyond the section limits.
    struct LoadReport {
        bool opened = false;
        std::size_t icons = 0;
        std::size_t controls = 0;
        std::size_t frames = 0;
        std::size_t sequences = 0;
        std::size_t skippedIcons = 0;
        std::size_t skippedControls = 0;
        std::size_t skippedTransitions = 0;
        std::size_t skippedSequenceFrames = 0;
        // The "Type" keyword of each control skipped, in file order.
        std::vector<std::string> skippedKeywords;
    };

    // Empty: ScreenWidth 480, no root, no focus.
    explicit TGScene(std::uint32_t objectId = 0);
    // Releases the root, destroys the contents and drops the string table's use.
    ~TGScene() override;

    std::int32_t GetTypeId() const override { return TYPE_ID; }
    bool IsA(std::int32_t typeId) const override { return typeId == TYPE_ID || TGEventHandlerObject::IsA(typeId); }
    const char* GetClassName() const override { return "TGScene"; }

    // --- Life ---
    // Clears the focus and makes a new empty root node (the old one loses its reference).
    virtual void CreateRoot();
    SgNode* GetRoot() const { return root_.Get(); }
    // Back to empty: focus and update list cleared, every control released, the owned ones
    // deleted, icons, queued frames and sequences, frames and sequences freed, textures dropped.
    virtual void DestroyAll();
    // Steps the running transitions by `seconds` (the frame's time), updates the objects of the
    // update list, then deletes what was handed over for deletion.
    virtual void Update(float seconds);
    // Draws every control that is neither hidden nor disabled in draw-list order, inside an
    // identity transform and the layout scale, in one renderer batch when a UI renderer is set.
    virtual void Draw();
    // Drawn inside the batch before any control; empty here.
    virtual void DrawBackground() {}
    // False while a preloaded stream is still arriving in the background.
    virtual bool AreStreamsReady() const;

    // --- Loading ---
    // Reads a layout file through the data reader (its binary twin when preferred), or the
    // preloaded stream "LAYOUT" when there is one. With `releaseTable` the string table is let go
    // once the controls have read their texts. False when nothing could be read (a missing file
    // or a root other than "UILayout"); the scene is then unchanged, and a file that cannot be
    // opened is named in a trace line.
    virtual bool LoadLayout(const char* fileName, bool releaseTable);
    // The same over an open reader positioned before "UILayout". Once the header is read, the
    // font manager's scale becomes the UI screen width over ScreenWidth (both above 0).
    bool LoadLayoutFrom(TGDataReader& reader, bool releaseTable);
    const LoadReport& GetLoadReport() const { return report_; }
    // Hands the scene a stream to read a layout from (name "LAYOUT"); the scene closes it through
    // the archive manager after loading from it. `binary`: the stream holds a binary twin.
    void SetPreloadedStream(const std::string& name, TGStream* stream, bool binary);

    // --- Controls ---
    // Appends the control to the control and draw lists, maps it under the name, makes this its
    // owner, keeps it for deletion when `owned`; the first navigable control takes the focus.
    virtual void AddControl(const std::string& name, UIControl* control, bool owned);
    // Takes the named control out of every list and map and out of every frame; deletes it when it
    // was owned and `destroy` is set. Unknown names do nothing.
    virtual void RemoveControl(const std::string& name, bool destroy);
    // Null for an unknown name.
    UIControl* FindControl(std::string_view name) const;
    // The control list (in the order added) and the draw list (bottom first).
    const std::vector<UIControl*>& GetControls() const { return controls_; }
    const std::vector<UIControl*>& GetDrawList() const { return drawList_; }
    // The control's index in the draw list; -1 when not in it.
    std::int32_t GetZOrder(const UIControl* control) const;
    // Moves the control to the index (at or past the end: the top). A control not in the list
    // does nothing.
    void SetZOrder(UIControl* control, std::int32_t index);
    // Every frame holding a record of the control lets it take the control's current values of
    // the fields in the mask.
    void CaptureInFrames(UIControl* control, std::uint32_t mask);
    void CaptureInFramesByName(std::string_view name, std::uint32_t mask);
    // Walking the draw list from the top down: the first control that answers `typeId`, is neither
    // hidden nor disabled and whose hit test takes the screen point; a navigable one is asked for
    // the control under the point instead (its answer may be null).
    UIControl* FindControlAt(float x, float y, std::int32_t typeId) const;
    // Objects updated every frame (animated sprites, the focused text entry); each at most once.
    void AddToUpdateList(UIControl* control);
    void RemoveFromUpdateList(UIControl* control);
    // Hands a control over to be released and deleted at the end of the next update.
    void DeferDelete(UIControl* control);

    // --- Focus ---
    UIFocusControl* GetFocus() const { return focus_; }
    // When the control is not already focused: the old one hears it lost the focus, the new one
    // that it gained it (both with `notify`); null clears the focus.
    void SetFocus(UIFocusControl* control, bool notify);
    // Offers the input to the focused control; when not taken, a press of code 0 to 3 (up, down,
    // left, right) moves the focus up, down, left or right. True when something happened.
    bool HandleNavigation(std::int32_t code, bool released, std::int32_t a, std::int32_t b);
    // Follows the tab neighbours in the direction from the focused control to the first that is
    // not hidden, disabled or skipped by navigation, gives it the focus and tells it where the
    // focus came from. A walk stops where it began and after kMaxFocusSteps steps; without a find
    // the walk is tried again from the focus delegate (parent), up to kMaxFocusSteps delegates.
    // False without a focus or a find.
    bool MoveFocus(int direction);

    // --- Icons, frames, sequences, textures ---
    UIIconDesc* FindIcon(std::string_view name) const;
    // A new sprite of the named icon (or of the descriptor), which the caller owns; an animated
    // one joins the update list, which its owner leaves (RemoveFromUpdateList) before freeing it.
    // Null for an unknown name and for an icon without a picture.
    UISprite* CreateIconSprite(std::string_view name);
    UISprite* CreateIconSprite(const UIIconDesc* icon);
    UIFrame* FindFrame(std::string_view name) const;
    UIFrameSequence* FindFrameSequence(std::string_view name) const;
    // Stores the frame under the name (cut to 31 characters), which it takes; a frame of that name
    // is replaced.
    void AddFrame(const std::string& name, std::unique_ptr<UIFrame> frame);
    void AddFrameSequence(const std::string& name, std::unique_ptr<UIFrameSequence> sequence);
    // The layout's frame holding every control as loaded.
    UIFrame* GetBaseFrame() const { return baseFrame_; }
    std::size_t GetFrameCount() const { return frames_.size(); }
    std::size_t GetSequenceCount() const { return sequences_.size(); }
    // Every frame ("BASEFRAME" included) and every sequence, in name order.
    std::vector<UIFrame*> GetFrames() const;
    std::vector<UIFrameSequence*> GetFrameSequences() const;
    std::size_t GetIconCount() const { return icons_.size(); }
    // The texture of the layout named `name` ("Textures/<name>" when the name ends in a dot and a
    // three-letter extension, else "Textures/<name>.tga"), loaded once per layout; null when it
    // cannot be made.
    SgSourceTexture* LoadTexture(std::string_view name);
    std::size_t GetTextureCount() const { return textures_.size(); }

    // --- Frame and sequence queues (the head is the one running) ---
    // Appends the frame unless it already ends the queue (with `dropWaiting`, every entry but the
    // running head goes first); it is brought in at once when it is the only entry.
    void QueueFrame(UIFrame* frame, float seconds, bool blocking, bool dropWaiting);
    // A frame finished: when it heads the queue it leaves it and the next one is brought in.
    void FrameFinished(UIFrame* frame);
    void QueueSequence(UIFrameSequence* sequence, bool blocking, bool dropWaiting);
    void SequenceFinished(UIFrameSequence* sequence);
    std::size_t GetFrameQueueLength() const { return frameQueue_.size(); }
    UIFrame* GetQueuedFrame(std::size_t index) const;
    std::size_t GetSequenceQueueLength() const { return sequenceQueue_.size(); }

    // --- Drawing ---
    // Pushes an identity entry on the 2D transform stack, and pops it.
    void PushTransform();
    void PopTransform();
    // On the outermost call, with UI scaling on, the layout scale becomes screen size / layout
    // size; a transform carrying the last layout scale is pushed. Calls nest.
    void PushLayoutScale();
    void PopLayoutScale();
    // Draws one control; one with a placement is drawn with its anchor point at the placement's
    // origin.
    void DrawControl(UIControl* control);

    // --- State ---
    std::int32_t GetScreenWidth() const { return screenWidth_; }
    std::int32_t GetScreenHeight() const { return screenHeight_; }
    TGStringTable* GetStringTable() const { return stringTable_; }
    // Drops the scene's use of its string table (deleting it at no uses).
    void ReleaseStringTable();
    bool IsBusy() const { return (flags_ & FLAG_BUSY) != 0; }
    void SetBusy(bool busy);
    std::uint8_t GetFlags() const { return flags_; }

    // --- Process-wide state ---
    // The layout format version of the file being loaded (1 and 0 before any load).
    static std::int32_t GetMajorVersion();
    static std::int32_t GetMinorVersion();
    static void SetLayoutVersion(std::int32_t major, std::int32_t minor);
    // The scene being loaded, and the one being drawn (null outside).
    static TGScene* GetLoadingScene();
    static TGScene* GetDrawingScene();
    // Set by the screens before they draw: layout scaling on.
    static void SetUIScaling(bool on);
    static bool IsUIScaling();
    // Version, scaling flag, nesting and last layout scale back to their start values.
    static void ResetProcessState();
    // The last layout scale computed (1, 1 at start).
    static float GetLayoutScaleX();
    static float GetLayoutScaleY();
    // Reads a position by the current layout version: below 2 (or a negative minor version) the
    // values "Left" and "Top" of the current element; else the child element `name` with "x" and
    // "y", or, when its "LanguageSpecific" is true, "Languages" and in it the element of the
    // platform's region. A missing element leaves (0, 0) and answers false.
    static bool ReadPosition(TGDataReader& reader, const char* name, std::int32_t& x, std::int32_t& y);

private:
    struct FrameEntry {
        UIFrame* frame;
        float seconds;
        bool blocking;
    };
    struct SequenceEntry {
        UIFrameSequence* sequence;
        bool blocking;
    };

    // The load's steps, in file order.
    void ReadHeader(TGDataReader& reader);
    // The font scale of this layout (see LoadLayoutFrom).
    void ScaleFonts() const;
    void LoadIcons(TGDataReader& reader);
    void LoadControls(TGDataReader& reader);
    void LoadFrames(TGDataReader& reader);
    void MakeBaseFrame();
    void LinkFrames();
    void LoadSequences(TGDataReader& reader);
    // A focus walk from `from` in `direction`; null when nothing qualifies.
    UIFocusControl* WalkFocus(UIFocusControl* from, int direction) const;

    std::unordered_map<std::string, TGStream*> preloaded_;
    bool preloadedBinary_ = false;
    std::vector<UIControl*> controls_;
    std::vector<UIControl*> updateList_;
    std::vector<UIControl*> drawList_;
    std::unordered_map<std::string, UIControl*> controlMap_;
    std::vector<std::unique_ptr<UIControl>> owned_;
    std::vector<std::unique_ptr<UIControl>> deferredDelete_;
    std::unordered_map<std::string, SgPointer<SgSourceTexture>> textures_;
    std::unordered_map<std::string, std::unique_ptr<UIIconDesc>> icons_;
    // Ordered by name, so that walks over them are the same from run to run.
    std::map<std::string, std::unique_ptr<UIFrame>, std::less<>> frames_;
    std::map<std::string, std::unique_ptr<UIFrameSequence>, std::less<>> sequences_;
    std::int32_t screenWidth_ = kDefaultScreenWidth;
    std::int32_t screenHeight_ = 0;
    std::deque<FrameEntry> frameQueue_;
    std::deque<SequenceEntry> sequenceQueue_;
    UIFocusControl* focus_ = nullptr;
    UIFrame* baseFrame_ = nullptr;
    TGStringTable* stringTable_ = nullptr;
    std::uint8_t flags_ = FLAG_CONSTRUCTED;
    SgPointer<SgNode> root_;
    LoadReport report_;
};
