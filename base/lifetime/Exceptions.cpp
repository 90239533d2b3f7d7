/*
 * Composes the texts of the exceptions that need more than a stored string. For a status,
 * ThrowExceptionForHR builds a StatusException, whose constructor words the message from the code
 * and the failure last noted on the calling thread.
 */
#include "base/lifetime/Exceptions.h"

#include <cstdio>

#include "base/ErrorInfo.h"

namespace Orvane {

namespace {

// "DDERR_WASSTILLDRAWING (0x8876021C) from IDirectDrawSurface7::Blt": the
// name and the call when the platform knows them, the code always.
std::string StatusMessage(std::int32_t code) {
  // The source is looked up first because it selects the interface family whose spelling the name
  // takes.
  const char* source = GetErrorSource(code);
  const char* name = GetErrorName(code, source);
  char number[16];
  std::snprintf(number, sizeof number, "0x%08X", static_cast<unsigned>(static_cast<std::uint32_t>(code)));
  std::string text = name ? std::string(name) + " (" + number + ")" : "Status " + std::string(number);
  if (source) text += std::string(" from ") + source;
  return text;
}

}  // namespace

StatusException::StatusException(std::int32_t errorCode)
    : Exception(StatusMessage(errorCode)), errorCode_(errorCode) {}

ObjectDisposedException::ObjectDisposedException(std::string objectName)
    : InvalidOperationException("Cannot access a disposed object."), objectName_(std::move(objectName)) {}

namespace {
std::string NotFoundMessage(const std::string& fileName) {
  return fileName.empty() ? "Unable to find the specified file." : "Could not find file '" + fileName + "'.";
}
}  // namespace

// The name is copied, not moved: arguments have no fixed evaluation order, so a move could empty
// it before the message is built.
FileNotFoundException::FileNotFoundException(std::string fileName)
    : IOException(NotFoundMessage(fileName), fileName) {}

void ThrowExceptionForHR(std::int32_t code) {
  if (code < 0) throw StatusException(code);
}

}  // namespace Orvane
