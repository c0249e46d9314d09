// IShareServer.h — the Wi-Fi share server as the configuration and the application delegate hold
// it. Main thread only.
#pragma once

// The server class derives from it.
class IShareServer {
public:
    virtual ~IShareServer() = default;
    // Starts serving when not serving yet; nothing otherwise.
    virtual void startHttpServer() {}
    // Stops serving when serving.
    virtual void stopHttpServer() {}
    virtual bool isRunning() const { return false; }
};
