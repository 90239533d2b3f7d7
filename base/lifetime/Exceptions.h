#pragma once
// The exception kinds the library raises. Each is a distinct type under
// std::exception so that a game can catch exactly what it expects; what()
// is the message.
#include <any>
#include <cstdint>
#include <exception>
#include <string>

#include "base/Export.h"

namespace Orvane {

class ORVANE_API Exception : public std::exception {
 public:
  explicit Exception(std::string message) : message_(std::move(message)) {}
  const char* what() const noexcept override { return message_.c_str(); }
  const std::string& Message() const noexcept { return message_; }

 private:
  std::string message_;
};

// A platform call answered a failure status; ErrorCode() is that status.
class ORVANE_API StatusException : public Exception {
 public:
  explicit StatusException(std::int32_t errorCode);
  std::int32_t ErrorCode() const noexcept { return errorCode_; }

 private:
  std::int32_t errorCode_;
};

class ORVANE_API InvalidOperationException : public Exception {
 public:
  explicit InvalidOperationException(std::string message) : Exception(std::move(message)) {}
};

// An operation was asked of an object that has released its resources.
class ORVANE_API ObjectDisposedException : public InvalidOperationException {
 public:
  explicit ObjectDisposedException(std::string objectName = {});
  const std::string& ObjectName() const noexcept { return objectName_; }

 private:
  std::string objectName_;
};

class ORVANE_API ArgumentException : public Exception {
 public:
  ArgumentException(std::string message, std::string paramName)
      : Exception(std::move(message)), paramName_(std::move(paramName)) {}
  const std::string& ParamName() const noexcept { return paramName_; }

 private:
  std::string paramName_;
};

class ORVANE_API ArgumentNullException : public ArgumentException {
 public:
  explicit ArgumentNullException(std::string paramName)
      : ArgumentException("Value cannot be null.", std::move(paramName)) {}
};

// ActualValue() holds the rejected value as it was passed (a float volume,
// an int key code...), or nothing.
class ORVANE_API ArgumentOutOfRangeException : public ArgumentException {
 public:
  ArgumentOutOfRangeException(std::string paramName, std::any actualValue, std::string message)
      : ArgumentException(std::move(message), std::move(paramName)), actualValue_(std::move(actualValue)) {}
  const std::any& ActualValue() const noexcept { return actualValue_; }

 private:
  std::any actualValue_;
};

// A file could not be read or written; FileName() is its path when known.
class ORVANE_API IOException : public Exception {
 public:
  explicit IOException(std::string message = "I/O error occurred.", std::string fileName = {})
      : Exception(std::move(message)), fileName_(std::move(fileName)) {}
  const std::string& FileName() const noexcept { return fileName_; }

 private:
  std::string fileName_;
};

class ORVANE_API FileNotFoundException : public IOException {
 public:
  explicit FileNotFoundException(std::string fileName = {});
};

class ORVANE_API IndexOutOfRangeException : public Exception {
 public:
  explicit IndexOutOfRangeException(std::string message = "Index was outside the bounds of the array.")
      : Exception(std::move(message)) {}
};

// Raises StatusException for a negative status; zero and positive codes
// (success, including S_FALSE) return.
ORVANE_API void ThrowExceptionForHR(std::int32_t code);

}  // namespace Orvane
