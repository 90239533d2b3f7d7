/*
 * Fills the table of platform functions and hands out a reference to it that stays valid for the
 * whole program.
 */
#include "system/PlatformFunctions.h"

namespace Orvane::System {

const PlatformFunctionTable& PlatformFunctions() noexcept {
  // The entries are positional and must follow the field order of PlatformFunctionTable; two of
  // the same type could be swapped without a compile error.
  static constexpr PlatformFunctionTable kTable{
      &CoCreateInstance, &mmioOpenW,          &mmioRead,           &mmioSeek,      &mmioDescend,
      &mmioAscend,       &mmioClose,          &WMCreateSyncReader, &WMCheckURLExtension,
      &joyGetNumDevs,    &joyGetDevCapsW,     &joyGetPosEx,        &joySetCapture, &joyReleaseCapture,
      &GetAsyncKeyState, &IsWindow,
  };
  return kTable;
}

}  // namespace Orvane::System
