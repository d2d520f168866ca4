// The object behind a port handle, whatever is behind the port: a terminal
// device (SerialPort) or a script (OpenScriptedPort). The port functions find
// it at every call and dispatch to it. Each member sets the error code and
// returns FALSE on failure, as the function that calls it does.
#pragma once

#include "serial.h"

namespace nobrel::platform {

class PortObject : public KernelObject {
public:
    virtual BOOL GetState(DCB& dcb) = 0;
    virtual BOOL SetState(const DCB& dcb) = 0;
    virtual COMMTIMEOUTS Timeouts() = 0;
    virtual void SetTimeouts(const COMMTIMEOUTS& timeouts) = 0;

    virtual BOOL Query(DWORD* errors, COMSTAT* stat) = 0;
    virtual BOOL Read(BYTE* buffer, DWORD count, DWORD& done) = 0;
    virtual BOOL Write(const BYTE* data, DWORD count, DWORD& done) = 0;
    virtual BOOL Purge(DWORD flags) = 0;
};

} // namespace nobrel::platform
