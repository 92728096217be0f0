#pragma once
// FlowPopups: the talking-head popup sets of a mission as the mission flow drives them. The HUD's
// popup manager implements it. Main thread only.

class FlowPopups {
public:
    // Reads the popup sets of the file ("data/Popup.xml"); false when it does not load.
    virtual bool Load(const char* fileName) = 0;
    // Steps the current popup with the mission time.
    virtual void UpdateCurrent(float time) = 0;
    // Deletes every set; no popup is current afterwards.
    virtual void Clear() = 0;

protected:
    ~FlowPopups() = default;
};
