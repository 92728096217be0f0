#pragma once
// TGNetwork::NetworkModule: prepares the process for networking: the socket layer for the UDP
// network library and the HTTP library with one session for the form posts.

#include <vector>

#include "framework/module/TGModule.h"
#include "platform/http/Http.h"

namespace TGNetwork {

// An object the module services once a frame (main thread).
class Serviced {
public:
    virtual ~Serviced() = default;
    virtual void Service() = 0;
};

class NetworkModule : public TGModule {
public:
    static constexpr const char* kAgent = "TGNetwork";

    // The module the application adds.
    static NetworkModule& Instance();

    void Create(std::int32_t argument) override {}
    // Starts the socket layer, becomes a user of the HTTP library (which loads with the first
    // transfer, so a start that fetches nothing does not wait for it) and sets up the session
    // (direct when the direct-access flag is set, else through the configured proxy).
    void Start() override;
    // Services every object of the first list, then every object of the second.
    void OnIdle() override;
    // Ends the session, the HTTP library and the socket layer.
    void Stop() override;
    void Shutdown() override {}

    // Set by the application at creation from the game setting IgnoreProxy.
    static void SetDirectAccess(bool direct);
    static bool GetDirectAccess();
    // The session the module opened; its agent is empty while the module is stopped.
    static const platform::http::Session& GetSession();
    // Whether Start became a user of the HTTP library.
    bool IsHttpStarted() const { return httpStarted_; }

    // The serviced lists; an object must leave before it is destroyed. Adding twice adds nothing.
    void AddServiced(Serviced* object, bool secondList = false);
    void RemoveServiced(Serviced* object);

private:
    bool httpStarted_ = false;
    bool socketsStarted_ = false;
    std::vector<Serviced*> first_;
    std::vector<Serviced*> second_;
};

}  // namespace TGNetwork
