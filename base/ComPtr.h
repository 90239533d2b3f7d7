#pragma once
// An owning pointer to one counted reference of a platform interface. It
// needs only the interface's AddRef, Release and QueryInterface, at the
// places that use them, so a header may hold one of a type it only declares.
#include <cstddef>
#include <cstdint>
#include <utility>

namespace Orvane {

template <class T>
class ComPtr {
 public:
  ComPtr() noexcept = default;
  ComPtr(std::nullptr_t) noexcept {}
  // Takes over a reference the caller already owns; adds no count.
  static ComPtr Attach(T* raw) noexcept {
    ComPtr p;
    p.ptr_ = raw;
    return p;
  }
  // Shares a reference: adds a count.
  static ComPtr Share(T* raw) noexcept {
    if (raw) raw->AddRef();
    return Attach(raw);
  }
  ComPtr(const ComPtr& other) noexcept : ptr_(other.ptr_) {
    if (ptr_) ptr_->AddRef();
  }
  ComPtr(ComPtr&& other) noexcept : ptr_(std::exchange(other.ptr_, nullptr)) {}
  template <class U>
  ComPtr(ComPtr<U>&& other) noexcept : ptr_(other.Detach()) {}
  ComPtr& operator=(ComPtr other) noexcept {
    std::swap(ptr_, other.ptr_);
    return *this;
  }
  ~ComPtr() { Reset(); }

  // Releases the reference once and forgets it.
  void Reset() noexcept {
    if (T* p = std::exchange(ptr_, nullptr)) p->Release();
  }
  // Gives up ownership without releasing.
  [[nodiscard]] T* Detach() noexcept { return std::exchange(ptr_, nullptr); }
  // For an out-parameter: releases what is held first, so nothing leaks.
  T** put() noexcept {
    Reset();
    return &ptr_;
  }
  void** putVoid() noexcept { return reinterpret_cast<void**>(put()); }

  T* Get() const noexcept { return ptr_; }
  T* operator->() const noexcept { return ptr_; }
  T& operator*() const noexcept { return *ptr_; }
  explicit operator bool() const noexcept { return ptr_ != nullptr; }
  friend bool operator==(const ComPtr& a, const ComPtr& b) noexcept { return a.ptr_ == b.ptr_; }
  friend bool operator==(const ComPtr& a, std::nullptr_t) noexcept { return a.ptr_ == nullptr; }

  // Asks the object for another of its interfaces.
  template <class U>
  std::int32_t As(ComPtr<U>& out) const noexcept {
    constexpr std::int32_t kPointerMissing = static_cast<std::int32_t>(0x80004003u);  // E_POINTER
    if (!ptr_) return kPointerMissing;
    return ptr_->QueryInterface(U::Iid, out.putVoid());
  }

 private:
  T* ptr_ = nullptr;
};

// Adds a count and hands back the same pointer, for filling out-parameters.
template <class T>
T* ref(T* object) noexcept {
  if (object) object->AddRef();
  return object;
}

}  // namespace Orvane
