// Move-only holders that release a Windows handle on every path. All share one member API:
//   Get()           the raw value, still held
//   Valid()         whether it holds anything
//   Receive()       closes what it held and returns the address for an out-parameter
//   Release()       gives the value up without closing it
//   Reset(value)    closes what it held and takes `value`
//   Close()         closes what it holds; safe to call more than once
// Each holder releases what it holds exactly once.
#pragma once

#include <windows.h>

// One holder for every kind. `Traits` supplies:
//   Value                 the raw handle type
//   static Value None()   the value an empty holder keeps (constexpr where it can be, so that
//                         a static holder needs no code to start empty)
//   static bool IsNone(Value)  whether a value means "nothing to close"
//   static void Close(Value)   releases a value that is not none
template <typename Traits>
class Holder {
 public:
  using Value = typename Traits::Value;

  Holder() = default;
  explicit Holder(Value value) : value_(value) {}
  Holder(const Holder&) = delete;
  Holder& operator=(const Holder&) = delete;
  Holder(Holder&& other) noexcept : value_(other.Release()) {}
  Holder& operator=(Holder&& other) noexcept {
    if (this != &other) Reset(other.Release());
    return *this;
  }
  ~Holder() { Close(); }

  Value Get() const { return value_; }
  bool Valid() const { return !Traits::IsNone(value_); }
  Value* Receive() {
    Close();
    return &value_;
  }
  Value Release() {
    Value value = value_;
    value_ = Traits::None();
    return value;
  }
  void Reset(Value value) {
    Close();
    value_ = value;
  }
  void Close() {
    if (Valid()) Traits::Close(value_);
    value_ = Traits::None();
  }

 private:
  Value value_ = Traits::None();
};

// A registry key opened or created by this process; never a predefined root key, which is
// not this process's to close.
struct RegKeyTraits {
  using Value = HKEY;
  static constexpr HKEY None() { return nullptr; }
  static bool IsNone(HKEY key) { return key == nullptr; }
  static void Close(HKEY key) { RegCloseKey(key); }
};
using RegKey = Holder<RegKeyTraits>;

// A kernel object handle (file, process, thread). Both null and INVALID_HANDLE_VALUE mean none,
// since the calls that open them fail with one or the other.
struct KernelHandleTraits {
  using Value = HANDLE;
  static constexpr HANDLE None() { return nullptr; }
  static bool IsNone(HANDLE handle) {
    return handle == nullptr || handle == INVALID_HANDLE_VALUE;
  }
  static void Close(HANDLE handle) { CloseHandle(handle); }
};
using KernelHandle = Holder<KernelHandleTraits>;

// A search handle of FindFirstFileW, which fails with INVALID_HANDLE_VALUE.
struct FindHandleTraits {
  using Value = HANDLE;
  static HANDLE None() { return INVALID_HANDLE_VALUE; }
  static bool IsNone(HANDLE handle) { return handle == INVALID_HANDLE_VALUE; }
  static void Close(HANDLE handle) { FindClose(handle); }
};
using FindHandle = Holder<FindHandleTraits>;

// A block from the process heap (HeapAlloc); freed with HeapFree.
struct HeapBlockTraits {
  using Value = void*;
  static constexpr void* None() { return nullptr; }
  static bool IsNone(void* block) { return block == nullptr; }
  static void Close(void* block) { HeapFree(GetProcessHeap(), 0, block); }
};
using HeapBlock = Holder<HeapBlockTraits>;

// A COM interface pointer, released once.
template <typename Interface>
struct ComTraits {
  using Value = Interface*;
  static constexpr Interface* None() { return nullptr; }
  static bool IsNone(Interface* pointer) { return pointer == nullptr; }
  static void Close(Interface* pointer) { pointer->Release(); }
};

// The holder with what COM calls need besides: member access, and the untyped out-parameter of
// CoCreateInstance and QueryInterface.
template <typename Interface>
class ComPtr : public Holder<ComTraits<Interface>> {
 public:
  using Holder<ComTraits<Interface>>::Holder;

  Interface* operator->() const { return this->Get(); }
  void** ReceiveVoid() { return reinterpret_cast<void**>(this->Receive()); }
};
