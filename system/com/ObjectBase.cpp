#include "system/com/ObjectBase.h"

namespace Orvane::System::Com {

ObjectBase::ObjectBase(const char* className) noexcept : className_(className) {
  if (Observer* observer = Hook::Installed()) {
    try {
      observer->Track(*this);
      tracker_ = observer;
    } catch (...) {
    }
  }
}

// Reached without a final Release when a derived constructor fails, or when
// the last Release came while instrumentation was off: the ledger must not
// keep the pointer.
ObjectBase::~ObjectBase() {
  if (tracker_) tracker_->Forget(*this);
}

ULONG ObjectBase::AddRefImpl() noexcept {
  if (IsFinallyReleased()) {
    if (Observer* observer = Hook::Installed()) observer->ReportProblem("AddRef after final Release", className_);
    return 0;
  }
  return refs_.fetch_add(1, std::memory_order_relaxed) + 1;
}

ULONG ObjectBase::ReleaseImpl() noexcept {
  ULONG current = refs_.load(std::memory_order_acquire);
  do {
    if (current == 0) {
      if (Observer* observer = Hook::Installed()) observer->ReportProblem("extra Release", className_);
      return 0;
    }
  } while (!refs_.compare_exchange_weak(current, current - 1, std::memory_order_acq_rel));
  Observer* observer = Hook::Installed();
  if (observer && observer->RecordsReleases()) {
    try {
      observer->Record(std::string(className_) + "::Release", "refs=" + std::to_string(current - 1), S_OK);
    } catch (...) {
    }
  }
  if (current > 1) return current - 1;

  released_.store(true, std::memory_order_release);
  ReleaseResources();
  if (observer)
    observer->Retire(*this);
  else
    delete this;
  return 0;
}

}  // namespace Orvane::System::Com
