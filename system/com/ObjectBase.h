#pragma once
// The counted-object kit: the base of every platform object the system layer
// implements. It keeps the count, answers QueryInterface from the list of
// interfaces, and gives each entry point one place that turns internal
// exceptions into status codes, records the call and consults the fault plan.
#include <atomic>
#include <exception>
#include <new>
#include <string>
#include <type_traits>

#include "base/Unknown.h"
#include "base/Export.h"
#include "system/com/Hook.h"

namespace Orvane::System::Com {

// Thrown inside an entry point to answer a particular status.
struct StatusError : std::exception {
  explicit StatusError(HRESULT c) : code(c) {}
  const char* what() const noexcept override { return "platform status"; }
  HRESULT code;
};

[[noreturn]] inline void Fail(HRESULT code) { throw StatusError(code); }
inline void Check(HRESULT code) {
  if (FAILED(code)) Fail(code);
}

// Runs an entry point's body: the status it returns (S_OK when it returns
// nothing), or the status its exception stands for.
template <class Body>
HRESULT StatusOf(Body&& body) noexcept {
  try {
    if constexpr (std::is_void_v<decltype(body())>) {
      body();
      return S_OK;
    } else {
      return body();
    }
  } catch (const StatusError& e) {
    return e.code;
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  } catch (...) {
    return E_FAIL;
  }
}

class ORVANE_API ObjectBase {
 public:
  explicit ObjectBase(const char* className) noexcept;
  ObjectBase(const ObjectBase&) = delete;
  ObjectBase& operator=(const ObjectBase&) = delete;
  virtual ~ObjectBase();

  const char* ClassName() const noexcept { return className_; }
  ULONG RefCount() const noexcept { return refs_.load(std::memory_order_acquire); }
  bool IsFinallyReleased() const noexcept { return released_.load(std::memory_order_acquire); }

 protected:
  ULONG AddRefImpl() noexcept;
  ULONG ReleaseImpl() noexcept;

  // Runs once, when the last reference goes: drop references to other
  // objects and stop any activity (a released buffer falls silent). While
  // instrumentation is on, the memory itself lives on until its reset.
  virtual void ReleaseResources() noexcept {}

  // One entry point. `method` is "Interface::Method", as the trace and the
  // fault plan name it; `body` returns the status.
  template <class Body>
  HRESULT Entry(const char* method, Body&& body) noexcept {
    return Entry(method, [] { return std::string(); }, std::forward<Body>(body));
  }
  // The same, with the arguments described for the trace (only built while
  // instrumentation is on).
  template <class Args, class Body>
  HRESULT Entry(const char* method, Args&& describeArguments, Body&& body) noexcept {
    Observer* observer = Hook::Active();
    if (!observer) return Noted(method, StatusOf(body));
    HRESULT result;
    if (IsFinallyReleased()) {
      observer->ReportProblem("call after final Release", method);
      result = E_UNEXPECTED;
    } else {
      result = StatusOf([&] { return observer->Consult(method); });
      if (result == S_OK) result = StatusOf(body);
    }
    std::string arguments;
    try {
      arguments = describeArguments();
    } catch (...) {
    }
    Hook::Record(method, std::move(arguments), result);
    return Noted(method, result);
  }

 private:
  static HRESULT Noted(const char* method, HRESULT result) noexcept {
    if (FAILED(result)) Hook::NoteFailure(method, result);
    return result;
  }

  std::atomic<ULONG> refs_{1};
  std::atomic<bool> released_{false};
  Observer* tracker_ = nullptr;  // the observer that watches it since construction (never destroyed)
  const char* className_;
};

// ComObject<I1, I2...>: an object answering for each listed interface (and
// IUnknown). Derived classes implement the interfaces' methods.
template <class First, class... Rest>
class ComObject : public ObjectBase, public First, public Rest... {
 public:
  using ObjectBase::ObjectBase;

  HRESULT QueryInterface(REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (riid == IID_IUnknown) {
      *ppv = static_cast<IUnknown*>(static_cast<First*>(this));
    } else if (!Find<First, Rest...>(riid, ppv)) {
      return QueryOther(riid, ppv);
    }
    AddRefImpl();
    return S_OK;
  }
  ULONG AddRef() override { return AddRefImpl(); }
  ULONG Release() override { return ReleaseImpl(); }

 protected:
  // Interfaces served by another object (the answer carries its own count).
  virtual HRESULT QueryOther(REFIID, void**) { return E_NOINTERFACE; }

 private:
  template <class I, class... More>
  bool Find(REFIID riid, void** ppv) {
    if (riid == I::Iid) {
      *ppv = static_cast<I*>(this);
      return true;
    }
    if constexpr (sizeof...(More) > 0) return Find<More...>(riid, ppv);
    return false;
  }
};

// Makes a T and answers `riid` from it; the creator's own count is given back.
template <class T, class... Args>
HRESULT CreateAndQuery(REFIID riid, void** ppv, Args&&... args) noexcept {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  T* object = nullptr;
  const HRESULT made = StatusOf([&] { object = new T(std::forward<Args>(args)...); });
  if (!object) return made;
  HRESULT hr = object->QueryInterface(riid, ppv);
  object->Release();
  return hr;
}

}  // namespace Orvane::System::Com
