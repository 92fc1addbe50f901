// An owning pointer to a COM object: it holds one reference and lets it go
// when reset, replaced or destroyed, so no code of the host counts
// references by hand. Every interface begins with IUnknown's three slots,
// so the references are counted through them, whatever the interface.
#pragma once

#include <unknwn.h>

#include <utility>

template <class Interface>
class comPtr {
 public:
  comPtr() = default;
  comPtr(const comPtr&) = delete;
  comPtr& operator=(const comPtr&) = delete;
  comPtr(comPtr&& other) noexcept : Object(std::exchange(other.Object, nullptr)) {}
  comPtr& operator=(comPtr&& other) noexcept {
    if (this != &other) {
      reset();
      Object = std::exchange(other.Object, nullptr);
    }
    return *this;
  }
  ~comPtr() { reset(); }

  // Takes over a reference the caller already owns (an out pointer).
  static comPtr adopt(Interface* object) {
    comPtr held;
    held.Object = object;
    return held;
  }
  // Takes a reference of its own on a borrowed pointer (a callback's argument).
  static comPtr share(Interface* object) {
    if (object != nullptr) unknownOf(object)->AddRef();
    return adopt(object);
  }

  // For a call that writes an out pointer: whatever was held goes first.
  Interface** receive() {
    reset();
    return &Object;
  }

  void reset() {
    if (Interface* held = std::exchange(Object, nullptr)) unknownOf(held)->Release();
  }

  Interface* get() const { return Object; }
  explicit operator bool() const { return Object != nullptr; }

 private:
  static IUnknown* unknownOf(Interface* object) { return reinterpret_cast<IUnknown*>(object); }

  Interface* Object = nullptr;
};
