#pragma once
// FlowWebCam: the web-camera feed of a mission as the mission flow drives it: started when a
// mission is entered, stepped with the mission time, stopped when the mission ends. The screens'
// web-camera manager implements it. Main thread only.

class FlowWebCam {
public:
    // A mission starts (the feed reads its settings and timing table).
    virtual void Start() = 0;
    // Once per frame while the flight runs.
    virtual void Update(float frameTime, double missionTime) = 0;
    // Stops the download and closes the session; harmless when not started.
    virtual void Stop() = 0;

protected:
    ~FlowWebCam() = default;
};
