/*
 * Builds the messages of the exception classes and turns failure status codes into
 * StatusException.
 */
#include "orvane/lifetime/Exceptions.h"

#include <cstdio>

namespace Orvane {

namespace {
std::string StatusMessage(std::int32_t code) {
  char text[64];
  // The cast prints the code's bits: -2147467259 appears as 0x80004005. The text is then 44
  // characters, which fits the buffer with its terminating zero.
  std::snprintf(text, sizeof text, "Platform call failed with status 0x%08X.",
                static_cast<unsigned>(static_cast<std::uint32_t>(code)));
  return text;
}
}  // namespace

StatusException::StatusException(std::int32_t errorCode)
    : Exception(StatusMessage(errorCode)), errorCode_(errorCode) {}

ObjectDisposedException::ObjectDisposedException(std::string objectName)
    : InvalidOperationException("Cannot access a disposed object."), objectName_(std::move(objectName)) {}

FileNotFoundException::FileNotFoundException(std::string fileName)
    : IOException("Unable to find the specified file."), fileName_(std::move(fileName)) {}

// Only negative codes throw; S_OK (0) and S_FALSE (1) both return normally.
void ThrowExceptionForHR(std::int32_t code) {
  if (code < 0) throw StatusException(code);
}

}  // namespace Orvane
