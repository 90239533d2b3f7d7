#pragma once
// What sound tests read back from the instrumentation: the live DirectSound
// buffers, and the argument text of traced calls.
#include <string>
#include <vector>

#include "orvane/audio/platform/DirectSound.h"
#include "testing/Instrumentation.h"
#include "system/com/ObjectBase.h"

namespace Orvane::Testing {

// Every secondary buffer not yet finally released, in the order made.
inline std::vector<IDirectSoundBuffer*> LiveSoundBuffers() {
  std::vector<IDirectSoundBuffer*> out;
  for (const System::Com::ObjectRecord& r : System::Com::Ledger::Objects())
    if (r.className == "DirectSoundBuffer" && !r.released)
      out.push_back(dynamic_cast<IDirectSoundBuffer*>(const_cast<System::Com::ObjectBase*>(r.object)));
  return out;
}

// The traced arguments of each call of `method`, in call order.
inline std::vector<std::string> ArgumentsOf(const std::string& method) {
  std::vector<std::string> out;
  for (const auto& c : System::Com::Trace::Calls())
    if (c.method == method) out.push_back(c.arguments);
  return out;
}

}  // namespace Orvane::Testing
