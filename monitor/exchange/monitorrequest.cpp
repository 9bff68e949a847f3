#include "monitor/exchange/monitorrequest.h"

#include "monitor/exchange/monitorprotocol.h"

#include <algorithm>

MonitorRequest MonitorRequest::Read(MonitorMemory memory, int address, int count, int ramWindow)
{
    MonitorRequest request{Kind::Read, memory};
    request.address = std::clamp(address, 0, kHighestAddress);
    request.count = std::clamp(count, 1, kLargestWindow);
    request.ramWindow = ramWindow == 2 ? 2 : 1;
    return request;
}

MonitorRequest MonitorRequest::Write(MonitorMemory memory, int address, std::uint8_t value)
{
    MonitorRequest request{Kind::Write, memory};
    request.address = std::clamp(address, 0, kHighestAddress);
    request.value = value;
    return request;
}

std::uint8_t CommandByteOf(const MonitorRequest& request)
{
    const bool eeprom = request.memory == MonitorMemory::Eeprom;
    switch (request.kind) {
    case MonitorRequest::Kind::Run: return CmdRun;
    case MonitorRequest::Kind::Halt: return CmdHalt;
    case MonitorRequest::Kind::Step: return CmdStep;
    case MonitorRequest::Kind::Read:
        return ReadCommandByte(eeprom ? CmdReadEeprom : CmdReadRam, request.address, request.count);
    case MonitorRequest::Kind::Write: return WriteCommandByte(eeprom ? CmdWriteEeprom : CmdWriteRam, request.address);
    }
    return CmdRun;
}

std::uint8_t AddressByteOf(const MonitorRequest& request)
{
    return static_cast<std::uint8_t>(request.address & 0xFF);
}
