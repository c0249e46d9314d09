// ILocalLogin.h — how the login screen tells its owner that the typed password matched and the
// lock may be lifted. Called on the main thread.
#pragma once

class ILocalLogin {
public:
    virtual ~ILocalLogin() = default;
    virtual void loginWithPassword() = 0;
};
