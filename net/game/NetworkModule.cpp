/*
 * Runs as one module instance that starts the socket layer and the HTTP library, sets up the
 * shared session on Start, and tears them down on Stop. OnIdle services the registered objects.
 * The started flags stop a repeated Start or Stop from starting or cleaning up twice.
 */
#include "net/game/NetworkModule.h"

#include <algorithm>

#include "platform/net/Winsock.h"

namespace TGNetwork {

namespace {

bool gDirectAccess = false;
platform::http::Session gSession;

}  // namespace

NetworkModule& NetworkModule::Instance() {
    static NetworkModule module;
    return module;
}

void NetworkModule::Start() {
    TGModule::Start();
    if (!socketsStarted_) {
        platform::net::WSAStartup();
        socketsStarted_ = true;
    }
    if (!httpStarted_) {
        // If the HTTP start fails, the session is not filled in, so its agent stays empty.
        httpStarted_ = platform::http::StartHttp();
    }
    if (httpStarted_) {
        gSession.agent = kAgent;
        gSession.direct = gDirectAccess;
    }
}

void NetworkModule::OnIdle() {
    // Copies: a serviced object may leave its list while it is serviced.
    for (const std::vector<Serviced*>* list : {&first_, &second_}) {
        const std::vector<Serviced*> objects = *list;
        for (Serviced* object : objects) {
            // An object removed by an earlier Service call in the same pass is skipped. An object
            // added during the pass waits for the next idle.
            if (std::find(list->begin(), list->end(), object) != list->end()) {
                object->Service();
            }
        }
    }
}

void NetworkModule::Stop() {
    // The session is reset before the library stops, which leaves the agent empty while stopped.
    gSession = platform::http::Session{};
    if (httpStarted_) {
        platform::http::StopHttp();
        httpStarted_ = false;
    }
    if (socketsStarted_) {
        platform::net::WSACleanup();
        socketsStarted_ = false;
    }
    TGModule::Stop();
}

void NetworkModule::SetDirectAccess(bool direct) { gDirectAccess = direct; }

bool NetworkModule::GetDirectAccess() { return gDirectAccess; }

const platform::http::Session& NetworkModule::GetSession() { return gSession; }

void NetworkModule::AddServiced(Serviced* object, bool secondList) {
    std::vector<Serviced*>& list = secondList ? second_ : first_;
    // A null pointer is ignored.
    if (object != nullptr && std::find(list.begin(), list.end(), object) == list.end()) {
        list.push_back(object);
    }
}

void NetworkModule::RemoveServiced(Serviced* object) {
    for (std::vector<Serviced*>* list : {&first_, &second_}) {
        // Removes the object from both lists, whichever list it was added to.
        list->erase(std::remove(list->begin(), list->end(), object), list->end());
    }
}

}  // namespace TGNetwork
