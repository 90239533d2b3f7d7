#pragma once
// The platform's free functions, gathered in one table. The shared library
// exports the table and none of the functions, so that a game's own symbols
// never meet them; the test instrumentation's library defines the functions
// over it for tests that call the platform directly.
#include "base/Export.h"
#include "orvane/audio/platform/Mmio.h"
#include "orvane/audio/platform/WMSyncReader.h"
#include "orvane/input/platform/Joystick.h"
#include "orvane/input/platform/WinUser.h"
#include "base/Unknown.h"

namespace Orvane::System {

struct PlatformFunctionTable {
  decltype(&Orvane::CoCreateInstance) coCreateInstance;
  decltype(&Orvane::mmioOpenW) openFile;
  decltype(&Orvane::mmioRead) readFile;
  decltype(&Orvane::mmioSeek) seekFile;
  decltype(&Orvane::mmioDescend) descendChunk;
  decltype(&Orvane::mmioAscend) ascendChunk;
  decltype(&Orvane::mmioClose) closeFile;
  decltype(&Orvane::WMCreateSyncReader) wmCreateSyncReader;
  decltype(&Orvane::WMCheckURLExtension) wmCheckURLExtension;
  decltype(&Orvane::joyGetNumDevs) joystickCount;
  decltype(&Orvane::joyGetDevCapsW) joystickCaps;
  decltype(&Orvane::joyGetPosEx) joystickPosition;
  decltype(&Orvane::joySetCapture) setJoystickCapture;
  decltype(&Orvane::joyReleaseCapture) releaseJoystickCapture;
  decltype(&Orvane::GetAsyncKeyState) getAsyncKeyState;
  decltype(&Orvane::IsWindow) isWindow;
};

ORVANE_API const PlatformFunctionTable& PlatformFunctions() noexcept;

}  // namespace Orvane::System
